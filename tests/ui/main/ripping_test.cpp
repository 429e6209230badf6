// Ripping end to end: the main window on the test desktop plays a stream
// from a real ICY server on 127.0.0.1 through the real vorn.exe, and "Rip
// S~tream" is switched on and off from the pop-up menu. Each title change
// closes a piece, which is tagged and moved into the station's directory;
// the refusals while ripping, stop, and the free-space check at each cut.
// The command order is checked against the scripted engine. The clock runs
// five times faster than real time.
#include "core/app_state.h"
#include "core/menu_check.h"
#include "core/text_helpers.h"
#include "core/window_message_box.h"
#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_gfx.h"
#include "platform/pm/testdesk_menu.h"
#include "player/ripping.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/temp_dir.h"
#include "tests/vorn/engine_process.h"
#include "tests/vorn/fixtures.h"
#include "tests/vorn/stream_server.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"
#include "ui/main/main_window.h"
#include "ui/main/status_display.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kPlentyFree = (4ull << 30) + (5ull << 20); // wraps to 5 MB in 32 bits

std::vector<std::string> g_songInfo; // texts set into the title display
PFNWP g_songInfoProc = nullptr;

MRESULT EXPENTRY RecordingSongInfo(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT result = g_songInfoProc(hwnd, msg, mp1, mp2);
    if (msg == WM_SETWINDOWPARAMS)
        g_songInfo.push_back(TestWindowText(hwnd));
    return result;
}

struct Tag {
    std::string title, artist, album, year, comment;
    int genre{-1};
};

// The ID3v1 tag at the end of the bytes, fields as stored (blank padded).
bool ReadTag(const std::string& bytes, Tag& tag) {
    if (bytes.size() < 128 || bytes.compare(bytes.size() - 128, 3, "TAG") != 0)
        return false;
    std::string t = bytes.substr(bytes.size() - 128);
    tag = {t.substr(3, 30), t.substr(33, 30), t.substr(63, 30),
           t.substr(93, 4), t.substr(97, 30), static_cast<unsigned char>(t[127])};
    return true;
}

std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

