// Decoding files (their exact length from the Xing/Info header where it fits
// the file, else from a scan of every frame) and streams (through libmpg123's feed interface), with
// the software volume applied by the decoder.
#include "vorn/player.h"

#include "platform/dos/drives.h"
#include "vorn/engine.h"
#include "vorn/id3_guard.h"
#include "vorn/log.h"
#include "vorn/outputs.h"
#include "vorn/stream.h"

#include <mpg123.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

struct DecoderDeleter {
    void operator()(mpg123_handle* decoder) const { mpg123_delete(decoder); }
};
using Decoder = std::unique_ptr<mpg123_handle, DecoderDeleter>;

// About 46 ms of 44.1 kHz stereo: a stop is noticed within one piece.
constexpr std::size_t kPcmPieceBytes = 8192;
constexpr std::size_t kFeedPieceBytes = 16384;
// A file that keeps failing to decode is given up after this many errors in a row.
constexpr int kMaxFileErrors = 8;

Decoder NewDecoder(bool stream) {
    return Decoder(NewPlayerDecoder(stream));
}

// What one request's decoding loop keeps.
struct Playback {
    Engine& engine;
    Output& output;
    std::uint64_t serial;
    mpg123_handle* decoder{nullptr};
    int appliedVolume{-1};
    long rate{0};
    int channels{0};
    bool formatKnown{false};
};

void ApplyVolume(Playback& play) {
    int volume = play.engine.volume.load();
    if (volume == play.appliedVolume)
        return;
    play.appliedVolume = volume;
    mpg123_volume(play.decoder, volume / 100.0);
}

bool ReadFormat(Playback& play) {
    int encoding = 0;
    play.formatKnown =
        mpg123_getformat(play.decoder, &play.rate, &play.channels, &encoding) == MPG123_OK &&
        play.rate > 0 && play.channels > 0;
    return play.formatKnown;
}

// Writes decoded audio; notes when audio last went out for "*status info".
void WriteAudio(Playback& play, const unsigned char* pcm, std::size_t size) {
    if (size == 0 || !play.formatKnown)
        return;
    if (!OutputStart(play.output, play.rate, play.channels))
        return;
    OutputPlay(play.output, pcm, size);
    std::lock_guard guard(play.engine.lock);
    // A sound system that refused this format has given way to silence.
    if (!play.output.silentReason.empty() && !play.engine.outputReport.starts_with("silent: "))
        play.engine.outputReport = OutputReport(play.output);
    if (IsCurrent(play.engine, play.serial)) {
        play.engine.playing = true;
        play.engine.lastAudioMs = SteadyMs();
    }
}

void PublishStopped(Playback& play) {
    std::lock_guard guard(play.engine.lock);
    if (IsCurrent(play.engine, play.serial))
        play.engine.playing = false;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::uint32_t BigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

// Whether the Xing/Info header in the file's first frame gives its length:
// it counts both frames and bytes, and the bytes it counts are those of the
// file between its ID3v2 and ID3v1 tags, so a file cut short, grown or
// otherwise changed since it was written is scanned instead. A scan reads the
// whole file once more before it plays.
bool TagGivesLength(const std::string& hostPath, long long fileBytes) {
    constexpr long kSlackBytes = 256;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(hostPath.c_str(), "rbe"));
    std::array<unsigned char, 512> head{};
    if (!file || std::fread(head.data(), 1, 10, file.get()) != 10)
        return false;
    long long start = 0;
    if (head[0] == 'I' && head[1] == 'D' && head[2] == '3') {
        if ((head[6] | head[7] | head[8] | head[9]) & 0x80)
            return false;
        start = 10 + (head[6] << 21 | head[7] << 14 | head[8] << 7 | head[9]) +
                ((head[5] & 0x10) ? 10 : 0); // a footer
    }
    std::array<unsigned char, 3> tail{};
    long long end = fileBytes;
    if (fileBytes >= start + 128 && std::fseek(file.get(), -128, SEEK_END) == 0 &&
        std::fread(tail.data(), 1, tail.size(), file.get()) == tail.size() && tail[0] == 'T' &&
        tail[1] == 'A' && tail[2] == 'G')
        end -= 128;
    if (start >= end || std::fseek(file.get(), start, SEEK_SET) != 0)
        return false;
    std::size_t got = std::fread(head.data(), 1, head.size(), file.get());
    // Behind the frame header, its checksum and the side information.
    constexpr std::size_t kLatestHeader = 4 + 2 + 32;
    for (std::size_t at = 4; at <= kLatestHeader && at + 16 <= got; ++at) {
        bool xing =
            std::memcmp(&head[at], "Xing", 4) == 0 || std::memcmp(&head[at], "Info", 4) == 0;
        if (!xing)
            continue;
        constexpr std::uint32_t kFramesAndBytes = 0x3;
        if ((BigEndian32(&head[at + 4]) & kFramesAndBytes) != kFramesAndBytes)
            return false;
        long long counted = BigEndian32(&head[at + 12]);
        return std::llabs(end - start - counted) <= kSlackBytes;
    }
    return false;
}

