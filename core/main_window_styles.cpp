// ApplyMainWindowStyles on the windows of AppState, colours as 0xRRGGBB
// presentation parameters.
#include "core/main_window_styles.h"

#include "core/app_state.h"
#include "core/control_font.h"
#include "platform/pm/menu.h"
#include "platform/pm/presparams.h"

namespace {

// Gives the main window's controls their colours and font. ApplyMainWindowStyles reads the handles
// from appState, so the windows must have been made and stored there before it is called.
void SetColour(HWND hwnd, ULONG id, ULONG red, ULONG green, ULONG blue) {
    // Each part must lie in 0 to 255, or it would spill into its neighbour: 50, 50, 255 becomes
    // 0x3232FF.
    ULONG rgb = (red << 16) | (green << 8) | blue;
    WinSetPresParam(hwnd, id, sizeof rgb, &rgb);
}

} // namespace

void ApplyMainWindowStyles() {
    HWND menu = appState.popupMenu.load();
    HWND playlist = appState.playlistBox.load();
    SetColour(appState.volumeEntry.load(), PP_BACKGROUNDCOLOR, 204, 204, 204);
    SetColour(menu, PP_MENUBACKGROUNDCOLOR, 204, 204, 204);
    SetColour(menu, PP_MENUDISABLEDBGNDCOLOR, 204, 204, 204);
    SetColour(menu, PP_MENUDISABLEDFGNDCOLOR, 255, 0, 0);
    SetColour(playlist, PP_BACKGROUNDCOLOR, 0, 0, 0);
    SetColour(playlist, PP_FOREGROUNDCOLOR, 0, 255, 0);
    SetColour(playlist, PP_HILITEFOREGROUNDCOLOR, 255, 255, 255);
    SetColour(playlist, PP_HILITEBACKGROUNDCOLOR, 50, 50, 255);
    // The volume entry is not in this list; it gets its background colour above but no font here.
    for (HWND hwnd : {playlist, appState.elapsedTimeWindow.load(), appState.totalTimeWindow.load(),
                      appState.songInfoWindow.load(), menu, appState.volumeSpin.load()})
        SetControlFont(hwnd);
}
