// In-place text changes, tokens, row fields and number texts.
#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// These tests feed small tables of cases to the text helpers and compare each result with an
// expected string. Helpers that change text in place get the buffer of a fresh std::string, since
// they write into it and a string literal must not be written to. Such a string keeps its old
// size() when a helper puts an earlier NUL into it, so those results are compared as C strings, up
// to the first NUL. The other helpers return a value and are compared directly. Null and empty
// input have cases of their own in many of the tests.
struct InOut {
    const char* in;
    const char* out;
};

TEST(CollapseSpaces, TrimsEndsAndJoinsInnerRuns) {
    const InOut cases[] = {
        {"\ta  b ", "a b"},
        {"", ""},
        {" \t\r\n ", ""},
        {"a\r\n\v\fb", "a b"},
        {"abc", "abc"},
        {"  x", "x"},
        {"one  two\tthree", "one two three"},
    };
    for (const InOut& c : cases) {
        std::string text = c.in;
        // The helper returns the pointer it was given, so a call can be used directly as an
        // argument.
        EXPECT_EQ(CollapseSpaces(text.data()), text.data());
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    EXPECT_EQ(CollapseSpaces(nullptr), nullptr);
}

TEST(RemoveChars, RemovesEveryCharacterOfTheSet) {
    // An empty set and a null set both leave the text as it is.
    const struct {
        const char* in;
        const char* set;
        const char* out;
    } cases[] = {
        {"a-b_c-", "-_", "abc"}, {"xxx", "x", ""},          {"", "x", ""},
        {"keep", "", "keep"},    {"keep", nullptr, "keep"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(RemoveChars(text.data(), c.set), text.data());
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    EXPECT_EQ(RemoveChars(nullptr, "x"), nullptr);
}

TEST(ReplaceChars, ReplacesEachSetCharacterByItsPartnerInOrder) {
    const struct {
        const char* in;
        const char* replacements;
        const char* set;
        const char* out;
    } cases[] = {
        {"a/b:c/", "_-", "/:", "a_b-c_"},
        // Positions are taken in order: a becomes b, then every b becomes c.
        {"ab", "bc", "ab", "cc"},
        // A replacement list shorter than the set leaves the rest alone.
        {"a/b:c", "_", "/:", "a_b:c"},
        {"same", "xy", nullptr, "same"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(ReplaceChars(text.data(), c.replacements, c.set), text.data());
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
}

TEST(BlankFileNameChars, BlanksTheFileNameSetAndKeepsTheLength) {
    // The colon and the space after it give two spaces in the result: each character is blanked on
    // its own and runs are not joined. The length stays 12, so the whole std::string can be
    // compared here.
    std::string text = "AC/DC: Live?";
    BlankFileNameChars(text.data());
    EXPECT_EQ(text, "AC DC  Live ");

    std::string blanked;
    // The loop starts at 1 because 0 is the terminator. The counter is an int, as an unsigned char
    // would wrap at 255 and never end the loop.
    for (int c = 1; c < 256; ++c) {
        char one[2] = {static_cast<char>(c), '\0'};
        BlankFileNameChars(one);
        // A space looks the same before and after, so it is left out of the blanked set and
        // checked as an unchanged byte.
        if (one[0] == ' ' && c != ' ')
            blanked += static_cast<char>(c);
        else
            EXPECT_EQ(one[0], static_cast<char>(c)) << "byte " << c;
    }
    // The count matches the 17 printable marks listed below plus 29 control codes, 1 to 31 without
    // the newline and 0x1A. The loop below names only three of those codes, so this total is what
    // guards the others.
    EXPECT_EQ(blanked.size(), 46u);
    EXPECT_EQ(blanked.find('\n'), std::string::npos);
    EXPECT_EQ(blanked.find('\x1a'), std::string::npos);
    // The std::string leaves out the literal's terminating NUL. Looping over the literal itself
    // would also look for '\0', which is never in the blanked set.
    for (char c : std::string("\"*/:<>?\\|()[]=.~;\t\x01\x1f"))
        EXPECT_NE(blanked.find(c), std::string::npos) << int(c);
}

TEST(CutLastWord, RemovesOneTrailingSpaceOrTheLastWord) {
    // Text that ends in a space loses just that space, so "a  " becomes "a ". Otherwise the last
    // word goes together with the space before it, so " x" becomes empty.
    const InOut cases[] = {
        {"The Long Title", "The Long"},
        {"Title ", "Title"},
        {"Title", ""},
        {"", ""},
        {"a  ", "a "},
        {" x", ""},
    };
    for (const InOut& c : cases) {
        std::string text = c.in;
        CutLastWord(text.data());
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    // There is no result to compare: the call only has to return.
    CutLastWord(nullptr);
}

TEST(NthToken, ReturnsTheNthTokenOrNone) {
    // Tokens count from 1 and runs of delimiters make no empty tokens, so token 2 of "a,,b,c" is
    // "b" and token 4 does not exist. With null delimiters the whole text is one token.
    const struct {
        const char* text;
        const char* delimiters;
        int n;
        const char* token; // null: none
    } cases[] = {
        {"a,,b,c", ",", 2, "b"},   {"a,,b,c", ",", 4, nullptr}, {"a,,b,c", ",", 1, "a"},
        {"a,,b,c", ",", 3, "c"},   {",,a", ",", 1, "a"},        {"", ",", 1, nullptr},
        {"a b\tc", " \t", 3, "c"}, {"abc", ",", 0, nullptr},    {"abc", nullptr, 1, "abc"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        char* token = NthToken(text.data(), c.delimiters, c.n);
        // The trace is built from the table's text because the call above may already have cut the
        // copy short with a NUL.
        SCOPED_TRACE(std::string(c.text) + " n=" + std::to_string(c.n));
        if (c.token) {
            ASSERT_NE(token, nullptr);
            EXPECT_STREQ(token, c.token);
            // The token must point into the caller's own buffer, so it is valid only as long as
            // that buffer. size() still gives the full length, whatever NULs were written.
            EXPECT_GE(token, text.data());
            EXPECT_LT(token, text.data() + text.size());
        } else {
            EXPECT_EQ(token, nullptr);
        }
    }
}

TEST(NthToken, WritesANulBehindEachOfTheFirstNTokens) {
    char text[] = "a,,b,c";
    NthToken(text, ",", 2);
    // memcmp sees past the first NUL, where a string comparison would stop. The comma behind "a"
    // and the one behind "b" become NULs, while the second comma stays, as it is skipped on the
    // way to token 2. All 7 bytes count, the final NUL included.
    EXPECT_EQ(std::memcmp(text, "a\0,b\0c", sizeof text), 0);
}

TEST(WithSpacesCollapsed, GivesACollapsedCopyAndLeavesTheTextAlone) {
    const InOut cases[] = {
        {"  Some   Artist\t", "Some Artist"},
        {"", ""},
        {" \r\n ", ""},
        {"a\tb  c", "a b c"},
    };
    for (const InOut& c : cases) {
        std::string text = c.in;
        std::string copy = WithSpacesCollapsed(text.c_str());
        EXPECT_EQ(copy, c.out) << c.in;
        EXPECT_EQ(copy.size(), std::strlen(c.out)) << c.in;
        EXPECT_EQ(text, c.in);
    }
    EXPECT_EQ(WithSpacesCollapsed(nullptr), "");
}

// A run of dashes is one separator and leading dashes make no empty piece, so piece 1 of "--Lead
// -- Second-Third" is "Lead".
TEST(NamePiece, CutsANameAtRunsOfDashesAndCollapsesThePiece) {
    const struct {
        const char* name;
        int n;
        const char* piece;
    } cases[] = {
        {"The  Band - Some   Song", 1, "The Band"},
        {"The  Band - Some   Song", 2, "Some Song"},
        {"The Band - Some Song", 3, ""},
        {"--Lead -- Second-Third", 1, "Lead"},
        {"--Lead -- Second-Third", 2, "Second"},
        {"--Lead -- Second-Third", 3, "Third"},
        {"", 1, ""},
        {"Solo", 1, "Solo"},
        {"Solo", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamePiece(c.name, c.n), c.piece) << c.name << " #" << c.n;
}

TEST(GetRowField, TakesTheNthFieldOfARow) {
    // Unlike tokens, fields may be empty: in "\x02\x02z" field 2 is empty and field 3 is "z".
    // Numbers below 1 read the first field. The last row's literal is split because "\x02c" would
    // be read as one hex escape.
    const struct {
        const char* row;
        int n;
        const char* field;
    } cases[] = {
        {"x\x02y", 1, "x"},
        {"x\x02y", 2, "y"},
        {"x\x02y", 3, ""},
        {"x\x02y", 0, "x"},
        {"x\x02y", -4, "x"},
        {"\x02\x02z", 3, "z"},
        {"\x02\x02z", 2, ""},
        {"", 1, ""},
        {"a b\x02"
         "c",
         1, "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRowField(c.row, c.n), c.field) << c.n;
    EXPECT_EQ(GetRowField(nullptr, 1), "");
}

TEST(GroupThousands, PutsACommaBeforeEachGroupOfThree) {
    const struct {
        std::uint64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {123, "123"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {100000, "100,000"},
        {1200000, "1,200,000"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupThousands(c.value), c.text);
}

TEST(CopyText, CutsToTheBufferAndTerminates) {
    char buffer[6];
    // The filler makes a missing terminator show, as the bytes behind the copy are not zero by
    // chance.
    std::memset(buffer, 'x', sizeof buffer);
    CopyText(buffer, "abcdefgh");
    EXPECT_STREQ(buffer, "abcde");
    CopyText(buffer, "ab");
    EXPECT_STREQ(buffer, "ab");
    CopyText(buffer, nullptr);
    EXPECT_STREQ(buffer, "");
    // An array of one byte has room for the terminator alone.
    char one[1] = {'x'};
    CopyText(one, "abc");
    EXPECT_EQ(one[0], '\0');
}

} // namespace