class RipTest : public PmTest {
  protected:
    virtual bool RealEngine() const { return true; }
    // The largest file the real engine may write (0: no limit of its own).
    virtual rlim_t EngineFileLimit() const { return 0; }
    void SetUp() override {
        PmTest::SetUp();
        // 16 000 bytes a second at 128 kbit/s: a block of 4096 bytes is a
        // quarter second of audio.
        std::string mp3 = MakeMp3(MakeTempDir("songs"), "radio", 8, {"-b", "128"});
        ASSERT_FALSE(mp3.empty());
        source.mp3 = ReadHostFile(mp3);
        source.metaint = 4096;
        songPath = PathFromHost(mp3);

        program = MakeTempDir("program");
        fs::create_directories(program + "/Rip/tmp");
        std::string dir = PathFromHost(program) + "\\";
        CopyText(appState.programDir, dir.c_str());
        CopyText(appState.ripDir, (dir + "Rip\\").c_str());
        CopyText(appState.ripTempDir, (dir + "Rip\\tmp\\").c_str());
        drive = dir[0];
        SetDriveFreeSpaceForTests(drive, kPlentyFree);

        ClockUseScaled(5);
        SetBeepSoundEnabled(false);
        ClearBeepLog();
        ASSERT_TRUE(RegisterProgramResources());
        ASSERT_TRUE(Register3DControls(hab));
        ASSERT_TRUE(RegisterSpiralClass(hab));
        ASSERT_TRUE(WinRegisterClass(hab, WC_TARVINE, MainWindow, CS_SIZEREDRAW, 0));
        ULONG flags = FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_TARVINE, "", 0, NULLHANDLE,
                                   ID_MAIN_FRAME, &client);
        ASSERT_NE(frame, NULLHANDLE);
        g_songInfo.clear();
        g_songInfoProc = WinSubclassWindow(appState.songInfoWindow.load(), RecordingSongInfo);
        WinSetWindowPos(frame, HWND_TOP, 50, 50, 600, 240, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        TestPump();
        appState.engineStarted = 1;
        appState.volumeApplied = 1;
        ripState.ripSegmentCount = 0;
        WinStartTimer(hab, client, TID_STATUS, 500);
        if (RealEngine()) {
            ASSERT_TRUE(StartEngine(vorn, {"-o", "silent"}));
            if (EngineFileLimit() > 0) {
                rlimit limit{EngineFileLimit(), EngineFileLimit()};
                ASSERT_EQ(prlimit(vorn.pid, RLIMIT_FSIZE, &limit, nullptr), 0);
            }
        }
    }
    void TearDown() override {
        if (frame) {
            WinStopTimer(hab, client, TID_STATUS);
            WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_STOP), nullptr);
            PumpUntil([] { return appState.playStarting.load() == 0; });
            WinDestroyWindow(frame);
        }
        if (vorn.pid > 0) {
            Send("*quit");
            EXPECT_EQ(WaitForExit(vorn, 10000), 0);
        }
        SetDriveFreeSpaceForTests(0, 0);
        appState.engineStarted = 0;
        appState.volumeApplied = 0;
        appState.noAutoAdvance = 1;
        appState.streamConnected = 0;
        appState.streamTitle.Set("0");
        appState.lastTrackTitle.Set("0");
        appState.nowPlaying.Clear();
        ripState.ripSegmentCount = 0;
        ClockUseReal();
        PmTest::TearDown();
    }

    // Serves the windows until ready() holds; false after 15 s real time.
    static bool PumpUntil(const std::function<bool()>& ready) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!ready()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            TestPump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        TestPump();
        return true;
    }
    // Serves the windows for a while of real time (status polls go on).
    static void PumpFor(int realMs) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
        while (std::chrono::steady_clock::now() < end) {
            TestPump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static std::uintmax_t SizeOf(const std::string& path) {
        std::error_code error;
        std::uintmax_t size = fs::file_size(path, error);
        return error ? 0 : size;
    }
    void AddEntry(const std::string& entry) {
        for (HWND box :
             {appState.playlistBox.load(), appState.pathStore.load(), appState.titleStore.load()})
            WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(entry.c_str()));
    }
    void DoubleClickRow(LONG row) {
        HWND list = appState.playlistBox.load();
        LONG height =
            LONGFROMMR(WinSendMsg(client, WM_MEASUREITEM, MPFROMSHORT(ID_PLAYLIST), nullptr));
        RECTL rect;
        WinQueryWindowRect(list, &rect);
        TestDoubleClick(list, 20, rect.yTop - row * height - height / 2);
        TestPump();
    }
    // The stream of row 0 plays and is connected.
    void ConnectStream() {
        DoubleClickRow(0);
        ASSERT_TRUE(PumpUntil([] {
            return appState.streamConnected.load() == 1 && appState.playStarting.load() == 0;
        }));
        EXPECT_EQ(appState.streamTitle.Get(), "Test Radio");
    }
    // Opens the pop-up menu as a user does; its items, submenus included.
    std::vector<TestMenuItem> OpenPopup() {
        TestClick(client, 165, 10, 2); // on the bar
        TestPump();
        std::vector<TestMenuItem> items;
        for (const TestMenuItem& item : TestMenuItems(appState.popupMenu.load())) {
            items.push_back(item);
            if (item.submenu)
                for (const TestMenuItem& inner : TestMenuItems(item.submenu))
                    items.push_back(inner);
        }
        return items;
    }
    static TestMenuItem Item(const std::vector<TestMenuItem>& items, USHORT id) {
        for (const TestMenuItem& item : items)
            if (item.id == id)
                return item;
        ADD_FAILURE() << "no item " << id;
        return {};
    }
    void PickRipStream() {
        auto items = OpenPopup();
        EXPECT_FALSE(Item(items, IDM_RIP_STREAM).disabled);
        ASSERT_TRUE(TestPickMenuItem(TestOpenMenu(), IDM_RIP_STREAM));
        ASSERT_TRUE(PumpUntil([] { return appState.playStarting.load() == 0; }));
    }
    bool Ripping() const { return IsMenuItemChecked(appState.popupMenu.load(), IDM_RIP_STREAM); }
    std::string RipText() const {
        char text[64] = {};
        WinSendMsg(appState.popupMenu.load(), MM_QUERYITEMTEXT,
                   MPFROM2SHORT(IDM_RIP_STREAM, sizeof text), MPFROMP(text));
        return text;
    }
    bool SongInfoShown(const std::string& text) const {
        return std::find(g_songInfo.begin(), g_songInfo.end(), text) != g_songInfo.end();
    }
    std::string Temp(const std::string& name) const { return program + "/Rip/tmp/" + name; }
    std::string Station(const std::string& name) const {
        return program + "/Rip/Test Radio/" + name;
    }
    std::set<std::string> Files(const std::string& dir) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The audio of the next blocks, the last one followed by the title.
    std::string Track(int blocks, const std::string& nextTitle, std::string& audio) {
        std::size_t before = source.audioSent.size();
        std::string body = NextBlocks(source, blocks - 1);
        body += NextBlock(source, IcyTitle(nextTitle));
        audio = source.audioSent.substr(before);
        return body;
    }
    std::string Intro() {
        return IcyHead(source.metaint) + NextBlock(source, IcyTitle("Intro")) +
               NextBlocks(source, 7);
    }

    IcySource source;
    std::string songPath;
    std::string program;
    char drive{0};
    EngineProcess vorn;
    StreamServer server;
    MessageBoxRecorder boxes;
    HWND frame{NULLHANDLE};
    HWND client{NULLHANDLE};
};

