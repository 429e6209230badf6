// A text copied into a caller's buffer: cut to fit, with its NUL, and
// nothing written behind the buffer.
#include "platform/dos/text_copy.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Runs CopyTextCut over buffer sizes around the text's length and checks the text, the returned
// length without the NUL, and the bytes behind. For "abcdef", size 7 just holds all six characters
// and the NUL, while 6 leaves "abcde".
TEST(TextCopy, IsCutToTheBufferAndEndsWithItsNul) {
    const struct {
        const char* text;
        std::size_t size;
        const char* copied;
    } cases[] = {
        {"abcdef", 10, "abcdef"}, {"abcdef", 7, "abcdef"}, {"abcdef", 6, "abcde"},
        {"abcdef", 2, "a"},       {"abcdef", 1, ""},       {"", 4, ""},
    };
    for (const auto& c : cases) {
        std::array<char, 12> buffer;
        buffer.fill('#');
        std::size_t n = CopyTextCut(c.text, buffer.data(), c.size);
        EXPECT_STREQ(buffer.data(), c.copied) << c.text << " in " << c.size;
        EXPECT_EQ(n, std::string(c.copied).size());
        for (std::size_t i = c.size; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '#') << "byte " << i << " behind a buffer of " << c.size;
    }
    // With size 0 there is no room even for the NUL, so the byte must stay.
    char untouched = '#';
    EXPECT_EQ(CopyTextCut("abc", &untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(CopyTextCut("abc", nullptr, 4), 0u);
}

} // namespace
