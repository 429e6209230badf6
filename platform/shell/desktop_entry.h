// Freedesktop desktop entries from the setup strings of program objects:
// setup-string parsing, the Exec quoting rules, the string escapes, and the
// MIME types of association filters.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// "KEY=value;KEY=value" -> upper-cased key -> value. "^;" and "^^" stand for
// ';' and '^' inside a value; the last of a repeated key wins; pieces without
// '=' are skipped.
std::map<std::string, std::string> ParseSetupString(std::string_view setup);

// One argument for an Exec line, quoted when it holds a reserved character
// (with '"', '`', '$' and '\' escaped inside the quotes) and '%' doubled. The
// result still needs EscapeDesktopString as part of the Exec value. Empty
// when the argument holds a control character or is not UTF-8.
std::string QuoteExecArgument(std::string_view argument);
// The string escapes of a value: '\' as "\\", LF, CR, TAB as "\n", "\r",
// "\t", a leading blank as "\s".
std::string EscapeDesktopString(std::string_view value);

// "*.MP3,*.M3U" -> "audio/mpeg;audio/x-mpegurl;". Filters of another shape
// and unknown extensions add nothing.
std::string MimeTypesForFilter(std::string_view filter);

bool IsValidUtf8Bytes(std::string_view text);
// Text as UTF-8: kept when it is valid UTF-8, else read as Windows-1252.
std::string TextAsUtf8(std::string_view text);

// Key and value (already escaped) of the "[Desktop Entry]" group, in order.
using DesktopKeys = std::vector<std::pair<std::string, std::string>>;

// The whole file for the keys.
std::string FormatDesktopEntry(const DesktopKeys& keys);
// An existing file with the keys' lines of its "[Desktop Entry]" group
// replaced and missing keys added; other lines and groups stay.
std::string MergeDesktopEntry(std::string_view existing, const DesktopKeys& keys);
