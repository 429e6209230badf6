// The drive search as a user meets it: the real tarvine on a private Xvfb,
// the search window opened from the bar's pop-up menu, the drive button of a
// drive holding the benchmarks' song tree clicked, timed from the click to
// the "Listing Completed." box appearing; `find -iname '*.mp3'` on the same
// tree is timed in the same run. Medians of several rounds, fastest and
// slowest beside; one program serves every round, the box closed between.
#include "bench/bench_stats.h"
#include "bench/song_tree.h"
#include "tests/desktop/tarvine_desk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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
    int titlesTop = -1;
    WaitUntil(
        [&] {
            XPicture p = x.Grab(search);
            for (int row = 0; row < p.height && titlesTop < 0; ++row)
                if (p.At(p.width / 2 - 20, row) == 0xFFFF00)
                    titlesTop = row;
            return titlesTop > 0;
        },
        10s);
    if (titlesTop < 0)
        return std::nullopt;
    int menuY = search.y + titlesTop - 10;
    std::vector<int> buttons;
    auto findButtons = [&] {
        buttons.clear();
        XPicture menuRow = x.Grab(search.x, menuY, 120, 1);
        for (int col = 0, start = -1, gap = 0; col < menuRow.width; ++col) {
            std::uint32_t rgb = menuRow.At(col, 0);
            bool ink = (rgb & 0xFF) > ((rgb >> 16) & 0xFF) + 0x40;
            gap = ink ? 0 : gap + 1;
            if (ink && start < 0)
                start = col;
            if (start >= 0 && gap >= 4) {
                buttons.push_back(search.x + (start + col - 4) / 2);
                start = -1;
            }
        }
        return buttons.size() >= 2;
    };
    WaitUntil(findButtons, 10s);
    if (buttons.size() < 2)
        return std::nullopt;
    return std::pair{buttons[1], menuY};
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
        std::vector<double> findTimes, searchTimes;
        for (int round = 0; round < kRounds && !failed; ++round) {
            auto start = std::chrono::steady_clock::now();
            failed |= std::system(find.c_str()) != 0;
            findTimes.push_back(Seconds(std::chrono::steady_clock::now() - start));
            start = std::chrono::steady_clock::now();
            x.Click(button->first, button->second);
            auto done = x.WaitMapped("Tarvine - Information", 300s);
            double seconds = Seconds(std::chrono::steady_clock::now() - start);
            if (!done) {
                std::fprintf(stderr, "no \"Listing Completed.\" box\n");
                failed = 1;
                break;
            }
            searchTimes.push_back(seconds);
            // The title bar tells the count found: kept in a picture.
            if (round == 0)
                x.GrabScreen().SavePng(std::string(DESKTOP_OUTPUT_DIR) + "/search_display.png");
            x.Click(done->CenterX(), done->y + done->height - 28);
            failed |= !x.WaitGone("Tarvine - Information");
        }
        if (!failed) {
            Spread reference = SpreadOf(findTimes), tarvine = SpreadOf(searchTimes);
            std::printf("search, no tags, click to box   reference %.3f s (%.3f-%.3f)   Tarvine "
                        "%.3f s (%.3f-%.3f)   %.1fx\n",
                        reference.median, reference.low, reference.high, tarvine.median,
                        tarvine.low, tarvine.high, tarvine.median / reference.median);
            std::printf("                                (reference: find -iname '*.mp3', a "
                        "process of its own)\npicture after the first search: %s\n",
                        DESKTOP_OUTPUT_DIR "/search_display.png");
        }
        program.Kill();
        program.WaitExit(10s);
    }
    std::filesystem::remove_all(pattern);
    if (failed)
        std::puts("a round failed");
    return failed;
}