TEST_F(RipTest, EachTitleChangeFinishesATaggedPieceInTheStationsDirectory) {
    std::string dudAudio, audioA, audioB;
    std::string intro = Intro();
    std::string dud = Track(1, "Band A - Song A", dudAudio);
    std::string trackA = Track(3, "Band B - Why/How?", audioA);
    std::string trackB = Track(5, "Band C - Song C", audioB);
    std::string trackC = NextBlocks(source, 2);
    ASSERT_TRUE(StartServer(
        server, {{SendStep(intro), GateStep(1), SendStep(dud), GateStep(2), SendStep(trackA),
                  GateStep(3), SendStep(trackB), GateStep(4), SendStep(trackC), GateStep(5)}}));
    AddEntry(ServerUrl(server));
    AddEntry(songPath);
    ConnectStream();
    ASSERT_TRUE(PumpUntil([] { return appState.lastTrackTitle.Get() == "Intro"; }));
    EXPECT_EQ(RipText(), "Rip S~tream");

    // Switched on: the station's directory, the first piece, its name shown.
    PickRipStream();
    EXPECT_TRUE(Ripping());
    EXPECT_EQ(RipText(), "S~top Ripping");
    EXPECT_TRUE(fs::is_directory(program + "/Rip/Test Radio"));
    EXPECT_TRUE(fs::exists(Temp("dud.mp3")));
    EXPECT_TRUE(fs::exists(Temp("dud.mp3.txt")));
    EXPECT_EQ(TestWindowText(appState.songInfoWindow.load()), "Ripping -> dud.mp3");

    // The first title change throws the first piece away.
    OpenGate(server, 1);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(Temp("Band A - Song A.mp3")); }));
    ASSERT_TRUE(PumpUntil([] { return appState.playStarting.load() == 0; }));
    EXPECT_FALSE(fs::exists(Temp("dud.mp3")));
    EXPECT_FALSE(fs::exists(Temp("dud.mp3.txt")));
    EXPECT_TRUE(SongInfoShown("Ripping -> Band A - Song A.mp3"));
    EXPECT_TRUE(Files(program + "/Rip/Test Radio").empty());

    // While ripping: no file is played, no row started, and the menu keeps
    // Save List and Recall disabled.
    TestClearPointerLog();
    DoubleClickRow(1);
    auto refused = [] {
        auto log = TestPointerLog();
        return std::any_of(log.begin(), log.end(), [](const PointerRecord& r) {
            return r.resourceId == ID_POINTER_REFUSE;
        });
    };
    EXPECT_TRUE(refused());
    RequestPlayback(songPath.c_str(), -1);
    ASSERT_EQ(BeepLog().size(), 1u);
    EXPECT_EQ(BeepLog()[0].frequency, 1750u);
    EXPECT_EQ(appState.nowPlaying.Get(), ServerUrl(server));
    EXPECT_EQ(appState.streamConnected.load(), 1u);
    auto items = OpenPopup();
    EXPECT_TRUE(Item(items, IDM_SAVE_LIST).disabled);
    EXPECT_TRUE(Item(items, IDM_RECALL).disabled);
    EXPECT_TRUE(Item(items, IDM_RIP_STREAM).checked);
    EXPECT_EQ(Item(items, IDM_RIP_STREAM).text, "S~top Ripping");
    TestMenuPressKey(VK_ESC);
    TestPump();

    // Each later change tags the finished piece and moves it.
    OpenGate(server, 2);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(Station("Band A - Song A.mp3")); }));
    OpenGate(server, 3);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(Station("Band B - Why How.mp3")); }));
    ASSERT_TRUE(PumpUntil([] { return appState.playStarting.load() == 0; }));
    EXPECT_TRUE(SongInfoShown("Ripping -> Band B - Why How.mp3"));
    EXPECT_TRUE(SongInfoShown("Ripping -> Band C - Song C.mp3"));

    const struct {
        std::string name, audio, artist, title;
    } pieces[] = {{"Band A - Song A.mp3", audioA, "Band A", "Song A"},
                  {"Band B - Why How.mp3", audioB, "Band B", "Why How"}};
    long long samples[2] = {};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& p = pieces[i];
        std::string bytes = ReadHostFile(Station(p.name));
        ASSERT_EQ(bytes.size(), p.audio.size() + 128) << p.name;
        EXPECT_TRUE(bytes.compare(0, p.audio.size(), p.audio) == 0)
            << p.name << " does not hold its track's audio";
        Tag tag;
        ASSERT_TRUE(ReadTag(bytes, tag)) << p.name;
        EXPECT_EQ(tag.artist, Padded(p.artist, 30));
        EXPECT_EQ(tag.title, Padded(p.title, 30));
        EXPECT_EQ(tag.album, Padded("", 30));
        EXPECT_EQ(tag.year, Padded("", 4));
        EXPECT_EQ(tag.comment, Padded("Tarvine Ver 0.8R", 30));
        EXPECT_EQ(tag.genre, 12);
        samples[i] = DecodedSamples(bytes.substr(0, p.audio.size()));
        EXPECT_GT(samples[i], 0) << p.name << " does not decode";
        EXPECT_FALSE(fs::exists(Temp(p.name)));
        EXPECT_FALSE(fs::exists(Temp(p.name + ".txt")));
    }
    // Three blocks against five.
    EXPECT_GT(samples[1], samples[0] * 3 / 2);

    // Switched off: the piece being written stays, untagged, in tmp.
    OpenGate(server, 4);
    std::string pieceC = Temp("Band C - Song C.mp3");
    ASSERT_TRUE(PumpUntil([&] { return SizeOf(pieceC) == 2 * source.metaint; }));
    PickRipStream();
    EXPECT_FALSE(Ripping());
    EXPECT_EQ(RipText(), "Rip S~tream");
    EXPECT_EQ(ripState.ripSegmentCount.load(), 0u);
    EXPECT_EQ(ReadHostFile(pieceC).size(), 2 * source.metaint);
    EXPECT_TRUE(fs::exists(pieceC + ".txt"));
    EXPECT_EQ(Files(program + "/Rip/Test Radio"),
              (std::set<std::string>{"Band A - Song A.mp3", "Band B - Why How.mp3"}));
    EXPECT_EQ(Files(program + "/Rip/tmp"),
              (std::set<std::string>{"Band C - Song C.mp3", "Band C - Song C.mp3.txt"}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Names that come out alike never make the engine empty a piece: a piece
// takes a free name in tmp, a track called "dud" is kept, and a piece whose
// name is taken in the station's directory stays in tmp.
TEST_F(RipTest, PiecesOfTheSameNameAreKeptApart) {
    // The last title is longer than a path may be: its piece is named as
    // far as the paths allow, and ripping goes on.
    const std::string longTitle = "Long " + std::string(300, 'x');
    const struct {
        std::string title;
        int blocks;
    } tracks[] = {{"Same?", 2}, {"Same/", 3}, {"dud", 1},     {"Same?", 2},
                  {"End", 1},   {"Same?", 2}, {longTitle, 1}, {"After", 1}};
    constexpr std::size_t n = std::size(tracks);
    std::string dudAudio;
    ServerScript script = {SendStep(Intro()), GateStep(1),
                           SendStep(Track(1, tracks[0].title, dudAudio))};
    std::vector<std::string> audio(n);
    for (std::size_t i = 0; i < n; ++i) {
        script.push_back(GateStep(static_cast<int>(i) + 2));
        script.push_back(
            SendStep(Track(tracks[i].blocks, i + 1 < n ? tracks[i + 1].title : "", audio[i])));
    }
    script.push_back(GateStep(99));
    ASSERT_TRUE(StartServer(server, {script}));
    AddEntry(ServerUrl(server));
    ConnectStream();
    PickRipStream();
    // Each gate brings the audio of one track and the next title: one cut.
    for (ULONG gate = 1; gate <= n; ++gate) {
        OpenGate(server, static_cast<int>(gate));
        ASSERT_TRUE(PumpUntil([&] { return ripState.ripSegmentCount.load() == gate + 1; })) << gate;
    }
    OpenGate(server, static_cast<int>(n) + 1);
    ASSERT_TRUE(PumpUntil([&] { return SizeOf(Temp("After.mp3")) == audio[n - 1].size(); }));
    PickRipStream();
    EXPECT_FALSE(Ripping());

    std::string longName;
    for (const std::string& name : Files(program + "/Rip/Test Radio"))
        if (name.rfind("Long x", 0) == 0)
            longName = name;
    ASSERT_FALSE(longName.empty());
    EXPECT_LE(PathFromHost(Station(longName)).size(), 259u);
    EXPECT_LE(PathFromHost(Temp(longName + ".txt")).size(), 259u);
    EXPECT_EQ(longName.substr(longName.size() - 4), ".mp3");

    const struct {
        std::string path, audio;
        bool tagged;
    } pieces[] = {
        {Station("Same.mp3"), audio[0], true}, {Station("Same 2.mp3"), audio[1], true},
        {Station("dud.mp3"), audio[2], true},  {Temp("Same.mp3"), audio[3], true},
        {Station("End.mp3"), audio[4], true},  {Temp("Same 2.mp3"), audio[5], true},
        {Station(longName), audio[6], true},   {Temp("After.mp3"), audio[7], false},
    };
    for (const auto& p : pieces) {
        std::string bytes = ReadHostFile(p.path);
        ASSERT_EQ(bytes.size(), p.audio.size() + (p.tagged ? 128 : 0)) << p.path;
        EXPECT_TRUE(bytes.compare(0, p.audio.size(), p.audio) == 0) << p.path;
        Tag tag;
        EXPECT_EQ(ReadTag(bytes, tag), p.tagged) << p.path;
    }
    EXPECT_EQ(Files(program + "/Rip/Test Radio"),
              (std::set<std::string>{"Same.mp3", "Same 2.mp3", "dud.mp3", "End.mp3", longName}));
    EXPECT_EQ(Files(program + "/Rip/tmp"),
              (std::set<std::string>{"Same.mp3", "Same 2.mp3", "After.mp3", "After.mp3.txt"}));
}

// Stop ends ripping and leaves the piece in tmp; the engine records no
// more into it when a stream plays again.
TEST_F(RipTest, StopEndsRippingAndLeavesThePieceBeingWritten) {
    std::string dudAudio, audioA;
    std::string intro = Intro();
    std::string dud = Track(1, "Band A - Song A", dudAudio);
    std::string trackA = NextBlocks(source, 2);
    std::string again =
        Intro() + NextBlock(source, IcyTitle("Band Z - Later")) + NextBlocks(source, 2);
    ASSERT_TRUE(StartServer(server, {{SendStep(intro), GateStep(1), SendStep(dud), GateStep(2),
                                      SendStep(trackA), GateStep(3)},
                                     {SendStep(again), GateStep(4)}}));
    AddEntry(ServerUrl(server));
    ConnectStream();
    PickRipStream();
    OpenGate(server, 1);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(Temp("Band A - Song A.mp3")); }));
    OpenGate(server, 2);
    std::string piece = Temp("Band A - Song A.mp3");
    ASSERT_TRUE(PumpUntil([&] { return SizeOf(piece) == 2 * source.metaint; }));

    TestClearLogs();
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDB_STOP), nullptr);
    TestPump();
    EXPECT_FALSE(Ripping());
    EXPECT_EQ(RipText(), "Rip S~tream");
    EXPECT_EQ(ripState.ripSegmentCount.load(), 0u);
    EXPECT_EQ(appState.streamConnected.load(), 0u);

    // The stream again, with a new title and more audio: nothing is cut
    // and the piece keeps its size.
    ConnectStream();
    ASSERT_TRUE(WaitForReply(
        "*id3track", [](const std::string& r) { return r == "Band Z - Later"; }, 5000));
    PumpFor(400); // a few polls
    EXPECT_EQ(ReadHostFile(piece).size(), 2 * source.metaint);
    EXPECT_TRUE(fs::exists(piece + ".txt"));
    EXPECT_TRUE(Files(program + "/Rip/Test Radio").empty());
    EXPECT_EQ(Files(program + "/Rip/tmp"),
              (std::set<std::string>{"Band A - Song A.mp3", "Band A - Song A.mp3.txt"}));
}

