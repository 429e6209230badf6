// Direct manipulation: string handles and rendering lists, drag information
// blocks that outlive stale pointers, files dropped from a file manager as
// DRM_OS2FILE items, and drags the program runs with DrgDrag.
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/drag.h"
#include "platform/pm/testdesk.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace {

std::string Str(HSTR h) {
    // Starts empty, so a handle for which the query writes nothing still gives an empty string.
    char buffer[512] = "";
    DrgQueryStrName(h, sizeof buffer, buffer);
    return buffer;
}

TEST(DragStrings, HandlesHoldTheirTextAndStaleOnesAreEmpty) {
    HSTR h = DrgAddStrHandle("C:\\music\\");
    EXPECT_EQ(Str(h), "C:\\music\\");
    EXPECT_EQ(DrgQueryStrNameLen(h), 9u);
    char small[4];
    // The size counts the terminator: four bytes hold the three characters "C:\" and a null, and
    // the result is 3.
    EXPECT_EQ(DrgQueryStrName(h, sizeof small, small), 3u);
    EXPECT_STREQ(small, "C:\\");
    EXPECT_TRUE(DrgDeleteStrHandle(h));
    EXPECT_EQ(DrgQueryStrNameLen(h), 0u);
    EXPECT_EQ(DrgQueryStrName(h, sizeof small, small), 0u);
    EXPECT_FALSE(DrgDeleteStrHandle(h));
}

TEST(DragStrings, RenderingListsAndTypesAreVerified) {
    DRAGITEM item;
    // One plain pair followed by a cross product. The product stands for four pairs, so
    // DRM_OS2FILE goes with both formats, while DRM_PRINT goes with DRF_UNKNOWN only.
    item.hstrRMF =
        DrgAddStrHandle("<DRM_PRINT,DRF_UNKNOWN>,(DRM_OS2FILE,DRM_DISCARD)x(DRF_TEXT,DRF_UNKNOWN)");
    // The first type in the list is the true type; the later ones only satisfy DrgVerifyType.
    item.hstrType = DrgAddStrHandle("Plain Text,Unknown");
    struct Case {
        PCSZ mechanism, format;
        BOOL found;
    } cases[] = {
        {DRM_OS2FILE, DRF_TEXT, TRUE},    {DRM_OS2FILE, DRF_UNKNOWN, TRUE},
        {"DRM_PRINT", DRF_UNKNOWN, TRUE}, {"DRM_PRINT", DRF_TEXT, FALSE},
        {DRM_OS2FILE, nullptr, TRUE},     {"DRM_NOTHING", nullptr, FALSE},
    };
    // A null format asks about the mechanism alone.
    for (const Case& c : cases)
        EXPECT_EQ(DrgVerifyRMF(&item, c.mechanism, c.format), c.found)
            << c.mechanism << " " << (c.format ? c.format : "any");
    EXPECT_TRUE(DrgVerifyType(&item, DRT_UNKNOWN));
    EXPECT_TRUE(DrgVerifyTrueType(&item, DRT_TEXT));
    EXPECT_FALSE(DrgVerifyTrueType(&item, DRT_UNKNOWN));
    EXPECT_FALSE(DrgVerifyType(nullptr, DRT_TEXT));
}

