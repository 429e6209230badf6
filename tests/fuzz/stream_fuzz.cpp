// A radio stream's body and headers: the metadata split and the ID3v2 guard
// give the same result whatever pieces the network delivers the bytes in, the
// guard changes nothing but the marker of an oversize tag header, and no such
// header reaches the decoder.
#include "tests/fuzz/fuzz_support.h"
#include "vorn/icy.h"
#include "vorn/id3_guard.h"
#include "vorn/stream.h"

#include <string>
#include <vector>

namespace {

struct Demuxed {
    std::string audio;
    std::vector<std::string> blocks;
};

// Feeds the body in pieces whose sizes cycle through `sizes` (1 to 256 bytes
// each); an empty list feeds it whole.
Demuxed Demux(std::size_t metaint, std::string_view body, std::string_view sizes) {
    Demuxed result;
    IcyDemux demux;
    IcyReset(demux, metaint);
    auto onAudio = [&](const char* bytes, std::size_t count) {
        result.audio.append(bytes, count);
        return true;
    };
    auto onMeta = [&](std::string_view block) { result.blocks.emplace_back(block); };
    std::size_t at = 0;
    for (std::size_t n = 0; at < body.size(); ++n) {
        std::size_t take =
            sizes.empty() ? body.size() : static_cast<unsigned char>(sizes[n % sizes.size()]) + 1u;
        take = std::min(take, body.size() - at);
        FUZZ_CHECK(IcyFeed(demux, body.data() + at, take, onAudio, onMeta));
        at += take;
    }
    return result;
}

// What the decoder is fed from the guard, the bytes held at the end included.
std::string Guard(std::string_view body, std::string_view sizes) {
    Id3Guard guard;
    std::string fed;
    std::size_t at = 0;
    for (std::size_t n = 0; at < body.size(); ++n) {
        std::size_t take =
            sizes.empty() ? body.size() : static_cast<unsigned char>(sizes[n % sizes.size()]) + 1u;
        take = std::min(take, body.size() - at);
        std::string out;
        Id3GuardFilter(guard, body.data() + at, take, out);
        FUZZ_CHECK(guard.held.size() < 10);
        fed += out;
        at += take;
    }
    return fed + guard.held;
}

// An ID3v2 header announcing more than a stream's tag may hold, checked here
// byte by byte: "ID3", version and revision below 0xFF, flags, four syncsafe
// size bytes.
bool IsOversizeHeader(std::string_view bytes) {
    if (bytes.size() < 10 || bytes.substr(0, 3) != "ID3")
        return false;
    if (static_cast<unsigned char>(bytes[3]) == 0xFF ||
        static_cast<unsigned char>(bytes[4]) == 0xFF)
        return false;
    std::size_t size = 0;
    for (int i = 6; i < 10; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80)
            return false;
        size = size << 7 | c;
    }
    return size > 1024 * 1024;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzReader reader(data, size);
    std::size_t metaint = reader.Byte() % 64;
    std::string_view sizes = reader.Next();
    std::string_view body = reader.Next();

    Demuxed whole = Demux(metaint, body, {});
    Demuxed pieces = Demux(metaint, body, sizes.empty() ? std::string_view("\0", 1) : sizes);
    FUZZ_CHECK(whole.audio == pieces.audio);
    FUZZ_CHECK(whole.blocks == pieces.blocks);
    std::size_t metaBytes = 0;
    for (const std::string& block : whole.blocks) {
        FUZZ_CHECK(!block.empty() && block.size() % 16 == 0 && block.size() <= 255 * 16);
        metaBytes += block.size();
        if (std::optional<std::string> title = ParseStreamTitle(block))
            FUZZ_CHECK(block.find(*title) != std::string::npos);
    }
    FUZZ_CHECK(whole.audio.size() + metaBytes <= body.size());
    if (metaint == 0)
        FUZZ_CHECK(whole.audio == body);

    std::string guardedWhole = Guard(body, {});
    std::string guardedPieces = Guard(body, sizes.empty() ? std::string_view("\0", 1) : sizes);
    FUZZ_CHECK(guardedWhole == guardedPieces);
    FUZZ_CHECK(guardedWhole.size() == body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (guardedWhole[i] != body[i]) {
            // Only an oversize header's marker is lowered.
            FUZZ_CHECK(i + 3 <= body.size() && body.substr(i, 3) == "ID3" &&
                       guardedWhole.compare(i, 3, "id3") == 0);
            FUZZ_CHECK(IsOversizeHeader(body.substr(i)));
            i += 2;
        }
    }
    for (std::size_t i = 0; i < guardedWhole.size(); ++i)
        FUZZ_CHECK(!IsOversizeHeader(std::string_view(guardedWhole).substr(i)));

    // Response headers and a station playlist from the same server.
    std::string_view header = reader.Next();
    std::string value;
    if (MatchHeader(header, "icy-metaint", value)) {
        FUZZ_CHECK(value.empty() || (value.front() != ' ' && value.back() != ' '));
        FUZZ_CHECK(ParseMetaint(value) <= 1024 * 1024);
    }
    std::string_view playlist = reader.Next();
    std::string address = FirstStreamAddress(playlist);
    FUZZ_CHECK(address.empty() ||
               (IsStreamAddress(address) && playlist.find(address) != std::string_view::npos));
    IsPlaylistResponse(header, playlist);
    return 0;
}
