// The program's folder as Tarvine sees it: its own folder when the user can
// write it; else a per-user folder, made at first start with links to the
// program and engine, the example songs and list copied, and a profile that
// names the engine there and starts in random order.
#include "platform/dos/drives.h"
#include "platform/shell/profile_text.h"
#include "platform/shell/program_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The tests build a small installed program tree under a temporary root, point XDG_DATA_HOME into
// that root, and check which path ProgramPathForUser hands back and what it leaves on disk. Where
// the program's folder must not be writable, the call runs in a child process that first makes the
// folder read-only for itself and then sends the path back as one line. The parent reads the
// links, the copies and the profile straight from the data folder. Later starts reuse that same
// data folder, so a test can change it between two starts and see what survives.
std::string LinkTarget(const std::string& path) {
    // The error_code form does not throw, so a missing path or a plain file gives "<no link>" and
    // the comparison fails with readable text.
    std::error_code error;
    fs::path target = fs::read_symlink(path, error);
    return error ? "<no link>" : target.string();
}

// The links are expected to hold resolved paths, so the tests compare against this result and not
// against the path as they spelled it.
std::string Real(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "<none>";
}

struct ProgramFolder : testing::Test {
    std::string root = MakeTempDir("install");
    std::string data = root + "/data";
    std::string installed = root + "/prefix/lib/tarvine";
    // Read while the fixture is constructed, before SetUp replaces the variable; an unset variable
    // is kept as an empty string.
    std::string savedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";

    void SetUp() override {
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        Install(installed);
    }
    void TearDown() override {
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
        chmod(installed.c_str(), 0755);
    }
    // Takes the folder as a parameter so that a test can install the same program a second time
    // elsewhere.
    static void Install(const std::string& dir) {
        ASSERT_TRUE(WriteHostFile(dir + "/tarvine", "program"));
        ASSERT_TRUE(WriteHostFile(dir + "/vorn.exe", "engine"));
        ASSERT_TRUE(WriteHostFile(dir + "/examples/One Song.mp3", "first song"));
        ASSERT_TRUE(WriteHostFile(dir + "/examples/two.mp3", "second song"));
        // Two entries lie inside the installed folder and two do not. Only the first two may
        // change when the list is copied for the user.
        ASSERT_TRUE(
            WriteHostFile(dir + "/example.lst", dir + "/examples/One Song.mp3\r\n" + dir +
                                                    "/examples/two.mp3\r\n/elsewhere/x.mp3\r\n"
                                                    "http://radio.example/live\r\n"));
    }
    // ProgramPathForUser in a child that cannot write `readOnly`.
    static std::string StartFrom(const std::string& readOnly, const std::string& programPath) {
        // The read-only state has to hold in the process that calls ProgramPathForUser, so both
        // steps run in the child.
        ChildProcess child([&](int out) {
            if (!MakeFolderReadOnlyHere(readOnly)) {
                // Sent in place of the path, so a failed setup shows up as the actual value in the
                // parent's comparison.
                WriteChildLine(out, "<cannot make the folder read-only>");
                return;
            }
            WriteChildLine(out, ProgramPathForUser(programPath));
        });
        return child.ReadLine();
    }
};

TEST_F(ProgramFolder, AFolderTheUserCanWriteIsTheProgramsOwn) {
    const std::string inBuild = installed + "/tarvine";
    EXPECT_EQ(ProgramPathForUser(inBuild), inBuild);
    // The same program in the form PathFromHost gives; the answer must come back in the form that
    // was passed in.
    const std::string os2 = PathFromHost(inBuild);
    ASSERT_FALSE(os2.empty());
    EXPECT_EQ(ProgramPathForUser(os2), os2);
    EXPECT_FALSE(fs::exists(data + "/tarvine"));
}

