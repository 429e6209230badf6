// Test main: before any test runs, points HOME, the XDG configuration and
// runtime directories and TMPDIR at a private folder, so the tests touch
// nothing outside it; the folder is removed at exit. Beeps stay silent.
#include "platform/dos/beep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern std::string g_testRoot;

int main(int argc, char** argv) {
    std::string base = std::filesystem::temp_directory_path().string() + "/tarvine-test-XXXXXX";
    if (!mkdtemp(base.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    g_testRoot = base;
    for (const char* sub : { "/home", "/config", "/runtime", "/tmp" })
        std::filesystem::create_directories(base + sub);
    std::filesystem::permissions(base + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (base + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    setenv("TMPDIR", (base + "/tmp").c_str(), 1);

    SetBeepSoundEnabled(false);  // beeps are logged and timed, never heard

    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return result;
}
