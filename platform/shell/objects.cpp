// Desktop objects over desktop-entry files and plain paths.
#include "platform/shell/objects.h"

#include "platform/dos/drives.h"
#include "platform/shell/desktop_entry.h"
#include "platform/shell/launch.h"
#include "platform/shell/user_dirs.h"
#include "platform/shell/whole_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Maps object handles to desktop entries, folders and files, and carries out setup strings on
// them. Creating or updating a program runs from the parsed setup string through BuildKeys to
// WriteEntries, which keeps a copy in the menu folder and one on the desktop. A handle is an index
// into a table shared under one lock; it records only kind and name, so later calls look at the
// disk again. Setting data on a folder can open it in the file manager, with a short guard against
// repeated opening.
enum class ObjectKind { Program, Folder, File };

struct ObjectRecord {
    ObjectKind kind{ObjectKind::File};
    std::string name; // Program: entry file name; else the Linux path
};

// Read limit for an existing entry, 1 MiB; a failed read stops the update.
constexpr size_t kMaxEntryBytes = 1u << 20;
constexpr auto kReopenGuard = std::chrono::seconds(2);

// Guards both the object table and the times of the last opening. It is not held during file work
// or program starts.
std::mutex g_lock;
std::vector<ObjectRecord> g_objects; // handle = index + 1; same object, same handle
// Keyed by the folder's Linux path, with steady-clock times so that a change of the system clock
// doesn't affect the guard.
std::map<std::string, std::chrono::steady_clock::time_point> g_lastOpen;

// Records are appended and not removed, so a handle keeps its meaning for the life of the process,
// even after the object's files are gone. The first object gets 1, which leaves 0 to mean failure.
HOBJECT HandleFor(ObjectKind kind, const std::string& name) {
    std::lock_guard guard(g_lock);
    for (size_t i = 0; i < g_objects.size(); ++i) {
        if (g_objects[i].kind == kind && g_objects[i].name == name)
            return static_cast<HOBJECT>(i + 1);
    }
    g_objects.push_back(ObjectRecord{kind, name});
    return static_cast<HOBJECT>(g_objects.size());
}

bool RecordOf(HOBJECT object, ObjectRecord& record) {
    std::lock_guard guard(g_lock);
    if (object == 0 || object > g_objects.size())
        return false;
    // Copied out under the lock, since the vector may move its records when another thread adds
    // one.
    record = g_objects[object - 1];
    return true;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// "<WP_Tarvine>" -> "tarvine-WP_Tarvine.desktop".
std::string EntryFileName(std::string_view objectId, std::string_view title) {
    std::string_view source = objectId;
    // The size test leaves "<>" as it is; its two brackets then become "__", which is refused
    // below.
    if (source.starts_with('<') && source.ends_with('>') && source.size() > 2)
        source = source.substr(1, source.size() - 2);
    if (source.empty())
        source = title;
    std::string id;
    // Works on bytes, at most 100 of them. Replacing '/' and '.' keeps the name inside its folder.
    // The title "My App" gives "tarvine-My_App.desktop", and a two-byte UTF-8 letter gives two
    // underscores.
    for (char c : source.substr(0, 100)) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_';
        id += plain ? c : '_';
    }
    // A name of nothing but underscores tells no objects apart, so unrelated titles would share
    // one file.
    if (id.empty() || std::all_of(id.begin(), id.end(), [](char c) { return c == '_'; }))
        return {};
    return "tarvine-" + id + ".desktop";
}

