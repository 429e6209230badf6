// The genre names indexed by the genre byte of an ID3v1 tag, and the two
// lookups between names and numbers.
#pragma once

#include "platform/os2def.h"

#include <array>

inline constexpr int GENRE_COUNT = 149;
inline constexpr BYTE GENRE_OTHER = 12;  // "Other": a name not in the table
inline constexpr BYTE GENRE_EMPTY = 148; // the empty name

// 0-79 the ID3v1 list, 80-147 the common extensions, 148 the empty text.
extern const std::array<PCSZ, GENRE_COUNT> GenreTable;

// The name for a genre number text, read as a decimal integer with leading
// blanks skipped ("12" gives "Other"); null for a value outside 0-148 or a
// null text.
PCSZ GenreNameOfNumber(PCSZ numberText);
// The index of the first entry that equals the name exactly, case
// significant; "" (or null) gives 148, a name not in the table gives 12.
BYTE GenreIndexOfName(PCSZ name);
