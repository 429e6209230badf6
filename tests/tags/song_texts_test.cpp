// Size texts, search rows in both Location forms, tag titles and the titles
// of appended playlist entries.
#include "tags/song_texts.h"

#include "core/text_helpers.h"
#include "tests/support/temp_dir.h"
#include "tests/tags/tag_fixtures.h"

#include <vector>

namespace {

using SongTextsTest = TagDriveTest;

// A row with its separators shown as '|', for readable comparisons.
std::string Shown(std::string row) {
    // The texts compared here hold no '|' of their own, so each one shown stands for a separator.
    for (char& c : row)
        if (c == ROW_FIELD_SEPARATOR)
            c = '|';
    return row;
}

// The cases sit on both sides of the first comma, 999 and 1000. A failure of whatever kind reads
// "file error", and the editor form puts "File: " before that as well.
TEST_F(SongTextsTest, SizeTextGroupsThousandsOrNamesTheFault) {
    struct Case {
        std::size_t bytes;
        const char* text;
    } cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {65536, "65,536"}, {1234567, "1,234,567"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteHostFile(Host("s.mp3"), std::string(c.bytes, 'x')));
        EXPECT_EQ(SizeColumnText("D:\\s.mp3"), c.text);
        EXPECT_EQ(SizeColumnText("D:\\s.mp3", SizeTextForm::Editor),
                  std::string("File: ") + c.text);
    }
    EXPECT_EQ(SizeColumnText("D:\\missing.mp3"), "file error");
    EXPECT_EQ(SizeColumnText("D:\\missing.mp3", SizeTextForm::Editor), "File: file error");
    EXPECT_EQ(SizeColumnText(""), "file error");
    EXPECT_EQ(SizeColumnText(nullptr), "file error");
    // A directory named like a song does not open as a file.
    ASSERT_TRUE(WriteHostFile(Host("folder.mp3/x"), "x"));
    // WriteHostFile made folder.mp3 as the parent of x, so the path exists but is a directory.
    EXPECT_EQ(SizeColumnText("D:\\folder.mp3"), "file error");
}

// The tail starts at the Size column, leaving out Song and Location. Genre numbers without a name,
// here 148, 200 and 255, leave their column empty.
TEST_F(SongTextsTest, RowTailShowsTagTextsAsReadAndGenreNames) {
    struct Case {
        unsigned char genre;
        const char* genreColumn;
    } cases[] = {{12, "Other"}, {0, "Blues"}, {148, ""}, {200, ""}, {255, ""}};
    for (const Case& c : cases) {
        // The last value pads the texts with blanks: "Title " has 6 characters, so 24 blanks fill
        // its 30-byte field, and the empty album becomes 30 blanks.
        std::string tag = TagBytes({"Title ", "Artist", "", "2004", "Note", c.genre, ' '});
        // A zero in the comment's second last byte marks the last one as a track number. The
        // comment is then 28 bytes long: "Note" and 24 blanks.
        tag[125] = '\0';
        tag[126] = 5; // the track is not shown
        // 872 bytes and the 128 of the tag make the 1,000 in the Size column.
        ASSERT_TRUE(WriteHostFile(Host("t.mp3"), std::string(872, 'a') + tag));
        EXPECT_EQ(Shown(SearchRowTail("D:\\t.mp3")),
                  "1,000|Title " + std::string(24, ' ') + "|Artist" + std::string(24, ' ') + "|" +
                      std::string(30, ' ') + "|2004|" + c.genreColumn + "|Note" +
                      std::string(24, ' '))
            << int(c.genre);
    }
    // Absent texts leave their columns empty; a separator byte inside a text
    // shows as a blank instead of splitting the column.
    ASSERT_TRUE(WriteHostFile(Host("u.mp3"), TagBytes({"a\x02"
                                                       "b",
                                                       "", "", "", "", 255})));
    std::string row = SearchRowTail("D:\\u.mp3");
    // The file is nothing but its tag, hence 128. Seven columns need six separators, even with
    // five of them empty.
    EXPECT_EQ(Shown(row), "128|a b|||||");
    // Fields count from 1 and Size is the first here, so the title is field 2; in a full row it is
    // field 4.
    EXPECT_EQ(GetRowField(row.c_str(), 2), "a b");
}