TEST(DragInfo, BlocksLiveUntilTheLastHolderFreesThem) {
    PDRAGINFO info = DrgAllocDraginfo(2);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(DrgQueryDragitemCount(info), 2u);
    DRAGITEM item;
    item.ulItemID = 77;
    EXPECT_TRUE(DrgSetDragitem(info, &item, sizeof item, 1));
    // Indexes start at zero, so a block of two items takes 0 and 1 and refuses 2.
    EXPECT_FALSE(DrgSetDragitem(info, &item, sizeof item, 2));
    EXPECT_EQ(DrgQueryDragitemPtr(info, 1)->ulItemID, 77u);
    EXPECT_EQ(DrgQueryDragitemPtr(info, 2), nullptr);
    EXPECT_TRUE(DrgAccessDraginfo(info)); // a second holder
    // Two holds exist here, one from the allocation and one from the access. This call ends one of
    // them and the block still answers; the next one ends its life.
    EXPECT_TRUE(DrgFreeDraginfo(info));
    EXPECT_EQ(DrgQueryDragitemCount(info), 2u);
    EXPECT_TRUE(DrgFreeDraginfo(info));
    // Gone: the stale pointer finds nothing.
    EXPECT_EQ(DrgQueryDragitemCount(info), 0u);
    EXPECT_EQ(DrgQueryDragitemPtr(info, 0), nullptr);
    EXPECT_FALSE(DrgFreeDraginfo(info));
    // An address that DrgAllocDraginfo never returned is refused as well.
    EXPECT_FALSE(DrgAccessDraginfo(reinterpret_cast<PDRAGINFO>(&item)));
}

struct Dropped {
    std::vector<std::pair<std::string, std::string>> files; // container, source name
    int over{0};
    int leaves{0};
    // Starts as a value other than NULLHANDLE, so a test expecting NULLHANDLE proves that DM_DROP
    // stored it.
    HWND source{1};
};
Dropped g_dropped;
USHORT g_answer = DOR_DROP;
// Null means that no drop has arrived since the last ReadKept.
PDRAGINFO g_kept = nullptr;

