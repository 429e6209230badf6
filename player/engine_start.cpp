// StartEngineSession with its error box, and the restart of an engine that
// ended during the run.
#include "player/engine_start.h"

#include "core/app_state.h"
#include "core/locate_engine.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "engine/engine_session.h"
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
    ULONG sessionId = 0;
    if (!OpenEngineSession(programPath, parameters, &sessionId)) {
        ShowMessageBox(HWND_DESKTOP, "DosStartSession - vorn.exe", "Tarvine - Error",
                       MessageBoxKind::Error);
        return 0;
    }
    appState.engineSessionId = sessionId;
    g_engineEnded = false;
    return 1;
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
