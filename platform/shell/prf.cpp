// Profile handles over shared, cached profile contents. One lock guards the
// handle table and every profile; a change is written whole before it is
// taken into memory, so memory and disk never disagree.
#include "platform/shell/prf.h"

#include "platform/dos/drives.h"
#include "platform/dos/text_copy.h"
#include "platform/shell/profile_text.h"
#include "platform/shell/user_dirs.h"
#include "platform/shell/whole_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Serves the Prf calls from parsed copies of profile files held in memory. A handle leads through
// the slot table to a shared Profile, and Refresh compares the file's stamp with the cached one
// before the contents are used, so an edit by another process shows up on the next call. Queries
// go through QueryBytes, which copies the bytes out under the lock, and changes go through
// WriteChange. The helpers below take no lock themselves: Refresh, UserProfileLocked, Resolve and
// AddHandle need g_lock held by the caller, and it is not recursive.
constexpr size_t kMaxProfileBytes = 64u << 20;
constexpr size_t kMaxValueBytes = 16u << 20;

// What identifies one version of the file on disk; a change of any field
// means another process (or an editor) wrote it.
struct FileStamp {
    // False matches what StampOf gives for a missing file, so a new Profile whose file does not
    // exist counts as up to date and empty, while an existing file differs and gets read.
    bool exists{false};
    dev_t device{0};
    ino_t inode{0};
    off_t size{0};
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& other) const {
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

struct Profile {
    std::string path; // Linux path
    ProfileApps apps; // contents as last read or written
    FileStamp stamp;  // the file those contents belong to
    bool isUserProfile{false};
};

struct Slot {
    // Forms the upper half of the handle and stays within 1 to 0x7FFF, so no slot's handle is 0 or
    // equals one of the two system profile values.
    std::uint16_t generation{1};
    std::shared_ptr<Profile> profile; // null while free
};

std::mutex g_lock;
std::vector<Slot> g_slots;
// Weak, so this list does not keep a profile alive; the slots do, and for the user profile
// g_userProfile does. Expired entries are dropped by the next PrfOpenProfile.
std::vector<std::weak_ptr<Profile>> g_open; // for sharing one file's contents
std::shared_ptr<Profile> g_userProfile;

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    // Any stat failure, not just a missing file, reads as "does not exist".
    if (stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    stamp.changed = info.st_ctim;
    return stamp;
}

// Brings the cached contents up to the file. False when the file changed into
// something that cannot be read; the cache is then left as it was.
bool Refresh(Profile& profile) {
    // Taken before the read: if the file changes in between, the older stamp is kept, no longer
    // matches, and the next call reads again.
    FileStamp stamp = StampOf(profile.path);
    if (stamp == profile.stamp)
        return true;
    std::string text;
    int read = ReadFileWhole(profile.path, text, kMaxProfileBytes);
    if (read < 0)
        return false;
    // Parsed into a local map because ParseProfileText empties its output on failure, which would
    // wipe the cache. A read result of 0 leaves the map empty and is accepted.
    ProfileApps apps;
    if (read > 0 && !ParseProfileText(text, apps))
        return false;
    profile.apps = std::move(apps);
    profile.stamp = stamp;
    return true;
}

std::shared_ptr<Profile> UserProfileLocked() {
    if (!g_userProfile) {
        std::string path = UserProfilePath();
        if (path.empty())
            return nullptr;
        g_userProfile = std::make_shared<Profile>();
        g_userProfile->path = path;
        g_userProfile->isUserProfile = true;
        // Listed in g_open too, so a later PrfOpenProfile of the same path shares these contents.
        g_open.push_back(g_userProfile);
    }
    return g_userProfile;
}

// Splits a handle into the slot number (low 16 bits, counted from 1) and the generation (high 16
// bits). The plain pointer is good only while g_lock is held, since a close on another thread may
// free the profile.
Profile* Resolve(HINI hini) {
    if (hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE)
        return UserProfileLocked().get();
    size_t index = (hini & 0xFFFFu);
    auto generation = static_cast<std::uint16_t>(hini >> 16);
    if (index == 0 || index > g_slots.size())
        return nullptr;
    Slot& slot = g_slots[index - 1];
    if (!slot.profile || slot.generation != generation)
        return nullptr;
    return slot.profile.get();
}

// Takes the first free slot, else adds one. The first slot gives 0x00010001; closed and used again
// it gives 0x00020001, and the old handle no longer resolves. The slot number must fit 16 bits, so
// at 65535 slots in use the result is 0.
HINI AddHandle(std::shared_ptr<Profile> profile) {
    for (size_t i = 0; i < g_slots.size(); ++i) {
        if (!g_slots[i].profile) {
            g_slots[i].profile = std::move(profile);
            return (HINI(g_slots[i].generation) << 16) | HINI(i + 1);
        }
    }
    if (g_slots.size() >= 0xFFFFu)
        return 0;
    g_slots.push_back(Slot{1, std::move(profile)});
    return (HINI(1) << 16) | HINI(g_slots.size());
}

// Applies a change to a copy, writes the copy whole, and only then keeps it.
template <typename Change> BOOL WriteChange(HINI hini, Change change) {
    std::lock_guard guard(g_lock);
    Profile* profile = Resolve(hini);
    // Refreshing first merges the change into what other processes wrote meanwhile. A file that
    // cannot be read or parsed refuses the change instead of being overwritten.
    if (!profile || !Refresh(*profile))
        return FALSE;
    ProfileApps apps = profile->apps;
    change(apps);
    // An unchanged profile costs no disk write, unless its file is missing: then it is written
    // even if nothing changed.
    if (apps == profile->apps && profile->stamp.exists)
        return TRUE;
    std::string text = FormatProfileText(apps);
    if (text.size() > kMaxProfileBytes)
        return FALSE;
    if (profile->isUserProfile) {
        // The user profile is the one profile that needs no opening, so its folder may not exist
        // before the first write.
        size_t slash = profile->path.find_last_of('/');
        if (!MakeDirectories(profile->path.substr(0, slash), 0700))
            return FALSE;
    }
    if (!WriteFileWhole(profile->path, text, profile->isUserProfile ? 0600 : 0666))
        return FALSE;
    profile->apps = std::move(apps);
    // Stamps the file just written, so the next Refresh does not parse our own output again.
    profile->stamp = StampOf(profile->path);
    return TRUE;
}

void DeleteEntry(ProfileApps& apps, const char* app, const char* key) {
    auto found = apps.find(app);
    if (found == apps.end())
        return;
    if (!key) {
        apps.erase(found);
        return;
    }
    found->second.erase(key);
    // An application without keys goes too: FormatProfileText skips empty ones, so keeping it here
    // would make memory differ from the file.
    if (found->second.empty())
        apps.erase(found);
}

enum class Found { Value, Missing, BadHandle };

// The bytes a query reads: a value, or a list of names for a null app or key.
Found QueryBytes(HINI hini, PCSZ app, PCSZ key, std::string& bytes) {
    std::lock_guard guard(g_lock);
    Profile* profile = Resolve(hini);
    if (!profile)
        return Found::BadHandle;
    Refresh(*profile); // a file gone bad keeps the contents last read
    bytes.clear();
    if (!app) {
        for (const auto& entry : profile->apps) {
            bytes += entry.first;
            bytes += '\0';
        }
        bytes += '\0';
        return Found::Value;
    }
    auto foundApp = profile->apps.find(app);
    if (foundApp == profile->apps.end())
        return Found::Missing;
    if (!key) {
        for (const auto& entry : foundApp->second) {
            bytes += entry.first;
            bytes += '\0';
        }
        bytes += '\0';
        return Found::Value;
    }
    auto foundKey = foundApp->second.find(key);
    if (foundKey == foundApp->second.end())
        return Found::Missing;
    bytes = foundKey->second;
    return Found::Value;
}

bool ValidName(PCSZ name) {
    return name && name[0] != '\0';
}

} // namespace

