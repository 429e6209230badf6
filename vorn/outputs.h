// Audio outputs behind one small table of functions: the sound system through
// libout123, a silent output that keeps real time, an unpaced null output and
// a raw PCM file (the last two for tests and benchmarks).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

struct out123_struct;
struct Output;

struct OutputDriver {
    const char* name;
    bool (*open)(Output&);  // once per run; false = not available
    bool (*start)(Output&); // begins audio of output.rate / output.channels
    void (*play)(Output&, const unsigned char* data, std::size_t size); // blocks as playing takes
    void (*drain)(Output&); // plays what is queued (natural end)
    void (*drop)(Output&);  // discards what is queued (interrupted)
    void (*stop)(Output&);  // ends the audio started by start
    void (*close)(Output&);
};

struct Output {
    const OutputDriver* driver{nullptr};
    bool fallBackToSilent{false}; // "auto": a sound system that fails gives way to silence
    std::string silentReason;     // why "auto" fell back to silence; empty = it did not
    std::string pcmPath;          // "pcm:" output file
    out123_struct* device{nullptr};
    std::FILE* pcm{nullptr};
    long rate{0};
    int channels{0};
    bool started{false};
    std::chrono::steady_clock::time_point due{}; // silent: when what was written ends
};

// Signed 16-bit samples in the machine's order are what the player decodes to.
inline constexpr int kOutputSampleBytes = 2;

// Opens the output named by choice: "auto" (sound system, else silent),
// "out123", "silent", "null" or "pcm:<Linux path>". False for an unknown
// choice or an output that cannot be opened.
bool OutputOpen(Output& output, std::string_view choice);
// Starts (or restarts, when the format changed) audio of the format.
bool OutputStart(Output& output, long rate, int channels);
void OutputPlay(Output& output, const unsigned char* data, std::size_t size);
// Ends the current audio: drained after a natural end, dropped otherwise.
void OutputEnd(Output& output, bool drain);
void OutputClose(Output& output);
// Name of the driver in use ("out123", "silent", ...).
const char* OutputName(const Output& output);
// What "*status output" answers: "sound" for the sound system, the driver's
// name for an output chosen on the command line ("silent", "null", "pcm"),
// and "silent: " with the reason when "auto" found no sound system.
std::string OutputReport(const Output& output);
