// The output table. The sound system is reached through libout123 with named
// drivers only: its default list reaches the openal module, which spins
// without returning on a machine without sound.
#include "vorn/outputs.h"

#include "vorn/log.h"

#include <out123.h>

#include <array>
#include <thread>

using Clock = std::chrono::steady_clock;

static constexpr const char* kSoundDrivers = "pulse,alsa,oss";
// Holds the names of kSoundDrivers one by one for HasSoundModule to compare; a change to one list
// must be made in the other and in the texts of Out123Open.
static constexpr std::array<std::string_view, 3> kSoundDriverNames{"pulse", "alsa", "oss"};
// The name the sound server shows for our stream (its mixer, pavucontrol).
static constexpr const char* kStreamName = "Tarvine";

// True when libout123 finds the module of at least one of kSoundDrivers; the
// modules come in a package of their own (Debian's mpg123).
static bool HasSoundModule(out123_handle* device) {
    char** names = nullptr;
    char** descriptions = nullptr;
    int count = out123_drivers(device, &names, &descriptions);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        for (std::string_view wanted : kSoundDriverNames)
            found = found || (names[i] && wanted == names[i]);
    }
    // out123_drivers allocates both lists for the caller. A negative count means it failed, and
    // then neither the search nor the release runs.
    if (count > 0)
        out123_stringlists_free(names, descriptions, count);
    return found;
}

// Each failure leaves a reason in silentReason and a null device, so OutputOpen can switch to the
// silent driver without calling close.
static bool Out123Open(Output& output) {
    output.device = out123_new();
    if (!output.device) {
        output.silentReason = "libout123 could not be set up";
        return false;
    }
    out123_param2(output.device, OUT123_FLAGS, OUT123_QUIET, 0.0, nullptr);
    out123_param2(output.device, OUT123_NAME, 0, 0.0, kStreamName);
    if (out123_open(output.device, kSoundDrivers, nullptr) != OUT123_OK) {
        VORN_LOG(1, "no sound system (%s)", out123_strerror(output.device));
        // The error text and the module search both need the handle, so it is deleted only after
        // them.
        output.silentReason =
            HasSoundModule(output.device)
                ? "no sound server or sound card answered (tried pulse, alsa, oss)"
                : "libout123 has no output module for pulse, alsa or oss (Debian's package "
                  "mpg123 holds them)";
        out123_del(output.device);
        output.device = nullptr;
        return false;
    }
    return true;
}

static bool Out123Start(Output& output) {
    // The encoding must agree with kOutputSampleBytes and with the only one NewPlayerDecoder
    // allows the decoder to produce.
    return out123_start(output.device, output.rate, output.channels, MPG123_ENC_SIGNED_16) ==
           OUT123_OK;
}

static void Out123Play(Output& output, const unsigned char* data, std::size_t size) {
    out123_play(output.device, const_cast<unsigned char*>(data), size);
}

static void Out123Drain(Output& output) {
    out123_drain(output.device);
}
static void Out123Drop(Output& output) {
    out123_drop(output.device);
}
static void Out123Stop(Output& output) {
    out123_stop(output.device);
}

static void Out123Close(Output& output) {
    out123_del(output.device);
    output.device = nullptr;
}

static bool NoOpen(Output&) {
    return true;
}
static bool NoStart(Output&) {
    return true;
}
static void NoPlay(Output&, const unsigned char*, std::size_t) {}
static void NoEnd(Output&) {}

static bool SilentStart(Output& output) {
    output.due = Clock::now();
    return true;
}

// Sleeps as long as the audio would take to play. A writer that fell behind
// (a stream waiting for data) starts a new schedule instead of rushing.
static void SilentPlay(Output& output, const unsigned char*, std::size_t size) {
    // 44100 Hz stereo makes 44100 * 2 * 2 = 176400 bytes a second, so a piece of 8192 bytes moves
    // due on by 46439 microseconds.
    const long bytesPerSecond = output.rate * output.channels * kOutputSampleBytes;
    if (bytesPerSecond <= 0)
        return;
    auto now = Clock::now();
    // A lag of up to 100 ms stays in the schedule and is made up by shorter sleeps, so the average
    // pace holds.
    if (output.due < now - std::chrono::milliseconds(100))
        output.due = now;
    output.due +=
        std::chrono::microseconds(static_cast<long long>(size) * 1000000 / bytesPerSecond);
    // Waiting for a point in time rather than for a duration keeps small oversleeps from adding up
    // over many pieces.
    std::this_thread::sleep_until(output.due);
}

static bool PcmOpen(Output& output) {
    // "w" empties an existing file, and "e" closes the descriptor in any program the process
    // executes.
    output.pcm = std::fopen(output.pcmPath.c_str(), "wbe");
    return output.pcm != nullptr;
}

