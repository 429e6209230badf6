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
// A station link may be a playlist (.pls, .m3u) naming the stream; it is
// read up to this size and followed at most kMaxPlaylistHops times.
inline constexpr std::size_t kMaxPlaylistBytes = 64 * 1024;
inline constexpr int kMaxPlaylistHops = 3;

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
    std::string contentType;
    bool bodyStarted{false};
    bool isPlaylist{false};
    std::string playlistText;
    int playlistHops{0};
    IcyDemux demux;
    std::string lastTitle;
    char errorText[256]{};
};

// True for an http:// or https:// address (any case).
bool IsStreamAddress(std::string_view target);

// The first http:// or https:// address of a PLS ("File1=...") or M3U
// playlist; empty when there is none.
std::string FirstStreamAddress(std::string_view playlist);
// True when a response is a playlist rather than audio: by its content type,
// or, without an audio type, by the address ending in .pls or .m3u.
bool IsPlaylistResponse(std::string_view contentType, std::string_view url);

// Starts fetching. Returns null when libcurl cannot be set up.
StreamFetch* StreamFetchStart(Engine& engine, std::uint64_t serial, std::string_view url);
// Any thread: makes the transfer end at once (a stalled connection too).
void StreamFetchInterrupt(StreamFetch& fetch);
// Player thread: interrupts, waits for the thread and frees everything.
void StreamFetchFinish(StreamFetch* fetch);
