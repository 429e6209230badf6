// The entry field as a user and its owner meet it: typing through the Qt
// input path with EN_CHANGE, subclasses filtering keys, selection, the text
// limit, read-only fields, the clipboard, byte texts in UTF-8 and
// Windows-1252, and presentation parameters in the picture.
#include "platform/pm/clipboard.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmbitmap.h"
#include "platform/pm/presparams.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_controls.h"
#include "tests/platform/pm/pm_fixture.h"

#include <QGuiApplication>

#include <cctype>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Drives entry fields with simulated keys, mouse actions and EM_ messages, then checks their text,
// selection, notices and pixels. The fields are children of one owner window, whose OwnerProc
// files WM_CONTROL notices in g_notes; Count then picks those of one code that came from this id.
// DigitsOnly can be put in front of a field's own procedure, which it reaches through g_previous.
// Window procedures have no access to the fixture object, so these records are globals, and SetUp
// empties both lists before each test.
constexpr ULONG kFieldId = 710;

std::vector<std::pair<USHORT, USHORT>> g_notes; // (id, EN_ code)
std::vector<ULONG> g_subclassSaw;
// DigitsOnly calls this without a check, so it must be stored before the subclassed field gets its
// next message.
PFNWP g_previous = nullptr;

MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL) {
        // The low word of mp1 is the control's id and the high word its notification code.
        g_notes.emplace_back(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Lets digits and editing keys through, as a year field does.
MRESULT EXPENTRY DigitsOnly(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Recorded before the filtering, so swallowed messages are in the list too.
    g_subclassSaw.push_back(msg);
    if (msg == WM_CHAR) {
        USHORT flags = SHORT1FROMMP(mp1);
        USHORT vk = SHORT2FROMMP(mp2);
        // A key message can carry a character and a virtual key together, so Backspace and Delete
        // are recognised by key before the digit check could refuse them.
        bool editing = (flags & KC_VIRTUALKEY) && (vk == VK_BACKSPACE || vk == VK_DELETE);
        // Key releases and keys without a character, such as the arrows, pass through untouched.
        if (!(flags & KC_KEYUP) && (flags & KC_CHAR) && !editing &&
            !std::isdigit(SHORT1FROMMP(mp2))) {
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            // TRUE reports the key as handled; the field itself never sees it.
            return MRFROMLONG(TRUE);
        }
    }
    if (msg == WM_CONTEXTMENU)
        return MRFROMLONG(TRUE);
    return g_previous(hwnd, msg, mp1, mp2);
}

class EntryFieldTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_notes.clear();
        g_subclassSaw.clear();
        ASSERT_TRUE(WinRegisterClass(hab, "Owner", OwnerProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, "Owner", "", WS_VISIBLE, 0, 0, 300, 100, 0, HWND_TOP,
                                1, nullptr, nullptr);
        // Comes after the owner is made, so entries logged by the set-up itself don't count in a
        // test.
        TestClearLogs();
    }
    void TearDown() override {
        // Takes the fields with it, since they are its children; the tests need not destroy them.
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    // Sets no text limit, so a field made here holds 32 bytes until the test sends
    // EM_SETTEXTLIMIT.
    HWND MakeField(ULONG style = 0, const char* text = "") {
        return WinCreateWindow(owner, WC_ENTRYFIELD, text, WS_VISIBLE | ES_AUTOSCROLL | style, 10,
                               10, 200, 24, owner, HWND_TOP, kFieldId, nullptr, nullptr);
    }
    // The two halves are the first and last offsets. When they are equal nothing is selected, and
    // the value is the cursor's position.
    static std::pair<USHORT, USHORT> Selection(HWND field) {
        MRESULT r = WinSendMsg(field, EM_QUERYSEL, nullptr, nullptr);
        return {SHORT1FROMMR(r), SHORT2FROMMR(r)};
    }
    static void SelectAll(HWND field) {
        // 32000 lies beyond the texts used here and is cut to the text's length: "abcdef" gives 0
        // to 6.
        WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 32000), nullptr);
    }
    int Count(USHORT code) const {
        int n = 0;
        // Each match adds 1, because the comparison is a bool; fields made with another id don't
        // count.
        for (const auto& [id, c] : g_notes)
            n += id == kFieldId && c == code;
        return n;
    }
    // The clipboard tests need Qt's in-process clipboard, never the user's.
    bool OffscreenClipboard() const { return QGuiApplication::platformName() == "offscreen"; }

    HWND owner{NULLHANDLE};
};

