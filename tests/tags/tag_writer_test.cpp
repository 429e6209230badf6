// Writing tags in place: append or replace, field cutting and blank padding,
// the rip tag's names, and failures that leave the file alone.
#include "tags/tag_writer.h"

#include "platform/dos/files.h"
#include "tags/tag_reader.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/tags/tag_fixtures.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Text = std::optional<std::string>;

struct TagWriterTest : TagDriveTest {
    // The last 128 bytes of the file, checked to be a tag whose text fields
    // hold no zero byte.
    std::string TagOf(const std::string& name) {
        std::string bytes = ReadHostFile(Host(name));
        EXPECT_GE(bytes.size(), 128u);
        // EXPECT does not end the function, so the return is needed: for a shorter file size() -
        // 128 would wrap around and substr would throw.
        if (bytes.size() < 128)
            return {};
        std::string tag = bytes.substr(bytes.size() - 128);
        EXPECT_EQ(tag.substr(0, 3), "TAG");
        // The text fields are bytes 3 to 126, that is 30 + 30 + 30 + 4 + 30 = 124. The genre byte
        // 127 stays out of the search because 0 is a valid genre.
        EXPECT_EQ(tag.substr(3, 124).find('\0'), std::string::npos) << "zero byte in a text field";
        return tag;
    }
};

TEST(BlankPadField, CutsToWidthAndPadsWithBlanks) {
    struct Case {
        const char* text;
        std::size_t width;
        std::string field;
    } cases[] = {
        {"abc", 30, "abc" + std::string(27, ' ')},
        {"12345678901234567890123456789012345", 30, "123456789012345678901234567890"},
        {"123456789012345678901234567890", 30, "123456789012345678901234567890"},
        {"", 4, "    "},
        {nullptr, 4, "    "},
        {"20045", 4, "2004"},
    };
    for (const Case& c : cases) {
        // Larger than the widest field tested, so that the byte behind the field can be looked at.
        char buffer[40];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        BlankPadField(buffer, c.text, c.width);
        // Built with a length because the field has no terminating zero. The next check relies on
        // the same rule: a terminator written behind the field would replace the '#'.
        EXPECT_EQ(std::string(buffer, c.width), c.field);
        EXPECT_EQ(buffer[c.width], '#') << "wrote past the field";
    }
}

TEST_F(TagWriterTest, AppendsOnceThenReplacesKeepingAudioBytes) {
    std::string mp3 = LameMp3Bytes();
    // Also stops the test when the encoder gave nothing, before size() - 128 is computed from an
    // empty string.
    ASSERT_GT(mp3.size(), 256u);
    // With a tag already at the end the first write would replace it, and the file would not grow
    // by 128 bytes as expected below.
    ASSERT_NE(mp3.substr(mp3.size() - 128, 3), "TAG") << "lame wrote a tag of its own";
    ASSERT_TRUE(WriteHostFile(Host("song.mp3"), mp3));

    // Runs of blanks shrink to one and those at the ends go: the title becomes "First Title", 11
    // characters, followed by 19 blanks.
    ASSERT_EQ(
        WriteEditorTag("D:\\song.mp3", "  First   Title ", "Band", "Album", "1999", "Nice", "Rock"),
        1u);
    std::string bytes = ReadHostFile(Host("song.mp3"));
    ASSERT_EQ(bytes.size(), mp3.size() + 128);
    EXPECT_EQ(bytes.substr(0, mp3.size()), mp3);
    auto first = ReadTagFields("D:\\song.mp3");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, Text("First Title" + std::string(19, ' ')));
    EXPECT_EQ(first->artist, Text("Band" + std::string(26, ' ')));
    EXPECT_EQ(first->album, Text("Album" + std::string(25, ' ')));
    EXPECT_EQ(first->year, Text("1999"));
    EXPECT_EQ(first->comment, Text("Nice" + std::string(26, ' ')));
    EXPECT_EQ(first->genreNumber, Text("17"));

    // The second write finds the tag of the first, so the file stays at the audio plus 128 bytes.
    // Empty arguments do not keep old values: "Band" gives way to 30 blanks.
    ASSERT_EQ(WriteEditorTag("D:\\song.mp3", "Second", "", "", "", "", "Blues"), 1u);
    bytes = ReadHostFile(Host("song.mp3"));
    ASSERT_EQ(bytes.size(), mp3.size() + 128);
    EXPECT_EQ(bytes.substr(0, mp3.size()), mp3);
    auto second = ReadTagFields("D:\\song.mp3");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title, Text("Second" + std::string(24, ' ')));
    EXPECT_EQ(second->artist, Text(std::string(30, ' ')));
    EXPECT_EQ(second->year, std::nullopt); // four blanks
    EXPECT_EQ(second->genreNumber, Text("0"));
    // Called for its own checks; the returned record is not needed.
    TagOf("song.mp3");
}