// An OS/2 path as a Linux path fit for a desktop entry; false when it cannot
// be translated or holds what such a file cannot carry.
bool EntryPath(const std::string& os2Path, std::string& hostPath) {
    // `hostPath` may already be filled when this returns false; callers use it only after true.
    if (PathToHost(os2Path, hostPath) != NO_ERROR || !IsValidUtf8Bytes(hostPath))
        return false;
    return std::none_of(hostPath.begin(), hostPath.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// PARAMETERS split at blanks, double quotes grouping.
std::vector<std::string> SplitParameters(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: `a "" "b c"` gives "a", an empty word and "b
    // c". A quote that is not closed runs to the end of the text.
    bool inWord = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string CleanTitle(std::string_view title) {
    std::string text = TextAsUtf8(title);
    for (char& c : text) {
        // Line breaks become blanks too, so a title stays on one line. Bytes of multi-byte UTF-8
        // letters are 0x80 or above and remain.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return text;
}

// The entry keys a setup string gives. Keys the setup string does not
// mention are left out, so an update keeps them.
bool BuildKeys(const std::map<std::string, std::string>& setup, const char* title,
               DesktopKeys& keys) {
    // Null means the key is absent, which is different from a present but empty value. The pointer
    // refers into `setup`.
    auto get = [&](const char* key) -> const std::string* {
        auto found = setup.find(key);
        return found == setup.end() ? nullptr : &found->second;
    };
    // 1.0: the keys used here are all in it, and every validator knows it.
    keys = {{"Type", "Application"}, {"Version", "1.0"}};
    if (title && title[0])
        keys.emplace_back("Name", EscapeDesktopString(CleanTitle(title)));

    // Needed before the Exec line, because an association decides whether that line takes a file
    // argument.
    std::string mimeTypes;
    if (const std::string* filter = get("ASSOCFILTER"))
        mimeTypes = MimeTypesForFilter(*filter);

    if (const std::string* exeName = get("EXENAME")) {
        std::string program;
        // A present but unusable program path fails the whole call, before anything is written.
        if (exeName->empty() || !EntryPath(*exeName, program))
            return false;
        std::string exec = QuoteExecArgument(program);
        if (exec.empty())
            return false;
        // A PM program is given its own path as its first argument.
        if (const std::string* type = get("PROGTYPE"); type && strcasecmp(type->c_str(), "PM") == 0)
            exec += " " + exec;
        // Set once the parameters have given the files a place. `/p %*` ends the line with `/p
        // %F`, which takes a list of files. Only a whole word "%*" counts; inside a longer word
        // the '%' is doubled as ordinary text.
        bool fileField = false;
        if (const std::string* parameters = get("PARAMETERS")) {
            for (const std::string& word : SplitParameters(*parameters)) {
                if (word == "%*") {
                    exec += " %F";
                    fileField = true;
                    continue;
                }
                std::string quoted = QuoteExecArgument(word);
                if (quoted.empty())
                    return false;
                exec += " " + quoted;
            }
        }
        // A program with associations but no "%*" still has to receive the opened file, so it gets
        // `%f`, a single file, as the last argument.
        if (!fileField && !mimeTypes.empty())
            exec += " %f";
        // Arguments are quoted one by one, then the finished line is escaped once. A reader undoes
        // these in the opposite order, so the two steps can't be swapped.
        keys.emplace_back("Exec", EscapeDesktopString(exec));
    }
    if (const std::string* startupDir = get("STARTUPDIR"); startupDir && !startupDir->empty()) {
        std::string path;
        if (!EntryPath(*startupDir, path))
            return false;
        keys.emplace_back("Path", EscapeDesktopString(path));
    }
    if (const std::string* iconFile = get("ICONFILE"); iconFile && !iconFile->empty()) {
        std::string path;
        if (!EntryPath(*iconFile, path))
            return false;
        keys.emplace_back("Icon", EscapeDesktopString(path));
    }
    if (!mimeTypes.empty()) {
        keys.emplace_back("MimeType", mimeTypes);
        // Decided by the first type alone: a filter that begins with an audio extension counts as
        // a player, whatever follows.
        if (mimeTypes.starts_with("audio/"))
            keys.emplace_back("Categories", "AudioVideo;Audio;Player;");
    }
    keys.emplace_back("Terminal", "false");
    if (const std::string* objectId = get("OBJECTID"); objectId && !objectId->empty()) {
        std::string id = CleanTitle(*objectId);
        keys.emplace_back("X-Tarvine-ObjectId", EscapeDesktopString(id));
    }
    return true;
}

// The applications folder's MIME cache, so that the file types of the entry
// offer it (file managers, "gio mime"). Without the tool the entry still
// works once the desktop rebuilds its cache.
void UpdateMimeCache(const std::string& menuDir) {
    // The result is ignored because the entry is already written. The call can hold up the caller
    // for about five seconds.
    RunProgramAndWait("update-desktop-database", {"-q", menuDir}, 5000);
}

// Writes both entries of a program object. `update` merges into what exists.
bool WriteEntries(const std::string& fileName, const DesktopKeys& keys, bool update) {
    std::string menuDir = DesktopEntryMenuDir();
    std::string desktopDir = DesktopEntryDesktopDir();
    if (menuDir.empty() || desktopDir.empty())
        return false;
    const std::string paths[2] = {menuDir + "/" + fileName, desktopDir + "/" + fileName};
    // Stays empty unless updating, so that a replacement starts from the keys alone.
    std::string old[2];
    if (update) {
        // Both files are read before either is written, so a failed read leaves both as they were.
        for (int i = 0; i < 2; ++i) {
            if (ReadFileWhole(paths[i], old[i], kMaxEntryBytes) < 0)
                return false;
        }
    }
    for (int i = 0; i < 2; ++i) {
        // When one copy has no content, the other serves as its base. If the desktop copy was
        // deleted, an update rebuilds it from the menu copy, including lines that the new keys
        // don't mention.
        std::string_view base = !old[i].empty() ? old[i] : old[1 - i];
        std::string text = base.empty() ? FormatDesktopEntry(keys) : MergeDesktopEntry(base, keys);
        // The desktop folder's copy is executable: file managers launch only
        // entries so marked from there.
        if (!MakeDirectories(i == 0 ? menuDir : desktopDir, 0755) ||
            !WriteFileWhole(paths[i], text, i == 0 ? 0644 : 0755))
            return false;
    }
    UpdateMimeCache(menuDir);
    return true;
}

bool IsFolderOpen(std::string_view value) {
    for (const char* view : {"DEFAULT", "ICON", "TREE", "DETAILS"}) {
        // The lengths are compared first because strncasecmp alone would accept a mere beginning
        // such as "IC". Letter case doesn't matter.
        if (value.size() == std::strlen(view) && strncasecmp(value.data(), view, value.size()) == 0)
            return true;
    }
    return false;
}

} // namespace

std::string DesktopEntryMenuDir() {
    // An empty data folder is passed on as empty, not as "/applications" at the root; callers test
    // for it.
    std::string data = UserDataHome();
    return data.empty() ? std::string() : data + "/applications";
}

std::string DesktopEntryDesktopDir() {
    return UserDesktopDir();
}

// Supports program objects on the desktop and returns 0 for other classes, locations or larger
// flag values. The checks and the building of keys come before the first write.
HOBJECT WinCreateObject(PCSZ className, PCSZ title, PCSZ setup, PCSZ location, ULONG flags) {
    if (!className || strcasecmp(className, "WPProgram") != 0 || !location ||
        strcasecmp(location, "<WP_DESKTOP>") != 0 || flags > CO_UPDATEIFEXISTS)
        return 0;
    auto values = ParseSetupString(setup ? setup : "");
    auto objectId = values.find("OBJECTID");
    std::string fileName =
        EntryFileName(objectId == values.end() ? "" : objectId->second, title ? title : "");
    if (fileName.empty())
        return 0;
    std::string menuDir = DesktopEntryMenuDir();
    std::string desktopDir = DesktopEntryDesktopDir();
    if (menuDir.empty() || desktopDir.empty())
        return 0;
    // One copy in either folder is enough to count as existing.
    bool exists = Exists(menuDir + "/" + fileName) || Exists(desktopDir + "/" + fileName);
    if (exists && flags == CO_FAILIFEXISTS)
        return 0;
    // With the remaining flag, an existing entry is rewritten from the setup string alone, and
    // lines from the old file are lost.
    bool update = exists && flags == CO_UPDATEIFEXISTS;
    // A new or replaced entry needs a program to run. An update may leave it out and keeps the
    // Exec line it has.
    if (!update && values.find("EXENAME") == values.end())
        return 0;

    DesktopKeys keys;
    if (!BuildKeys(values, title, keys))
        return 0;
    // A desktop entry must have a Name. Position 2 puts it after Type and Version, which BuildKeys
    // places first, and 8 is the length of "tarvine-". On an update the existing Name stays when
    // no title is given.
    if (!update &&
        std::none_of(keys.begin(), keys.end(), [](const auto& key) { return key.first == "Name"; }))
        keys.insert(keys.begin() + 2, {"Name", EscapeDesktopString(fileName.substr(8))});
    if (!WriteEntries(fileName, keys, update))
        return 0;
    return HandleFor(ObjectKind::Program, fileName);
}

HOBJECT WinQueryObject(PCSZ idOrPath) {
    if (!idOrPath || !idOrPath[0])
        return 0;
    std::string_view text = idOrPath;
    // A leading '<' marks an object ID; other text is taken as a path.
    if (text.starts_with('<')) {
        // Tested before the general case, where the same ID would be turned into the file name of
        // a program entry.
        if (strcasecmp(idOrPath, "<WP_DESKTOP>") == 0) {
            std::string desktop = DesktopEntryDesktopDir();
            return desktop.empty() ? 0 : HandleFor(ObjectKind::Folder, desktop);
        }
        std::string fileName = EntryFileName(text, "");
        if (fileName.empty())
            return 0;
        if (!Exists(DesktopEntryMenuDir() + "/" + fileName) &&
            !Exists(DesktopEntryDesktopDir() + "/" + fileName))
            return 0;
        return HandleFor(ObjectKind::Program, fileName);
    }
    std::string hostPath;
    if (PathToHost(text, hostPath) != NO_ERROR)
        return 0;
    struct stat info {};
    if (stat(hostPath.c_str(), &info) != 0)
        return 0;
    // The kind is fixed at the time of the query. If a file is later replaced by a folder, a new
    // query gives a different handle.
    return HandleFor(S_ISDIR(info.st_mode) ? ObjectKind::Folder : ObjectKind::File, hostPath);
}

BOOL WinSetObjectData(HOBJECT object, PCSZ setup) {
    ObjectRecord record;
    if (!RecordOf(object, record))
        return FALSE;
    auto values = ParseSetupString(setup ? setup : "");
    if (record.kind == ObjectKind::Program) {
        // The handle can outlive its files. Without this check, setting data on a destroyed object
        // would bring its entries back.
        if (!Exists(DesktopEntryMenuDir() + "/" + record.name) &&
            !Exists(DesktopEntryDesktopDir() + "/" + record.name))
            return FALSE;
        auto title = values.find("TITLE");
        DesktopKeys keys;
        // Without a TITLE no Name key is built, so the merge keeps the present one.
        if (!BuildKeys(values, title == values.end() ? nullptr : title->second.c_str(), keys))
            return FALSE;
        return WriteEntries(record.name, keys, true) ? TRUE : FALSE;
    }
    if (!Exists(record.name))
        return FALSE;
    auto open = values.find("OPEN");
    // Other settings on files and folders are accepted without effect.
    if (record.kind != ObjectKind::Folder || open == values.end() || !IsFolderOpen(open->second))
        return TRUE;
    {
        // Test and stamp happen under one lock, so two threads can't both open the folder. A
        // suppressed call doesn't renew the stamp: after opening at 0 s, a call at 1.5 s returns
        // TRUE without a new window, and one at 2.5 s opens again.
        std::lock_guard guard(g_lock);
        auto now = std::chrono::steady_clock::now();
        auto last = g_lastOpen.find(record.name);
        if (last != g_lastOpen.end() && now - last->second < kReopenGuard)
            return TRUE;
        g_lastOpen[record.name] = now;
    }
    std::vector<std::string> argv = FileManagerArgv(record.name);
    if (!argv.empty() && SpawnDetached(argv))
        return TRUE;
    std::lock_guard guard(g_lock);
    // Nothing was opened, so the stamp is removed and the next call may try at once.
    g_lastOpen.erase(record.name);
    return FALSE;
}

BOOL WinDestroyObject(HOBJECT object) {
    ObjectRecord record;
    if (!RecordOf(object, record) || record.kind != ObjectKind::Program)
        return FALSE;
    bool removed = false;
    for (const std::string& dir : {DesktopEntryMenuDir(), DesktopEntryDesktopDir()}) {
        // Removing one of the two copies is enough for success. The record stays in the table, so
        // creating the same object again gives the same handle.
        if (!dir.empty() && unlink((dir + "/" + record.name).c_str()) == 0)
            removed = true;
    }
    return removed ? TRUE : FALSE;
}
