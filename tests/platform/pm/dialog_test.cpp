// Dialogs from tables: sizes in dialog units, WM_INITDLG, the default
// dialog procedure's keys and commands, the modal loop serving other
// threads, and a dialog procedure that keeps a message to itself.
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/fonts.h"
#include "platform/pm/frame.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "tests/platform/pm/pm_fixture.h"

#include <QFontMetrics>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Dialogs are built from static tables, run modally, and checked by their result and by what their
// procedure saw. WinDlgBox does not return before the dialog is dismissed, so a test first queues
// actions under the dialog's id; they run once that dialog is open and press its keys and buttons.
// The shared procedure writes down messages, commands and notifications in one global record,
// obeys a few switches in it, and leaves the rest to WinDefDlgProc. Tests with a second thread
// depend on a message loop running in the first one, and join the thread after that loop has
// ended.
constexpr ULONG kDialogId = 900;
constexpr ULONG kApply = 7;
constexpr ULONG kCheck = 8;
constexpr ULONG kField = 9;
constexpr ULONG kLabel = 10;
constexpr ULONG kGroup = 11;
constexpr ULONG kDisabled = 12;

// The order counts. Tab walks the items as they stand here, and the second template takes just the
// first five, up to the group box, which leaves it without a push button. An item inserted before
// OK changes that dialog too.
const DialogItem kItems[] = {
    {WC_ENTRYFIELD, "", kField, 8, 60, 100, 10, WS_VISIBLE | WS_TABSTOP},
    {WC_STATIC, "Name", kLabel, 8, 72, 60, 8, WS_VISIBLE | SS_TEXT, "8.Helv", 0x00009B},
    {WC_BUTTON, "Tagdata", kCheck, 8, 44, 60, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
    {WC_BUTTON, "Off", kDisabled, 80, 44, 40, 10,
     WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_AUTOCHECKBOX},
    {WC_STATIC, "Box", kGroup, 4, 4, 192, 86, WS_VISIBLE | SS_GROUPBOX},
    {WC_BUTTON, "OK", DID_OK, 8, 8, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    {WC_BUTTON, "Apply", kApply, 56, 8, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    {WC_BUTTON, "Cancel", DID_CANCEL, 104, 8, 40, 14,
     WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT},
};
// Place and size are in dialog units, a quarter of the average character width across and an
// eighth of the character height up, both measured in the font named here.
const DialogTemplate kDialog{kDialogId,
                             "Settings",
                             30,
                             40,
                             200,
                             110,
                             FS_DLGBORDER,
                             FCF_TITLEBAR | FCF_SYSMENU,
                             "10.Helv",
                             kItems,
                             std::size(kItems)};
// The same without a default button.
const DialogTemplate kPlain{kDialogId + 1, "Plain", 0, 0, 200, 110, 0, FCF_TITLEBAR | FCF_DLGBORDER,
                            nullptr,       kItems,  5};

// Holds what the dialog procedure saw, together with the switches by which a test steers it. It is
// replaced as a whole in the set-up, so a switch set in one test does not reach the next.
struct Seen {
    std::vector<ULONG> messages;
    std::vector<ULONG> commands;
    std::vector<ULONG> controls;
    PVOID createParams{nullptr};
    HWND initialFocus{0};
    bool swallowApply{false};
    ULONG focusOnInit{0};    // WM_INITDLG puts the focus there and returns TRUE
    bool nestOnApply{false}; // Apply opens the plain dialog over this one
    ULONG nestedResult{0};
    bool ownerDisabledWhileNested{false};
};
Seen g_seen;

// Nested dialogs run through this procedure as well, so their messages and commands land in the
// same record as those of the dialog beneath.
MRESULT EXPENTRY Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    g_seen.messages.push_back(msg);
    switch (msg) {
    case WM_INITDLG:
        g_seen.createParams = mp2;
        g_seen.initialFocus = HWNDFROMMP(mp1);
        // TRUE tells the dialog code that the focus has been placed here. Without it the focus
        // goes to the first tab stop.
        if (g_seen.focusOnInit) {
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, g_seen.focusOnInit));
            return MRFROMLONG(TRUE);
        }
        break;
    case WM_COMMAND:
        // Recorded before the switches are looked at, so a command that is kept from the default
        // procedure still counts as seen.
        g_seen.commands.push_back(SHORT1FROMMP(mp1));
        if (g_seen.swallowApply && SHORT1FROMMP(mp1) == kApply)
            return nullptr; // kept: the dialog stays open
        if (g_seen.nestOnApply && SHORT1FROMMP(mp1) == kApply) {
            // Cleared before the nested dialog starts, so that a later Apply closes the outer
            // dialog instead of opening another one.
            g_seen.nestOnApply = false;
            g_seen.nestedResult = WinDlgBox(HWND_DESKTOP, hwnd, Proc, 0, kDialogId + 1, nullptr);
            return nullptr;
        }
        break;
    // The control's id is in the low half and the notification code in the high half; the value is
    // kept whole and compared with MAKEULONG(id, code).
    case WM_CONTROL: g_seen.controls.push_back(LONGFROMMP(mp1)); break;
    // Gives a sender on another thread an answer that can be checked: 21 comes back as 42.
    case WM_USER: return MRFROMLONG(LONGFROMMP(mp1) * 2);
    default: break;
    }
    // The default procedure dismisses the dialog on WM_COMMAND with the command's id as the
    // result. Returning before this line is what keeps a dialog open.
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class DialogTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        // Actions left in the queue would run in the next dialog with the same id, so they are
        // dropped here along with the old record.
        g_seen = Seen{};
        TestClearDialogActions();
        PmRegisterDialog(kDialogId, &kDialog);
        PmRegisterDialog(kDialogId + 1, &kPlain);
    }
    void TearDown() override {
        TestClearDialogActions();
        PmTest::TearDown();
    }
};