TEST_F(TagWriterTest, EditorFieldsAreCollapsedCutAndBlankPadded) {
    // The first case appends to these 1000 bytes and the later ones replace that tag, so the size
    // is 1128 in each round.
    ASSERT_TRUE(WriteHostFile(Host("t.mp3"), std::string(1000, 'a')));
    struct Case {
        const char* year;
        const char* genre;
        std::string yearBytes;
        int genreByte;
    } cases[] = {
        {"2004", "Other", "2004", 12},  {"", "", "    ", 148},
        {"20045", "other", "2004", 12}, {" 19 ", "SynthPop", "19  ", 147},
        {"1999", "Rock", "1999", 17},
    };
    // 26 letters and 9 digits; the field of 30 keeps the letters and "1234".
    std::string title35 = "abcdefghijklmnopqrstuvwxyz123456789";
    for (const Case& c : cases) {
        // The comment is collapsed before it is cut. "A long comment that runs past " is exactly
        // 30 characters; cutting the raw text first would end it at "pa". The tab given as album
        // counts as blank and leaves an empty field.
        ASSERT_EQ(WriteEditorTag("D:\\t.mp3", title35.c_str(), "abc", "\t", c.year,
                                 "A  long   comment that runs past thirty bytes", c.genre),
                  1u);
        EXPECT_EQ(ReadHostFile(Host("t.mp3")).size(), 1128u);
        std::string tag = TagOf("t.mp3");
        EXPECT_EQ(tag.substr(3, 30), title35.substr(0, 30));
        EXPECT_EQ(tag.substr(33, 30), "abc" + std::string(27, ' '));
        EXPECT_EQ(tag.substr(63, 30), std::string(30, ' '));
        EXPECT_EQ(tag.substr(93, 4), c.yearBytes);
        EXPECT_EQ(tag.substr(97, 30), "A long comment that runs past ");
        // Genres 147 and 148 do not fit a signed char, so the byte is made unsigned before it is
        // compared. The cases also show that case is ignored ("other" gives 12) and that an empty
        // genre gives 148.
        EXPECT_EQ(static_cast<unsigned char>(tag[127]), c.genreByte) << c.genre;
    }
}

TEST_F(TagWriterTest, OldTrackNumberIsDroppedWithTheComment) {
    std::string tag = TagBytes({"T", "A", "", "", "short"});
    tag[125] = '\0';
    tag[126] = 9;
    ASSERT_TRUE(WriteHostFile(Host("t.mp3"), std::string(400, 'a') + tag));
    // Proves that the prepared record does hold a track; otherwise finding none after the write
    // would show nothing.
    ASSERT_EQ(ReadTagFields("D:\\t.mp3")->track, Text("9"));
    ASSERT_EQ(WriteEditorTag("D:\\t.mp3", "T", "A", "", "", "short", "Pop"), 1u);
    std::string written = TagOf("t.mp3");
    // The blanks run from byte 102 to byte 126 and cover both the zero at 125 and the track at
    // 126. With a blank in byte 125 the reader finds no track.
    EXPECT_EQ(written.substr(97, 30), "short" + std::string(25, ' '));
    auto fields = ReadTagFields("D:\\t.mp3");
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->track, std::nullopt);
    // 400 bytes of audio and one record: the old tag was replaced.
    EXPECT_EQ(ReadHostFile(Host("t.mp3")).size(), 528u);
}

TEST_F(TagWriterTest, ShortOrUntaggedFilesGetATagAppended) {
    // Each file lacks one thing a tag needs: bytes, a full record or the marker. "TAX" with 125
    // bytes has the right length but the wrong marker; "TAG" alone has the marker but no record.
    // All of them count as audio and must be kept in front of the new tag.
    struct Case {
        std::string bytes;
    } cases[] = {{""},
                 {std::string(100, 'b')},
                 {std::string(127, 'c')},
                 {"TAX" + std::string(125, 'd')},
                 {"TAG"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteHostFile(Host("s.mp3"), c.bytes));
        ASSERT_EQ(WriteEditorTag("D:\\s.mp3", "x", "y", "", "", "", ""), 1u);
        std::string bytes = ReadHostFile(Host("s.mp3"));
        ASSERT_EQ(bytes.size(), c.bytes.size() + 128);
        EXPECT_EQ(bytes.substr(0, c.bytes.size()), c.bytes);
        TagOf("s.mp3");
    }
}

