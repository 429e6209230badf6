// Drive maps from hostile mount tables and drive files, OS/2 paths translated
// on them, and the text and path helpers: a translated path never leaves its
// drive's mount point, a Linux path found on a drive comes back the same, and
// the helpers keep within their buffers.
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "platform/dos/drives.h"
#include "tests/fuzz/fuzz_support.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Keeps empty parts, so doubled and trailing slashes show up: "a//b" gives "a", "", "b", and "a/"
// gives "a", "". The loop runs while at equals the size to catch that last empty part.
std::vector<std::string_view> Components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = std::min(path.find('/', at), path.size());
        parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// An absolute path without empty, "." or ".." components (or "/" itself).
bool IsCanonical(std::string_view path) {
    // Needs its own case: without the leading slash nothing is left, which splits into one empty
    // part and would be refused.
    if (path == "/")
        return true;
    if (path.empty() || path[0] != '/')
        return false;
    std::vector<std::string_view> parts = Components(path.substr(1));
    for (std::string_view part : parts)
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

// Checks one path against the same drive list that was given to SetDriveMap. A path that
// PathToHost refuses passes; one it accepts must land on a known drive and below its mount point.
void CheckTranslation(std::string_view os2Path, const std::vector<DriveMapping>& drives,
                      bool canonicalMounts) {
    std::string host;
    if (PathToHost(os2Path, host) != NO_ERROR)
        return;
    char letter = 0;
    if (os2Path.size() >= 2 && os2Path[1] == ':') {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(os2Path[0])));
    } else {
        ULONG current = 0, bits = 0;
        FUZZ_CHECK(DosQueryCurrentDisk(&current, &bits) == NO_ERROR);
        // Disks count from 1, so 3 gives 'C'. A path without a drive letter belongs to the current
        // disk.
        letter = static_cast<char>('A' + current - 1);
    }
    const DriveMapping* drive = nullptr;
    for (const DriveMapping& candidate : drives)
        if (candidate.letter == letter)
            drive = &candidate;
    FUZZ_CHECK(drive != nullptr);
    const std::string& mount = drive->mountPoint;
    // The mount point, then only plain names below it.
    FUZZ_CHECK(host.compare(0, mount.size(), mount) == 0);
    std::string_view below = std::string_view(host).substr(mount.size());
    // A mount of "/" takes the only leading slash with it, so the whole host path is checked
    // instead.
    if (mount == "/" && !below.empty())
        below = host;
    if (!below.empty()) {
        // The prefix check alone would let "/media/xy" pass for a mount at "/media/x"; the rest
        // has to begin with a slash.
        FUZZ_CHECK(below[0] == '/');
        FUZZ_CHECK(IsCanonical(below));
    }
    // The way back is checked only when every mount point is canonical, as the caller works out
    // for the whole map.
    if (!canonicalMounts)
        return;
    std::string back = PathFromHost(host);
    // A host path may have no OS/2 form; when it has one, translating that must give the same host
    // path again.
    if (back.empty())
        return;
    std::string again;
    FUZZ_CHECK(PathToHost(back, again) == NO_ERROR);
    FUZZ_CHECK(again == host);
}