TEST_F(ProgramFolder, AnInstalledProgramGetsAPerUserFolderAtFirstStart) {
    const std::string user = data + "/tarvine";
    for (const std::string& given :
         {installed + "/tarvine", PathFromHost(installed + "/tarvine")}) {
        SCOPED_TRACE(given);
        // The second spelling must meet a first start as well, so whatever the first round made is
        // removed.
        fs::remove_all(data);
        // Both spellings give the host form of the new path.
        ASSERT_EQ(StartFrom(installed, given), user + "/tarvine");

        EXPECT_EQ(LinkTarget(user + "/tarvine"), Real(installed + "/tarvine"));
        EXPECT_EQ(LinkTarget(user + "/vorn.exe"), Real(installed) + "/vorn.exe");
        EXPECT_EQ(ReadHostFile(user + "/example.lst"),
                  user + "/examples/One Song.mp3\r\n" + user +
                      "/examples/two.mp3\r\n/elsewhere/x.mp3\r\nhttp://radio.example/live\r\n");
        EXPECT_EQ(ReadHostFile(user + "/examples/One Song.mp3"), "first song");
        EXPECT_EQ(ReadHostFile(user + "/examples/two.mp3"), "second song");

        ProfileApps profile;
        ASSERT_TRUE(ParseProfileText(ReadHostFile(user + "/Tarvine.ini"), profile));
        std::string engine = profile["Tarvine"]["Zapp"];
        ASSERT_FALSE(engine.empty());
        // A profile value keeps its closing zero byte as part of the string; c_str() below
        // therefore ends at the path itself.
        EXPECT_EQ(engine.back(), '\0');
        std::string engineHost;
        ASSERT_EQ(PathToHost(engine.c_str(), engineHost), NO_ERROR) << engine;
        EXPECT_EQ(engineHost, user + "/vorn.exe");
        EXPECT_EQ(profile["Tarvine"]["Random"], std::string("1") + '\0');
        EXPECT_EQ(profile.size(), 1u);
    }
}

// What the user has changed stays; links follow a program installed anew.
TEST_F(ProgramFolder, LaterStartsKeepTheUsersFilesAndFollowTheProgram) {
    const std::string user = data + "/tarvine";
    ASSERT_EQ(StartFrom(installed, installed + "/tarvine"), user + "/tarvine");
    // The user's profile has neither Zapp nor Random; it must come through the next start byte for
    // byte, without those keys being put back.
    ASSERT_TRUE(WriteHostFile(user + "/Tarvine.ini", "[Tarvine]\nMp3List=mine\\00\n"));
    // Files the user deleted must stay deleted, so copying belongs to the first start alone.
    fs::remove(user + "/example.lst");
    fs::remove(user + "/examples/two.mp3");
    ASSERT_TRUE(WriteHostFile(user + "/Rip/kept.mp3", "ripped"));

    const std::string moved = root + "/other/lib/tarvine";
    // The first installation stays in place, so its links still work and must be changed because
    // the program now starts from elsewhere.
    Install(moved);
    ASSERT_EQ(StartFrom(moved, moved + "/tarvine"), user + "/tarvine");
    EXPECT_EQ(LinkTarget(user + "/tarvine"), Real(moved + "/tarvine"));
    EXPECT_EQ(LinkTarget(user + "/vorn.exe"), Real(moved) + "/vorn.exe");
    EXPECT_EQ(ReadHostFile(user + "/Tarvine.ini"), "[Tarvine]\nMp3List=mine\\00\n");
    EXPECT_FALSE(fs::exists(user + "/example.lst"));
    EXPECT_FALSE(fs::exists(user + "/examples/two.mp3"));
    EXPECT_EQ(ReadHostFile(user + "/Rip/kept.mp3"), "ripped");

    // A file of the user's own in a link's place is not replaced.
    fs::remove(user + "/vorn.exe");
    ASSERT_TRUE(WriteHostFile(user + "/vorn.exe", "own engine"));
    // This start comes from the first installation again, which would call for a new engine link
    // if the name were not taken by a real file.
    ASSERT_EQ(StartFrom(installed, installed + "/tarvine"), user + "/tarvine");
    EXPECT_EQ(ReadHostFile(user + "/vorn.exe"), "own engine");
}

// Without a place for the per-user folder the path stays as it came.
TEST_F(ProgramFolder, NoPerUserFolderLeavesThePathAsGiven) {
    // With a plain file at this path, no folder can be made beneath it.
    ASSERT_TRUE(WriteHostFile(data, "a file where the data folder belongs"));
    EXPECT_EQ(StartFrom(installed, installed + "/tarvine"), installed + "/tarvine");
}

} // namespace
