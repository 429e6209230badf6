// The command transaction against the scripted engine: replies cut to the
// caller's buffer, no engine, a busy engine, and the exact command texts.
#include "engine/player_command.h"

#include "platform/dos/clock.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/scripted_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Clock time runs 10 times faster, so the 5000 ms wait costs half a second.
class PlayerCommandTest : public testing::Test {
  protected:
    // The scaled clock outlasts a single test, so TearDown must put the real one back for tests
    // that follow.
    void SetUp() override { ClockUseScaled(10.0); }
    void TearDown() override { ClockUseReal(); }
};

// Runs without the fixture, on the clock as it stands. The limit of 1000 ms lies well below the
// 5000 ms wait, so a call that waited for an engine would fail here.
TEST(PlayerCommandNoEngine, ReturnsZeroAtOnceAndLeavesTheBuffer) {
    MessageBoxRecorder boxes;
    char reply[32] = "untouched";
    ULONG stored = 99;
    std::uint64_t before = ClockNowMs();
    EXPECT_EQ(SendPlayerCommand(CMD_STATUS_INFO, reply, sizeof reply, &stored), 0u);
    EXPECT_LT(ClockNowMs() - before, 1000u);
    EXPECT_STREQ(reply, "untouched");
    EXPECT_EQ(stored, 99u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PlayerCommandTest, ReplyIsCutToTheCallersCapacity) {
    const std::string reply2047 = std::string(2047, 'r') + '\0';
    // The expected count is the smallest of the reply's length, capacity - 1 and 2048. The 2048
    // bytes of reply2047 (its NUL included) give 2047 in a buffer of 2048 and 19 in one of 20; a
    // capacity of 1 has room for the NUL alone, yet the call still succeeds.
    const struct {
        std::string reply;
        ULONG capacity;
        ULONG stored;
    } cases[] = {
        {reply2047, 2048, 2047}, {reply2047, 20, 19},
        {"42", 20, 2},           {std::string(3000, 'L'), 4096, 2048}, // longer than a reply may be
        {"abc", 1, 0},
    };
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reply.size() << " bytes into " << c.capacity);
        engine.Script(CMD_PLAYTIME, {c.reply});
        // One byte more than the call is told about; its '#' must survive.
        std::vector<char> buffer(c.capacity + 1, '#');
        ULONG stored = 0;
        ASSERT_EQ(SendPlayerCommand(CMD_PLAYTIME, buffer.data(), c.capacity, &stored), 1u);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(std::strlen(buffer.data()), c.stored);
        EXPECT_EQ(std::string(buffer.data(), c.stored), c.reply.substr(0, c.stored));
        EXPECT_EQ(buffer[c.capacity], '#') << "wrote past the capacity";
    }
}

TEST_F(PlayerCommandTest, ReplyTextEndsAtItsFirstNul) {
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    // The explicit length 7 keeps the NUL and "def" in the string; without it the reply would end
    // at "abc".
    engine.Script(CMD_ID3_TRACK, {std::string("abc\0def", 7)});
    char reply[64];
    ULONG stored = 0;
    ASSERT_EQ(SendPlayerCommand(CMD_ID3_TRACK, reply, sizeof reply, &stored), 1u);
    EXPECT_STREQ(reply, "abc");
    EXPECT_EQ(stored, 7u); // the bytes behind the NUL are kept for records
}

// An empty message cannot be told from a close without one: both leave the
// buffer, which is why callers clear it first. A lone NUL is an empty text.
TEST_F(PlayerCommandTest, EmptyReplyIsNoReplyAndALoneNulIsAnEmptyText) {
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    const struct {
        ScriptedReply reply;
        BOOL result;
        const char* text;
    } cases[] = {
        {{""}, 0, "old"},
        {{"ignored", 0, false}, 0, "old"},
        {{std::string(1, '\0')}, 1, ""},
    };
    for (const auto& c : cases) {
        engine.Script(CMD_STATUS_VOLUME, c.reply);
        char reply[32] = "old";
        EXPECT_EQ(SendPlayerCommand(CMD_STATUS_VOLUME, reply, sizeof reply), c.result);
        EXPECT_STREQ(reply, c.text);
    }
    // The two calls that returned 0 also reached the engine; only their replies were missing.
    EXPECT_EQ(engine.Log().size(), 3u);
}

TEST_F(PlayerCommandTest, UnscriptedCommandsGetTheDefaultReply) {
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    char reply[32] = "old";
    // Until a default is set, an unscripted command is received but gets no usable reply, so the
    // call returns 0 and the buffer stays.
    EXPECT_EQ(SendPlayerCommand("*unknown", reply, sizeof reply), 0u);
    EXPECT_STREQ(reply, "old");
    engine.SetDefaultReply({"fallback"});
    EXPECT_EQ(SendPlayerCommand("*unknown", reply, sizeof reply), 1u);
    EXPECT_STREQ(reply, "fallback");
    // Both calls are logged, the one that failed as well.
    EXPECT_EQ(engine.CommandTexts(), std::vector<std::string>(2, "*unknown"));
}

