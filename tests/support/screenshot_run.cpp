// The screenshot programs' output folder, private folders and saving.
#include "tests/support/screenshot_run.h"

#include "platform/pm/testdesk.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

namespace {

// Keeps one run's program name, output folder and failure count in variables the whole file
// shares. StartScreenshotRun sets the first two, SaveScreenshot builds its paths and messages from
// them, and both failure paths raise the count that ScreenshotExitCode turns into an exit status.
// StartScreenshotRun has to come first: with g_out still empty, a picture's path would begin at
// the root folder.
std::string g_program;
std::string g_out;
int g_failures = 0;

} // namespace

std::string StartScreenshotRun(const char* program, int argc, char** argv,
                               std::initializer_list<const char*> extraFolders) {
    g_program = program;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", program);
        return "";
    }
    g_out = argv[1];
    std::error_code error;
    std::filesystem::create_directories(g_out, error);
    // mkdtemp overwrites the six X's in place, so base holds the real folder name afterwards.
    std::string base = std::filesystem::temp_directory_path().string() + "/tarvine-shots-XXXXXX";
    // A failed output folder ends the run before mkdtemp leaves a temporary folder behind.
    if (error || !mkdtemp(base.data())) {
        std::fprintf(stderr, "%s: could not make its folders\n", program);
        return "";
    }
    for (const char* sub : {"/home", "/config", "/runtime"})
        std::filesystem::create_directories(base + sub);
    // Extra names need their own leading slash, as they are appended directly to base.
    for (const char* sub : extraFolders)
        std::filesystem::create_directories(base + sub);
    std::filesystem::permissions(base + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (base + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    return base;
}

void SaveScreenshot(HWND hwnd, const char* name) {
    std::string path = g_out + "/" + name;
    if (TestSaveWindowPng(hwnd, path)) {
        std::printf("%s\n", path.c_str());
    } else {
        std::fprintf(stderr, "%s: could not save %s\n", g_program.c_str(), path.c_str());
        ++g_failures;
    }
}

void CountScreenshotFailure() {
    ++g_failures;
}

int ScreenshotExitCode() {
    return g_failures == 0 ? 0 : 1;
}
