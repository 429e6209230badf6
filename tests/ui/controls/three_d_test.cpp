// The 3D frame and 3D text controls as the player bar uses them: the text
// window's place inside the bevel, the bevel's colours and their changes,
// texts and fonts reaching the text window, clicks passing through.
#include "platform/pm/controls.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/presparams.h"
#include "platform/pm/syscolors.h"
#include "platform/pm/testdesk.h"
#include "resources/mp3dlg.h"
#include "tests/platform/pm/pm_fixture.h"
#include "ui/controls/three_d.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Colours are packed as 0xRRGGBB, the form in which the tests read pixels back, so red sits in the
// high byte here and in IsDark.
constexpr LONG kWhite = 0xFFFFFF;
constexpr LONG kDark = 0x808080; // SYSCLR_BUTTONDARK of the theme
constexpr LONG kRed = 0xFF0000;
constexpr LONG kPaleGray = 0xCCCCCC;

// One message as ParentProc received it. The parameters are flattened to ULONG so that a test can
// compare them as plain numbers.
struct Seen {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
};
// Filled by each window of class "Bar", hence the hwnd kept in every entry. SetUp empties it, so a
// test sees only its own messages.
std::vector<Seen> g_seen;

// The parent: paints itself pale grey, as the main client paints the bar,
// records clicks and control notifications and answers WM_CONTROL with 77.
MRESULT EXPENTRY ParentProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: {
        RECTL rect;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinQueryWindowRect(hwnd, &rect);
        WinFillRect(hps, &rect, CLR_PALEGRAY);
        WinEndPaint(hps);
        return nullptr;
    }
    // Both messages stop here and never reach the default procedure. The 77 lets
    // NotificationsGoToTheOwner prove that the sender got this window's answer back; TRUE marks a
    // click as handled.
    case WM_BUTTON1DOWN:
    case WM_CONTROL:
        g_seen.push_back({hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
        return MRFROMLONG(msg == WM_CONTROL ? 77 : TRUE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The procedure that TextWindowSpy hands every message on to. It is null until a test stores what
// WinSubclassWindow returned, so the spy works only on a window subclassed that way.
PFNWP g_staticProc = nullptr;
std::vector<ULONG> g_textWindowChanges;
MRESULT EXPENTRY TextWindowSpy(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // For this message mp1 is the id of the changed presentation parameter. Only the id is kept;
    // the test queries the value separately.
    if (msg == WM_PRESPARAMCHANGED)
        g_textWindowChanges.push_back(LONGFROMMP(mp1));
    return g_staticProc(hwnd, msg, mp1, mp2);
}

class ThreeDTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_seen.clear();
        g_textWindowChanges.clear();
        // Both classes have to be registered before a window of them can be created, and the
        // assertions end SetUp at the first failure.
        ASSERT_TRUE(Register3DControls(hab));
        ASSERT_TRUE(WinRegisterClass(hab, "Bar", ParentProc, 0, 0));
        parent = WinCreateWindow(HWND_DESKTOP, "Bar", "", WS_VISIBLE, 0, 0, 200, 60, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
        ASSERT_NE(parent, NULLHANDLE);
    }
    void TearDown() override {
        // Destroying the parent destroys its children too, which is why most tests leave their
        // controls standing. It happens before the base fixture is taken down.
        WinDestroyWindow(parent);
        PmTest::TearDown();
    }

    // The parent is also the owner, so notifications and clicks end in ParentProc. Pumping before
    // the return lets the control paint, so the caller can read pixels at once.
    HWND MakeText(ULONG style, PCSZ text = "00:00", LONG cx = 40, LONG cy = 20) {
        HWND t = WinCreateWindow(parent, WC_3DTEXT, text, WS_VISIBLE | style, 10, 5, cx, cy, parent,
                                 HWND_TOP, ID_ELAPSED_TIME, nullptr, nullptr);
        TestPump();
        return t;
    }
    static HWND TextWindow(HWND t) { return WinWindowFromID(t, ID_3DT_TEXT); }

    // The four edges of a 40 x 20 control, away from the corners.
    struct Edges {
        LONG left, top, right, bottom;
    };
    static Edges EdgesOf(HWND t) {
        // Window coordinates start at the bottom left, so y 19 is the top row and y 0 the bottom
        // one. The fixed positions fit only a control of 40 x 20.
        return {TestWindowPixel(t, 0, 10), TestWindowPixel(t, 20, 19), TestWindowPixel(t, 39, 10),
                TestWindowPixel(t, 20, 0)};
    }
    static std::string FontOf(HWND hwnd, ULONG options) {
        // The zeroed buffer and the byte held back keep the name terminated. When the parameter is
        // not found the result is an empty string.
        char font[64] = {};
        WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof font - 1, font, options);
        return font;
    }
    // Text is drawn black, smoothed at its edges.
    static bool IsDark(LONG rgb) {
        // Every channel has to be below 0x70, so the bevel's dark 0x808080 does not count as text,
        // while black and the darker smoothed pixels do.
        return rgb >= 0 && ((rgb >> 16) & 0xFF) < 0x70 && ((rgb >> 8) & 0xFF) < 0x70 &&
               (rgb & 0xFF) < 0x70;
    }
    // Pixels of the text colour in the text window's area.
    static int DarkPixels(HWND t) {
        int n = 0;
        // x 2 to 37 and y 1 to 18 are the 36 x 18 text window at (2,1) in a 40 x 20 control, so
        // the bevel is never counted.
        for (LONG y = 1; y < 19; ++y)
            for (LONG x = 2; x < 38; ++x)
                if (IsDark(TestWindowPixel(t, x, y)))
                    ++n;
        return n;
    }

    HWND parent{NULLHANDLE};
};

TEST_F(ThreeDTest, TextWindowSitsInsideTheBevelAndFollowsTheSize) {
    HWND t = MakeText(DT_RIGHT | DT_VCENTER);
    ASSERT_NE(t, NULLHANDLE);
    HWND text = TextWindow(t);
    ASSERT_NE(text, NULLHANDLE);
    // "#5" is the class name of the system's static control, WC_STATIC, in its numeric form.
    EXPECT_EQ(TestClassName(text), "#5");
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(text, &swp));
    // The inset is two pixels at the left and right and one at the top and bottom: 40 - 4 = 36 and
    // 20 - 2 = 18.
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<LONG>{2, 1, 36, 18}));
    ULONG style = WinQueryWindowULong(text, QWL_STYLE);
    EXPECT_EQ(style & (DT_RIGHT | DT_VCENTER | WS_VISIBLE), DT_RIGHT | DT_VCENTER | WS_VISIBLE);
    // The low seven bits choose the kind of static control; the alignment flags checked above lie
    // outside them.
    EXPECT_EQ(style & 0x7F, SS_TEXT);

    // With SWP_SIZE alone the two zeros for the position are ignored. The same inset then gives 60
    // - 4 = 56 and 24 - 2 = 22.
    WinSetWindowPos(t, NULLHANDLE, 0, 0, 60, 24, SWP_SIZE);
    ASSERT_TRUE(WinQueryWindowPos(text, &swp));
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<LONG>{2, 1, 56, 22}));
    // The bevel moved to the new outermost pixels.
    EXPECT_EQ(TestWindowPixel(t, 59, 12), kWhite);
    EXPECT_EQ(TestWindowPixel(t, 30, 23), kDark);
}

