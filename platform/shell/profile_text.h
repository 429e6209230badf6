// The text form of a profile: "[application]" lines, each followed by its keys
// as "key=text" (a text value, stored with its terminating zero) or
// "key:bytes" (binary data, stored as is), every byte escaped as needed.
#pragma once

#include <map>
#include <string>
#include <string_view>

// Key name -> value bytes. A text value keeps its terminating zero.
using ProfileKeys = std::map<std::string, std::string>;
using ProfileApps = std::map<std::string, ProfileKeys>;

// Parses profile text. False (apps emptied) for anything not in the format:
// a line that is neither blank, a ';' comment, an "[application]" nor a key
// line; a key before the first application; an empty name or one holding a
// zero byte; a bad escape.
bool ParseProfileText(std::string_view text, ProfileApps& apps);

// The text of a profile; ParseProfileText of it gives the same applications.
std::string FormatProfileText(const ProfileApps& apps);
