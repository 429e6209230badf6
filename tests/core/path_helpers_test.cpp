// Path splitting, entry tests, existence and file sizes.
#include "core/path_helpers.h"

#include "platform/dos/drives.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A path and the parts expected of it. In each row directory plus fileName gives the path again,
// and baseName plus extension gives fileName, so no character is lost or counted twice.
struct SplitCase {
    const char* path;
    const char* directory;
    const char* fileName;
    const char* baseName;
    const char* extension;
};

// The directory ends after the last backslash, slash or drive colon and keeps that character. Only
// the last dot of the file name starts the extension: "song.tar.mp3" gives "song.tar" and ".mp3",
// while the dot in "A.B" belongs to the directory and is ignored. A name such as ".hidden" is all
// extension.
const SplitCase kSplitCases[] = {
    {"C:\\MUSIC\\A.B\\song.mp3", "C:\\MUSIC\\A.B\\", "song.mp3", "song", ".mp3"},
    {"C:\\MUSIC\\A.B\\song", "C:\\MUSIC\\A.B\\", "song", "song", ""},
    {"song.tar.mp3", "", "song.tar.mp3", "song.tar", ".mp3"},
    {"song.mp3", "", "song.mp3", "song", ".mp3"},
    {"C:song.mp3", "C:", "song.mp3", "song", ".mp3"},
    {"D:/music/x.MP3", "D:/music/", "x.MP3", "x", ".MP3"},
    {"C:\\a/b\\c.d", "C:\\a/b\\", "c.d", "c", ".d"},
    {"C:\\dir.x\\", "C:\\dir.x\\", "", "", ""},
    {"\\\\server\\share\\f", "\\\\server\\share\\", "f", "f", ""},
    {"X:", "X:", "", "", ""},
    {".hidden", "", ".hidden", "", ".hidden"},
    {"", "", "", "", ""},
};

TEST(PathSplitting, SplitsIntoDriveDirectoryNameAndExtension) {
    for (const SplitCase& c : kSplitCases) {
        // A failed check then names the path of its row, which the loop alone would not show.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DirectoryOfPath(c.path), c.directory);
        EXPECT_EQ(FileNameOfPath(c.path), c.fileName);
        EXPECT_EQ(BaseNameOfPath(c.path), c.baseName);
        EXPECT_EQ(ExtensionOfPath(c.path), c.extension);
    }
}

TEST(PathSplitting, NullPathGivesEmptyParts) {
    EXPECT_EQ(DirectoryOfPath(nullptr), "");
    EXPECT_EQ(FileNameOfPath(nullptr), "");
    EXPECT_EQ(BaseNameOfPath(nullptr), "");
    EXPECT_EQ(ExtensionOfPath(nullptr), "");
}

// An entry and the three answers expected for it; playable is 1 in each row where mp3 or stream is
// 1.
struct EntryCase {
    const char* text;
    BOOL mp3;
    BOOL stream;
    BOOL playable;
};

// The MP3 test looks at the end of the text, with the dot and in any case. The stream test looks
// at the first four letters only, so "HtTp" alone passes and "htt" is too short. An address can
// pass both, as the HTTPS row does.
const EntryCase kEntryCases[] = {
    {"A.mp3", 1, 0, 1},
    {"C:\\X\\B.Mp3", 1, 0, 1},
    {"A.mp3.txt", 0, 0, 0},
    {"C:\\X.MP3\\A", 0, 0, 0},
    {"MP3", 0, 0, 0},
    {"http://host/stream", 0, 1, 1},
    {"HtTp", 0, 1, 1},
    {"hTTPx whatever", 0, 1, 1},
    {"HTTPS://host:8000/live.mp3", 1, 1, 1},
    {"htt", 0, 0, 0},
    {"ftp://host/a", 0, 0, 0},
    {"ftp://host/a.mp3", 1, 0, 1},
    {"", 0, 0, 0},
};

