// Windows on one thread: creation and destruction, stale handles, window
// words, texts, relations, positions, and subclass chains.
#include "platform/pm/controls.h"
#include "tests/platform/pm/pm_fixture.h"

#include <string>
#include <vector>

namespace {

// Tests window handling on the fixture's queue, mostly with object windows that never show.
// LoggingProc writes creation, destruction and size changes into g_log, which tests clear before
// the step they examine and then compare as a whole, so a missing, extra or misplaced message
// fails. The other tests query a window after each change, or use a handle after its window is
// gone. The subclass test stacks two procedures on a static control, and each hands on messages
// through the pointer that WinSubclassWindow returned.
std::vector<std::string> g_log;

MRESULT EXPENTRY LoggingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE:
        // The id is already set when WM_CREATE arrives, so the log can tell the windows apart from
        // their first message.
        g_log.push_back("create " + std::to_string(WinQueryWindowUShort(hwnd, QWS_ID)));
        // FALSE lets the creation go on; RefusingProc returns TRUE to stop it.
        return MRFROMLONG(FALSE);
    case WM_DESTROY:
        g_log.push_back("destroy " + std::to_string(WinQueryWindowUShort(hwnd, QWS_ID)));
        return nullptr;
    case WM_SIZE:
        // The second parameter holds the new size, with the width in the low half and the height
        // in the high half.
        g_log.push_back("size " + std::to_string(SHORT1FROMMP(mp2)) + "x" +
                        std::to_string(SHORT2FROMMP(mp2)));
        return nullptr;
    // Gives an answer that depends on both parameters, so a call that reached the procedure can be
    // told from one that failed with null.
    case WM_USER: return MRFROMLONG(LONGFROMMP(mp1) + LONGFROMMP(mp2));
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT EXPENTRY RefusingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE)
        return MRFROMLONG(TRUE);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class WindowTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_log.clear();
        // The 8 bytes of window words are the limit that the window word test probes from both
        // sides.
        ASSERT_TRUE(WinRegisterClass(hab, "Logging", LoggingProc, 0, 8));
        ASSERT_TRUE(WinRegisterClass(hab, "Refusing", RefusingProc, 0, 0));
    }
    // Makes a window without an owner on top of its siblings. With the default size of 0 by 0 it
    // logs no size line on creation.
    HWND Make(HWND parent, ULONG id, LONG cx = 0, LONG cy = 0) {
        return WinCreateWindow(parent, "Logging", "", 0, 0, 0, cx, cy, NULLHANDLE, HWND_TOP, id,
                               nullptr, nullptr);
    }
    std::string Text(HWND hwnd) {
        char buffer[64];
        WinQueryWindowText(hwnd, sizeof buffer, buffer);
        return buffer;
    }
};

TEST_F(WindowTest, CreateSendsCreateAndSizeAndDestroyGoesParentFirst) {
    HWND parent = Make(HWND_OBJECT, 1, 30, 20);
    ASSERT_NE(parent, NULLHANDLE);
    // Neither this window nor its child has a size, so the log shows one size line, that of the
    // parent.
    HWND child = Make(parent, 2);
    Make(child, 3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"create 1", "size 30x20", "create 2", "create 3"}));
    g_log.clear();
    EXPECT_TRUE(WinDestroyWindow(parent));
    EXPECT_EQ(g_log, (std::vector<std::string>{"destroy 1", "destroy 2", "destroy 3"}));
    EXPECT_FALSE(WinIsWindow(hab, child));
}

TEST_F(WindowTest, CreateFailsForRefusalUnknownClassBadParentOrNoQueue) {
    EXPECT_EQ(WinCreateWindow(HWND_OBJECT, "Refusing", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr,
                              nullptr),
              NULLHANDLE);
    EXPECT_EQ(WinCreateWindow(HWND_OBJECT, "NoSuchClass", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1,
                              nullptr, nullptr),
              NULLHANDLE);
    HWND gone = Make(HWND_OBJECT, 1);
    WinDestroyWindow(gone);
    EXPECT_EQ(Make(gone, 2), NULLHANDLE);
    // Starts at a value that is not NULLHANDLE, so the check below shows that the thread really
    // stored a failure.
    HWND fromBareThread = 1;
    // The new thread has created no message queue, and this alone has to make the creation fail.
    std::thread([&] { fromBareThread = Make(HWND_OBJECT, 3); }).join();
    EXPECT_EQ(fromBareThread, NULLHANDLE);
}

