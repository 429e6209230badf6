// Fixture for the search-list tests: a frame with a title bar whose client
// holds the search list (ID_SEARCH_LIST, a nine-column MCLB made as the search
// window makes it) on the test desktop, temporary
// folders as drives, the list's insertions recorded as they happen, and the
// completion command handled as the search window does.
#pragma once

#include "core/app_state.h"
#include "core/text_helpers.h"
#include "core/window_message_box.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/mclb/mclb.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "playlist/search_state.h"
#include "resources/mp3dlg.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/pump.h"
#include "tests/support/temp_dir.h"
#include "tests/tags/tag_fixtures.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// One row as the list holds it: fields joined by the row separator.
inline std::string Row(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            row += ROW_FIELD_SEPARATOR;
        row += fields[i];
    }
    return row;
}
// A row without tag columns: Song, Location and the separator behind it.
inline std::string PlainRow(const std::string& song, const std::string& location) {
    return Row({song, location, ""});
}
// The rows as the nine-column list holds them: every row has nine fields.
inline std::vector<std::string> Listed(const std::vector<std::string>& rows) {
    std::vector<std::string> listed;
    for (const std::string& row : rows) {
        std::vector<std::string> fields;
        for (int n = 1; n <= 9; ++n)
            fields.push_back(GetRowField(row.c_str(), n));
        listed.push_back(Row(fields));
    }
    return listed;
}

class SearchTest : public PmTest {
  protected:
    // An insertion as the list saw it: the row and the frame's title then.
    struct Insertion {
        std::string row;
        std::string title; // the frame's title bar
        SHORT where{0};    // index or LIT_SORTASCENDING / LIT_SORTDESCENDING
        USHORT column{0};  // sort column of a sorted insertion
    };
    static inline std::vector<USHORT> commands;
    static inline std::vector<Insertion> insertions;
    static inline PFNWP listProc = nullptr;
    static inline HWND frameWindow = NULLHANDLE;
    // SearchStop is set once this many rows went in (0: never).
    static inline std::size_t stopAfter = 0;
    // Runs on the list's thread after each insertion.
    static inline std::function<void()> afterInsert;

    static MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        if (msg == WM_COMMAND) {
            commands.push_back(SHORT1FROMMP(mp1));
            if (SHORT1FROMMP(mp1) == IDM_FIND_LISTED) {
                SearchBusy = 0;
                SearchStop = 0;
            }
            return nullptr;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    static MRESULT EXPENTRY RecordingListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        if (msg != LM_INSERTITEM)
            return listProc(hwnd, msg, mp1, mp2);
        SHORT where = SHORT1FROMMP(mp1);
        USHORT column = SHORT2FROMMP(mp1);
        insertions.push_back({mp2 ? static_cast<PCSZ>(mp2) : "",
                              TestWindowText(WinWindowFromID(frameWindow, FID_TITLEBAR)), where,
                              column});
        MRESULT result = listProc(hwnd, msg, mp1, mp2);
        if (stopAfter && insertions.size() == stopAfter)
            SearchStop = 1;
        if (afterInsert)
            afterInsert();
        return result;
    }

    void SetUp() override {
        PmTest::SetUp();
        ClockUseStepped();
        SetBeepSoundEnabled(false);
        ClearBeepLog();
        UseWindowMessageBoxes();
        TestScriptMessageBoxes(true);
        TestClearLogs();
        TestClearDialogActions();
        TestClearFileDialogLog();
        TestCancelUnansweredFileDialogs(true);
        ResetSearchSettings();
        commands.clear();
        insertions.clear();
        stopAfter = 0;
        afterInsert = nullptr;
        savedDrives = QueryDriveMap();
        c = MakeTempDir("c");
        x = MakeTempDir("x");
        SetDriveMap({DriveMapping{'C', c, "", ""}, DriveMapping{'X', x, "", ""}});
        ResetAppState();
        std::snprintf(appState.programDir, sizeof appState.programDir, "C:\\");

        WinRegisterClass(hab, "SearchTestClient", ClientProc, 0, 0);
        ULONG flags = FCF_TITLEBAR;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "SearchTestClient",
                                   "Tarvine - Search/Edit", 0, NULLHANDLE, 3110, &client);
        ASSERT_NE(frame, NULLHANDLE);
        ASSERT_NE(client, NULLHANDLE);
        frameWindow = frame;
        ASSERT_TRUE(MclbRegisterClasses(hab));
        static const ULONG plainWidths[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
        MCLBINFO info;
        info.ulColumns = 9;
        info.pszTitles = "Song\002Location\002Size\002Title\002Artist\002Album\002Year\002Genre"
                         "\002Comment";
        info.pulInitSizes = plainWidths;
        info.clrTitleBack = 0xFFFF00;
        info.clrTitleText = 0x000000;
        info.clrListBack = 0x000000;
        info.clrListText = 0x00FF00;
        info.chSeparator = ROW_FIELD_SEPARATOR;
        list = WinCreateWindow(client, MCLB_CLASS, nullptr,
                               WS_VISIBLE | WS_TABSTOP | LS_MULTIPLESEL | LS_HORZSCROLL, 0, 0, 600,
                               300, client, HWND_TOP, ID_SEARCH_LIST, &info, nullptr);
        ASSERT_NE(list, NULLHANDLE);
        listProc = WinSubclassWindow(list, RecordingListProc);
    }

    void TearDown() override {
        WinDestroyWindow(frame);
        frameWindow = NULLHANDLE;
        afterInsert = nullptr;
        TestCancelUnansweredFileDialogs(false);
        TestScriptMessageBoxes(false);
        ResetSearchSettings();
        SetDriveMap(savedDrives);
        ClockUseReal();
        PmTest::TearDown();
    }

    // Pumps this thread's messages until the condition holds.
    static bool WaitFor(const std::function<bool()>& ready) { return PumpUntil(ready); }
    // Waits for the next completion command and the window's return to idle.
    bool WaitListed(std::size_t completions = 1) {
        return WaitFor([&] {
            std::size_t seen = 0;
            for (USHORT command : commands)
                seen += command == IDM_FIND_LISTED;
            return seen >= completions && SearchBusy.load() == 0;
        });
    }

    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
        for (LONG i = 0; i < count; ++i) {
            char text[1024] = {};
            WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text),
                       MPFROMP(text));
            rows.push_back(text);
        }
        return rows;
    }
    std::vector<std::string> InsertedRows() const {
        std::vector<std::string> rows;
        for (const Insertion& insertion : insertions)
            rows.push_back(insertion.row);
        return rows;
    }
    void AddRow(const std::string& row) {
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<SHORT>(LIT_END)),
                   MPFROMP(const_cast<char*>(row.c_str())));
        insertions.clear();
    }
    std::string Title() const { return TestWindowText(WinWindowFromID(frame, FID_TITLEBAR)); }

    // Writes a file below a drive folder ('\' in name becomes '/').
    static bool Put(const std::string& drive, std::string name, const std::string& bytes = "x") {
        for (char& ch : name)
            if (ch == '\\')
                ch = '/';
        return WriteHostFile(drive + "/" + name, bytes);
    }

    HWND frame{NULLHANDLE};
    HWND client{NULLHANDLE};
    HWND list{NULLHANDLE};
    std::string c, x;
    std::vector<DriveMapping> savedDrives;
};
