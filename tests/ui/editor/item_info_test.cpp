// "~Item Info " chosen from the main window's pop-up menu: the entry of a
// moved file follows it, the entry of a deleted file goes from all three
// lists, and an entry whose file is missing is refused without a dialog.
#include "platform/dos/clock.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/testdesk_gfx.h"
#include "platform/pm/testdesk_menu.h"
#include "tags/song_texts.h"
#include "tests/support/sleep_stepper.h"
#include "tests/ui/editor/editor_fixture.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"
#include "ui/main/main_window.h"

#include <algorithm>

namespace {

class ItemInfoTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        ClockUseStepped();
        ASSERT_TRUE(Register3DControls(hab));
        ASSERT_TRUE(RegisterSpiralClass(hab));
        ASSERT_TRUE(WinRegisterClass(hab, WC_TARVINE, MainWindow, CS_SIZEREDRAW, 0));
        ULONG flags = FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_TARVINE, "", 0, NULLHANDLE,
                                   ID_MAIN_FRAME, &client);
        ASSERT_NE(frame, NULLHANDLE);
        WinSetWindowPos(frame, HWND_TOP, 50, 50, 600, 240, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        TestPump();
    }
    void TearDown() override {
        if (frame)
            WinDestroyWindow(frame);
        ClockUseReal();
        EditorTest::TearDown();
    }
    void AddEntry(const std::string& path) {
        for (HWND box :
             {appState.playlistBox.load(), appState.pathStore.load(), appState.titleStore.load()})
            WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(path.c_str()));
    }
    static std::string Item(HWND box, LONG index) {
        char text[CCHMAXPATH + 10] = {};
        WinQueryLboxItemText(box, index, text, sizeof text);
        return text;
    }
    static std::vector<std::string> Items(HWND box) {
        std::vector<std::string> items;
        LONG count = LONGFROMMR(WinSendMsg(box, LM_QUERYITEMCOUNT, nullptr, nullptr));
        for (LONG i = 0; i < count; ++i) {
            items.push_back(Item(box, i));
        }
        return items;
    }
    // Selects the row and chooses Item Info from the pop-up menu.
    void ItemInfo(LONG row) {
        WinSendMsg(appState.playlistBox.load(), LM_SELECTITEM, MPFROMLONG(static_cast<ULONG>(row)),
                   MPFROMSHORT(TRUE));
        TestClick(client, 165, 10, 2); // on the bar
        TestPump();
        ASSERT_TRUE(TestPickMenuItem(appState.popupMenu.load(), IDM_ITEM_INFO));
        TestPump();
    }

    HWND frame{NULLHANDLE};
    HWND client{NULLHANDLE};
};

