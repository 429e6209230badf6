// Fixture for the window manager's tests: the test's thread gets an anchor
// block and a queue (and with them the Qt application), and a helper thread
// with a queue of its own can run a message loop beside it.
#pragma once

#include "platform/pm/pmwin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

class PmTest : public testing::Test {
  protected:
    void SetUp() override {
        // Qt's offscreen platform unless the run asks for another.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        hab = WinInitialize(0);
        ASSERT_NE(hab, NULLHANDLE);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, NULLHANDLE);
    }
    void TearDown() override {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }

    // Dispatches what waits for this thread without blocking.
    void Pump() {
        QMSG qmsg;
        while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &qmsg);
    }

    HAB hab{NULLHANDLE};
    HMQ hmq{NULLHANDLE};
};

// A thread with its own anchor block and queue that runs `setUp` and then a
// message loop until WM_QUIT reaches it.
class LoopThread {
  public:
    explicit LoopThread(std::function<void()> setUp = {}) {
        std::promise<HMQ> ready;
        auto queue = ready.get_future();
        thread_ = std::thread([this, setUp = std::move(setUp), &ready] {
            HAB hab = WinInitialize(0);
            HMQ hmq = WinCreateMsgQueue(hab, 0);
            if (setUp)
                setUp();
            ready.set_value(hmq);
            QMSG qmsg;
            while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
                WinDispatchMsg(hab, &qmsg);
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        });
        hmq_ = queue.get();
    }
    ~LoopThread() { Stop(); }
    void Stop() {
        if (!thread_.joinable())
            return;
        WinPostQueueMsg(hmq_, WM_QUIT, nullptr, nullptr);
        thread_.join();
    }

  private:
    std::thread thread_;
    HMQ hmq_{NULLHANDLE};
};
