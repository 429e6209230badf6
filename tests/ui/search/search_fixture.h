// Fixture for the search window's tests: a 1024 by 768 offscreen screen,
// drives C:, D: and Z: on temporary folders, the stepped clock moved by a
// helper whenever code sleeps on it, an owner window for the anchor block,
// and a message box sink that notes the beeps heard before each box.
#pragma once

#include "core/app_state.h"
#include "core/message_box.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/mclb/mclb.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "platform/pm/testdesk_menu.h"
#include "playlist/search_state.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/pump.h"
#include "tests/support/sleep_stepper.h"
#include "tests/support/temp_dir.h"
#include "ui/search/search_window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One message box as the sink saw it. The texts are copied into strings, so a record stays valid
// after the caller's buffers are gone.
struct ShownBox {
    std::string text;
    std::string caption;
    MessageBoxKind kind{MessageBoxKind::Error};
    std::size_t beepsBefore{0};
};

class SearchWindowTest : public PmTest {
  protected:
    // Guards the list of boxes, which the sink may fill from a different thread than the one on
    // which the test reads it.
    static inline std::mutex boxLock;
    static inline std::vector<ShownBox> boxes;

    static ULONG RecordBox(HWND, PCSZ text, PCSZ caption, MessageBoxKind kind) {
        std::lock_guard guard(boxLock);
        // Missing texts are stored as empty strings. The number of beeps so far lets a test check
        // that a beep came before its box, and the default answer keeps the caller from waiting
        // for a user.
        boxes.push_back({text ? text : "", caption ? caption : "", kind, BeepLog().size()});
        return DefaultMessageBoxAnswer(kind);
    }

