// What the engine knows about the target it plays: format, tags, play time,
// and the texts and the fixed "*rawinfo" record made from them.
#pragma once

#include "engine/raw_info.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct mpg123_handle_struct;

struct MediaInfo {
    std::string infoList; // "MPEG 1 Layer III,128 kbit/s,44100 Hz,Joint Stereo"
    std::string title;    // file: ID3v2, else ID3v1; stream: StreamTitle
    std::string artist;   // file: ID3v2, else ID3v1; stream: icy-name
    std::string album;
    std::string comment;
    std::string year;
    std::string track;
    std::string genre;
    std::string tagVersions; // "v2", "v1", "v2+v1" or empty
    long totalSeconds{-1};   // -1 = unknown (streams, files not yet scanned)
};

// Minutes, a colon and two-digit seconds: "04:31", "100:00". Empty for < 0.
std::string FormatPlayTime(long seconds);

// Rounds a length in samples at a rate to whole seconds (nearest).
long SecondsOfSamples(long long samples, long rate);

using RawInfoRecord = std::array<char, RAWINFO_SIZE>;

// Fills the record: target, information list, title, artist, album, comment,
// year, track, play time, genre, tag versions; each field NUL-terminated and
// cut inside its width without splitting a UTF-8 character.
RawInfoRecord BuildRawInfo(std::string_view target, const MediaInfo& info);

// Copies text into a field of the given width, at most width - 1 bytes and a
// NUL; a valid UTF-8 text is cut at a character boundary.
void CopyField(char* field, std::size_t width, std::string_view text);

// The format part of the information list from the decoder's current frame;
// averageKbps > 0 replaces the frame's bit rate (VBR files).
std::string DescribeFormat(mpg123_handle_struct* decoder, long averageKbps);

// Reads ID3v2 (first) and ID3v1 (fallback, field by field) from the decoder.
void ReadTags(mpg123_handle_struct* decoder, MediaInfo& info);

// Cuts text to at most maxBytes, at a UTF-8 character boundary when valid.
std::string CutText(std::string_view text, std::size_t maxBytes);