TEST_F(ThreeDTest, BevelIsDrawnOnTheOutermostPixels) {
    struct Case {
        ULONG style;
        LONG upperLeft, lowerRight;
    };
    // Without a style the control looks sunken, dark at the upper left and white at the lower
    // right; TDS_RAISED swaps the two.
    for (const Case& c : {Case{0, kDark, kWhite}, Case{TDS_RAISED, kWhite, kDark}}) {
        SCOPED_TRACE(c.style);
        HWND t = MakeText(c.style);
        Edges e = EdgesOf(t);
        EXPECT_EQ(e.left, c.upperLeft);
        EXPECT_EQ(e.top, c.upperLeft);
        EXPECT_EQ(e.right, c.lowerRight);
        EXPECT_EQ(e.bottom, c.lowerRight);
        // One pixel in, between bevel and text, the parent's grey shows.
        EXPECT_EQ(TestWindowPixel(t, 1, 10), kPaleGray);
        // The raised bit concerns the bevel only and must not be passed on with the alignment bits
        // to the text window.
        EXPECT_FALSE(WinQueryWindowULong(TextWindow(t), QWL_STYLE) & TDS_RAISED);
        // The next case creates its control at the same place with the same id, so this one has to
        // go first.
        WinDestroyWindow(t);
    }
}