TEST_F(EntryFieldTest, TypingChangesTheTextAndNotifiesEachChange) {
    HWND field = MakeField();
    ASSERT_TRUE(TestType(field, "Hello world"));
    EXPECT_EQ(TestWindowText(field), "Hello world");
    // One notice for each of the eleven characters, the space included.
    EXPECT_EQ(Count(EN_CHANGE), 11);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_QUERYCHANGED, nullptr, nullptr)));
    // Asking also resets the changed flag, so a second query without an edit in between answers
    // FALSE.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(field, EM_QUERYCHANGED, nullptr, nullptr)));

    // Editing keys: Backspace, Home, Delete, and typing at the cursor.
    TestPressKey(field, VK_BACKSPACE);
    TestPressKey(field, VK_HOME);
    TestPressKey(field, VK_DELETE);
    TestType(field, "J");
    // Step by step: Backspace gives "Hello worl", Home and Delete give "ello worl", and the J goes
    // in at the front.
    EXPECT_EQ(TestWindowText(field), "Jello worl");
    // Overtype replaces the character under the cursor.
    WinSendMsg(field, EM_SETINSERTMODE, MPFROMSHORT(FALSE), nullptr);
    // The cursor stands after the J, so the three letters replace "ell" and the length stays the
    // same.
    TestType(field, "ELL");
    EXPECT_EQ(TestWindowText(field), "JELLo worl");
}

TEST_F(EntryFieldTest, ALongTextScrollsToKeepTheCursorInView) {
    HWND field = WinCreateWindow(owner, WC_ENTRYFIELD, "", WS_VISIBLE | ES_AUTOSCROLL, 0, 0, 60, 20,
                                 owner, HWND_TOP, kFieldId, nullptr, nullptr);
    // Needed because the usual 32 bytes would cut the 50 characters typed next.
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(100), nullptr);
    TestType(field, std::string(50, 'w'));
    auto first = [&] { return LONGFROMMR(WinSendMsg(field, EM_QUERYFIRSTCHAR, nullptr, nullptr)); };
    // The index of the first visible character: more than 30 of the 50 have scrolled out of a
    // field 60 pixels wide.
    EXPECT_GT(first(), 30u);
    EXPECT_GE(Count(EN_SCROLL), 1);
    TestPressKey(field, VK_HOME);
    EXPECT_EQ(first(), 0u);
    TestPressKey(field, VK_END);
    EXPECT_GT(first(), 30u);
}

TEST_F(EntryFieldTest, ASubclassSeesKeysFirstAndCanSwallowThem) {
    HWND field = MakeField();
    g_previous = WinSubclassWindow(field, DigitsOnly);
    ASSERT_NE(g_previous, nullptr);
    TestType(field, "19a8b4");
    EXPECT_EQ(TestWindowText(field), "1984");
    // One alarm each for the "a" and the "b"; the four digits pass silently.
    EXPECT_EQ(TestAlarmLog().size(), 2u);
    TestPressKey(field, VK_BACKSPACE);
    EXPECT_EQ(TestWindowText(field), "198");
    // The right button's context menu request reaches the subclass too.
    TestClick(field, 5, 5, 2);
    // DigitsOnly ends this message itself, so the list is the evidence that it arrived.
    EXPECT_NE(std::find(g_subclassSaw.begin(), g_subclassSaw.end(), WM_CONTEXTMENU),
              g_subclassSaw.end());
}