TEST_F(TagWriterTest, RipTagTakesArtistAndTitleFromTheName) {
    std::string blanks30(30, ' ');
    // The name without its extension is split at '-' and empty parts are skipped. The first part
    // is the artist, the second the title, and further parts are dropped: "--a--b--c" gives "a"
    // and "b". Without a dash the whole name is the artist and the title stays blank, as for
    // "Intro". Blanks are collapsed and trimmed in each part, so " Live  at 5 " becomes "Live at
    // 5".
    struct Case {
        const char* name;
        const char* artist;
        const char* title;
    } cases[] = {
        {"Artist Name - Song Title.mp3", "Artist Name", "Song Title"},
        {"Some Band - Some Song.mp3", "Some Band", "Some Song"},
        {"Intro.mp3", "Intro", ""},
        {"--a--b--c.mp3", "a", "b"},
        {"A-B-C.mp3", "A", "B"},
        {"Mr. X -  Live  at 5 .mp3", "Mr. X", "Live at 5"},
        {"-.mp3", "", ""},
    };
    std::string mp3 = LameMp3Bytes();
    ASSERT_FALSE(mp3.empty());
    for (const Case& c : cases) {
        // Each case starts from untagged audio, so the write below has to append.
        ASSERT_TRUE(WriteHostFile(Host(std::string("rip\\") + c.name), mp3));
        ASSERT_EQ(WriteRipTag(("D:\\rip\\" + std::string(c.name)).c_str()), 1u) << c.name;
        std::string bytes = ReadHostFile(Host(std::string("rip\\") + c.name));
        ASSERT_EQ(bytes.size(), mp3.size() + 128);
        EXPECT_EQ(bytes.substr(0, mp3.size()), mp3);
        std::string tag = TagOf(std::string("rip\\") + c.name);
        std::string artist = c.artist, title = c.title;
        EXPECT_EQ(tag.substr(33, 30), artist + std::string(30 - artist.size(), ' ')) << c.name;
        EXPECT_EQ(tag.substr(3, 30), title + std::string(30 - title.size(), ' ')) << c.name;
        // Album and year lie side by side, 30 + 4 bytes from offset 63; a rip tag leaves both
        // blank.
        EXPECT_EQ(tag.substr(63, 34), std::string(34, ' '));
        EXPECT_EQ(tag.substr(97, 30), "Tarvine Ver 0.8R" + std::string(14, ' '));
        EXPECT_EQ(tag[127], 12);
    }
    // A second rip tag replaces the first.
    ASSERT_EQ(WriteRipTag("D:\\rip\\Intro.mp3"), 1u);
    // Still one record behind the audio, although the loop had already tagged this file.
    EXPECT_EQ(ReadHostFile(Host("rip\\Intro.mp3")).size(), mp3.size() + 128);
}

TEST_F(TagWriterTest, UnopenablePathsFailAndCreateNothing) {
    // Makes dir.mp3 a folder, so the list below has a path that exists but cannot be opened as a
    // file.
    ASSERT_TRUE(WriteHostFile(Host("dir.mp3/inner"), "x"));
    const char* paths[] = {
        "D:\\missing.mp3", "D:\\nodir\\x.mp3", "D:\\dir.mp3", "Q:\\x.mp3", "", nullptr};
    // Both writers must refuse each path: a missing file, a missing folder, a folder, an unmapped
    // drive, an empty name and null.
    for (const char* path : paths) {
        EXPECT_EQ(WriteEditorTag(path, "t", "a", "", "", "", ""), 0u) << (path ? path : "(null)");
        EXPECT_EQ(WriteRipTag(path), 0u);
    }
    // An open that creates files would leave an empty one here even when the call reports failure.
    EXPECT_FALSE(std::filesystem::exists(Host("missing.mp3")));
    EXPECT_FALSE(std::filesystem::exists(Host("nodir")));
    Id3v1Tag record{};
    EXPECT_EQ(WriteTagRecord(nullptr, record), 0u);
}

// Refused also for root, whom file modes do not stop.
TEST_F(TagWriterTest, ReadOnlyFileFailsUnchanged) {
    ASSERT_TRUE(WriteHostFile(Host("ro.mp3"), std::string(300, 'a')));
    // Replaces the whole mode, so no write bit is left for anyone.
    std::filesystem::permissions(Host("ro.mp3"), std::filesystem::perms::owner_read);
    EXPECT_EQ(WriteEditorTag("D:\\ro.mp3", "t", "a", "", "", "", ""), 0u);
    EXPECT_EQ(ReadHostFile(Host("ro.mp3")), std::string(300, 'a'));
}