TEST_F(PlayerCommandTest, SlowEngineIsWaitedForUpToFiveSeconds) {
    // The delays lie on either side of the 5000 ms limit. At tenfold speed they take about 0.3 s,
    // and 0.5 s for the call that gives up.
    const struct {
        ULONG delayMs;
        BOOL answered;
    } cases[] = {{3000, 1}, {7000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delayMs);
        // A new engine for each case keeps a reply that is still pending out of the next one.
        ScriptedEngine engine;
        ASSERT_TRUE(engine.Running());
        engine.Script(CMD_PLAYTIME, {"03:25", c.delayMs});
        char reply[32] = "old";
        std::uint64_t before = ClockNowMs();
        EXPECT_EQ(SendPlayerCommand(CMD_PLAYTIME, reply, sizeof reply), c.answered);
        std::uint64_t waited = ClockNowMs() - before;
        EXPECT_STREQ(reply, c.answered ? "03:25" : "old");
        if (c.answered) {
            EXPECT_GE(waited, c.delayMs);
        } else {
            EXPECT_GE(waited, ENGINE_PIPE_WAIT_MS);
            // Giving up must happen at the limit, not when the late reply would have come at 7000
            // ms.
            EXPECT_LT(waited, c.delayMs);
        }
    }
}

// A second caller that finds the engine serving another one waits for it.
TEST_F(PlayerCommandTest, BusyEngineMakesTheNextCallerWait) {
    // The first caller's delay decides the second one's fate: after 3000 ms the engine is free
    // within the second caller's 5000 ms wait, while at 7000 ms the second caller has already
    // given up.
    const struct {
        ULONG firstDelayMs;
        BOOL secondAnswered;
    } cases[] = {{3000, 1}, {7000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstDelayMs);
        ScriptedEngine engine;
        ASSERT_TRUE(engine.Running());
        engine.Script(CMD_PLAYTIME, {"slow", c.firstDelayMs});
        engine.Script(CMD_STATUS_VOLUME, {"55"});

        // The first call needs its own thread because it blocks until its reply or time-out. Its
        // result does not matter here; it only keeps the engine occupied.
        std::thread first([] {
            char reply[32];
            SendPlayerCommand(CMD_PLAYTIME, reply, sizeof reply);
        });
        // The engine is busy with the first caller once it has logged it.
        EXPECT_TRUE(engine.WaitForCommands(1));

        char reply[32] = "old";
        std::uint64_t before = ClockNowMs();
        EXPECT_EQ(SendPlayerCommand(CMD_STATUS_VOLUME, reply, sizeof reply), c.secondAnswered);
        // Taken before the join, so that the first caller's remaining time is not counted. The
        // join must come before the engine goes and before the thread object is destroyed, which
        // would end the program if it were still joinable.
        std::uint64_t waited = ClockNowMs() - before;
        first.join();
        if (c.secondAnswered) {
            EXPECT_STREQ(reply, "55");
            EXPECT_LT(waited, ENGINE_PIPE_WAIT_MS);
        } else {
            EXPECT_STREQ(reply, "old");
            EXPECT_GE(waited, ENGINE_PIPE_WAIT_MS);
        }
    }
}

TEST_F(PlayerCommandTest, CommandTextsArriveExactlyAsWritten) {
    ScriptedEngine engine;
    ASSERT_TRUE(engine.Running());
    // The command constant already ends in a blank, so the path is appended directly.
    const std::string shout = std::string(CMD_SHOUT) + "C:\\MUSIC\\a b.mp3";
    const std::string record = std::string(CMD_WRITE_TO_DISK) + "C:\\Rip\\tmp\\x.mp3";
    const std::vector<std::string> sent = {
        shout,           CMD_STATUS_INFO,      CMD_ID3_ARTIST,    CMD_PLAYTIME,
        CMD_RAWINFO,     CMD_ID3_TRACK,        CMD_STOP,          CMD_VOLUME_UP,
        CMD_VOLUME_DOWN, CMD_STATUS_VOLUME,    CMD_STATUS_OUTPUT, CMD_WRITE_TO_DISK_OFF,
        record,          CMD_STATUS_RECORDING, CMD_QUIT,
    };
    std::uint64_t before = ClockNowMs();
    // No buffer and a capacity of 0: the replies are not wanted and the results are ignored, as
    // only what the engine receives counts.
    for (const std::string& command : sent)
        SendPlayerCommand(command.c_str(), nullptr, 0);
    std::uint64_t after = ClockNowMs();

    // Written out as literals rather than with the constants, so a change to a constant shows up
    // here. The blanks at the end of "*stop ", "*vol+ " and "*vol- " are part of the text.
    const std::vector<std::string> expected = {
        "*shout C:\\MUSIC\\a b.mp3",
        "*status info",
        "*id3artist",
        "*playtime",
        "*rawinfo",
        "*id3track",
        "*stop ",
        "*vol+ ",
        "*vol- ",
        "*status volume",
        "*status output",
        "*writetodisk",
        "*writetodisk C:\\Rip\\tmp\\x.mp3",
        "*status recording",
        "*quit",
    };
    EXPECT_EQ(engine.CommandTexts(), expected);
    // Each entry's time becomes the lower bound for the next, so the log must run forward in clock
    // time from before the first call to after the last. Equal times are allowed, as commands can
    // share a millisecond.
    std::uint64_t previous = before;
    for (const ReceivedCommand& entry : engine.Log()) {
        EXPECT_GE(entry.clockMs, previous);
        EXPECT_LE(entry.clockMs, after);
        previous = entry.clockMs;
    }
}

} // namespace
