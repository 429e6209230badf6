// Files by OS/2 path on a temporary drive: copy codes and whole writes, move,
// delete, directories, path and file-system information, text-mode streams
// and the C library wrappers.
#include "platform/dos/drives.h"
#include "platform/dos/files.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

struct FilesTest : testing::Test {
    void SetUp() override {
        d = MakeTempDir("files");
        e = MakeTempDir("other");
        ASSERT_TRUE(WriteHostFile(d + "/a.mp3", "first"));
        ASSERT_TRUE(WriteHostFile(d + "/tree/x.mp3", "x"));
        ASSERT_TRUE(WriteHostFile(d + "/tree/sub/y.mp3", "y"));
        // D: holds the files the tests work on, E: is an empty second drive for copies and moves
        // across drives, and C: is there to be current.
        SetDriveMap({{'C', MakeTempDir("c"), "", ""}, {'D', d, "", ""}, {'E', e, "", ""}});
    }
    // Names in a host directory, to see that no temporary file stays behind.
    std::set<std::string> Entries(const std::string& dir) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        // Looks at one level only; files inside sub-folders do not show.
        return names;
    }
    std::string d, e;
};

TEST_F(FilesTest, CopyReportsOs2Codes) {
    // The cases run in order and build on each other: the first creates the b.mp3 that the second
    // may not replace. A missing last name gives "file not found", a missing folder before it
    // "path not found". "d:/A/../a.mp3" is the source itself under another spelling. A folder may
    // not be copied into its own sub-tree, where the copy would keep meeting its own output.
    struct Case {
        const char* source;
        std::string target;
        ULONG options;
        APIRET rc;
    } cases[] = {
        {"D:\\a.mp3", "D:\\b.mp3", 0, NO_ERROR},
        {"D:\\a.mp3", "D:\\b.mp3", 0, ERROR_ACCESS_DENIED}, // exists now
        {"D:\\a.mp3", "D:\\b.mp3", DCPY_EXISTING, NO_ERROR},
        {"D:\\a.mp3", "E:\\a.mp3", 0, NO_ERROR},
        {"D:\\none.mp3", "D:\\c.mp3", 0, ERROR_FILE_NOT_FOUND},
        {"D:\\nodir\\a.mp3", "D:\\c.mp3", 0, ERROR_PATH_NOT_FOUND},
        {"D:\\a.mp3", "D:\\nodir\\c.mp3", 0, ERROR_PATH_NOT_FOUND},
        {"D:\\a.mp3", "D:\\a.mp3", DCPY_EXISTING, ERROR_SHARING_VIOLATION},
        {"D:\\a.mp3", "d:/A/../a.mp3", DCPY_EXISTING, ERROR_SHARING_VIOLATION},
        {"D:\\a.mp3", "D:\\" + std::string(300, 'n'), 0, ERROR_FILENAME_EXCED_RANGE},
        {"D:\\a.mp3", "Q:\\a.mp3", 0, ERROR_INVALID_DRIVE},
        {"D:\\a.mp3", "D:\\tree", DCPY_EXISTING, ERROR_ACCESS_DENIED},
        {"D:\\tree", "D:\\tree\\sub\\copy", 0, ERROR_SHARING_VIOLATION},
    };
    for (const Case& item : cases)
        EXPECT_EQ(DosCopy(item.source, item.target.c_str(), item.options), item.rc)
            << item.source << " -> " << item.target;
    EXPECT_EQ(ReadHostFile(d + "/b.mp3"), "first");
    EXPECT_EQ(ReadHostFile(e + "/a.mp3"), "first");
    // The refused copies have left neither a c.mp3 nor a temporary file.
    EXPECT_EQ(Entries(d), (std::set<std::string>{"a.mp3", "b.mp3", "tree"}));

    // Replacing a file by renaming another over it needs no write permission on the old file, so
    // the copy has to respect the read-only mode itself.
    chmod((d + "/b.mp3").c_str(), 0444);
    EXPECT_EQ(DosCopy("D:\\a.mp3", "D:\\b.mp3", DCPY_EXISTING), ERROR_ACCESS_DENIED);
    // The target is a link to the source, so the names differ but the file is the same. Writing
    // through it would destroy what is being read.
    fs::create_symlink(d + "/a.mp3", d + "/link.mp3");
    EXPECT_EQ(DosCopy("D:\\a.mp3", "D:\\link.mp3", DCPY_EXISTING), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadHostFile(d + "/a.mp3"), "first");
}

