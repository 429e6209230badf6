// AllocOrWarn and the message-box call every box goes through.
#include "core/memory_helpers.h"
#include "core/message_box.h"
#include "tests/support/message_box_recorder.h"

#include <gtest/gtest.h>

#include <cstddef>

// Lets a failed allocation come back as null under AddressSanitizer, as it
// does without it.
extern "C" const char* __asan_default_options() {
    // The AddressSanitizer runtime asks this function for its options at start-up. By default it
    // ends the process on a request that is too large, and the failure test below would never get
    // its null.
    return "allocator_may_return_null=1";
}

namespace {

TEST(AllocOrWarn, GivesAZeroedBlockWithoutABox) {
    MessageBoxRecorder boxes;
    auto* block = static_cast<unsigned char*>(AllocOrWarn(64));
    // A null block has to end the test here, before the loop reads from it.
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(block[i], 0);
    FreeIfSet(block);
    // Null is accepted as well, so callers need no test of their own.
    FreeIfSet(nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(AllocOrWarn, FailureShowsTheMemoryBoxAndGivesNone) {
    MessageBoxRecorder boxes;
    // This asks for 2 to the power of 62 bytes, more than a process can address, so the request
    // fails without using up memory. The shift needs a 64-bit size_t.
    EXPECT_EQ(AllocOrWarn(std::size_t(1) << 62), nullptr);
    auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Memory Allocation Error");
    EXPECT_EQ(shown[0].caption, "Bug Info");
    EXPECT_EQ(shown[0].owner, HWND_DESKTOP);
    EXPECT_EQ(shown[0].kind, MessageBoxKind::BugInfo);
}

// No recorder is installed here, so the box goes to stderr. With no user to ask, a question is
// answered with No and an error with OK.
TEST(ShowMessageBox, DefaultSinkWritesTheBoxAndGivesTheCautiousAnswer) {
    testing::internal::CaptureStderr();
    ULONG question =
        ShowMessageBox(HWND_DESKTOP, "Save This Playlist ?", "Tarvine", MessageBoxKind::Question);
    ULONG error =
        ShowMessageBox(HWND_DESKTOP, "It broke", "Tarvine - Error", MessageBoxKind::Error);
    // This call also ends the capture, so the text is kept for both searches below.
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(question, MBID_NO);
    EXPECT_EQ(error, MBID_OK);
    EXPECT_NE(written.find("Save This Playlist ?"), std::string::npos);
    EXPECT_NE(written.find("Tarvine - Error"), std::string::npos);
}

TEST(ShowMessageBox, InstalledSinkGetsEveryBoxUntilRemoved) {
    {
        // MBID_YES differs from the default sink's MBID_NO, so the answer alone tells which sink
        // got the box. The recorder's sink is gone at the end of this block, and the same call
        // then gives No.
        MessageBoxRecorder boxes(MBID_YES);
        EXPECT_EQ(
            ShowMessageBox(7, "Are You Sure?", "Delete File", MessageBoxKind::QuestionWithCancel),
            MBID_YES);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].owner, 7u);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox(7, "Are You Sure?", "Delete File", MessageBoxKind::QuestionWithCancel),
              MBID_NO);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Are You Sure?"), std::string::npos);
}

} // namespace
