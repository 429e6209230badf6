// Cross-thread WinSendMsg: a reader thread sends to a window of the main
// thread, which sits in its message loop, as the playlist reader does.
// Prints the cost per round trip; with the list box, the cost of filling it.
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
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
    constexpr ULONG kCount = 300000;
    auto start = std::chrono::steady_clock::now();
    for (ULONG i = 0; i < kCount; ++i)
        WinSendMsg(window, WM_USER, MPFROMLONG(i), nullptr);
    double same = Seconds(std::chrono::steady_clock::now() - start) / kCount;
    std::printf("WinSendMsg, same thread:  %8.3f us per message\n", same * 1e6);
    for (int run = 0; run < 3; ++run)
        std::printf("WinSendMsg, cross thread: %8.3f us per round trip (%u messages)\n",
                    CrossThreadRoundTrip(hab, window, kCount) * 1e6, kCount);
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
