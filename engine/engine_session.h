// The engine's session: the engine program started as an invisible
// background child that ends with Tarvine and cannot be switched to, and the
// stop of every such child. Reports nothing itself; the caller tells the user.
#pragma once

#include "platform/os2def.h"

// Starts the program as the engine session and makes it unselectable.
// Returns 1 and sets *sessionId, or 0 with *sessionId unchanged when the
// program cannot be started (no path, no such file, not runnable).
// parameters may be null.
BOOL OpenEngineSession(PCSZ programPath, PCSZ parameters, PULONG sessionId);

// Asks the system to stop every child session; 1 when the request was accepted.
BOOL StopEngineSessions();
