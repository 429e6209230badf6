// The drive search as a user meets it: the real tarvine on a private Xvfb,
// the search window opened from the bar's pop-up menu, the drive button of a
// drive holding the benchmarks' song tree clicked, timed from the click to
// the "Listing Completed." box appearing. First without tags, beside
// `find -iname '*.mp3'` on the same tree; then with "Tagdata" checked in the
// search settings (by keys, as a user can), beside a readdir walk that reads
// each MP3's last 128 bytes. References are timed in the same run. Medians
// of several rounds, fastest and slowest beside; one program serves every
// round, the box closed between.
#include "bench/bench_stats.h"
#include "bench/song_tree.h"
#include "tests/desktop/tarvine_desk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern std::string g_testRoot;

namespace {

constexpr int kRounds = 5;
constexpr int kMainRows = 4, kOptionRows = 9;
constexpr int kOptionsRow = 0, kSearchEditRow = 1;

// Options > Search/Edit from the bar's pop-up, by clicks.
bool OpenSearchWindow(XDesk& x, const XWindowInfo& bar) {
    auto [faceX, faceY] = TarvineDesk::BarFace(bar);
    x.Click(faceX, faceY, 3);
    auto main = x.WaitPopUp();
    if (!main)
        return false;
    auto [optionsX, optionsY] = MenuRow(*main, kOptionsRow, kMainRows);
    x.MoveTo(optionsX, optionsY);
    x.Click(optionsX, optionsY);
    auto sub = x.WaitPopUp({main->id});
    if (!sub)
        return false;
    auto [rowX, rowY] = MenuRow(*sub, kSearchEditRow, kOptionRows);
    x.MoveTo(rowX, rowY);
    x.Click(rowX, rowY);
    return x.WaitNoPopUp();
}

// The screen point of the second drive button (D:) of the search window:
// its blue letter at the menu bar's left end, above the yellow titles.
std::optional<std::pair<int, int>> DriveButtonD(XDesk& x, const XWindowInfo& search) {
    auto buttons = TarvineDesk::FindDriveButtons(x, search);
    if (!buttons)
        return std::nullopt;
    return std::pair{buttons->x[1], buttons->y};
}

// The box that ends a search, looked for more often than WaitMapped does,
// so the time read is close to when it appeared.
std::optional<XWindowInfo> WaitBox(XDesk& x, std::chrono::seconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto box = x.Mapped("Tarvine - Information"))
            return box;
        if (std::chrono::steady_clock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(1ms);
    }
}

// Options > Settings from the search window's menu bar, by a click and its
// key; in the dialog Tab moves from the sort list over the direction to
// "Tagdata", Space checks it and Enter is OK.
bool CheckTagdata(XDesk& x, const XWindowInfo& search) {
    XPicture p = x.Grab(search.x, search.y, search.width, 80);
    int column = search.width - 30, optionsY = -1;
    for (int row = 0; row < p.height && optionsY < 0;) {
        int start = row;
        while (row < p.height && p.At(column, row) == p.At(column, start))
            ++row;
        if (row - start >= 8 && p.At(column, start) != p.At(column, 0))
            optionsY = row + 10;
    }
    if (optionsY < 0)
        return false;
    x.Click(search.x + search.width - 40, search.y + optionsY);
    if (!x.WaitPopUp())
        return false;
    x.Key("t");
    auto settings = x.WaitMapped("Search Settings");
    if (!settings || !x.WaitKeyboard(*settings))
        return false;
    for (const char* key : {"Tab", "Tab", "space", "Return"})
        x.Key(key);
    return x.WaitGone("Search Settings");
}

void SetUpEnvironment(const std::string& root) {
    g_testRoot = root;
    for (const char* dir : {"home", "config", "data", "cache", "runtime", "tmp"})
        std::filesystem::create_directories(root + "/" + dir);
    std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
}

} // namespace

