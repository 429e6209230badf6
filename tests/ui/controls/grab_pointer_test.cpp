// The grab pointer on dialog title bars: the open hand on a move, the closed
// hand on a press of button 1 or 2, the dialog moving by its title bar as
// usual, and the two pointers loaded once for every dialog grabbed.
#include "platform/pm/dialog.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/controls/grab_pointer.h"

#include <cstdint>
#include <vector>

namespace {

// Checks what GRAB does to a title bar by sending mouse input to real dialogs and reading the log
// of pointers shown. The fixture makes one dialog from this template and leaves the grabbing to
// each test, so a test can first read the old window procedure or put a recorder beneath. Shown()
// gives the resource ids in the log, while the log's handles tell whether a pointer was loaded
// again. A last test looks at the pointer images themselves.
const DialogTemplate kDialog{0,          "Move - Rename File", 40,      60,      180, 80,
                             WS_VISIBLE, FCF_TITLEBAR,         nullptr, nullptr, 0};

// Below the grab procedure: what the title bar gets.
PFNWP g_titleProc = nullptr;
std::vector<ULONG> g_titleSaw;
// Has to be installed before GRAB, so that it sits beneath the grab procedure and notes only the
// messages that one hands on. Everything then continues to the title bar's own procedure.
MRESULT EXPENTRY TitleRecorder(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MOUSEMOVE || msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN)
        g_titleSaw.push_back(msg);
    return g_titleProc(hwnd, msg, mp1, mp2);
}

class GrabPointerTest : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        g_titleSaw.clear();
        dialog = Dialog();
        ASSERT_NE(dialog, NULLHANDLE);
        title = WinWindowFromID(dialog, FID_TITLEBAR);
        ASSERT_NE(title, NULLHANDLE);
    }
    void TearDown() override {
        ControlsTest::TearDown();
        for (HWND d : dialogs)
            WinDestroyWindow(d);
    }
    // Each dialog is kept in dialogs, so TearDown destroys it even when a test ends early on a
    // failed assertion.
    HWND Dialog() {
        HWND d = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, &kDialog, nullptr);
        dialogs.push_back(d);
        TestPump();
        return d;
    }
    static SWP Pos(HWND hwnd) {
        SWP swp;
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }
    // The pointer resources shown since the log was cleared.
    static std::vector<ULONG> Shown() {
        std::vector<ULONG> ids;
        for (const PointerRecord& r : TestPointerLog())
            ids.push_back(r.resourceId);
        return ids;
    }
    HWND dialog{NULLHANDLE};
    HWND title{NULLHANDLE};
    std::vector<HWND> dialogs;
};

using Ids = std::vector<ULONG>;

TEST_F(GrabPointerTest, AMoveShowsTheOpenHandAndButton1TheClosedHandWhileTheDialogMoves) {
    PFNWP before = reinterpret_cast<PFNWP>(WinQueryWindowPtr(title, QWP_PFNWP));
    // GRAB answers with the procedure it replaced, hence the query before the call.
    EXPECT_EQ(GRAB(title), before);
    TestClearPointerLog();
    TestMouseMove(title, 20, 5);
    EXPECT_EQ(Shown(), Ids{ID_POINTER_OPEN_HAND});

    SWP start = Pos(dialog);
    TestClearPointerLog();
    // The distance is 50 to the right and 20 down, as y counts upwards: from 5 to -15.
    ASSERT_TRUE(TestDrag(title, 20, 5, 70, -15));
    ASSERT_FALSE(Shown().empty());
    // Only the first entry is checked, since the press comes before the moves of the drag.
    EXPECT_EQ(Shown().front(), ID_POINTER_CLOSED_HAND);
    SWP end = Pos(dialog);
    EXPECT_EQ(end.x, start.x + 50);
    EXPECT_EQ(end.y, start.y - 20);
    EXPECT_EQ(end.cx, start.cx);

    // The closed hand stays until the next move over the title bar.
    TestMouseMove(title, 30, 5);
    EXPECT_EQ(Shown().back(), ID_POINTER_OPEN_HAND);
}

TEST_F(GrabPointerTest, Button2ShowsTheClosedHandAndReachesTheTitleBarAsUsual) {
    g_titleProc = WinSubclassWindow(title, TitleRecorder);
    GRAB(title);
    SWP start = Pos(dialog);
    // This move happens with the recorder in place, yet the list checked below holds no
    // WM_MOUSEMOVE.
    TestMouseMove(title, 20, 5);
    TestClearPointerLog();
    TestClick(title, 20, 5, 2);
    EXPECT_EQ(Shown(), Ids{ID_POINTER_CLOSED_HAND});
    SWP end = Pos(dialog);
    EXPECT_EQ(end.x, start.x);
    EXPECT_EQ(end.y, start.y);
    // Moves stop at the grab procedure; presses go on.
    EXPECT_EQ(g_titleSaw, (std::vector<ULONG>{WM_BUTTON2DOWN}));
    TestClick(title, 20, 5, 1);
    ASSERT_FALSE(g_titleSaw.empty());
    EXPECT_EQ(g_titleSaw.back(), static_cast<ULONG>(WM_BUTTON1DOWN));
}

