// The program's resources as the windows load them: every menu with its
// items, texts, styles and submenus; the bitmaps, icons and pointers at
// their sizes; F3 through accelerator table 10 closing the program.
#include "platform/pm/accel.h"
#include "platform/pm/bitmap.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pointer.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_menu.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"

#include <string>
#include <vector>

namespace {

// Loads the registered resources and compares them with tables written out in the tests. Menus are
// turned into trees of Item by ItemsOf and compared whole; pictures are checked through the
// loading calls and through their raw pixels. The last test sends keys to a real frame window,
// whose ClientProc stores each WM_COMMAND in this vector. It is global because a plain window
// procedure has no fixture to write to, so it must be cleared before the keys are pressed.
std::vector<std::pair<USHORT, USHORT>> g_commands; // (id, source)

// Notes a command and still passes it on, so default handling of every message stays as it is.
MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND)
        g_commands.emplace_back(SHORT1FROMMP(mp1), SHORT1FROMMP(mp2));
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ResourcesTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(RegisterProgramResources());
    }
};

// A menu as typed from the resource script: each item's id, text and style,
// with the items of its submenu.
struct Item {
    USHORT id;
    std::string text;
    USHORT style;
    // Holds Items while Item is still incomplete, which std::vector permits since C++17.
    std::vector<Item> submenu;
};

// Comparing the submenu vectors calls this operator again for each pair of items, so equality
// covers the whole tree, order included.
bool operator==(const Item& a, const Item& b) {
    return a.id == b.id && a.text == b.text && a.style == b.style && a.submenu == b.submenu;
}

// GoogleTest finds this by argument-dependent lookup when a comparison fails. The first item of
// menu 1198 prints as 1196 "Cu~t" style 0x1; the switch back to decimal keeps the ids that follow
// out of hexadecimal.
void PrintTo(const Item& i, std::ostream* os) {
    *os << i.id << " \"" << i.text << "\" style 0x" << std::hex << i.style << std::dec;
    if (!i.submenu.empty()) {
        *os << " {";
        for (const Item& s : i.submenu) {
            *os << " ";
            PrintTo(s, os);
        }
        *os << " }";
    }
}

// Walks the submenus depth first. An item without a submenu and one whose submenu is empty both
// get an empty vector, so only the style tells them apart, as with item 3102.
std::vector<Item> ItemsOf(HWND menu) {
    std::vector<Item> items;
    for (const TestMenuItem& i : TestMenuItems(menu))
        items.push_back(
            {i.id, i.text, i.style, i.submenu ? ItemsOf(i.submenu) : std::vector<Item>{}});
    return items;
}

// MIS_ styles by their documented values.
constexpr USHORT kText = 0x0001;
constexpr USHORT kSubmenu = 0x0010;
// Styles combine as bits: the options item of menu 3110 has 0x0001 | 0x0010 | 0x0200 = 0x0211.
constexpr USHORT kButtonSeparator = 0x0200;