// Below 10 MB at a cut the engine stops writing, playback stops and "Low
// Disk Space" is shown; 10 MB goes on. The check runs at the first cut too.
TEST_F(RipTest, LowDiskSpaceAtACutStopsRipping) {
    std::string dudAudio;
    std::string first = Intro();
    std::string second = Intro();
    std::string dud = Track(1, "Band A - Song A", dudAudio);
    std::string third =
        Intro() + NextBlock(source, IcyTitle("Band B - Song B")) + NextBlocks(source, 2);
    ASSERT_TRUE(StartServer(server, {{SendStep(first), GateStep(1)},
                                     {SendStep(second), GateStep(2), SendStep(dud), GateStep(3)},
                                     {SendStep(third), GateStep(4)}}));
    AddEntry(ServerUrl(server));
    auto lowDiskBoxes = [&] {
        auto log = boxes.Boxes();
        return std::count_if(log.begin(), log.end(), [&](const RecordedBox& box) {
            return box.text == "Low Disk Space" && box.caption == "Tarvine - Error" &&
                   box.kind == MessageBoxKind::Error && box.owner == client;
        });
    };

    // 9 MB at the first cut.
    ConnectStream();
    SetDriveFreeSpaceForTests(drive, 9ull << 20);
    PickRipStream();
    EXPECT_EQ(lowDiskBoxes(), 1);
    EXPECT_FALSE(Ripping());
    EXPECT_EQ(RipText(), "Rip S~tream");
    EXPECT_EQ(appState.streamConnected.load(), 0u);
    EXPECT_EQ(ripState.ripSegmentCount.load(), 0u);
    EXPECT_EQ(TestWindowText(appState.songInfoWindow.load()), "Tarvine");
    EXPECT_EQ(Send("*status info"), "");

    // 10 MB: ripping goes on, until 9 MB at the next cut.
    SetDriveFreeSpaceForTests(drive, 10ull << 20);
    ConnectStream();
    PickRipStream();
    EXPECT_TRUE(Ripping());
    EXPECT_EQ(lowDiskBoxes(), 1);
    SetDriveFreeSpaceForTests(drive, 9ull << 20);
    OpenGate(server, 2);
    ASSERT_TRUE(PumpUntil([&] { return lowDiskBoxes() == 2; }));
    EXPECT_FALSE(Ripping());
    EXPECT_EQ(RipText(), "Rip S~tream");
    EXPECT_EQ(appState.streamConnected.load(), 0u);
    EXPECT_FALSE(fs::exists(Temp("dud.mp3")));
    std::string piece = Temp("Band A - Song A.mp3");
    EXPECT_TRUE(fs::exists(piece));

    // The engine writes no more into the piece started at that cut, even
    // when a stream plays again and changes its title.
    ConnectStream();
    ASSERT_TRUE(WaitForReply(
        "*id3track", [](const std::string& r) { return r == "Band B - Song B"; }, 5000));
    PumpFor(400);
    EXPECT_EQ(SizeOf(piece), 0u);
    EXPECT_EQ(SizeOf(piece + ".txt"), 0u);
    EXPECT_EQ(lowDiskBoxes(), 2);
}

