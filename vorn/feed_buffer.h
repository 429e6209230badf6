// The bounded byte buffer between a stream's network thread and the player:
// a full buffer makes the network side wait (back-pressure), so memory never
// grows with the stream.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

struct FeedBuffer {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<char> ring;
    std::size_t head{0}; // next byte to read
    std::size_t fill{0}; // bytes held
    bool ended{false};   // the writer will add nothing more
    bool interrupted{false};
    std::size_t total{0}; // bytes ever written

    explicit FeedBuffer(std::size_t capacity) : ring(capacity) {}
};

// Adds all bytes, waiting while the buffer is full. False when interrupted.
bool FeedPush(FeedBuffer& buffer, const char* data, std::size_t size);
// Takes up to size bytes, waiting up to timeout for some. Returns the count;
// 0 on time-out, interruption or end (see FeedFinished).
std::size_t FeedPop(FeedBuffer& buffer, char* out, std::size_t size,
                    std::chrono::milliseconds timeout);
// True once the writer ended (or the buffer was interrupted) and all is read.
bool FeedFinished(FeedBuffer& buffer);
void FeedEnd(FeedBuffer& buffer);
// Wakes both sides for good: pushes fail, pops return 0.
void FeedInterrupt(FeedBuffer& buffer);
