// Drive map from mount-table text, path translation both ways, and the
// current drive and directories held by the layer.
#include "platform/dos/drives.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits.h>
#include <unistd.h>

namespace {

// Builds one line in the layout of /proc/self/mountinfo: the root within the file system and the
// mount point stand before the separator, the type and source after it. The id is also the minor
// device number, so two lines with the same source still have different device numbers.
std::string Line(int id, const std::string& root, const std::string& point, const std::string& type,
                 const std::string& source) {
    return std::to_string(id) + " 1 8:" + std::to_string(id) + " " + root + " " + point +
           " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

TEST(DriveMap, RealFileSystemsTakeLettersInMountPointOrder) {
    // This mount point is a plain file, not a folder, so it must get no letter.
    std::string fileMount = MakeTempDir("file") + "/hosts";
    ASSERT_TRUE(WriteHostFile(fileMount, "x"));
    // The lines are deliberately not in mount point order. The \040 is the table's escape for a
    // space. The first btrfs line has a root other than "/" that equals its subvol option, which
    // makes it a whole subvolume, while /srv/bound and /srv/datasub show only part of a file
    // system.
    std::string table =
        Line(20, "/", "/", "ext4", "/dev/sda2") + Line(21, "/", "/proc", "proc", "proc") +
        Line(22, "/", "/sys", "sysfs", "sysfs") + Line(23, "/", "/run", "tmpfs", "tmpfs") +
        Line(24, "/", "/media/my\\040stick", "vfat", "/dev/sdb1") +
        Line(25, "/", "/home", "ext4", "/dev/sda3") +
        Line(26, "/sub", "/srv/bound", "ext4", "/dev/sda3") +
        Line(27, "/", "/boot/efi", "vfat", "/dev/sda1") +
        Line(28, "/", fileMount, "ext4", "/dev/sda2") + "garbage line without separator\n" +
        "29 1 0:40 /@data /srv/data rw - btrfs /dev/sdc1 rw,subvol=/@data\n"
        "30 1 0:40 /@data/sub /srv/datasub rw - btrfs /dev/sdc1 rw,subvol=/@data\n";
    std::vector<DriveMapping> drives = BuildDriveMap(table, "");
    // Eleven mounts go in. The proc, sysfs and tmpfs ones, the two sub-tree binds and the file
    // mount drop out, which leaves five.
    ASSERT_EQ(drives.size(), 5u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].mountPoint, "/");
    EXPECT_EQ(drives[0].device, "/dev/sda2");
    EXPECT_EQ(drives[1].letter, 'D');
    EXPECT_EQ(drives[1].mountPoint, "/boot/efi");
    EXPECT_EQ(drives[2].letter, 'E');
    EXPECT_EQ(drives[2].mountPoint, "/home");
    EXPECT_EQ(drives[2].fsType, "ext4");
    EXPECT_EQ(drives[3].letter, 'F');
    EXPECT_EQ(drives[3].mountPoint, "/media/my stick");
    EXPECT_EQ(drives[4].letter, 'G'); // a btrfs subvolume; its sub-tree bind is left out
    EXPECT_EQ(drives[4].mountPoint, "/srv/data");

    // Covers a trailing slash with a comment behind it, a letter without a path, a line that is no
    // mapping, a lower-case letter and a relative path. The bare "F:" takes that letter away, and
    // the two bad lines are skipped.
    std::string overrideText = "# my drives\n"
                               "E: /data/music/   # the music disk\n"
                               "F:\n"
                               "not a line\n"
                               "g: /media/my stick\n"
                               "H: relative/path\n";
    drives = BuildDriveMap(table, overrideText);
    // E: moves from /home to the music folder and F: is gone, so C:, D:, E: and G: remain.
    ASSERT_EQ(drives.size(), 4u); // G: now names the stick, so /srv/data loses its letter
    EXPECT_EQ(drives[1].mountPoint, "/boot/efi");
    EXPECT_EQ(drives[2].letter, 'E');
    EXPECT_EQ(drives[2].mountPoint, "/data/music");
    EXPECT_EQ(drives[2].device, "/dev/sda2"); // held by the root file system
    EXPECT_EQ(drives[3].letter, 'G');
    EXPECT_EQ(drives[3].mountPoint, "/media/my stick");
}

TEST(DriveMap, ProcessMapStartsWithTheRootAsC) {
    std::vector<DriveMapping> drives = QueryDriveMap();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].mountPoint, "/");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here;
    // The layer's current directory starts out as that of the process, whichever drive it lies on.
    ASSERT_EQ(PathToHost(".", here), NO_ERROR);
    EXPECT_EQ(here, cwd);
}