TEST_F(ItemInfoTest, TheEntryFollowsAMovedFileAndGoesWithADeletedOne) {
    std::string first = Song(d, "first.mp3");
    std::string second = Song(d, "second.mp3");
    AddEntry(Os2(first));
    AddEntry(Os2(second));
    AddEntry("D:\\gone.mp3");

    // The second song moves to drive E: under its Artist - Title name.
    TestQueueDialogAction(ID_BROWSE_DIALOG, [](HWND browse) {
        WinPostMsg(browse, WM_COMMAND, MPFROMSHORT(5), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        TestPump();
        TestPressDialogButton(browse, ID_BROWSE_OK);
    });
    TestQueueDialogAction(ID_MOVE_RENAME_DIALOG, [](HWND move) {
        Press(move, ID_MOVE_BROWSE);
        Press(move, ID_MOVE_ARTIST_TITLE);
        Press(move, DID_OK);
    });
    HWND owner = NULLHANDLE;
    TestQueueDialogAction(ID_TAG_EDITOR_DIALOG, [&](HWND dialog) {
        owner = WinQueryWindow(dialog, QW_OWNER);
        Type(dialog, ID_TAG_ARTIST, "Some  Band");
        Type(dialog, ID_TAG_TITLE, "Song");
        Press(dialog, ID_TAG_MOVE_RENAME);
        Press(dialog, ID_TAG_APPLY);
    });
    ItemInfo(1);
    EXPECT_EQ(owner, frame);
    EXPECT_FALSE(Exists(second));
    EXPECT_TRUE(Exists(e + "/Some Band - Song.mp3"));
    EXPECT_EQ(Items(appState.pathStore.load()),
              (std::vector<std::string>{Os2(first), "E:\\Some Band - Song.mp3", "D:\\gone.mp3"}));
    // The row, drawn again, took the new tag's Artist - Title.
    EXPECT_EQ(Items(appState.titleStore.load()),
              (std::vector<std::string>{Os2(first), "Some Band - Song", "D:\\gone.mp3"}));

    // The first song is deleted: its row goes from all three lists.
    TestQueueDialogAction(ID_TAG_EDITOR_DIALOG, [](HWND dialog) {
        TestQueueMessageBoxAnswer(MBID_YES);
        Press(dialog, ID_TAG_DELETE);
    });
    ItemInfo(0);
    TestPump();
    EXPECT_FALSE(Exists(first));
    EXPECT_EQ(Items(appState.pathStore.load()),
              (std::vector<std::string>{"E:\\Some Band - Song.mp3", "D:\\gone.mp3"}));
    // The rows shown are drawn from the stores; the moved song's title may
    // meanwhile have become its tag's "Artist - Title".
    for (HWND box : {appState.playlistBox.load(), appState.titleStore.load()})
        EXPECT_EQ(Items(box).size(), 2u);
    EXPECT_EQ(Items(appState.titleStore.load()).back(), "D:\\gone.mp3");

    // A missing file is refused with the no-entry pointer; no dialog opens.
    bool opened = false;
    TestSetDialogFallback(ID_TAG_EDITOR_DIALOG, [&](HWND dialog) {
        opened = true;
        TestPressDialogButton(dialog, DID_CANCEL);
    });
    TestClearPointerLog();
    std::uint64_t before = ClockNowMs();
    {
        SleepStepper stepper(100);
        ItemInfo(1);
    }
    EXPECT_FALSE(opened);
    EXPECT_GE(ClockNowMs() - before, 500u);
    auto log = TestPointerLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const PointerRecord& r) {
        return r.resourceId == ID_POINTER_REFUSE;
    }));
    EXPECT_EQ(Items(appState.pathStore.load()).size(), 2u);
}

// Apply in the editor of a row already drawn with its tag's "Artist - Title":
// the row's next drawing shows the new tag, as a row drawn afresh does.
TEST_F(ItemInfoTest, AppliedTagsShowInTheRowAtItsNextDrawing) {
    std::string song =
        Song(d, "tagged.mp3", TagBytes(TagRecipe("Old Title", "Old Artist", "", "", "", 17, ' ')));
    AddEntry(Os2(song));
    HWND list = appState.playlistBox.load();
    WinInvalidateRect(list, nullptr, FALSE);
    TestPump();
    ASSERT_EQ(Item(appState.titleStore.load(), 0), "Old Artist - Old Title");
    std::string oldPicture = MakeTempDir("rows") + "/old.png";
    ASSERT_TRUE(TestSaveWindowPng(list, oldPicture));

    TestQueueDialogAction(ID_TAG_EDITOR_DIALOG, [](HWND dialog) {
        Type(dialog, ID_TAG_ARTIST, "New Artist");
        Type(dialog, ID_TAG_TITLE, "New Title");
        Press(dialog, ID_TAG_APPLY);
    });
    ItemInfo(0);
    TestPump();
    EXPECT_EQ(Item(appState.titleStore.load(), 0), "New Artist - New Title");
    std::string dir = MakeTempDir("rows");
    ASSERT_TRUE(TestSaveWindowPng(list, dir + "/applied.png"));

    // The same entry added anew and drawn from its file's tag.
    for (HWND box :
         {appState.playlistBox.load(), appState.pathStore.load(), appState.titleStore.load()})
        WinSendMsg(box, LM_DELETEALL, nullptr, nullptr);
    AddEntry(Os2(song));
    WinSendMsg(list, LM_SELECTITEM, MPFROMLONG(0), MPFROMSHORT(TRUE));
    WinInvalidateRect(list, nullptr, FALSE);
    TestPump();
    ASSERT_EQ(Item(appState.titleStore.load(), 0), "New Artist - New Title");
    ASSERT_TRUE(TestSaveWindowPng(list, dir + "/fresh.png"));
    EXPECT_TRUE(ReadHostFile(dir + "/applied.png") == ReadHostFile(dir + "/fresh.png"))
        << "the applied row differs from the row drawn afresh";
    EXPECT_FALSE(ReadHostFile(dir + "/applied.png") == ReadHostFile(oldPicture))
        << "the applied row still shows the old tag";
}

