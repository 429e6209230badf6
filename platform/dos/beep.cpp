// DosBeep: every beep is logged and waits its duration on the layer's clock;
// with sound enabled the tone is also played through libout123, when one of
// the sound servers it is asked for can be opened.
#include "platform/dos/beep.h"

#include "platform/dos/clock.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <out123.h>
#include <vector>

namespace {

constexpr ULONG lowestFrequency = 37;
constexpr ULONG highestFrequency = 32767;
constexpr std::size_t keptRecords = 1000;
constexpr long sampleRate = 44100;

std::mutex g_logLock;
std::deque<BeepRecord> g_log;
std::atomic<bool> g_soundEnabled{true};

// The output, opened for each beep and closed after it, so that the sound
// device is free for the player engine between beeps. Only the named drivers
// are tried: libout123's default list ends in modules that spin on a machine
// without sound. When none opens, beeps stay silent from then on.
struct ToneOutput {
    std::mutex lock;
    bool unavailable{false};
    out123_handle* handle{nullptr};
    ~ToneOutput() {
        if (handle)
            out123_del(handle);
    }
};

ToneOutput& Output() {
    static ToneOutput output;
    return output;
}

bool OpenOutputLocked(ToneOutput& output) {
    if (output.unavailable)
        return false;
    if (!output.handle) {
        output.handle = out123_new();
        if (!output.handle) {
            output.unavailable = true;
            return false;
        }
        out123_param_int(output.handle, OUT123_FLAGS, OUT123_QUIET);
    }
    if (out123_open(output.handle, "pulse,alsa", nullptr) != OUT123_OK) {
        output.unavailable = true;
        return false;
    }
    return true;
}

void PlayTone(ULONG frequency, ULONG duration) {
    ToneOutput& output = Output();
    std::unique_lock guard(output.lock, std::try_to_lock);
    if (!guard.owns_lock() || !OpenOutputLocked(output))
        return; // another beep is sounding, or there is no sound: silence
    if (out123_start(output.handle, sampleRate, 1, MPG123_ENC_SIGNED_16) == OUT123_OK) {
        std::vector<short> samples(static_cast<std::size_t>(sampleRate / 10));
        double phase = 0.0;
        double step = 2.0 * M_PI * frequency / sampleRate;
        auto remaining = static_cast<std::uint64_t>(duration) * sampleRate / 1000;
        while (remaining > 0) {
            std::size_t count = std::min<std::uint64_t>(remaining, samples.size());
            for (std::size_t i = 0; i < count; ++i, phase += step)
                samples[i] = static_cast<short>(std::sin(phase) * 8000.0);
            std::size_t bytes = count * sizeof(short);
            if (out123_play(output.handle, samples.data(), bytes) < bytes)
                break;
            remaining -= count;
        }
        out123_drain(output.handle);
        out123_stop(output.handle);
    }
    out123_close(output.handle);
}

} // namespace

APIRET DosBeep(ULONG frequency, ULONG duration) {
    if (frequency < lowestFrequency || frequency > highestFrequency)
        return ERROR_INVALID_FREQUENCY;
    std::uint64_t start = ClockNowMs();
    {
        std::lock_guard guard(g_logLock);
        g_log.push_back({frequency, duration, start});
        if (g_log.size() > keptRecords)
            g_log.pop_front();
    }
    if (g_soundEnabled)
        PlayTone(frequency, duration);
    ClockWaitUntil(start + duration, nullptr);
    return NO_ERROR;
}

std::vector<BeepRecord> BeepLog() {
    std::lock_guard guard(g_logLock);
    return {g_log.begin(), g_log.end()};
}

void ClearBeepLog() {
    std::lock_guard guard(g_logLock);
    g_log.clear();
}

void SetBeepSoundEnabled(bool enabled) {
    g_soundEnabled = enabled;
}