TEST(DriveMap, OverrideFileInTheConfigurationIsRead) {
    std::string music = MakeTempDir("music");
    // XDG_CONFIG_HOME must be set, as a string cannot be built from a null pointer.
    ASSERT_TRUE(WriteHostFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/tarvine/drives",
                              "# test\nY: " + music + "/\n"));
    // The map is held by the process, so the reload makes the new file count even if an earlier
    // test has already built the map.
    ReloadDriveMap();
    std::vector<DriveMapping> drives = QueryDriveMap();
    // Only the two ends of the list are checked, because the drives between them depend on the
    // machine.
    ASSERT_GE(drives.size(), 2u);
    EXPECT_EQ(drives.front().mountPoint, "/");
    EXPECT_EQ(drives.back().letter, 'Y');
    EXPECT_EQ(drives.back().mountPoint, music);
    EXPECT_EQ(PathFromHost(music + "/a.mp3"), "Y:\\a.mp3");
}

struct PathTest : testing::Test {
    void SetUp() override {
        c = MakeTempDir("c");
        d = MakeTempDir("d");
        std::filesystem::create_directories(d + "/music/rock");
        std::filesystem::create_directories(c + "/sub/mnt");
        // E: lies inside C:'s folder, so a host path below it matches two drives. The tests with
        // relative paths also count on C: being current and at its root.
        SetDriveMap({{'C', c, "", ""}, {'D', d, "", ""}, {'E', c + "/sub/mnt", "", ""}});
    }
    std::string c, d;
};

TEST_F(PathTest, Os2PathsTranslateToHostPaths) {
    // D: gets a directory of its own while C: stays current, so "D:rock\song.mp3" ends in
    // /music/rock but a bare "x" in C:'s root.
    ASSERT_EQ(DosSetCurrentDir("D:\\music"), NO_ERROR);
    // A ".." at the root of a drive stays there: "D:\..\..\x" becomes /x. "D:\" gives the mount
    // point without a trailing slash. A single name of 256 characters is too long, and so are two
    // names of 150, each short enough alone, because the whole path comes to 3 + 150 + 1 + 150 =
    // 304 characters.
    struct Case {
        std::string os2;
        APIRET rc;
        char base; // 'c' or 'd': the temp folder the host path starts with
        std::string rest;
    } cases[] = {
        {"D:\\a\\b.mp3", NO_ERROR, 'd', "/a/b.mp3"},
        {"d:/a//b.mp3", NO_ERROR, 'd', "/a/b.mp3"},
        {"D:\\a\\.\\..\\b", NO_ERROR, 'd', "/b"},
        {"D:\\..\\..\\x", NO_ERROR, 'd', "/x"},
        {"D:rock\\song.mp3", NO_ERROR, 'd', "/music/rock/song.mp3"},
        {"D:..\\x", NO_ERROR, 'd', "/x"},
        {"D:", NO_ERROR, 'd', "/music"},
        {"D:\\", NO_ERROR, 'd', ""},
        {"\\x\\y", NO_ERROR, 'c', "/x/y"},
        {"x", NO_ERROR, 'c', "/x"},
        {"E:\\f", NO_ERROR, 'c', "/sub/mnt/f"},
        {"Q:\\x", ERROR_INVALID_DRIVE, 0, ""},
        {"1:\\x", ERROR_INVALID_DRIVE, 0, ""},
        {"D:\\" + std::string(256, 'n'), ERROR_FILENAME_EXCED_RANGE, 0, ""},
        {"D:\\" + std::string(300, 'n'), ERROR_FILENAME_EXCED_RANGE, 0, ""},
        {"D:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b'), ERROR_FILENAME_EXCED_RANGE,
         0, ""},
        {"", ERROR_INVALID_NAME, 0, ""},
    };
    for (const Case& item : cases) {
        std::string host;
        EXPECT_EQ(PathToHost(item.os2, host), item.rc) << item.os2;
        if (item.rc == NO_ERROR) {
            EXPECT_EQ(host, (item.base == 'd' ? d : c) + item.rest) << item.os2;
        }
    }
    std::string full;
    // The path is worked out from its text alone: C: has no rock folder, yet the call succeeds.
    ASSERT_EQ(FullOs2Path("rock/../rock//x.mp3", full), NO_ERROR);
    EXPECT_EQ(full, "C:\\rock\\x.mp3");
    ASSERT_EQ(FullOs2Path("d:rock", full), NO_ERROR);
    EXPECT_EQ(full, "D:\\music\\rock");
}

