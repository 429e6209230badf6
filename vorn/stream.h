// The network side of a stream: one thread per stream fetches the address
// with libcurl, strips the ICY metadata, publishes station name and titles,
// feeds the recorder and the bounded buffer the player decodes from.
#pragma once

#include "vorn/feed_buffer.h"
#include "vorn/icy.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

struct Engine;

inline constexpr std::size_t kStreamBufferBytes = 256 * 1024;

struct StreamFetch {
    Engine* engine{nullptr};
    std::uint64_t serial{0}; // the request this stream belongs to
    std::string url;
    FeedBuffer buffer{kStreamBufferBytes};
    std::atomic<bool> stop{false};
    void* easy{nullptr};  // CURL*
    void* multi{nullptr}; // CURLM*
    std::thread thread;

    // --- network thread only ---
    std::size_t metaint{0}; // from the response being read
    std::string stationName;
    bool bodyStarted{false};
    IcyDemux demux;
    std::string lastTitle;
    char errorText[256]{};
};

// True for an http:// or https:// address (any case).
bool IsStreamAddress(std::string_view target);

// Starts fetching. Returns null when libcurl cannot be set up.
StreamFetch* StreamFetchStart(Engine& engine, std::uint64_t serial, std::string_view url);
// Any thread: makes the transfer end at once (a stalled connection too).
void StreamFetchInterrupt(StreamFetch& fetch);
// Player thread: interrupts, waits for the thread and frees everything.
void StreamFetchFinish(StreamFetch* fetch);
