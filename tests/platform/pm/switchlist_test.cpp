// The window list and enumeration across processes: a switch entry's title
// is the title task bars show; another process's frame is found by its
// client's class and asked to come forward and to close; this process's
// frames are listed for others and serve their requests in the loop.
#include "platform/dos/runtime_dir.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/switchlist.h"
#include "platform/pm/testdesk.h"
#include "platform/shell/window_registry.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/pump.h"

#include <chrono>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the switch list and the window registry from both sides of a process boundary. The
// fixture's MakeFrame builds frames, and the tests compare what the PM calls, the Qt widget and
// the child processes say about them. A child plays the other program: the lines it writes carry
// its findings, and reading one also makes the test wait for that step. Requests sent to this
// process are served only while its loop is pumped, so the tests pump before they look at the
// effect.
HWND g_closed = NULLHANDLE;

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY RecorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The default is skipped, so a close that reached this window would show up in g_closed and
    // not as a posted quit.
    if (msg == WM_CLOSE) {
        g_closed = hwnd;
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Registers three client classes for each test. Tarvine and Other share one procedure and differ
// only in name, which is all that a search by class needs.
class SwitchListTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab, "Tarvine", ClientProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab, "Other", ClientProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab, "Recorder", RecorderProc, 0, 0));
        // The global outlives a single test, so a handle recorded by an earlier one has to be
        // cleared here.
        g_closed = NULLHANDLE;
    }
    // Returns the frame, while clientClass names the class of the client inside it. The client's
    // handle is handed out only if asked for, and the caller destroys the frame.
    HWND MakeFrame(PCSZ clientClass, PCSZ text, HWND* client = nullptr) {
        ULONG flags = FCF_SIZEBORDER;
        HWND c = NULLHANDLE;
        HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, clientClass, text, 0,
                                        NULLHANDLE, 10, &c);
        // The 0 for the window to insert behind has no effect, because SWP_ZORDER is not among the
        // flags.
        WinSetWindowPos(frame, 0, 10, 10, 200, 50, SWP_MOVE | SWP_SIZE);
        if (client)
            *client = c;
        return frame;
    }
    // Reads the title from the Qt widget, so the tests see what is displayed and not what the
    // layer has stored.
    static QString QtTitle(HWND frame) { return WidgetOf(frame)->windowTitle(); }
    // Goes from the frame to its FID_CLIENT child and asks for that window's class. The buffer
    // starts zeroed, so a query that writes nothing yields an empty string, which matches no class
    // looked for.
    static std::string ClientClass(HWND frame) {
        char name[51] = {};
        WinQueryClassName(WinWindowFromID(frame, FID_CLIENT), sizeof name, name);
        return name;
    }
};

TEST_F(SwitchListTest, TheEntrysTitleIsTheWindowTitleAndFollowsChanges) {
    HWND frame = MakeFrame("Tarvine", "frame text");
    EXPECT_EQ(QtTitle(frame), "frame text");
    SWCNTRL entry;
    entry.hwnd = frame;
    entry.idProcess = static_cast<PID>(getpid());
    entry.uchVisibility = SWL_VISIBLE;
    entry.fbJump = SWL_JUMPABLE;
    std::strcpy(entry.szSwtitle, "Tarvine");
    HSWITCH hswitch = WinAddSwitchEntry(&entry);
    ASSERT_NE(hswitch, 0u);
    EXPECT_EQ(WinAddSwitchEntry(&entry), 0u); // one entry per window
    EXPECT_EQ(QtTitle(frame), "Tarvine");
    // The handle can be found again from the window alone, and must be the one handed out when the
    // entry was added.
    EXPECT_EQ(WinQuerySwitchHandle(frame, 0), hswitch);

    SWCNTRL read;
    ASSERT_EQ(WinQuerySwitchEntry(hswitch, &read), 0u);
    EXPECT_STREQ(read.szSwtitle, "Tarvine");
    EXPECT_EQ(read.fbJump, SWL_JUMPABLE);
    // The field is filled to its last byte and 13 characters are laid over its start without a
    // NUL. The title must then be cut by the layer: the 63 characters expected are those 13 and 50
    // of the x's.
    std::memset(read.szSwtitle, 'x', sizeof read.szSwtitle); // no terminating zero
    std::memcpy(read.szSwtitle, "Artist - Song", 13);
    ASSERT_EQ(WinChangeSwitchEntry(hswitch, &read), 0u);
    EXPECT_EQ(QtTitle(frame).size(), 63);
    EXPECT_TRUE(QtTitle(frame).startsWith("Artist - Song"));
    // This puts a NUL right after the first character while x's still fill the rest of the field,
    // so the title has to stop at the NUL.
    std::strcpy(read.szSwtitle, "!");
    WinChangeSwitchEntry(hswitch, &read);
    EXPECT_EQ(QtTitle(frame), "!");

    EXPECT_EQ(WinRemoveSwitchEntry(hswitch), 0u);
    // Zero means success for these calls. Once removed, the handle is refused by a second removal
    // and by a query alike.
    EXPECT_NE(WinRemoveSwitchEntry(hswitch), 0u);
    EXPECT_NE(WinQuerySwitchEntry(hswitch, &read), 0u);
    // The entry only covered the window text, so the text given to MakeFrame shows again when the
    // entry goes.
    EXPECT_EQ(QtTitle(frame), "frame text");
    WinDestroyWindow(frame);
}