TEST(EntryTests, TellMp3PathsFromStreamAddresses) {
    for (const EntryCase& c : kEntryCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsMp3Path(c.text), c.mp3);
        EXPECT_EQ(IsStreamAddress(c.text), c.stream);
        EXPECT_EQ(IsPlayableEntry(c.text), c.playable);
    }
    EXPECT_EQ(IsMp3Path(nullptr), 0u);
    EXPECT_EQ(IsStreamAddress(nullptr), 0u);
}

// Gives each test a fresh host folder with one song in it, together with the same folder's OS/2
// path. Files are written through hostDir and the tested functions are asked through dir.
class ExistenceTest : public testing::Test {
  protected:
    void SetUp() override {
        hostDir = MakeTempDir("exist");
        // The file holds five bytes, which is the "5" that the size test expects.
        ASSERT_TRUE(WriteHostFile(hostDir + "/song.mp3", "12345"));
        dir = PathFromHost(hostDir);
        ASSERT_FALSE(dir.empty());
    }
    std::string hostDir;
    std::string dir; // the folder's OS/2 path
};

TEST_F(ExistenceTest, FilesAndDirectoriesExistOthersDoNot) {
    EXPECT_EQ(PathExists((dir + "\\song.mp3").c_str()), 1u);
    EXPECT_EQ(PathExists(dir.c_str()), 1u);
    EXPECT_EQ(PathExists((dir + "\\missing.mp3").c_str()), 0u);
    EXPECT_EQ(PathExists(""), 0u);
    EXPECT_EQ(PathExists(nullptr), 0u);
    // A stream address does not exist as a path; IsPlayableTarget accepts it through its own test
    // for streams.
    EXPECT_EQ(PathExists("http://host/stream"), 0u);
}

TEST_F(ExistenceTest, PlayableTargetIsAnExistingPathOrAStream) {
    EXPECT_EQ(IsPlayableTarget((dir + "\\song.mp3").c_str()), 1u);
    EXPECT_EQ(IsPlayableTarget((dir + "\\missing.mp3").c_str()), 0u);
    EXPECT_EQ(IsPlayableTarget("http://host/stream"), 1u);
    EXPECT_EQ(IsPlayableTarget(""), 0u);
}

TEST_F(ExistenceTest, FileSizeTextGivesBytesBeyondFourGigabytes) {
    // The old content shows that the call replaces the text and does not append to it.
    std::string text = "stale";
    ASSERT_EQ(FileSizeText((dir + "\\song.mp3").c_str(), text), 1u);
    EXPECT_EQ(text, "5");

    // A sparse file past 4 GB takes no real space.
    std::filesystem::path big = hostDir + "/big.mp3";
    // resize_file works only on a file that exists, so an empty one is made first.
    WriteHostFile(big.string(), "");
    std::error_code error;
    // The size lies above 4,294,967,296, so a count cut to 32 bits would give 705032827.
    std::filesystem::resize_file(big, 5'000'000'123ULL, error);
    if (error)
        GTEST_SKIP() << "no sparse file here: " << error.message();
    ASSERT_EQ(FileSizeText((dir + "\\big.mp3").c_str(), text), 1u);
    EXPECT_EQ(text, "5000000123");

    // The text still holds the big file's size here, so the empty result proves that a failure
    // clears it.
    EXPECT_EQ(FileSizeText((dir + "\\missing.mp3").c_str(), text), 0u);
    EXPECT_EQ(text, "");
}

// Forward slashes stay, and so do backslashes inside the text. "C:\" becomes "C:", and a text of
// backslashes alone becomes empty, so the search from the end has to stop at the first character.
TEST(StripTrailingBackslashes, RemovesEveryBackslashAtTheEnd) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\MUSIC\\\\", "C:\\MUSIC"},
        {"C:\\", "C:"},
        {"", ""},
        {"\\\\\\", ""},
        {"a\\b", "a\\b"},
        {"a/", "a/"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        // The text is shortened in place by an earlier terminating zero. The string object keeps
        // its old length, which is why the check compares C strings.
        StripTrailingBackslashes(text.data());
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    // Nothing is checked after this call: the test passes if it returns.
    StripTrailingBackslashes(nullptr);
}

} // namespace