// Entry 70,000 of a longer list: the editor opens on its own file, and the
// results land on its own row, not on the row 65,536 above it.
TEST_F(ItemInfoTest, AnEntryBeyond65536IsEditedAndDeletedByItsOwnRow) {
    constexpr LONG kEntries = 70010;
    constexpr LONG kRow = 70000;
    std::string far = Song(d, "far.mp3");
    std::string near = Song(d, "near.mp3");
    for (LONG i = 0; i < kEntries; ++i)
        AddEntry(i == kRow           ? Os2(far)
                 : i == kRow - 65536 ? Os2(near)
                                     : "D:\\song " + std::to_string(i) + ".mp3");
    HWND titles = appState.titleStore.load();
    WinSendMsg(titles, LM_SETITEMTEXT, MPFROMLONG(kRow), MPFROMP("old title"));
    TestQueueDialogAction(ID_TAG_EDITOR_DIALOG, [](HWND dialog) {
        Type(dialog, ID_TAG_ARTIST, "Band");
        Type(dialog, ID_TAG_TITLE, "Far");
        Press(dialog, ID_TAG_APPLY);
    });
    ItemInfo(kRow);
    std::string tag;
    EXPECT_TRUE(TagTitle(Os2(far).c_str(), tag));
    EXPECT_EQ(tag, "Band - Far");
    EXPECT_FALSE(TagTitle(Os2(near).c_str(), tag));
    for (HWND box : {appState.pathStore.load(), titles})
        EXPECT_EQ(LONGFROMMR(WinSendMsg(box, LM_QUERYITEMCOUNT, nullptr, nullptr)),
                  static_cast<ULONG>(kEntries));
    EXPECT_EQ(Item(appState.pathStore.load(), kRow), Os2(far));
    EXPECT_EQ(Item(titles, kRow), "far.mp3");
    EXPECT_EQ(Item(appState.pathStore.load(), kRow - 65536), Os2(near));

    TestQueueDialogAction(ID_TAG_EDITOR_DIALOG, [](HWND dialog) {
        TestQueueMessageBoxAnswer(MBID_YES);
        Press(dialog, ID_TAG_DELETE);
    });
    ItemInfo(kRow);
    TestPump();
    EXPECT_FALSE(Exists(far));
    EXPECT_TRUE(Exists(near));
    for (HWND box : {appState.playlistBox.load(), appState.pathStore.load(), titles}) {
        EXPECT_EQ(LONGFROMMR(WinSendMsg(box, LM_QUERYITEMCOUNT, nullptr, nullptr)),
                  static_cast<ULONG>(kEntries - 1));
        EXPECT_EQ(Item(box, kRow), "D:\\song 70001.mp3");
    }
    EXPECT_EQ(Item(appState.pathStore.load(), kRow - 65536), Os2(near));
}

} // namespace
