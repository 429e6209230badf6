// The pieces of ripping that need no engine: station and track names made
// safe for the rip directory, the title file's last line, the free-space
// arithmetic and check on the program's drive, and the change of directory.
#include "core/app_state.h"
#include "core/text_helpers.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "player/ripping.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The expected names behave as if reserved characters, dots, brackets and control whitespace
// become spaces, runs of spaces shrink to one and the ends are trimmed. Reserved names are judged
// after that: "tmp." first becomes "tmp" and then "tmp Station", and the comparison ignores case.
TEST(RipNames, StationNameIsCleanedCutAndStaysInsideTheRipDirectory) {
    // The first 40 characters end exactly with "Lakes", yet the cut still goes back to the space
    // before that word and leaves 34 characters. A title of 45 letters has no space to go back to,
    // so nothing is left and "Station" stands in.
    const std::string sixty = "Radio Station Of The Hills And The Lakes Around Our Town Now";
    ASSERT_EQ(sixty.size(), 60u);
    const struct {
        std::string title, name;
    } cases[] = {
        {"Test Radio", "Test Radio"},
        {"  Test   Radio  ", "Test Radio"},
        {"AC/DC: Live?", "AC DC Live"},
        {"Rock.FM [128k] (Stereo)", "Rock FM 128k Stereo"},
        {"Tab\tand\nline", "Tab and line"},
        // 40 characters, then back to the last space within them.
        {sixty, "Radio Station Of The Hills And The"},
        {std::string(45, 'x'), "Station"},
        {std::string(39, 'x') + " tail", std::string(39, 'x')},
        // Names that would leave the rip directory or land in its tmp.
        {"..", "Station"},
        {"../../etc", "etc"},
        {"..\\..\\Windows", "Windows"},
        {"\\\\server\\share", "server share"},
        {"C:\\Windows\\System32", "C Windows System32"},
        {"...hidden", "hidden"},
        {"/", "Station"},
        {"", "Station"},
        {"tmp", "tmp Station"},
        {"TMP", "TMP Station"},
        {"tmp.", "tmp Station"},
    };
    for (const auto& c : cases) {
        std::string name = RipStationName(c.title.c_str());
        EXPECT_EQ(name, c.name) << c.title;
        EXPECT_LE(name.size(), 40u);
        // The dot belongs to this set too, so a name can be neither ".." nor carry an extension.
        EXPECT_EQ(name.find_first_of("\\/:.*?\"<>|"), std::string::npos) << c.title;
    }
}