long AverageKbps(const std::string& hostPath, long seconds) {
    struct stat info {};
    if (seconds <= 0 || stat(hostPath.c_str(), &info) != 0)
        return 0;
    return static_cast<long>(info.st_size * 8 / seconds / 1000);
}

void PlayFile(Engine& engine, Output& output, std::uint64_t serial, const std::string& target) {
    std::string hostPath;
    if (PathToHost(target, hostPath) != NO_ERROR) {
        VORN_LOG(1, "no such path: %s", target.c_str());
        return;
    }
    // Only regular files: opening a FIFO would block the player for good.
    struct stat fileStatus {};
    if (stat(hostPath.c_str(), &fileStatus) != 0 || !S_ISREG(fileStatus.st_mode)) {
        VORN_LOG(1, "not a file: %s", hostPath.c_str());
        return;
    }
    Decoder decoder = NewDecoder(false);
    Playback play{engine, output, serial, decoder.get()};
    if (!decoder || mpg123_open(play.decoder, hostPath.c_str()) != MPG123_OK || !ReadFormat(play) ||
        (!TagGivesLength(hostPath, fileStatus.st_size) && mpg123_scan(play.decoder) != MPG123_OK)) {
        VORN_LOG(1, "cannot play %s", hostPath.c_str());
        return;
    }
    long seconds = SecondsOfSamples(mpg123_length(play.decoder), play.rate);
    if (seconds < 0 || mpg123_length(play.decoder) <= 0) {
        VORN_LOG(1, "no audio in %s", hostPath.c_str());
        return;
    }
    MediaInfo info;
    ReadTags(play.decoder, info);
    mpg123_frameinfo2 frame{};
    mpg123_info2(play.decoder, &frame);
    info.infoList =
        DescribeFormat(play.decoder, frame.vbr == MPG123_CBR ? 0 : AverageKbps(hostPath, seconds));
    info.totalSeconds = seconds;
    {
        std::lock_guard guard(engine.lock);
        if (!IsCurrent(engine, serial))
            return;
        engine.media = std::move(info);
    }
    VORN_LOG(1, "playing %s (%ld s)", hostPath.c_str(), seconds);

    std::array<unsigned char, kPcmPieceBytes> pcm;
    bool ended = false;
    int errors = 0;
    while (IsCurrent(engine, serial)) {
        ApplyVolume(play);
        std::size_t done = 0;
        int result = mpg123_read(play.decoder, pcm.data(), pcm.size(), &done);
        if (result == MPG123_NEW_FORMAT)
            ReadFormat(play);
        // The last read can bring MPG123_DONE together with audio.
        WriteAudio(play, pcm.data(), done);
        if (result == MPG123_DONE || result == MPG123_NEED_MORE) {
            ended = true;
            break;
        }
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            errors = 0;
            continue;
        }
        VORN_LOG(1, "decoding %s: %s", hostPath.c_str(), mpg123_strerror(play.decoder));
        if (++errors >= kMaxFileErrors)
            break;
    }
    OutputEnd(output, ended);
    PublishStopped(play);
}