TEST_F(SwitchListTest, APlaybackThreadChangesTheTitleWhileTheLoopRuns) {
    HWND frame = MakeFrame("Tarvine", "frame text");
    SWCNTRL entry;
    entry.hwnd = frame;
    std::strcpy(entry.szSwtitle, "Tarvine");
    HSWITCH hswitch = WinAddSwitchEntry(&entry);
    std::atomic<bool> done{false};
    std::thread playback([&] {
        // The thread sets up its own anchor block and queue before it calls the switch list, and
        // gives them up in reverse order.
        HAB threadHab = WinInitialize(0);
        HMQ threadHmq = WinCreateMsgQueue(threadHab, 0);
        SWCNTRL change;
        WinQuerySwitchEntry(hswitch, &change);
        std::strcpy(change.szSwtitle, "Song Title");
        WinChangeSwitchEntry(hswitch, &change);
        WinDestroyMsgQueue(threadHmq);
        WinTerminate(threadHab);
        done = true;
    });
    // The loop has to keep running while the thread works. With a bare join here, any part of the
    // change that needs this thread would never be served and both would wait forever.
    PumpUntil([&] { return done.load(); });
    playback.join();
    EXPECT_EQ(QtTitle(frame), "Song Title");
    WinDestroyWindow(frame);
}

TEST_F(SwitchListTest, AnotherProcesssFrameIsFoundByItsClassAndAskedToRaiseAndClose) {
    // The handle the child registers and expects back in the requests. The test itself uses the
    // handle the enumeration gives it and does not assume that the two are equal.
    constexpr HWND kRemote = 0x30010007;
    ChildProcess child([&](int out) {
        // Leaving here means that "ready" is never written, so the parent's first assertion fails.
        if (!RegisterTopWindow(kRemote, "Tarvine", "Tarvine - Other"))
            _exit(1);
        // Written after the registration, so the parent cannot start to enumerate before the
        // window is listed.
        WriteChildLine(out, "ready");
        // Ends the child after 20 seconds if no close request comes, so a failed test does not
        // leave it waiting.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{RaiseRequestFd(), POLLIN, 0};
            // The result is not needed: after a request or after 100 ms the list is read either
            // way, and an empty one just leads to the next round.
            poll(&p, 1, 100);
            for (const WindowRequest& r : ReadWindowRequests()) {
                WriteChildLine(out, (r.close ? "close " : "raise ") + std::to_string(r.hwnd));
                if (r.close)
                    return;
            }
        }
    });
    ASSERT_EQ(child.ReadLine(), "ready");
    // A frame of this process with another class: it must turn up in the enumeration but not among
    // the matches.
    HWND own = MakeFrame("Other", "own");

    std::vector<HWND> found, all;
    HENUM henum = WinBeginEnumWindows(HWND_DESKTOP);
    ASSERT_NE(henum, 0u);
    while (HWND hwnd = WinGetNextWindow(henum)) {
        all.push_back(hwnd);
        if (ClientClass(hwnd) == "Tarvine")
            found.push_back(hwnd);
    }
    EXPECT_TRUE(WinEndEnumWindows(henum));
    EXPECT_FALSE(WinEndEnumWindows(henum));
    EXPECT_NE(std::find(all.begin(), all.end(), own), all.end());
    ASSERT_EQ(found.size(), 1u);
    HWND other = found[0];
    EXPECT_EQ(TestWindowText(other), "Tarvine - Other");
    EXPECT_EQ(WinQueryWindow(other, QW_PARENT), HWND_DESKTOP);
    PID pid = 0;
    EXPECT_TRUE(WinQueryWindowProcess(other, &pid, nullptr));
    EXPECT_EQ(pid, static_cast<PID>(child.Pid()));

    // The focus starts on our own frame, so moving it to the other process's frame is a real
    // change.
    WinSetFocus(HWND_DESKTOP, own);
    EXPECT_TRUE(WinSetFocus(HWND_DESKTOP, other));
    // The line comes from the child, which shows that the focus call crossed over as a raise
    // request carrying the child's own handle.
    EXPECT_EQ(child.ReadLine(), "raise " + std::to_string(kRemote));
    // For a frame of another process, WM_CLOSE has to arrive there as a close request.
    WinSendMsg(other, WM_CLOSE, nullptr, nullptr);
    EXPECT_EQ(child.ReadLine(), "close " + std::to_string(kRemote));
    EXPECT_FALSE(TestQuitPosted()); // nothing of ours closed
    WinDestroyWindow(own);
}