TEST(RipNames, TrackNameIsCleanedAndCutToItsRoom) {
    const struct {
        std::string title;
        // Room is counted in bytes. After "ab", room 3 leaves one byte, too little for the
        // two-byte character, while room 4 holds it whole.
        std::size_t room;
        std::string name;
    } cases[] = {
        {"Artist - Song name", 200, "Artist - Song name"},
        {"What?/Why", 200, "What Why"},
        {"AC/DC - T.N.T.", 200, "AC DC - T N T"},
        {"../../../etc/passwd", 200, "etc passwd"},
        {"C:\\autoexec", 200, "C autoexec"},
        {"", 200, ""},
        {"..", 200, ""},
        {"Long Title Here", 10, "Long Title"},
        {"Long Title Here", 5, "Long"},
        {"Long Title Here", 0, ""},
        // Cut before a character of two bytes, not inside it.
        {"ab\xC3\xA9\xC3\xA9", 3, "ab"},
        {"ab\xC3\xA9\xC3\xA9", 4, "ab\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RipTrackName(c.title.c_str(), c.room), c.name) << c.title << " " << c.room;
}

struct TitleFile : testing::Test {
    std::string dir = MakeTempDir("titles");
    // Each call overwrites the same file, since the stream truncates on opening. The temporary
    // stream closes at the end of its statement, so the bytes are written out before the path is
    // returned. Binary mode keeps CR, LF and zero bytes as given.
    std::string Write(const std::string& bytes) {
        std::string host = dir + "/titles.txt";
        std::ofstream(host, std::ios::binary) << bytes;
        return PathFromHost(host);
    }
};

TEST_F(TitleFile, LastLineBehindItsFirstSpace) {
    // The stamp has 20 characters with its space, so a line cut at 260 leaves 240 for the title:
    // of longTitle, the 100 a's, the space and 139 b's.
    const std::string stamp = "2026-12-22T15:00:00 ";
    const std::string longTitle = std::string(100, 'a') + " " + std::string(300, 'b');
    // A line without a space, such as "oneword", has no title. The strings with a zero byte are
    // built with their length, 9, because a plain literal would end at "Art". A lone CR ends a
    // line just as LF does, and bytes that are not valid UTF-8 pass through unchanged.
    const struct {
        std::string bytes, title;
    } cases[] = {
        {stamp + "Artist - Song name\r\n", "Artist - Song name"},
        {stamp + "First\r\n" + stamp + "Second One\r\n", "Second One"},
        {stamp + "First\r\n" + stamp + "Last\n", "Last"},
        {stamp + "No line end", "No line end"},
        {stamp + "  spaced    out  \r\n", "spaced out"},
        {"oneword\r\n", ""},
        {"", ""},
        // A line longer than 260 characters counts with its first 260.
        {stamp + "Before\r\n" + stamp + longTitle + "\r\n",
         (stamp + longTitle).substr(stamp.size(), 260 - stamp.size())},
        // Megabytes in one line cost no more than its first 260 characters.
        {stamp + std::string(3 << 20, 'c'), std::string(260 - stamp.size(), 'c')},
        {stamp + std::string(3 << 20, 'c') + "\n" + stamp + "Fine\n", "Fine"},
        // A zero byte ends no line: the next line still counts.
        {stamp + std::string("Art\0ist\r\n", 9) + stamp + "Next\r\n", "Next"},
        {stamp + std::string("Art\0ist\r\n", 9), "Art"},
        {stamp + "One\r" + stamp + "Two\r", "Two"},
        {"\x01\x02 \xc3\x28\xff", "\xc3\x28\xff"},
        {"\n\n", ""},
    };
    MessageBoxRecorder boxes;
    for (const auto& c : cases)
        EXPECT_EQ(LastTitleOfFile(Write(c.bytes).c_str()), c.title) << c.bytes;
    // An empty file or a line without a title is no error, so none of the cases may raise a
    // message box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TitleFile, MissingFileIsToldAndGivesNoTitle) {
    MessageBoxRecorder boxes;
    // The directory exists and the file does not, so it is the opening of the file that fails.
    std::string missing = PathFromHost(dir) + "\\none.mp3.txt";
    EXPECT_EQ(LastTitleOfFile(missing.c_str()), "");
    auto log = boxes.Boxes();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Failed to open file.");
    EXPECT_EQ(log[0].caption, "Tarvine - Error");
    EXPECT_EQ(log[0].kind, MessageBoxKind::Error);
}

TEST(FreeSpace, MegabytesIn64BitsRoundedDownAndSaturated) {
    // 20,480 sectors of 512 bytes are exactly 10 MB, and one sector fewer rounds down to 9. The
    // product in the row before the last does not fit 64 bits: it is held at the maximum before
    // the shift instead of wrapping to a small number.
    const struct {
        std::uint64_t units, sectors, bytes, megabytes;
    } cases[] = {
        {20480, 1, 512, 10},
        {20479, 1, 512, 9},
        {2, 8, 512, 0},
        // More than 4 GB, which 32 bits would wrap to 5 MB.
        {(4ull << 30) / 4096 + 1280, 8, 512, 4101},
        {0xFFFFFFFFull, 64, 512, 0xFFFFFFFFull * 64 * 512 >> 20},
        {0xFFFFFFFFull, 0xFFFFFFFFull, 0xFFFF, UINT64_MAX >> 20},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreeMegabytes(c.units, c.sectors, c.bytes), c.megabytes) << c.units;
}

struct ProgramDrive : testing::Test {
    std::string dir = MakeTempDir("program");
    void SetUp() override {
        std::string os2 = PathFromHost(dir) + "\\";
        // The program directory is global state and outlives a test, so TearDown empties it again.
        CopyText(appState.programDir, os2.c_str());
    }
    void TearDown() override {
        SetDriveFreeSpaceForTests(0, 0);
        appState.programDir[0] = '\0';
    }
};

TEST_F(ProgramDrive, DiskIsLowBelowTenMegabytesOfTheProgramsDrive) {
    char letter = PathFromHost(dir)[0];
    // One sector short of 10 MB rounds down to 9 and is low, while exactly 10 MB is enough. In 32
    // bits, 4 GB and 5 MB would look like 5 MB and wrongly count as low.
    const struct {
        std::uint64_t freeBytes;
        BOOL low;
    } cases[] = {
        {0, 1},
        {9ull << 20, 1},
        {(10ull << 20) - 512, 1},
        {10ull << 20, 0},
        {(4ull << 30) + (5ull << 20), 0},
        {3ull << 40, 0},
    };
    MessageBoxRecorder boxes;
    for (const auto& c : cases) {
        SetDriveFreeSpaceForTests(letter, c.freeBytes);
        // Another drive current before: the check asks the program's drive.
        DosSetDefaultDisk(26);
        EXPECT_EQ(IsDiskLow(0, 10), c.low) << c.freeBytes;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    // The program's directory is the current one now.
    ULONG drive = 0, drives = 0;
    DosQueryCurrentDisk(&drive, &drives);
    EXPECT_EQ(drive, static_cast<ULONG>(letter - 'A' + 1));
    char current[260] = {};
    ULONG length = sizeof current;
    ASSERT_EQ(DosQueryCurrentDir(0, reinterpret_cast<PBYTE>(current), &length), NO_ERROR);
    // The current directory is reported without drive and leading backslash, so the first three
    // characters of the full path are dropped.
    std::string expected = PathFromHost(dir).substr(3);
    EXPECT_EQ(current, expected);
}

TEST_F(ProgramDrive, DriveThatCannotBeAskedIsToldAndCountsAsEnough) {
    auto saved = QueryDriveMap();
    // E: is in the map but its host directory does not exist, so asking for its free space fails.
    SetDriveMap({DriveMapping{'C', "/", "", ""}, DriveMapping{'E', dir + "/gone", "", ""}});
    CopyText(appState.programDir, "E:\\");
    MessageBoxRecorder boxes;
    EXPECT_EQ(IsDiskLow(77, 10), 0);
    auto log = boxes.Boxes();
    // The drive map is put back before the first ASSERT, which would leave the test at once and
    // pass the changed map on to later tests.
    SetDriveMap(saved);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Drive access error.");
    EXPECT_EQ(log[0].owner, 77u);
}

TEST_F(ProgramDrive, ChangeToDirectoryTakesDriveAndDirectory) {
    MessageBoxRecorder boxes;
    std::string path = PathFromHost(dir);
    std::string lower = path;
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    EXPECT_EQ(ChangeToDirectory(lower.c_str()), 1);
    char current[260] = {};
    ULONG length = sizeof current;
    DosQueryCurrentDir(0, reinterpret_cast<PBYTE>(current), &length);
    EXPECT_EQ(current, path.substr(3));
    EXPECT_TRUE(boxes.Boxes().empty());

    // A drive that does not exist: told, nothing changed.
    EXPECT_EQ(ChangeToDirectory("Q:\\music"), 0);
    auto log = boxes.Boxes();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "DosSetDefaultDisk error.");
    EXPECT_EQ(log[0].owner, static_cast<HWND>(HWND_DESKTOP));
    // The length is both input and output of the query, so it is set again before the buffer is
    // reused.
    length = sizeof current;
    DosQueryCurrentDir(0, reinterpret_cast<PBYTE>(current), &length);
    EXPECT_EQ(current, path.substr(3));
}

} // namespace