MRESULT EXPENTRY TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* info = static_cast<PDRAGINFO>(mp1);
    switch (msg) {
    case DM_DRAGOVER: {
        ++g_dropped.over;
        DrgAccessDraginfo(info);
        // An empty block counts as unsuitable, and a single item without DRM_OS2FILE refuses the
        // whole drag.
        bool files = DrgQueryDragitemCount(info) > 0;
        for (ULONG i = 0; i < DrgQueryDragitemCount(info); ++i)
            files = files && DrgVerifyRMF(DrgQueryDragitemPtr(info, i), DRM_OS2FILE, nullptr);
        DrgFreeDraginfo(info);
        return MRFROM2SHORT(files ? g_answer : DOR_NEVERDROP, DO_COPY);
    }
    case DM_DRAGLEAVE: ++g_dropped.leaves; return nullptr;
    case DM_DROP:
        // Kept past the drop, as a target does that reads it later.
        DrgAccessDraginfo(info);
        g_kept = info;
        g_dropped.source = info->hwndSource;
        return nullptr;
    // The source's side. DrgDrag sends the drag messages to the window under the pointer, which
    // may be of this same class, so this procedure can be entered again before the case returns.
    case WM_BEGINDRAG: {
        PDRAGINFO mine = DrgAllocDraginfo(1);
        DRAGITEM item;
        item.hwndItem = hwnd;
        item.hstrType = DrgAddStrHandle(DRT_TEXT);
        item.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_TEXT>");
        item.hstrContainerName = DrgAddStrHandle("C:\\lists\\");
        item.hstrSourceName = DrgAddStrHandle("row.lst");
        DrgSetDragitem(mine, &item, sizeof item, 0);
        // The target deletes the string handles; the source frees its hold.
        DrgDrag(hwnd, mine, nullptr, 0, VK_ENDDRAG_DEFAULT, nullptr);
        // Ends only the hold from the allocation. After a drop the target's own hold keeps the
        // block alive for ReadKept.
        DrgFreeDraginfo(mine);
        return MRFROMLONG(TRUE);
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void ReadKept() {
    if (!g_kept)
        return;
    for (ULONG i = 0; i < DrgQueryDragitemCount(g_kept); ++i) {
        PDRAGITEM item = DrgQueryDragitemPtr(g_kept, i);
        g_dropped.files.emplace_back(Str(item->hstrContainerName), Str(item->hstrSourceName));
    }
    // The order matters: names are read first, then their handles go, then the block. Handles are
    // deleted only when a source window made them; a file manager's drop has none.
    if (g_dropped.source)
        DrgDeleteDraginfoStrHandles(g_kept);
    DrgFreeDraginfo(g_kept);
    g_kept = nullptr;
}

class DropTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        g_dropped = Dropped{};
        g_answer = DOR_DROP;
        ASSERT_TRUE(WinRegisterClass(hab, "Target", TargetProc, 0, 0));
        window = WinCreateWindow(HWND_DESKTOP, "Target", "", WS_VISIBLE, 0, 0, 300, 200, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
        // Stands clear of the first window, which ends at x 300, so a point in one is never in the
        // other.
        other = WinCreateWindow(HWND_DESKTOP, "Target", "", WS_VISIBLE, 400, 0, 100, 100, 0,
                                HWND_TOP, 2, nullptr, nullptr);
        dir = MakeTempDir("music");
        for (const char* name : {"a.mp3", "b b.mp3"})
            WriteHostFile(dir + "/" + name, "x");
    }
    void TearDown() override {
        WinDestroyWindow(window);
        WinDestroyWindow(other);
        PmTest::TearDown();
    }
    HWND window{}, other{};
    std::string dir;
};

using Files = std::vector<std::pair<std::string, std::string>>;

TEST_F(DropTest, FilesFromAFileManagerArriveAsOs2FileItems) {
    ASSERT_TRUE(TestDropFiles(window, 50, 50, {dir + "/a.mp3", dir + "/b b.mp3"}));
    ReadKept();
    std::string container = PathFromHost(dir) + "\\";
    // More than three characters rules out a bare drive root such as "C:\".
    ASSERT_GT(container.size(), 3u);
    EXPECT_EQ(g_dropped.files, (Files{{container, "a.mp3"}, {container, "b b.mp3"}}));
    EXPECT_GE(g_dropped.over, 1);
    EXPECT_EQ(g_dropped.source, NULLHANDLE);
}

TEST_F(DropTest, ARefusingTargetGetsNoDropAndDropsOnStaticTextReachTheWindowBelow) {
    g_answer = DOR_NODROP;
    EXPECT_FALSE(TestDropFiles(window, 50, 50, {dir + "/a.mp3"}));
    EXPECT_EQ(g_kept, nullptr);
    EXPECT_GE(g_dropped.leaves, 1);
    g_answer = DOR_DROP;
    HWND label = WinCreateWindow(window, WC_STATIC, "Drop here", SS_TEXT | WS_VISIBLE, 10, 10, 100,
                                 30, window, HWND_TOP, 5, nullptr, nullptr);
    // The label has no drag handling of its own here, so the file must reach TargetProc through
    // the window beneath it.
    EXPECT_TRUE(TestDropFiles(label, 5, 5, {dir + "/a.mp3"}));
    ReadKept();
    EXPECT_EQ(g_dropped.files.size(), 1u);
    // Nothing that is a local file: not offered at all.
    g_dropped = Dropped{};
    EXPECT_FALSE(TestDropFiles(window, 50, 50, {}));
    EXPECT_EQ(g_dropped.over, 0);
}

TEST_F(DropTest, ADragTheProgramRunsDropsOnTheWindowUnderThePointer) {
    EXPECT_EQ(TestDragAndDrop(window, 20, 20, other, 50, 50), other);
    EXPECT_EQ(g_dropped.source, window);
    ReadKept();
    EXPECT_EQ(g_dropped.files, (Files{{"C:\\lists\\", "row.lst"}}));
    g_answer = DOR_NEVERDROP;
    // ReadKept has already cleared g_kept, so the null check below shows that this second drag
    // dropped nothing.
    g_dropped = Dropped{};
    EXPECT_EQ(TestDragAndDrop(window, 20, 20, other, 50, 50), NULLHANDLE);
    EXPECT_EQ(g_kept, nullptr);
    EXPECT_GE(g_dropped.leaves, 1);
}

} // namespace
