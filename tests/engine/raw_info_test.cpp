// The "*rawinfo" record: fields at their offsets, cut at their widths, empty
// beyond the bytes received.
#include "engine/player_command.h"
#include "engine/raw_info.h"

#include "platform/dos/clock.h"
#include "tests/support/scripted_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A full record whose every field holds "f<index>".
std::string LabelledRecord() {
    std::string record(1085, '\0');
    for (std::size_t i = 0; i < RAWINFO_FIELD_COUNT; ++i) {
        std::string label = "f" + std::to_string(i);
        record.replace(RAWINFO_FIELDS[i].offset, label.size(), label);
    }
    return record;
}

TEST(RawInfo, FieldsSitAtTheirOffsets) {
    std::string record = LabelledRecord();
    RawInfo info = ParseRawInfo(record.data(), static_cast<ULONG>(record.size()));
    for (std::size_t i = 0; i < RAWINFO_FIELD_COUNT; ++i)
        EXPECT_EQ(info.field[i], "f" + std::to_string(i));
    EXPECT_TRUE(RawInfoIsComplete(info));
}

TEST(RawInfo, FieldsWithoutNulAreCutAtTheirWidth) {
    std::string record(2048, 'x');
    RawInfo info = ParseRawInfo(record.data(), static_cast<ULONG>(record.size()));
    for (std::size_t i = 0; i < RAWINFO_FIELD_COUNT; ++i)
        EXPECT_EQ(info.field[i].size(), RAWINFO_FIELDS[i].width) << i;
}

TEST(RawInfo, FieldsBeyondTheBytesReceivedAreEmpty) {
    const struct {
        ULONG received;
        std::size_t firstEmpty;
        std::size_t partLength; // length of the last, partly received field
    } cases[] = {
        {0, 0, 0}, {300, 2, 44}, {512, 2, 256}, {513, 3, 1}, {1080, 11, 5},
    };
    std::string record(2048, 'y');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        RawInfo info = ParseRawInfo(record.data(), c.received);
        for (std::size_t i = c.firstEmpty; i < RAWINFO_FIELD_COUNT; ++i)
            EXPECT_EQ(info.field[i], "") << i;
        if (c.firstEmpty > 0) {
            EXPECT_EQ(info.field[c.firstEmpty - 1].size(), c.partLength);
        }
    }
    EXPECT_EQ(ParseRawInfo(nullptr, 100).field[0], "");
}

TEST(RawInfo, ShortReplyThroughTheEngineLeavesTitleAndLaterFieldsEmpty) {
    ClockUseScaled(20.0);
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    std::string full = LabelledRecord();
    engine.Script(CMD_RAWINFO, {full.substr(0, 512)});

    char reply[ENGINE_REPLY_MAX];
    std::memset(reply, 0, sizeof reply);
    ULONG stored = 0;
    ASSERT_EQ(SendPlayerCommand(CMD_RAWINFO, reply, sizeof reply, &stored), 1u);
    ASSERT_EQ(stored, 512u);
    RawInfo info = ParseRawInfo(reply, stored);
    EXPECT_EQ(info.field[RAWINFO_INFO_LIST], "f1");
    for (std::size_t i = RAWINFO_TITLE; i < RAWINFO_FIELD_COUNT; ++i)
        EXPECT_EQ(info.field[i], "") << i;
    EXPECT_FALSE(RawInfoIsComplete(info));

    engine.Script(CMD_RAWINFO, {full});
    ASSERT_EQ(SendPlayerCommand(CMD_RAWINFO, reply, sizeof reply, &stored), 1u);
    EXPECT_EQ(ParseRawInfo(reply, stored).field[RAWINFO_TITLE], "f2");
    ClockUseReal();
}

} // namespace