SWP PosOf(HWND hwnd) {
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    return swp;
}

TEST_F(DialogTest, LoadsAFrameWithItsControlsSizedInDialogUnitsOfItsFont) {
    int params = 0;
    HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, kDialogId, &params);
    ASSERT_NE(dialog, NULLHANDLE);
    EXPECT_EQ(TestClassName(dialog), WC_FRAME);
    EXPECT_EQ(TestWindowText(dialog), "Settings");
    // Loading sends WM_INITDLG but does not show the dialog; that is left to WinProcessDlg.
    EXPECT_FALSE(WinIsWindowVisible(dialog));
    EXPECT_NE(WinWindowFromID(dialog, FID_TITLEBAR), NULLHANDLE);
    EXPECT_EQ(g_seen.createParams, &params);
    EXPECT_EQ(g_seen.initialFocus, WinWindowFromID(dialog, kField)); // the first tab stop

    // The expected sizes are computed from the font at run time, since its measures differ between
    // machines.
    QFontMetrics fm(FontFromNameSize("10.Helv"));
    LONG cx = fm.averageCharWidth(), cy = fm.height();
    ASSERT_GT(cx, 0);
    SWP frame = PosOf(dialog);
    // Multiplied first, then divided, with the fraction cut off. With a character width of 7, 30
    // units give 210 / 4 = 52; dividing first would give 7 * 7 = 49.
    EXPECT_EQ(frame.x, 30 * cx / 4);
    EXPECT_EQ(frame.y, 40 * cy / 8);
    EXPECT_EQ(frame.cx, 200 * cx / 4);
    EXPECT_EQ(frame.cy, 110 * cy / 8);
    for (const DialogItem& item : kItems) {
        HWND control = WinWindowFromID(dialog, item.id);
        ASSERT_NE(control, NULLHANDLE) << item.id;
        EXPECT_EQ(WinQueryWindow(control, QW_PARENT), dialog);
        EXPECT_EQ(WinQueryWindow(control, QW_OWNER), dialog);
        SWP swp = PosOf(control);
        EXPECT_EQ(swp.x, item.x * cx / 4) << item.id;
        EXPECT_EQ(swp.y, item.y * cy / 8) << item.id;
        EXPECT_EQ(swp.cx, item.cx * cx / 4) << item.id;
        EXPECT_EQ(swp.cy, item.cy * cy / 8) << item.id;
    }
    POINTL units[1] = {{40, 16}};
    // TRUE asks for dialog units to be turned into window coordinates: 40 across are ten character
    // widths, 16 up are two character heights.
    ASSERT_TRUE(WinMapDlgPoints(dialog, units, 1, TRUE));
    EXPECT_EQ(units[0].x, 40 * cx / 4);
    EXPECT_EQ(units[0].y, 16 * cy / 8);

    // The control's own presentation parameters; the rest inherit the dialog's font.
    LONG rgb = 0;
    // QPF_NOINHERIT makes sure that the colour was set on the label itself and does not come from
    // the dialog.
    EXPECT_EQ(WinQueryPresParam(WinWindowFromID(dialog, kLabel), PP_FOREGROUNDCOLOR, 0, nullptr,
                                sizeof rgb, &rgb, QPF_NOINHERIT),
              sizeof rgb);
    EXPECT_EQ(rgb, 0x00009B);
    char font[32] = {};
    EXPECT_GT(WinQueryPresParam(WinWindowFromID(dialog, kApply), PP_FONTNAMESIZE, 0, nullptr,
                                sizeof font, font, 0),
              0u);
    EXPECT_STREQ(font, "10.Helv");
    // The group box lies beneath the controls it frames.
    EXPECT_EQ(WinQueryWindow(dialog, QW_BOTTOM), WinWindowFromID(dialog, kGroup));
    WinDestroyWindow(dialog);
    // No template is registered under this id, so nothing is created.
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, 12345, nullptr), NULLHANDLE);
}

