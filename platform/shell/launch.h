// Starting desktop helpers (the file manager) as detached processes, without
// a shell: the arguments reach the program exactly as given.
#pragma once

#include "platform/os2def.h"

#include <string>
#include <vector>

// The command that opens a Linux folder in the user's file manager:
// {"<dir>/xdg-open", folder}, else {"<dir>/gio", "open", folder}, by the first
// found on PATH; empty when neither is there.
std::vector<std::string> FileManagerArgv(const std::string& hostFolder);

// Opens the folder at an OS/2 path in the file manager. FALSE when the path
// is no folder or no program could be started.
BOOL OpenFolderInFileManager(PCSZ os2Path);

// Starts argv[0] (a path) with the arguments, in a session of its own, with
// stdin on /dev/null and none of our other descriptors; it is not our child,
// so it outlives us and leaves no zombie. False when it could not be executed.
bool SpawnDetached(const std::vector<std::string>& argv);

// Runs a program found on PATH by name with the arguments, stdin on
// /dev/null, and waits for it up to timeoutMs (then ends it). True when it
// ran and exited with status 0.
bool RunProgramAndWait(const std::string& name, const std::vector<std::string>& arguments,
                       int timeoutMs);

// For the test desktop: while set, programs are not started; their argv is
// appended to the log instead (and counts as started). Null resumes starting.
void SetLaunchLogForTests(std::vector<std::vector<std::string>>* log);