// A tagged row has nine columns, an untagged one stops after "No Tag" in the fourth, and without
// tag reading the row ends after Location.
TEST_F(SongTextsTest, RowsForBothLocationFormsWithAndWithoutTags) {
    std::string mp3 = LameMp3Bytes();
    ASSERT_GT(mp3.size(), 256u);
    std::string tagged = mp3 + TagBytes({"Song Title", "Band", "Record", "1987", "", 17});
    ASSERT_TRUE(WriteHostFile(Host("music\\rock\\song.mp3"), tagged));
    ASSERT_TRUE(WriteHostFile(Host("root.mp3"), mp3));
    // Taken from the real lengths, so the expected rows do not depend on how many bytes the
    // encoder writes.
    std::string size = GroupThousands(tagged.size());
    std::string rootSize = GroupThousands(mp3.size());

    // Drive search paths come without a backslash after the colon, and the row adds it:
    // "D:root.mp3" gives the Location "D:\". A missing file shows "file error" and an empty title
    // column instead of "No Tag", and a bare name has an empty Location.
    struct Case {
        const char* path;
        LocationForm form;
        bool readTags;
        std::string row;
    } cases[] = {
        {"D:music\\rock\\song.mp3", LocationForm::DriveSearch, true,
         "song.mp3|D:\\music\\rock\\|" + size + "|Song Title|Band|Record|1987|Rock|"},
        {"D:music\\rock\\song.mp3", LocationForm::DriveSearch, false,
         "song.mp3|D:\\music\\rock\\|"},
        {"D:root.mp3", LocationForm::DriveSearch, true, "root.mp3|D:\\|" + rootSize + "|No Tag"},
        {"D:root.mp3", LocationForm::DriveSearch, false, "root.mp3|D:\\|"},
        {"D:\\music\\rock\\song.mp3", LocationForm::PlaylistFile, true,
         "song.mp3|D:\\music\\rock\\|" + size + "|Song Title|Band|Record|1987|Rock|"},
        {"D:\\root.mp3", LocationForm::PlaylistFile, true, "root.mp3|D:\\|" + rootSize + "|No Tag"},
        {"D:\\gone.mp3", LocationForm::PlaylistFile, true, "gone.mp3|D:\\|file error|"},
        {"D:gone.mp3", LocationForm::DriveSearch, true, "gone.mp3|D:\\|file error|"},
        {"D:\\music\\rock\\song.mp3", LocationForm::PlaylistFile, false,
         "song.mp3|D:\\music\\rock\\|"},
        {"bare.mp3", LocationForm::PlaylistFile, false, "bare.mp3||"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(BuildSearchRow(c.path, c.form, c.readTags)), c.row) << c.path;

    // Saving rebuilds the path as Location followed by Song: absolute in both forms.
    std::string row = BuildSearchRow("D:music\\rock\\song.mp3", LocationForm::DriveSearch, false);
    // Location keeps its final backslash, so "D:\music\rock\" and "song.mp3" join without one
    // being added.
    EXPECT_EQ(GetRowField(row.c_str(), 2) + GetRowField(row.c_str(), 1),
              "D:\\music\\rock\\song.mp3");
}

// The dash depends on the artist alone: a present artist is followed by " - " even when the title
// is absent, giving "Artist -", while an absent artist leaves just "Title". With neither, the call
// fails, whatever the other fields hold.
TEST_F(SongTextsTest, TagTitleJoinsArtistAndTitleCollapsed) {
    // Fills a whole field, so the text counts as present although it collapses to nothing: blank
    // artist and "Title" give "- Title".
    std::string blanks(30, ' ');
    struct Case {
        TagRecipe tag;
        BOOL ok;
        const char* title;
    } cases[] = {
        {{"Y", "X"}, 1, "X - Y"},
        {{"  Long   Title ", "\tThe  Band", "", "", "", 255, ' '}, 1, "The Band - Long Title"},
        {{blanks, blanks}, 1, "-"}, // an empty tag as written by Tarvine
        {{"Title", blanks}, 1, "- Title"},
        {{"Title", ""}, 1, "Title"},
        {{"", "Artist"}, 1, "Artist -"},
        {{"", "", "Album", "2000", "Comment"}, 0, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteHostFile(Host("t.mp3"), "audio" + TagBytes(c.tag)));
        // A leftover value shows that the title is replaced even when the call fails.
        std::string title = "old";
        EXPECT_EQ(TagTitle("D:\\t.mp3", title), c.ok) << c.title;
        EXPECT_EQ(title, c.title);
    }
    // Long enough to hold a tag, but without the "TAG" marker 128 bytes from the end.
    ASSERT_TRUE(WriteHostFile(Host("plain.mp3"), std::string(300, 'a')));
    std::string title = "old";
    EXPECT_EQ(TagTitle("D:\\plain.mp3", title), 0u);
    EXPECT_EQ(title, "");
    EXPECT_EQ(TagTitle("D:\\missing.mp3", title), 0u);
}

// Paths are cut after the last backslash, and the extension stays. The stream prefix is matched in
// either case and wins over the ending, so a stream address ending in ".mp3" stays whole. Runs of
// blanks collapse in both kinds, and null gives an empty title.
TEST(AppendedEntryTitle, FileNameForMp3PathsWholeTextForStreams) {
    struct Case {
        const char* entry;
        const char* title;
    } cases[] = {
        {"C:\\music\\Song Name.mp3", "Song Name.mp3"},
        {"C:\\music\\  Two   Spaces .MP3", "Two Spaces .MP3"},
        {"song.mp3", "song.mp3"},
        {"http://radio.example:8000/live", "http://radio.example:8000/live"},
        {"HTTP://radio.example/a  b ", "HTTP://radio.example/a b"},
        {"HTTP://radio.example/show/x.mp3", "HTTP://radio.example/show/x.mp3"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppendedEntryTitle(c.entry), c.title) << (c.entry ? c.entry : "(null)");
}

} // namespace