TEST_F(SwitchListTest, OwnFramesAreListedForOthersAndServeTheirRequests) {
    HWND client = NULLHANDLE;
    HWND frame = MakeFrame("Tarvine", "Tarvine", &client);
    HWND other = MakeFrame("Other", "other");
    // Makes the other frame active first, so that frame can become active later only through the
    // child's raise request.
    WinSetActiveWindow(HWND_DESKTOP, other);
    // Taken before the child starts, since getpid inside the lambda would give the child's own id.
    PID parent = static_cast<PID>(getpid());
    ChildProcess child([&](int out) {
        for (const TopWindowEntry& e : QueryTopWindows())
            if (e.pid == parent && e.className == "Tarvine") {
                // The line is written before the request is sent, so the parent may read on before
                // the request exists. The PumpUntil further down waits for its effect.
                WriteChildLine(out, std::to_string(e.hwnd) + " " + e.title);
                SendRaiseRequest(parent, e.hwnd);
                return;
            }
        WriteChildLine(out, "none");
    });
    EXPECT_EQ(child.ReadLine(), std::to_string(frame) + " Tarvine");
    WinSetWindowText(frame, "renamed");
    // A second child reads the list anew after the rename, which shows that a changed text reaches
    // the registry and not only the window.
    ChildProcess renamed([&](int out) {
        for (const TopWindowEntry& e : QueryTopWindows())
            if (e.hwnd == frame)
                WriteChildLine(out, e.title);
    });
    EXPECT_EQ(renamed.ReadLine(), "renamed");
    PumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == frame; });
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);

    // A close request arrives as WM_CLOSE, whose default ends the loop; a
    // window that is not listed is not closed by others.
    HWND plain = WinCreateWindow(HWND_DESKTOP, "Recorder", "", WS_VISIBLE, 0, 0, 10, 10, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
    // Sent ahead of the frame's request, whose quit ends the wait, so a wrongly served close would
    // have its chance to reach RecorderProc.
    SendCloseRequest(parent, plain);
    SendCloseRequest(parent, frame);
    EXPECT_TRUE(PumpUntil([] { return TestQuitPosted(); }));
    EXPECT_EQ(g_closed, NULLHANDLE);
    WinDestroyWindow(plain);

    WinDestroyWindow(frame);
    // Compares process and handle together, because a handle alone could also belong to a window
    // of another process.
    ChildProcess after([&](int out) {
        bool listed = false;
        for (const TopWindowEntry& e : QueryTopWindows())
            listed = listed || (e.pid == parent && e.hwnd == frame);
        WriteChildLine(out, listed ? "listed" : "gone");
    });
    EXPECT_EQ(after.ReadLine(), "gone");
    WinDestroyWindow(other);
}

} // namespace

namespace {

// A program that ends with _Exit (as Tarvine does) after letting go of the
// windowing system leaves neither its registry file nor its socket behind;
// the next start of the windowing system serves requests again.
TEST_F(SwitchListTest, LettingGoOfTheWindowingSystemRemovesTheRegistrySocket) {
    // Both registry files of a process share this base, which ends in its process id: .sock for
    // the socket and .win for the list.
    const std::string base = UserRuntimeDir("windows") + "/" + std::to_string(getpid());
    HWND frame = MakeFrame("Tarvine", "Tarvine");
    TestPump();
    ASSERT_EQ(access((base + ".sock").c_str(), F_OK), 0) << base;
    ASSERT_EQ(access((base + ".win").c_str(), F_OK), 0);
    // Taken down from the inside out: the window, its queue, then the anchor block. The files are
    // expected to be gone only after the last step.
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    EXPECT_NE(access((base + ".sock").c_str(), F_OK), 0);
    EXPECT_NE(access((base + ".win").c_str(), F_OK), 0);

    // The new handles go back into the fixture's hab and hmq, so whatever uses these later does
    // not meet the terminated ones.
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(WinRegisterClass(hab, "Tarvine", ClientProc, 0, 0));
    frame = MakeFrame("Tarvine", "again");
    TestPump();
    EXPECT_EQ(access((base + ".sock").c_str(), F_OK), 0);
    PID parent = static_cast<PID>(getpid());
    ChildProcess child([&](int out) {
        // Only the sending is checked: it succeeds if the new socket can be reached, whether or
        // not the frame is raised.
        WriteChildLine(out, SendRaiseRequest(parent, frame) ? "sent" : "unreachable");
    });
    EXPECT_EQ(child.ReadLine(), "sent");
    WinDestroyWindow(frame);
}

} // namespace
