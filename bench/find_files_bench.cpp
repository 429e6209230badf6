// The drive search over a generated tree of 5,000 directories of 20 files
// (half of them MP3 files of real MPEG frames with an ID3v1 tag) into the
// shown nine-column search list, with and without tag reading, against
// references timed in the same run on the same tree: `find -iname '*.mp3'`
// for the plain search and a walk that reads the last 128 bytes of each MP3
// for the tag search. Each search runs in a child process of its own; every
// figure is the median of several rounds with the fastest and slowest beside.
#include "bench/bench_stats.h"
#include "bench/song_tree.h"
#include "platform/dos/drives.h"
#include "platform/mclb/mclb.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "playlist/find_files.h"
#include "playlist/search_state.h"
#include "resources/mp3dlg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 5;

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IDM_FIND_LISTED) {
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// One drive search of X:\ into a fresh shown list; writes its seconds to fd.
int RunSearch(const std::string& root, bool readTags, int resultFd) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    SetDriveMap({DriveMapping{'C', "/", "", ""}, DriveMapping{'X', root, "", ""}});
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "BenchSearchClient", ClientProc, 0, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "BenchSearchClient",
                                    "Tarvine - Search/Edit", 0, NULLHANDLE, 1, &client);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 800, 500, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    MclbRegisterClasses(hab);
    static const ULONG widths[9] = {15, 5, 6, 10, 10, 5, 5, 5, 3};
    MCLBINFO info;
    info.ulColumns = 9;
    info.pszTitles = "Song\002Location\002Size\002Title\002Artist\002Album\002Year\002Genre"
                     "\002Comment";
    info.pulInitSizes = widths;
    info.chSeparator = '\x02';
    HWND list = WinCreateWindow(client, MCLB_CLASS, nullptr,
                                WS_VISIBLE | WS_TABSTOP | LS_MULTIPLESEL | LS_HORZSCROLL, 0, 0, 780,
                                460, client, HWND_TOP, ID_SEARCH_LIST, &info, nullptr);
    ReadTagsInSearch = readTags ? 1 : 0;
    auto start = std::chrono::steady_clock::now();
    StartFindFiles(client, "X:\\");
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    double seconds = Seconds(std::chrono::steady_clock::now() - start);
    LONG rows = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    if (write(resultFd, &seconds, sizeof seconds) != sizeof seconds)
        return 1;
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return rows == kFiles / 2 ? 0 : 1;
}

// The search in a child process; its seconds, or a negative value on failure.
double SearchInChild(const std::string& root, bool readTags) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2); // Qt's start-up notes
        _exit(RunSearch(root, readTags, pipeFds[1]));
    }
    close(pipeFds[1]);
    double seconds = -1;
    if (read(pipeFds[0], &seconds, sizeof seconds) != sizeof seconds)
        seconds = -1;
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void PrintRow(const char* what, const Spread& reference, const Spread& tarvine) {
    std::printf("%-22s reference %.3f s (%.3f-%.3f)   Tarvine %.3f s (%.3f-%.3f)   %.1fx\n", what,
                reference.median, reference.low, reference.high, tarvine.median, tarvine.low,
                tarvine.high, tarvine.median / reference.median);
}

} // namespace

int main(int argc, char** argv) {
    // "--profile DIR tags|plain": one search of a tree made before, in this
    // process, for a profiler.
    if (argc == 4 && std::strcmp(argv[1], "--profile") == 0) {
        int devNull = open("/dev/null", O_WRONLY);
        return RunSearch(argv[2], std::strcmp(argv[3], "tags") == 0, devNull);
    }
    if (argc == 3 && std::strcmp(argv[1], "--make-tree") == 0) {
        MakeTree(argv[2]);
        return 0;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvine_find_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string root = pattern;
    auto start = std::chrono::steady_clock::now();
    MakeTree(root);
    std::printf("tree of %d directories, %d files (%d MP3) made in %.2f s; medians of %d rounds "
                "(fastest-slowest)\n",
                kArtists * kAlbums, kFiles, kFiles / 2,
                Seconds(std::chrono::steady_clock::now() - start), kRounds);

    std::string find = "find '" + root + "' -iname '*.mp3' > /dev/null";
    std::vector<double> findTimes, walkTimes, plainTimes, tagTimes;
    int failed = 0;
    for (int round = 0; round < kRounds; ++round) {
        start = std::chrono::steady_clock::now();
        failed |= std::system(find.c_str()) != 0;
        findTimes.push_back(Seconds(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        failed |= WalkAndReadTails(root) != kFiles / 2;
        walkTimes.push_back(Seconds(std::chrono::steady_clock::now() - start));
        for (bool readTags : {false, true}) {
            double seconds = SearchInChild(root, readTags);
            failed |= seconds < 0;
            (readTags ? tagTimes : plainTimes).push_back(seconds);
        }
    }
    PrintRow("search, no tags", SpreadOf(findTimes), SpreadOf(plainTimes));
    std::printf("%-22s (reference: find -iname '*.mp3', a process of its own)\n", "");
    PrintRow("search, tag columns", SpreadOf(walkTimes), SpreadOf(tagTimes));
    std::printf("%-22s (reference: readdir walk, open and pread of each MP3's last 128 bytes)\n",
                "");
    std::filesystem::remove_all(root);
    if (failed)
        std::puts("a run failed or found the wrong number of files");
    return failed;
}
