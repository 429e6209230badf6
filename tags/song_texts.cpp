// Size texts, search rows and entry titles built from paths and tags.

#include "tags/song_texts.h"

#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "platform/dos/files.h"
#include "tags/genre_table.h"
#include "tags/tag_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// A tag text as a column: the text read, except that a separator byte inside
// it would split the column, so it shows as a blank.
void AppendColumn(std::string& row, const std::optional<std::string>& text) {
    // The separator goes in even for an absent text, so the columns behind it keep their
    // positions.
    row += ROW_FIELD_SEPARATOR;
    if (!text)
        return;
    // Taken after the separator is added, so the loop replaces bytes of the new text alone and
    // leaves the row's real separators standing.
    std::size_t start = row.size();
    row += *text;
    for (std::size_t i = start; i < row.size(); ++i)
        if (row[i] == ROW_FIELD_SEPARATOR)
            row[i] = ' ';
}

// Gives "C:" for "C:music\" and an empty text for a path without a drive.
std::string DriveOfPath(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
}

} // namespace

std::string SizeColumnText(PCSZ path, SizeTextForm form) {
    std::string text = form == SizeTextForm::Editor ? "File: " : "";
    // The open is a test of access and nothing is read through it; the size is asked by path
    // afterwards. This is what separates "file error" from "stat error".
    std::FILE* file = path && *path ? FileOpen(path, "rb") : nullptr;
    if (!file)
        return text + "file error";
    std::uint64_t size = 0;
    bool known = QueryFileSize64(path, size);
    std::fclose(file);
    return text + (known ? GroupThousands(size) : "stat error");
}

std::string SearchRowTail(PCSZ path) {
    std::string sizeText = SizeColumnText(path);
    std::optional<TagFields> tag = ReadTagFields(path);
    // A tag that was read proves the file exists, so PathExists is asked just for files without
    // one.
    return SearchRowTailOf(std::move(sizeText), tag, tag || PathExists(path));
}

std::string SearchRowTailOf(std::string sizeText, const std::optional<TagFields>& tag,
                            bool exists) {
    std::string row = std::move(sizeText);
    // A row without a tag stops after the Title column, with one separator behind the size; a
    // tagged row has six.
    if (!tag) {
        row += ROW_FIELD_SEPARATOR;
        if (exists)
            row += "No Tag";
        return row;
    }
    AppendColumn(row, tag->title);
    AppendColumn(row, tag->artist);
    AppendColumn(row, tag->album);
    AppendColumn(row, tag->year);
    // A missing number and one beyond the table, such as 200, both leave the Genre column empty.
    PCSZ genre = tag->genreNumber ? GenreNameOfNumber(tag->genreNumber->c_str()) : nullptr;
    AppendColumn(row, genre ? std::optional<std::string>(genre) : std::nullopt);
    AppendColumn(row, tag->comment);
    return row;
}

std::string BuildSearchRow(PCSZ path, LocationForm form, bool readTags) {
    std::string row = FileNameOfPath(path);
    row += ROW_FIELD_SEPARATOR;
    std::string directory = DirectoryOfPath(path);
    if (form == LocationForm::DriveSearch) {
        // "C:music\rock\" becomes "C:\music\rock\", "C:" becomes "C:\".
        std::string drive = DriveOfPath(directory);
        // An empty drive has size 0, so the rest is then the whole directory.
        std::string rest = directory.substr(drive.size());
        row += drive;
        if (rest.empty() || (rest[0] != '\\' && rest[0] != '/'))
            row += '\\';
        row += rest;
    } else {
        row += directory;
    }
    row += ROW_FIELD_SEPARATOR;
    // With readTags clear the file is not opened, and the row is built from the path text alone.
    if (readTags)
        row += SearchRowTail(path);
    return row;
}

BOOL TagTitle(PCSZ path, std::string& title) {
    title.clear();
    std::optional<TagFields> tag = ReadTagFields(path);
    // A field holding nothing but blanks still counts as present here, because TagFields keeps
    // blanks.
    if (!tag || (!tag->artist && !tag->title))
        return 0;
    std::string text;
    // The dash comes with the artist: a title alone stands without it, and an artist alone still
    // gets it.
    if (tag->artist)
        text = *tag->artist + " - ";
    if (tag->title)
        text += *tag->title;
    title = WithSpacesCollapsed(text.c_str());
    return 1;
}

std::string AppendedEntryTitle(PCSZ entry) {
    if (!entry)
        return {};
    // An entry that is neither an MP3 path nor a stream address is shown whole too.
    std::string shown = IsMp3Path(entry) && !IsStreamAddress(entry) ? FileNameOfPath(entry) : entry;
    return WithSpacesCollapsed(shown.c_str());
}
