// Texts: trimming, cutting and cleaning in place, tokens and row fields,
// number formatting, and the cut-to-size copy every fixed array is filled by.
// Texts are NUL-terminated bytes; white space is the C locale's.
#pragma once

#include "platform/os2def.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Characters that cannot stand in a file name: the control characters 1-9,
// 11-25 and 27-31 (line feed and 26 are kept), then "*/:<>?\|()[]=.~; and the
// double quote first. 46 characters.
extern const char FILE_NAME_CHARS[];

// Removes white space at both ends and turns each inner run into one space.
// Returns text (null stays null).
PSZ CollapseSpaces(PSZ text);
// Removes every character of the set. Returns text; a null set changes nothing.
PSZ RemoveChars(PSZ text, PCSZ set);
// For each position i of the set, in order, replaces every occurrence of
// set[i] by replacements[i]. Positions past the end of the replacements are
// left alone. Returns text.
PSZ ReplaceChars(PSZ text, PCSZ replacements, PCSZ set);
// Replaces each character of FILE_NAME_CHARS by a space; the length stays.
PSZ BlankFileNameChars(PSZ text);
// Removes one trailing space, or else the last space and what follows it; a
// text without a space becomes empty.
void CutLastWord(PSZ text);
// The n-th token (n from 1) of the text split at runs of delimiters, leading
// delimiters skipped; a NUL is written behind each of the first n tokens, as
// the classic tokenizer does. Returns a pointer into text, or null when there
// are fewer than n tokens or n < 1.
PSZ NthToken(PSZ text, PCSZ delimiters, int n);

// A copy of the text with its spaces collapsed as CollapseSpaces does; a
// null text gives "".
std::string WithSpacesCollapsed(PCSZ text);
// The n-th piece (n from 1) of a name cut at runs of "-", its spaces
// collapsed: "Artist - Title" gives "Artist" and "Title". "" when the name
// has fewer pieces.
std::string NamePiece(const std::string& name, int n);

// Separator of the fields of a search-list row.
inline constexpr char ROW_FIELD_SEPARATOR = '\x02';
// The n-th field (from 1; n <= 1 gives the first) of a row; "" when the row
// has fewer fields.
std::string GetRowField(PCSZ row, int n);

// Decimal text with a comma before each group of three digits: 1,200,000.
std::string GroupThousands(std::uint64_t value);

// Copies source into a buffer of size bytes, cut to size - 1 characters and
// NUL-terminated (a null source gives ""). Returns buffer.
PSZ CopyText(PSZ buffer, std::size_t size, PCSZ source);
template <std::size_t N> PSZ CopyText(char (&buffer)[N], PCSZ source) {
    return CopyText(buffer, N, source);
}
