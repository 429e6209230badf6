// ID3v1 tags of hostile files: reading gives the tag's bytes and nothing from
// before it, the search row keeps its columns, and the editor's tag write
// changes only the last 128 bytes (or appends them) and reads back as written.
#include "core/text_helpers.h"
#include "platform/dos/drives.h"
#include "tags/song_texts.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr char kPath[] = "C:\\song.mp3";

std::string HostFile() {
    return FuzzTempDir() + "/drive/song.mp3";
}

void WriteHost(const std::string& bytes) {
    std::ofstream out(HostFile(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadHost() {
    std::ifstream in(HostFile(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool EndsWithTag(const std::string& bytes) {
    return bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0;
}

// A field as stored: up to the first zero byte, absent when empty.
std::optional<std::string> Field(const std::string& tag, std::size_t offset, std::size_t width) {
    // A field that fills its width has no zero byte: find gives npos and all the bytes are kept.
    std::string text = tag.substr(offset, width);
    text = text.substr(0, text.find('\0'));
    return text.empty() ? std::nullopt : std::optional(text);
}

// White space trimmed at both ends, each inner run one space.
std::string Collapse(std::string_view text) {
    std::string result;
    bool blank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // A space is owed only once something has been written, and paid only before the next
            // visible character, so both ends stay bare: "  a \t b " gives "a b".
            blank = !result.empty();
            continue;
        }
        if (blank)
            result += ' ';
        blank = false;
        result += c;
    }
    return result;
}

// Cuts or fills with spaces to exactly the width: "ab" at 30 gets 28 spaces, and an empty text
// becomes 30 spaces rather than an absent field.
std::string Padded(std::string_view text, std::size_t width) {
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        // Runs once per process and maps C: to the folder HostFile() uses, so kPath and the host
        // file are the same file.
        SetDriveMap({{'C', FuzzTempDir() + "/drive", "", ""}});
        return true;
    }();
    (void)ready;

    FuzzReader reader(data, size);
    // The first piece is the whole file before the write, the next six are the editor's texts;
    // pieces the input lacks come out empty.
    std::string before(reader.Next());
    // Texts reach the writer as zero-terminated strings.
    std::string texts[6];
    for (std::string& text : texts) {
        text = std::string(reader.Next());
        text = text.substr(0, text.find('\0'));
    }
    WriteHost(before);

    std::optional<TagFields> read = ReadTagFields(kPath);
    FUZZ_CHECK(read.has_value() == EndsWithTag(before));
    std::string row = SearchRowTail(kPath);
    // A row without a tag still has one separator; a tag brings it to six.
    FUZZ_CHECK(std::count(row.begin(), row.end(), ROW_FIELD_SEPARATOR) == (read ? 6 : 1));
    if (read) {
        std::string tag = before.substr(before.size() - 128);
        // Offsets count from the "TAG" mark at 0. Bytes 93 to 96, between album and comment, are
        // not compared.
        FUZZ_CHECK(read->title == Field(tag, 3, 30));
        FUZZ_CHECK(read->artist == Field(tag, 33, 30));
        FUZZ_CHECK(read->album == Field(tag, 63, 30));
        FUZZ_CHECK(read->comment == Field(tag, 97, 30));
        std::string title;
        // Collapsing collapsed text changes nothing, so equality shows that the title came back
        // already collapsed.
        if (TagTitle(kPath, title))
            FUZZ_CHECK(title == Collapse(title));
    }
    AppendedEntryTitle(texts[0].c_str());

    BOOL written = WriteEditorTag(kPath, texts[0].c_str(), texts[1].c_str(), texts[2].c_str(),
                                  texts[3].c_str(), texts[4].c_str(), texts[5].c_str());
    FUZZ_CHECK(written == 1);
    std::string after = ReadHost();
    // An old tag is replaced, not stacked: 200 bytes ending in a tag keep 72 and stay 200 long,
    // while 50 bytes without one grow to 178.
    std::size_t kept = EndsWithTag(before) ? before.size() - 128 : before.size();
    FUZZ_CHECK(after.size() == kept + 128);
    FUZZ_CHECK(after.compare(0, kept, before, 0, kept) == 0);

    std::optional<TagFields> back = ReadTagFields(kPath);
    FUZZ_CHECK(back.has_value());
    // The padding is part of the stored field, since reading stops only at a zero byte. The
    // comment is texts[4]; texts[3] and texts[5] are written but not compared.
    FUZZ_CHECK(back->title == Padded(Collapse(texts[0]), 30));
    FUZZ_CHECK(back->artist == Padded(Collapse(texts[1]), 30));
    FUZZ_CHECK(back->album == Padded(Collapse(texts[2]), 30));
    FUZZ_CHECK(back->comment == Padded(Collapse(texts[4]), 30));
    // ID3v1.1 marks a track number with a zero byte near the comment's end; a comment padded with
    // spaces has none.
    FUZZ_CHECK(!back->track.has_value());
    return 0;
}
