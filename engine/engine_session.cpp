// OpenEngineSession and StopEngineSessions over DosStartSession.
#include "engine/engine_session.h"

#include "platform/dos/session.h"

// Starts a program as a child session, then uses the id from that start to restrict switching, so
// the start must come first. Stopping needs no stored id, since it addresses all child sessions at
// once.
BOOL OpenEngineSession(PCSZ programPath, PCSZ parameters, PULONG sessionId) {
    if (!programPath || !*programPath || !sessionId)
        return 0;
    char failedModule[260] = {};
    STARTDATA start;
    start.Length = 60;
    // The later DosSetSession and DosStopSession calls work only on related child sessions.
    start.Related = SSF_RELATED_CHILD;
    start.FgBg = SSF_FGBG_BACK;
    start.TraceOpt = SSF_TRACEOPT_NONE;
    start.PgmTitle = nullptr;
    start.PgmName = programPath;
    start.PgmInputs = parameters;
    start.TermQ = nullptr;
    start.Environment = nullptr;
    start.InheritOpt = SSF_INHERTOPT_PARENT;
    start.SessionType = SSF_TYPE_DEFAULT;
    start.IconFile = nullptr;
    start.PgmHandle = 0;
    start.PgmControl = SSF_CONTROL_INVISIBLE;
    start.ObjectBuffer = failedModule;
    start.ObjectBuffLen = sizeof failedModule;

    // Received locally, so a failed start leaves the caller's *sessionId alone.
    ULONG started = 0;
    PID processId = 0;
    if (DosStartSession(&start, &started, &processId) != NO_ERROR)
        return 0;
    *sessionId = started;

    // Keep the user from switching to the engine; the result does not matter.
    STATUSDATA status;
    status.Length = 6;
    status.SelectInd = SET_SESSION_NON_SELECTABLE;
    status.BondInd = SET_SESSION_UNCHANGED;
    DosSetSession(started, &status);
    return 1;
}

BOOL StopEngineSessions() {
    // With STOP_SESSION_ALL the id is ignored, hence 0.
    return DosStopSession(STOP_SESSION_ALL, 0) == NO_ERROR;
}
