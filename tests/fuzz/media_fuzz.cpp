// Hostile MP3 data through the engine's media reader: as a file (scanned for
// its length, its tags read, its format described, every frame decoded) and as
// a stream fed in pieces through the ID3v2 guard. Decoding comes to an end,
// and the texts taken from the file stay true to it.
#include "platform/dos/drives.h"
#include "tests/fuzz/fuzz_support.h"
#include "vorn/id3_guard.h"
#include "vorn/media_info.h"
#include "vorn/player.h"

#include <mpg123.h>

#include <array>
#include <fstream>
#include <memory>

namespace {

struct DecoderDeleter {
    void operator()(mpg123_handle* decoder) const { mpg123_delete(decoder); }
};
using Decoder = std::unique_ptr<mpg123_handle, DecoderDeleter>;

constexpr std::size_t kPcmPieceBytes = 8192;

// Reads until the decoder asks for more or is done, or fails 8 times in a
// row as the player allows; the number of reads stays in proportion to the
// input.
void DecodeAll(mpg123_handle* decoder, std::size_t inputBytes) {
    std::array<unsigned char, kPcmPieceBytes> pcm;
    const std::size_t maxReads = 1000 + inputBytes * 8;
    int errors = 0;
    for (std::size_t reads = 0;; ++reads) {
        FUZZ_CHECK(reads < maxReads);
        std::size_t done = 0;
        int result = mpg123_read(decoder, pcm.data(), pcm.size(), &done);
        if (result == MPG123_DONE || result == MPG123_NEED_MORE)
            return;
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            errors = 0;
            continue;
        }
        if (++errors >= 8)
            return;
    }
}

void CheckTexts(const MediaInfo& info, std::string_view bytes) {
    for (const std::string* text : {&info.title, &info.artist, &info.album, &info.comment,
                                    &info.year, &info.track, &info.genre})
        FUZZ_CHECK(text->find('\0') == std::string::npos);
    // The decoder takes an ID3v1 tag wherever a frame would begin, not only
    // at the end; its texts come from the file all the same.
    if (info.tagVersions.find("v1") != std::string::npos)
        FUZZ_CHECK(bytes.find("TAG") != std::string_view::npos);
    // A tag cut off by the end of the file is filled from the decoder's own
    // buffer, so only whole tags' texts are looked for.
    bool wholeTags = true;
    for (std::size_t at = bytes.find("TAG"); at != std::string_view::npos;
         at = bytes.find("TAG", at + 1))
        wholeTags = wholeTags && at + 128 <= bytes.size();
    if (info.tagVersions == "v1" && wholeTags)
        for (const std::string* text : {&info.title, &info.artist, &info.album})
            FUZZ_CHECK(bytes.find(*text) != std::string_view::npos);
    RawInfoRecord record = BuildRawInfo("C:\\fuzz.mp3", info);
    FUZZ_CHECK(record.back() == '\0');
}

// Made once: a decoder's tables cost far more than one input's decoding.
// Opening a file or feed starts it afresh, as the player's resync does.
mpg123_handle* PlayerDecoder(bool stream) {
    static Decoder file(NewPlayerDecoder(false));
    static Decoder feed(NewPlayerDecoder(true));
    mpg123_handle* decoder = stream ? feed.get() : file.get();
    FUZZ_CHECK(decoder != nullptr);
    mpg123_close(decoder);
    return decoder;
}

void ReadAsFile(const std::string& hostPath, std::string_view bytes) {
    mpg123_handle* decoder = PlayerDecoder(false);
    if (mpg123_open(decoder, hostPath.c_str()) != MPG123_OK)
        return;
    if (mpg123_scan(decoder) == MPG123_OK) {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(decoder, &rate, &channels, &encoding);
        MediaInfo info;
        ReadTags(decoder, info);
        info.infoList = DescribeFormat(decoder, 0);
        info.totalSeconds = SecondsOfSamples(mpg123_length(decoder), rate);
        CheckTexts(info, bytes);
    }
    DecodeAll(decoder, bytes.size());
}

void ReadAsStream(std::string_view bytes, std::string_view sizes) {
    mpg123_handle* decoder = PlayerDecoder(true);
    FUZZ_CHECK(mpg123_open_feed(decoder) == MPG123_OK);
    Id3Guard guard;
    std::string fed;
    std::size_t at = 0;
    for (std::size_t n = 0; at < bytes.size(); ++n) {
        std::size_t take = sizes.empty()
                               ? bytes.size()
                               : static_cast<unsigned char>(sizes[n % sizes.size()]) * 16u + 1u;
        take = std::min(take, bytes.size() - at);
        fed.clear();
        Id3GuardFilter(guard, bytes.data() + at, take, fed);
        at += take;
        if (!fed.empty())
            mpg123_feed(decoder, reinterpret_cast<const unsigned char*>(fed.data()), fed.size());
        DecodeAll(decoder, bytes.size());
    }
    MediaInfo info;
    info.infoList = DescribeFormat(decoder, 0);
    RawInfoRecord record = BuildRawInfo("http://radio.example/", info);
    FUZZ_CHECK(record.back() == '\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::string hostPath = [] {
        mpg123_init();
        return FuzzTempDir() + "/drive/fuzz.mp3";
    }();
    FuzzReader reader(data, size);
    std::string_view sizes = reader.Next();
    std::string_view bytes = reader.rest;
    {
        std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ReadAsFile(hostPath, bytes);
    ReadAsStream(bytes, sizes);
    return 0;
}
