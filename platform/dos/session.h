// Sessions: other programs started as children without a terminal that end
// when this process ends.
#pragma once

#include "platform/os2def.h"

inline constexpr USHORT SSF_RELATED_CHILD = 1;
inline constexpr USHORT SSF_RELATED_INDEPENDENT = 0;
inline constexpr USHORT SSF_FGBG_BACK = 1;
inline constexpr USHORT SSF_FGBG_FORE = 0;
inline constexpr USHORT SSF_TRACEOPT_NONE = 0;
inline constexpr USHORT SSF_INHERTOPT_PARENT = 1;
inline constexpr USHORT SSF_TYPE_DEFAULT = 0;
inline constexpr USHORT SSF_CONTROL_INVISIBLE = 0x0001;
inline constexpr USHORT SET_SESSION_UNCHANGED = 0;
inline constexpr USHORT SET_SESSION_SELECTABLE = 1;
inline constexpr USHORT SET_SESSION_NON_SELECTABLE = 2;
inline constexpr USHORT SET_SESSION_BOND = 1;
inline constexpr USHORT SET_SESSION_NO_BOND = 2;
inline constexpr ULONG STOP_SESSION_SPECIFIED = 0;
inline constexpr ULONG STOP_SESSION_ALL = 1;

struct STARTDATA {
    USHORT Length{60};
    USHORT Related{SSF_RELATED_CHILD};
    USHORT FgBg{SSF_FGBG_BACK};
    USHORT TraceOpt{SSF_TRACEOPT_NONE};
    PCSZ PgmTitle{nullptr};
    PCSZ PgmName{nullptr};   // OS/2 path of the program
    PCSZ PgmInputs{nullptr}; // parameters, split at spaces; may be null
    PCSZ TermQ{nullptr};
    PCSZ Environment{nullptr};
    USHORT InheritOpt{SSF_INHERTOPT_PARENT};
    USHORT SessionType{SSF_TYPE_DEFAULT};
    PCSZ IconFile{nullptr};
    ULONG PgmHandle{0};
    USHORT PgmControl{SSF_CONTROL_INVISIBLE};
    USHORT InitXPos{0}, InitYPos{0}, InitXSize{0}, InitYSize{0};
    USHORT Reserved{0};
    PSZ ObjectBuffer{nullptr}; // gets the name of what failed to start
    ULONG ObjectBuffLen{0};
};

struct STATUSDATA {
    USHORT Length{6};
    USHORT SelectInd{SET_SESSION_UNCHANGED};
    USHORT BondInd{SET_SESSION_UNCHANGED};
};

// Starts the program as a child: no terminal (stdin and stdout on /dev/null),
// the environment and current directory inherited (the layer's current
// directory of the current drive), ended with SIGTERM when this process ends.
// Returns NO_ERROR with the session id and process id, ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED or ERROR_BAD_EXE_FORMAT when the
// program cannot be run (detected before the call returns).
APIRET DosStartSession(const STARTDATA* startData, PULONG sessionId, PPID processId);
// Accepted for a session of this process; nothing changes on Linux.
APIRET DosSetSession(ULONG sessionId, const STATUSDATA* statusData);
// Whether the program of a session started here has ended (exited, killed
// or crashed); an ended one is reaped then and its id forgotten, so the next
// call for it answers FALSE, as for an id that is unknown or stopped.
BOOL SessionHasEnded(ULONG sessionId);
// Ends one child session, or all of them (STOP_SESSION_ALL), with SIGTERM,
// and reaps them. ERROR_SMG_INVALID_SESSION_ID for an unknown id.
APIRET DosStopSession(ULONG scope, ULONG sessionId);
