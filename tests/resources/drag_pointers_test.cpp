// The pointers of a dragged list row: six 32 x 32 shaped pictures whose hot
// spots lie on the picture where the arrow points.
#include "platform/pm/pointer.h"
#include "platform/pm/resources.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"

#include <vector>

namespace {

// Checks the drag pointers at two levels: WinLoadPointer must give a handle for each id, and the
// pixels behind the same id, fetched by Find, must show the expected shape and colours. The
// helpers share one pixel layout, with the top byte as opacity and the low 24 bits as colour. Rows
// run from the top down while hot spots count from the bottom up, which Opaque reconciles.
class DragPointersTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(RegisterProgramResources());
    }
    static ImageResource Find(ULONG id) {
        ImageResource image;
        EXPECT_TRUE(PmFindPointer(id, &image)) << id;
        return image;
    }
    static bool Opaque(const ImageResource& image, LONG x, LONG yFromBottom) {
        // Flips y: in a 32-row picture yFromBottom 0 is row 31, so the corner (0, 0) is pixel 31 *
        // 32 = 992.
        return (image.pixels[(image.cy - 1 - yFromBottom) * image.cx + x] >> 24) != 0;
    }
    static bool Holds(const ImageResource& image, ULONG colour) {
        // Transparent pixels are passed over, otherwise a clear pixel stored as 0 would count as
        // black.
        for (LONG i = 0; i < image.cx * image.cy; ++i)
            if ((image.pixels[i] >> 24) != 0 && (image.pixels[i] & 0xFFFFFF) == colour)
                return true;
        return false;
    }
    static std::vector<ULONG> Pixels(const ImageResource& image) {
        return std::vector<ULONG>(image.pixels, image.pixels + image.cx * image.cy);
    }
};

TEST_F(DragPointersTest, EachLoadsShapedAtThirtyTwoWithItsHotSpotOnThePicture) {
    for (ULONG id : {ID_POINTER_DRAG_MOVE, ID_POINTER_DRAG_COPY, ID_POINTER_DRAG_NODROP,
                     ID_POINTER_DRAG_UP, ID_POINTER_DRAG_DOWN, ID_POINTER_DRAG_DISCARD}) {
        SCOPED_TRACE(id);
        HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, id);
        ASSERT_NE(pointer, NULLHANDLE);
        EXPECT_TRUE(WinDestroyPointer(pointer));
        ImageResource image = Find(id);
        ASSERT_EQ(image.cx, 32);
        ASSERT_EQ(image.cy, 32);
        EXPECT_TRUE(Holds(image, 0xFFFFFF));
        EXPECT_TRUE(Holds(image, 0x000000));
        EXPECT_FALSE(Opaque(image, 0, 0)); // shaped, not a square
        EXPECT_TRUE(Opaque(image, image.xHotspot, image.yHotspot));
    }
}

TEST_F(DragPointersTest, PicturesDifferAsTheirMeaningsDo) {
    ImageResource move = Find(ID_POINTER_DRAG_MOVE);
    ImageResource copy = Find(ID_POINTER_DRAG_COPY);
    ImageResource noDrop = Find(ID_POINTER_DRAG_NODROP);
    ImageResource discard = Find(ID_POINTER_DRAG_DISCARD);
    ImageResource up = Find(ID_POINTER_DRAG_UP);
    ImageResource down = Find(ID_POINTER_DRAG_DOWN);
    EXPECT_EQ(Pixels(move), Pixels(copy));
    EXPECT_NE(Pixels(move), Pixels(discard));
    EXPECT_TRUE(Holds(noDrop, 0xFF0000));
    EXPECT_FALSE(Holds(move, 0xFF0000));
    // The left arrow points left, the up arrow up, the down arrow down.
    EXPECT_LE(move.xHotspot, 4);
    // Heights count from the bottom, so 27 or more means the top five of 32 rows, and 4 or less
    // the bottom five.
    EXPECT_GE(up.yHotspot, 27);
    EXPECT_LE(down.yHotspot, 4);
}

} // namespace