void PublishStreamFormat(Playback& play) {
    std::string format = DescribeFormat(play.decoder, 0);
    std::lock_guard guard(play.engine.lock);
    if (IsCurrent(play.engine, play.serial))
        play.engine.media.infoList = std::move(format);
}

void DecodeStream(Playback& play, StreamFetch& fetch) {
    std::array<unsigned char, kPcmPieceBytes> pcm;
    std::array<char, kFeedPieceBytes> bytes;
    Id3Guard guard;
    std::string fed;
    bool describe = true;
    while (IsCurrent(play.engine, play.serial)) {
        ApplyVolume(play);
        std::size_t done = 0;
        int result = mpg123_read(play.decoder, pcm.data(), pcm.size(), &done);
        if (result == MPG123_NEW_FORMAT) {
            ReadFormat(play);
            describe = true;
        }
        if (done > 0 && describe) {
            PublishStreamFormat(play);
            describe = false;
        }
        WriteAudio(play, pcm.data(), done);
        if (result == MPG123_NEED_MORE) {
            std::size_t got =
                FeedPop(fetch.buffer, bytes.data(), bytes.size(), std::chrono::milliseconds(200));
            if (got > 0) {
                fed.clear();
                Id3GuardFilter(guard, bytes.data(), got, fed);
                if (!fed.empty())
                    mpg123_feed(play.decoder, reinterpret_cast<const unsigned char*>(fed.data()),
                                fed.size());
            } else if (FeedFinished(fetch.buffer)) {
                return;
            }
        } else if (result == MPG123_DONE) {
            return;
        } else if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            // The parser lost its way in what the server sent: start afresh
            // on the bytes still to come.
            VORN_LOG(2, "stream decoding: %s; resyncing", mpg123_strerror(play.decoder));
            mpg123_close(play.decoder);
            mpg123_open_feed(play.decoder);
        }
    }
}

void PlayStream(Engine& engine, Output& output, std::uint64_t serial, const std::string& url) {
    Decoder decoder = NewDecoder(true);
    if (!decoder || mpg123_open_feed(decoder.get()) != MPG123_OK)
        return;
    StreamFetch* fetch = StreamFetchStart(engine, serial, url);
    if (!fetch)
        return;
    {
        std::lock_guard guard(engine.lock);
        if (IsCurrent(engine, serial))
            engine.fetch = fetch;
        else
            StreamFetchInterrupt(*fetch);
    }
    VORN_LOG(1, "fetching %s", url.c_str());
    Playback play{engine, output, serial, decoder.get()};
    DecodeStream(play, *fetch);
    bool ended = IsCurrent(engine, serial);
    {
        std::lock_guard guard(engine.lock);
        if (engine.fetch == fetch)
            engine.fetch = nullptr;
    }
    StreamFetchFinish(fetch);
    OutputEnd(output, ended);
    PublishStopped(play);
}

} // namespace

mpg123_handle* NewPlayerDecoder(bool stream) {
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (!decoder)
        return nullptr;
    mpg123_param2(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // A stream may begin mid-frame or carry junk between frames; look on.
    if (stream)
        mpg123_param2(decoder, MPG123_RESYNC_LIMIT, -1, 0.0);
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return decoder;
}

void PlayerThread(Engine& engine, Output& output) {
    std::uint64_t handled = 0;
    for (;;) {
        std::string target;
        std::uint64_t serial = 0;
        {
            std::unique_lock guard(engine.lock);
            engine.wake.wait(guard, [&] {
                return engine.quit.load() || engine.requestSerial.load() != handled;
            });
            if (engine.quit.load())
                return;
            serial = handled = engine.requestSerial.load();
            target = engine.requestTarget;
        }
        if (target.empty())
            continue;
        if (IsStreamAddress(target))
            PlayStream(engine, output, serial, target);
        else
            PlayFile(engine, output, serial, target);
    }
}
