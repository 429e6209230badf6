// Radio streams from HTTP servers on 127.0.0.1 through the whole program and
// the real engine, on a clock ten times faster than real time: a station
// that accepts and sends nothing ends in "Error: Radio Stream No Data" and
// the next entry starts; a live one shows "Connecting - " and its address,
// then the station's name, then each track title as it changes.
#include "core/app_state.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/main/program_run.h"
#include "tests/vorn/stream_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double kClockSpeed = 10.0;

bool Shows(const std::string& text) {
    return TestWindowText(appState.songInfoWindow.load()) == text;
}

TEST(ProgramRadioTest, ASilentStationGivesWayToALiveOneWhoseTitlesFollowTheStream) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    SetBeepSoundEnabled(false);
    TestScriptMessageBoxes(true);
    TestCancelUnansweredFileDialogs(true);
    TestClearLogs();
    std::string dir = MakeTempDir("tarvine");
    ASSERT_TRUE(WriteSilentEngine(dir));

    // 128 kbit/s: one 8192-byte block between metadata is half a second.
    std::string mp3 = MakeMp3(dir, "radio", 10, {"-b", "128"});
    ASSERT_FALSE(mp3.empty());
    IcySource source;
    source.mp3 = ReadHostFile(mp3);
    std::string opening = IcyHead(source.metaint, "Test Radio") + NextBlocks(source, 4);
    std::string firstSong = NextBlock(source, IcyTitle("First Song")) + NextBlocks(source, 3);
    std::string secondSong = NextBlock(source, IcyTitle("Second Tune")) + NextBlocks(source, 3);
    StreamServer live;
    ASSERT_TRUE(StartServer(live, {{SendStep(opening), GateStep(1), SendStep(firstSong),
                                    GateStep(2), SendStep(secondSong), GateStep(3)}}));
    StreamServer silent; // accepts, reads the request, sends nothing
    ASSERT_TRUE(StartServer(silent, {{GateStep(1)}}));
    std::string silentUrl = ServerUrl(silent, "/silent");
    // The part behind "#" names the station in the list; it is not sent.
    std::string liveUrl = ServerUrl(live, "/live") + "#Evening Radio";
    std::string list = dir + "/radio.lst";
    ASSERT_TRUE(WriteHostFile(list, silentUrl + "\r\n" + liveUrl + "\r\n"));
    ASSERT_TRUE(WriteProfile(dir, list, false));

    ClockUseScaled(kClockSpeed);
    std::vector<std::string> shown;
    std::vector<std::string> titleAfterFailure;
    bool ran = false;
    int result = RunProgram(
        dir,
        [&](HWND) {
            TextLog texts({appState.songInfoWindow.load()});
            ASSERT_TRUE(PumpUntil([] { return Shows("Test Radio"); }));
            ASSERT_TRUE(PumpUntil([] { return appState.streamConnected.load() == 1; }));
            EXPECT_EQ(appState.noAutoAdvance.load(), 1u); // a stream never hands over
            OpenGate(live, 1);
            ASSERT_TRUE(PumpUntil([] { return Shows("First Song"); }));
            OpenGate(live, 2);
            ASSERT_TRUE(PumpUntil([] { return Shows("Second Tune"); }));
            shown = texts.Texts(appState.songInfoWindow.load());
            TestPressKey(appState.playlistBox.load(), VK_F3);
        },
        false, &ran);
    ClockUseReal();
    TestScriptMessageBoxes(false);
    TestCancelUnansweredFileDialogs(false);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(
        InOrder(shown, {"Connecting - " + silentUrl, "Error: Radio Stream No Data",
                        "Connecting - " + liveUrl, "Test Radio", "First Song", "Second Tune"}))
        << testing::PrintToString(shown);
    ASSERT_EQ(RequestCount(silent), 1u);
    EXPECT_NE(Request(silent, 0).find("GET /silent"), std::string::npos);
    ASSERT_EQ(RequestCount(live), 1u);
    EXPECT_NE(Request(live, 0).find("GET /live HTTP"), std::string::npos);
    EXPECT_NE(Request(live, 0).find("Icy-MetaData: 1"), std::string::npos);
    for (const MessageBoxRecord& box : TestMessageBoxLog())
        ADD_FAILURE() << box.text;
}

} // namespace
