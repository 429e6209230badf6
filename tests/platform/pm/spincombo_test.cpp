// The spin button and the combination box as a user and their owner meet
// them: the spin's field as its topmost child, arrows and keys with their
// SPBN_ notifications, limits, arrays and held arrows; the combination box's
// list, picks with CBN_ notifications and its text.
#include "platform/dos/clock.h"
#include "platform/pm/controls.h"
#include "platform/pm/presparams.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_controls.h"
#include "tests/platform/pm/pm_fixture.h"

#include <string>
#include <vector>

namespace {

constexpr ULONG kSpinId = 214;
constexpr ULONG kComboId = 716;

std::vector<USHORT> g_codes; // notification codes from the control under test

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL) {
        if (SHORT1FROMMP(mp1) == kSpinId || SHORT1FROMMP(mp1) == kComboId)
            g_codes.push_back(SHORT2FROMMP(mp1));
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ControlTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_codes.clear();
        ASSERT_TRUE(WinRegisterClass(hab, "Owner", OwnerProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, "Owner", "", WS_VISIBLE, 0, 0, 300, 200, 0, HWND_TOP,
                                1, nullptr, nullptr);
        TestClearLogs();
    }
    void TearDown() override {
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    HWND MakeSpin(ULONG style) {
        return WinCreateWindow(owner, WC_SPINBUTTON, "", WS_VISIBLE | style, 110, 5, 50, 20, owner,
                               HWND_TOP, kSpinId, nullptr, nullptr);
    }
    HWND MakeCombo(ULONG style) {
        return WinCreateWindow(owner, WC_COMBOBOX, "", WS_VISIBLE | style, 10, 10, 120, 150, owner,
                               HWND_TOP, kComboId, nullptr, nullptr);
    }
    int Count(USHORT code) const {
        return static_cast<int>(std::count(g_codes.begin(), g_codes.end(), code));
    }
    static LONG Value(HWND spin) {
        LONG v = -999;
        WinSendMsg(spin, SPBM_QUERYVALUE, &v, MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
        return v;
    }
    static LONG Selected(HWND combo) {
        return static_cast<LONG>(LONGFROMMR(WinSendMsg(
            combo, LM_QUERYSELECTION, MPFROMLONG(static_cast<ULONG>(LIT_FIRST)), nullptr)));
    }
    HWND owner{NULLHANDLE};
};

TEST_F(ControlTest, ASpinButtonsFieldIsItsTopmostChild) {
    HWND spin = MakeSpin(SPBS_MASTER | SPBS_JUSTLEFT | SPBS_READONLY);
    HWND field = WinQueryWindow(spin, QW_TOP);
    ASSERT_NE(field, NULLHANDLE);
    EXPECT_EQ(TestClassName(field), WC_ENTRYFIELD);
    EXPECT_TRUE(WinSetWindowText(field, "50%"));
    EXPECT_EQ(TestWindowText(field), "50%");
    EXPECT_EQ(TestWindowText(spin), "50%");
    // Focus on the spin button goes to its field.
    WinSetFocus(HWND_DESKTOP, spin);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);
    // Read-only: the user cannot type into it.
    TestType(field, "12");
    EXPECT_EQ(TestWindowText(field), "50%");
}

TEST_F(ControlTest, ArrowsAndUpDownKeysNotifyTheOwner) {
    // As the volume control: no limits, the owner writes the text.
    HWND spin = MakeSpin(SPBS_MASTER | SPBS_JUSTLEFT | SPBS_READONLY);
    HWND field = WinQueryWindow(spin, QW_TOP);
    WinSetWindowText(field, "50%");
    g_codes.clear();
    ASSERT_TRUE(TestClickSpinArrow(spin, true));
    ASSERT_TRUE(TestClickSpinArrow(spin, false));
    ASSERT_TRUE(TestPressKey(field, VK_UP));
    ASSERT_TRUE(TestPressKey(field, VK_DOWN));
    std::vector<USHORT> arrows;
    for (USHORT c : g_codes)
        if (c == SPBN_UPARROW || c == SPBN_DOWNARROW)
            arrows.push_back(c);
    EXPECT_EQ(arrows,
              (std::vector<USHORT>{SPBN_UPARROW, SPBN_DOWNARROW, SPBN_UPARROW, SPBN_DOWNARROW}));
    EXPECT_EQ(Count(SPBN_ENDSPIN), 4);
    // A value that does not move leaves the owner's text alone.
    EXPECT_EQ(TestWindowText(field), "50%");
}

TEST_F(ControlTest, SpinningStepsAndWrapsBetweenTheLimits) {
    HWND spin = MakeSpin(SPBS_MASTER | SPBS_NUMERICONLY);
    HWND field = WinQueryWindow(spin, QW_TOP);
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(0))));
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(9), nullptr)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(11), nullptr)));
    EXPECT_EQ(TestWindowText(field), "9");
    WinSendMsg(spin, SPBM_SPINUP, MPFROMLONG(1), nullptr);
    EXPECT_EQ(TestWindowText(field), "10");
    TestClickSpinArrow(spin, true);
    EXPECT_EQ(TestWindowText(field), "0");
    EXPECT_GE(Count(SPBN_CHANGE), 3);

    // Typed text becomes the value when it is valid; letters do not get in.
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 32000), nullptr);
    TestType(field, "7x");
    EXPECT_EQ(TestWindowText(field), "7");
    EXPECT_EQ(TestAlarmLog().size(), 1u);
    EXPECT_EQ(Value(spin), 7);
    WinSetWindowText(field, "12");
    EXPECT_FALSE(LONGFROMMR(
        WinSendMsg(spin, SPBM_QUERYVALUE, nullptr, MPFROM2SHORT(0, SPBQ_UPDATEIFVALID))));
    EXPECT_EQ(Value(spin), 7);
    WinSendMsg(spin, SPBM_QUERYVALUE, nullptr, MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
    EXPECT_EQ(TestWindowText(field), "7");
}

