// Shared by the screenshot programs (scripts/screenshots): the output folder
// from the command line, a private home, configuration and runtime folder,
// and windows saved as PNG files.
#pragma once

#include "platform/pm/pmdef.h"

#include <initializer_list>
#include <string>

// Takes the output folder from argv[1] (a usage line when it is missing) and
// makes it; makes a fresh temporary folder holding home, config, runtime and
// the extra folders, which become HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR.
// Returns the temporary folder, or "" after printing why not.
std::string StartScreenshotRun(const char* program, int argc, char** argv,
                               std::initializer_list<const char*> extraFolders = {});
// Saves the window as <output folder>/name and prints its path, or counts a
// failure.
void SaveScreenshot(HWND hwnd, const char* name);
// Counts a failure the program noticed itself.
void CountScreenshotFailure();
// 0 when every picture was saved, else 1.
int ScreenshotExitCode();
