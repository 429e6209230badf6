// HasWarpSansFont and SetControlFont.
#include "core/control_font.h"

#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/presparams.h"

#include <atomic>
#include <cstring>

namespace {

// Chooses the standard font and remembers whether WarpSans is installed. HasWarpSansFont asks the
// system while the stored value is still 10, which neither answer (0 or 1) can be, and
// SetControlFont picks the font text by its result.
constexpr LONG kNotAsked = 10;
std::atomic<LONG> warpSansInstalled{kNotAsked};

} // namespace

BOOL HasWarpSansFont() {
    LONG known = warpSansInstalled.load();
    if (known != kNotAsked)
        return known;
    HPS hps = WinGetPS(HWND_DESKTOP);
    // Asking for zero fonts fetches no metrics; the return value is then the number of matching
    // fonts.
    LONG requested = 0;
    LONG count = GpiQueryFonts(hps, QF_PUBLIC, "WarpSans", &requested, 0, nullptr);
    if (hps)
        WinReleasePS(hps);
    known = count >= 1 ? 1 : 0;
    warpSansInstalled.store(known);
    return known;
}

void SetControlFont(HWND hwnd) {
    char font[20];
    std::strcpy(font, HasWarpSansFont() ? "9.WarpSans Bold" : "8.Helv");
    // The length counts the closing zero: 16 bytes for "9.WarpSans Bold".
    WinSetPresParam(hwnd, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(font) + 1), font);
}