std::string UserProfilePath() {
    std::string config = UserConfigHome();
    return config.empty() ? std::string() : config + "/tarvine/os2user.ini";
}

HINI PrfOpenProfile(HAB, PCSZ path) {
    if (!path || !path[0])
        return 0;
    std::string hostPath;
    if (PathToHost(path, hostPath) != NO_ERROR)
        return 0;

    // Held from the search to AddHandle, so two threads opening one path cannot each create a
    // Profile for it.
    std::lock_guard guard(g_lock);
    std::shared_ptr<Profile> profile;
    for (auto it = g_open.begin(); it != g_open.end();) {
        std::shared_ptr<Profile> open = it->lock();
        if (!open) {
            it = g_open.erase(it);
            continue;
        }
        if (open->path == hostPath)
            profile = open;
        ++it;
    }
    if (!profile) {
        profile = std::make_shared<Profile>();
        profile->path = hostPath;
        // A missing profile is made as an empty file, as opening one does.
        int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // With O_EXCL an existing file fails with EEXIST whatever its permissions, so a read-only
        // profile still opens for reading.
        if (fd >= 0)
            close(fd);
        else if (errno != EEXIST)
            return 0;
        // The second test catches a file removed right after the open: Refresh alone would accept
        // its absence as matching the fresh stamp.
        if (!Refresh(*profile) || !profile->stamp.exists)
            return 0;
        g_open.push_back(profile);
    } else if (!Refresh(*profile)) {
        return 0;
    }
    return AddHandle(std::move(profile));
}

