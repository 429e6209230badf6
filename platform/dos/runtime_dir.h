// The layer's per-user runtime directory, where its pipes and the window
// registry live: $XDG_RUNTIME_DIR/tarvine when XDG_RUNTIME_DIR is an absolute
// path, else /tmp/tarvine-<uid>. It and each folder in it are made with mode
// 0700 and refused when they are not this user's own, so no other user can
// reach what they hold.
#pragma once

#include <string>
#include <string_view>

// The path of the runtime directory, neither made nor checked.
std::string RuntimeDirectoryPath();

// Makes (or checks) the runtime directory and, given a name, that folder in
// it: each must be a real directory (no symbolic link) owned by this user and
// closed to everybody else (a folder of ours that is too open is closed).
// Returns "" when they are, else what is wrong, as a sentence naming the
// folder.
std::string RuntimeDirectoryProblem(std::string_view subdirectory = {});

// The runtime directory, or the named folder in it, made and checked as
// RuntimeDirectoryProblem does; empty when it cannot be made safe.
std::string UserRuntimeDir(std::string_view subdirectory = {});
