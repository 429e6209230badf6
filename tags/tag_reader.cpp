// ReadTagFields: one open, one seek and one 128-byte read per file.

#include "tags/tag_reader.h"

#include "platform/dos/files.h"
#include "tags/id3v1_tag.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Reads the last 128 bytes of a file and turns them into optional texts. ReadTagFields does the
// file work and hands the bytes to TagFieldsOfTail, which also serves callers that already hold
// them. This deleter lets the unique_ptr close the file on each early return.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The text of a field: up to its width, ending at the first zero byte; absent
// when empty.
std::optional<std::string> FieldText(const char* field, std::size_t width) {
    std::size_t length = 0;
    while (length < width && field[length] != '\0')
        ++length;
    if (length == 0)
        return std::nullopt;
    return std::string(field, length);
}

// The year text, kept only when it begins with a decimal integer from 1000 to
// 2999.
std::optional<std::string> YearText(const char* field) {
    std::optional<std::string> text = FieldText(field, sizeof Id3v1Tag::year);
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    // FieldText has made a terminated copy, which strtol needs because the four-byte field may
    // have no zero byte. "1999" is kept; "199" and "abcd" are dropped.
    long value = std::strtol(text->c_str(), &end, 10);
    if (end == text->c_str() || value < 1000 || value >= 3000)
        return std::nullopt;
    return text;
}

} // namespace

std::optional<TagFields> ReadTagFields(PCSZ path) {
    if (!path || !*path)
        return std::nullopt;
    std::unique_ptr<std::FILE, FileCloser> file(FileOpen(path, "rb"));
    if (!file)
        return std::nullopt;
    char tail[ID3V1_TAG_SIZE];
    // Seeking to before the start fails, which is how a file shorter than 128 bytes is turned
    // away.
    if (std::fseek(file.get(), -static_cast<long>(ID3V1_TAG_SIZE), SEEK_END) != 0 ||
        std::fread(tail, 1, sizeof tail, file.get()) != sizeof tail)
        return std::nullopt;
    return TagFieldsOfTail(tail);
}

std::optional<TagFields> TagFieldsOfTail(const char (&tail)[128]) {
    Id3v1Tag tag;
    static_assert(sizeof tag == sizeof tail);
    // The record can be copied whole because its members are all byte-sized and leave no padding.
    std::memcpy(&tag, tail, sizeof tag);
    if (std::strncmp(tag.marker, "TAG", sizeof tag.marker) != 0)
        return std::nullopt;

    TagFields fields;
    fields.marker = FieldText(tag.marker, sizeof tag.marker);
    fields.artist = FieldText(tag.artist, sizeof tag.artist);
    fields.album = FieldText(tag.album, sizeof tag.album);
    fields.title = FieldText(tag.title, sizeof tag.title);
    fields.year = YearText(tag.year);
    // The cast keeps tracks above 127 positive where char is signed. Bytes 0 and 7 at the end give
    // track "7"; 0 and 0 give none.
    auto trackByte = static_cast<BYTE>(tag.comment[29]);
    if (tag.comment[28] == '\0' && trackByte != 0)
        fields.track = std::to_string(trackByte);
    // In the track form the zero at comment[28] ends the text, so the track byte cannot slip into
    // it.
    fields.comment = FieldText(tag.comment, sizeof tag.comment);
    // The number is not checked against the table: 200 is kept as "200", and GenreNameOfNumber
    // returns null for it.
    if (tag.genre != ID3V1_NO_GENRE)
        fields.genreNumber = std::to_string(tag.genre);
    return fields;
}
