// Replacing a file whole: links written through to their targets, mode and
// owner kept, leftovers of ended writers swept while a live writer's file
// stays, and places that are no regular file refused.
#include "platform/dos/whole_write.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Calls ReplaceFileWhole on real files, links, pipes and folders and checks the result from the
// file system. Listing a folder with Entries before and after shows stray temporary files as well
// as lost ones, while ModeOf and stat show whether the attributes survived. Each test works in
// temporary folders of its own, but the umask belongs to the whole process and is put back by the
// test that changes it.
std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Follows links and keeps the set-id and sticky bits too; a path that cannot be read gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(ReplaceFileWhole, ALinkIsWrittenThroughToItsTarget) {
    struct Case {
        const char* name;
        // Makes the link at dir/list.lst; returns the file that must change.
        std::string (*make)(const std::string& dir, const std::string& other);
    } cases[] = {
        {"absolute",
         [](const std::string& dir, const std::string& other) {
             fs::create_symlink(other + "/real.lst", dir + "/list.lst");
             return other + "/real.lst";
         }},
        {"relative to the link's folder",
         [](const std::string& dir, const std::string&) {
             fs::create_directory(dir + "/sub");
             WriteHostFile(dir + "/sub/real.lst", "old\n");
             fs::create_symlink("sub/real.lst", dir + "/list.lst");
             return dir + "/sub/real.lst";
         }},
        {"a chain of two",
         [](const std::string& dir, const std::string& other) {
             fs::create_symlink(other + "/real.lst", other + "/middle.lst");
             fs::create_symlink(other + "/middle.lst", dir + "/list.lst");
             return other + "/real.lst";
         }},
        {"dangling",
         [](const std::string& dir, const std::string& other) {
             fs::create_symlink(other + "/new.lst", dir + "/list.lst");
             return other + "/new.lst";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = MakeTempDir("link");
        std::string other = MakeTempDir("target");
        ASSERT_TRUE(WriteHostFile(other + "/real.lst", "old\n"));
        std::string target = c.make(dir, other);
        // Kept for comparison, since replacing the link by another one would still pass the
        // is_symlink check.
        std::string linkText = fs::read_symlink(dir + "/list.lst").string();
        std::set<std::string> before = Entries(other), beforeHere = Entries(dir);
        // The dangling case creates its target, so that name is expected afterwards; for the
        // others it is already in the set.
        before.insert(fs::path(target).filename().string());

        EXPECT_TRUE(ReplaceFileWhole(dir + "/list.lst", "new\r\n", 0644));
        EXPECT_EQ(ReadHostFile(target), "new\r\n");
        ASSERT_TRUE(fs::is_symlink(dir + "/list.lst"));
        EXPECT_EQ(fs::read_symlink(dir + "/list.lst").string(), linkText);
        // A prefix test: true when the target lies in the other folder. The relative link's target
        // lies below dir and skips these listings.
        if (target.rfind(other, 0) == 0) {
            EXPECT_EQ(Entries(other), before);
            EXPECT_EQ(Entries(dir), beforeHere);
        }
    }
}

TEST(ReplaceFileWhole, AFileKeepsItsModeAndANewOneFollowsTheUmask) {
    std::string dir = MakeTempDir("mode");
    // A strict umask makes the point: a new file made with 0644 would come out as 0600, so the old
    // mode has to be set explicitly.
    mode_t umaskBefore = umask(077);
    for (mode_t mode : {0644, 0640, 0755, 0604}) {
        // The number is printed in decimal, so 0644 gives the name "m420"; it only has to differ
        // for each mode.
        std::string path = dir + "/m" + std::to_string(mode);
        ASSERT_TRUE(WriteHostFile(path, "old"));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        // The 0600 passed here must not win, as it is meant for files that do not exist yet.
        EXPECT_TRUE(ReplaceFileWhole(path, "new", 0600));
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(ReadHostFile(path), "new");
    }
    // Now 0666 less the bits of 022 gives 0644 for the new file.
    umask(022);
    EXPECT_TRUE(ReplaceFileWhole(dir + "/fresh", "x", 0666));
    umask(umaskBefore);
    EXPECT_EQ(ModeOf(dir + "/fresh"), 0644u);
}

TEST(ReplaceFileWhole, AFileOfAnotherOwnerKeepsItsOwnerWhereThatCanBeSet) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file away";
    std::string dir = MakeTempDir("owner");
    std::string path = dir + "/theirs.lst";
    ASSERT_TRUE(WriteHostFile(path, "old"));
    // The ids need no account behind them; chown takes plain numbers.
    ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
    EXPECT_TRUE(ReplaceFileWhole(path, "new", 0644));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
}

TEST(ReplaceFileWhole, LeftoversOfEndedWritersGoWhileALiveWritersFileStays) {
    std::string dir = MakeTempDir("sweep");
    // The writer's names are the prefix and six more characters. Of the three below, "notes.txt"
    // is too long, "ab1" too short, and the last lacks the prefix.
    ASSERT_TRUE(WriteHostFile(dir + "/.tarvine-save-ab12CD", std::string(5000, 'x')));
    ASSERT_TRUE(WriteHostFile(dir + "/.tarvine-save-live00", "being written"));
    // Not of the writer's naming: the user's own files.
    for (const char* name : {".tarvine-save-notes.txt", ".tarvine-save-ab1", "lstab12CD"})
        ASSERT_TRUE(WriteHostFile(dir + "/" + name, "mine"));
    // The lock is what marks a writer as live. flock belongs to the opened file and not to the
    // process, so it also holds against a second open made by the sweep in this same process.
    int live = open((dir + "/.tarvine-save-live00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);

    EXPECT_TRUE(ReplaceFileWhole(dir + "/list.lst", "new", 0644));
    // Closed only after the replacement, since closing drops the lock and would make the file a
    // leftover.
    close(live);
    EXPECT_EQ(Entries(dir),
              (std::set<std::string>{".tarvine-save-live00", ".tarvine-save-notes.txt",
                                     ".tarvine-save-ab1", "lstab12CD", "list.lst"}));
}

TEST(ReplaceFileWhole, WhatIsNoRegularFileIsLeftAlone) {
    std::string dir = MakeTempDir("odd");
    fs::create_directory(dir + "/folder.lst");
    ASSERT_EQ(mkfifo((dir + "/pipe.lst").c_str(), 0600), 0);
    fs::create_symlink(dir + "/folder.lst", dir + "/to-folder.lst");
    // The empty name leaves "dir/", the folder itself, and "missing/x.lst" has no folder to lie
    // in.
    for (const char* name : {"folder.lst", "pipe.lst", "to-folder.lst", "missing/x.lst", ""})
        EXPECT_FALSE(ReplaceFileWhole(dir + "/" + name, "new", 0644)) << name;
    EXPECT_TRUE(fs::is_directory(dir + "/folder.lst"));
    EXPECT_TRUE(fs::is_fifo(dir + "/pipe.lst"));
    // The refusals must leave no temporary file behind and must not create the folder "missing".
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"folder.lst", "pipe.lst", "to-folder.lst"}));
}

} // namespace