TEST_F(ThreeDTest, BorderColourRecoloursTheDarkEdges) {
    struct Case {
        ULONG style;
        ULONG id;
        LONG value;
        bool upperLeftRed;
    };
    // The border colour replaces the dark pair alone: left and top when sunken, right and bottom
    // when raised. It may come as an RGB value or as a colour index, and both forms must give the
    // same red.
    const Case cases[] = {
        {0, PP_BORDERCOLOR, kRed, true},
        {0, PP_BORDERCOLORINDEX, CLR_RED, true},
        {TDS_RAISED, PP_BORDERCOLOR, kRed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HWND t = MakeText(c.style);
        LONG value = c.value;
        ASSERT_TRUE(WinSetPresParam(t, c.id, sizeof value, &value));
        TestPump();
        Edges e = EdgesOf(t);
        if (c.upperLeftRed) {
            EXPECT_EQ(e.left, kRed);
            EXPECT_EQ(e.top, kRed);
            EXPECT_EQ(e.right, kWhite);
            EXPECT_EQ(e.bottom, kWhite);
        } else {
            EXPECT_EQ(e.left, kWhite);
            EXPECT_EQ(e.right, kRed);
            EXPECT_EQ(e.bottom, kRed);
        }
        // Removing it brings the theme's dark colour back.
        ASSERT_TRUE(WinRemovePresParam(t, c.id));
        TestPump();
        EXPECT_EQ(c.upperLeftRed ? EdgesOf(t).left : EdgesOf(t).right, kDark);
        WinDestroyWindow(t);
    }
}

TEST_F(ThreeDTest, ColoursReachTheTextWindow) {
    HWND t = MakeText(0, "88");
    HWND text = TextWindow(t);
    // Reads only what is set on the text window itself, since QPF_NOINHERIT shuts out the
    // control's own value. The -1 remains when nothing is set, and no RGB value equals it.
    auto own = [&](ULONG id) {
        LONG rgb = -1;
        WinQueryPresParam(text, id, 0, nullptr, sizeof rgb, &rgb, QPF_NOINHERIT);
        return rgb;
    };
    // Creation defaults: the theme's output text and field background.
    EXPECT_EQ(own(PP_FOREGROUNDCOLOR), WinQuerySysColor(HWND_DESKTOP, SYSCLR_OUTPUTTEXT, 0));
    EXPECT_EQ(own(PP_BACKGROUNDCOLOR), WinQuerySysColor(HWND_DESKTOP, SYSCLR_FIELDBACKGROUND, 0));

    LONG green = 0x00FF00, blue = CLR_BLUE;
    WinSetPresParam(t, PP_FOREGROUNDCOLOR, sizeof green, &green);
    WinSetPresParam(t, PP_BACKGROUNDCOLORINDEX, sizeof blue, &blue);
    TestPump();
    EXPECT_EQ(own(PP_FOREGROUNDCOLOR), green);
    // The background was set on the control as an index, yet the text window must hold it as the
    // RGB value 0x0000FF.
    EXPECT_EQ(own(PP_BACKGROUNDCOLOR), 0x0000FF);
    // The text window begins at (2,1), so (3,2) lies just inside its lower left corner, where the
    // background is expected and not a digit.
    EXPECT_EQ(TestWindowPixel(t, 3, 2), 0x0000FF);
}

TEST_F(ThreeDTest, TextGoesToTheTextWindowAlignedByTheStyle) {
    // Created empty, so the text found later can only have come through WinSetWindowText on the
    // outer control.
    HWND right = MakeText(DT_RIGHT | DT_VCENTER, "");
    ASSERT_TRUE(WinSetWindowText(right, "00:00"));
    TestPump();
    char got[16] = {};
    WinQueryWindowText(TextWindow(right), sizeof got, got);
    EXPECT_STREQ(got, "00:00");
    EXPECT_EQ(TestWindowText(right), "00:00");
    EXPECT_EQ(WinQueryWindowTextLength(right), 5);

    // The text's leftmost dark pixel: right-aligned text starts further right.
    auto leftmostDark = [](HWND t) {
        // Columns form the outer loop, so the first dark pixel met is the leftmost one, whatever
        // its height.
        for (LONG x = 2; x < 38; ++x)
            for (LONG y = 1; y < 19; ++y)
                if (IsDark(TestWindowPixel(t, x, y)))
                    return x;
        return LONG{-1};
    };
    HWND left = MakeText(DT_LEFT | DT_VCENTER, "00:00");
    // Both controls were created at (10,5). Moving this one up to y 30 uncovers the other, which
    // ends at y 25, and leaves both pictures readable.
    WinSetWindowPos(left, NULLHANDLE, 10, 30, 0, 0, SWP_MOVE);
    LONG rightStart = leftmostDark(right), leftStart = leftmostDark(left);
    // Rules out the -1 for no dark pixel, which would make the comparison below pass without any
    // text drawn.
    ASSERT_GE(leftStart, 2);
    EXPECT_GT(rightStart, leftStart);
}

TEST_F(ThreeDTest, DefaultFontIsHelvAndALaterFontReachesTheTextWindow) {
    HWND t = MakeText(DT_LEFT | DT_VCENTER, "00:00");
    HWND text = TextWindow(t);
    EXPECT_EQ(FontOf(t, QPF_NOINHERIT), "8.Helv");
    // The default font is set on the control and only inherited by the text window: without
    // inheritance the query finds nothing, with it "8.Helv".
    EXPECT_EQ(FontOf(text, QPF_NOINHERIT), "");
    EXPECT_EQ(FontOf(text, 0), "8.Helv");
    int before = DarkPixels(t);
    ASSERT_GT(before, 0);

    g_staticProc = WinSubclassWindow(text, TextWindowSpy);
    static const char kBold[] = "9.WarpSans Bold";
    ASSERT_TRUE(WinSetPresParam(t, PP_FONTNAMESIZE, sizeof kBold, const_cast<char*>(kBold)));
    TestPump();
    // Although the font is stored on the control, the text window has to be told of the change,
    // exactly once, or it would go on drawing in the old face.
    EXPECT_EQ(g_textWindowChanges, std::vector<ULONG>{PP_FONTNAMESIZE});
    EXPECT_EQ(FontOf(text, 0), kBold);
    EXPECT_GT(DarkPixels(t), before); // a larger, bold face

    // A font of its own is kept.
    static const char kTimes[] = "10.Tms Rmn";
    HWND own = WinCreateWindow(parent, WC_3DTEXT, "x", WS_VISIBLE, 60, 5, 40, 20, parent, HWND_TOP,
                               2, nullptr, nullptr);
    WinSetPresParam(own, PP_FONTNAMESIZE, sizeof kTimes, const_cast<char*>(kTimes));
    EXPECT_EQ(FontOf(TextWindow(own), 0), kTimes);
}

TEST_F(ThreeDTest, ClicksReachTheWindowBelow) {
    HWND frame = WinCreateWindow(parent, WC_3DFRAME, "", WS_VISIBLE, 0, 0, 200, 30, parent,
                                 HWND_BOTTOM, ID_CONTROL_BAR, nullptr, nullptr);
    // The text control is a child of the frame but owned by the parent, so a click on it has two
    // windows to pass through.
    HWND t = WinCreateWindow(frame, WC_3DTEXT, "00:00", WS_VISIBLE, 10, 5, 40, 20, parent, HWND_TOP,
                             ID_ELAPSED_TIME, nullptr, nullptr);
    ASSERT_NE(t, NULLHANDLE);
    TestPump();
    ASSERT_TRUE(TestClick(t, 20, 10));      // on the text
    ASSERT_TRUE(TestClick(t, 0, 0));        // on the bevel
    ASSERT_TRUE(TestClick(frame, 150, 20)); // on the frame
    TestPump();
    std::vector<std::pair<LONG, LONG>> points;
    for (const Seen& s : g_seen) {
        EXPECT_EQ(s.hwnd, parent);
        EXPECT_EQ(s.msg, WM_BUTTON1DOWN);
        // The point must arrive in the parent's coordinates. The text control stands at (10,5), so
        // (20,10) becomes (30,15) and (0,0) becomes (10,5); the frame stands at the origin, so
        // (150,20) stays.
        points.emplace_back(SHORT1FROMMP(MPFROMLONG(s.mp1)), SHORT2FROMMP(MPFROMLONG(s.mp1)));
    }
    EXPECT_EQ(points, (std::vector<std::pair<LONG, LONG>>{{30, 15}, {10, 5}, {150, 20}}));
}

TEST_F(ThreeDTest, NotificationsGoToTheOwner) {
    HWND t = MakeText(0);
    // The message is sent to the control itself, which must hand both parameters to its owner
    // unchanged and return the owner's answer.
    MRESULT result = WinSendMsg(t, WM_CONTROL, MPFROM2SHORT(5, 9), MPFROMLONG(123));
    EXPECT_EQ(LONGFROMMR(result), 77u);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].msg, WM_CONTROL);
    EXPECT_EQ(g_seen[0].mp1, MAKEULONG(5, 9));
    EXPECT_EQ(g_seen[0].mp2, 123u);
}