// The disk fills while a piece is written (the engine may write no file
// larger than 32 KiB): the engine ends its recording, and Tarvine stops
// ripping and playback with the low-disk message, as at a cut with too
// little space. Nothing is recorded after that.
class RipFullDiskTest : public RipTest {
  protected:
    rlim_t EngineFileLimit() const override { return 32 * 1024; }
};

TEST_F(RipFullDiskTest, AWriteFailingForWantOfSpaceStopsRippingWithTheLowDiskMessage) {
    std::string dudAudio;
    std::string intro = Intro();
    std::string dud = Track(1, "Band A - Song A", dudAudio);
    std::string overflow = NextBlocks(source, 10); // 40 KiB
    std::string later =
        Intro() + NextBlock(source, IcyTitle("Band B - Song B")) + NextBlocks(source, 2);
    ASSERT_TRUE(StartServer(server, {{SendStep(intro), GateStep(1), SendStep(dud), GateStep(2),
                                      SendStep(overflow), GateStep(3)},
                                     {SendStep(later), GateStep(4)}}));
    AddEntry(ServerUrl(server));
    auto lowDiskBoxes = [&] {
        auto log = boxes.Boxes();
        return std::count_if(log.begin(), log.end(), [&](const RecordedBox& box) {
            return box.text == "Low Disk Space" && box.caption == "Tarvine - Error" &&
                   box.kind == MessageBoxKind::Error && box.owner == client;
        });
    };

    ConnectStream();
    PickRipStream();
    ASSERT_TRUE(Ripping());
    OpenGate(server, 1);
    const std::string piece = Temp("Band A - Song A.mp3");
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(piece); }));
    ASSERT_TRUE(PumpUntil([] { return appState.playStarting.load() == 0; }));
    EXPECT_EQ(lowDiskBoxes(), 0);

    OpenGate(server, 2);
    ASSERT_TRUE(PumpUntil([&] { return lowDiskBoxes() == 1; }));
    EXPECT_FALSE(Ripping());
    EXPECT_EQ(RipText(), "Rip S~tream");
    EXPECT_EQ(appState.streamConnected.load(), 0u);
    EXPECT_EQ(ripState.ripSegmentCount.load(), 0u);
    EXPECT_EQ(TestWindowText(appState.songInfoWindow.load()), "Tarvine");
    EXPECT_EQ(Send("*status info"), "");
    EXPECT_EQ(Send("*status recording"), "");
    std::uintmax_t pieceSize = SizeOf(piece);
    EXPECT_LE(pieceSize, 32u * 1024);
    EXPECT_EQ(Files(program + "/Rip/tmp"),
              (std::set<std::string>{"Band A - Song A.mp3", "Band A - Song A.mp3.txt"}));
    EXPECT_TRUE(Files(program + "/Rip/Test Radio").empty());

    // The stream played again changes its title: no piece is cut or written.
    ConnectStream();
    ASSERT_TRUE(WaitForReply(
        "*id3track", [](const std::string& r) { return r == "Band B - Song B"; }, 5000));
    PumpFor(400);
    EXPECT_EQ(SizeOf(piece), pieceSize);
    EXPECT_EQ(Files(program + "/Rip/tmp"),
              (std::set<std::string>{"Band A - Song A.mp3", "Band A - Song A.mp3.txt"}));
    EXPECT_TRUE(Files(program + "/Rip/Test Radio").empty());
    EXPECT_EQ(lowDiskBoxes(), 1);
}

