// Cross-thread WinSendMsg: a second thread sends to a window of the main
// thread, which sits in its message loop, as the search and the playlist
// reader do. Bursts of round trips, each timed, against a reference run in
// the same process: a ping-pong of two threads over one atomic that spin
// briefly and then block on it. Prints the median and the spread over the
// bursts and the CPU time of both threads; then the cost of filling shown
// list boxes from a reader thread.
#include "bench/bench_stats.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr ULONG kBurst = 300000;
constexpr int kBursts = 9;

MRESULT EXPENTRY EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER)
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Burst {
    double perTrip{0};   // seconds per round trip
    double senderCpu{0}; // seconds of CPU per round trip, each side
    double serverCpu{0};
};

// One burst of `count` sends from a second thread while this thread runs
// the message loop.
Burst SendBurst(HAB hab, HWND window, ULONG count) {
    Burst burst;
    std::thread sender([&] {
        double cpu = ThreadCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        ULONG sum = 0;
        for (ULONG i = 0; i < count; ++i)
            sum += LONGFROMMR(WinSendMsg(window, WM_USER, MPFROMLONG(i), nullptr));
        burst.perTrip = Seconds(std::chrono::steady_clock::now() - start) / count;
        burst.senderCpu = (ThreadCpuSeconds() - cpu) / count;
        if (sum == 0)
            std::puts("unexpected sum");
        WinPostMsg(window, WM_QUIT, nullptr, nullptr);
    });
    double cpu = ThreadCpuSeconds();
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    burst.serverCpu = (ThreadCpuSeconds() - cpu) / count;
    sender.join();
    return burst;
}

// The reference: the same round trips between two threads over one atomic
// turn, each side spinning up to 50 us and then blocking on the atomic.
void AwaitTurn(std::atomic<ULONG>& turn, ULONG wanted) {
    auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    for (unsigned i = 1;; ++i) {
        if (turn.load(std::memory_order_acquire) == wanted)
            return;
        if ((i & 63) == 0 && std::chrono::steady_clock::now() >= end)
            break;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    for (ULONG now = turn.load(std::memory_order_acquire); now != wanted;
         now = turn.load(std::memory_order_acquire))
        turn.wait(now, std::memory_order_acquire);
}

Burst PingPongBurst(ULONG count) {
    Burst burst;
    std::atomic<ULONG> turn{0}; // odd: the request is out, even: answered
    std::thread server([&] {
        double cpu = ThreadCpuSeconds();
        for (ULONG i = 0; i < count; ++i) {
            AwaitTurn(turn, 2 * i + 1);
            turn.store(2 * i + 2, std::memory_order_release);
            turn.notify_one();
        }
        burst.serverCpu = (ThreadCpuSeconds() - cpu) / count;
    });
    double cpu = ThreadCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    for (ULONG i = 0; i < count; ++i) {
        turn.store(2 * i + 1, std::memory_order_release);
        turn.notify_one();
        AwaitTurn(turn, 2 * i + 2);
    }
    burst.perTrip = Seconds(std::chrono::steady_clock::now() - start) / count;
    burst.senderCpu = (ThreadCpuSeconds() - cpu) / count;
    server.join();
    return burst;
}

void PrintBursts(const char* what, const std::vector<Burst>& bursts) {
    std::vector<double> trips, sender, server;
    for (const Burst& b : bursts) {
        trips.push_back(b.perTrip * 1e6);
        sender.push_back(b.senderCpu * 1e6);
        server.push_back(b.serverCpu * 1e6);
    }
    Spread t = SpreadOf(trips), s = SpreadOf(sender), w = SpreadOf(server);
    std::printf("%-26s %6.3f us per round trip (bursts %.3f-%.3f)   CPU us per trip: sender "
                "%.3f, server %.3f\n",
                what, t.median, t.low, t.high, s.median, w.median);
    std::printf("%-26s bursts:", "");
    for (double v : trips)
        std::printf(" %.3f", v);
    std::printf("\n");
}

// Fills `lists` shown list boxes with `count` items each from a reader
// thread, one LM_INSERTITEM per item and list, and returns the seconds.
double FillListBoxes(HAB hab, HWND frame, int lists, ULONG count) {
    HWND boxes[3] = {};
    for (int i = 0; i < lists; ++i)
        boxes[i] = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE, 200 * i, 0, 200, 400, frame,
                                   HWND_TOP, 100 + i, nullptr, nullptr);
    std::atomic<double> elapsed{0};
    std::thread reader([&] {
        HAB readerHab = WinInitialize(0);
        HMQ readerHmq = WinCreateMsgQueue(readerHab, 0);
        auto start = std::chrono::steady_clock::now();
        std::string text;
        for (ULONG i = 0; i < count; ++i) {
            text = "Artist " + std::to_string(i) + " - Title of the song " + std::to_string(i);
            for (int l = 0; l < lists; ++l)
                WinSendMsg(boxes[l], LM_INSERTITEM, MPFROMLONG(static_cast<ULONG>(LIT_END)),
                           MPFROMP(text.c_str()));
        }
        elapsed = Seconds(std::chrono::steady_clock::now() - start);
        WinPostMsg(frame, WM_QUIT, nullptr, nullptr);
        WinDestroyMsgQueue(readerHmq);
        WinTerminate(readerHab);
    });
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    reader.join();
    for (int i = 0; i < lists; ++i) {
        if (LONGFROMMR(WinSendMsg(boxes[i], LM_QUERYITEMCOUNT, nullptr, nullptr)) != count)
            std::puts("list box lost items");
        WinDestroyWindow(boxes[i]);
    }
    return elapsed;
}

} // namespace

int main() {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "Echo", EchoProc, 0, 0);
    HWND window =
        WinCreateWindow(HWND_OBJECT, "Echo", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    auto start = std::chrono::steady_clock::now();
    for (ULONG i = 0; i < kBurst; ++i)
        WinSendMsg(window, WM_USER, MPFROMLONG(i), nullptr);
    double same = Seconds(std::chrono::steady_clock::now() - start) / kBurst;
    std::printf("WinSendMsg, same thread:   %6.3f us per message\n", same * 1e6);
    std::printf("%d bursts of %u round trips, the two kinds taking turns:\n", kBursts, kBurst);
    std::vector<Burst> reference, tarvine;
    for (int burst = 0; burst < kBursts; ++burst) {
        reference.push_back(PingPongBurst(kBurst));
        tarvine.push_back(SendBurst(hab, window, kBurst));
    }
    PrintBursts("reference ping-pong", reference);
    PrintBursts("WinSendMsg, cross thread", tarvine);
    HWND frame = WinCreateWindow(HWND_DESKTOP, "Echo", "", WS_VISIBLE, 0, 0, 600, 400, 0, HWND_TOP,
                                 2, nullptr, nullptr);
    for (int run = 0; run < 2; ++run) {
        std::printf("List box, 100,000 cross-thread LM_INSERTITEM: %6.3f s\n",
                    FillListBoxes(hab, frame, 1, 100000));
        std::printf("Three list boxes, 300,000 LM_INSERTITEM:       %6.3f s\n",
                    FillListBoxes(hab, frame, 3, 100000));
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
