// Shared texts: cut to size, and handed over whole between threads.
#include "core/shared_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Five bytes hold four characters and the terminating zero, so "initial" becomes "init".
TEST(SharedText, WritesAreCutToTheArraySize) {
    SharedText<5> text{"initial"};
    EXPECT_EQ(text.Get(), "init");
    text.Set("abcdefg");
    EXPECT_EQ(text.Get(), "abcd");
    // The view is five characters long, but the text ends at the zero inside it.
    text.Set(std::string_view("ab\0cd", 5));
    EXPECT_EQ(text.Get(), "ab");
    text.Set(static_cast<PCSZ>(nullptr));
    EXPECT_TRUE(text.IsEmpty());

    text.Set("wxyz");
    char small[3];
    // The smaller of the two sizes counts: three bytes take "wx" and a zero, and the stored text
    // stays whole.
    text.CopyTo(small, sizeof small);
    EXPECT_STREQ(small, "wx");
    EXPECT_TRUE(text.Equals("wxyz"));
}

TEST(SharedText, ReadersNeverSeeHalfOfOneTextAndHalfOfAnother) {
    SharedText<261> text;
    const std::string first(260, 'a');
    const std::string second(260, 'b');
    // Without a first text, an early read would be empty and would count as torn.
    text.Set(first);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            text.Set(i % 2 ? first : second);
        done = true;
    });
    int torn = 0;
    int reads = 0;
    // At least 1000 reads take place, even if the writer finishes first.
    while (!done || reads < 1000) {
        std::string seen = text.Get();
        ++reads;
        if (seen != first && seen != second)
            ++torn;
    }
    // The thread must be joined before it goes out of scope, or the program is terminated.
    writer.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
