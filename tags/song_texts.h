// The texts in which a song is shown: the size text, the rows of the search
// list, and the titles of main-playlist entries.
#pragma once

#include "platform/os2def.h"
#include "tags/tag_reader.h"

#include <optional>
#include <string>

// The two forms of the size text: the search list's Size column, and the tag
// editor's "File" group box ("File: " in front).
enum class SizeTextForm { Column, Editor };

// The file's size with "," between groups of three digits ("4,194,304");
// "file error" when it cannot be opened, "stat error" when its size cannot be
// asked.
std::string SizeColumnText(PCSZ path, SizeTextForm form = SizeTextForm::Column);

// The Size to Comment columns of a search row, separators included. Without a
// tag: the size and then "No Tag", or an empty Title column when the file does
// not exist.
std::string SearchRowTail(PCSZ path);
// The same from what was read of the file already: its size text, its tag
// (none: "No Tag" when the file exists, else an empty Title column).
std::string SearchRowTailOf(std::string sizeText, const std::optional<TagFields>& tag, bool exists);

// Where the search row's path came from, which decides its Location column.
enum class LocationForm {
    DriveSearch,  // "C:music\rock\song.mp3", relative to the drive's root
    PlaylistFile, // as written in a playlist file
};

// One row of the search list: Song, Location and, when readTags is set, the
// SearchRowTail; with readTags clear the row ends with the separator behind
// Location.
std::string BuildSearchRow(PCSZ path, LocationForm form, bool readTags);

// "Artist - Title" from the file's tag, spaces collapsed. Returns 0 and an
// empty text when the file has no tag or the tag has neither artist nor title.
BOOL TagTitle(PCSZ path, std::string& title);

// The EntryTitle of an entry appended to the main playlist: the whole text
// for a stream address (also one ending in ".mp3"), the file name with its
// extension for an MP3 path; spaces collapsed.
std::string AppendedEntryTitle(PCSZ entry);
