// Byte texts shown by the layer: UTF-8 when valid, Windows-1252 otherwise.
#include "platform/pm/texts.h"

#include <gtest/gtest.h>

TEST(Texts, RecognisesValidUtf8Only) {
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
    EXPECT_EQ(TextToQString("Caf\xC3\xA9"), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(TextToQString("Caf\xE9"), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(TextToQString("\x80 \x93x\x94"),
              QString::fromUtf8("\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"));
    EXPECT_EQ(QStringToText(QString::fromUtf8("\xC3\xA9")), "\xC3\xA9");
}
