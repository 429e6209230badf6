// Reading a 100,000-entry list file into the main playlist through the
// reading thread, into the lists of the program's own main window, shown on
// the offscreen desktop; the fixed waits pass on the stepped clock. Beside
// it, a plain read-and-split of the same file into two string vectors.
// Prints the median and spread of the rounds, and the resident memory the
// three lists take per entry above the file's own text.
#include "bench/bench_main_window.h"
#include "bench/bench_stats.h"
#include "core/app_state.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "playlist/list_read.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/support/sleep_stepper.h"
#include "ui/controls/spiral.h"
#include "ui/controls/three_d.h"
#include "ui/main/main_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 100000;
constexpr int kRounds = 7;

// The procedures that the two subclassing calls in main replace. Both must be set before messages
// are dispatched, since the procedures below forward to them without a check.
PFNWP g_mainClientProc = nullptr;
PFNWP g_playlistProc = nullptr;
int g_playlistPaints = 0;

MRESULT EXPENTRY CountingPlaylistProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT)
        ++g_playlistPaints;
    return g_playlistProc(hwnd, msg, mp1, mp2);
}

// The list-loaded command ends a round here instead of starting playback.
MRESULT EXPENTRY BenchClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // WM_QUIT makes WinGetMsg return FALSE, and that is how the loop in main gets out. Every other
    // message goes on to the program's own client procedure.
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IDM_LIST_LOADED) {
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    }
    return g_mainClientProc(hwnd, msg, mp1, mp2);
}

// Takes the figure from a line such as "VmRSS:    5120 kB": the offset 6 skips the label, and atol
// passes over the blanks and stops before the unit, giving 5120. Without such a line the result is
// 0.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Read every line, cut its line end, keep it and the name behind its last
// backslash.
void PlainReadAndSplit(const std::string& hostPath, std::vector<std::string>& paths,
                       std::vector<std::string>& names) {
    // Clearing keeps the vectors' capacity, so rounds after the first do not pay for growing them
    // again.
    paths.clear();
    names.clear();
    std::FILE* file = std::fopen(hostPath.c_str(), "r");
    if (!file)
        return;
    // fgets puts at most 261 characters in here, and a longer line would count as two entries. The
    // longest line main writes has 44 with its line end.
    char line[262];
    while (std::fgets(line, sizeof line, file)) {
        // Stops at the first CR or LF, or at the end of the text, so a last line without a line
        // end is kept whole.
        std::size_t length = std::strcspn(line, "\r\n");
        line[length] = '\0';
        if (length == 0)
            continue;
        // "D:\music\artist 5\album\track   5.mp3" gives "track   5.mp3"; a line without a
        // backslash is its own name.
        const char* slash = std::strrchr(line, '\\');
        paths.emplace_back(line, length);
        names.emplace_back(slash ? slash + 1 : line);
    }
    std::fclose(file);
}

void InsertAtEnd(HWND list, const char* text) {
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<SHORT>(LIT_END)),
               MPFROMP(const_cast<char*>(text)));
}

LONG ItemCount(HWND list) {
    return LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
}

// With 100,000 entries a median of 0.5 s prints as 5.00 us per entry.
void PrintSpread(const char* name, const std::vector<double>& seconds) {
    Spread s = SpreadOf(seconds);
    std::printf("%-38s %.3f s (%.3f-%.3f), %.2f us per entry\n", name, s.median, s.low, s.high,
                s.median * 1e6 / kEntries);
}

} // namespace