MRESULT EXPENTRY PanelProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(DialogTest, ControlsOfRegisteredClassesAndUnknownClasses) {
    ASSERT_TRUE(WinRegisterClass(hab, "DlgPanel", PanelProc, 0, 4));
    const DialogItem panel[] = {{"DlgPanel", "", 30, 4, 4, 40, 20, WS_VISIBLE}};
    // The valid button comes first, so one control can already exist when the unknown class fails,
    // and it has to go together with the frame.
    const DialogItem unknown[] = {{WC_BUTTON, "OK", DID_OK, 4, 4, 40, 14, WS_VISIBLE},
                                  {"NoSuchClass", "", 31, 4, 30, 40, 20, WS_VISIBLE}};
    const DialogTemplate good{950, "Panel", 0, 0, 100, 60, 0, FCF_DLGBORDER, nullptr, panel, 1};
    const DialogTemplate bad{951, "Bad", 0, 0, 100, 60, 0, FCF_DLGBORDER, nullptr, unknown, 2};
    // Takes the template directly, without registering it under an id.
    HWND dialog = WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, &good, nullptr);
    ASSERT_NE(dialog, NULLHANDLE);
    EXPECT_EQ(TestClassName(WinWindowFromID(dialog, 30)), "DlgPanel");
    WinDestroyWindow(dialog);
    // A control that cannot be made fails the whole dialog and leaves nothing behind.
    EXPECT_EQ(WinCreateDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, &bad, nullptr), NULLHANDLE);
    EXPECT_EQ(TestFindWindowByText("Bad", WC_FRAME), NULLHANDLE);
    EXPECT_TRUE(TestOpenDialogs().empty());
}

TEST_F(DialogTest, EnterAndEscAnswerForTheDefaultButton) {
    // Enter goes to the push button that has the focus, else to the default button, else it
    // answers DID_OK. Esc answers DID_CANCEL whether or not the dialog has such a button.
    struct Case {
        ULONG dialogId;
        ULONG focus;
        USHORT key;
        ULONG result;
    } cases[] = {
        {kDialogId, kField, VK_NEWLINE, DID_CANCEL}, // the default button is Cancel
        {kDialogId, kCheck, VK_ENTER, DID_CANCEL},
        {kDialogId, kApply, VK_NEWLINE, kApply}, // a push button with the focus
        {kDialogId, kField, VK_ESC, DID_CANCEL},
        {kDialogId + 1, kField, VK_NEWLINE, DID_OK}, // no default button
        {kDialogId + 1, kCheck, VK_ESC, DID_CANCEL},
    };
    for (const Case& c : cases) {
        // Queued before the call below, which blocks until the key has closed the dialog.
        // Capturing the case by reference works because the action runs within the same turn of
        // the loop.
        TestQueueDialogAction(c.dialogId, [&](HWND dialog) {
            TestPressKey(WinWindowFromID(dialog, c.focus), c.key);
        });
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, c.dialogId, nullptr), c.result)
            << c.dialogId << " " << c.focus << " " << c.key;
        EXPECT_TRUE(TestOpenDialogs().empty());
    }
}

