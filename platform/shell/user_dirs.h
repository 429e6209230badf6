// Where the shell keeps its files: the user's configuration, data and desktop
// directories, found by the XDG base-directory rules. The runtime directory
// is platform/dos/runtime_dir.h's.
#pragma once

#include <string>
#include <string_view>

// $XDG_CONFIG_HOME, else $HOME/.config. Empty when neither can be found.
std::string UserConfigHome();
// $XDG_DATA_HOME, else $HOME/.local/share.
std::string UserDataHome();
// XDG_DESKTOP_DIR from <config>/user-dirs.dirs ("$HOME/..." or an absolute
// path), else $HOME/Desktop.
std::string UserDesktopDir();
// Reads XDG_DESKTOP_DIR out of user-dirs.dirs text; empty when absent or not
// understood. Exposed for tests.
std::string DesktopDirFromUserDirs(std::string_view text, std::string_view home);

// Makes a directory and its missing parents (new ones with the given mode);
// false when the path does not end up as a directory.
bool MakeDirectories(const std::string& path, unsigned mode);