TEST_F(ControlTest, ASpinButtonCanStepThroughAnArray) {
    HWND spin = MakeSpin(SPBS_MASTER | SPBS_READONLY);
    PCSZ items[] = {"Low", "Mid", "High"};
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_SETARRAY, MPFROMP(items), MPFROMLONG(3))));
    EXPECT_EQ(TestWindowText(spin), "Low");
    TestClickSpinArrow(spin, false);
    EXPECT_EQ(TestWindowText(spin), "High");
    char text[8] = {};
    WinSendMsg(spin, SPBM_QUERYVALUE, text, MPFROM2SHORT(sizeof text, SPBQ_DONOTUPDATE));
    EXPECT_STREQ(text, "High");
}

TEST_F(ControlTest, AHeldArrowRepeatsUntilReleased) {
    ClockUseStepped();
    HWND spin = MakeSpin(SPBS_MASTER | SPBS_READONLY);
    // The top right corner lies in the up arrow.
    MPARAM at = MPFROM2SHORT(45, 15);
    WinSendMsg(spin, WM_BUTTON1DOWN, at, MPFROM2SHORT(HT_NORMAL, 0));
    EXPECT_EQ(Count(SPBN_UPARROW), 1);
    TestStepClock(399);
    EXPECT_EQ(Count(SPBN_UPARROW), 1);
    TestStepClock(1);
    EXPECT_EQ(Count(SPBN_UPARROW), 2);
    TestStepClock(60);
    EXPECT_EQ(Count(SPBN_UPARROW), 3);
    WinSendMsg(spin, WM_BUTTON1UP, at, MPFROM2SHORT(HT_NORMAL, 0));
    TestStepClock(1000);
    EXPECT_EQ(Count(SPBN_UPARROW), 3);
    EXPECT_EQ(Count(SPBN_ENDSPIN), 1);
    ClockUseReal();
}