BOOL PrfCloseProfile(HINI hini) {
    std::lock_guard guard(g_lock);
    if (hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE || !Resolve(hini))
        return FALSE;
    Slot& slot = g_slots[(hini & 0xFFFFu) - 1];
    slot.profile.reset();
    // Retires the closed handle. The generation steps 1, 2, up to 0x7FFF and then wraps to 1
    // (0x7FFF % 0x7FFF + 1).
    slot.generation = static_cast<std::uint16_t>(slot.generation % 0x7FFFu + 1);
    return TRUE;
}

ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ defaultText, PVOID buffer,
                            ULONG size) {
    if (!buffer || size == 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    std::string bytes;
    bool isList = !app || !key;
    Found found = QueryBytes(hini, app, key, bytes);
    if (found != Found::Value) {
        // The default stands in only for a missing single value, not for a name list or a bad
        // handle.
        if (!defaultText || isList || found == Found::BadHandle) {
            out[0] = '\0';
            return 0;
        }
        bytes = defaultText;
    } else if (!isList) {
        bytes = bytes.substr(0, std::strlen(bytes.c_str())); // up to the first zero
    }
    if (isList) {
        // The list ends in its own zero; a cut list still ends in one.
        ULONG count = static_cast<ULONG>(std::min<size_t>(bytes.size(), size));
        // A list has at least its closing zero and size is at least 1, so count - 1 is a valid
        // index. "A\0BC\0\0" into 4 bytes becomes "A\0B\0" and returns 4.
        std::memcpy(out, bytes.data(), count);
        out[count - 1] = '\0';
        return count;
    }
    return static_cast<ULONG>(CopyTextCut(bytes, out, size)) + 1;
}

LONG PrfQueryProfileInt(HINI hini, PCSZ app, PCSZ key, LONG defaultValue) {
    std::string bytes;
    // Null names are turned away here because QueryBytes would take them as a request for a list.
    // "-12abc" reads as -12.
    if (!ValidName(app) || !ValidName(key) || QueryBytes(hini, app, key, bytes) != Found::Value)
        return defaultValue;
    const char* p = bytes.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return defaultValue;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Capping after each digit keeps value * 10 + 9 far inside long long, however many digits
        // follow.
        if (value > (1LL << 32))
            value = 1LL << 32; // saturate; clamped below
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<LONG>::max())
        return std::numeric_limits<LONG>::max();
    if (value < std::numeric_limits<LONG>::min())
        return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(value);
}

BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ text) {
    // Empty names are refused because ParseProfileText rejects them, and the written file could
    // not be read back.
    if (!ValidName(app) || (key && !key[0]))
        return FALSE;
    if (!key || !text)
        return WriteChange(hini, [&](ProfileApps& apps) { DeleteEntry(apps, app, key); });
    size_t length = std::strlen(text);
    // Uses >= since the terminating zero is stored as well and counts toward the limit. That zero
    // also makes FormatProfileText write the value as "key=text".
    if (length >= kMaxValueBytes)
        return FALSE;
    return WriteChange(hini,
                       [&](ProfileApps& apps) { apps[app][key] = std::string(text, length + 1); });
}

BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, const void* data, ULONG size) {
    if (!ValidName(app) || (key && !key[0]))
        return FALSE;
    if (!key || !data)
        return WriteChange(hini, [&](ProfileApps& apps) { DeleteEntry(apps, app, key); });
    // The limit itself is allowed, as no zero is added here. Data that happens to end in a zero
    // byte is written in the text form and reads back the same.
    if (size > kMaxValueBytes)
        return FALSE;
    return WriteChange(hini, [&](ProfileApps& apps) {
        apps[app][key] = std::string(static_cast<const char*>(data), size);
    });
}

BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, PVOID buffer, PULONG length) {
    if (!length)
        return FALSE;
    // Saved before *length is cleared, so every later failure reports 0 bytes copied.
    ULONG room = *length;
    *length = 0;
    std::string bytes;
    if (!buffer || QueryBytes(hini, app, key, bytes) != Found::Value)
        return FALSE;
    ULONG count = static_cast<ULONG>(std::min<size_t>(bytes.size(), room));
    if (count > 0)
        std::memcpy(buffer, bytes.data(), count);
    *length = count;
    // A 10-byte value with room for 4 copies 4 bytes, sets *length to 4 and returns FALSE.
    return count == bytes.size() ? TRUE : FALSE;
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ app, PCSZ key, PULONG size) {
    if (!size)
        return FALSE;
    std::string bytes;
    if (QueryBytes(hini, app, key, bytes) != Found::Value) {
        *size = 0;
        return FALSE;
    }
    *size = static_cast<ULONG>(bytes.size());
    return TRUE;
}