TEST_F(EntryFieldTest, SelectionBySetSelAndByKeys) {
    HWND field = MakeField(0, "abcdef");
    SelectAll(field);
    EXPECT_EQ(Selection(field), std::make_pair(USHORT{0}, USHORT{6}));
    // Shift+Right selects; typing replaces the selection.
    TestSelectText(field, 1, 3);
    EXPECT_EQ(Selection(field), std::make_pair(USHORT{1}, USHORT{3}));
    // The X replaces "bc", offsets 1 to 3, and leaves the cursor behind it at 2.
    TestType(field, "X");
    EXPECT_EQ(TestWindowText(field), "aXdef");
    EXPECT_EQ(Selection(field), std::make_pair(USHORT{2}, USHORT{2}));
    // A selection made backwards reports first below last.
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(4, 1), nullptr);
    EXPECT_EQ(Selection(field), std::make_pair(USHORT{1}, USHORT{4}));
    // Setting the text leaves no selection.
    WinSetWindowText(field, "new");
    EXPECT_EQ(Selection(field), std::make_pair(USHORT{0}, USHORT{0}));
}

TEST_F(EntryFieldTest, TheMouseFocusesThePlacesTheCursorAndSelects) {
    HWND field = MakeField(0, "abcdef");
    // Drops the notices from creating the field, so the focus counts start with the click.
    g_notes.clear();
    // x 150 lies to the right of the short text, which puts the cursor at its end, offset 6.
    ASSERT_TRUE(TestClick(field, 150, 12));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);
    EXPECT_EQ(Count(EN_SETFOCUS), 1);
    EXPECT_EQ(Selection(field), std::make_pair(USHORT{6}, USHORT{6}));
    ASSERT_TRUE(TestDrag(field, 1, 12, 150, 12));
    EXPECT_EQ(Selection(field), std::make_pair(USHORT{0}, USHORT{6}));
    // A plain click ends the selection made by the drag and puts the cursor at offset 0.
    TestClick(field, 1, 12);
    EXPECT_EQ(Selection(field), std::make_pair(USHORT{0}, USHORT{0}));
    WinSetFocus(HWND_DESKTOP, owner);
    EXPECT_EQ(Count(EN_KILLFOCUS), 1);
    // Over the field the pointer is the text pointer.
    TestMouseMove(field, 20, 12);
    ASSERT_FALSE(TestPointerLog().empty());
    EXPECT_EQ(TestPointerLog().back().systemPointer, SPTR_TEXT);
}

