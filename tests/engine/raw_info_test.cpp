// The "*rawinfo" record: fields at their offsets, cut at their widths, empty
// beyond the bytes received.
#include "engine/player_command.h"
#include "engine/raw_info.h"

#include "platform/dos/clock.h"
#include "tests/support/scripted_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace {

// The record's layout as documented: offset and width of each field.
struct Field {
    std::size_t offset;
    std::size_t width;
};
// Each offset is the previous offset plus the previous width, and the last field ends at 1075 + 10
// = 1085, which is kRecordSize. The tests use an entry's position here as its index into
// info.field, so the order of the table matters.
constexpr Field kFields[] = {
    {0, 256},  {256, 256}, {512, 128}, {640, 128}, {768, 128}, {896, 128},
    {1024, 6}, {1030, 10}, {1040, 10}, {1050, 25}, {1075, 10},
};
constexpr std::size_t kFieldCount = std::size(kFields);
constexpr std::size_t kRecordSize = 1085;

// A full record whose every field holds "f<index>".
std::string LabelledRecord() {
    // Starting from NUL bytes puts a terminator behind each label, so a parsed field ends right
    // after it. Labels have at most three characters and the narrowest field has six, so none
    // spills into the next field.
    std::string record(kRecordSize, '\0');
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        std::string label = "f" + std::to_string(i);
        record.replace(kFields[i].offset, label.size(), label);
    }
    return record;
}

TEST(RawInfo, HasElevenFieldsInAnEngineRecordOf1085Bytes) {
    EXPECT_EQ(RAWINFO_FIELD_COUNT, kFieldCount);
    EXPECT_EQ(RAWINFO_SIZE, kRecordSize);
}

TEST(RawInfo, FieldsSitAtTheirOffsets) {
    std::string record = LabelledRecord();
    RawInfo info = ParseRawInfo(record.data(), static_cast<ULONG>(record.size()));
    for (std::size_t i = 0; i < kFieldCount; ++i)
        EXPECT_EQ(info.field[i], "f" + std::to_string(i));
    EXPECT_TRUE(RawInfoIsComplete(info));
}

TEST(RawInfo, FieldsWithoutNulAreCutAtTheirWidth) {
    // Each field's bytes are its own letter, with no NUL anywhere: a field
    // read from a wrong offset or to a wrong width shows another letter or
    // the wrong length.
    std::string record(2048, 'z');
    // The letters run from 'a' for field 0 to 'k' for field 10, so none equals the 'z' behind the
    // record. Field 10 read one byte too far would therefore end in 'z'.
    for (std::size_t i = 0; i < kFieldCount; ++i)
        record.replace(kFields[i].offset, kFields[i].width,
                       std::string(kFields[i].width, static_cast<char>('a' + i)));
    RawInfo info = ParseRawInfo(record.data(), static_cast<ULONG>(record.size()));
    for (std::size_t i = 0; i < kFieldCount; ++i)
        EXPECT_EQ(info.field[i], std::string(kFields[i].width, static_cast<char>('a' + i))) << i;
}

TEST(RawInfo, ProgramReadsTheInformationListTheTitleAndTheFieldBehindIt) {
    std::string record = LabelledRecord();
    RawInfo info = ParseRawInfo(record.data(), static_cast<ULONG>(record.size()));
    EXPECT_EQ(info.field[RAWINFO_INFO_LIST], "f1"); // offset 256
    EXPECT_EQ(info.field[RAWINFO_TITLE], "f2");     // offset 512
    EXPECT_EQ(info.field[RAWINFO_DETAIL], "f3");    // offset 640
    // Completeness needs exactly those three.
    for (std::size_t empty : {1u, 2u, 3u}) {
        std::string cut = record;
        // One NUL at the start is enough to empty the field, although the rest of its label still
        // stands behind it.
        cut[kFields[empty].offset] = '\0';
        EXPECT_FALSE(RawInfoIsComplete(ParseRawInfo(cut.data(), static_cast<ULONG>(cut.size()))))
            << empty;
    }
    for (std::size_t empty : {0u, 4u, 10u}) {
        std::string cut = record;
        cut[kFields[empty].offset] = '\0';
        EXPECT_TRUE(RawInfoIsComplete(ParseRawInfo(cut.data(), static_cast<ULONG>(cut.size()))))
            << empty;
    }
}

TEST(RawInfo, FieldsBeyondTheBytesReceivedAreEmpty) {
    // firstEmpty is the index of the first field that got no bytes. With 300 bytes, field 1 starts
    // at 256 and gets 300 - 256 = 44; with 1080, field 10 gets 1080 - 1075 = 5, and firstEmpty 11
    // leaves the loop below nothing to check.
    const struct {
        ULONG received;
        std::size_t firstEmpty;
        std::size_t partLength; // length of the last, partly received field
    } cases[] = {
        {0, 0, 0}, {300, 2, 44}, {512, 2, 256}, {513, 3, 1}, {1080, 11, 5},
    };
    // The buffer is longer than each received count and holds no NUL, so a parser that read past
    // the count would show 'y' where an empty field is expected.
    std::string record(2048, 'y');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        RawInfo info = ParseRawInfo(record.data(), c.received);
        for (std::size_t i = c.firstEmpty; i < kFieldCount; ++i)
            EXPECT_EQ(info.field[i], "") << i;
        // With nothing received there is no field before firstEmpty, and the unsigned index 0 - 1
        // would wrap around.
        if (c.firstEmpty > 0) {
            EXPECT_EQ(info.field[c.firstEmpty - 1].size(), c.partLength);
        }
    }
    // A null record counts as empty even when the length claims 100 bytes.
    EXPECT_EQ(ParseRawInfo(nullptr, 100).field[0], "");
}

TEST(RawInfo, ShortReplyThroughTheEngineLeavesTitleAndLaterFieldsEmpty) {
    ClockUseScaled(20.0);
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    std::string full = LabelledRecord();
    // 512 bytes end exactly where field 2 begins, so fields 0 and 1 arrive whole and the title is
    // the first one missing.
    engine.Script(CMD_RAWINFO, {full.substr(0, 512)});

    char reply[ENGINE_REPLY_MAX];
    std::memset(reply, 0, sizeof reply);
    ULONG stored = 0;
    ASSERT_EQ(SendPlayerCommand(CMD_RAWINFO, reply, sizeof reply, &stored), 1u);
    ASSERT_EQ(stored, 512u);
    RawInfo info = ParseRawInfo(reply, stored);
    EXPECT_EQ(info.field[RAWINFO_INFO_LIST], "f1");
    for (std::size_t i = 2; i < kFieldCount; ++i)
        EXPECT_EQ(info.field[i], "") << i;
    EXPECT_FALSE(RawInfoIsComplete(info));

    // The same buffer now takes the full record. The title appearing here shows that its absence
    // above came from the short reply.
    engine.Script(CMD_RAWINFO, {full});
    ASSERT_EQ(SendPlayerCommand(CMD_RAWINFO, reply, sizeof reply, &stored), 1u);
    EXPECT_EQ(ParseRawInfo(reply, stored).field[RAWINFO_TITLE], "f2");
    ClockUseReal();
}

} // namespace
