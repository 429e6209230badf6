// Reading ID3v1 tags: fields filled with zeros or blanks, the ID3v1.1 track,
// year and genre rules, and files without a readable tag.
#include "tags/tag_reader.h"

#include "tests/support/temp_dir.h"
#include "tests/tags/tag_fixtures.h"

#include <optional>

namespace {

using Text = std::optional<std::string>;

struct TagReaderTest : TagDriveTest {
    // Writes through the Linux path and reads through the drive path; both name one file because
    // SetUp maps D: to the folder behind Host. Each call overwrites it. The write is checked with
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    std::optional<TagFields> ReadBytes(const std::string& bytes) {
        EXPECT_TRUE(WriteHostFile(Host("t.mp3"), bytes));
        return ReadTagFields("D:\\t.mp3");
    }
};

TEST_F(TagReaderTest, ReadsFieldsEndingAtZeroOrFilledWithBlanks) {
    TagRecipe recipe{"Title", "Artist", "Album", "1999", "Comment", 17, '\0'};
    // The 500 bytes in front show that the record is looked for at the file's end.
    auto zeros = ReadBytes(std::string(500, 'a') + TagBytes(recipe));
    ASSERT_TRUE(zeros);
    EXPECT_EQ(zeros->marker, Text("TAG"));
    EXPECT_EQ(zeros->title, Text("Title"));
    EXPECT_EQ(zeros->artist, Text("Artist"));
    EXPECT_EQ(zeros->album, Text("Album"));
    EXPECT_EQ(zeros->year, Text("1999"));
    EXPECT_EQ(zeros->comment, Text("Comment"));
    EXPECT_EQ(zeros->genreNumber, Text("17"));
    EXPECT_EQ(zeros->track, std::nullopt);

    recipe.fill = ' ';
    auto blanks = ReadBytes(TagBytes(recipe)); // a file that is nothing but a tag
    ASSERT_TRUE(blanks);
    // Blank padding is kept in the result: 5 letters and 25 blanks make the full 30.
    EXPECT_EQ(blanks->title, Text("Title" + std::string(25, ' ')));
    EXPECT_EQ(blanks->artist, Text("Artist" + std::string(24, ' ')));
    EXPECT_EQ(blanks->comment, Text("Comment" + std::string(23, ' ')));

    // A field of 30 blanks is present; one that begins with a zero is absent;
    // a full field has no zero behind it and is read to its end.
    auto edges = ReadBytes(TagBytes({std::string(30, ' '), "", std::string(40, 'x'), "", ""}));
    ASSERT_TRUE(edges);
    EXPECT_EQ(edges->title, Text(std::string(30, ' ')));
    EXPECT_EQ(edges->artist, std::nullopt);
    EXPECT_EQ(edges->album, Text(std::string(30, 'x')));
    EXPECT_EQ(edges->comment, std::nullopt);
    EXPECT_EQ(edges->genreNumber, std::nullopt); // 255
}

TEST_F(TagReaderTest, TrackByteOnlyBehindAZeroByte125) {
    // The text covers bytes 97 to 126, so bytes 125 and 126 are both plain comment characters
    // here.
    std::string tag = TagBytes({"", "", "", "", std::string(30, 'c')});
    auto full = ReadBytes(tag);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->comment, Text(std::string(30, 'c')));
    EXPECT_EQ(full->track, std::nullopt);

    // Byte 125 is the comment's byte 28 (125 - 97). A zero there ends the comment after 28
    // characters and turns byte 126 into the track number.
    tag[125] = '\0';
    tag[126] = 7;
    auto v11 = ReadBytes(tag);
    ASSERT_TRUE(v11);
    EXPECT_EQ(v11->comment, Text(std::string(28, 'c')));
    EXPECT_EQ(v11->track, Text("7"));

    // 200 is negative in a signed char, so this catches a reader that does not convert the byte to
    // unsigned first.
    tag[126] = static_cast<char>(200);
    EXPECT_EQ(ReadBytes(tag)->track, Text("200"));

    // Track 0 counts as no track, yet the zero in byte 125 still ends the comment at 28.
    tag[126] = '\0';
    auto noTrack = ReadBytes(tag);
    EXPECT_EQ(noTrack->track, std::nullopt);
    EXPECT_EQ(noTrack->comment, Text(std::string(28, 'c')));
}

TEST_F(TagReaderTest, YearOnlyFrom1000To2999) {
    struct Case {
        std::string year;
        bool kept;
    } cases[] = {
        {"1000", true},  {"2999", true},  {"2004", true},  {"0999", false}, {"3000", false},
        {"    ", false}, {"abcd", false}, {"12ab", false}, {"", false},     {"-200", false},
    };
    for (const Case& c : cases) {
        // Years shorter than four characters are filled with zeros here, so "" is stored as four
        // zero bytes.
        auto tag = ReadBytes(TagBytes({"", "", "", c.year, ""}));
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->year, c.kept ? Text(c.year) : std::nullopt) << "'" << c.year << "'";
    }
}

TEST_F(TagReaderTest, GenreByteAsNumberTextExcept255) {
    struct Case {
        unsigned char genre;
        Text number;
    } cases[] = {{0, "0"}, {12, "12"}, {148, "148"}, {200, "200"}, {254, "254"}, {255, {}}};
    for (const Case& c : cases) {
        TagRecipe recipe;
        recipe.genre = c.genre;
        // The cast prints the genre as a number; an unsigned char would be streamed as a
        // character.
        EXPECT_EQ(ReadBytes(TagBytes(recipe))->genreNumber, c.number) << int(c.genre);
    }
}

TEST_F(TagReaderTest, NoTagWithoutMarkerOrFullRecord) {
    std::string tag = TagBytes({"Title", "Artist"});
    EXPECT_FALSE(ReadBytes(tag.substr(0, 127)));         // 127 bytes
    EXPECT_FALSE(ReadBytes(""));                         // empty file
    // The last 128 bytes now start at offset 10 of the record, inside the title, where no marker
    // stands.
    EXPECT_FALSE(ReadBytes(tag + std::string(10, 'x'))); // tag not at the end
    EXPECT_FALSE(ReadBytes("tag" + tag.substr(3)));      // marker case differs
    // The length is given because the text holds a zero: without it the string would stop at "TA",
    // and the file would be refused for its 127 bytes instead of its marker.
    EXPECT_FALSE(ReadBytes(std::string("TA\0", 3) + tag.substr(3)));
    EXPECT_FALSE(ReadTagFields("D:\\missing.mp3"));
    // The drive map holds C: and D:, so Q: leads nowhere.
    EXPECT_FALSE(ReadTagFields("Q:\\no drive.mp3"));
    EXPECT_FALSE(ReadTagFields(""));
    EXPECT_FALSE(ReadTagFields(nullptr));
    // Writing a file below it makes dir.mp3 a folder, a path that exists but holds no bytes to
    // read.
    ASSERT_TRUE(WriteHostFile(Host("dir.mp3/x"), "x"));
    EXPECT_FALSE(ReadTagFields("D:\\dir.mp3"));
}

} // namespace