TEST_F(EntryFieldTest, CutCopyAndPasteGoThroughTheClipboard) {
    if (!OffscreenClipboard())
        GTEST_SKIP() << "needs the offscreen platform's own clipboard";
    HWND field = MakeField(0, "hello world");
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 5), nullptr);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_COPY, nullptr, nullptr)));
    EXPECT_EQ(TestClipboardText(), "hello");
    EXPECT_EQ(TestWindowText(field), "hello world");

    // Selects " world" with its leading space, the part that the cut must move.
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(5, 32000), nullptr);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_CUT, nullptr, nullptr)));
    EXPECT_EQ(TestWindowText(field), "hello");
    EXPECT_EQ(TestClipboardText(), " world");

    // An empty range at 0 only places the cursor, so the paste inserts in front of "hello" and
    // replaces nothing.
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 0), nullptr);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_PASTE, nullptr, nullptr)));
    EXPECT_EQ(TestWindowText(field), " worldhello");
    // Shift+Insert pastes too; only the first line of a longer text.
    ASSERT_TRUE(TestSetClipboardText("one\r\ntwo"));
    TestPressKey(field, VK_END);
    TestPressKey(field, VK_INSERT, KC_SHIFT);
    // Of "one\r\ntwo" only the part before the line break arrives.
    EXPECT_EQ(TestWindowText(field), " worldhelloone");
    // Clear deletes without touching the clipboard; no selection, nothing.
    SelectAll(field);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_CLEAR, nullptr, nullptr)));
    EXPECT_EQ(TestWindowText(field), "");
    // The field is empty after the clear, so there is nothing to copy; the call fails and the
    // clipboard keeps its text.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(field, EM_COPY, nullptr, nullptr)));
    EXPECT_EQ(TestClipboardText(), "one\r\ntwo");
    // A field of hidden characters gives nothing away.
    HWND secret = MakeField(ES_UNREADABLE, "password");
    // With everything selected, the refusals below come from ES_UNREADABLE and not from an empty
    // selection.
    SelectAll(secret);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(secret, EM_COPY, nullptr, nullptr)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(secret, EM_CUT, nullptr, nullptr)));
    EXPECT_EQ(TestWindowText(secret), "password");

    ULONG info = 0;
    EXPECT_TRUE(WinQueryClipbrdFmtInfo(hab, CF_TEXT, &info));
    ASSERT_TRUE(TestEmptyClipboard());
    EXPECT_FALSE(WinQueryClipbrdFmtInfo(hab, CF_TEXT, &info));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(field, EM_PASTE, nullptr, nullptr)));
    // The clipboard must be open to be read or written.
    EXPECT_EQ(WinQueryClipbrdData(hab, CF_TEXT), 0u);
    // Closing fails as well when this thread has not opened the clipboard.
    EXPECT_FALSE(WinCloseClipbrd(hab));
    // Only the Qt thread reaches the desktop's clipboard.
    std::thread other([] {
        // The thread gets its own anchor block and queue, so the refusal is due to the thread and
        // not to missing PM set-up.
        HAB otherHab = WinInitialize(0);
        HMQ otherHmq = WinCreateMsgQueue(otherHab, 0);
        EXPECT_FALSE(WinOpenClipbrd(otherHab));
        WinDestroyMsgQueue(otherHmq);
        WinTerminate(otherHab);
    });
    // Joined inside the test, so the expectation made on the other thread still counts for it.
    other.join();
}

TEST_F(EntryFieldTest, ReadOnlyRefusesEditingButAllowsCopy) {
    if (!OffscreenClipboard())
        GTEST_SKIP() << "needs the offscreen platform's own clipboard";
    HWND field = MakeField(ES_READONLY, "C:\\music\\song.mp3");
    // Leaves only notices from the attempts below, of which no EN_CHANGE may come.
    g_notes.clear();
    TestType(field, "xyz");
    TestPressKey(field, VK_BACKSPACE);
    TestPressKey(field, VK_DELETE);
    EXPECT_EQ(TestWindowText(field), "C:\\music\\song.mp3");
    EXPECT_EQ(Count(EN_CHANGE), 0);

    ASSERT_TRUE(TestSetClipboardText("pasted"));
    // Gives cut and clear something to act on, so that only the read-only style can refuse them.
    SelectAll(field);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(field, EM_PASTE, nullptr, nullptr)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(field, EM_CUT, nullptr, nullptr)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(field, EM_CLEAR, nullptr, nullptr)));
    EXPECT_EQ(TestWindowText(field), "C:\\music\\song.mp3");
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_COPY, nullptr, nullptr)));
    EXPECT_EQ(TestClipboardText(), "C:\\music\\song.mp3");

    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_QUERYREADONLY, nullptr, nullptr)));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(field, EM_SETREADONLY, MPFROMSHORT(FALSE), nullptr)));
    // Everything is still selected, and typing would replace it; End drops the selection and goes
    // behind the text.
    TestPressKey(field, VK_END);
    TestType(field, "!");
    EXPECT_EQ(TestWindowText(field), "C:\\music\\song.mp3!");
}

