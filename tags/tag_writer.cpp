// BlankPadField, WriteTagRecord and the two tags built on them.

#include "tags/tag_writer.h"

#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "platform/dos/files.h"
#include "tags/genre_table.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr long TAG_OFFSET_FROM_END = -static_cast<long>(ID3V1_TAG_SIZE);

void BuildRecord(Id3v1Tag& record, PCSZ title, PCSZ artist, PCSZ album, PCSZ year, PCSZ comment,
                 BYTE genre) {
    BlankPadField(record.title, title, sizeof record.title);
    BlankPadField(record.artist, artist, sizeof record.artist);
    BlankPadField(record.album, album, sizeof record.album);
    BlankPadField(record.year, year, sizeof record.year);
    BlankPadField(record.comment, comment, sizeof record.comment);
    record.genre = genre;
}

// Opens the existing file for update, writes the record and closes it; the
// close is checked too, since a buffered byte may fail only there. A file
// marked read-only is refused whoever runs the program.
BOOL WriteRecordToPath(PCSZ path, Id3v1Tag& record) {
    if (!path || !*path)
        return 0;
    FILESTATUS3 status{};
    if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
        (status.attrFile & FILE_READONLY))
        return 0;
    std::FILE* file = FileOpen(path, "r+b");
    if (!file)
        return 0;
    BOOL written = WriteTagRecord(file, record);
    if (std::fclose(file) != 0)
        written = 0;
    return written;
}

} // namespace

void BlankPadField(char* field, PCSZ text, std::size_t width) {
    std::string_view cut = std::string_view(text ? text : "").substr(0, width);
    std::memcpy(field, cut.data(), cut.size());
    std::memset(field + cut.size(), ' ', width - cut.size());
}

BOOL WriteTagRecord(std::FILE* file, Id3v1Tag& record) {
    if (!file || std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    long end = std::ftell(file);
    if (end < 0)
        return 0;
    auto size = static_cast<std::uint64_t>(end);
    // A file shorter than a tag has none.
    bool replace = false;
    char old[ID3V1_TAG_SIZE];
    if (size >= ID3V1_TAG_SIZE) {
        // The file holds at least 128 bytes here, so a short read is a read
        // error; appending then could leave two tags.
        if (std::fseek(file, TAG_OFFSET_FROM_END, SEEK_END) != 0 ||
            std::fread(old, 1, sizeof old, file) != sizeof old)
            return 0;
        replace = std::strncmp(old, "TAG", 3) == 0;
    }
    std::uint64_t at = replace ? size - ID3V1_TAG_SIZE : size;
    std::memcpy(record.marker, "TAG", sizeof record.marker);
    long written = FileWriteAt(file, at, &record, sizeof record);
    if (written == static_cast<long>(sizeof record))
        return 1;
    // A write cut short (a full disk) takes back what it wrote: an appended
    // piece is cut off, an overwritten one gets its old bytes again.
    if (written > 0) {
        if (replace)
            FileWriteAt(file, at, old, static_cast<std::size_t>(written));
        else
            FileSetSize(file, size);
    }
    return 0;
}

BOOL WriteEditorTag(PCSZ path, PCSZ title, PCSZ artist, PCSZ album, PCSZ year, PCSZ comment,
                    PCSZ genreName) {
    Id3v1Tag record;
    BuildRecord(record, WithSpacesCollapsed(title).c_str(), WithSpacesCollapsed(artist).c_str(),
                WithSpacesCollapsed(album).c_str(), WithSpacesCollapsed(year).c_str(),
                WithSpacesCollapsed(comment).c_str(), GenreIndexOfName(genreName));
    return WriteRecordToPath(path, record);
}

BOOL WriteRipTag(PCSZ path) {
    std::string name = BaseNameOfPath(path);
    Id3v1Tag record;
    BuildRecord(record, NamePiece(name, 2).c_str(), NamePiece(name, 1).c_str(), "", "",
                RIP_TAG_COMMENT, GENRE_OTHER);
    return WriteRecordToPath(path, record);
}