static void PcmPlay(Output& output, const unsigned char* data, std::size_t size) {
    std::fwrite(data, 1, size, output.pcm);
}

static void PcmDrain(Output& output) {
    std::fflush(output.pcm);
}

static void PcmClose(Output& output) {
    std::fclose(output.pcm);
    output.pcm = nullptr;
}

// The entries follow the member order of OutputDriver: open, start, play, drain, drop, stop,
// close. For pcm, drop does nothing because samples already written are not taken back, and stop
// flushes, so an interrupted piece still reaches the file.
static constexpr std::array<OutputDriver, 4> kDrivers{{
    {"out123", Out123Open, Out123Start, Out123Play, Out123Drain, Out123Drop, Out123Stop,
     Out123Close},
    {"silent", NoOpen, SilentStart, SilentPlay, NoEnd, NoEnd, NoEnd, NoEnd},
    {"null", NoOpen, NoStart, NoPlay, NoEnd, NoEnd, NoEnd, NoEnd},
    {"pcm", PcmOpen, NoStart, PcmPlay, PcmDrain, NoEnd, PcmDrain, PcmClose},
}};

// Returns a pointer into the static table, so drivers can be compared by address, as OutputStart
// and OutputReport do.
static const OutputDriver* FindDriver(std::string_view name) {
    for (const OutputDriver& driver : kDrivers)
        if (name == driver.name)
            return &driver;
    return nullptr;
}

bool OutputOpen(Output& output, std::string_view choice) {
    std::string_view name = choice;
    // "pcm:/tmp/a.raw" selects the driver "pcm" with the path "/tmp/a.raw"; "pcm:" without a path
    // is refused.
    if (choice.substr(0, 4) == "pcm:") {
        name = "pcm";
        output.pcmPath = std::string(choice.substr(4));
        if (output.pcmPath.empty())
            return false;
    }
    if (name == "auto") {
        // Only "auto" sets this flag; an explicit "out123" that fails to open makes OutputOpen
        // return false.
        output.fallBackToSilent = true;
        name = "out123";
    }
    output.driver = FindDriver(name);
    if (!output.driver)
        return false;
    if (output.driver->open(output))
        return true;
    if (!output.fallBackToSilent)
        return false;
    // The silent driver's open does nothing but return true, so it need not be called here.
    output.driver = FindDriver("silent");
    return true;
}

bool OutputStart(Output& output, long rate, int channels) {
    // WriteAudio calls this before every piece, so an unchanged format must cost nothing and leave
    // the running audio alone.
    if (output.started && output.rate == rate && output.channels == channels)
        return true;
    // Draining rather than dropping lets the queued audio of the old format play to its end before
    // the new one starts.
    if (output.started)
        OutputEnd(output, true);
    output.rate = rate;
    output.channels = channels;
    output.started = output.driver->start(output);
    // Falls back once for the rest of the run: the driver is replaced and nothing here goes back
    // to out123. The old driver is closed before the pointer changes, since close must be the one
    // that matches the device. The rate and channels set above stay valid and give SilentPlay its
    // pace.
    if (!output.started && output.fallBackToSilent && output.driver != FindDriver("silent")) {
        VORN_LOG(1, "sound system refused %ld Hz; playing silently", rate);
        // WriteAudio looks for a non-empty reason to refresh the engine's output report.
        output.silentReason = "the sound system refused " + std::to_string(rate) + " Hz audio";
        output.driver->close(output);
        output.driver = FindDriver("silent");
        output.started = output.driver->start(output);
    }
    return output.started;
}

void OutputPlay(Output& output, const unsigned char* data, std::size_t size) {
    if (output.started && size > 0)
        output.driver->play(output, data, size);
}

// Draining or dropping comes before stop, while the audio is still running. Clearing started makes
// a second call do nothing, so OutputClose may call this after the player already has.
void OutputEnd(Output& output, bool drain) {
    if (!output.started)
        return;
    if (drain)
        output.driver->drain(output);
    else
        output.driver->drop(output);
    output.driver->stop(output);
    output.started = false;
}

void OutputClose(Output& output) {
    if (!output.driver)
        return;
    // Audio still running is discarded, so closing does not wait for the queue to play out.
    OutputEnd(output, false);
    output.driver->close(output);
    output.driver = nullptr;
}

const char* OutputName(const Output& output) {
    return output.driver ? output.driver->name : "";
}

std::string OutputReport(const Output& output) {
    // Tested before the driver, because after a fallback the driver is "silent" too and would look
    // like a silent output chosen on the command line.
    if (!output.silentReason.empty())
        return "silent: " + output.silentReason;
    if (output.driver == FindDriver("out123"))
        return "sound";
    return OutputName(output);
}