TEST_F(ResourcesTest, MenusHoldEveryItemWithItsTextAndStyle) {
    const std::vector<Item> fieldItems[] = {
        {{1196, "Cu~t", kText, {}},
         {1195, "~Copy", kText, {}},
         {1194, "~Paste", kText, {}},
         {1193, "~Delete", kText, {}},
         {1192, "Select ~All", kText, {}}},
        {{1296, "Cu~t", kText, {}},
         {1295, "~Copy", kText, {}},
         {1294, "~Paste", kText, {}},
         {1293, "~Delete", kText, {}},
         {1292, "Select ~All", kText, {}}},
    };
    const struct {
        ULONG id;
        std::vector<Item> items;
    } menus[] = {
        {500,
         {{501,
           "~Options",
           kText | kSubmenu,
           {{225, "~Add Dir", kText, {}},
            {512, "Search/~Edit", kText, {}},
            {509, "~Save List", kText, {}},
            {226, "~New List", kText, {}},
            {506, "~Random", kText, {}},
            {516, "Re~move Item", kText, {}},
            {1999, "Rip S~tream", kText, {}},
            {513, "New~MP3's", kText, {}},
            {504, "~Program Icon", kText, {}}}},
          {515, "~Item Info ", kText, {}},
          {514, "~P Info", kText, {}},
          {511,
           "~Recall",
           kText | kSubmenu,
           {{100, "~1. ", kText, {}},
            {101, "~2. ", kText, {}},
            {102, "~3. ", kText, {}},
            {103, "~4. ", kText, {}},
            {104, "~5. ", kText, {}},
            {105, "~6. ", kText, {}},
            {106, "~7. ", kText, {}},
            {107, "~8. ", kText, {}},
            {108, "~9. ", kText, {}}}}}},
        // The drive submenu is filled each time the menu opens.
        {3100,
         {{3151, "Se~ttings", kText, {}},
          {3118, "~Play Song", kText, {}},
          {3119, "~Stop", kText, {}},
          {3107, "~Load List", kText, {}},
          {3103, "S~ave List", kText, {}},
          {3105, "Re~move Item(s)", kText, {}},
          {3102, "~Drive", kText | kSubmenu, {}}}},
        {3110,
         {{3111,
           "~Options",
           kText | kSubmenu | kButtonSeparator,
           {{3150, "~Stop", kText, {}},
            {3115, "Re~move Item(s)", kText, {}},
            {3113, "S~ave List", kText, {}},
            {3117, "Se~ttings", kText, {}}}}}},
        {1198, fieldItems[0]},
        {1298, fieldItems[1]},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.id);
        HWND menu = WinLoadMenu(HWND_OBJECT, NULLHANDLE, m.id);
        ASSERT_NE(menu, NULLHANDLE);
        // An expectation rather than an assertion, so a mismatch still lets the menu be destroyed
        // and the other menus be checked.
        EXPECT_EQ(ItemsOf(menu), m.items);
        WinDestroyWindow(menu);
    }
}

TEST_F(ResourcesTest, MainMenuStartsUncheckedAndEnabledWithSubmenuItemsFoundFromTheTop) {
    HWND menu = WinLoadMenu(HWND_OBJECT, NULLHANDLE, 500);
    ASSERT_NE(menu, NULLHANDLE);
    // Random, Rip Stream, the ninth recall entry, Item Info.
    for (USHORT id : {506, 1999, 108, 515}) {
        // TRUE in the second half makes the search go into submenus; without it 506, which sits
        // under 501, would not be found from the top. The mask asks for the checked and disabled
        // bits, so 0 means neither is set.
        ULONG attributes = LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                                                 MPFROMSHORT(MIA_CHECKED | MIA_DISABLED)));
        EXPECT_EQ(attributes, 0u) << id;
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(menu, MM_ISITEMVALID, MPFROM2SHORT(id, TRUE), nullptr)))
            << id;
    }
    WinDestroyWindow(menu);
}

TEST_F(ResourcesTest, BitmapsLoadAtTheirSizes) {
    struct Case {
        ULONG id;
        USHORT cx, cy, bits;
    };
    const Case cases[] = {
        {IDB_STOP, 20, 20, 4},     {IDB_NEXT, 20, 20, 4}, {IDB_LOAD_LIST, 20, 20, 4},
        {IDB_MINIMIZE, 20, 20, 4}, {IDB_EXIT, 20, 20, 4}, {IDB_SPIRAL_STRIP, 80, 20, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HBITMAP hbm = GpiLoadBitmap(NULLHANDLE, NULLHANDLE, c.id, 0, 0);
        ASSERT_NE(hbm, 0u);
        BITMAPINFOHEADER header;
        ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &header));
        EXPECT_EQ(header.cx, c.cx);
        EXPECT_EQ(header.cy, c.cy);
        EXPECT_EQ(header.cBitCount, c.bits);
        GpiDeleteBitmap(hbm);
    }
}

