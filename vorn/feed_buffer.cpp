// Bounded ring buffer with blocking push and timed pop.
#include "vorn/feed_buffer.h"

#include <algorithm>

// Copies in pieces as room appears, so data larger than the whole ring passes too. When
// interrupted, the pieces already copied stay in the buffer.
bool FeedPush(FeedBuffer& buffer, const char* data, std::size_t size) {
    std::unique_lock guard(buffer.lock);
    const std::size_t capacity = buffer.ring.size();
    while (size > 0) {
        buffer.changed.wait(guard, [&] { return buffer.interrupted || buffer.fill < capacity; });
        if (buffer.interrupted)
            return false;
        // With capacity 8, head 6 and fill 1, five bytes go in as one at index 7, then four from
        // index 0.
        std::size_t tail = (buffer.head + buffer.fill) % capacity;
        std::size_t take = std::min({size, capacity - buffer.fill, capacity - tail});
        std::copy_n(data, take, buffer.ring.data() + tail);
        buffer.fill += take;
        buffer.total += take;
        data += take;
        size -= take;
        // Notified per piece, because the next round may wait for room that only a woken reader
        // can make.
        buffer.changed.notify_all();
    }
    return true;
}

std::size_t FeedPop(FeedBuffer& buffer, char* out, std::size_t size,
                    std::chrono::milliseconds timeout) {
    std::unique_lock guard(buffer.lock);
    // The end counts as a reason to wake, so the reader does not sit out the timeout for bytes
    // that will not come.
    buffer.changed.wait_for(guard, timeout,
                            [&] { return buffer.interrupted || buffer.ended || buffer.fill > 0; });
    if (buffer.interrupted)
        return 0;
    const std::size_t capacity = buffer.ring.size();
    std::size_t done = 0;
    // Two rounds at most: up to the end of the ring, then from index 0.
    while (done < size && buffer.fill > 0) {
        std::size_t take = std::min({size - done, buffer.fill, capacity - buffer.head});
        std::copy_n(buffer.ring.data() + buffer.head, take, out + done);
        buffer.head = (buffer.head + take) % capacity;
        buffer.fill -= take;
        done += take;
    }
    if (done > 0)
        buffer.changed.notify_all();
    return done;
}

// Tells a FeedPop that returned 0 on time-out, worth repeating, from one that has nothing more to
// come.
bool FeedFinished(FeedBuffer& buffer) {
    std::lock_guard guard(buffer.lock);
    return buffer.interrupted || (buffer.ended && buffer.fill == 0);
}

// Bytes still held remain readable after this.
void FeedEnd(FeedBuffer& buffer) {
    std::lock_guard guard(buffer.lock);
    buffer.ended = true;
    buffer.changed.notify_all();
}

void FeedInterrupt(FeedBuffer& buffer) {
    std::lock_guard guard(buffer.lock);
    buffer.interrupted = true;
    buffer.changed.notify_all();
}