int main() {
    // The last argument 0 leaves a platform chosen in the environment alone, while XDG_RUNTIME_DIR
    // below is replaced in any case. Both are set before WinInitialize.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A writable array, because mkdtemp puts the real name in place of the X's.
    char base[] = "/tmp/tarvine-list-bench-XXXXXX";
    if (!mkdtemp(base))
        return 1;
    const std::string root = base;
    std::filesystem::create_directories(root + "/runtime");
    std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    const std::string hostList = root + "/big.lst";
    {
        // The block closes the stream, so the whole text is in the file before its size is taken.
        std::ofstream out(hostList, std::ios::binary);
        // Artists repeat after 97: entry 100 is "D:\music\artist 3\album\track   100.mp3". The MP3
        // files themselves are not created.
        for (int i = 0; i < kEntries; ++i)
            out << "D:\\music\\artist " << i % 97 << "\\album\\track   " << i << ".mp3\r\n";
    }
    const auto fileBytes = static_cast<double>(std::filesystem::file_size(hostList));
    // Drive D: is the temporary directory, so "D:\big.lst" below names the file just written.
    SetDriveMap({DriveMapping{'D', root, "", ""}});

    // The main window as the program makes it, shown.
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND client = NULLHANDLE;
    HWND frame = ShowBenchMainWindow(hab, 960, 560, client);
    g_mainClientProc = WinSubclassWindow(client, BenchClientProc);
    g_playlistProc = WinSubclassWindow(appState.playlistBox.load(), CountingPlaylistProc);
    TestPump();
    // Stays true only if the playlist and the frame are visible and the path and title stores are
    // not. The result is printed with the figures, as a hidden playlist would not have the same
    // painting to do.
    bool shown = true;
    for (HWND list : {appState.playlistBox.load(), appState.pathStore.load(),
                      appState.titleStore.load(), frame})
        shown = shown && WinIsWindowVisible(list) == (list != appState.pathStore.load() &&
                                                      list != appState.titleStore.load());

    ClockUseStepped();
    // Drops the paints of the window's first showing.
    g_playlistPaints = 0;
    std::vector<double> readTimes;
    long readKb = 0;
    LONG counts[3] = {0, 0, 0};
    {
        // Lives for exactly the reading rounds; the block ends it before the other measurements
        // start.
        SleepStepper stepper(500);
        for (int round = 0; round < kRounds; ++round) {
            appState.firstListLoaded = 0;
            long before = ResidentKb();
            auto start = std::chrono::steady_clock::now();
            StartListRead("D:\\big.lst");
            QMSG qmsg;
            // The lists belong to this thread, so messages the reading thread sends them are
            // handled only while this loop is fetching. The time therefore covers the reading, the
            // insertions and the painting in between.
            while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
                WinDispatchMsg(hab, &qmsg);
            readTimes.push_back(Seconds(std::chrono::steady_clock::now() - start));
            // Only the first round starts from lists this bench has not yet filled; later ones
            // begin with a full set of items, and their growth would not show what a set costs.
            if (round == 0)
                readKb = ResidentKb() - before;
            // Overwritten each round, so the last one is printed. Lists that were added to and not
            // replaced would show 700,000 here instead of 100,000.
            counts[0] = ItemCount(appState.playlistBox.load());
            counts[1] = ItemCount(appState.pathStore.load());
            counts[2] = ItemCount(appState.titleStore.load());
        }
    }

    // Taken now because the direct insertions further down go into the same playlist and may paint
    // it too.
    int readPaints = g_playlistPaints;

    // The reference, while the lists still hold their items: memory of its
    // first round, time of every round.
    std::vector<double> plainTimes;
    std::vector<std::string> paths, names;
    long plainBefore = ResidentKb();
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        PlainReadAndSplit(hostList, paths, names);
        plainTimes.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    // Read while both vectors still hold their strings. Each round clears them first, so this is
    // the memory of one set, not of seven.
    long plainKb = ResidentKb() - plainBefore;
    std::size_t plainCount = paths.size();
    paths.clear();
    // clear alone would keep the storage allocated.
    paths.shrink_to_fit();
    names.clear();
    names.shrink_to_fit();

    // The same insertions made on the window's own thread (direct calls, no
    // thread in between), from texts made beforehand.
    std::vector<double> directTimes;
    {
        std::vector<std::string> texts, titles;
        PlainReadAndSplit(hostList, texts, titles);
        for (int round = 0; round < kRounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            // Emptying the lists is part of the timed work; the first round removes what the
            // reading thread left.
            for (HWND list : {appState.playlistBox.load(), appState.pathStore.load(),
                              appState.titleStore.load()})
                WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
            // Item i of the three lists together is one entry. Path and title go in first, so they
            // are there when the playlist gets its row, whose own text is empty.
            for (std::size_t i = 0; i < texts.size(); ++i) {
                InsertAtEnd(appState.pathStore.load(), texts[i].c_str());
                InsertAtEnd(appState.titleStore.load(), titles[i].c_str());
                InsertAtEnd(appState.playlistBox.load(), "");
            }
            directTimes.push_back(Seconds(std::chrono::steady_clock::now() - start));
        }
    }

    std::printf("%d entries, %.0f bytes of text per entry; %d rounds; playlist %s\n", kEntries,
                fileBytes / kEntries, kRounds, shown ? "shown, stores hidden" : "NOT SHOWN");
    std::printf("entries read into the three lists: %ld %ld %ld (plain read: %zu)\n",
                static_cast<long>(counts[0]), static_cast<long>(counts[1]),
                static_cast<long>(counts[2]), plainCount);
    PrintSpread("reading thread into the main window:", readTimes);
    std::printf("  rounds:");
    for (double seconds : readTimes)
        std::printf(" %.3f", seconds);
    std::printf("\n");
    std::printf("  playlist painted %.1f times a round\n",
                static_cast<double>(readPaints) / kRounds);
    PrintSpread("the insertions on the window's thread:", directTimes);
    PrintSpread("plain read-and-split:", plainTimes);
    // For example, 20480 kB is 20,971,520 bytes, or 210 B per entry; with 4,200,000 bytes of file
    // text, 168 B of that lie above the text. The text counted includes the line ends.
    std::printf("resident memory, three lists:   %6ld kB, %4.0f B per entry, %4.0f B above the "
                "text\n",
                readKb, readKb * 1024.0 / kEntries, (readKb * 1024.0 - fileBytes) / kEntries);
    std::printf("resident memory, plain vectors: %6ld kB, %4.0f B per entry, %4.0f B above the "
                "text\n",
                plainKb, plainKb * 1024.0 / kEntries, (plainKb * 1024.0 - fileBytes) / kEntries);
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    std::filesystem::remove_all(root);
    return 0;
}