TEST_F(DialogTest, ButtonsReachTheDialogProcedureAndTabWalksTheTabStops) {
    std::vector<ULONG> focusIds;
    bool visible = false;
    TestQueueDialogAction(kDialogId, [&](HWND dialog) {
        visible = WinIsWindowVisible(dialog);
        for (int i = 0; i < 5; ++i) {
            // The focus is noted before Tab is pressed, so the first id is where the dialog opened
            // and five turns give the five tab stops in order.
            focusIds.push_back(WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID));
            TestPressKey(WinQueryFocus(HWND_DESKTOP), VK_TAB);
        }
        TestPressDialogButton(dialog, kCheck);
        EXPECT_EQ(WinQueryButtonCheckstate(dialog, kCheck), 1u);
        TestPressDialogButton(dialog, kApply);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, kDialogId, nullptr), kApply);
    EXPECT_TRUE(visible);
    // The disabled check box and the label are skipped.
    EXPECT_EQ(focusIds, (std::vector<ULONG>{kField, kCheck, DID_OK, kApply, DID_CANCEL}));
    // The check box was pressed too, but it reports through WM_CONTROL; a push button sends the
    // WM_COMMAND.
    EXPECT_EQ(g_seen.commands, std::vector<ULONG>{kApply});
    // Notifications of the controls reach it too: the field's focus, the check box's click.
    auto count = [](ULONG id, USHORT code) {
        return std::count(g_seen.controls.begin(), g_seen.controls.end(), MAKEULONG(id, code));
    };
    EXPECT_EQ(count(kCheck, BN_CLICKED), 1);
    EXPECT_GE(count(kField, EN_SETFOCUS), 1);
}

