// ICY (Shoutcast) stream metadata: separating the metadata blocks from the
// audio bytes, and reading the response headers and StreamTitle.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Splits a stream body into audio bytes and metadata blocks. With metaint
// > 0 the body is metaint audio bytes, one length byte (x 16 = up to 4080
// bytes of metadata), the metadata, and again; with 0 every byte is audio.
struct IcyDemux {
    std::size_t metaint{0};
    std::size_t audioLeft{0}; // audio bytes before the next length byte
    std::size_t metaLeft{0};  // metadata bytes still to come
    bool inMeta{false};
    std::size_t metaFill{0};
    std::array<char, 255 * 16> meta{};
};

void IcyReset(IcyDemux& demux, std::size_t metaint);

// Feeds a piece of the body. onAudio gets runs of audio bytes, onMeta each
// complete non-empty metadata block. Returns false when onAudio asked to
// stop (it returned false).
bool IcyFeed(IcyDemux& demux, const char* data, std::size_t size,
             const std::function<bool(const char*, std::size_t)>& onAudio,
             const std::function<void(std::string_view)>& onMeta);

// The StreamTitle of a metadata block: StreamTitle='...'; (a title may hold
// apostrophes; it ends at "';", else at the last "'"). Empty optional when the
// block has no StreamTitle.
std::optional<std::string> ParseStreamTitle(std::string_view block);

// Interval between metadata blocks from an "icy-metaint" value; 0 when
// absent or not a sane number.
std::size_t ParseMetaint(std::string_view value);

// A response header line "Name: value\r\n": true and the trimmed value when
// its name is `name` (any case).
bool MatchHeader(std::string_view line, std::string_view name, std::string& value);
