// Fixture for the playlist tests: a client window holding the three lists of
// the main playlist on the test desktop, a temporary folder as drive D:, the
// stepped clock, and real message boxes answered from the script.
#pragma once

#include "core/app_state.h"
#include "core/window_message_box.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "playlist/list_read.h"
#include "resources/mp3dlg.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/pump.h"
#include "tests/support/started_threads.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class PlaylistTest : public PmTest {
  protected:
    static inline std::vector<USHORT> commands;

    // Appends the entries to the main playlist, in order.
    void FillList(const std::vector<std::string>& entries) {
        for (const std::string& entry : entries)
            ASSERT_TRUE(AppendPlaylistEntry(entry.c_str()));
    }

    static MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        if (msg == WM_COMMAND) {
            commands.push_back(SHORT1FROMMP(mp1));
            return nullptr;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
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
        commands.clear();
        savedDrives = QueryDriveMap();
        root = MakeTempDir("lists");
        SetDriveMap({DriveMapping{'D', root, "", ""}});

        ResetAppState();
        std::snprintf(appState.programDir, sizeof appState.programDir, "D:\\");

        WinRegisterClass(hab, "PlaylistTestClient", ClientProc, 0, 0);
        client = WinCreateWindow(HWND_DESKTOP, "PlaylistTestClient", "", 0, 0, 0, 300, 200,
                                 NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(client, NULLHANDLE);
        appState.mainClient = client;
        appState.mainFrame = client;
        appState.playlistBox = MakeList(ID_PLAYLIST);
        appState.pathStore = MakeList(ID_PATH_STORE);
        appState.titleStore = MakeList(ID_TITLE_STORE);
        threadsBefore = ProbeThreadId();
    }

    void TearDown() override {
        WinDestroyWindow(client);
        ResetAppState();
        TestCancelUnansweredFileDialogs(false);
        TestScriptMessageBoxes(false);
        SetDriveMap(savedDrives);
        ClockUseReal();
        PmTest::TearDown();
    }

    HWND MakeList(ULONG id) {
        return WinCreateWindow(client, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 100, 100, client, HWND_TOP,
                               id, nullptr, nullptr);
    }

    // Pumps this thread's messages until the condition holds.
    static bool WaitFor(const std::function<bool()>& ready) { return PumpUntil(ready); }
    // Pumps until every thread started since the set-up or the last call has
    // ended: whatever those threads do has been done.
    bool WaitForThreadsToEnd() {
        TID probe = ProbeThreadId();
        bool ended = WaitFor([&] { return ThreadsEndedBetween(threadsBefore, probe); });
        threadsBefore = probe;
        TestPump();
        return ended;
    }
    // Moves the clock, waits until every thread asleep on it has seen the
    // step, and serves what the step made due; ClockSleeperCount then tells
    // which threads still sleep.
    bool StepAndSettle(ULONG ms) {
        ClockAdvance(ms);
        bool settled = WaitFor([] { return ClockSleepersSettled(); });
        TestPump();
        return settled;
    }
    // Waits until a thread sleeps on the clock, then moves the clock.
    bool StepWhenAsleep(ULONG ms) {
        if (!WaitFor([] { return ClockSleeperCount() > 0; }))
            return false;
        TestStepClock(ms);
        return true;
    }
    // Steps the clock until the reading thread reports the list loaded.
    bool RunUntilLoaded(std::size_t loads = 1) {
        return WaitFor([&] {
            if (ClockSleeperCount() > 0)
                TestStepClock(500);
            return commands.size() >= loads;
        });
    }

    static std::vector<std::string> Items(HWND list) {
        std::vector<std::string> items;
        LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
        for (LONG i = 0; i < count; ++i) {
            char text[1024] = {};
            WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text),
                       MPFROMP(text));
            items.push_back(text);
        }
        return items;
    }
    static std::vector<std::string> Paths() { return Items(appState.pathStore.load()); }
    static std::vector<std::string> Titles() { return Items(appState.titleStore.load()); }
    static std::vector<std::string> Visible() { return Items(appState.playlistBox.load()); }

    std::string Host(const std::string& name) const { return root + "/" + name; }

    HWND client{NULLHANDLE};
    std::string root;
    TID threadsBefore{0};
    std::vector<DriveMapping> savedDrives;
};
