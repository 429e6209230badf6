// The ID3v1 tag: the fixed 128-byte record at the very end of an MP3 file,
// laid out byte for byte as it stands on disk.
#pragma once

#include "platform/os2def.h"

#include <cstddef>

inline constexpr std::size_t ID3V1_TAG_SIZE = 128;

// Text fields end at their first zero byte or at the end of the field, and may
// be filled up with zero bytes or blanks. In the ID3v1.1 form comment[28] is
// zero and comment[29] holds the track number.
struct Id3v1Tag {
    char marker[3];   // "TAG"
    char title[30];   // offset 3
    char artist[30];  // offset 33
    char album[30];   // offset 63
    char year[4];     // offset 93, decimal digits
    char comment[30]; // offset 97
    BYTE genre;       // offset 127, index into GenreTable; 255 = no genre
};
static_assert(sizeof(Id3v1Tag) == ID3V1_TAG_SIZE);
static_assert(offsetof(Id3v1Tag, comment) == 97 && offsetof(Id3v1Tag, genre) == 127);

inline constexpr BYTE ID3V1_NO_GENRE = 255;
