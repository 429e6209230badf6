// Tags as found in the wild: files of every length up to just past a tag,
// every byte value in every field and in the genre, and files that turn into
// something else between two readings. Whatever the bytes, a row keeps its
// nine columns and the texts stay within their fields.
#include "core/text_helpers.h"
#include "tags/song_texts.h"
#include "tags/tag_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/tags/tag_fixtures.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <utility>

namespace {

using DamagedTagTest = TagDriveTest;

std::size_t Separators(const std::string& row) {
    return static_cast<std::size_t>(std::count(row.begin(), row.end(), ROW_FIELD_SEPARATOR));
}

// Every field read stays within its width.
void ExpectWithinFields(const TagFields& fields) {
    const std::pair<const std::optional<std::string>*, std::size_t> widths[] = {
        {&fields.marker, 3u}, {&fields.title, 30u},     {&fields.artist, 30u},
        {&fields.album, 30u}, {&fields.year, 4u},       {&fields.comment, 30u},
        {&fields.track, 3u},  {&fields.genreNumber, 3u}};
    for (const auto& [text, width] : widths)
        if (*text) {
            EXPECT_LE((*text)->size(), width);
        }
}

TEST_F(DamagedTagTest, FilesOfEveryLengthUpToJustPastATag) {
    // "TAGTAG...": a tag record begins 128 bytes from the end only where the
    // length minus 128 is a multiple of three.
    for (std::size_t size = 0; size <= 130; ++size) {
        SCOPED_TRACE(size);
        std::string bytes;
        while (bytes.size() < size)
            bytes += "TAG";
        bytes.resize(size);
        ASSERT_TRUE(WriteHostFile(Host("n.mp3"), bytes));
        bool tagged = size >= 128 && (size - 128) % 3 == 0;
        std::optional<TagFields> fields = ReadTagFields("D:\\n.mp3");
        EXPECT_EQ(fields.has_value(), tagged);
        std::string row = BuildSearchRow("D:\\n.mp3", LocationForm::PlaylistFile, true);
        EXPECT_EQ(Separators(row), tagged ? 8u : 3u);
        if (!tagged) {
            EXPECT_EQ(GetRowField(row.c_str(), 4), "No Tag");
        }
    }
}

TEST_F(DamagedTagTest, EveryByteValueInEveryFieldKeepsTheRowInShape) {
    // One tag with the byte b throughout, and one whose bytes run through
    // all values from b on.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        std::string same = "TAG" + std::string(125, static_cast<char>(b));
        std::string running = "TAG";
        for (int i = 0; i < 125; ++i)
            running += static_cast<char>((b + i * 37) & 0xFF);
        for (const std::string& tag : {same, running}) {
            ASSERT_TRUE(WriteHostFile(Host("b.mp3"), std::string(50, 'a') + tag));
            std::optional<TagFields> fields = ReadTagFields("D:\\b.mp3");
            ASSERT_TRUE(fields);
            ExpectWithinFields(*fields);
            std::string row = BuildSearchRow("D:\\b.mp3", LocationForm::PlaylistFile, true);
            EXPECT_EQ(Separators(row), 8u);
            EXPECT_EQ(GetRowField(row.c_str(), 3), "178");
            std::string title;
            EXPECT_EQ(TagTitle("D:\\b.mp3", title) != 0, fields->artist || fields->title);
            EXPECT_EQ(title.find('\0'), std::string::npos);
        }
    }
}

TEST_F(DamagedTagTest, GenreByteOfEveryValueShowsAKnownNameOrNothing) {
    for (int genre = 0; genre < 256; ++genre) {
        SCOPED_TRACE(genre);
        ASSERT_TRUE(WriteHostFile(
            Host("g.mp3"), TagBytes({"T", "A", "", "", "", static_cast<unsigned char>(genre)})));
        std::string row = BuildSearchRow("D:\\g.mp3", LocationForm::PlaylistFile, true);
        ASSERT_EQ(Separators(row), 8u);
        std::string shown = GetRowField(row.c_str(), 8);
        // 0 to 147 name a genre; 148, the table's empty last entry, and every
        // byte beyond show nothing.
        EXPECT_EQ(shown.empty(), genre >= 148) << shown;
    }
    const std::pair<int, const char*> named[] = {
        {0, "Blues"}, {17, "Rock"}, {79, "Hard Rock"}, {80, "Folk"}, {147, "SynthPop"},
    };
    for (auto [genre, name] : named) {
        ASSERT_TRUE(WriteHostFile(
            Host("g.mp3"), TagBytes({"T", "A", "", "", "", static_cast<unsigned char>(genre)})));
        EXPECT_EQ(
            GetRowField(BuildSearchRow("D:\\g.mp3", LocationForm::PlaylistFile, true).c_str(), 8),
            name)
            << genre;
    }
}

// A file read once and then removed, shrunk, or replaced by a directory or a
// FIFO: the next reading tells what is there now and never waits.
TEST_F(DamagedTagTest, FilesThatChangeBetweenReadingsGiveWhatIsThereNow) {
    const std::string tagged = std::string(200, 'a') + TagBytes({"Title", "Artist"});
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        const char* tail; // Size and Title columns after the change
    };
    const Case cases[] = {
        {"removed", [](const std::string& host) { std::filesystem::remove(host); },
         "file error\002"},
        {"shrunk", [](const std::string& host) { WriteHostFile(host, "TAG"); }, "3\002No Tag"},
        {"directory",
         [](const std::string& host) {
             std::filesystem::remove(host);
             std::filesystem::create_directory(host);
         },
         "file error\002No Tag"},
        {"fifo",
         [](const std::string& host) {
             std::filesystem::remove(host);
             ::mkfifo(host.c_str(), 0600);
         },
         "file error\002No Tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string host = Host(std::string(c.name) + ".mp3");
        std::string path = std::string("D:\\") + c.name + ".mp3";
        ASSERT_TRUE(WriteHostFile(host, tagged));
        std::string title;
        ASSERT_TRUE(TagTitle(path.c_str(), title));
        EXPECT_EQ(title, "Artist - Title");
        c.change(host);
        EXPECT_FALSE(TagTitle(path.c_str(), title));
        EXPECT_EQ(title, "");
        EXPECT_FALSE(ReadTagFields(path.c_str()));
        EXPECT_EQ(SearchRowTail(path.c_str()), c.tail);
    }
}

} // namespace