TEST_F(ThreeDTest, FrameDrawsAnEtchedOutlineAndKeepsNoText) {
    HWND frame = WinCreateWindow(parent, WC_3DFRAME, "ignored", WS_VISIBLE, 0, 0, 100, 30, parent,
                                 HWND_TOP, ID_CONTROL_BAR, nullptr, nullptr);
    ASSERT_NE(frame, NULLHANDLE);
    TestPump();
    const LONG shadow = WinQuerySysColor(HWND_DESKTOP, SYSCLR_SHADOW, 0);
    // The boxes are offset by one pixel, so two corners belong to neither: (0,0) lies left of the
    // white box and below the shadow box, (99,29) above the white and right of the shadow.
    struct Pixel {
        LONG x, y, rgb;
    };
    // White box (1,0)-(99,28), shadow box (0,1)-(98,29) drawn over it.
    const Pixel expected[] = {
        {50, 0, kWhite},   {50, 28, kWhite},    {99, 15, kWhite},    {1, 15, kWhite},
        {50, 1, shadow},   {50, 29, shadow},    {0, 15, shadow},     {98, 15, shadow},
        {0, 0, kPaleGray}, {50, 15, kPaleGray}, {99, 29, kPaleGray},
    };
    for (const Pixel& p : expected)
        EXPECT_EQ(TestWindowPixel(frame, p.x, p.y), p.rgb) << p.x << "," << p.y;
    EXPECT_EQ(WinQueryWindowTextLength(frame), 0);

    // A new size moves the outline to the new edges.
    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 150, 40, SWP_SIZE);
    TestPump();
    // At 150 x 40 the white box reaches column 149 and the shadow box row 39.
    EXPECT_EQ(TestWindowPixel(frame, 149, 20), kWhite);
    EXPECT_EQ(TestWindowPixel(frame, 75, 39), shadow);
}