// The file-size limit stops the write after a few bytes of the tag, as a full
// disk does: the write reports failure and the file is as it was.
TEST_F(TagWriterTest, WriteCutShortReportsFailureAndLeavesTheFileAsItWas) {
    std::string audio(1000, 'a');
    ASSERT_TRUE(WriteHostFile(Host("full.mp3"), audio));
    struct sigaction ignore {
    }, previous{};
    // By default SIGXFSZ ends the process. Ignored, it lets the write come back with an error that
    // the code under test can handle, so this must be set before the limit.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The hard limit is kept as it is and just the soft one is lowered, since a process without
    // privileges cannot raise a hard limit again.
    rlimit limit = old;
    // The file may grow from 1000 to 1050 bytes, so 50 of the tag's 128 bytes fit.
    limit.rlim_cur = audio.size() + 50;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The results are stored and checked after the limit is lifted: an ASSERT failing here would
    // leave the test with the limit still in force. The second call works on whatever the first
    // one left, so the comparison below covers both.
    BOOL editor = WriteEditorTag("D:\\full.mp3", "t", "a", "", "", "", "");
    BOOL rip = WriteRipTag("D:\\full.mp3");
    // The limit goes before the signal's old action returns; in the other order a write over the
    // limit could end the process.
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(editor, 0u);
    EXPECT_EQ(rip, 0u);
    EXPECT_EQ(ReadHostFile(Host("full.mp3")), audio);
    // Written again with room, it holds one tag.
    EXPECT_EQ(WriteEditorTag("D:\\full.mp3", "t", "a", "", "", "", ""), 1u);
    // Exactly 128 bytes more also shows that no piece of the failed tags was left in front of the
    // new one.
    EXPECT_EQ(ReadHostFile(Host("full.mp3")).size(), audio.size() + 128);
}

// A really full small file system (a tmpfs mounted in a child's own mount
// namespace). An append whose first 50 bytes still fit the file's last page
// is cut back; an in-place rewrite whose tag reaches into a page not yet
// stored (a hole) gets its old bytes back.
TEST_F(TagWriterTest, AWriteOnAFullFileSystemLeavesTheFileByteForByte) {
    struct Case {
        const char* name;
        std::string bytes; // written in full
        std::size_t size;  // then the file's length, a hole behind the bytes
    };
    // The file ends 50 bytes before a page boundary. The first 50 bytes of a tag fit its stored
    // page; the other 78 need a new one.
    std::string untagged(4096 - 50, 'a');
    // The record starts at 8128. Its first 64 bytes are stored here, up to the page boundary at
    // 8192; the length of 8256 set later puts the other 64 into a hole. 8256 - 128 is 8128, so the
    // marker is where a tag is looked for and the write is a rewrite in place.
    std::string tagged = std::string(8192 - 64, 'b') + "TAGOld Title";
    tagged.resize(8192, 'o');
    const Case cases[] = {{"append.mp3", untagged, untagged.size()},
                          {"inplace.mp3", tagged, 8192 + 64}};
    std::string mount = Host("small");
    ASSERT_TRUE(std::filesystem::create_directory(mount));

    ChildProcess child([&](int out) {
        // The order matters: first a mount namespace of its own, then private propagation for the
        // whole tree, and then the mount, which so stays invisible outside the child. Where the
        // system refuses one of these steps, the child reports "skip" instead of a failure.
        if (unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0) {
            WriteChildLine(out, "skip");
            return;
        }
        // Both files are made before the filler, so that their pages are stored while there is
        // room.
        for (const Case& c : cases) {
            std::string path = mount + "/" + c.name;
            if (!WriteHostFile(path, c.bytes) || truncate(path.c_str(), c.size) != 0) {
                WriteChildLine(out, std::string("cannot make ") + c.name);
                return;
            }
        }
        // Fill every page that is left.
        int filler = open((mount + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        std::string block(4096, 'f');
        // Whole blocks until a write fails, then single bytes to use up what a short write may
        // have left of a page.
        while (write(filler, block.data(), block.size()) > 0) {
        }
        while (write(filler, block.data(), 1) > 0) {
        }
        close(filler);
        for (const Case& c : cases) {
            std::string path = mount + "/" + c.name;
            // Read once the file system is full, so it is the exact state the write has to
            // restore, with the hole read as zeros.
            std::string before = ReadHostFile(path);
            BOOL written = WriteEditorTag((std::string("D:\\small\\") + c.name).c_str(),
                                          "New Title", "New Artist", "", "", "", "Rock");
            std::string after = ReadHostFile(path);
            // The outcome goes to the parent as text, because a check that failed in the child
            // would not count in the parent's test.
            WriteChildLine(out, std::string(c.name) + (written ? " written" : " failed") +
                                    (after == before ? " unchanged" : " changed") + " " +
                                    std::to_string(after.size()));
        }
    });
    // The first line is "skip" or the first file's result. A "cannot make" line fails the
    // comparison below and shows its text there.
    std::string first = child.ReadLine();
    if (first == "skip")
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(first, "append.mp3 failed unchanged " + std::to_string(untagged.size()));
    // 8192 + 64 bytes: the length with the hole is unchanged too.
    EXPECT_EQ(child.ReadLine(), "inplace.mp3 failed unchanged 8256");
}

} // namespace
