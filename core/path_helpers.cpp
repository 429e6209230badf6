// Path splitting and the entry tests built on it.
#include "core/path_helpers.h"

#include "platform/dos/drives.h"
#include "platform/dos/files.h"

#include <cstdint>
#include <string_view>

namespace {

// Cuts a path into four views and builds the directory, name and extension helpers on that one
// split. The views point into the caller's text, so the public helpers copy them into strings
// before returning. The MP3 and stream tests look at the text alone, while PathExists and
// FileSizeText ask the system.
struct PathParts {
    std::string_view drive;
    std::string_view directory;
    std::string_view name;
    std::string_view extension;
};

// "C:\A.B\song.mp3" loses "C:" first, then "\A.B\", and only then is the last dot sought, so the
// dot in "A.B" cannot be taken for an extension. A null path gives four empty views.
PathParts SplitPath(PCSZ path) {
    PathParts parts;
    if (!path)
        return parts;
    std::string_view rest(path);
    if (rest.size() >= 2 && rest[1] == ':') {
        parts.drive = rest.substr(0, 2);
        rest.remove_prefix(2);
    }
    std::size_t slash = rest.find_last_of("\\/");
    if (slash != std::string_view::npos) {
        parts.directory = rest.substr(0, slash + 1);
        rest.remove_prefix(slash + 1);
    }
    std::size_t dot = rest.rfind('.');
    if (dot != std::string_view::npos) {
        parts.name = rest.substr(0, dot);
        parts.extension = rest.substr(dot);
    } else {
        parts.name = rest;
    }
    return parts;
}

// Only a to z change; bytes above 127 must match exactly.
char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::string DirectoryOfPath(PCSZ path) {
    PathParts parts = SplitPath(path);
    return std::string(parts.drive) + std::string(parts.directory);
}

std::string FileNameOfPath(PCSZ path) {
    PathParts parts = SplitPath(path);
    return std::string(parts.name) + std::string(parts.extension);
}

std::string BaseNameOfPath(PCSZ path) {
    return std::string(SplitPath(path).name);
}

std::string ExtensionOfPath(PCSZ path) {
    return std::string(SplitPath(path).extension);
}

BOOL IsMp3Path(PCSZ text) {
    return EqualsIgnoringCase(SplitPath(text).extension, ".MP3");
}

BOOL IsStreamAddress(PCSZ text) {
    if (!text)
        return 0;
    std::string_view view(text);
    return view.size() >= 4 && EqualsIgnoringCase(view.substr(0, 4), "HTTP");
}

BOOL IsPlayableEntry(PCSZ text) {
    return IsStreamAddress(text) || IsMp3Path(text);
}

BOOL PathExists(PCSZ path) {
    if (!path || !*path)
        return 0;
    FILESTATUS3 status{};
    return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR;
}

// The address test comes first, so a stream is never looked up as a path.
BOOL IsPlayableTarget(PCSZ text) {
    return IsStreamAddress(text) || PathExists(text);
}

std::string DriveFormOfHostPath(PCSZ text) {
    if (!text)
        return {};
    if (text[0] != '/')
        return text;
    std::string drivePath = PathFromHost(text);
    return drivePath.empty() ? std::string(text) : drivePath;
}

void StripTrailingBackslashes(PSZ text) {
    if (!text)
        return;
    std::size_t length = std::string_view(text).size();
    // The length is tested first, so a text of backslashes alone ends empty without a read before
    // its start.
    while (length > 0 && text[length - 1] == '\\')
        text[--length] = '\0';
}

BOOL FileSizeText(PCSZ path, std::string& sizeText) {
    // Cleared before the query, so a failure cannot leave an earlier size behind.
    sizeText.clear();
    std::uint64_t size = 0;
    if (!path || !*path || !QueryFileSize64(path, size))
        return 0;
    sizeText = std::to_string(size);
    return 1;
}