TEST_F(PathTest, HostPathsTranslateToTheDriveWithTheLongestMountPoint) {
    EXPECT_EQ(PathFromHost(d + "/a/b.mp3"), "D:\\a\\b.mp3");
    EXPECT_EQ(PathFromHost(d), "D:\\");
    EXPECT_EQ(PathFromHost(d + "/"), "D:\\");
    EXPECT_EQ(PathFromHost(c + "/sub/x"), "C:\\sub\\x");
    // Both C: and E: contain this path and the longer mount point wins. The next case shares only
    // the letters "mnt", not a whole folder name, so it stays on C:.
    EXPECT_EQ(PathFromHost(c + "/sub/mnt/x"), "E:\\x");
    EXPECT_EQ(PathFromHost(c + "/sub/mntx"), "C:\\sub\\mntx");
    EXPECT_EQ(PathFromHost(d + "/a/../b"), "D:\\b");
    EXPECT_EQ(PathFromHost("/nowhere/at/all"), "");
    EXPECT_EQ(PathFromHost("relative"), "");
    // "D:\" and 258 letters make 261 characters, more than an OS/2 path holds. The answer is an
    // empty string, not a shortened path.
    EXPECT_EQ(PathFromHost(d + "/" + std::string(258, 'x')), "");
}

// The drive map as a user's machine has it: C: at "/", a further file
// system mounted below it and one inside that; and the same map without C:.
TEST(HostPaths, TakeTheDriveOfTheLongestMountPointAndKeepWhatLiesBelowIt) {
    // The map belongs to the process and no fixture sets it anew here, so it is put back at the
    // end. The checks in between do not abort the test, so that line is reached.
    std::vector<DriveMapping> saved = QueryDriveMap();
    // Repeated and trailing slashes do not count. A ".." is resolved before the drive is chosen:
    // "/x/drv/inner/../b.mp3" passes through E:'s folder but belongs to D:. Without C:, a path
    // outside both mount points has no OS/2 name and gives an empty string.
    struct Case {
        std::string host;
        std::string withC;    // C: "/", D: "/x/drv", E: "/x/drv/inner"
        std::string withoutC; // D: and E: alone
    } cases[] = {
        {"/", "C:\\", ""},
        {"/home/u/a.mp3", "C:\\home\\u\\a.mp3", ""},
        {"/x/drv", "D:\\", "D:\\"},
        {"/x/drv/", "D:\\", "D:\\"},
        {"/x/drv/app/tarvine", "D:\\app\\tarvine", "D:\\app\\tarvine"},
        {"//x//drv///app/", "D:\\app", "D:\\app"},
        {"/x/drv/inner", "E:\\", "E:\\"},
        {"/x/drv/inner/rock/a.mp3", "E:\\rock\\a.mp3", "E:\\rock\\a.mp3"},
        {"/x/drv/innerx/a.mp3", "D:\\innerx\\a.mp3", "D:\\innerx\\a.mp3"},
        {"/x/drvother/a.mp3", "C:\\x\\drvother\\a.mp3", ""},
        {"/x/dr", "C:\\x\\dr", ""},
        {"/x/drv/inner/../b.mp3", "D:\\b.mp3", "D:\\b.mp3"},
        {"/x/drv/../drvother", "C:\\x\\drvother", ""},
        {"x/drv/a.mp3", "", ""},
        {"", "", ""},
    };
    for (bool withC : {true, false}) {
        // E:'s trailing slash must make no difference. C: is added last and D: stands before E:,
        // so taking simply the first or the last match in the list would fail.
        std::vector<DriveMapping> drives{{'D', "/x/drv", "", ""}, {'E', "/x/drv/inner/", "", ""}};
        if (withC)
            drives.push_back({'C', "/", "", ""});
        SetDriveMap(drives);
        for (const Case& item : cases)
            EXPECT_EQ(PathFromHost(item.host), withC ? item.withC : item.withoutC)
                << item.host << (withC ? " with C:" : " without C:");
    }
    SetDriveMap(saved);
}

