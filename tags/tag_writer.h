// Writing an ID3v1 tag in place: the file's old tag is overwritten, or a new
// one appended; no other byte of the file is touched.
#pragma once

#include "platform/os2def.h"
#include "tags/id3v1_tag.h"

#include <cstddef>
#include <cstdio>

// The comment of every ripped piece.
inline constexpr char RIP_TAG_COMMENT[] = "Tarvine Ver 0.8R";

// Fills the field with the text cut to width bytes and blanks behind it; no
// zero byte is written (a null text counts as empty).
void BlankPadField(char* field, PCSZ text, std::size_t width);

// Writes the record (marker set to "TAG") over the tag the open file ends
// with, or appends it when the file has none (also when it is shorter than
// 128 bytes). The file must be open for reading and writing in binary mode.
// Returns 1 only when all 128 bytes reached the file; a write that fails
// partway is taken back, so the file is as it was.
BOOL WriteTagRecord(std::FILE* file, Id3v1Tag& record);

// The tag editor's tag: every text with its spaces collapsed, the genre by its
// exact name (12 for a name not in the table). Returns 1 when the whole tag
// was written; 0 when the file cannot be opened for writing (it is never
// created) or the write failed.
BOOL WriteEditorTag(PCSZ path, PCSZ title, PCSZ artist, PCSZ album, PCSZ year, PCSZ comment,
                    PCSZ genreName);

// The tag of a ripped piece: artist and title from the file name split at
// runs of "-" ("Artist - Title.mp3"), the fixed comment, genre 12.
BOOL WriteRipTag(PCSZ path);