// The engine's commands in their order, against the scripted engine: on,
// off, and stop while ripping; and no title file is followed while ripping
// is off. The poll's questions (track title, recording state) are left out.
class RipCommandsTest : public RipTest {
  protected:
    bool RealEngine() const override { return false; }
    std::vector<std::string> Commands() const {
        std::vector<std::string> texts;
        for (const std::string& text : engine.CommandTexts())
            if (text != "*id3track" && text != "*status recording")
                texts.push_back(text);
        return texts;
    }
    ScriptedEngine engine;
};

TEST_F(RipCommandsTest, OnOffAndStopTellTheEngine) {
    ASSERT_TRUE(engine.Running());
    appState.streamConnected = 1;
    appState.streamTitle.Set("Some: Station");
    const std::string dud = std::string(appState.ripTempDir) + "dud.mp3";

    PickRipStream();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"*writetodisk", "*writetodisk " + dud}));
    EXPECT_TRUE(fs::is_directory(program + "/Rip/Some Station"));
    EXPECT_EQ(appState.streamTitle.Get(), "Some Station");
    EXPECT_TRUE(Ripping());

    engine.ClearLog();
    PickRipStream();
    EXPECT_EQ(Commands(), std::vector<std::string>{"*writetodisk"});
    EXPECT_FALSE(Ripping());

    PickRipStream();
    engine.ClearLog();
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDB_STOP), nullptr);
    TestPump();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"*stop ", "*writetodisk"}));
    EXPECT_FALSE(Ripping());

    // Ripping is off: a title file that grows starts nothing.
    appState.streamConnected = 1;
    engine.ClearLog();
    std::ofstream(Temp("dud.mp3.txt"), std::ios::app) << "2026-12-22T15:00:00 New Song\r\n";
    PumpFor(300);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(ripState.ripSegmentCount.load(), 0u);
    EXPECT_FALSE(engine.CommandTexts().empty()) << "the status poll ran";
}

