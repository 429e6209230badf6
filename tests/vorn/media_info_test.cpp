// Play time texts and the fixed "*rawinfo" record.
#include "vorn/media_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

// Checks how play times are rounded and written, then the byte layout of the raw info record. The
// record is read back at literal offsets, so a moved or resized field fails here. The last test
// takes CopyField alone, on a field small enough to show where a text is cut.
TEST(PlayTime, MinutesColonTwoDigitSeconds) {
    // Minutes are not carried into hours, so 6000 seconds give "100:00"; a negative time gives an
    // empty text.
    const std::pair<long, const char*> cases[] = {
        {0, "00:00"},    {3, "00:03"},     {65, "01:05"}, {271, "04:31"},
        {5999, "99:59"}, {6000, "100:00"}, {-1, ""},
    };
    for (auto [seconds, text] : cases)
        EXPECT_EQ(FormatPlayTime(seconds), text) << seconds;
}

TEST(PlayTime, SamplesRoundToTheNearestSecond) {
    EXPECT_EQ(SecondsOfSamples(132300, 44100), 3);
    // 22049 of 44100 samples is just under half a second and rounds down; one more rounds up.
    EXPECT_EQ(SecondsOfSamples(132300 + 22049, 44100), 3);
    EXPECT_EQ(SecondsOfSamples(132300 + 22050, 44100), 4);
    EXPECT_EQ(SecondsOfSamples(100, 0), -1);
}

TEST(RawInfo, FieldsSitAtTheirOffsetsCutInsideTheirWidth) {
    MediaInfo info;
    info.infoList = "MPEG 1 Layer III,128 kbit/s,44100 Hz,Stereo";
    info.title = std::string(300, 't');
    info.artist = "Artist";
    info.year = "1999999";
    info.totalSeconds = 65;
    RawInfoRecord record = BuildRawInfo("C:\\music\\a.mp3", info);
    ASSERT_EQ(record.size(), 1085u);
    EXPECT_STREQ(record.data() + 0, "C:\\music\\a.mp3");
    EXPECT_STREQ(record.data() + 256, "MPEG 1 Layer III,128 kbit/s,44100 Hz,Stereo");
    // A width includes the NUL: 300 characters leave 127 in a field of 128, and the 6-byte year
    // keeps 5.
    EXPECT_EQ(std::string(record.data() + 512), std::string(127, 't'));
    EXPECT_STREQ(record.data() + 640, "Artist");
    EXPECT_STREQ(record.data() + 768, "");
    EXPECT_STREQ(record.data() + 1024, "19999");
    EXPECT_STREQ(record.data() + 1040, "01:05");
    // Every field ends in a NUL inside its width (offset, width).
    const std::pair<std::size_t, std::size_t> fields[] = {
        {0, 256},  {256, 256}, {512, 128}, {640, 128}, {768, 128}, {896, 128},
        {1024, 6}, {1030, 10}, {1040, 10}, {1050, 25}, {1075, 10},
    };
    for (auto [offset, width] : fields)
        EXPECT_EQ(record[offset + width - 1], '\0') << offset;
}

TEST(RawInfo, Utf8IsCutAtACharacterBoundaryAndOtherBytesAtTheWidth) {
    char field[6];
    // Five bytes fit before the NUL, but the second é fills bytes 4 and 5, so it is dropped whole.
    CopyField(field, sizeof field, "ab\xC3\xA9\xC3\xA9"); // a b é é: 6 bytes
    EXPECT_STREQ(field, "ab\xC3\xA9");
    CopyField(field, sizeof field, "ab\xE9\xE9\xE9\xE9"); // Latin-1: not UTF-8
    EXPECT_STREQ(field, "ab\xE9\xE9\xE9");
}

} // namespace
