// The engine's state record. One mutex guards it; each group of fields names
// the thread that writes it. The pipe thread answers every command from this
// record at once and never waits for the network or the decoder.
#pragma once

#include "vorn/media_info.h"
#include "vorn/recorder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

struct StreamFetch;

enum class TargetKind { None, File, Stream };

struct Engine {
    std::mutex lock;
    std::condition_variable wake; // the player waits here for a request

    // --- set at start, read-only afterwards ---
    std::string caFile; // certificates to trust for https instead of the system's; empty = system

    // --- written by the pipe thread (under lock) ---
    // Each "*shout " and "*stop " makes a new request; the player drops what
    // it plays as soon as the serial moves on.
    std::atomic<std::uint64_t> requestSerial{0};
    std::atomic<bool> quit{false};
    std::string requestTarget;   // empty = play nothing
    std::atomic<int> volume{50}; // 0 to 100 in steps of 5

    // --- written by the pipe thread at a request, then by the player thread
    //     for that request only (PublishIfCurrent) ---
    TargetKind kind{TargetKind::None};
    std::string target;
    MediaInfo media;
    bool playing{false};          // decoding and writing audio
    std::int64_t lastAudioMs{-1}; // steady ms when audio was last written; -1 = never
    StreamFetch* fetch{nullptr};  // the stream's network side, to interrupt it

    // --- written by the main thread at start, then by the player thread ---
    std::string outputReport; // OutputReport of the output in use

    // --- written by the network thread of the current request ---
    std::string stationName; // icy-name
    std::string streamTitle; // last StreamTitle

    // Recording has its own lock: the network thread writes the files.
    Recorder recorder;
};

// Milliseconds on the steady clock.
inline std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long after the last audio written "*status info" still says playing.
inline constexpr std::int64_t kAudioFreshMs = 1500;

// True when the request the caller works for is still the current one.
inline bool IsCurrent(const Engine& engine, std::uint64_t serial) {
    return engine.requestSerial.load() == serial && !engine.quit.load();
}