// With the program's own message boxes, whose modal loop serves the stop
// that RipStream posts before "Low Disk Space" is answered: a rip stopped
// for lack of space stays off, and the next one starts afresh with its
// first piece.
TEST_F(RipCommandsTest, RipStoppedForLowDiskStaysOffAndTheNextStartsAfresh) {
    UseWindowMessageBoxes();
    TestScriptMessageBoxes(true);
    TestClearLogs();
    appState.streamTitle.Set("Some Station");
    CopyText(ripState.ripTitleSize, "0");
    const std::string dud = std::string(appState.ripTempDir) + "dud.mp3";
    auto boxesSaying = [](const std::string& text) {
        auto log = TestMessageBoxLog();
        return std::count_if(log.begin(), log.end(), [&](const MessageBoxRecord& box) {
            return box.text == text && box.caption == "Tarvine - Error";
        });
    };

    // At the first cut.
    SetDriveFreeSpaceForTests(drive, 9ull << 20);
    appState.streamConnected = 1;
    PickRipStream();
    EXPECT_EQ(boxesSaying("Low Disk Space"), 1);
    EXPECT_FALSE(Ripping());
    EXPECT_EQ(RipText(), "Rip S~tream");
    EXPECT_EQ(ripState.ripSegmentCount.load(), 0u);

    // At a later cut: the engine has written the first title line.
    SetDriveFreeSpaceForTests(drive, kPlentyFree);
    appState.streamConnected = 1;
    PickRipStream();
    ASSERT_TRUE(Ripping());
    SetDriveFreeSpaceForTests(drive, 9ull << 20);
    std::ofstream(Temp("dud.mp3.txt"), std::ios::app) << "2026-12-22T15:00:00 New Song\r\n";
    ASSERT_TRUE(PumpUntil([&] { return boxesSaying("Low Disk Space") == 2; }));
    ASSERT_TRUE(PumpUntil([] { return appState.playStarting.load() == 0; }));
    EXPECT_FALSE(Ripping());
    EXPECT_EQ(ripState.ripSegmentCount.load(), 0u);

    // The stream plays again (not started by a double-click, which would
    // start the count anew anyway) and ripping is switched on: piece one.
    SetDriveFreeSpaceForTests(drive, kPlentyFree);
    appState.streamConnected = 1;
    engine.ClearLog();
    PickRipStream();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"*writetodisk", "*writetodisk " + dud}));
    EXPECT_TRUE(Ripping());
    EXPECT_EQ(boxesSaying("Low Disk Space"), 2);
    EXPECT_EQ(boxesSaying("Failed to open file."), 0);
    TestScriptMessageBoxes(false);
}

