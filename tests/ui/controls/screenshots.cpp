// Renders the player bar's controls and the program's pictures to PNG files
// for a look by eye: ui_controls_screenshots <output folder>. Run by
// scripts/screenshots on Qt's offscreen platform.
#include "platform/dos/clock.h"
#include "platform/pm/bitmap.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/pointer.h"
#include "platform/pm/presparams.h"
#include "platform/pm/testdesk.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"

#include <cstdio>
#include <string>

namespace {

// Builds the player bar's windows on the test desktop, lets them paint and saves them as PNG
// files, then does the same for a sheet of the program's pictures. TestPump comes before a save so
// that waiting paint messages are handled first. The spiral runs on the stepped clock, which makes
// its frames the same on every run. A failed save does not stop the later ones but makes the
// program return 1.
constexpr LONG kZoom = 4;

// Gives the controls a pale grey ground to stand on; the client itself draws nothing else.
MRESULT EXPENTRY BarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL rect;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinQueryWindowRect(hwnd, &rect);
        WinFillRect(hps, &rect, CLR_PALEGRAY);
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The pictures, enlarged: bitmaps 250 to 255 in the top row, the icons and
// pointers below at their own size.
MRESULT EXPENTRY SheetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL rect;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    WinQueryWindowRect(hwnd, &rect);
    WinFillRect(hps, &rect, CLR_PALEGRAY);
    LONG x = 8;
    // Relies on the bitmap ids being consecutive, with the spiral strip last.
    for (ULONG id = IDB_STOP; id <= IDB_SPIRAL_STRIP; ++id) {
        HBITMAP hbm = GpiLoadBitmap(hps, NULLHANDLE, id, 0, 0);
        BITMAPINFOHEADER header;
        GpiQueryBitmapParameters(hbm, &header);
        // The strip of 80 x 20 pixels becomes 320 x 80 here, reaching from y 60 to 140 in a sheet
        // 150 high.
        RECTL box{x, 60, x + header.cx * kZoom, 60 + header.cy * kZoom};
        // With DBM_STRETCH the call reads a whole target rectangle through the point parameter,
        // hence the cast.
        WinDrawBitmap(hps, hbm, nullptr, reinterpret_cast<const POINTL*>(&box), 0, 0, DBM_STRETCH);
        GpiDeleteBitmap(hbm);
        x = box.xRight + 8;
    }
    x = 8;
    for (ULONG id : {ID_ICON_PROGRAM, ID_POINTER_SEARCH, ID_ICON_CLICK_HERE, ID_POINTER_REFUSE,
                     ID_POINTER_WAIT, ID_POINTER_HAND}) {
        HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, id);
        WinDrawPointer(hps, x, 12, pointer, DP_NORMAL);
        WinDestroyPointer(pointer);
        // The six pictures start at x 8, 52, 96 and so on up to 228.
        x += 44;
    }
    WinEndPaint(hps);
    return nullptr;
}

// Reports each file on standard output and passes the result on, so main can collect it.
bool Save(HWND hwnd, const std::string& folder, const char* name) {
    std::string path = folder + "/" + name;
    bool ok = TestSaveWindowPng(hwnd, path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    // Comes before the timer is started, so that time advances only through TestStepClock.
    ClockUseStepped();
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (!RegisterProgramResources() || !Register3DControls(hab) || !RegisterSpiralClass(hab))
        return 1;
    WinRegisterClass(hab, "ShotBar", BarProc, 0, 0);
    WinRegisterClass(hab, "ShotSheet", SheetProc, 0, 0);

    // A player bar laid out as the main window lays it out.
    HWND client = WinCreateWindow(HWND_DESKTOP, "ShotBar", "", WS_VISIBLE, 0, 0, 480, 30, 0,
                                  HWND_TOP, 1, nullptr, nullptr);
    // The frame goes to the bottom of the z-order because the buttons and the spiral are its
    // siblings and would otherwise be covered. The texts are its children.
    HWND bar = WinCreateWindow(client, WC_3DFRAME, "", WS_VISIBLE, 0, 0, 480, 30, client,
                               HWND_BOTTOM, ID_CONTROL_BAR, nullptr, nullptr);
    WinCreateWindow(bar, WC_3DTEXT, "01:23", WS_VISIBLE | DT_RIGHT | DT_VCENTER, 10, 5, 40, 20,
                    client, HWND_TOP, ID_ELAPSED_TIME, nullptr, nullptr);
    WinCreateWindow(bar, WC_3DTEXT, "03:05", WS_VISIBLE | DT_RIGHT | DT_VCENTER, 60, 5, 40, 20,
                    client, HWND_TOP, ID_TOTAL_TIME, nullptr, nullptr);
    for (ULONG id = IDB_STOP; id <= IDB_EXIT; ++id) {
        // A BS_BITMAP button takes its picture from a text of the form "#id".
        std::string face = "#" + std::to_string(id);
        WinCreateWindow(client, WC_BUTTON, face.c_str(), WS_VISIBLE | BS_BITMAP | BS_NOPOINTERFOCUS,
                        170 + (id - IDB_STOP) * 20, 5, 20, 20, client, HWND_TOP, id, nullptr,
                        nullptr);
    }
    HWND spiral = WinCreateWindow(client, WC_SPIRAL, nullptr, WS_VISIBLE, 280, 5, 22, 22, client,
                                  HWND_TOP, ID_SPIRAL, nullptr, nullptr);
    HWND song = WinCreateWindow(bar, WC_3DTEXT, "Tarvine", WS_VISIBLE | DT_VCENTER, 310, 5, 160, 20,
                                client, HWND_TOP, ID_SONG_INFO, nullptr, nullptr);
    HWND raised = WinCreateWindow(HWND_DESKTOP, WC_3DTEXT, "raised",
                                  WS_VISIBLE | TDS_RAISED | DT_CENTER | DT_VCENTER, 0, 100, 80, 24,
                                  0, HWND_TOP, 2, nullptr, nullptr);
    TestPump();
    bool ok = Save(client, folder, "player_bar.png");
    // The &= still calls Save after an earlier failure, where && would skip it.
    ok &= Save(raised, folder, "3dt_raised.png");
    static const char kBold[] = "9.WarpSans Bold";
    // The length includes the closing zero: 15 characters and one more.
    WinSetPresParam(song, PP_FONTNAMESIZE, sizeof kBold, const_cast<char*>(kBold));
    TestPump();
    ok &= Save(client, folder, "player_bar_bold_title.png");

    WinStartTimer(hab, spiral, TID_CLOCK, 50);
    // The first tick shows frame 0 again, so four ticks give frames 0 to 3 and the file numbers
    // match them.
    for (int frame = 0; frame < 4; ++frame) {
        // A step as long as the timer's period gives one tick.
        TestStepClock(50);
        std::string name = "spiral_frame" + std::to_string(frame) + ".png";
        ok &= Save(spiral, folder, name.c_str());
    }
    WinStopTimer(hab, spiral, TID_CLOCK);

    HWND sheet = WinCreateWindow(HWND_DESKTOP, "ShotSheet", "", WS_VISIBLE, 0, 200, 860, 150, 0,
                                 HWND_TOP, 3, nullptr, nullptr);
    TestPump();
    ok &= Save(sheet, folder, "pictures.png");

    WinDestroyWindow(sheet);
    WinDestroyWindow(raised);
    // Destroying the client takes the bar, texts, buttons and spiral with it. The windows go
    // before their message queue, and the queue before WinTerminate.
    WinDestroyWindow(client);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return ok ? 0 : 1;
}
