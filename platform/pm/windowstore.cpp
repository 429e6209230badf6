// The window-position store: one small binary record per application and
// key in the system user profile, written whole by the profile code.
#include "platform/pm/windowstore.h"

#include "platform/pm/pm_internal.h"
#include "platform/pm/widgets.h"
#include "platform/shell/prf.h"

#include <algorithm>

namespace {

constexpr ULONG kMagic = 0x53505057; // "WPPS" read as bytes, little-endian
constexpr LONG kMaxSide = 32767;

struct StoredPos {
    ULONG magic{kMagic};
    LONG x{0};
    LONG y{0};
    LONG cx{0};
    LONG cy{0};
    ULONG fl{0}; // SWP_MINIMIZE or SWP_MAXIMIZE
};

} // namespace

BOOL WinStoreWindowPos(PCSZ app, PCSZ key, HWND frame) {
    if (!app || !key || !*app || !*key)
        return FALSE;
    SWP swp;
    if (!WinQueryWindowPos(frame, &swp))
        return FALSE;
    StoredPos pos;
    pos.x = swp.x;
    pos.y = swp.y;
    pos.cx = swp.cx;
    pos.cy = swp.cy;
    pos.fl = swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE);
    return PrfWriteProfileData(HINI_USERPROFILE, app, key, &pos, sizeof pos);
}

BOOL WinRestoreWindowPos(PCSZ app, PCSZ key, HWND frame) {
    if (!app || !key || !WinIsWindow(0, frame))
        return FALSE;
    StoredPos pos;
    ULONG length = sizeof pos;
    if (!PrfQueryProfileData(HINI_USERPROFILE, app, key, &pos, &length) || length != sizeof pos ||
        pos.magic != kMagic || pos.cx <= 0 || pos.cy <= 0 || pos.cx > kMaxSide ||
        pos.cy > kMaxSide || std::abs(pos.x) > kMaxSide || std::abs(pos.y) > kMaxSide ||
        (pos.fl & ~(SWP_MINIMIZE | SWP_MAXIMIZE)))
        return FALSE;
    // Keep a part of the frame on the screen, whatever screen it was on.
    LONG screenCx = 0, screenCy = 0;
    DesktopSize(screenCx, screenCy);
    LONG cx = std::min(pos.cx, screenCx), cy = std::min(pos.cy, screenCy);
    LONG x = std::clamp<LONG>(pos.x, -cx / 2, std::max<LONG>(screenCx - cx / 2, 0));
    LONG y = std::clamp<LONG>(pos.y, 0, std::max<LONG>(screenCy - cy, 0));
    if (!WinSetWindowPos(frame, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE))
        return FALSE;
    // A frame stored minimized comes back at its place, not minimized: a
    // program that starts as an icon looks as if it had not started.
    if (pos.fl & SWP_MAXIMIZE)
        WinSetWindowPos(frame, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE);
    return TRUE;
}
