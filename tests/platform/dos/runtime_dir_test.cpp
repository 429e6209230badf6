// The runtime directory: where it lies, how its folders are made private,
// and what refuses them. Each test points XDG_RUNTIME_DIR into a temporary
// folder of its own.
#include "platform/dos/runtime_dir.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the runtime directory functions against real folders and checks the paths, permission bits
// and refusal texts they give. The fixture redirects XDG_RUNTIME_DIR before each test and puts the
// saved value back afterwards, because the environment belongs to the whole process. ModeOf uses
// lstat, so a link would report its own mode, not its target's; a missing path gives 0.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class RuntimeDirTest : public testing::Test {
  protected:
    void SetUp() override {
        // The value is copied before setenv, which may invalidate the pointer from getenv. An
        // unset variable is saved as "" and comes back as an empty one, which RuntimeDirectoryPath
        // treats alike.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved = old ? old : "";
        runtime = MakeTempDir("runtime");
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        base = runtime + "/tarvine";
    }
    void TearDown() override { setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); }

    std::string saved;
    std::string runtime;
    std::string base;
};

TEST_F(RuntimeDirTest, LiesInTheXdgRuntimeDirOrInTmpUnderTheUsersId) {
    EXPECT_EQ(RuntimeDirectoryPath(), base);
    const std::string fallback = "/tmp/tarvine-" + std::to_string(geteuid());
    // Only an absolute path counts: a relative or empty value gives the same fallback as no
    // variable.
    for (const char* value : {"relative/runtime", ""}) {
        setenv("XDG_RUNTIME_DIR", value, 1);
        EXPECT_EQ(RuntimeDirectoryPath(), fallback) << '"' << value << '"';
    }
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RuntimeDirectoryPath(), fallback);
}

TEST_F(RuntimeDirTest, FoldersAreMadePrivateAndTightenedWhenOpened) {
    EXPECT_EQ(UserRuntimeDir(), base);
    EXPECT_EQ(UserRuntimeDir("windows"), base + "/windows");
    EXPECT_EQ(ModeOf(base), 0700u);
    EXPECT_EQ(ModeOf(base + "/windows"), 0700u);

    // Loosened behind the layer's back: asking for the subfolder must tighten the parent as well.
    chmod(base.c_str(), 0755);
    chmod((base + "/windows").c_str(), 0770);
    EXPECT_EQ(RuntimeDirectoryProblem("windows"), "");
    EXPECT_EQ(ModeOf(base), 0700u);
    EXPECT_EQ(ModeOf(base + "/windows"), 0700u);
}

TEST_F(RuntimeDirTest, AFileOrALinkInAFoldersPlaceIsRefusedAndNamed) {
    const std::string elsewhere = MakeTempDir("elsewhere");
    chmod(elsewhere.c_str(), 0755);
    const struct {
        const char* name;
        const char* problem;
    } cases[] = {
        {"pipe", " is not a folder"},
        {"windows", " is a symbolic link, not a folder of this user's own"},
    };
    // Makes the base folder first, so that the file and the link below have a place to lie in.
    ASSERT_EQ(UserRuntimeDir(), base);
    std::ofstream(base + "/pipe") << "not a folder";
    fs::create_directory_symlink(elsewhere, base + "/windows");
    for (const auto& c : cases) {
        std::string folder = base + "/" + c.name;
        EXPECT_EQ(UserRuntimeDir(c.name), "") << c.name;
        EXPECT_EQ(RuntimeDirectoryProblem(c.name), folder + c.problem);
    }
    EXPECT_EQ(ModeOf(elsewhere), 0755u); // a link's target is not tightened
    EXPECT_EQ(UserRuntimeDir("other"), base + "/other");

    // The directory itself in the place of a link: nothing inside it counts.
    fs::remove_all(base);
    fs::create_directory_symlink(elsewhere, base);
    EXPECT_EQ(UserRuntimeDir(), "");
    EXPECT_EQ(UserRuntimeDir("other"), "");
    EXPECT_EQ(RuntimeDirectoryProblem("other"),
              base + " is a symbolic link, not a folder of this user's own");
    // Going through the link would have made the folder here.
    EXPECT_FALSE(fs::exists(elsewhere + "/other"));
    fs::remove(base);
}

} // namespace
