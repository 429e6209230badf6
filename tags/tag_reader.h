// Reading the ID3v1 tag of a file into its texts.
#pragma once

#include "platform/os2def.h"

#include <optional>
#include <string>

// The texts of one tag, each absent or non-empty, kept exactly as they stand
// in the tag (trailing blanks included). Numbers are decimal texts.
struct TagFields {
    std::optional<std::string> marker; // "TAG"
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> title;
    std::optional<std::string> genreNumber; // "0" to "254"; absent for 255
    std::optional<std::string> year;        // only a year from 1000 to 2999
    std::optional<std::string> comment;     // up to 28 bytes in the ID3v1.1 form
    std::optional<std::string> track;       // ID3v1.1 track, never "0"
};

// The tag of the file at the OS/2 path. None when the file cannot be opened or
// read, is shorter than 128 bytes, or has no "TAG" marker.
std::optional<TagFields> ReadTagFields(PCSZ path);
// The tag in the last 128 bytes of a file, already read; none without the
// "TAG" marker.
std::optional<TagFields> TagFieldsOfTail(const char (&tail)[128]);