TEST_F(GrabPointerTest, SeveralDialogsShareTheHandsLoadedOnce) {
    HWND second = Dialog();
    HWND secondTitle = WinWindowFromID(second, FID_TITLEBAR);
    // Both dialogs come from the same template and would lie on top of each other. With SWP_MOVE
    // alone the zero size is ignored.
    WinSetWindowPos(second, HWND_TOP, 400, 300, 0, 0, SWP_MOVE);
    TestClearPointerLog();
    for (HWND t : {title, secondTitle}) {
        GRAB(t);
        TestMouseMove(t, 20, 5);
        TestClick(t, 20, 5, 2);
    }
    std::vector<PointerRecord> log = TestPointerLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(Shown(), (Ids{ID_POINTER_OPEN_HAND, ID_POINTER_CLOSED_HAND, ID_POINTER_OPEN_HAND,
                            ID_POINTER_CLOSED_HAND}));
    // Equal resource ids would not show a second load, so the handles are compared: entries 0 and
    // 2 are the open hand, 1 and 3 the closed one.
    EXPECT_EQ(log[0].pointer, log[2].pointer);
    EXPECT_EQ(log[1].pointer, log[3].pointer);
    // A third dialog later in the run still shows the same handles.
    HWND thirdTitle = WinWindowFromID(Dialog(), FID_TITLEBAR);
    GRAB(thirdTitle);
    TestMouseMove(thirdTitle, 20, 5);
    // The log was not cleared, so the third dialog's move adds a fifth entry to the four above.
    ASSERT_EQ(TestPointerLog().size(), 5u);
    EXPECT_EQ(TestPointerLog().back().pointer, log[0].pointer);
    TestClick(thirdTitle, 20, 5, 1);
    ASSERT_EQ(TestPointerLog().size(), 6u);
    EXPECT_EQ(TestPointerLog().back().pointer, log[1].pointer);
}

TEST_F(GrabPointerTest, ATitleBarGrabbedTwiceKeepsItsOwnProcedure) {
    PFNWP before = reinterpret_cast<PFNWP>(WinQueryWindowPtr(title, QWP_PFNWP));
    EXPECT_EQ(GRAB(title), before);
    // The second call must still give the original procedure. Were the grab procedure taken for
    // the old one, handing a message on would lead back to itself.
    EXPECT_EQ(GRAB(title), before);
    SWP start = Pos(dialog);
    TestMouseMove(title, 20, 5);
    TestClearPointerLog();
    ASSERT_TRUE(TestDrag(title, 20, 5, 40, 5));
    EXPECT_EQ(Pos(dialog).x, start.x + 20);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().front(), ID_POINTER_CLOSED_HAND);
    // Without a window there is no procedure to give back.
    EXPECT_EQ(GRAB(NULLHANDLE), nullptr);
}

} // namespace

namespace {

TEST_F(GrabPointerTest, TheHandsAreMonochrome32By32WithTheHotSpotAt15And16) {
    for (ULONG id : {ID_POINTER_OPEN_HAND, ID_POINTER_CLOSED_HAND}) {
        SCOPED_TRACE(id);
        ImageResource image;
        ASSERT_TRUE(PmFindPointer(id, &image));
        EXPECT_EQ(image.cx, 32);
        EXPECT_EQ(image.cy, 32);
        EXPECT_EQ(image.xHotspot, 15);
        EXPECT_EQ(image.yHotspot, 16);
        int opaque = 0;
        for (LONG i = 0; i < image.cx * image.cy; ++i) {
            std::uint32_t argb = image.pixels[i];
            // The top byte is the alpha value; fully transparent pixels may have any colour and
            // are not counted.
            if ((argb >> 24) == 0)
                continue;
            ++opaque;
            EXPECT_TRUE((argb & 0xFFFFFF) == 0x000000 || (argb & 0xFFFFFF) == 0xFFFFFF) << i;
        }
        // The image has 32 x 32 = 1024 pixels, so about a fifth of them must be visible.
        EXPECT_GT(opaque, 200); // a hand, not a speck
    }
}

} // namespace
