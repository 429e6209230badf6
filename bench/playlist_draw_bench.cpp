// Drawing one page of the main window's owner-drawn playlist: every row's
// entry still titled by its file name, so each draw reads the file's ID3v1
// tag (the title store is set back to the file names before each draw);
// the same page once the tags' titles are known; and a page of files
// without a tag, which are read again at every draw. The files are real
// MP3 files made by lame, tagged by the program's own tag writer. Prints
// the median time per page and per row of each.
#include "bench/bench_main_window.h"
#include "core/app_state.h"
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tags/tag_writer.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"
#include "ui/main/main_window.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kDraws = 300;

namespace fs = std::filesystem;

bool Lame(const std::string& raw, const std::string& mp3) {
    std::vector<std::string> words{"lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16",
                                   "-m",   "m",       "-b", "64", raw,    mp3};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "lame", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SetItems(HWND list, const std::vector<std::string>& items) {
    WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
    for (const std::string& item : items)
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(item.c_str()));
}

// The median of kDraws draws of the whole page, in microseconds; before each
// draw the title store gets the titles given.
double MedianPageUs(const std::vector<std::string>& titles) {
    HWND list = appState.playlistBox.load();
    std::vector<double> times;
    for (int i = 0; i < kDraws; ++i) {
        SetItems(appState.titleStore.load(), titles);
        WinInvalidateRect(list, nullptr, FALSE);
        auto start = std::chrono::steady_clock::now();
        WinUpdateWindow(list);
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::nth_element(times.begin(), times.begin() + kDraws / 2, times.end());
    return times[kDraws / 2];
}

} // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string root = (fs::temp_directory_path() / "tarvine_draw_bench").string();
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root + "/silence.raw", std::ios::binary) << std::string(88200, '\0');
    if (!Lame(root + "/silence.raw", root + "/plain.mp3")) {
        std::fprintf(stderr, "playlist_draw_bench: lame failed\n");
        return 1;
    }

    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND client = NULLHANDLE;
    HWND frame = ShowBenchMainWindow(hab, 640, 480, client);
    TestPump();
    LONG rowHeight =
        LONGFROMMR(WinSendMsg(client, WM_MEASUREITEM, MPFROMSHORT(ID_PLAYLIST), nullptr));
    SWP listPos;
    WinQueryWindowPos(appState.playlistBox.load(), &listPos);
    int rows = static_cast<int>(listPos.cy / std::max<LONG>(rowHeight, 1));

    // One page of entries, and as many again below it, never drawn.
    std::vector<std::string> paths, names, tagTitles, untaggedPaths;
    for (int i = 0; i < 2 * rows; ++i) {
        std::string name = "song " + std::to_string(i) + ".mp3";
        std::string host = root + "/" + name;
        fs::copy_file(root + "/plain.mp3", host);
        std::string path = PathFromHost(host);
        std::string title = "Title " + std::to_string(i), artist = "Artist " + std::to_string(i);
        WriteEditorTag(path.c_str(), title.c_str(), artist.c_str(), "Album", "2026", "", "Ambient");
        std::string untagged = root + "/untagged " + std::to_string(i) + ".mp3";
        fs::copy_file(root + "/plain.mp3", untagged);
        paths.push_back(path);
        untaggedPaths.push_back(PathFromHost(untagged));
        names.push_back(name);
        tagTitles.push_back(artist + " - " + title);
    }
    std::vector<std::string> empty(paths.size(), "");
    SetItems(appState.playlistBox.load(), empty);
    SetItems(appState.pathStore.load(), paths);
    double reading = MedianPageUs(names);
    char first[261] = {};
    WinSendMsg(appState.titleStore.load(), LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof first),
               MPFROMP(first));
    if (tagTitles[0] != first) {
        std::fprintf(stderr, "playlist_draw_bench: the rows did not take their tags (%s)\n", first);
        return 1;
    }
    double known = MedianPageUs(tagTitles);
    SetItems(appState.pathStore.load(), untaggedPaths);
    std::vector<std::string> untaggedNames;
    for (const std::string& path : untaggedPaths)
        untaggedNames.push_back(path.substr(path.rfind('\\') + 1));
    double untagged = MedianPageUs(untaggedNames);

    std::printf("page of %d rows, median of %d draws (files in the page cache)\n", rows, kDraws);
    std::printf("each row reads its tag:   %8.1f us per page, %6.1f us per row\n", reading,
                reading / rows);
    std::printf("titles known:             %8.1f us per page, %6.1f us per row\n", known,
                known / rows);
    std::printf("files without a tag:      %8.1f us per page, %6.1f us per row\n", untagged,
                untagged / rows);
    std::printf("tag reading adds:         %8.1f us per row\n", (reading - known) / rows);
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    fs::remove_all(root);
    return 0;
}
