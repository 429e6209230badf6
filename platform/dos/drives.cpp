// Drive letters over the Linux mount table, the current drive and the current
// directory of each drive (state of the layer, not of the process), and the
// translation of OS/2 paths to Linux paths and back.
#include "platform/dos/drives.h"

#include "platform/dos/internal.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits.h>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// File systems that hold no user files: kernel interfaces, memory-backed
// scratch space, package images and the like.
constexpr std::array<std::string_view, 33> pseudoFileSystems{
    "autofs",     "binfmt_misc", "bpf",
    "cgroup",     "cgroup2",     "configfs",
    "debugfs",    "devpts",      "devtmpfs",
    "efivarfs",   "fusectl",     "hugetlbfs",
    "mqueue",     "nsfs",        "proc",
    "pstore",     "ramfs",       "rpc_pipefs",
    "securityfs", "selinuxfs",   "sysfs",
    "tmpfs",      "tracefs",     "squashfs",
    "overlay",    "fuse.portal", "fuse.gvfsd-fuse",
    "fuse.lxcfs", "nfsd",        "devfs",
    "cpuset",     "bdev",        "none",
};

// Compares the whole type name, so "fuse.portal" is refused while a "fuse." type that is not
// listed passes as a real file system. Only the automatic letters go through this test; a drive
// named in the override text may sit on tmpfs.
bool IsPseudoFileSystem(std::string_view type) {
    return std::find(pseudoFileSystems.begin(), pseudoFileSystems.end(), type) !=
           pseudoFileSystems.end();
}

