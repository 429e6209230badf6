// Worker threads: the request reaches its thread once and is the thread's to
// free, a thread that cannot start has its request freed by the starter, and
// the thread reaches windows while it holds its anchor, and no longer after.
#include "core/worker_thread.h"

#include "platform/pm/pmdef.h"
#include "tests/platform/pm/pm_fixture.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace {

// The tests start real threads and learn what happened there through a promise and its future. A
// worker takes its request by number, notes what it could do with and without an anchor, frees the
// request and only then answers. The promise and the freed flag live on the test's stack, and the
// request merely points to them.
struct Seen {
    bool requestArrived{false};
    bool takenTwice{false};
    bool windowWithAnchor{false};
    // Starts as true because the test expects false: a worker that never sets it fails the test.
    bool windowAfterAnchor{true};
    std::string text;
};

struct Request {
    std::promise<Seen>* done{nullptr};
    bool* freed{nullptr};
    ULONG number{0};
    // Reports the deletion to the test, whichever side does it.
    ~Request() {
        if (freed)
            *freed = true;
    }
};

bool CanMakeAWindow() {
    HWND window = WinCreateWindow(HWND_OBJECT, WC_STATIC, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP,
                                  1, nullptr, nullptr);
    if (!window)
        return false;
    WinDestroyWindow(window);
    return true;
}

void Worker(ULONG number) {
    std::unique_ptr<Request> request = TakeWorkerRequest<Request>(number);
    // Returning without an answer makes the test's timed wait run out, and the test fails there.
    if (!request)
        return;
    Seen seen;
    seen.requestArrived = true;
    // The first call took the request out, so the same number must now yield null.
    seen.takenTwice = TakeWorkerRequest<Request>(number) != nullptr;
    {
        // The inner block ends the anchor's life before the second try at a window.
        WorkerAnchor anchor;
        seen.windowWithAnchor = anchor.hab() != NULLHANDLE && CanMakeAWindow();
    }
    seen.windowAfterAnchor = CanMakeAWindow();
    // The pointer is copied out because the request is gone after the reset. The reset must come
    // before set_value: the test reads the freed flag as soon as it has the answer, and may then
    // return and end the life of both flag and promise.
    std::promise<Seen>* done = request->done;
    request.reset();
    done->set_value(seen);
}

// A plain text request has no room for a promise pointer, so the worker finds it here. It must be
// set before the thread starts.
std::promise<std::string>* g_textDone = nullptr;

void TextWorker(ULONG number) {
    std::unique_ptr<char[]> text = TakeWorkerRequest<char[]>(number);
    g_textDone->set_value(text ? text.get() : "(none)");
}

class WorkerThreadTest : public PmTest {};

TEST_F(WorkerThreadTest, TheThreadOwnsItsRequestAndReachesWindowsWhileAnchored) {
    std::promise<Seen> done;
    bool freed = false;
    auto request = std::make_unique<Request>();
    request->done = &done;
    request->freed = &freed;
    std::future<Seen> result = done.get_future();
    ASSERT_TRUE(StartWorkerThread(Worker, std::move(request), 32768));
    // The limit turns a thread that never answers into a failure instead of a hang.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    Seen seen = result.get();
    EXPECT_TRUE(seen.requestArrived);
    EXPECT_FALSE(seen.takenTwice);
    EXPECT_TRUE(seen.windowWithAnchor);
    EXPECT_FALSE(seen.windowAfterAnchor);
    EXPECT_TRUE(freed); // by the thread, before it answered
}

TEST_F(WorkerThreadTest, AThreadThatCannotStartHasItsRequestFreedByTheStarter) {
    bool freed = false;
    auto request = std::make_unique<Request>();
    request->freed = &freed;
    // A null thread function is the start that cannot succeed; the request must already be freed
    // when the call returns.
    EXPECT_FALSE(StartWorkerThread(nullptr, std::move(request), 32768));
    EXPECT_TRUE(freed);
    // An empty request is refused too, even with a valid function.
    EXPECT_FALSE(StartWorkerThread(Worker, std::unique_ptr<Request>(), 32768));
}

TEST_F(WorkerThreadTest, ATextRequestIsACopyCutToItsBuffer) {
    // The size includes the terminator, so 9 keeps the 8 characters of "C:\Music". A null text
    // becomes an empty copy, not a null one.
    const struct {
        const char* text;
        std::size_t size;
        const char* copy;
    } cases[] = {
        {"C:\\Music\\list.lst", 261, "C:\\Music\\list.lst"},
        {"C:\\Music\\list.lst", 9, "C:\\Music"},
        {"", 4, ""},
        {nullptr, 4, ""},
    };
    for (const auto& c : cases) {
        std::unique_ptr<char[]> copy = WorkerTextCopy(c.text, c.size);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy.get(), c.copy);
    }
    // A size of 0 has no room even for the terminator, so there is no copy at all.
    EXPECT_EQ(WorkerTextCopy("x", 0), nullptr);

    std::promise<std::string> done;
    g_textDone = &done;
    std::future<std::string> result = done.get_future();
    ASSERT_TRUE(StartWorkerThread(TextWorker, WorkerTextCopy("D:\\Songs", 260), 32768));
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(result.get(), "D:\\Songs");
    g_textDone = nullptr;
}

} // namespace