TEST_F(PathTest, CurrentDiskAndDirectoriesAreTheLayersOwn) {
    ULONG drive = 0, map = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&drive, &map), NO_ERROR);
    EXPECT_EQ(drive, 3u);
    // Drives count from 1 for A:, so C: is 3. In the map A: is bit 0, which puts C:, D: and E: at
    // bits 2, 3 and 4.
    EXPECT_EQ(map, (1u << 2) | (1u << 3) | (1u << 4));
    // 6 is F:, which is not mapped; 0 and 27 lie outside the 26 letters.
    EXPECT_EQ(DosSetDefaultDisk(6), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetDefaultDisk(0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetDefaultDisk(27), ERROR_INVALID_DRIVE);

    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(DosSetCurrentDir("D:\\music\\rock"), NO_ERROR);
    EXPECT_EQ(DosSetCurrentDir("D:\\music\\pop"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosSetCurrentDir("Q:\\"), ERROR_INVALID_DRIVE);
    ASSERT_EQ(DosQueryCurrentDisk(&drive, &map), NO_ERROR);
    EXPECT_EQ(drive, 3u); // setting D:'s directory leaves the drive
    // The directories are state of the layer, so the process itself must not have moved.
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);

    BYTE buffer[64];
    ULONG length = sizeof buffer;
    ASSERT_EQ(DosQueryCurrentDir(4, buffer, &length), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "music\\rock");
    // "music\rock" has 10 characters and the terminator makes 11; neither the drive nor a leading
    // backslash is included. When the buffer is too small, the needed size comes back in the same
    // variable, so it has to be set again before each call.
    EXPECT_EQ(length, 11u);
    length = 5;
    EXPECT_EQ(DosQueryCurrentDir(4, buffer, &length), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(length, 11u);
    length = sizeof buffer;
    // Drive 0 means the current one, still C: at its root, which reads as an empty string.
    ASSERT_EQ(DosQueryCurrentDir(0, buffer, &length), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "");
    EXPECT_EQ(DosQueryCurrentDir(6, buffer, &length), ERROR_INVALID_DRIVE);

    // Making D: current brings back the directory set for it earlier, music\rock, so ".." leads to
    // music.
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    std::string host;
    ASSERT_EQ(PathToHost("..\\x.mp3", host), NO_ERROR);
    EXPECT_EQ(host, d + "/music/x.mp3");
    ASSERT_EQ(DosSetCurrentDir(".."), NO_ERROR);
    length = sizeof buffer;
    ASSERT_EQ(DosQueryCurrentDir(0, buffer, &length), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "music");
}

} // namespace