TEST_F(DialogTest, AProcedureThatKeepsACommandKeepsTheDialogOpen) {
    g_seen.swallowApply = true;
    TestQueueDialogAction(kDialogId, [](HWND dialog) { TestPressDialogButton(dialog, kApply); });
    // Runs in the same dialog as the action before it. If Apply had closed the dialog, the result
    // below would be kApply.
    TestQueueDialogAction(kDialogId, [](HWND dialog) {
        // Close from the system menu: WM_CLOSE, then DID_CANCEL.
        WinPostMsg(dialog, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, kDialogId, nullptr), DID_CANCEL);
    EXPECT_EQ(g_seen.commands, (std::vector<ULONG>{kApply, DID_CANCEL}));
}

TEST_F(DialogTest, ADialogOpenedFromADialogDisablesItAndReturnsToIt) {
    g_seen.nestOnApply = true;
    TestQueueDialogAction(kDialogId, [](HWND dialog) { TestPressDialogButton(dialog, kApply); });
    TestQueueDialogAction(kDialogId + 1, [](HWND nested) {
        // Has to be read while the nested loop is running, since the outer dialog is enabled again
        // when that ends.
        g_seen.ownerDisabledWhileNested = !WinIsWindowEnabled(TestFindDialog(kDialogId));
        TestPressKey(WinWindowFromID(nested, kField), VK_ESC);
    });
    // The second action for the outer dialog waits until the nested one is finished, then finds
    // its owner enabled and closes it with OK.
    TestQueueDialogAction(kDialogId, [](HWND dialog) {
        EXPECT_TRUE(WinIsWindowEnabled(dialog));
        TestPressDialogButton(dialog, DID_OK);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, kDialogId, nullptr), DID_OK);
    EXPECT_EQ(g_seen.nestedResult, DID_CANCEL);
    EXPECT_TRUE(g_seen.ownerDisabledWhileNested);
}

// A group of radio buttons, a label with a mnemonic before a field, and
// buttons with mnemonics.
const DialogItem kRadioItems[] = {
    {WC_STATIC, "~Name", kLabel, 4, 60, 30, 8, WS_VISIBLE | SS_TEXT},
    {WC_ENTRYFIELD, "", kField, 40, 60, 60, 8, WS_VISIBLE | WS_TABSTOP},
    {WC_BUTTON, "Song", 21, 4, 40, 60, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
    {WC_BUTTON, "Size", 22, 4, 30, 60, 10, WS_VISIBLE | WS_DISABLED | BS_AUTORADIOBUTTON},
    {WC_BUTTON, "Title", 23, 4, 20, 60, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {WC_BUTTON, "~Tagdata", kCheck, 70, 30, 60, 10,
     WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX},
    {WC_BUTTON, "~Apply", kApply, 70, 4, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
};
// Items 21 to 23 form one radio group: WS_GROUP on 21 opens it and WS_GROUP on the check box ends
// it. Item 22 is disabled, so the cursor keys have something to step over.
const DialogTemplate kRadios{
    kDialogId + 2,         "Radios", 0, 0, 140, 80, 0, FCF_DLGBORDER, nullptr, kRadioItems,
    std::size(kRadioItems)};

TEST_F(DialogTest, CursorKeysWalkARadioGroupAndMnemonicsPressTheirControls) {
    PmRegisterDialog(kDialogId + 2, &kRadios);
    g_seen.focusOnInit = 21; // kept, since WM_INITDLG returns TRUE
    std::vector<ULONG> focus, checked;
    TestQueueDialogAction(kDialogId + 2, [&](HWND dialog) {
        auto step = [&](USHORT key) {
            TestPressKey(WinQueryFocus(HWND_DESKTOP), key);
            focus.push_back(WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID));
            checked.push_back(
                LONGFROMMR(WinSendDlgItemMsg(dialog, 21, BM_QUERYCHECKINDEX, nullptr, nullptr)));
        };
        focus.push_back(WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID));
        step(VK_DOWN);                              // over the disabled one, checking Title
        step(VK_DOWN);                              // round to Song
        step(VK_UP);                                // back to Title
        // Typed while a radio button has the focus, so the letter is free to act as a mnemonic.
        // Case does not matter: a small t finds ~Tagdata.
        TestType(WinQueryFocus(HWND_DESKTOP), "t"); // ~Tagdata
        EXPECT_EQ(WinQueryButtonCheckstate(dialog, kCheck), 1u);
        TestType(WinQueryFocus(HWND_DESKTOP), "n"); // ~Name: to the field after it
        focus.push_back(WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID));
        // Leaves the entry field first, where a letter would be taken as text and not as a
        // mnemonic.
        TestPressKey(WinQueryFocus(HWND_DESKTOP), VK_TAB);
        TestType(WinQueryFocus(HWND_DESKTOP), "A"); // ~Apply
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, kDialogId + 2, nullptr), kApply);
    // The first entry is the focus on opening, before any key, and the last one follows the n. The
    // three in between belong to the three cursor keys, which is why the list of checked buttons
    // is shorter by two.
    EXPECT_EQ(focus, (std::vector<ULONG>{21, 23, 21, 23, kField}));
    EXPECT_EQ(checked, (std::vector<ULONG>{2, 0, 2})); // indexes among the radio buttons
}

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(DialogTest, AModalDialogServesOtherThreadsAndDisablesItsOwner) {
    ASSERT_TRUE(WinRegisterClass(hab, "DlgOwner", OwnerProc, 0, 0));
    HWND owner = WinCreateWindow(HWND_DESKTOP, "DlgOwner", "", WS_VISIBLE, 0, 0, 300, 200, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
    // Atomic, since the worker writes these while the first thread is inside the modal loop.
    std::atomic<ULONG> doubled{0};
    std::atomic<bool> ownerDisabled{false};
    std::thread worker([&] {
        HWND dialog = NULLHANDLE;
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A dialog can be found before it is shown, so being visible is the sign to go on. The
        // handle is looked up anew in each round.
        while (!(dialog = TestFindDialog(kDialogId)) || !WinIsWindowVisible(dialog)) {
            if (std::chrono::steady_clock::now() > giveUp)
                return; // the test fails on the missing result instead of hanging
            std::this_thread::yield();
        }
        ownerDisabled = !WinIsWindowEnabled(owner);
        // Sent from a thread other than the dialog's, so the answer comes only when the modal loop
        // lets the dialog procedure run.
        doubled = LONGFROMMR(WinSendMsg(dialog, WM_USER, MPFROMLONG(21), nullptr));
        // Ends the modal loop from outside, with a result that belongs to no control of the
        // dialog.
        WinDismissDlg(dialog, 77);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, owner, Proc, 0, kDialogId, nullptr), 77u);
    worker.join();
    EXPECT_EQ(doubled.load(), 42u);
    EXPECT_TRUE(ownerDisabled.load());
    // The owner is usable again by the time WinDlgBox returns.
    EXPECT_TRUE(WinIsWindowEnabled(owner));
    WinDestroyWindow(owner);
}

// Not reset between dialogs, so one check at the end covers both runs of DismissAtOnce.
bool g_shown = false;

MRESULT EXPENTRY DismissAtOnce(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SHOW && LONGFROMMP(mp1))
        g_shown = true;
    if (msg == WM_INITDLG) {
        // Dismisses the dialog while it is still being set up, before there is a modal loop to
        // end. The result has to be kept until WinDlgBox can return it.
        WinDismissDlg(hwnd, 55);
        return MRFROMLONG(FALSE);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(DialogTest, ALoadedDialogRunsAgainAndOneDismissedAtOnceNeverShows) {
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, DismissAtOnce, 0, kDialogId, nullptr), 55u);
    // Not even a template with WS_VISIBLE shows.
    const DialogTemplate visible{kDialogId + 3, "", 0,       0,      100, 60,
                                 WS_VISIBLE,    0,  nullptr, kItems, 1};
    PmRegisterDialog(kDialogId + 3, &visible);
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, DismissAtOnce, 0, kDialogId + 3, nullptr), 55u);
    EXPECT_FALSE(g_shown);
    HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, kDialogId, nullptr);
    ASSERT_NE(dialog, NULLHANDLE);
    // The same window goes through the modal loop twice. Dismissing hides it but does not destroy
    // it, so its controls can still be read and it can run again.
    for (ULONG id : {kApply, DID_OK}) {
        TestQueueDialogAction(kDialogId, [id](HWND d) { TestPressDialogButton(d, id); });
        EXPECT_EQ(WinProcessDlg(dialog), id);
        EXPECT_FALSE(WinIsWindowVisible(dialog));
    }
    // Kept for reading after the loop.
    EXPECT_EQ(WinQueryButtonCheckstate(dialog, kCheck), 0u);
    WinDestroyWindow(dialog);
    // The handle is no longer valid here, which is answered with DID_ERROR instead of a button's
    // id.
    EXPECT_EQ(WinProcessDlg(dialog), DID_ERROR);
}

