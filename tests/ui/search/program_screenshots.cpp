// Saves the search window as PNG files: the list with its tag columns after
// a drive search, the search settings dialog, and a row being dragged:
// ui_search_screenshots <output folder>. Run by scripts/screenshots.
#include "core/message_box.h"
#include "platform/dos/beep.h"
#include "platform/dos/drives.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "platform/pm/testdesk_menu.h"
#include "playlist/search_state.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot_run.h"
#include "ui/search/search_settings_dialog.h"
#include "ui/search/search_window.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// A file of some audio-sized filler with an ID3v1 tag at its end.
void WriteSong(const std::string& path, const char* title, const char* artist, const char* album,
               const char* year, unsigned char genre, std::size_t size) {
    // The stream that writes the song does not create folders, so the parent path is made first;
    // for a folder that already exists this does nothing.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The tag is 128 zero bytes, so a text shorter than its field stays padded with zeros. Title,
    // artist and album have 30 bytes each, at 3, 33 and 63. Nothing here cuts a longer text, which
    // would run into the next field; the longest one used, "Dark Side of the Moon", has 21.
    std::string tag(128, '\0');
    std::memcpy(tag.data(), "TAG", 3);
    std::memcpy(tag.data() + 3, title, std::strlen(title));
    std::memcpy(tag.data() + 33, artist, std::strlen(artist));
    std::memcpy(tag.data() + 63, album, std::strlen(album));
    // The year fills its field exactly, without a terminator, so the argument must hold at least
    // four characters.
    std::memcpy(tag.data() + 93, year, 4);
    tag[127] = static_cast<char>(genre);
    // The file is 128 bytes longer than the size passed: 9999 gives 10127 on disk. The temporary
    // stream closes at the end of the statement, so the song is complete before the next one is
    // written.
    std::ofstream(path, std::ios::binary) << std::string(size, '\xFF') << tag;
}

ULONG QuietBox(HWND, PCSZ, PCSZ, MessageBoxKind kind) {
    // Each box is answered at once with the default for its kind, since nobody is there to press a
    // button during a run.
    return DefaultMessageBoxAnswer(kind);
}

bool WaitFor(bool (*ready)()) {
    return PumpUntil(ready);
}

} // namespace

int main(int argc, char** argv) {
    std::string base = StartScreenshotRun("ui_search_screenshots", argc, argv, {"/music"});
    if (base.empty())
        return 2;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // An unset platform or the plain offscreen one gets a 1024 by 768 screen. Other values are
    // left as they are. Qt reads the variable when its application object is created, so it has to
    // be set before that.
    if (!platform || std::string(platform) == "offscreen") {
        std::ofstream(base + "/screen.json")
            << "{\"screens\":[{\"name\":\"shots\",\"x\":0,\"y\":0,\"width\":1024,"
               "\"height\":768,\"logicalDpi\":96}]}";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + base + "/screen.json").c_str(), 1);
    }

    std::string music = base + "/music";
    WriteSong(music + "/Blue Train.mp3", "Blue Train", "John Coltrane", "Blue Train", "1957", 8,
              9999);
    WriteSong(music + "/jazz/So What.mp3", "So What", "Miles Davis", "Kind of Blue", "1959", 8,
              10000);
    WriteSong(music + "/jazz/Take Five.mp3", "Take Five", "Dave Brubeck", "Time Out", "1959", 8,
              48213);
    WriteSong(music + "/rock/Paranoid.mp3", "Paranoid", "Black Sabbath", "Paranoid", "1970", 17,
              301000);
    WriteSong(music + "/rock/Money.mp3", "Money", "Pink Floyd", "Dark Side of the Moon", "1973", 17,
              1250000);
    // M: is the folder with the five songs, so a search of that drive finds these files and
    // nothing else from the host.
    SetDriveMap({DriveMapping{'C', "/", "", ""}, DriveMapping{'M', music, "", ""}});

    SetBeepSoundEnabled(false);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    SetMessageBoxSink(QuietBox);
    if (!RegisterProgramResources())
        return 1;
    WinRegisterClass(hab, "ShotOwner", WinDefWindowProc, 0, 0);
    HWND owner = WinCreateWindow(HWND_DESKTOP, "ShotOwner", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1,
                                 nullptr, nullptr);

    ReadTagsInSearch = 1;
    SearchSortColumn = 5; // by artist
    if (!SearchWindow(owner, "M:\\"))
        return 1;
    HWND client = TestFindWindows(WC_FIND_FILE).front();
    HWND frame = WinQueryWindow(client, QW_PARENT);
    // The drive command below belongs to the popup menu, so messages are pumped until that menu
    // exists.
    WaitFor([] { return SearchPopupMenu() != NULLHANDLE; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the drive buttons
    TestPump();
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(13), nullptr); // M:
    // The picture must show the finished list, so messages are pumped until the search no longer
    // counts as busy.
    WaitFor([] { return SearchBusy.load() == 0; });
    WinSendMsg(client, WM_ACTIVATE, MPFROMSHORT(TRUE), nullptr);
    TestPump();
    SaveScreenshot(frame, "search_window_tags.png");

    // The action is queued before the dialog runs, because the call that runs it returns only
    // after the dialog has been dismissed. The action takes the picture and then dismisses it.
    TestQueueDialogAction(ID_SEARCH_SETTINGS_DIALOG, [](HWND dialog) {
        SaveScreenshot(dialog, "search_settings_dialog.png");
        WinDismissDlg(dialog, DID_CANCEL);
    });
    RunSearchSettingsDialog(frame);

    // A drag of the fourth row, the pointer held over the first.
    HWND list = WinWindowFromID(client, ID_SEARCH_LIST);
    HWND column = WinWindowFromID(list, 1);
    RECTL rect;
    WinQueryWindowRect(column, &rect);
    FONTMETRICS metrics{};
    HPS hps = WinGetPS(column);
    GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
    WinReleasePS(hps);
    LONG row = metrics.lMaxBaselineExt;
    // Window coordinates grow upwards, so rows are counted down from the top: a margin of 2, three
    // whole rows and half of the fourth. With rows 16 high that is 58 below the top edge.
    POINTL at{20, rect.yTop - 2 - 3 * row - row / 2};
    // The drag message goes to the whole list, so the point measured in its first column is
    // converted to the list's coordinates.
    WinMapWindowPoints(column, list, &at, 1);
    WinSendMsg(list, WM_BEGINDRAG,
               MPFROM2SHORT(static_cast<USHORT>(at.x), static_cast<USHORT>(at.y)), nullptr);
    // The drag is still under way when the picture is taken; the end message is sent only
    // afterwards.
    TestMouseMove(column, 20, rect.yTop - 10);
    TestPump();
    SaveScreenshot(frame, "search_row_drag.png");
    WinSendMsg(list, WM_ENDDRAG, nullptr, nullptr);
    TestPump();

    WinSendMsg(frame, WM_CLOSE, nullptr, nullptr);
    TestPump();
    WinDestroyWindow(owner);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    // With an error code passed in, a folder that cannot be removed neither throws nor changes the
    // exit code.
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return ScreenshotExitCode();
}