// Mount-table fields escape space, tab, newline and backslash as \ooo.
std::string UnescapeMountField(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound i + 4 makes sure three characters follow the backslash. "\040" gives 0 * 64 +
        // 4 * 8 + 0 = 32, a space. A backslash without three octal digits behind it is kept as it
        // stands.
        if (field[i] == '\\' && i + 4 <= field.size()) {
            std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                text += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                          (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// Runs of blanks count as one separator, so no empty field comes out. The views point into the
// caller's text, which has to outlive them.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > at)
            fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

// "/a//b/" -> "/a/b"; "/" stays.
std::string TrimTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// One line of the mount table with its escapes undone. superOptions stays empty when the line ends
// after the device, and is read only to recognise a btrfs subvolume.
struct MountEntry {
    std::string root;
    std::string mountPoint;
    std::string fsType;
    std::string device;
    std::string superOptions;
};

// A mount of the file system's own root. A btrfs subvolume is one too: its
// root field names the subvolume that its options select. Anything else with
// a root below "/" is a bind mount of a sub-tree, already reachable.
bool IsWholeFileSystem(const MountEntry& entry) {
    if (entry.root == "/")
        return true;
    std::string_view options = entry.superOptions;
    // Whole options are compared, not substrings. For root "/@home" the options
    // "rw,subvolid=257,subvol=/@home" are cut at the commas and the third piece matches;
    // "subvol=/@home2" would not.
    std::string wanted = "subvol=" + entry.root;
    for (std::size_t at = 0; at <= options.size();) {
        std::size_t end = options.find(',', at);
        if (end == std::string_view::npos)
            end = options.size();
        if (options.substr(at, end - at) == wanted)
            return true;
        at = end + 1;
    }
    return false;
}

// Mount entries by mount point; a later mount of the same point hides the
// earlier one.
std::map<std::string, MountEntry> ParseMountInfo(std::string_view text) {
    // The sorted key order matters beyond this function: BuildDriveMap hands out letters while
    // walking the map, so the same mounts get the same letters whatever the order of the lines.
    std::map<std::string, MountEntry> mounts;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::vector<std::string_view> fields = SplitFields(text.substr(at, end - at));
        at = end + 1;
        // The number of optional fields before the "-" varies, so type, device and options are
        // counted from the separator. In "36 35 98:0 / /mnt rw master:1 - ext4 /dev/sda1 rw" it
        // stands at index 7, the root at 3 and the mount point at 4.
        auto separator = std::find(fields.begin(), fields.end(), "-");
        // Six fields must come before the separator, and type and device after it. A shorter line
        // is skipped, so the fixed and relative indexes below stay in range.
        if (fields.size() < 7 || separator == fields.end() || separator - fields.begin() < 6 ||
            fields.end() - separator < 3)
            continue;
        MountEntry entry;
        entry.root = UnescapeMountField(fields[3]);
        entry.mountPoint = TrimTrailingSlashes(UnescapeMountField(fields[4]));
        entry.fsType = UnescapeMountField(separator[1]);
        entry.device = UnescapeMountField(separator[2]);
        if (fields.end() - separator > 3)
            entry.superOptions = UnescapeMountField(separator[3]);
        if (entry.mountPoint.empty() || entry.mountPoint[0] != '/')
            continue;
        mounts[entry.mountPoint] = entry;
    }
    return mounts;
}

// Single files can be mount points too, and those get no letter. A path that stat cannot reach
// gives false, so such a mount keeps its drive; this also lets a table naming folders absent from
// this machine be mapped.
bool IsNonDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The mount that holds a path: the longest mount point that is a prefix of it
// at a component boundary.
bool IsPathBelow(std::string_view path, std::string_view mountPoint) {
    // "/" already ends in the separator, so the boundary test below would wrongly look for a
    // second slash. For the other mount points, "/mnt/ab" is not below "/mnt/a" because the
    // character after the prefix is 'b'; a path equal to the mount point does count.
    if (mountPoint == "/")
        return !path.empty() && path[0] == '/';
    return path.substr(0, mountPoint.size()) == mountPoint &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The result points into the caller's map and is null when no mount holds the path. With mounts
// "/" and "/home", the path "/home/x" yields the entry of "/home".
const MountEntry* MountHolding(const std::map<std::string, MountEntry>& mounts,
                               std::string_view path) {
    const MountEntry* best = nullptr;
    for (const auto& [point, entry] : mounts)
        if (IsPathBelow(path, point) && (!best || point.size() > best->mountPoint.size()))
            best = &entry;
    return best;
}

std::string_view Trim(std::string_view text) {
    // The cast is needed because isspace is undefined for negative values, which plain char can
    // hold for bytes above 127.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Lines take effect in order, so a later line for the same letter wins. Since it runs after the
// automatic letters are given, it can move or remove these as well, C: included. Lines that do not
// start with a letter and a colon are ignored.
void ApplyOverride(std::vector<DriveMapping>& drives,
                   const std::map<std::string, MountEntry>& mounts, std::string_view overrideText) {
    std::size_t at = 0;
    while (at < overrideText.size()) {
        std::size_t end = overrideText.find('\n', at);
        if (end == std::string_view::npos)
            end = overrideText.size();
        std::string_view line = overrideText.substr(at, end - at);
        at = end + 1;
        // The comment is cut before the line is parsed, so a '#' ends the text wherever it stands,
        // even inside a path.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = Trim(line);
        if (line.size() < 2 || line[1] != ':' || !std::isalpha(static_cast<unsigned char>(line[0])))
            continue;
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        std::string_view target = Trim(line.substr(2));
        // The letter is freed before the target is looked at, which is what lets a line without a
        // path remove a drive.
        std::erase_if(drives, [&](const DriveMapping& d) { return d.letter == letter; });
        if (target.empty() || target == "-")
            continue; // "E:" or "E: -" removes the drive
        if (target[0] != '/')
            continue;
        std::string point = TrimTrailingSlashes(std::string(target));
        // A mount point keeps a single letter: if E: had "/mnt/data" and the line says "M:
        // /mnt/data", E: goes. Otherwise PathFromHost would have two drives to choose from for the
        // same file.
        std::erase_if(drives, [&](const DriveMapping& d) { return d.mountPoint == point; });
        DriveMapping drive{letter, point, "", ""};
        // The target may be a plain folder inside a mount, so device and type are taken from the
        // mount that holds it. They stay empty when the table has none.
        if (const MountEntry* mount = MountHolding(mounts, point)) {
            drive.device = mount->device;
            drive.fsType = mount->fsType;
        }
        drives.push_back(drive);
    }
}

// ---- The layer's drive state ----

struct DriveState {
    // Guards all members below. Helpers that end in "Locked", and FindDrive, expect the caller to
    // hold it.
    std::mutex lock;
    // While false, the next access reads the mount table. SetDriveMap sets it as well, so that the
    // real table does not replace a map given by hand.
    bool loaded{false};
    std::vector<DriveMapping> drives;
    char current{'C'};
    // Indexed by letter - 'A', with the path components below the drive's root; an empty list is
    // the root. There is a slot for each letter, whether or not the drive exists.
    std::array<std::vector<std::string>, 26> currentDirs;
};

DriveState& State() {
    // Built on the first call, so code that runs during static initialisation elsewhere finds it
    // ready.
    static DriveState state;
    return state;
}

// The pointer leads into state.drives and is good only while the lock is held.
const DriveMapping* FindDrive(const DriveState& state, char letter) {
    for (const DriveMapping& drive : state.drives)
        if (drive.letter == letter)
            return &drive;
    return nullptr;
}

std::string ReadWholeFile(const std::string& path) {
    // A file that cannot be opened reads as empty text: a missing override file means no
    // overrides, and an unreadable mount table leaves C: alone. Reading to the end of the stream
    // matters because files under /proc report a size of 0.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string OverrideFilePath() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/tarvine/drives";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/tarvine/drives";
    return "";
}

// Splits a Linux path into its components with "." and ".." folded.
std::vector<std::string> HostComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    // The loop runs while at equals the size, which at most adds an empty part that is skipped.
    // Folding works on the text alone and follows no links: "/a/./b/../c" gives "a" and "c", and
    // ".." at the root stays there.
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
    return parts;
}

// Finds the drive of a Linux absolute path and the components below its root.
const DriveMapping* DriveOfHostLocked(const DriveState& state, std::string_view hostPath,
                                      std::vector<std::string>& below) {
    if (hostPath.empty() || hostPath[0] != '/')
        return nullptr;
    // The path is rebuilt in clean form first, since the prefix test compares text:
    // "/home//x/../y" has to become "/home/y" before it is matched against mount points.
    std::string normal;
    for (const std::string& part : HostComponents(hostPath))
        normal += "/" + part;
    if (normal.empty())
        normal = "/";
    const DriveMapping* best = nullptr;
    for (const DriveMapping& drive : state.drives)
        if (IsPathBelow(normal, drive.mountPoint) &&
            (!best || drive.mountPoint.size() > best->mountPoint.size()))
            best = &drive;
    // The out parameter is filled only when a drive is found. For D: at "/mnt/d", the path
    // "/mnt/d/x/y" leaves "x" and "y" in it.
    if (!best)
        return nullptr;
    below = HostComponents(
        std::string_view(normal).substr(best->mountPoint == "/" ? 0 : best->mountPoint.size()));
    return best;
}

void ResetCurrentLocked(DriveState& state) {
    for (auto& dir : state.currentDirs)
        dir.clear();
    // Both callers sort the drives before this, so the front is the lowest letter. With an empty
    // map the letter is a mere placeholder, and FindDrive refuses it.
    state.current = state.drives.empty() ? 'C' : state.drives.front().letter;
}

void LoadLocked(DriveState& state) {
    if (state.loaded)
        return;
    state.loaded = true;
    std::string overridePath = OverrideFilePath();
    state.drives = BuildDriveMap(ReadWholeFile("/proc/self/mountinfo"),
                                 overridePath.empty() ? "" : ReadWholeFile(overridePath));
    // Defaults come first and the working directory then overrides them. If getcwd fails or no
    // drive holds the directory, the first drive at its root remains. A start in "/home/x" on C:
    // gives C: with "home" and "x".
    ResetCurrentLocked(state);
    char cwd[PATH_MAX];
    std::vector<std::string> below;
    if (getcwd(cwd, sizeof cwd))
        if (const DriveMapping* drive = DriveOfHostLocked(state, cwd, below)) {
            state.current = drive->letter;
            state.currentDirs[drive->letter - 'A'] = below;
        }
}

// The lock is handed to the caller's guard, so the returned state may be used as long as that
// guard lives. The mutex is not recursive: calling ResolveOs2Path or another function that locks
// while holding the guard would deadlock.
DriveState& LoadedState(std::unique_lock<std::mutex>& guard) {
    DriveState& state = State();
    guard = std::unique_lock(state.lock);
    LoadLocked(state);
    return state;
}

// Length without the terminating zero, which is why callers refuse a result equal to CCHMAXPATH.
// "MUSIC" and "ROCK" give 3 + 5 + 1 + 4 = 13, the length of "C:\MUSIC\ROCK".
std::size_t Os2Length(const std::vector<std::string>& components) {
    std::size_t length = 3; // "X:\"
    for (std::size_t i = 0; i < components.size(); ++i)
        length += components[i].size() + (i ? 1 : 0);
    return length;
}

} // namespace

std::vector<DriveMapping> BuildDriveMap(std::string_view mountInfo, std::string_view overrideText) {
    std::map<std::string, MountEntry> mounts = ParseMountInfo(mountInfo);
    std::vector<DriveMapping> drives;
    auto root = mounts.find("/");
    // C: exists even when the table names no "/", and the root skips the pseudo file-system test,
    // so a system whose root is an overlay still has a drive.
    drives.push_back(root == mounts.end()
                         ? DriveMapping{'C', "/", "", ""}
                         : DriveMapping{'C', "/", root->second.device, root->second.fsType});
    char next = 'D';
    for (const auto& [point, entry] : mounts) { // std::map: mount-point order
        // Letters end at Z; mounts that come later in the order get no drive unless the override
        // text gives them one.
        if (next > 'Z')
            break;
        if (point == "/" || !IsWholeFileSystem(entry) || IsPseudoFileSystem(entry.fsType) ||
            IsNonDirectory(point))
            continue;
        drives.push_back({next++, point, entry.device, entry.fsType});
    }
    ApplyOverride(drives, mounts, overrideText);
    // Overrides are appended at the end, so the order by letter has to be restored here.
    std::sort(drives.begin(), drives.end(),
              [](const DriveMapping& a, const DriveMapping& b) { return a.letter < b.letter; });
    return drives;
}

std::vector<DriveMapping> QueryDriveMap() {
    std::unique_lock<std::mutex> guard;
    // The copy is made before the guard is released, so the caller's list is independent of later
    // changes.
    return LoadedState(guard).drives;
}

void ReloadDriveMap() {
    DriveState& state = State();
    std::lock_guard guard(state.lock);
    // Clearing the flag and loading again happen under one lock, so no other thread sees the state
    // half changed.
    state.loaded = false;
    LoadLocked(state);
}

void SetDriveMap(std::vector<DriveMapping> drives) {
    DriveState& state = State();
    std::lock_guard guard(state.lock);
    // Letters index currentDirs, so anything outside 'A' to 'Z', lower case included, must not get
    // in.
    std::erase_if(drives, [](const DriveMapping& d) { return d.letter < 'A' || d.letter > 'Z'; });
    for (DriveMapping& drive : drives)
        drive.mountPoint = TrimTrailingSlashes(drive.mountPoint);
    std::sort(drives.begin(), drives.end(),
              [](const DriveMapping& a, const DriveMapping& b) { return a.letter < b.letter; });
    state.drives = std::move(drives);
    state.loaded = true;
    ResetCurrentLocked(state);
}

APIRET ResolveOs2Path(std::string_view path, ResolvedPath& resolved) {
    // A zero byte inside the path would end it early once it is passed on as a C string, and a
    // different file would be meant.
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return ERROR_INVALID_NAME;
    if (path.size() >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;
    std::unique_lock<std::mutex> guard;
    DriveState& state = LoadedState(guard);
    char letter = state.current;
    if (path.size() >= 2 && path[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(path[0])))
            return ERROR_INVALID_DRIVE;
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        path.remove_prefix(2);
    }
    const DriveMapping* drive = FindDrive(state, letter);
    if (!drive)
        return ERROR_INVALID_DRIVE;
    std::vector<std::string> parts;
    // Each drive has its own current directory: with D: in "MUSIC", "D:a.mp3" means
    // "D:\MUSIC\a.mp3", while "D:\a.mp3" starts at the root. Nothing here touches the disk, so the
    // named file need not exist.
    if (path.empty() || (path[0] != '\\' && path[0] != '/'))
        parts = state.currentDirs[letter - 'A'];
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find_first_of("\\/", at);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        if (part.size() >= CCHMAXPATHCOMP)
            return ERROR_FILENAME_EXCED_RANGE;
        parts.emplace_back(part);
    }
    // Checked again because the current directory may have made a short relative path long.
    if (Os2Length(parts) >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;
    // The result is written only from here on, so a failed call leaves the caller's structure as
    // it was.
    resolved.letter = letter;
    resolved.mountPoint = drive->mountPoint;
    resolved.components = std::move(parts);
    return NO_ERROR;
}

std::string HostPathOf(const ResolvedPath& resolved) {
    // An empty prefix for "/" avoids a double slash: "home" gives "/home". With no components
    // either, the text stays empty and becomes "/" again at the end.
    std::string host = resolved.mountPoint == "/" ? "" : resolved.mountPoint;
    for (const std::string& part : resolved.components)
        host += "/" + part;
    return host.empty() ? "/" : host;
}

std::string Os2PathOf(const ResolvedPath& resolved) {
    std::string text = {resolved.letter, ':', '\\'};
    for (std::size_t i = 0; i < resolved.components.size(); ++i) {
        if (i)
            text += '\\';
        text += resolved.components[i];
    }
    return text;
}

bool IsCurrentDirectoryOfAnyDrive(const std::string& hostPath) {
    std::unique_lock<std::mutex> guard;
    DriveState& state = LoadedState(guard);
    for (const DriveMapping& drive : state.drives) {
        ResolvedPath current{drive.letter, drive.mountPoint, state.currentDirs[drive.letter - 'A']};
        // The arguments ask whether the current directory lies in or below hostPath. If D: is in
        // "/mnt/d/a/b", then "/mnt/d/a" counts too, since removing it would take the current
        // directory along.
        if (IsPathBelow(HostPathOf(current), hostPath))
            return true;
    }
    return false;
}

APIRET PathToHost(std::string_view os2Path, std::string& hostPath) {
    ResolvedPath resolved;
    if (APIRET rc = ResolveOs2Path(os2Path, resolved))
        return rc;
    hostPath = HostPathOf(resolved);
    return NO_ERROR;
}

std::string PathFromHost(std::string_view hostPath) {
    std::unique_lock<std::mutex> guard;
    DriveState& state = LoadedState(guard);
    ResolvedPath resolved;
    const DriveMapping* drive = DriveOfHostLocked(state, hostPath, resolved.components);
    if (!drive || Os2Length(resolved.components) >= CCHMAXPATH)
        return "";
    resolved.letter = drive->letter;
    return Os2PathOf(resolved);
}

APIRET FullOs2Path(std::string_view os2Path, std::string& fullPath) {
    ResolvedPath resolved;
    if (APIRET rc = ResolveOs2Path(os2Path, resolved))
        return rc;
    fullPath = Os2PathOf(resolved);
    return NO_ERROR;
}

APIRET DosQueryCurrentDisk(PULONG driveNumber, PULONG logicalDrives) {
    if (!driveNumber || !logicalDrives)
        return ERROR_INVALID_PARAMETER;
    std::unique_lock<std::mutex> guard;
    DriveState& state = LoadedState(guard);
    *driveNumber = static_cast<ULONG>(state.current - 'A' + 1);
    *logicalDrives = 0;
    // One bit per letter: C: and E: give 4 + 16 = 20.
    for (const DriveMapping& drive : state.drives)
        *logicalDrives |= 1u << (drive.letter - 'A');
    return NO_ERROR;
}

APIRET DosSetDefaultDisk(ULONG driveNumber) {
    std::unique_lock<std::mutex> guard;
    DriveState& state = LoadedState(guard);
    // The range is checked before the cast, because narrowing to char could turn a bad number into
    // a real letter: 259 would become 'C'.
    if (driveNumber < 1 || driveNumber > 26)
        return ERROR_INVALID_DRIVE;
    char letter = static_cast<char>('A' + driveNumber - 1);
    if (!FindDrive(state, letter))
        return ERROR_INVALID_DRIVE;
    state.current = letter;
    return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG driveNumber, PBYTE buffer, PULONG length) {
    if (!length)
        return ERROR_INVALID_PARAMETER;
    std::unique_lock<std::mutex> guard;
    DriveState& state = LoadedState(guard);
    if (driveNumber > 26)
        return ERROR_INVALID_DRIVE;
    char letter = driveNumber == 0 ? state.current : static_cast<char>('A' + driveNumber - 1);
    if (!FindDrive(state, letter))
        return ERROR_INVALID_DRIVE;
    std::string text;
    for (const std::string& part : state.currentDirs[letter - 'A'])
        text += (text.empty() ? "" : "\\") + part;
    // The size includes the terminating zero, so "MUSIC\ROCK" needs 11 bytes. A null buffer is a
    // way to ask for the size.
    auto needed = static_cast<ULONG>(text.size() + 1);
    if (!buffer || *length < needed) {
        *length = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(buffer, text.c_str(), needed);
    *length = needed;
    return NO_ERROR;
}

APIRET DosSetCurrentDir(PCSZ path) {
    if (!path)
        return ERROR_INVALID_PARAMETER;
    ResolvedPath resolved;
    if (APIRET rc = ResolveOs2Path(path, resolved))
        return rc == ERROR_INVALID_NAME ? ERROR_PATH_NOT_FOUND : rc;
    struct stat info {};
    // The disk is looked at without the lock, so a slow drive does not hold up other threads. The
    // map may change meanwhile, hence the second FindDrive below.
    if (stat(HostPathOf(resolved).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return ERROR_PATH_NOT_FOUND;
    std::unique_lock<std::mutex> guard;
    DriveState& state = LoadedState(guard);
    if (!FindDrive(state, resolved.letter))
        return ERROR_INVALID_DRIVE;
    // Only the layer's state changes; the working directory of the process stays where it is.
    state.currentDirs[resolved.letter - 'A'] = resolved.components;
    return NO_ERROR;
}
