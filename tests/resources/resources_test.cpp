// The program's resources as the windows load them: menu 500 with every
// item, text and submenu; the bitmaps, icons and pointers at their sizes;
// F3 through accelerator table 10 closing the program.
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

std::vector<std::pair<USHORT, USHORT>> g_commands; // (id, source)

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

struct Item {
    USHORT id;
    std::string text;
    bool submenu;
};

std::vector<Item> ItemsOf(HWND menu) {
    std::vector<Item> items;
    for (const TestMenuItem& i : TestMenuItems(menu))
        items.push_back({i.id, i.text, i.submenu != NULLHANDLE});
    return items;
}

bool operator==(const Item& a, const Item& b) {
    return a.id == b.id && a.text == b.text && a.submenu == b.submenu;
}

void PrintTo(const Item& i, std::ostream* os) {
    *os << i.id << " \"" << i.text << "\"" << (i.submenu ? " submenu" : "");
}

TEST_F(ResourcesTest, MainMenuHoldsEveryItemWithItsText) {
    HWND menu = WinLoadMenu(HWND_OBJECT, NULLHANDLE, ID_MAIN_MENU);
    ASSERT_NE(menu, NULLHANDLE);
    EXPECT_EQ(ItemsOf(menu), (std::vector<Item>{
                                 {501, "~Options", true},
                                 {515, "~Item Info ", false},
                                 {514, "~P Info", false},
                                 {511, "~Recall", true},
                             }));
    MENUITEM options, recall;
    ASSERT_TRUE(
        LONGFROMMR(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(IDM_OPTIONS, FALSE), &options)));
    ASSERT_TRUE(
        LONGFROMMR(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(IDM_RECALL, FALSE), &recall)));
    EXPECT_EQ(ItemsOf(options.hwndSubMenu), (std::vector<Item>{
                                                {225, "~Add Dir", false},
                                                {512, "Search/~Edit", false},
                                                {509, "~Save List", false},
                                                {226, "~New List", false},
                                                {506, "~Random", false},
                                                {516, "Re~move Item", false},
                                                {1999, "Rip S~tream", false},
                                                {513, "New~MP3's", false},
                                                {504, "~Program Icon", false},
                                            }));
    std::vector<Item> recallItems;
    for (USHORT n = 1; n <= 9; ++n)
        recallItems.push_back(
            {static_cast<USHORT>(IDM_RECALL_1 + n - 1), "~" + std::to_string(n) + ". ", false});
    EXPECT_EQ(ItemsOf(recall.hwndSubMenu), recallItems);

    // The switches start without check marks, every item enabled; items in
    // submenus are found from the top menu.
    for (ULONG id : {IDM_RANDOM, IDM_RIP_STREAM, IDM_RECALL_9, IDM_ITEM_INFO}) {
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
            holds |= (image.pixels[i] >> 24) != 0 && (image.pixels[i] & 0xFFFFFF) == c.colour;
            clear |= (image.pixels[i] >> 24) == 0;
        }
        EXPECT_TRUE(holds);
        EXPECT_TRUE(clear); // shaped, not a square
    }
    // The hand points with the tip of its finger.
    ImageResource hand;
    ASSERT_TRUE(PmFindPointer(ID_POINTER_HAND, &hand));
    EXPECT_NE(hand.pixels[(31 - hand.yHotspot) * 32 + hand.xHotspot] >> 24, 0u);
    EXPECT_GE(hand.yHotspot, 28);
}

TEST_F(ResourcesTest, F3ThroughTheAcceleratorTableIsExit) {
    ASSERT_TRUE(WinRegisterClass(hab, "Tarvine", ClientProc, 0, 0));
    ULONG flags = FCF_SIZEBORDER | FCF_ACCELTABLE;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Tarvine", "", 0, NULLHANDLE,
                                    ID_MAIN_FRAME, &client);
    ASSERT_NE(frame, NULLHANDLE);
    g_commands.clear();
    ASSERT_TRUE(TestPressKey(client, VK_F3));
    ASSERT_TRUE(TestPressKey(client, VK_F4));
    TestPump();
    EXPECT_EQ(g_commands, (std::vector<std::pair<USHORT, USHORT>>{
                              {static_cast<USHORT>(IDM_EXIT), CMDSRC_ACCELERATOR}}));
    WinDestroyWindow(frame);
}

} // namespace