TEST_F(FilesTest, CopyReplacesAppendsAndCopiesTrees) {
    ASSERT_TRUE(WriteHostFile(d + "/b.mp3", "old"));
    // An unusual mode, to show that the replaced target takes over the mode of the source and does
    // not keep its own.
    chmod((d + "/a.mp3").c_str(), 0640);
    ASSERT_EQ(DosCopy("D:\\a.mp3", "D:\\b.mp3", DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(ReadHostFile(d + "/b.mp3"), "first");
    struct stat info {};
    ASSERT_EQ(stat((d + "/b.mp3").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    ASSERT_EQ(DosCopy("D:\\a.mp3", "D:\\b.mp3", DCPY_APPEND), NO_ERROR);
    EXPECT_EQ(ReadHostFile(d + "/b.mp3"), "firstfirst");

    // This link points back to the folder above it, and following it would copy without end. The
    // copy leaves it out, whereas the link to a file arrives as that file's contents.
    fs::create_directory_symlink(d + "/tree", d + "/tree/sub/loop");
    fs::create_symlink(d + "/a.mp3", d + "/tree/linked.mp3");
    ASSERT_EQ(DosCopy("D:\\tree", "E:\\tree", 0), NO_ERROR);
    EXPECT_EQ(ReadHostFile(e + "/tree/linked.mp3"), "first");
    EXPECT_FALSE(fs::exists(e + "/tree/sub/loop"));
    EXPECT_EQ(ReadHostFile(e + "/tree/x.mp3"), "x");
    EXPECT_EQ(ReadHostFile(e + "/tree/sub/y.mp3"), "y");
    // An existing target folder is refused like an existing file. With DCPY_EXISTING the copy goes
    // into that folder, and the newly added z.mp3 arrives there.
    EXPECT_EQ(DosCopy("D:\\tree", "E:\\tree", 0), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(WriteHostFile(d + "/tree/z.mp3", "z"));
    ASSERT_EQ(DosCopy("D:\\tree", "E:\\tree", DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(ReadHostFile(e + "/tree/z.mp3"), "z");
    EXPECT_EQ(Entries(e), std::set<std::string>{"tree"});
}

TEST_F(FilesTest, CopyThatRunsOutOfSpaceLeavesTheOldTarget) {
    ASSERT_TRUE(WriteHostFile(d + "/big.mp3", std::string(256 * 1024, 'b')));
    ASSERT_TRUE(WriteHostFile(d + "/target.mp3", "keep me"));
    // A file-size limit makes the write fail midway, as a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    // The source has 256 KB and the limit is 64 KB, so the failure comes partway. The write
    // returns an error only because SIGXFSZ is ignored; by default that signal would end the test
    // program.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    APIRET rc = DosCopy("D:\\big.mp3", "D:\\target.mp3", DCPY_EXISTING);
    // The limit applies to the whole process, so it is lifted before anything is checked.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(rc, ERROR_DISK_FULL);
    EXPECT_EQ(ReadHostFile(d + "/target.mp3"), "keep me");
    // The partly written data is gone too, not only kept out of the target.
    EXPECT_EQ(Entries(d), (std::set<std::string>{"a.mp3", "big.mp3", "target.mp3", "tree"}));
}

TEST_F(FilesTest, ACopySweepsWhatAKilledCopyLeftInTheTargetsFolder) {
    // A copy killed midway leaves its temporary file; the next copy into the
    // folder removes it. The user's own files of similar names stay.
    ASSERT_TRUE(WriteHostFile(e + "/.tarvine-save-Kx81pQ", std::string(9000, 'k')));
    // The file above ends in six letters and digits, the form mkstemp gives its names. This one
    // shares the prefix, but its ending is longer and has a dot, so it must survive.
    ASSERT_TRUE(WriteHostFile(e + "/.tarvine-save-mine.txt", "mine"));
    ASSERT_EQ(DosCopy("D:\\a.mp3", "E:\\a.mp3", 0), NO_ERROR);
    EXPECT_EQ(ReadHostFile(e + "/a.mp3"), "first");
    EXPECT_EQ(Entries(e), (std::set<std::string>{".tarvine-save-mine.txt", "a.mp3"}));
}

TEST_F(FilesTest, MoveDeleteAndDirectories) {
    ASSERT_TRUE(WriteHostFile(d + "/b.mp3", "b"));
    // A move never replaces an existing file.
    EXPECT_EQ(DosMove("D:\\a.mp3", "D:\\b.mp3"), ERROR_ACCESS_DENIED);
    // A move between two drive letters is refused, not turned into a copy.
    EXPECT_EQ(DosMove("D:\\a.mp3", "E:\\a.mp3"), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(DosMove("D:\\none.mp3", "D:\\c.mp3"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosMove("D:\\a.mp3", "D:\\nodir\\c.mp3"), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(DosMove("D:\\a.mp3", "D:\\tree\\moved.mp3"), NO_ERROR);
    EXPECT_EQ(ReadHostFile(d + "/tree/moved.mp3"), "first");
    EXPECT_EQ(DosMove("D:\\b.mp3", "D:\\B.MP3"), NO_ERROR); // names keep their case

    // DosDelete is for files; a folder is refused even before its contents matter.
    EXPECT_EQ(DosDelete("D:\\tree"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosDelete("D:\\none.mp3"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosDelete("D:\\nodir\\none.mp3"), ERROR_PATH_NOT_FOUND);
    // On Linux, deleting needs write permission on the folder, not on the file. The OS/2 rule that
    // a read-only file stays has to be enforced by the layer.
    chmod((d + "/B.MP3").c_str(), 0444);
    EXPECT_EQ(DosDelete("D:\\B.MP3"), ERROR_ACCESS_DENIED);
    chmod((d + "/B.MP3").c_str(), 0644);
    EXPECT_EQ(DosDelete("D:\\B.MP3"), NO_ERROR);
    EXPECT_FALSE(fs::exists(d + "/B.MP3"));

    EXPECT_EQ(DosCreateDir("D:\\new", nullptr), NO_ERROR);
    EXPECT_TRUE(fs::is_directory(d + "/new"));
    EXPECT_EQ(DosCreateDir("D:\\new", nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosCreateDir("D:\\nodir\\new", nullptr), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosDeleteDir("D:\\tree"), ERROR_ACCESS_DENIED); // not empty
    // A folder that is the current directory of its drive cannot be deleted, so D: goes back to
    // its root before the second try.
    ASSERT_EQ(DosSetCurrentDir("D:\\new"), NO_ERROR);
    EXPECT_EQ(DosDeleteDir("D:\\new"), ERROR_CURRENT_DIRECTORY);
    ASSERT_EQ(DosSetCurrentDir("D:\\"), NO_ERROR);
    EXPECT_EQ(DosDeleteDir("D:\\new"), NO_ERROR);
    // A missing folder is reported as "path not found", unlike the missing file above.
    EXPECT_EQ(DosDeleteDir("D:\\new"), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, PathInfoGivesSizeAttributesAndFullName) {
    // The leading dot is what makes a file hidden here.
    ASSERT_TRUE(WriteHostFile(d + "/tree/.quiet.mp3", std::string(1234, 'q')));
    FILESTATUS3 status{};
    ASSERT_EQ(DosQueryPathInfo("D:\\tree\\.quiet.mp3", FIL_STANDARD, &status, sizeof status),
              NO_ERROR);
    EXPECT_EQ(status.cbFile, 1234u);
    EXPECT_EQ(status.attrFile, FILE_HIDDEN);
    // Years are stored as an offset from 1980.
    EXPECT_GE(status.fdateLastWrite.year, 2020 - 1980);
    ASSERT_EQ(DosQueryPathInfo("D:\\tree", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.attrFile, FILE_DIRECTORY);
    EXPECT_EQ(DosQueryPathInfo("D:\\none", FIL_STANDARD, &status, sizeof status),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosQueryPathInfo("D:\\no\\ne", FIL_STANDARD, &status, sizeof status),
              ERROR_PATH_NOT_FOUND);
    // Four bytes cannot hold the structure, and the call says so.
    EXPECT_EQ(DosQueryPathInfo("D:\\tree", FIL_STANDARD, &status, 4), ERROR_BUFFER_OVERFLOW);
    // Dates and times in local time; before 1980 they are 1980-01-01.
    std::tm local{};
    local.tm_year = 2023 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 17;
    local.tm_hour = 14;
    local.tm_min = 36;
    // Seconds are stored in steps of two, so 42 comes back as 21. In the same way 2023 becomes 43,
    // and month 4, which std::tm counts from zero, becomes 5.
    local.tm_sec = 42;
    // Lets mktime find out whether summer time applies; a fixed value could shift the hour.
    local.tm_isdst = -1;
    timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (d + "/a.mp3").c_str(), times, 0), 0);
    ASSERT_EQ(DosQueryPathInfo("D:\\a.mp3", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.fdateLastWrite.year, 43);
    EXPECT_EQ(status.fdateLastWrite.month, 5);
    EXPECT_EQ(status.fdateLastWrite.day, 17);
    EXPECT_EQ(status.ftimeLastWrite.hours, 14);
    EXPECT_EQ(status.ftimeLastWrite.minutes, 36);
    EXPECT_EQ(status.ftimeLastWrite.twosecs, 21);
    // The second entry is the modification time. One day after the start of 1970 is before 1980 in
    // every time zone.
    times[1] = {86400, 0};
    ASSERT_EQ(utimensat(AT_FDCWD, (d + "/a.mp3").c_str(), times, 0), 0);
    ASSERT_EQ(DosQueryPathInfo("D:\\a.mp3", FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.fdateLastWrite.year, 0);
    EXPECT_EQ(status.fdateLastWrite.month, 1);
    EXPECT_EQ(status.fdateLastWrite.day, 1);

    char full[CCHMAXPATH];
    // The full name has an upper-case drive letter, backslashes and no "..".
    ASSERT_EQ(DosQueryPathInfo("d:/tree/sub/../x.mp3", FIL_QUERYFULLNAME, full, sizeof full),
              NO_ERROR);
    EXPECT_STREQ(full, "D:\\tree\\x.mp3");

    std::uint64_t size = 0;
    ASSERT_TRUE(QueryFileSize64("D:\\tree\\.quiet.mp3", size));
    EXPECT_EQ(size, 1234u);
    EXPECT_FALSE(QueryFileSize64("D:\\none", size));
}

TEST_F(FilesTest, FileSystemFiguresMatchStatvfs) {
    // Other processes write to the same file system meanwhile: the figure
    // must lie between the free space seen before and after the call, give
    // or take the one allocation unit it is rounded to.
    struct statvfs before {
    }, after{};
    FSALLOCATE figures{};
    ASSERT_EQ(statvfs(d.c_str(), &before), 0);
    ASSERT_EQ(DosQueryFSInfo(4, FSIL_ALLOC, &figures, sizeof figures), NO_ERROR);
    ASSERT_EQ(statvfs(d.c_str(), &after), 0);
    std::uint64_t unit = std::uint64_t(figures.cSectorUnit) * figures.cbSector;
    std::uint64_t freeBefore = std::uint64_t(before.f_bavail) * before.f_frsize;
    std::uint64_t freeAfter = std::uint64_t(after.f_bavail) * after.f_frsize;
    std::uint64_t reported = unit * figures.cUnitAvail;
    // The figure is rounded down to whole units, so one unit is added before it is held against
    // the lower bound. Free space may have grown or shrunk between the two readings, hence the min
    // and max.
    EXPECT_GE(reported + unit, std::min(freeBefore, freeAfter));
    EXPECT_LE(reported, std::max(freeBefore, freeAfter));
    EXPECT_GE(unit * figures.cUnit + unit, std::uint64_t(before.f_blocks) * before.f_frsize);
    EXPECT_LE(unit * figures.cUnit, std::uint64_t(before.f_blocks) * before.f_frsize);

    FSINFO info{};
    ASSERT_EQ(DosQueryFSInfo(0, FSIL_VOLSER, &info, sizeof info), NO_ERROR);
    // The label length does not count the terminator.
    EXPECT_EQ(info.vol.cch, std::strlen(info.vol.szVolLabel));
    figures = {};
    EXPECT_EQ(DosQueryFSInfo(6, FSIL_ALLOC, &figures, sizeof figures), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQueryFSInfo(4, 7, &figures, sizeof figures), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosQueryFSInfo(4, FSIL_ALLOC, &figures, 4), ERROR_BUFFER_OVERFLOW);
}

TEST_F(FilesTest, TestsCanSetTheFreeSpaceOfOneDrive) {
    auto freeBytes = [](ULONG drive) {
        FSALLOCATE figures{};
        EXPECT_EQ(DosQueryFSInfo(drive, FSIL_ALLOC, &figures, sizeof figures), NO_ERROR);
        return std::uint64_t(figures.cSectorUnit) * figures.cbSector * figures.cUnitAvail;
    };
    // The values run from an empty disk past what 32 bits of bytes can hold. Each must come back
    // exactly, so the unit chosen has to divide it.
    for (std::uint64_t bytes :
         {0ull, 9ull << 20, 10ull << 20, (4ull << 30) + (5ull << 20), 3ull << 40}) {
        SetDriveFreeSpaceForTests('d', bytes);
        // The letter was given in lower case; 4 is the same drive by number.
        EXPECT_EQ(freeBytes(4), bytes);
        // From here on drive 0 means D: as well, so the set figure must show there too.
        ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
        EXPECT_EQ(freeBytes(0), bytes) << "the current drive";
    }
    // Other drives keep their own figures; clearing gives D: its own back.
    EXPECT_NE(freeBytes(5), 3ull << 40);
    SetDriveFreeSpaceForTests(0, 0);
    EXPECT_NE(freeBytes(4), 3ull << 40);
}

TEST(FsAllocate, UnitsKeepLargeFiguresWithin32Bits) {
    // 6 GB free of 12 GB in 4 KB blocks: exact, one block per unit.
    FSALLOCATE figures = FsAllocateFromBlocks(4096, 3'000'000, 1'500'000);
    EXPECT_EQ(std::uint64_t(figures.cSectorUnit) * figures.cbSector, 4096u);
    EXPECT_EQ(std::uint64_t(figures.cSectorUnit) * figures.cbSector * figures.cUnitAvail,
              1'500'000ull * 4096);
    // 2^33 blocks: units of several blocks, counts within 32 bits, free space
    // rounded down by less than one unit.
    std::uint64_t total = 1ull << 33, avail = (1ull << 32) + 12345;
    // Units of two blocks would still make 2^32 units, one more than 32 bits can count, so the
    // unit must be larger. The number of free blocks is odd, so no unit of an even number of
    // blocks divides it and the rounding shows.
    figures = FsAllocateFromBlocks(4096, total, avail);
    std::uint64_t unit = std::uint64_t(figures.cSectorUnit) * figures.cbSector;
    EXPECT_LE(unit * figures.cUnit, total * 4096);
    EXPECT_GT(unit * figures.cUnit, total * 4096 - unit);
    // Together these two lines say that the reported space is at most the real one and less than a
    // unit below it.
    EXPECT_LE(unit * figures.cUnitAvail, avail * 4096);
    EXPECT_GT(unit * figures.cUnitAvail, avail * 4096 - unit);
    EXPECT_LT(figures.cUnitAvail, 0xFFFFFFFFu);
    // Odd block sizes stay exact.
    figures = FsAllocateFromBlocks(1, 100, 40);
    EXPECT_EQ(std::uint64_t(figures.cSectorUnit) * figures.cbSector * figures.cUnitAvail, 40u);
}

TEST_F(FilesTest, TextModeWritesCrLfAndReadsBothLineEnds) {
    std::FILE* out = FileOpen("D:\\list.txt", "w");
    ASSERT_NE(out, nullptr);
    std::fputs("one\ntwo\n", out);
    ASSERT_EQ(std::fclose(out), 0);
    // A plain "w" is text mode. The file is read only after fclose, when the stream's buffered
    // text has reached the disk.
    EXPECT_EQ(ReadHostFile(d + "/list.txt"), "one\r\ntwo\r\n");
    out = FileOpen("D:\\list.txt", "at");
    ASSERT_NE(out, nullptr);
    std::fputs("three\n", out);
    std::fclose(out);
    EXPECT_EQ(ReadHostFile(d + "/list.txt"), "one\r\ntwo\r\nthree\r\n");

    ASSERT_TRUE(WriteHostFile(d + "/mixed.txt", "dos\r\nunix\nlone\rcr\r\nend"));
    std::FILE* in = FileOpen("D:\\mixed.txt", "r");
    ASSERT_NE(in, nullptr);
    std::string lines;
    char line[64];
    while (std::fgets(line, sizeof line, in))
        lines += std::string(line) + "|";
    std::fclose(in);
    // The bars mark where each fgets stopped. A CR goes only when an LF follows it: the one in
    // "lone\rcr" stays, and the last line comes through without a line end.
    EXPECT_EQ(lines, "dos\n|unix\n|lone\rcr\n|end|");

    in = FileOpen("D:\\mixed.txt", "rb");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
    // Binary mode hands over the CR unchanged.
    EXPECT_STREQ(line, "dos\r\n");
    std::fclose(in);
    EXPECT_EQ(FileOpen("D:\\none\\x.txt", "r"), nullptr);
    EXPECT_EQ(FileOpen("Q:\\x.txt", "w"), nullptr);
}

// A FIFO or a directory named like a song must fail at once in every mode,
// never block the opener, and a refused "w" must not truncate anything.
TEST_F(FilesTest, OpenRefusesWhatIsNotARegularFile) {
    // Nobody opens the other end of this pipe, so an ordinary blocking open for reading or for
    // writing would wait for ever and hang the test.
    ASSERT_EQ(mkfifo((d + "/pipe.mp3").c_str(), 0600), 0);
    for (const char* mode : {"rb", "r", "r+b", "ab", "wb"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(FileOpen("D:\\pipe.mp3", mode), nullptr);
        EXPECT_EQ(FileOpen("D:\\tree", mode), nullptr);
    }
    // The same modes still work on a regular file, and "wb" there does empty it: "new" replaces
    // the longer "first" completely.
    std::FILE* update = FileOpen("D:\\a.mp3", "r+b");
    ASSERT_NE(update, nullptr);
    std::fclose(update);
    std::FILE* replace = FileOpen("D:\\a.mp3", "wb");
    ASSERT_NE(replace, nullptr);
    std::fputs("new", replace);
    std::fclose(replace);
    EXPECT_EQ(ReadHostFile(d + "/a.mp3"), "new");
}

TEST_F(FilesTest, ATailIsReadFromRegularFilesOnly) {
    // 292 filler bytes and then "01234567", so a tail read from the wrong offset would show.
    std::string body(300, 'b');
    for (int i = 0; i < 8; ++i)
        body[static_cast<std::size_t>(300 - 8 + i)] = static_cast<char>('0' + i);
    ASSERT_TRUE(WriteHostFile(d + "/long.mp3", body));
    ASSERT_TRUE(WriteHostFile(d + "/short.mp3", "abc"));
    ASSERT_EQ(mkfifo((d + "/pipe.mp3").c_str(), 0600), 0);
    // The result is the number of bytes read, 0 for a file shorter than the tail, or -1 for
    // anything that cannot be read as a regular file. A short file still reports its size.
    struct Case {
        const char* path;
        LONG result;
        std::uint64_t size; // when known
        const char* tail;
    } cases[] = {
        {"D:\\long.mp3", 8, 300, "01234567"},
        {"D:\\short.mp3", 0, 3, nullptr}, // shorter than the tail
        {"D:\\missing.mp3", -1, 0, nullptr},
        {"D:\\tree", -1, 0, nullptr},
        {"D:\\pipe.mp3", -1, 0, nullptr}, // without blocking
        {"", -1, 0, nullptr},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.path);
        char tail[8] = {};
        std::uint64_t size = 0;
        EXPECT_EQ(ReadFileTail(item.path, tail, sizeof tail, size), item.result);
        if (item.result >= 0) {
            EXPECT_EQ(size, item.size);
        }
        if (item.tail) {
            // The tail has no terminator, so its length is given.
            EXPECT_EQ(std::string(tail, sizeof tail), item.tail);
        }
    }
}

TEST_F(FilesTest, RenameRemoveAndTemporaryNames) {
    ASSERT_TRUE(WriteHostFile(d + "/b.mp3", "b"));
    EXPECT_NE(FileRename("D:\\a.mp3", "D:\\b.mp3"), 0); // never replaces
    EXPECT_EQ(ReadHostFile(d + "/b.mp3"), "b");
    EXPECT_EQ(FileRename("D:\\a.mp3", "D:\\tree\\a2.mp3"), 0);
    EXPECT_EQ(ReadHostFile(d + "/tree/a2.mp3"), "first");
    EXPECT_EQ(FileRemove("D:\\b.mp3"), 0);
    EXPECT_NE(FileRemove("D:\\b.mp3"), 0);

    std::string first = FileTempName("D:\\tree", "_");
    // The first call has left a file under its name, so the second must choose another.
    std::string second = FileTempName("D:\\tree", "_");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind("D:\\tree\\_", 0), 0u) << first;
    std::string host;
    ASSERT_EQ(PathToHost(first, host), NO_ERROR);
    EXPECT_TRUE(fs::is_regular_file(host)); // the name stays taken

    // Without a directory: the temporary directory, on whichever drive holds it.
    SetDriveMap({{'C', "/", "", ""}});
    // With C: at "/" the temporary directory has an OS/2 path. Under the fixture's map it would
    // lie outside all drives.
    std::string inTemp = FileTempName(nullptr, "_");
    ASSERT_FALSE(inTemp.empty());
    ASSERT_EQ(PathToHost(inTemp, host), NO_ERROR);
    // Compared as text, so TMPDIR must be set and have no trailing slash.
    EXPECT_EQ(fs::path(host).parent_path().string(), std::getenv("TMPDIR"));
    EXPECT_EQ(fs::path(host).filename().string()[0], '_');
    EXPECT_EQ(FileRemove(inTemp.c_str()), 0);
}

TEST_F(FilesTest, IdentityTellsWhenTwoPathsNameOneFile) {
    // F: is a second letter over D:'s directory; b.mp3 a hard link to a.mp3.
    SetDriveMap({{'D', d, "", ""}, {'E', e, "", ""}, {'F', d, "", ""}});
    // Same name and same contents as D:\a.mp3 but a separate file, so an identity based on either
    // would be wrong.
    ASSERT_TRUE(WriteHostFile(e + "/a.mp3", "first"));
    fs::create_hard_link(d + "/a.mp3", d + "/b.mp3");
    FILEIDENTITY a, other;
    ASSERT_EQ(QueryFileIdentity("D:\\a.mp3", a), NO_ERROR);
    struct Case {
        PCSZ path;
        bool same;
    };
    // One file is reached by a second drive letter, by a detour through ".." and by a hard link;
    // all three must compare equal.
    for (Case c :
         {Case{"F:\\a.mp3", true}, Case{"D:\\tree\\..\\a.mp3", true}, Case{"D:\\b.mp3", true},
          Case{"E:\\a.mp3", false}, Case{"D:\\tree\\x.mp3", false}}) {
        ASSERT_EQ(QueryFileIdentity(c.path, other), NO_ERROR) << c.path;
        EXPECT_EQ(a == other, c.same) << c.path;
    }
    EXPECT_EQ(QueryFileIdentity("D:\\gone.mp3", other), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(QueryFileIdentity("D:\\gone\\a.mp3", other), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, APathAndALinkToTheSameDirectoryHaveOneIdentity) {
    fs::create_directories(d + "/music/rock");
    // The link's ".." counts from the folder that holds it, so it leads to music.
    fs::create_directory_symlink("..", d + "/music/rock/up");
    FILEIDENTITY music, up, rock, again;
    ASSERT_EQ(NO_ERROR, QueryFileIdentity("D:\\music", music));
    ASSERT_EQ(NO_ERROR, QueryFileIdentity("d:/music/rock/up", up));
    ASSERT_EQ(NO_ERROR, QueryFileIdentity("D:\\music\\rock", rock));
    EXPECT_EQ(up, music);
    EXPECT_NE(rock, music);
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    // The path names no drive, so it applies to D:, made current just before.
    ASSERT_EQ(DosSetCurrentDir("\\music"), NO_ERROR);
    ASSERT_EQ(NO_ERROR, QueryFileIdentity("D:rock", again)); // relative to the current directory
    EXPECT_EQ(again, rock);
    EXPECT_NE(NO_ERROR, QueryFileIdentity("D:\\none", again));
    EXPECT_NE(NO_ERROR, QueryFileIdentity("Q:\\", again));
}

} // namespace