int main() {
    std::filesystem::create_directories(DESKTOP_OUTPUT_DIR);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarvine_search_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    SetUpEnvironment(pattern);
    int failed = 0;
    {
        TarvineDesk desk(false, true);
        if (!desk.Ok() || !desk.InstallProgram() || !desk.WriteSettings("")) {
            std::fprintf(stderr, "no desktop: %s\n", desk.Error().c_str());
            return 1;
        }
        MakeTree(desk.DriveD());
        std::printf("tree of %d directories, %d files (%d MP3) on D:; %d rounds, medians "
                    "(fastest-slowest)\n",
                    kArtists * kAlbums, kFiles, kFiles / 2, kRounds);
        Process program = desk.StartTarvine();
        XDesk& x = desk.Desk();
        auto bar = desk.WaitBar();
        if (!bar || !x.WaitGone("Product Information") || !(bar = desk.WaitBar()) ||
            !OpenSearchWindow(x, *bar)) {
            std::fprintf(stderr, "the search window did not open\n");
            return 1;
        }
        auto search = x.WaitMapped("Tarvine - Search/Edit");
        auto button = search ? DriveButtonD(x, *search) : std::nullopt;
        if (!button) {
            x.GrabScreen().SavePng(pattern + "-failed.png");
            std::fprintf(stderr, "no drive buttons in the search window (%s-failed.png)\n",
                         pattern.c_str());
            return 1;
        }
        std::string find = "find '" + desk.DriveD() + "' -iname '*.mp3' > /dev/null";
        // Rounds of one kind: the reference, then the search by its button.
        auto rounds = [&](auto reference, const char* picture, Spread& referenceTimes,
                          Spread& searchTimes) {
            std::vector<double> referenceRounds, searchRounds;
            for (int round = 0; round < kRounds && !failed; ++round) {
                auto start = std::chrono::steady_clock::now();
                failed |= !reference();
                referenceRounds.push_back(Seconds(std::chrono::steady_clock::now() - start));
                start = std::chrono::steady_clock::now();
                x.Click(button->first, button->second);
                auto done = WaitBox(x, 300s);
                double seconds = Seconds(std::chrono::steady_clock::now() - start);
                if (!done) {
                    std::fprintf(stderr, "no \"Listing Completed.\" box\n");
                    failed = 1;
                    break;
                }
                searchRounds.push_back(seconds);
                // The title bar tells the count found: kept in a picture.
                if (round == 0)
                    x.GrabScreen().SavePng(std::string(DESKTOP_OUTPUT_DIR) + "/" + picture);
                x.Click(done->CenterX(), done->y + done->height - 28);
                failed |= !x.WaitGone("Tarvine - Information");
            }
            if (!failed) {
                referenceTimes = SpreadOf(referenceRounds);
                searchTimes = SpreadOf(searchRounds);
            }
        };
        Spread findTimes, plainTimes, walkTimes, tagTimes;
        rounds([&] { return std::system(find.c_str()) == 0; }, "search_display.png", findTimes,
               plainTimes);
        if (!failed && !CheckTagdata(x, *search)) {
            std::fprintf(stderr, "the search settings did not take Tagdata\n");
            failed = 1;
        }
        rounds([&] { return WalkAndReadTails(desk.DriveD()) == kFiles / 2; },
               "search_display_tags.png", walkTimes, tagTimes);
        auto print = [](const char* what, const Spread& reference, const Spread& tarvine) {
            std::printf("%-31s reference %.3f s (%.3f-%.3f)   Tarvine %.3f s (%.3f-%.3f)   %.1fx\n",
                        what, reference.median, reference.low, reference.high, tarvine.median,
                        tarvine.low, tarvine.high, tarvine.median / reference.median);
        };
        if (!failed) {
            print("search, no tags, click to box", findTimes, plainTimes);
            std::printf("%-31s (reference: find -iname '*.mp3', a process of its own)\n", "");
            print("search, tag columns", walkTimes, tagTimes);
            std::printf("%-31s (reference: readdir walk, open and pread of each MP3's last 128 "
                        "bytes)\npictures after the first searches: %s, %s\n",
                        "", DESKTOP_OUTPUT_DIR "/search_display.png",
                        DESKTOP_OUTPUT_DIR "/search_display_tags.png");
        }
        program.Kill();
        program.WaitExit(10s);
    }
    std::filesystem::remove_all(pattern);
    if (failed)
        std::puts("a round failed");
    return failed;
}