TEST_F(ThreeDTest, ParentCoveredWholeStillShowsBeneath) {
    // Covered by the control, the parent has no place of its own to be
    // painted in; what the control shows of it must still be its grey.
    struct Case {
        PCSZ className;
        LONG x, y; // a pixel inside, left unpainted by the control
    };
    // For the text control x 1 is the gap between bevel and text window; for the frame the point
    // is the middle, far from the outline.
    for (const Case& c : {Case{WC_3DFRAME, 100, 30}, Case{WC_3DTEXT, 1, 30}}) {
        SCOPED_TRACE(c.className);
        HWND bar = WinCreateWindow(HWND_DESKTOP, "Bar", "", WS_VISIBLE, 0, 100, 200, 60, 0,
                                   HWND_TOP, 2, nullptr, nullptr);
        HWND w = WinCreateWindow(bar, c.className, "", WS_VISIBLE, 0, 0, 200, 60, bar, HWND_TOP,
                                 ID_CONTROL_BAR, nullptr, nullptr);
        ASSERT_NE(w, NULLHANDLE);
        TestPump();
        EXPECT_EQ(TestWindowPixel(w, c.x, c.y), kPaleGray);
        // Takes the control with it and frees the place for the next case.
        WinDestroyWindow(bar);
    }
}

} // namespace