TEST_F(ControlTest, PickingFromADropDownListShowsTheItemAndNotifies) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    // Filled as the genre list: sorted, item 0 selected after each insertion.
    for (const char* genre : {"Rock", "", "Blues", "Other", "Jazz"}) {
        WinSendMsg(combo, LM_INSERTITEM, MPFROMLONG(static_cast<ULONG>(LIT_SORTASCENDING)),
                   MPFROMP(genre));
        WinSendMsg(combo, LM_SELECTITEM, MPFROMLONG(0), MPFROMLONG(TRUE));
    }
    EXPECT_EQ(TestWindowText(combo), "");
    g_codes.clear();

    ASSERT_TRUE(TestPickComboItem(combo, 3)); // "", Blues, Jazz, Other, Rock
    EXPECT_EQ(TestWindowText(combo), "Other");
    EXPECT_EQ(Selected(combo), 3);
    EXPECT_EQ(Count(CBN_SHOWLIST), 1);
    EXPECT_EQ(Count(CBN_LBSELECT), 1);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr)));

    // No free text; Down steps to the next item.
    HWND field = WinQueryWindow(combo, QW_TOP);
    TestType(field, "Pop");
    EXPECT_EQ(TestWindowText(combo), "Other");
    TestPressKey(field, VK_DOWN);
    EXPECT_EQ(TestWindowText(combo), "Rock");
    EXPECT_EQ(Count(CBN_LBSELECT), 2);

    // With the list open, keys step through it; Enter closes it, and so
    // does the focus leaving the box.
    ASSERT_TRUE(TestClickComboButton(combo));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);
    TestPressKey(field, VK_UP);
    EXPECT_EQ(TestWindowText(combo), "Other");
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr)));
    TestPressKey(field, VK_NEWLINE);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr)));
    ASSERT_TRUE(TestClickComboButton(combo));
    WinSetFocus(HWND_DESKTOP, owner);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr)));
    g_codes.clear();
    TestPressKey(field, VK_DOWN);
    EXPECT_EQ(TestWindowText(combo), "Rock");

    // Setting the text selects its item without a pick notification.
    ASSERT_TRUE(WinSetWindowText(combo, "Blues"));
    EXPECT_EQ(TestWindowText(combo), "Blues");
    EXPECT_EQ(Selected(combo), 1);
    EXPECT_EQ(Count(CBN_LBSELECT), 1);
}

TEST_F(ControlTest, AClosedDropDownIsOnlyItsField) {
    HWND combo = MakeCombo(CBS_DROPDOWN);
    LONG green = 0x00FF00;
    WinSetPresParam(combo, PP_BACKGROUNDCOLOR, sizeof green, &green);
    // A sibling made later lies above the box's lower part.
    HWND below = WinCreateWindow(owner, WC_STATIC, "", WS_VISIBLE | SS_FGNDRECT, 15, 15, 20, 20,
                                 owner, HWND_TOP, 9, nullptr, nullptr);
    LONG red = 0xFF0000;
    WinSetPresParam(below, PP_FOREGROUNDCOLOR, sizeof red, &red);
    TestPump();
    // Below the closed field what lies there shows; the open list covers it.
    EXPECT_EQ(TestWindowPixel(owner, 20, 20), red);
    EXPECT_EQ(TestWindowPixel(owner, 60, 20), 0xFFFFFF);
    auto hit = [&](LONG y) {
        return static_cast<LONG>(static_cast<SHORT>(SHORT1FROMMR(
            WinSendMsg(combo, WM_HITTEST, MPFROM2SHORT(5, static_cast<USHORT>(y)), nullptr))));
    };
    EXPECT_EQ(hit(10), HT_TRANSPARENT);
    EXPECT_EQ(hit(145), HT_NORMAL);
    ASSERT_TRUE(TestClickComboButton(combo));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr)));
    EXPECT_TRUE(WinIsWindowVisible(TestComboList(combo)));
    EXPECT_EQ(hit(10), HT_NORMAL);
    TestPump();
    EXPECT_EQ(TestWindowPixel(owner, 20, 20), green);
    EXPECT_EQ(TestWindowPixel(owner, 60, 20), green);
    WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(FALSE), nullptr);
    EXPECT_FALSE(WinIsWindowVisible(TestComboList(combo)));

    // Free text: typing changes the field and notifies CBN_EFCHANGE.
    g_codes.clear();
    TestType(WinQueryWindow(combo, QW_TOP), "Ska");
    EXPECT_EQ(TestWindowText(combo), "Ska");
    EXPECT_EQ(Count(CBN_EFCHANGE), 3);
}

} // namespace
