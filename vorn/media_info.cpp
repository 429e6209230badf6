// Play time texts, tag reading and the "*rawinfo" record.
#include "vorn/media_info.h"

#include <mpg123.h>

#include <cstdio>
#include <cstring>

// Turns what libmpg123 reports about a file or stream into texts and packs them into a fixed-width
// record. ReadTags and DescribeFormat read from a decoder, and SecondsOfSamples turns its sample
// count into the play time; BuildRawInfo later writes these values out through CopyField, which
// leaves the shortening to CutText. No state is kept between calls and no lock is taken, so a
// caller sharing a MediaInfo between threads must guard it. Unknown values travel as -1 or an
// empty text, so a play time of -1 ends as an empty field.
std::string FormatPlayTime(long seconds) {
    if (seconds < 0)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

long SecondsOfSamples(long long samples, long rate) {
    // mpg123_length reports failure as a negative number, which becomes the -1 that MediaInfo uses
    // for unknown; the rate check prevents a division by zero.
    if (samples < 0 || rate <= 0)
        return -1;
    // Half the rate is added before the division to round: at 44100 Hz, 66150 samples (1.5 s) give
    // 2 and 66149 give 1.
    return static_cast<long>((samples + rate / 2) / rate);
}

// Checks only the shape, a lead byte followed by the right number of 10xxxxxx bytes, which is what
// CutText needs to find character boundaries.
static bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte tell how many bytes follow: 0xC3 gives 1, 0xE2 gives 2.
        // The value 4 marks a byte that cannot begin a character, such as a stray 0x80.
        std::size_t extra = c < 0x80             ? 0
                            : (c & 0xE0) == 0xC0 ? 1
                            : (c & 0xF0) == 0xE0 ? 2
                            : (c & 0xF8) == 0xF0 ? 3
                                                 : 4;
        // A character must end inside the text, or the loop below would read past it: a lone 0xC3
        // gives 0 + 1 >= 1 and fails. For ASCII the limit is raised by one, so the last byte
        // passes.
        if (extra == 4 || i + extra >= text.size() + (extra == 0))
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

std::string CutText(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t cut = maxBytes;
    // Stepping back makes sense only in valid UTF-8; other text is cut at exactly maxBytes. For
    // "aé" (61 C3 A9) and maxBytes 2, text[2] is a continuation byte, so cut drops to 1 and "a"
    // remains.
    if (IsValidUtf8(text))
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    return std::string(text.substr(0, cut));
}

void CopyField(char* field, std::size_t width, std::string_view text) {
    if (width == 0)
        return;
    // Text behind an embedded NUL is dropped, as a reader of the field would not see it; width - 1
    // leaves room for the terminator.
    std::string cut = CutText(text.substr(0, text.find('\0')), width - 1);
    std::memcpy(field, cut.data(), cut.size());
    field[cut.size()] = '\0';
}

RawInfoRecord BuildRawInfo(std::string_view target, const MediaInfo& info) {
    // Zeroed first, because CopyField leaves the bytes behind each terminator as they were.
    RawInfoRecord record{};
    const std::string playTime = FormatPlayTime(info.totalSeconds);
    // The loop pairs values and fields by index, so this order must follow RAWINFO_FIELDS.
    const std::string_view values[RAWINFO_FIELDS.size()] = {
        target,    info.infoList, info.title, info.artist, info.album,       info.comment,
        info.year, info.track,    playTime,   info.genre,  info.tagVersions,
    };
    for (std::size_t i = 0; i < RAWINFO_FIELDS.size(); ++i)
        CopyField(record.data() + RAWINFO_FIELDS[i].offset, RAWINFO_FIELDS[i].width, values[i]);
    return record;
}

std::string DescribeFormat(mpg123_handle* decoder, long averageKbps) {
    mpg123_frameinfo2 frame{};
    if (mpg123_info2(decoder, &frame) != MPG123_OK)
        return {};
    static constexpr const char* kVersions[] = {"MPEG 1", "MPEG 2", "MPEG 2.5"};
    static constexpr const char* kLayers[] = {"", "Layer I", "Layer II", "Layer III"};
    static constexpr const char* kModes[] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono"};
    const char* version =
        frame.version >= 0 && frame.version < 3 ? kVersions[frame.version] : "MPEG";
    const char* layer = frame.layer >= 1 && frame.layer <= 3 ? kLayers[frame.layer] : "";
    const char* mode = frame.mode >= 0 && frame.mode < 4 ? kModes[frame.mode] : "";
    long kbps = averageKbps > 0 ? averageKbps : frame.bitrate;
    char text[160];
    // Only a constant bit rate goes unmarked, so an average bit rate (ABR) gets ",VBR" as well.
    std::snprintf(text, sizeof text, "%s %s,%ld kbit/s,%ld Hz,%s%s", version, layer, kbps,
                  frame.rate, mode, frame.vbr == MPG123_CBR ? "" : ",VBR");
    return text;
}

static std::string FromId3v2(const mpg123_string* text) {
    if (!text || !text->p || text->fill == 0)
        return {};
    // fill counts the terminating NUL too; stopping at the first NUL drops it and keeps only the
    // first of several NUL-separated values.
    return std::string(text->p, strnlen(text->p, text->fill));
}

// ID3v1 fields are fixed arrays padded with NULs or spaces.
static std::string FromId3v1(const char* field, std::size_t width) {
    std::size_t length = strnlen(field, width);
    while (length > 0 && field[length - 1] == ' ')
        --length;
    return std::string(field, length);
}

// Keeps a value already set, which is how ID3v2 wins over ID3v1 in ReadTags.
static void Prefer(std::string& target, std::string value) {
    if (target.empty())
        target = std::move(value);
}

void ReadTags(mpg123_handle* decoder, MediaInfo& info) {
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    // On failure info stays untouched. The records belong to the decoder, so each text is copied
    // out of them.
    if (mpg123_id3(decoder, &v1, &v2) != MPG123_OK)
        return;
    // libmpg123 hands out an empty ID3v2 record (version 0) when there is none.
    bool haveV2 = v2 && v2->version != 0;
    if (haveV2) {
        info.title = FromId3v2(v2->title);
        info.artist = FromId3v2(v2->artist);
        info.album = FromId3v2(v2->album);
        info.comment = FromId3v2(v2->comment);
        info.year = FromId3v2(v2->year);
        info.genre = FromId3v2(v2->genre);
        for (std::size_t i = 0; i < v2->texts; ++i)
            if (std::memcmp(v2->text[i].id, "TRCK", 4) == 0)
                info.track = FromId3v2(&v2->text[i].text);
    }
    bool haveV1 = v1 && std::memcmp(v1->tag, "TAG", 3) == 0;
    if (haveV1) {
        Prefer(info.title, FromId3v1(v1->title, sizeof v1->title));
        Prefer(info.artist, FromId3v1(v1->artist, sizeof v1->artist));
        Prefer(info.album, FromId3v1(v1->album, sizeof v1->album));
        Prefer(info.year, FromId3v1(v1->year, sizeof v1->year));
        // ID3v1.1 keeps the track number in the last comment byte behind a NUL.
        bool v11 = v1->comment[28] == '\0' && v1->comment[29] != '\0';
        // With a track number present, the comment is 28 bytes wide: bytes 28 and 29 holding 0 and
        // 7 give track "7".
        Prefer(info.comment, FromId3v1(v1->comment, v11 ? 28 : sizeof v1->comment));
        if (v11)
            Prefer(info.track, std::to_string(static_cast<unsigned char>(v1->comment[29])));
        // 255 means no genre; other numbers are written in ID3v2's bracket form, so 17 becomes
        // "(17)".
        if (v1->genre != 255) {
            char genre[8];
            std::snprintf(genre, sizeof genre, "(%u)", static_cast<unsigned>(v1->genre));
            Prefer(info.genre, genre);
        }
    }
    info.tagVersions = haveV2 && haveV1 ? "v2+v1" : haveV2 ? "v2" : haveV1 ? "v1" : "";
}