    void SetUp() override {
        PmTest::SetUp();
        ClockUseStepped();
        SetBeepSoundEnabled(false);
        ClearBeepLog();
        TestClearLogs();
        TestClearDialogActions();
        TestClearFileDialogLog();
        // A file dialog for which a test has prepared no answer is cancelled, so it cannot hold up
        // the run.
        TestCancelUnansweredFileDialogs(true);
        ASSERT_TRUE(RegisterProgramResources());
        {
            std::lock_guard guard(boxLock);
            boxes.clear();
        }
        // The sink, like the drive map below, is shared by the whole process, so the previous one
        // is kept and put back in TearDown.
        previousSink = SetMessageBoxSink(RecordBox);
        ResetSearchSettings();
        savedDrives = QueryDriveMap();
        for (char letter : {'C', 'D', 'Z'})
            roots.push_back(MakeTempDir(std::string(1, letter)));
        // The folders were made in the order C, D, Z, so index 0 is C:, 1 is D: and 2 is Z:.
        // MakeFile counts its drives the same way.
        SetDriveMap({DriveMapping{'C', roots[0], "", ""}, DriveMapping{'D', roots[1], "", ""},
                     DriveMapping{'Z', roots[2], "", ""}});
        ResetAppState();
        std::snprintf(appState.programDir, sizeof appState.programDir, "D:\\");
        // The stepper moves the stepped clock for code that sleeps on it, so the clock has to be
        // switched over before it starts.
        stepper = std::make_unique<SleepStepper>(50);

        WinRegisterClass(hab, "SearchTestOwner", WinDefWindowProc, 0, 0);
        owner = WinCreateWindow(HWND_DESKTOP, "SearchTestOwner", "", 0, 0, 0, 10, 10, NULLHANDLE,
                                HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(owner, NULLHANDLE);
    }

    void TearDown() override {
        // The window goes first, while the stepper still runs, since a search that sleeps on the
        // stepped clock could otherwise not come to its end. After that the stepper stops, and the
        // real clock returns last of all before the base class.
        CloseIfOpen();
        stepper.reset();
        WinDestroyWindow(owner);
        SetMessageBoxSink(previousSink);
        TestCancelUnansweredFileDialogs(false);
        TestClearDialogActions();
        SetDriveMap(savedDrives);
        ResetSearchSettings();
        ClockUseReal();
        PmTest::TearDown();
    }

    // Opens the window and waits for the drive items of the DriveInfoThread.
    void Open() {
        // The assertions here leave only this method when they fail; the test that called it runs
        // on with handles that may still be null.
        ASSERT_EQ(SearchWindow(owner, "D:\\"), 1);
        std::vector<HWND> clients = TestFindWindows(WC_FIND_FILE);
        ASSERT_EQ(clients.size(), 1u);
        client = clients.front();
        frame = WinQueryWindow(client, QW_PARENT);
        list = WinWindowFromID(client, ID_SEARCH_LIST);
        ASSERT_NE(list, NULLHANDLE);
        // The drive items are added by a thread after the window has opened. Three of them, one
        // for each mapped drive, mean that it has finished its menu.
        ASSERT_TRUE(WaitFor([&] { return DriveItems().size() == 3; }));
        TestPump();
    }

    // Ends a search that still runs, then closes the window.
    void CloseIfOpen() {
        // The frame is null if the window was never opened, and no longer a window if the test
        // closed it itself. In both cases there is nothing to do, so a second call does no harm.
        if (!frame || !WinIsWindow(hab, frame))
            return;
        // The search is asked to stop and waited for before the window closes, so that it does not
        // go on sending rows to a list that has been destroyed.
        SearchStop = 1;
        WaitFor([] { return SearchBusy.load() == 0; });
        WinSendMsg(frame, WM_CLOSE, nullptr, nullptr);
        TestPump();
    }

    // Pumps this thread's messages until the condition holds.
    static bool WaitFor(const std::function<bool()>& ready) { return PumpUntil(ready); }
    // Until a search or reading has been reported complete.
    bool WaitUntilListed() {
        // Both conditions are needed: the busy counter is also 0 before a search has begun, and
        // only the box shows that one was completed.
        return WaitFor([] { return SearchBusy.load() == 0 && HasBox("Listing Completed."); });
    }

    static bool HasBox(const std::string& text) {
        std::lock_guard guard(boxLock);
        return std::any_of(boxes.begin(), boxes.end(),
                           [&](const ShownBox& b) { return b.text == text; });
    }
    static std::vector<ShownBox> Boxes() {
        std::lock_guard guard(boxLock);
        return boxes;
    }

    HWND Bar() const { return WinWindowFromID(frame, FID_MENU); }
    static HWND Submenu(HWND menu, USHORT id) {
        MENUITEM item;
        // TRUE makes the menu look through its submenus too, so the item is found at any depth.
        if (!WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, TRUE), &item))
            return NULLHANDLE;
        return item.hwndSubMenu;
    }
    static HWND Popup() { return SearchPopupMenu(); }
    std::vector<TestMenuItem> DriveItems() const {
        HWND drives = Submenu(Popup(), IDM_FIND_DRIVE);
        return drives ? TestMenuItems(drives) : std::vector<TestMenuItem>{};
    }

    // The first column's list box and the height of its rows.
    HWND Column() const { return WinWindowFromID(list, 1); }
    LONG RowHeight() const {
        // The row height is the font's largest line height, read from the column itself because
        // that is where the rows are drawn.
        FONTMETRICS metrics{};
        HPS hps = WinGetPS(Column());
        GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
        WinReleasePS(hps);
        return metrics.lMaxBaselineExt;
    }
    // The middle of the row, in the first column's coordinates.
    LONG RowY(LONG row) const {
        RECTL rect;
        WinQueryWindowRect(Column(), &rect);
        LONG top = LONGFROMMR(WinSendMsg(list, LM_QUERYTOPINDEX, nullptr, nullptr));
        // Rows are counted from the one at the top, below a margin of 2. In a column 150 high with
        // rows of 16 and row 3 at the top, row 4 has its middle at 150 - 2 - 16 - 8 = 124. The row
        // must be scrolled into view, or the point lies outside the column.
        return rect.yTop - 2 - (row - top) * RowHeight() - RowHeight() / 2;
    }
    void ClickRow(LONG row, int button = 1) { TestClick(Column(), 10, RowY(row), button); }

    // Rows as a filling thread inserts them.
    void AddRow(const std::string& song, const std::string& location) {
        // The character 2 divides the columns. Only the first two fields are given, so Field
        // returns an empty string for later ones.
        std::string text = song + "\x02" + location;
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                   MPFROMP(text.c_str()));
    }
    LONG Count() const { return LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr)); }
    std::string Row(LONG row) const {
        char text[300] = {};
        WinQueryLboxItemText(list, row, text, sizeof text);
        return text;
    }
    // Fields are counted from 1. In a row made of "a", the separator and "b", field 2 starts at
    // index 2 and gives "b", while field 3 finds no further separator and gives an empty string.
    // The last field has no separator behind it, and substr then takes the rest of the text.
    std::string Field(LONG row, int n) const {
        std::string text = Row(row);
        std::size_t start = 0;
        for (int i = 1; i < n; ++i) {
            start = text.find('\x02', start);
            if (start == std::string::npos)
                return "";
            ++start;
        }
        return text.substr(start, text.find('\x02', start) - start);
    }
    std::vector<LONG> Selected() const {
        std::vector<LONG> rows;
        LONG at = LIT_FIRST;
        for (;;) {
            // The answer is read as a whole long, so large row numbers are not cut, and a negative
            // value ends the loop. Each query continues behind the row found before.
            at = LONGFROMMR(
                WinSendMsg(list, LM_QUERYSELECTION, MPFROMLONG(static_cast<ULONG>(at)), nullptr));
            if (at < 0)
                return rows;
            rows.push_back(at);
        }
    }
    std::string Title() const { return TestWindowText(WinWindowFromID(frame, FID_TITLEBAR)); }

    static std::size_t Beeps1750() {
        auto log = BeepLog();
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [](const BeepRecord& b) {
                // Both frequency and length must match, so beeps of a different kind in the log
                // are not counted.
                return b.frequency == 1750 && b.duration == 100;
            }));
    }
    static bool PointerShown(ULONG id) {
        auto log = TestPointerLog();
        return std::any_of(log.begin(), log.end(),
                           [id](const PointerRecord& r) { return r.resourceId == id; });
    }

    // An MP3-named file of the given size on a drive folder (Linux path part).
    void MakeFile(int drive, const std::string& relative, std::size_t size = 200) {
        // The content is plain filler without a tag; only the name and the size matter to a
        // search.
        ASSERT_TRUE(WriteHostFile(roots[static_cast<std::size_t>(drive)] + "/" + relative,
                                  std::string(size, 'x')));
    }

    // prefix, number, suffix: "s7.mp3".
    static std::string Numbered(const char* prefix, int n, const char* suffix) {
        std::string text = prefix;
        text += std::to_string(n);
        text += suffix;
        return text;
    }

    // The handles start as null, and CloseIfOpen relies on that for tests which never open the
    // window.
    HWND owner{NULLHANDLE};
    HWND frame{NULLHANDLE};
    HWND client{NULLHANDLE};
    HWND list{NULLHANDLE};
    std::vector<std::string> roots; // C:, D:, Z:
    std::vector<DriveMapping> savedDrives;
    std::unique_ptr<SleepStepper> stepper;
    MessageBoxSink previousSink{nullptr};
};
