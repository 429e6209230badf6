// StartEngineSession and StopEngineSessions over DosStartSession, and the
// restart of an engine that ended during the run.
#include "engine/engine_session.h"

#include "core/app_state.h"
#include "core/locate_engine.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "engine/player_command.h"
#include "platform/dos/pipe.h"
#include "platform/dos/session.h"

#include <atomic>
#include <string>

namespace {

// Set once the session is seen to have ended: the layer forgets a session
// when it reaps it.
std::atomic<bool> g_engineEnded{false};

} // namespace

BOOL StartEngineSession(PCSZ programPath, PCSZ parameters) {
    char failedModule[260] = {};
    STARTDATA start;
    start.Length = 60;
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

    ULONG sessionId = 0;
    PID processId = 0;
    if (!programPath || !*programPath ||
        DosStartSession(&start, &sessionId, &processId) != NO_ERROR) {
        ShowMessageBox(HWND_DESKTOP, "DosStartSession - vorn.exe", ERROR_CAPTION,
                       MessageBoxKind::Error);
        return 0;
    }
    appState.engineSessionId = sessionId;
    g_engineEnded = false;

    // Keep the user from switching to the engine; the result does not matter.
    STATUSDATA status;
    status.Length = 6;
    status.SelectInd = SET_SESSION_NON_SELECTABLE;
    status.BondInd = SET_SESSION_UNCHANGED;
    DosSetSession(sessionId, &status);
    return 1;
}

BOOL StopEngineSessions() {
    return DosStopSession(STOP_SESSION_ALL, 0) == NO_ERROR;
}

BOOL EngineSessionEnded() {
    if (!g_engineEnded && SessionHasEnded(appState.engineSessionId.load()))
        g_engineEnded = true;
    return g_engineEnded ? 1 : 0;
}

void RestartEngineSession(HWND owner) {
    appState.engineStarted = 0;
    // A new engine starts at its own volume.
    std::string volume = appState.volumeReply.Get();
    if (!volume.empty())
        appState.savedVolume.Set(volume);
    appState.volumeApplied = 0;
    appState.volumeSyncSteps = 0;
    if (!PathExists(appState.enginePath))
        LocateEngine(owner);
    if (!PathExists(appState.enginePath) || !StartEngineSession(appState.enginePath, nullptr))
        return;
    appState.engineStarted = 1;
    DosWaitNPipe(ENGINE_PIPE_NAME, ENGINE_PIPE_WAIT_MS);
}