void CheckHelpers(std::string text) {
    // The helpers take zero-terminated strings, so the text is cut at its first zero to keep the
    // comparisons on what they see.
    text = text.substr(0, text.find('\0'));
    PCSZ path = text.c_str();
    FUZZ_CHECK(DirectoryOfPath(path) + FileNameOfPath(path) == text);
    FUZZ_CHECK(BaseNameOfPath(path) + ExtensionOfPath(path) == FileNameOfPath(path));
    FUZZ_CHECK(FileNameOfPath(path).find_first_of("\\/") == std::string::npos);
    // Only has to return; its answer is not checked.
    IsPlayableEntry(path);

    std::string collapsed = text;
    CollapseSpaces(collapsed.data());
    // The helper shortens the text in place, so the string's size must be brought back to the new
    // terminator before it is compared.
    collapsed.resize(std::strlen(collapsed.c_str()));
    std::string twice = collapsed;
    CollapseSpaces(twice.data());
    // A second pass must find nothing left to shorten.
    FUZZ_CHECK(std::strlen(twice.c_str()) == collapsed.size());
    FUZZ_CHECK(collapsed.find("  ") == std::string::npos);

    std::string blanked = text;
    BlankFileNameChars(blanked.data());
    // Characters are replaced one for one, so the length must not change.
    FUZZ_CHECK(std::strlen(blanked.c_str()) == text.size());
    FUZZ_CHECK(blanked.find_first_of("*/:<>?\\|\"") == std::string::npos);

    std::string stripped = text;
    StripTrailingBackslashes(stripped.data());
    stripped.resize(std::strlen(stripped.c_str()));
    FUZZ_CHECK(stripped.empty() || stripped.back() != '\\');
    // What remains must be a prefix of the text: only the end may be trimmed.
    FUZZ_CHECK(text.compare(0, stripped.size(), stripped) == 0);

    for (std::size_t room : {std::size_t{1}, std::size_t{2}, std::size_t{8}, std::size_t{261}}) {
        // Filled with 'x' so that the terminator has to come from CopyText. A room of 8 holds at
        // most 7 characters, and a room of 1 only the terminator.
        std::vector<char> buffer(room, 'x');
        CopyText(buffer.data(), room, path);
        std::size_t length = std::strlen(buffer.data());
        FUZZ_CHECK(length == std::min(room - 1, text.size()));
        FUZZ_CHECK(text.compare(0, length, buffer.data()) == 0);
    }
    for (int n = 0; n < 4; ++n) {
        // NthToken gets a writable buffer, so each round starts from a fresh copy of the text.
        std::string copy = text;
        if (PSZ token = NthToken(copy.data(), " \\", n)) {
            FUZZ_CHECK(*token != '\0');
            FUZZ_CHECK(std::strpbrk(token, " \\") == nullptr);
        }
        std::string field = GetRowField(path, n);
        FUZZ_CHECK(field.find(ROW_FIELD_SEPARATOR) == std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzTempDir(); // keeps the drive file lookup away from the user's own
    FuzzReader reader(data, size);
    std::string_view mountInfo = reader.Next();
    std::string_view overrideText = reader.Next();
    std::vector<DriveMapping> drives = BuildDriveMap(mountInfo, overrideText);
    char last = 0;
    bool canonical = true;
    for (const DriveMapping& drive : drives) {
        // Letters must rise strictly, which rules out duplicates as well as disorder.
        FUZZ_CHECK(drive.letter >= 'A' && drive.letter <= 'Z' && drive.letter > last);
        FUZZ_CHECK(!drive.mountPoint.empty() && drive.mountPoint[0] == '/');
        FUZZ_CHECK(drive.mountPoint == "/" || drive.mountPoint.back() != '/');
        // One mount point that is not canonical turns off the way-back check for all paths of this
        // input.
        canonical = canonical && IsCanonical(drive.mountPoint);
        last = drive.letter;
    }
    SetDriveMap(drives);

    // Each further piece is a step: '>' changes the directory, '#' the default disk, and others
    // are paths to check. Earlier steps affect how later paths without a drive are resolved.
    while (!reader.AtEnd()) {
        std::string_view piece = reader.Next();
        if (!piece.empty() && piece[0] == '>') {
            std::string directory(piece.substr(1));
            DosSetCurrentDir(directory.c_str());
        } else if (!piece.empty() && piece[0] == '#') {
            // Gives 0 to 27, so numbers on both sides of 1 to 26 are tried too: "#A" is 65 % 28 =
            // 9, drive I.
            DosSetDefaultDisk(piece.size() > 1 ? static_cast<unsigned char>(piece[1]) % 28 : 0);
        } else {
            CheckTranslation(piece, drives, canonical);
            std::string full;
            if (FullOs2Path(piece, full) == NO_ERROR)
                FUZZ_CHECK(full.size() < CCHMAXPATH);
            CheckHelpers(std::string(piece));
        }
    }
    return 0;
}