TEST_F(ResourcesTest, ButtonFacesAreLightGreyWithABlackSymbol) {
    // Relies on the ids from IDB_STOP to IDB_EXIT being consecutive; a gap would fail the lookup.
    for (ULONG id = IDB_STOP; id <= IDB_EXIT; ++id) {
        SCOPED_TRACE(id);
        ImageResource image;
        ASSERT_TRUE(PmFindBitmap(id, &image));
        int black = 0;
        for (LONG i = 0; i < image.cx * image.cy; ++i)
            black += (image.pixels[i] & 0xFFFFFF) == 0x000000;
        EXPECT_EQ(image.pixels[0] & 0xFFFFFF, 0xCCCCCCu); // the face at a corner
        EXPECT_GE(black, 20);
    }
    // The stop button's square fills its middle.
    ImageResource stop;
    ASSERT_TRUE(PmFindBitmap(IDB_STOP, &stop));
    // Row 10, column 10 of a picture 20 pixels wide is pixel 210.
    EXPECT_EQ(stop.pixels[10 * 20 + 10] & 0xFFFFFF, 0x000000u);
}

TEST_F(ResourcesTest, PointersAndIconsLoadWithTheirHotSpots) {
    struct Case {
        ULONG id;
        ULONG colour; // a colour the picture must hold
    };
    const Case cases[] = {
        {ID_ICON_PROGRAM, 0x00A000},    {ID_POINTER_SEARCH, 0xFFFF00},
        {ID_ICON_CLICK_HERE, 0x000000}, {ID_POINTER_REFUSE, 0xFF0000},
        {ID_POINTER_WAIT, 0x000000},    {ID_POINTER_HAND, 0xFFE0C0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, c.id);
        ASSERT_NE(pointer, NULLHANDLE);
        EXPECT_TRUE(WinDestroyPointer(pointer));
        ImageResource image;
        ASSERT_TRUE(PmFindPointer(c.id, &image));
        EXPECT_EQ(image.cx, 32);
        EXPECT_EQ(image.cy, 32);
        bool holds = false, clear = false;
        for (LONG i = 0; i < image.cx * image.cy; ++i) {
            // The opacity test matters for the black cases, where a clear pixel stored as 0 would
            // otherwise match.
            holds |= (image.pixels[i] >> 24) != 0 && (image.pixels[i] & 0xFFFFFF) == c.colour;
            clear |= (image.pixels[i] >> 24) == 0;
        }
        EXPECT_TRUE(holds);
        EXPECT_TRUE(clear); // shaped, not a square
    }
    // The hand points with the tip of its finger.
    ImageResource hand;
    ASSERT_TRUE(PmFindPointer(ID_POINTER_HAND, &hand));
    // Rows are stored from the top and the hot spot counts from the bottom, so a yHotspot of 28
    // reads row 3.
    EXPECT_NE(hand.pixels[(31 - hand.yHotspot) * 32 + hand.xHotspot] >> 24, 0u);
    EXPECT_GE(hand.yHotspot, 28);
}

TEST_F(ResourcesTest, F3ThroughTheAcceleratorTableIsExit) {
    ASSERT_TRUE(WinRegisterClass(hab, "Tarvine", ClientProc, 0, 0));
    // The accelerator flag makes the frame load the table with the resource id given at creation,
    // here ID_MAIN_FRAME.
    ULONG flags = FCF_SIZEBORDER | FCF_ACCELTABLE;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Tarvine", "", 0, NULLHANDLE,
                                    ID_MAIN_FRAME, &client);
    ASSERT_NE(frame, NULLHANDLE);
    g_commands.clear();
    ASSERT_TRUE(TestPressKey(client, VK_F3));
    // F4 is the counter-check: the list below holds one command, so this key must add none.
    ASSERT_TRUE(TestPressKey(client, VK_F4));
    // Lets queued messages reach ClientProc before g_commands is read.
    TestPump();
    EXPECT_EQ(g_commands, (std::vector<std::pair<USHORT, USHORT>>{
                              {static_cast<USHORT>(IDM_EXIT), CMDSRC_ACCELERATOR}}));
    WinDestroyWindow(frame);
}

} // namespace
