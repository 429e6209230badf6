// 100,000 rows of nine columns inserted sorted by a column into a shown
// multi-column list, from the window's thread and from a worker thread as
// the search does, against the same rows appended to a plain list box.
// Prints the time and the heap the filled list holds, per row.
#include "bench/bench_stats.h"
#include "platform/mclb/mclb.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds one fixed set of rows and feeds it to a fresh list for each entry of a table in main,
// which names the kind of list, the insert position or sort, and the inserting thread. Fill does
// the inserting and measures time and heap growth, and Print divides both by kRows. The rows are
// made once, before the first run, so their own memory stays out of the figures.
int kRows = 100000; // or the first argument
constexpr char kSep = '\x02';

// Heap bytes in use: what the lists hold while they live.
double HeapBytes() {
    return static_cast<double>(mallinfo2().uordblks);
}

// Rows shaped like the search list's: song, location, size and tag texts.
std::vector<std::string> MakeRows() {
    // The fixed seed gives the same rows on every run of the program, so runs can be compared.
    std::mt19937 random(7);
    std::vector<std::string> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // One number drives all the varying fields. With n = 12345 the song is "track 12345.mp3",
        // the location "D:\music\artist 26\album 8\", the size "3346,745" and the year 2005. The
        // song and the eight fields joined below make nine columns.
        unsigned n = random();
        std::string size = std::to_string(n % 9000 + 1) + "," + std::to_string(100 + n % 900);
        std::string row = "track " + std::to_string(n % 1000003) + ".mp3";
        for (const std::string& field :
             {"D:\\music\\artist " + std::to_string(n % 97) + "\\album " + std::to_string(n % 13) +
                  "\\",
              size, "Title " + std::to_string(n % 5003), "Artist " + std::to_string(n % 97),
              "Album " + std::to_string(n % 389), std::to_string(1960 + n % 60),
              std::string("Rock"), std::string("ripped")})
            row += kSep + field;
        rows.push_back(std::move(row));
    }
    return rows;
}

HWND MakeMclb(HWND parent) {
    static const ULONG kWidths[9] = {15, 5, 6, 10, 10, 5, 5, 5, 3};
    std::string titles = "Song\x02Location\x02Size\x02Title\x02Artist\x02Album\x02Year\x02Genre"
                         "\x02"
                         "Comment";
    MCLBINFO info;
    info.ulColumns = 9;
    info.pszTitles = titles.c_str();
    info.pulInitSizes = kWidths;
    info.chSeparator = kSep;
    return WinCreateWindow(parent, MCLB_CLASS, nullptr, WS_VISIBLE | LS_MULTIPLESEL, 0, 0, 1000,
                           600, parent, HWND_TOP, 1819, &info, nullptr);
}

struct Figures {
    double seconds{0};
    double bytes{0};
};

// Inserts the rows with one LM_INSERTITEM each, sent directly or from a worker thread. The heap is
// read first, so the empty list is not counted, only what filling it adds.
Figures Fill(HWND list, const std::vector<std::string>& rows, MPARAM how, bool fromWorker,
             HAB hab) {
    double before = HeapBytes();
    auto start = std::chrono::steady_clock::now();
    auto insert = [&] {
        for (const std::string& row : rows)
            WinSendMsg(list, LM_INSERTITEM, how, MPFROMP(row.c_str()));
    };
    if (fromWorker) {
        HWND target = list;
        std::thread worker([&] {
            // A thread needs its own anchor block and message queue before it can send window
            // messages.
            HAB wHab = WinInitialize(0);
            HMQ wHmq = WinCreateMsgQueue(wHab, 0);
            insert();
            // Posted after the last insert, this ends the WinGetMsg loop of the window's thread,
            // which can then join the worker.
            WinPostMsg(target, WM_QUIT, nullptr, nullptr);
            WinDestroyMsgQueue(wHmq);
            WinTerminate(wHab);
        });
        QMSG qmsg;
        // The window's thread must keep taking messages here: each insert the worker sends is
        // carried out on this thread, and the worker waits for it. Joining first would block both.
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &qmsg);
        worker.join();
    } else {
        insert();
    }
    QMSG qmsg;
    // Work that the inserts left in the queue is done before the clock is read, so it counts
    // towards the time.
    while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab, &qmsg);
    // Braced initialisers are evaluated from left to right, so the clock is read before the heap
    // and the heap query is not timed.
    return Figures{Seconds(std::chrono::steady_clock::now() - start), HeapBytes() - before};
}

void Print(const char* what, const Figures& f) {
    // For example, 0.5 s for 100,000 rows prints as 5.00 us/row.
    std::printf("%-48s %8.3f s  %6.2f us/row  %7.1f bytes/row\n", what, f.seconds,
                f.seconds * 1e6 / kRows, f.bytes / kRows);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        kRows = std::atoi(argv[1]);
    // Without buffering, each result shows as soon as its run is done.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // The last argument 0 keeps a platform that the user has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    MclbRegisterClasses(hab);
    WinRegisterClass(hab, "BenchOwner", WinDefWindowProc, 0, 0);
    HWND owner = WinCreateWindow(HWND_DESKTOP, "BenchOwner", "", WS_VISIBLE, 0, 0, 1000, 600, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
    std::vector<std::string> rows = MakeRows();
    const MPARAM ascending = MPFROM2SHORT(static_cast<USHORT>(LIT_SORTASCENDING), 1);
    // The second number is the column to sort by, counted from 1: 3 is Size, and 1 above is Song.
    const MPARAM bySize = MPFROM2SHORT(static_cast<USHORT>(LIT_SORTDESCENDING), 3);
    const MPARAM atEnd = MPFROMLONG(static_cast<ULONG>(LIT_END));

    struct Run {
        const char* what;
        bool mclb;
        MPARAM how;
        bool worker;
    };
    for (const Run& run :
         {Run{"plain list box, LIT_END", false, atEnd, false},
          Run{"plain list box, LIT_END, worker thread", false, atEnd, true},
          Run{"MCLB 9 columns, LIT_END", true, atEnd, false},
          Run{"MCLB 9 columns, sorted by Song", true, ascending, false},
          Run{"MCLB 9 columns, sorted by Size descending", true, bySize, false},
          Run{"MCLB 9 columns, sorted by Song, worker thread", true, ascending, true}}) {
        // Both kinds of list get the same owner, place and size. Each is destroyed after its run,
        // so every run starts with an empty list.
        HWND list = run.mclb ? MakeMclb(owner)
                             : WinCreateWindow(owner, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 1000, 600,
                                               owner, HWND_TOP, 1819, nullptr, nullptr);
        Print(run.what, Fill(list, rows, run.how, run.worker, hab));
        WinDestroyWindow(list);
    }
    WinDestroyWindow(owner);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