TEST_F(WindowTest, EveryCallOnAStaleHandleFailsAndChangesNothing) {
    HWND hwnd = Make(HWND_OBJECT, 5, 10, 10);
    ASSERT_TRUE(WinDestroyWindow(hwnd));
    HWND newer = Make(HWND_OBJECT, 6); // may take the same slot
    // Even if the slot is used again, the handle must differ, or the calls below would act on the
    // new window.
    ASSERT_NE(newer, hwnd);
    // Starts with a character in it, so the empty text expected later shows that the failed query
    // wrote a NUL.
    char buffer[8] = "x";
    SWP swp;
    // A live window would answer 3, the sum of the two parameters.
    EXPECT_EQ(WinSendMsg(hwnd, WM_USER, MPFROMLONG(1), MPFROMLONG(2)), nullptr);
    EXPECT_FALSE(WinPostMsg(hwnd, WM_USER, nullptr, nullptr));
    EXPECT_FALSE(WinDestroyWindow(hwnd));
    EXPECT_FALSE(WinSetWindowULong(hwnd, QWL_USER, 1));
    EXPECT_EQ(WinQueryWindowULong(hwnd, QWL_USER), 0u);
    EXPECT_FALSE(WinSetWindowPtr(hwnd, QWL_USER, buffer));
    EXPECT_FALSE(WinSetWindowText(hwnd, "a"));
    EXPECT_EQ(WinQueryWindowText(hwnd, sizeof buffer, buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_FALSE(WinSetWindowPos(hwnd, HWND_TOP, 1, 1, 1, 1, SWP_MOVE | SWP_SIZE));
    EXPECT_FALSE(WinQueryWindowPos(hwnd, &swp));
    EXPECT_EQ(WinSubclassWindow(hwnd, LoggingProc), nullptr);
    EXPECT_EQ(WinQueryWindow(hwnd, QW_PARENT), NULLHANDLE);
    EXPECT_EQ(WinStartTimer(hab, hwnd, 1, 10), 0u);
    EXPECT_FALSE(WinShowWindow(hwnd, TRUE));
    // The new window still has its own id and an untouched QWL_USER, so none of the stale writes
    // landed in it.
    EXPECT_EQ(WinQueryWindowUShort(newer, QWS_ID), 6);
    EXPECT_EQ(WinQueryWindowULong(newer, QWL_USER), 0u);
}

TEST_F(WindowTest, WindowWordsHoldValuesWithinTheClassBytes) {
    HWND hwnd = Make(HWND_OBJECT, 9);
    int object = 0;
    EXPECT_TRUE(WinSetWindowULong(hwnd, 4, 0xDEADBEEF));
    EXPECT_EQ(WinQueryWindowULong(hwnd, 4), 0xDEADBEEFu);
    // Reading two bytes at the same offset gives the low half of the value.
    EXPECT_EQ(WinQueryWindowUShort(hwnd, 4), 0xBEEF);
    // A whole pointer fits the 4-byte slot of QWL_USER, where procedures keep their records.
    EXPECT_TRUE(WinSetWindowPtr(hwnd, QWL_USER, &object));
    EXPECT_EQ(WinQueryWindowPtr(hwnd, QWL_USER), &object);
    // The value at offset 4 has survived, so a pointer wider than four bytes does not spill into
    // the words behind QWL_USER.
    EXPECT_EQ(WinQueryWindowULong(hwnd, 4), 0xDEADBEEFu);
    EXPECT_TRUE(WinSetWindowULong(hwnd, QWL_USER, 7));
    // A number written to QWL_USER replaces the pointer kept there, so a later pointer query gives
    // the number and not the old address.
    EXPECT_EQ(WinQueryWindowPtr(hwnd, QWL_USER), reinterpret_cast<PVOID>(7));
    // Outside the 8 bytes of the class.
    EXPECT_FALSE(WinSetWindowULong(hwnd, 5, 1));
    EXPECT_FALSE(WinSetWindowPtr(hwnd, 8, &object));
    EXPECT_FALSE(WinSetWindowUShort(hwnd, 7, 1));
    EXPECT_TRUE(WinSetWindowUShort(hwnd, 6, 1));
    // The window's own values.
    EXPECT_TRUE(WinSetWindowUShort(hwnd, QWS_ID, 42));
    // The lookup has to go by the changed id, not by the 9 given at creation.
    EXPECT_EQ(WinWindowFromID(HWND_OBJECT, 42), hwnd);
    // Only bits in the mask change: WS_DISABLED and 0x4 are set, while 0x2 is in the mask but not
    // in the value and is cleared.
    EXPECT_TRUE(WinSetWindowBits(hwnd, QWL_STYLE, WS_DISABLED | 0x4, WS_DISABLED | 0x6));
    EXPECT_EQ(WinQueryWindowULong(hwnd, QWL_STYLE), WS_DISABLED | 0x4);
    EXPECT_FALSE(WinIsWindowEnabled(hwnd));
    EXPECT_EQ(WinQueryWindowULong(hwnd, QWL_HMQ), hmq);
    EXPECT_EQ(WinQueryWindowPtr(hwnd, QWP_PFNWP), reinterpret_cast<PVOID>(LoggingProc));
}

TEST_F(WindowTest, TextsRoundTripAndAreCutToTheBuffer) {
    HWND hwnd = WinCreateWindow(HWND_OBJECT, "Logging", "first", 0, 0, 0, 0, 0, 0, HWND_TOP, 1,
                                nullptr, nullptr);
    EXPECT_EQ(Text(hwnd), "first");
    // The text mixes a Windows-1252 byte with a UTF-8 pair. It has to come back byte for byte, and
    // its length counts bytes: 3 + 1 + 1 + 2 = 7.
    EXPECT_TRUE(WinSetWindowText(hwnd, "Caf\xE9 \xC3\xA9"));
    EXPECT_EQ(WinQueryWindowTextLength(hwnd), 7);
    EXPECT_EQ(Text(hwnd), "Caf\xE9 \xC3\xA9");
    char small[4];
    // Four bytes hold three characters and the NUL, and the count returned leaves out the NUL.
    EXPECT_EQ(WinQueryWindowText(hwnd, sizeof small, small), 3);
    EXPECT_EQ(std::string(small), "Caf");
    char name[16];
    EXPECT_EQ(WinQueryClassName(hwnd, sizeof name, name), 7);
    EXPECT_EQ(std::string(name), "Logging");
}

// From any window of a main window, the next main window below (or above)
// that is shown, passing over hidden ones.
TEST_F(WindowTest, NextTopIsTheNextShownMainWindowInZOrder) {
    // Each main window is created on top of the earlier ones, so from the top down the order is
    // top, hidden, bottom.
    auto main = [](ULONG style) {
        return WinCreateWindow(HWND_DESKTOP, "Logging", "", style, 0, 0, 50, 50, NULLHANDLE,
                               HWND_TOP, 1, nullptr, nullptr);
    };
    HWND bottom = main(WS_VISIBLE);
    HWND hidden = main(0);
    HWND top = main(WS_VISIBLE);
    HWND child = Make(top, 10);
    HWND grandchild = Make(child, 11);
    // The search first climbs from the grandchild to its main window, top, and then goes down from
    // there past the hidden one.
    EXPECT_EQ(WinQueryWindow(grandchild, QW_NEXTTOP), bottom);
    EXPECT_EQ(WinQueryWindow(top, QW_NEXTTOP), bottom);
    EXPECT_EQ(WinQueryWindow(bottom, QW_PREVTOP), top);
    // The child's main window is already the highest, so there is nothing above it to find.
    EXPECT_EQ(WinQueryWindow(child, QW_PREVTOP), NULLHANDLE);
    for (HWND hwnd : {top, hidden, bottom})
        WinDestroyWindow(hwnd);
}

TEST_F(WindowTest, RelationsFollowParentOwnerAndZOrder) {
    HWND parent = Make(HWND_OBJECT, 1);
    HWND a = Make(parent, 10);
    HWND b = Make(parent, 11); // created on top
    // Owned by its sibling a and not by its parent, and placed at the bottom, so from the top down
    // the order is b, a, c.
    HWND c =
        WinCreateWindow(parent, "Logging", "", 0, 0, 0, 0, 0, a, HWND_BOTTOM, 12, nullptr, nullptr);
    EXPECT_EQ(WinQueryWindow(parent, QW_TOP), b);
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
    EXPECT_EQ(WinQueryWindow(a, QW_NEXT), c);
    EXPECT_EQ(WinQueryWindow(c, QW_PREV), a);
    EXPECT_EQ(WinQueryWindow(parent, QW_BOTTOM), c);
    EXPECT_EQ(WinQueryWindow(c, QW_OWNER), a);
    EXPECT_EQ(WinQueryWindow(a, QW_PARENT), parent);
    EXPECT_EQ(WinQueryWindow(parent, QW_PARENT), HWND_OBJECT);
    EXPECT_EQ(WinWindowFromID(parent, 12), c);
    EXPECT_EQ(WinWindowFromID(parent, 99), NULLHANDLE);
    // With SWP_ZORDER alone, the zeros for position and size are not applied.
    EXPECT_TRUE(WinSetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
    EXPECT_EQ(WinQueryWindow(parent, QW_TOP), c);
    EXPECT_TRUE(WinIsChild(c, parent));
    // A window cannot become a child of its own descendant.
    EXPECT_FALSE(WinSetParent(parent, c, FALSE));
    HWND other = Make(HWND_OBJECT, 2);
    // The new parent must find the window by its id and the old one must no longer do so.
    EXPECT_TRUE(WinSetParent(c, other, FALSE));
    EXPECT_EQ(WinWindowFromID(other, 12), c);
    EXPECT_EQ(WinWindowFromID(parent, 12), NULLHANDLE);
    // Once the owner is destroyed, the owner query must not give out its stale handle.
    WinDestroyWindow(a);
    EXPECT_EQ(WinQueryWindow(c, QW_OWNER), NULLHANDLE);
}

TEST_F(WindowTest, PositionsAreInTheParentsSpaceWithYUp) {
    HWND parent = Make(HWND_OBJECT, 1, 200, 100);
    HWND child = Make(parent, 2);
    g_log.clear();
    EXPECT_TRUE(WinSetWindowPos(child, HWND_TOP, 10, 20, 50, 40, SWP_MOVE | SWP_SIZE | SWP_SHOW));
    // Moving, sizing and showing in one call sends a single WM_SIZE.
    EXPECT_EQ(g_log, (std::vector<std::string>{"size 50x40"}));
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(child, &swp));
    EXPECT_EQ(swp.x, 10);
    EXPECT_EQ(swp.y, 20);
    EXPECT_EQ(swp.cx, 50);
    EXPECT_EQ(swp.cy, 40);
    RECTL rect;
    // The rectangle is in the window's own space and starts at 0, so its right and top edges equal
    // the width and height.
    ASSERT_TRUE(WinQueryWindowRect(child, &rect));
    EXPECT_EQ(rect.xRight, 50);
    EXPECT_EQ(rect.yTop, 40);
    g_log.clear();
    EXPECT_TRUE(WinSetWindowPos(child, HWND_TOP, 11, 21, 50, 40, SWP_MOVE | SWP_SIZE));
    EXPECT_TRUE(g_log.empty()); // moved only, no WM_SIZE
    // The child now stands at 11, 21 in its parent, so its point 1, 2 becomes 12, 23 there.
    POINTL point{1, 2};
    ASSERT_TRUE(WinMapWindowPoints(child, parent, &point, 1));
    EXPECT_EQ(point.x, 12);
    EXPECT_EQ(point.y, 23);
    // Visible only when the whole chain is; object windows never are.
    EXPECT_FALSE(WinIsWindowVisible(child));
}

// A subclass that keeps WM_SETWINDOWPARAMS from the static control and passes
// everything else down the chain.
PFNWP g_staticProc = nullptr;
int g_swallowed = 0;

MRESULT EXPENTRY FrozenText(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SETWINDOWPARAMS) {
        ++g_swallowed;
        // Answers as if the text had been set, so WinSetWindowText reports success although the
        // control keeps the old text.
        return MRFROMLONG(TRUE);
    }
    // g_staticProc has to hold the replaced procedure by the time a message is passed on, so the
    // test stores it straight from the subclass call.
    return g_staticProc(hwnd, msg, mp1, mp2);
}

PFNWP g_frozenProc = nullptr;
std::vector<ULONG> g_outerSaw;

MRESULT EXPENTRY Outer(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Notes each message before passing it on, so those that FrozenText swallows are recorded too.
    g_outerSaw.push_back(msg);
    return g_frozenProc(hwnd, msg, mp1, mp2);
}

TEST_F(WindowTest, SubclassChainsSwallowOrPassToTheBuiltInProcedure) {
    HWND label = WinCreateWindow(HWND_OBJECT, WC_STATIC, "before", SS_TEXT, 0, 0, 10, 10, 0,
                                 HWND_TOP, 3, nullptr, nullptr);
    ASSERT_NE(label, NULLHANDLE);
    // The call returns the procedure it replaces, which is the next link in the chain; here it
    // must be the built-in one.
    g_staticProc = WinSubclassWindow(label, FrozenText);
    ASSERT_EQ(g_staticProc, StaticWndProc);
    // The later subclass sits outermost, so a message now goes to Outer, then FrozenText, then
    // StaticWndProc.
    g_frozenProc = WinSubclassWindow(label, Outer);
    ASSERT_EQ(g_frozenProc, FrozenText);
    // Cleared after both subclasses are in place, so that only the messages of the two text calls
    // below are counted.
    g_outerSaw.clear();
    g_swallowed = 0;
    EXPECT_TRUE(WinSetWindowText(label, "after"));
    EXPECT_EQ(g_swallowed, 1);
    // Unknown to both subclasses: the query reaches the built-in procedure.
    EXPECT_EQ(Text(label), "before");
    // One message for setting the text and one for reading it, in that order. The first stopped at
    // FrozenText and the second went through to the control.
    EXPECT_EQ(g_outerSaw, (std::vector<ULONG>{WM_SETWINDOWPARAMS, WM_QUERYWINDOWPARAMS}));
    // Built-in classes cannot be registered over.
    EXPECT_FALSE(WinRegisterClass(hab, WC_STATIC, LoggingProc, 0, 0));
}

} // namespace
