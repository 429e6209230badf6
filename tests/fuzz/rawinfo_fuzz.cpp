// The "*rawinfo" record both ways: any reply of any length is taken apart
// into fields that stay inside their place, and a record the engine builds
// from hostile texts reads back as those texts, cut inside each width and, for
// UTF-8 text, at a character boundary.
#include "engine/raw_info.h"
#include "tests/fuzz/fuzz_support.h"
#include "vorn/media_info.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct Place {
    std::size_t offset;
    std::size_t width;
};

// The record's layout as the protocol lays it down: target, information list,
// title, artist, album, comment, year, track, play time, genre, tag versions.
constexpr Place kPlaces[] = {
    {0, 256},  {256, 256}, {512, 128}, {640, 128}, {768, 128}, {896, 128},
    {1024, 6}, {1030, 10}, {1040, 10}, {1050, 25}, {1075, 10},
};
constexpr std::size_t kRecordBytes = 1085;

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = c < 0x80         ? 0
                            : (c >> 5) == 6  ? 1
                            : (c >> 4) == 14 ? 2
                            : (c >> 3) == 30 ? 3
                                             : 9;
        if (extra == 9 || i + extra >= text.size() + (extra == 0 ? 1 : 0))
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

std::string UpToZero(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzReader reader(data, size);
    // A reply as received: any bytes, any count up to what the buffer holds.
    std::uint8_t cut = reader.Byte();
    std::string_view reply = reader.Next();
    ULONG received = static_cast<ULONG>(reply.size());
    if (cut & 1)
        received = static_cast<ULONG>(std::min<std::size_t>(reply.size(), cut * 5u));
    // Exactly the bytes received, in a buffer of their own: a read past them
    // is caught.
    std::unique_ptr<char[]> bytes(new char[received]);
    std::copy_n(reply.data(), received, bytes.get());
    RawInfo parsed = ParseRawInfo(bytes.get(), received);
    for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
        const Place& place = kPlaces[i];
        std::string_view inside;
        if (place.offset < received)
            inside = reply.substr(place.offset,
                                  std::min<std::size_t>(place.width, received - place.offset));
        FUZZ_CHECK(parsed.field[i] == UpToZero(inside));
    }

    // A record built by the engine from texts it was sent or read from tags.
    std::string texts[10];
    for (std::string& text : texts)
        text = std::string(reader.Next());
    MediaInfo info;
    info.infoList = texts[1];
    info.title = texts[2];
    info.artist = texts[3];
    info.album = texts[4];
    info.comment = texts[5];
    info.year = texts[6];
    info.track = texts[7];
    info.genre = texts[8];
    info.tagVersions = texts[9];
    info.totalSeconds = static_cast<long>(reader.Byte()) * 37 - 1;
    RawInfoRecord record = BuildRawInfo(texts[0], info);
    FUZZ_CHECK(record.size() == kRecordBytes);
    RawInfo back = ParseRawInfo(record.data(), static_cast<ULONG>(record.size()));
    for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
        const Place& place = kPlaces[i];
        FUZZ_CHECK(record[place.offset + place.width - 1] == '\0');
        if (i == 8) {
            char time[48] = "";
            if (info.totalSeconds >= 0)
                std::snprintf(time, sizeof time, "%02ld:%02ld", info.totalSeconds / 60,
                              info.totalSeconds % 60);
            FUZZ_CHECK(back.field[i] == time);
            continue;
        }
        std::string sent = UpToZero(texts[i < 8 ? i : i - 1]);
        const std::string& field = back.field[i];
        FUZZ_CHECK(field.size() < place.width);
        FUZZ_CHECK(sent.compare(0, field.size(), field) == 0);
        if (sent.size() < place.width)
            FUZZ_CHECK(field == sent);
        else if (IsUtf8(sent))
            FUZZ_CHECK(IsUtf8(field) && field.size() + 4 > place.width - 1);
        else
            FUZZ_CHECK(field.size() == place.width - 1);
    }
    return 0;
}
