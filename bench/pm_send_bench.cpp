// Cross-thread WinSendMsg: a reader thread sends to a window of the main
// thread, which sits in its message loop, as the playlist reader does.
// Prints the cost per round trip; with the list box, the cost of filling it.
#include "platform/pm/pmwin.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

MRESULT EXPENTRY EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER)
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Sends `count` messages from a second thread while this thread runs the loop.
double CrossThreadRoundTrip(HAB hab, HWND window, ULONG count) {
    std::atomic<double> elapsed{0};
    std::thread sender([&] {
        auto start = std::chrono::steady_clock::now();
        ULONG sum = 0;
        for (ULONG i = 0; i < count; ++i)
            sum += LONGFROMMR(WinSendMsg(window, WM_USER, MPFROMLONG(i), nullptr));
        elapsed = Seconds(std::chrono::steady_clock::now() - start);
        if (sum == 0)
            std::puts("unexpected sum");
        WinPostMsg(window, WM_QUIT, nullptr, nullptr);
    });
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    sender.join();
    return elapsed / count;
}

} // namespace

int main() {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "Echo", EchoProc, 0, 0);
    HWND window =
        WinCreateWindow(HWND_OBJECT, "Echo", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    constexpr ULONG kCount = 300000;
    auto start = std::chrono::steady_clock::now();
    for (ULONG i = 0; i < kCount; ++i)
        WinSendMsg(window, WM_USER, MPFROMLONG(i), nullptr);
    double same = Seconds(std::chrono::steady_clock::now() - start) / kCount;
    std::printf("WinSendMsg, same thread:  %8.3f us per message\n", same * 1e6);
    for (int run = 0; run < 3; ++run)
        std::printf("WinSendMsg, cross thread: %8.3f us per round trip (%u messages)\n",
                    CrossThreadRoundTrip(hab, window, kCount) * 1e6, kCount);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