TEST_F(DialogTest, AnotherThreadsDialogBoxIsShownByTheQtThread) {
    TestQueueDialogAction(kDialogId, [](HWND dialog) { TestPressDialogButton(dialog, kApply); });
    std::atomic<ULONG> result{0};
    std::thread worker([&] {
        HAB wHab = WinInitialize(0);
        // The worker needs a queue of its own for its dialog box.
        HMQ wHmq = WinCreateMsgQueue(wHab, 0);
        result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, kDialogId, nullptr);
        // Goes to the first thread's queue, not the worker's, and ends the loop below. It is
        // posted after the result is stored, so that loop runs for as long as the dialog is open.
        WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
        WinDestroyMsgQueue(wHmq);
        WinTerminate(wHab);
    });
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    worker.join();
    EXPECT_EQ(result.load(), kApply);
    EXPECT_EQ(g_seen.commands, std::vector<ULONG>{kApply});
}

TEST_F(DialogTest, ItemsAreReadAndSetById) {
    HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, kDialogId, nullptr);
    ASSERT_NE(dialog, NULLHANDLE);
    // Signed text must fit a SHORT, so 40000 fails, while unsigned text may go up to 65535, whose
    // bits read back as -1 in a SHORT. Blanks around the number are accepted; an empty text, a
    // trailing letter, or a minus sign on an unsigned read is not.
    struct Case {
        PCSZ text;
        BOOL isSigned;
        BOOL ok;
        SHORT value;
    } cases[] = {
        {"123", FALSE, TRUE, 123},  {" -45 ", TRUE, TRUE, -45}, {"-45", FALSE, FALSE, 0},
        {"40000", TRUE, FALSE, 0},  {"12a", TRUE, FALSE, 0},    {"", TRUE, FALSE, 0},
        {"65535", FALSE, TRUE, -1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WinSetDlgItemText(dialog, kField, c.text));
        SHORT value = 0;
        EXPECT_EQ(WinQueryDlgItemShort(dialog, kField, &value, c.isSigned), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // As a USHORT, -7 is 65529. TRUE has it written as a signed number, so the text is "-7", two
    // characters without the closing zero.
    ASSERT_TRUE(WinSetDlgItemShort(dialog, kField, static_cast<USHORT>(-7), TRUE));
    char text[16];
    EXPECT_EQ(WinQueryDlgItemText(dialog, kField, sizeof text, text), 2u);
    EXPECT_STREQ(text, "-7");
    // Returns the state before the change, hence 0 here, and 1 from the query after it.
    EXPECT_EQ(WinCheckButton(dialog, kCheck, 1), 0u);
    EXPECT_EQ(WinQueryButtonCheckstate(dialog, kCheck), 1u);
    ASSERT_TRUE(WinEnableControl(dialog, kCheck, FALSE));
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(dialog, kCheck)));
    // No control has this id, so the length is 0.
    EXPECT_EQ(WinQueryDlgItemText(dialog, 4711, sizeof text, text), 0u);
    WinDestroyWindow(dialog);
}

} // namespace
