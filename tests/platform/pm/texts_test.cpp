// Byte texts shown by the layer: UTF-8 when valid, Windows-1252 otherwise;
// and texts handed to a caller's buffer, cut to fit with their NUL, by every
// query that fills one.
#include "platform/pm/texts.h"

#include "platform/pm/controls.h"
#include "platform/pm/drag.h"
#include "platform/pm/pmwin.h"
#include "tests/platform/pm/pm_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

// Checks how byte texts are recognised, converted and copied out. The Texts tests hand raw bytes
// to the validator and the converters and need no window. The TextQueryTest gives one text to a
// window, its class, an entry field, a list item and a drag string, so a single expected value
// serves them all. Each query is wrapped to the same signature and run against the same buffer
// sizes, so a further query needs only a row in the table.
TEST(Texts, RecognisesValidUtf8Only) {
    // The valid rows use sequences of one to four bytes. The last row is a continuation byte with
    // no lead byte before it.
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"Caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x8E\xB5", true},
        {"Caf\xE9", false},          // Latin-1
        {"\xC3", false},             // cut short
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\x80", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Texts, ShowsInvalidUtf8AsWindows1252) {
    // Read as Windows-1252, these two last bytes would show as two characters, so the result tells
    // which reading was used.
    EXPECT_EQ(TextToQString("Caf\xC3\xA9"), QString::fromUtf8("Caf\xC3\xA9"));
    // A lone E9 starts a sequence that never ends, so the text is not UTF-8 and the byte is taken
    // as one Windows-1252 character.
    EXPECT_EQ(TextToQString("Caf\xE9"), QString::fromUtf8("Caf\xC3\xA9"));
    // These bytes are the euro sign and curly quotes in Windows-1252 but control codes in Latin-1,
    // so the row tells the two apart.
    EXPECT_EQ(TextToQString("\x80 \x93x\x94"),
              QString::fromUtf8("\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"));
    EXPECT_EQ(QStringToText(QString::fromUtf8("\xC3\xA9")), "\xC3\xA9");
}

// Each query that fills a caller's buffer gives at most size - 1 bytes and
// the NUL, and writes nothing behind the buffer.
class TextQueryTest : public PmTest {};

TEST_F(TextQueryTest, EveryQueryCutsItsTextToTheBuffer) {
    // With 16 characters, a buffer of 17 just holds the text and its NUL, and one of 16 loses the
    // last character.
    const std::string text = "0123456789ABCDEF";
    ASSERT_TRUE(WinRegisterClass(hab, "0123456789ABCDEF", WinDefWindowProc, 0, 0));
    HWND owner = WinCreateWindow(HWND_DESKTOP, "0123456789ABCDEF", text.c_str(), 0, 0, 0, 300, 200,
                                 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(owner, NULLHANDLE);
    HWND field = WinCreateWindow(owner, WC_ENTRYFIELD, text.c_str(), 0, 0, 0, 200, 20, owner,
                                 HWND_TOP, 2, nullptr, nullptr);
    HWND list = WinCreateWindow(owner, WC_LISTBOX, "", 0, 0, 30, 200, 100, owner, HWND_TOP, 3,
                                nullptr, nullptr);
    ASSERT_NE(field, NULLHANDLE);
    ASSERT_NE(list, NULLHANDLE);
    // The list is empty, so inserting at the end gives the item index 0, which the two list
    // queries ask for.
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
               MPFROMP(text.c_str()));
    // The string handle belongs to no window, so it is deleted on its own at the end.
    HSTR name = DrgAddStrHandle(text.c_str());

    using Query = std::function<LONG(char*, LONG)>;
    // The calls differ in argument order and types. Each wrapper takes the buffer and its size and
    // returns the bytes copied, not counting the NUL.
    const struct {
        const char* what;
        Query query;
    } queries[] = {
        {"window text", [&](char* b, LONG n) { return WinQueryWindowText(owner, n, b); }},
        {"entry field text", [&](char* b, LONG n) { return WinQueryWindowText(field, n, b); }},
        {"class name", [&](char* b, LONG n) { return WinQueryClassName(owner, n, b); }},
        {"list item by index",
         [&](char* b, LONG n) { return WinQueryLboxItemText(list, 0, b, static_cast<ULONG>(n)); }},
        {"list item",
         [&](char* b, LONG n) {
             // The item index travels in the low half of mp1 and the buffer size in the high half,
             // so the size has to fit 16 bits.
             return static_cast<LONG>(LONGFROMMR(WinSendMsg(
                 list, LM_QUERYITEMTEXT, MPFROM2SHORT(0, static_cast<USHORT>(n)), MPFROMP(b))));
         }},
        {"drag string",
         [&](char* b, LONG n) {
             return static_cast<LONG>(DrgQueryStrName(name, static_cast<ULONG>(n), b));
         }},
    };
    for (const auto& q : queries) {
        // Size 40 leaves room to spare and 17 fits exactly, 16 gives "0123456789ABCDE", 5 gives
        // "0123", and 1 leaves room for the NUL alone.
        for (LONG size : {40L, 17L, 16L, 5L, 1L}) {
            std::array<char, 48> buffer;
            // The array is 8 bytes longer than the largest size, so there are guard bytes in each
            // round, and '#' does not occur in the text.
            buffer.fill('#');
            LONG copied = q.query(buffer.data(), size);
            std::string expected = text.substr(0, static_cast<std::size_t>(size - 1));
            EXPECT_STREQ(buffer.data(), expected.c_str()) << q.what << " in " << size;
            EXPECT_EQ(copied, static_cast<LONG>(expected.size())) << q.what << " in " << size;
            // The check starts at size, since the byte at size - 1 still belongs to the caller's
            // buffer.
            for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i)
                ASSERT_EQ(buffer[i], '#') << q.what << ": byte " << i << " behind " << size;
        }
    }
    DrgDeleteStrHandle(name);
    WinDestroyWindow(owner);
}