TEST_F(EntryFieldTest, TheTextLimitHoldsForTypingSettingAndPasting) {
    HWND field = MakeField();
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(4), nullptr);
    TestType(field, "123456");
    EXPECT_EQ(TestWindowText(field), "1234");
    // The "5" and the "6" are each refused with a notice of their own.
    EXPECT_EQ(Count(EN_OVERFLOW), 2);
    WinSetWindowText(field, "abcdefgh");
    EXPECT_EQ(TestWindowText(field), "abcd");
    // Without a limit set, 32 bytes.
    HWND plain = WinCreateWindow(owner, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 40, 200, 24, owner,
                                 HWND_TOP, 2, nullptr, nullptr);
    WinSetWindowText(plain, std::string(40, 'x').c_str());
    EXPECT_EQ(TestWindowText(plain).size(), 32u);
    // A limit never cuts a UTF-8 character in two.
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(3), nullptr);
    // Two characters of two bytes each make four bytes. A limit of 3 would split the second, so
    // only the first stays.
    WinSetWindowText(field, "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(TestWindowText(field), "\xC3\xA9");
    if (OffscreenClipboard()) {
        TestSetClipboardText("wxyz");
        TestPressKey(field, VK_END);
        WinSendMsg(field, EM_PASTE, nullptr, nullptr);
        // Two of the three bytes are taken, so the paste is cut to its first character rather than
        // refused.
        EXPECT_EQ(TestWindowText(field), "\xC3\xA9w");
    }
}

TEST_F(EntryFieldTest, TypedTextIsKeptInTheFormOfTheText) {
    // UTF-8: typed characters arrive as UTF-8 bytes and are edited whole.
    HWND field = MakeField();
    TestType(field, "caf\xC3\xA9");
    EXPECT_EQ(TestWindowText(field), "caf\xC3\xA9");
    // Moves over both bytes of the é, so the hyphen goes in front of it and not between its bytes.
    TestPressKey(field, VK_LEFT);
    TestType(field, "-");
    EXPECT_EQ(TestWindowText(field), "caf-\xC3\xA9");
    TestPressKey(field, VK_END);
    // Removes the whole é, two bytes, with one key press.
    TestPressKey(field, VK_BACKSPACE);
    EXPECT_EQ(TestWindowText(field), "caf-");

    // Windows-1252 (a Latin-1 tag): an added character is a 1252 byte too.
    HWND latin = MakeField(0, "caf\xE9");
    TestPressKey(latin, VK_END);
    // The é is sent as the UTF-8 pair C3 A9 but stored as the single byte E9, because the text
    // already in the field decides the form.
    TestType(latin, "\xC3\xA9");
    EXPECT_EQ(TestWindowText(latin), "caf\xE9\xE9");
}

TEST_F(EntryFieldTest, PresentationColoursAreDrawn) {
    HWND field = MakeField(0, "text");
    LONG red = 0xFF0000;
    ASSERT_TRUE(WinSetPresParam(field, PP_BACKGROUNDCOLOR, sizeof red, &red));
    // Lets the repaint happen before the pixel is read.
    TestPump();
    // x 190 of 200 lies to the right of the short text, so it shows plain background.
    EXPECT_EQ(TestWindowPixel(field, 190, 12), red);
    // The selection shows in the highlight colours.
    LONG green = 0x00FF00;
    WinSetPresParam(field, PP_HILITEBACKGROUNDCOLOR, sizeof green, &green);
    SelectAll(field);
    TestPump();
    // Near the left edge the pixel lies in the selection; the one at x 190 is past the text and
    // keeps the field's own colour.
    EXPECT_EQ(TestWindowPixel(field, 2, 2), green);
    EXPECT_EQ(TestWindowPixel(field, 190, 12), red);

    // A margin's frame lies round the rectangle asked for, which holds the text.
    HWND framed = WinCreateWindow(owner, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 10, 50, 100, 16,
                                  owner, HWND_TOP, 3, nullptr, nullptr);
    SWP swp;
    WinQueryWindowPos(framed, &swp);
    // The frame adds 3 pixels on each side: 10 - 3 = 7, 50 - 3 = 47, 100 + 6 = 106 and 16 + 6 =
    // 22.
    EXPECT_EQ(std::make_tuple(swp.x, swp.y, swp.cx, swp.cy), std::make_tuple(7, 47, 106, 22));
    TestPump();
    EXPECT_EQ(TestWindowPixel(framed, 0, 10), 0x808080);
    // x 0 to 2 belong to the frame, so 3 is the first column of the field's inside.
    EXPECT_EQ(TestWindowPixel(framed, 3, 10), 0xFFFFFF);
}

} // namespace