// A message box of the program, as seen by the window it stops: served by
// the test while it is "open", so timers go on as in a box's modal loop.
std::function<void(const std::string& text)> g_whileBoxShown;

ULONG ServedBox(HWND, PCSZ text, PCSZ, MessageBoxKind) {
    if (g_whileBoxShown)
        g_whileBoxShown(text ? text : "");
    return MBID_OK;
}

// The status poll goes on while a cut shows a box ("Drive access error."
// at each cut when the program's drive cannot be asked). A title file that
// grows meanwhile is cut once the box is answered, not inside the cut, which
// would count the finished piece as the first one and delete it.
TEST_F(RipCommandsTest, TitleFileGrowingWhileACutShowsABoxIsCutAfterIt) {
    std::vector<DriveMapping> saved = QueryDriveMap();
    char spare = 0;
    for (char letter = 'Z'; letter > 'C' && !spare; --letter)
        if (std::none_of(saved.begin(), saved.end(),
                         [&](const DriveMapping& d) { return d.letter == letter; }))
            spare = letter;
    ASSERT_NE(spare, 0);
    std::vector<DriveMapping> map = saved;
    map.push_back(DriveMapping{spare, program + "/gone", "", ""});
    std::sort(map.begin(), map.end(),
              [](const DriveMapping& a, const DriveMapping& b) { return a.letter < b.letter; });
    SetDriveMap(map);
    struct Restore {
        std::vector<DriveMapping> map;
        MessageBoxSink sink;
        ~Restore() {
            SetMessageBoxSink(sink);
            g_whileBoxShown = nullptr;
            SetDriveMap(map);
        }
    } restore{saved, SetMessageBoxSink(ServedBox)};
    CopyText(appState.programDir, (std::string(1, spare) + ":\\").c_str());
    CopyText(ripState.ripTitleSize, "0");
    appState.streamConnected = 1;
    appState.streamTitle.Set("Some Station");

    int driveBoxes = 0;
    std::vector<std::string> duringBox;
    g_whileBoxShown = [&](const std::string& text) {
        if (text != "Drive access error." || ++driveBoxes != 2)
            return;
        // The engine records the new piece and the next title comes.
        std::string piece, titles;
        ASSERT_EQ(PathToHost(ripState.ripFile, piece), static_cast<APIRET>(NO_ERROR));
        ASSERT_EQ(PathToHost(ripState.ripTitleFile, titles), static_cast<APIRET>(NO_ERROR));
        WriteHostFile(piece, "audio of the first song");
        std::ofstream(titles, std::ios::binary | std::ios::app)
            << "2026-12-22T15:03:00 Second Song Longer\r\n";
        engine.ClearLog();
        PumpFor(600); // several status polls
        duringBox = Commands();
    };

    PickRipStream();
    ASSERT_TRUE(Ripping());
    EXPECT_EQ(driveBoxes, 1);
    std::ofstream(Temp("dud.mp3.txt"), std::ios::binary | std::ios::app)
        << "2026-12-22T15:00:00 First Song\r\n";
    const std::string finished = program + "/Rip/Some Station/First Song.mp3";
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(finished); }));
    ASSERT_TRUE(PumpUntil([] { return appState.playStarting.load() == 0; }));
    EXPECT_EQ(ReadHostFile(finished).rfind("audio of the first song", 0), 0u);
    EXPECT_TRUE(duringBox.empty()) << testing::PrintToString(duringBox);
    EXPECT_EQ(ripState.ripSegmentCount.load(), 3u);
    EXPECT_EQ(driveBoxes, 3);
    EXPECT_EQ(std::string(ripState.ripFile),
              std::string(appState.ripTempDir) + "Second Song Longer.mp3");
}

} // namespace
