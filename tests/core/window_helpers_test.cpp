// List items and dialog items read as strings: whole, or cut to the array a
// caller would have filled, and empty where there is nothing to read.
#include "core/window_helpers.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"
#include "tests/platform/pm/pm_fixture.h"

#include <string>

namespace {

// These tests read texts and counts back from real controls. The fixture builds a static window
// with a list box inside it after the base fixture is up, and destroys the parent, which takes its
// children along, before the base is torn down. Tests fill the list through Insert, which appends
// at the end, so items are numbered from 0 in the order of the calls.
class WindowHelpersTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        parent = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 300, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
        ASSERT_NE(parent, NULLHANDLE);
        list = WinCreateWindow(parent, WC_LISTBOX, "", 0, 0, 0, 200, 100, parent, HWND_TOP, 7,
                               nullptr, nullptr);
        ASSERT_NE(list, NULLHANDLE);
    }
    void TearDown() override {
        WinDestroyWindow(parent);
        PmTest::TearDown();
    }
    void Insert(const std::string& text) {
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                   MPFROMP(text.c_str()));
    }

    HWND parent{NULLHANDLE};
    HWND list{NULLHANDLE};
};

TEST_F(WindowHelpersTest, AnItemIsReadWholeOrCutToTheArrayItWouldFill) {
    Insert("Artist - Title");
    const std::string longEntry = "C:\\" + std::string(400, 'x') + ".mp3";
    Insert(longEntry);
    Insert("");

    // The capacity counts the terminator: "Artist - Title" has 14 characters, so 15 holds it whole
    // and 14 drops the last letter. A capacity of 0 means no limit. An index of -1, or one past
    // the last item, gives an empty string.
    const struct {
        LONG index;
        ULONG capacity;
        std::string text;
    } cases[] = {
        {0, 0, "Artist - Title"},
        {0, 15, "Artist - Title"},
        {0, 14, "Artist - Titl"},
        {0, 7, "Artist"},
        {0, 1, ""},
        {1, 0, longEntry},
        {1, 261, longEntry.substr(0, 260)},
        {1, 270, longEntry.substr(0, 269)},
        {2, 0, ""},
        {2, 261, ""},
        {3, 0, ""},
        {-1, 261, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListItemText(list, c.index, c.capacity), c.text)
            << "item " << c.index << ", capacity " << c.capacity;
}

TEST_F(WindowHelpersTest, TheCountIsTheItemsOfTheListAndZeroWithoutAList) {
    EXPECT_EQ(ListItemCount(list), 0);
    Insert("one");
    Insert("two");
    EXPECT_EQ(ListItemCount(list), 2);
    WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(0), nullptr);
    EXPECT_EQ(ListItemCount(list), 1);
    // The handle keeps its old value after this, so the calls below ask about a window that no
    // longer exists.
    WinDestroyWindow(list);
    EXPECT_EQ(ListItemCount(list), 0);
    EXPECT_EQ(ListItemText(list, 0), "");
}

TEST_F(WindowHelpersTest, ADialogItemIsReadCutToAPathArray) {
    const std::string text(300, 'n');
    HWND field = WinCreateWindow(parent, WC_STATIC, text.c_str(), 0, 0, 0, 50, 20, parent, HWND_TOP,
                                 42, nullptr, nullptr);
    ASSERT_NE(field, NULLHANDLE);
    // Of the 300 characters 259 are left, which with the terminator fill an array of 260.
    EXPECT_EQ(DialogItemText(parent, 42), std::string(259, 'n'));
    WinSetWindowText(field, "Short");
    EXPECT_EQ(DialogItemText(parent, 42), "Short");
    // No child has the id 43, which reads as empty text.
    EXPECT_EQ(DialogItemText(parent, 43), "");
}

} // namespace
