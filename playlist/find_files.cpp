// FindFilesThread and its starter: a drive walked from its root, each
// directory read once, in one pass that gives its subdirectories and its MP3
// files, many entries per call; subdirectories are searched first, then the
// directory's files. Listers read the next directories of the walk and make
// their rows on threads of their own, the walk runs on another, and the rows
// of the directories done go to the window from this one. The title bar
// follows the walk in drive-relative paths ("C:", "C:music\rock"); the
// listings use the same directories from the drive's root, so other threads
// may change the current directories.
#include "playlist/find_files.h"

#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "core/worker_thread.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/dos/find.h"
#include "platform/dos/thread.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "playlist/search_state.h"
#include "playlist/search_thread_start.h"
#include "resources/mp3dlg.h"
#include "tags/song_texts.h"
#include "tags/tag_reader.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr ULONG kStackSize = 32768;
// Room for a few hundred entries per listing call; on the heap.
constexpr ULONG kListingBufferSize = 65536;
// The title bar is sent a new text at most once a frame of the screen, so
// the user sees where the search is without a message per file.
constexpr ULONG kTitlePaceMs = 16;

bool EndsInColon(const std::string& path) {
    return !path.empty() && path.back() == ':';
}

// "C:" + "music" gives "C:music", "C:music" + "rock" gives "C:music\rock".
std::string ChildPath(const std::string& directory, std::string_view name) {
    std::string child = directory;
    if (!EndsInColon(directory))
        child += '\\';
    child += name;
    return child;
}

// "C:\" + "music" gives "C:\music", "C:\music" + "rock" gives "C:\music\rock".
std::string RootedChildPath(const std::string& directory, std::string_view name) {
    std::string child = directory;
    if (child.empty() || child.back() != '\\')
        child += '\\';
    child += name;
    return child;
}

// The directory from its drive's root, as the current directories are now;
// a path that cannot be resolved stays as it is (its listing then fails).
std::string RootedPath(const std::string& path) {
    std::string rooted;
    return FullOs2Path(path, rooted) == NO_ERROR ? rooted : path;
}

// A directory of the walk, read whole: its subdirectories still to search
// and its MP3 files, both in the order the file system lists them. shown is
// the drive-relative path the title bar shows, path the one listed.
struct OpenDirectory {
    std::string shown;
    std::string path;
    std::vector<std::string> subdirectories;
    std::size_t nextSubdirectory{0};
    std::vector<std::string> files;
    std::vector<std::string> rows; // the files' rows, made ahead; fewer after a stop
};

// The title bar's progress, paced by the clock.
struct TitleProgress {
    HWND titleBar{0};
    ULONG shownAtMs{0};
    bool shown{false};
    bool patternShown{false}; // the title shows a directory's file pattern
};

void SetTitle(TitleProgress& progress, const std::string& text, ULONG now) {
    WinSetWindowText(progress.titleBar, text.c_str());
    progress.shownAtMs = now;
    progress.shown = true;
}

// A directory's file pattern, at most once a frame.
void ShowPattern(TitleProgress& progress, const std::string& pattern) {
    ULONG now = WinGetCurrentTime(0);
    progress.patternShown = !progress.shown || now - progress.shownAtMs >= kTitlePaceMs;
    if (progress.patternShown)
        SetTitle(progress, pattern, now);
}

// A file's path: always in place of a pattern shown, else at most once a
// frame.
void ShowFile(TitleProgress& progress, const std::string& file) {
    ULONG now = WinGetCurrentTime(0);
    if (!progress.patternShown && now - progress.shownAtMs < kTitlePaceMs)
        return;
    progress.patternShown = false;
    SetTitle(progress, file, now);
}

// Reads the directory's entries: with recurse its plain subdirectories
// (attribute exactly FILE_DIRECTORY), and its files that match the mask
// (normal files: hidden and system ones are not listed), and the
// directory's identity. False when the directory cannot be listed or holds
// nothing listed, and it is skipped whole.
bool ReadDirectory(const FindFilesRequest& request, OpenDirectory& directory,
                   FILEIDENTITY& identity, std::vector<BYTE>& buffer) {
    HDIR handle = HDIR_CREATE;
    ULONG count = kListingBufferSize;
    APIRET rc = FindFirstForWalk(directory.path.c_str(), request.mask, &handle, FILE_DIRECTORY,
                                 buffer.data(), static_cast<ULONG>(buffer.size()), &count);
    if (rc != NO_ERROR)
        return false;
    QueryFindIdentity(handle, identity);
    while (rc == NO_ERROR && !SearchStop.load()) {
        const BYTE* at = buffer.data();
        for (ULONG i = 0; i < count; ++i) {
            FILEFINDBUF3 entry;
            std::memcpy(&entry, at, offsetof(FILEFINDBUF3, achName));
            const char* name = reinterpret_cast<const char*>(at + offsetof(FILEFINDBUF3, achName));
            std::string_view nameText(name, entry.cchName);
            if (!(entry.attrFile & FILE_DIRECTORY))
                directory.files.emplace_back(nameText);
            else if (request.recurse && entry.attrFile == FILE_DIRECTORY)
                directory.subdirectories.emplace_back(nameText);
            at += entry.oNextEntryOffset;
        }
        count = kListingBufferSize;
        rc = DosFindNext(handle, buffer.data(), static_cast<ULONG>(buffer.size()), &count);
    }
    DosFindClose(handle);
    return true;
}

// One row: Song, Location and with readTags the size and tag columns, the
// tag read with one open and one read of the file's last 128 bytes.
std::string SearchRowOf(const FindFilesRequest& request, const std::string& file) {
    std::string row = BuildSearchRow(file.c_str(), LocationForm::DriveSearch, false);
    if (!request.readTags)
        return row;
    char tail[128];
    std::uint64_t size = 0;
    LONG read = ReadFileTail(file.c_str(), tail, sizeof tail, size);
    if (read == -1) {
        row += SearchRowTailOf("file error", std::nullopt, PathExists(file.c_str()));
        return row;
    }
    std::optional<TagFields> tag = read > 0 ? TagFieldsOfTail(tail) : std::nullopt;
    row += SearchRowTailOf(read == -2 ? "stat error" : GroupThousands(size), tag, true);
    return row;
}

// The rows of the directory's files, made while the walk reads ahead.
void BuildRows(const FindFilesRequest& request, OpenDirectory& directory) {
    directory.rows.reserve(directory.files.size());
    for (const std::string& name : directory.files) {
        if (SearchStop.load())
            return;
        directory.rows.push_back(SearchRowOf(request, RootedChildPath(directory.path, name)));
    }
}

// The files of one directory, each a row sent to the list as it is found.
ULONG SearchFiles(const FindFilesRequest& request, const OpenDirectory& directory,
                  TitleProgress& progress) {
    if (SearchStop.load())
        return 0;
    ShowPattern(progress, ChildPath(directory.shown, request.mask));
    ULONG inserted = 0;
    MPARAM where = MPFROM2SHORT(
        static_cast<SHORT>(request.sortAscending ? LIT_SORTASCENDING : LIT_SORTDESCENDING),
        request.sortColumn);
    for (std::size_t i = 0; i < directory.rows.size(); ++i) {
        if (SearchStop.load())
            break;
        ShowFile(progress, ChildPath(directory.shown, directory.files[i]));
        LONG index = LONGFROMMR(WinSendMsg(request.listWindow, LM_INSERTITEM, where,
                                           MPFROMP(const_cast<char*>(directory.rows[i].c_str()))));
        if (index >= 0)
            ++inserted;
    }
    return inserted;
}

// Splits "C:\*.mp3" at its last "\" or ":" (never the first character) into
// the start directory and the pattern.
void SplitSearchSpec(std::string_view searchSpec, std::string& directory, std::string& pattern) {
    std::size_t cut =
        searchSpec.size() > 1 ? searchSpec.find_last_of("\\:") : std::string_view::npos;
    if (cut == 0 || cut == std::string_view::npos) {
        directory.assign(".");
        pattern.assign(searchSpec);
        return;
    }
    std::size_t directoryEnd = searchSpec[cut] == ':' ? cut + 1 : cut;
    directory.assign(searchSpec.substr(0, directoryEnd));
    pattern.assign(searchSpec.substr(cut + 1));
}

} // namespace

namespace {

// Hands a directory whose files are due, in the walk's order; false ends
// the walk.
using DirectorySink = bool (*)(void* context, OpenDirectory&& directory);

// Listings read ahead by worker threads, in the order the walk enters the
// directories: a directory's place is the list of its subdirectory numbers
// from the start, so places compare as the walk's pre-order, and a worker
// always lists the first place still waiting. A listed directory's
// subdirectories wait in turn, unless it is a link back to a directory
// listed already or lies on another file system (the walk then lists them
// itself if it enters the directory). At most kListingsAhead directories
// (one more for each kRowsPerListing rows) are listed and not yet entered;
// the walk lists the one it waits for itself when no lister has taken it.
constexpr std::size_t kListingsAhead = 256;
constexpr std::size_t kRowsPerListing = 64;
constexpr ULONG kListerStackSize = 65536;
constexpr ULONG kMaxListers = 6;
constexpr ULONG kKeptProcessors = 3;

using Place = std::vector<std::uint32_t>;

struct ListedDirectory {
    std::string path; // from the drive's root
    Place place;
    enum class State { Waiting, Listing, Listed } state{State::Waiting};
    bool ok{false};        // listed with entries
    std::size_t weight{0}; // its share of the listings ahead of the walk, 0 once entered
    bool orphan{false};    // the walk passed it over while it was listed
    bool scheduled{false}; // its subdirectories wait or were listed
    FILEIDENTITY identity;
    OpenDirectory entries;                                  // subdirectories and files
    std::vector<std::shared_ptr<ListedDirectory>> children; // one per subdirectory
};

using ListedPtr = std::shared_ptr<ListedDirectory>;

struct ByPlace {
    bool operator()(const ListedPtr& a, const ListedPtr& b) const { return a->place < b->place; }
};

struct Listings {
    const FindFilesRequest* request{nullptr};
    std::mutex lock;
    std::condition_variable work;   // the listers wait for a directory to list
    std::condition_variable listed; // the walk waits for the one it enters next
    std::set<ListedPtr, ByPlace> waiting;
    std::set<FILEIDENTITY> listedIdentities;
    std::optional<std::uint64_t> device; // the start's file system
    std::size_t ahead{0};                // listed or being listed, not yet entered
    bool ended{false};
};

bool IsPrefix(const Place& prefix, const Place& place) {
    return prefix.size() <= place.size() && std::equal(prefix.begin(), prefix.end(), place.begin());
}

// Queues the directory's subdirectories; under the lock.
void ScheduleChildren(Listings& listings, ListedDirectory& directory) {
    directory.scheduled = true;
    const std::vector<std::string>& names = directory.entries.subdirectories;
    directory.children.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto child = std::make_shared<ListedDirectory>();
        child->path = RootedChildPath(directory.path, names[i]);
        child->place = directory.place;
        child->place.push_back(static_cast<std::uint32_t>(i));
        directory.children.push_back(child);
        listings.waiting.insert(std::move(child));
    }
    if (names.size() == 1)
        listings.work.notify_one();
    else if (!names.empty())
        listings.work.notify_all();
}

void Take(Listings& listings, const ListedPtr& directory) {
    listings.waiting.erase(directory);
    directory->weight = 1;
    ++listings.ahead;
}

// A listed directory weighs more by its rows, so a few large ones read ahead
// hold no more rows than many small ones.
void Weigh(Listings& listings, ListedDirectory& directory) {
    std::size_t more = directory.entries.rows.size() / kRowsPerListing;
    directory.weight += more;
    listings.ahead += more;
}

void Uncount(Listings& listings, ListedDirectory& directory) {
    bool full = listings.ahead >= kListingsAhead;
    listings.ahead -= directory.weight;
    directory.weight = 0;
    if (full && listings.ahead < kListingsAhead)
        listings.work.notify_one();
}

// Lists one directory taken from the waiting ones; the lock is held on
// entry and on return, not while listing.
void ListTaken(Listings& listings, const ListedPtr& directory, std::unique_lock<std::mutex>& guard,
               std::vector<BYTE>& buffer) {
    directory->state = ListedDirectory::State::Listing;
    guard.unlock();
    OpenDirectory entries;
    entries.path = directory->path;
    FILEIDENTITY identity;
    bool ok = ReadDirectory(*listings.request, entries, identity, buffer);
    if (ok)
        BuildRows(*listings.request, entries);
    guard.lock();
    directory->ok = ok;
    directory->identity = identity;
    directory->entries = std::move(entries);
    directory->state = ListedDirectory::State::Listed;
    Weigh(listings, *directory);
    if (directory->orphan) {
        Uncount(listings, *directory);
        directory->entries = OpenDirectory();
    } else if (ok) {
        if (!listings.device)
            listings.device = identity.device;
        if (identity.device == *listings.device &&
            listings.listedIdentities.insert(identity).second)
            ScheduleChildren(listings, *directory);
    }
    listings.listed.notify_one();
}

// The first waiting directory a lister may take now, or nullptr.
ListedPtr NextToList(Listings& listings) {
    if (listings.waiting.empty())
        return nullptr;
    const ListedPtr& first = *listings.waiting.begin();
    if (listings.ahead >= kListingsAhead)
        return nullptr;
    ListedPtr taken = first;
    Take(listings, taken);
    return taken;
}

void ListerThread(ULONG parameter) {
    auto* listings = static_cast<Listings*>(TakeThreadBlock(parameter));
    if (!listings)
        return;
    std::vector<BYTE> buffer(kListingBufferSize);
    std::unique_lock guard(listings->lock);
    for (;;) {
        ListedPtr directory;
        listings->work.wait(guard, [&] {
            return listings->ended || SearchStop.load() || (directory = NextToList(*listings));
        });
        if (!directory)
            return;
        ListTaken(*listings, directory, guard, buffer);
    }
}

// The walk waits for the directory's listing, listing it itself when no
// lister has taken it; then it is entered: false when it cannot be listed,
// holds nothing, or the search stops.
bool AwaitListing(Listings& listings, const ListedPtr& directory, std::vector<BYTE>& buffer) {
    std::unique_lock guard(listings.lock);
    while (directory->state != ListedDirectory::State::Listed && !SearchStop.load()) {
        if (directory->state == ListedDirectory::State::Waiting) {
            Take(listings, directory);
            ListTaken(listings, directory, guard, buffer);
        } else {
            listings.listed.wait(guard);
        }
    }
    if (directory->state != ListedDirectory::State::Listed)
        return false;
    Uncount(listings, *directory);
    return directory->ok;
}

// Passes over a listed directory and what was read ahead below it.
void ReleaseBelow(Listings& listings, ListedDirectory& directory) {
    std::lock_guard guard(listings.lock);
    auto key = std::make_shared<ListedDirectory>();
    key->place = directory.place;
    auto from = listings.waiting.lower_bound(key);
    while (from != listings.waiting.end() && IsPrefix(directory.place, (*from)->place))
        from = listings.waiting.erase(from);
    std::vector<ListedPtr> below = std::move(directory.children);
    directory.children.clear();
    while (!below.empty()) {
        ListedPtr next = std::move(below.back());
        below.pop_back();
        if (next->state == ListedDirectory::State::Listing)
            next->orphan = true; // its lister lets it go
        else
            Uncount(listings, *next);
        for (ListedPtr& child : next->children)
            below.push_back(std::move(child));
        next->children.clear();
    }
}

// Hands a directory whose files are due, in the walk's order; false ends
// the walk.
using DirectorySink = bool (*)(void* context, OpenDirectory&& directory);

// The walk from the directory `rooted` (shown as `shown`): its
// subdirectories are walked first, then it is handed to the sink. Ends early
// when SearchStop is set or the sink refuses.
void WalkTree(const FindFilesRequest& request, const std::string& shown, const std::string& rooted,
              DirectorySink sink, void* context) {
    Listings listings;
    listings.request = &request;
    auto root = std::make_shared<ListedDirectory>();
    root->path = rooted;
    listings.waiting.insert(root);
    // Processors stay for the walk, the rows and the window: with fewer the
    // listers would only take turns with them.
    ULONG processors = QueryUsableProcessors();
    ULONG listerCount =
        processors > kKeptProcessors ? std::min(processors - kKeptProcessors, kMaxListers) : 0;
    std::vector<TID> listers;
    for (ULONG k = 0; request.recurse && k < listerCount; ++k) {
        TID lister = 0;
        ULONG block = ParkThreadBlock(&listings);
        if (DosCreateThread(&lister, ListerThread, block, CREATE_READY, kListerStackSize) !=
            NO_ERROR) {
            TakeThreadBlock(block);
            break;
        }
        listers.push_back(lister);
    }
    std::vector<BYTE> buffer(kListingBufferSize);
    // The walk's own stack: the top is searched, its parents wait with their
    // remaining subdirectories and their files.
    struct Level {
        ListedPtr directory;
        std::string shown;
        std::size_t next{0};
    };
    std::vector<Level> walk;
    // Directories already entered: a link back to one of them (a directory
    // linked to "." or to a parent) is not searched again, so such a link
    // neither repeats rows nor multiplies the walk. A directory on another
    // file system than the start's is not searched either.
    std::set<FILEIDENTITY> entered;
    std::optional<std::uint64_t> device;
    auto enter = [&](const ListedPtr& directory, std::string shownPath) {
        if (!AwaitListing(listings, directory, buffer))
            return;
        const FILEIDENTITY& identity = directory->identity;
        if (!device)
            device = identity.device;
        if (request.recurse && (identity.device != *device || !entered.insert(identity).second)) {
            ReleaseBelow(listings, *directory);
            return;
        }
        {
            std::lock_guard guard(listings.lock);
            if (!directory->scheduled)
                ScheduleChildren(listings, *directory);
        }
        walk.push_back(Level{directory, std::move(shownPath)});
    };
    enter(root, shown);
    root.reset();
    bool going = true;
    while (!walk.empty() && going) {
        Level& top = walk.back();
        ListedDirectory& directory = *top.directory;
        if (top.next < directory.children.size() && !SearchStop.load()) {
            std::size_t at = top.next++;
            ListedPtr child = directory.children[at];
            std::string childShown = ChildPath(top.shown, directory.entries.subdirectories[at]);
            enter(child, std::move(childShown)); // may move the walk's records
            continue;
        }
        ReleaseBelow(listings, directory);
        OpenDirectory finished = std::move(directory.entries);
        finished.shown = std::move(top.shown);
        finished.path = directory.path;
        walk.pop_back();
        going = sink(context, std::move(finished));
    }
    for (Level& level : walk)
        ReleaseBelow(listings, *level.directory);
    {
        std::lock_guard guard(listings.lock);
        listings.ended = true;
        listings.waiting.clear();
        listings.work.notify_all();
    }
    for (TID& lister : listers)
        DosWaitThread(&lister, DCWW_WAIT);
}

// Directories read ahead of the rows: the walk runs on a thread of its own
// and queues each directory whose files are due, so listing the next
// directories overlaps the window's insertion of this one's rows. The queue
// holds a bounded number of directories; the reader waits when it is full.
constexpr std::size_t kDirectoriesAhead = 64;
constexpr ULONG kReaderStackSize = 65536;

struct ReadAhead {
    const FindFilesRequest* request{nullptr};
    std::string shown, rooted;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<OpenDirectory> ready; // in the walk's order
    bool walkEnded{false};           // set by the reader
    bool rowsEnded{false};           // set by the rows' side: the reader stops
};

bool QueueDirectory(void* context, OpenDirectory&& directory) {
    auto& ahead = *static_cast<ReadAhead*>(context);
    std::unique_lock guard(ahead.lock);
    ahead.changed.wait(guard,
                       [&] { return ahead.rowsEnded || ahead.ready.size() < kDirectoriesAhead; });
    if (ahead.rowsEnded)
        return false;
    ahead.ready.push_back(std::move(directory));
    ahead.changed.notify_all();
    return true;
}

// The reader thread; its block is the ReadAhead, which the rows' side owns
// and keeps until the thread has ended.
void ReadAheadThread(ULONG parameter) {
    auto* ahead = static_cast<ReadAhead*>(TakeThreadBlock(parameter));
    if (!ahead)
        return;
    WalkTree(*ahead->request, ahead->shown, ahead->rooted, QueueDirectory, ahead);
    std::lock_guard guard(ahead->lock);
    ahead->walkEnded = true;
    ahead->changed.notify_all();
}

struct InlineRows {
    const FindFilesRequest* request;
    TitleProgress* progress;
    ULONG inserted{0};
};

bool SearchFilesNow(void* context, OpenDirectory&& directory) {
    auto& rows = *static_cast<InlineRows*>(context);
    rows.inserted += SearchFiles(*rows.request, directory, *rows.progress);
    return true;
}

} // namespace

ULONG SearchDirectory(const FindFilesRequest& request, PCSZ path) {
    if (!path)
        return 0;
    TitleProgress progress{request.titleBar};
    ReadAhead ahead;
    ahead.request = &request;
    ahead.shown = path;
    // The start is taken from its drive's root once, here; every path below
    // is built from that.
    ahead.rooted = RootedPath(path);
    TID reader = 0;
    ULONG block = ParkThreadBlock(&ahead);
    if (DosCreateThread(&reader, ReadAheadThread, block, CREATE_READY, kReaderStackSize) !=
        NO_ERROR) {
        TakeThreadBlock(block);
        InlineRows rows{&request, &progress};
        WalkTree(request, ahead.shown, ahead.rooted, SearchFilesNow, &rows);
        return rows.inserted;
    }
    ULONG inserted = 0;
    for (;;) {
        OpenDirectory directory;
        {
            std::unique_lock guard(ahead.lock);
            ahead.changed.wait(guard, [&] { return !ahead.ready.empty() || ahead.walkEnded; });
            if (ahead.ready.empty())
                break;
            directory = std::move(ahead.ready.front());
            ahead.ready.pop_front();
            ahead.changed.notify_all();
        }
        inserted += SearchFiles(request, directory, progress);
        if (SearchStop.load())
            break;
    }
    {
        std::lock_guard guard(ahead.lock);
        ahead.rowsEnded = true;
        ahead.changed.notify_all();
    }
    DosWaitThread(&reader, DCWW_WAIT);
    return inserted;
}

BOOL SetSearchDirectory(PCSZ path) {
    if (!path || !path[0])
        return TRUE;
    if (path[1] == ':') {
        ULONG drive =
            static_cast<ULONG>(std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1);
        DosSetDefaultDisk(drive);
        if (path[2])
            DosSetCurrentDir(path + 2);
        return TRUE;
    }
    DosSetCurrentDir(path);
    return TRUE;
}

void FindFilesThread(ULONG parameter) {
    std::unique_ptr<FindFilesRequest> request = TakeWorkerRequest<FindFilesRequest>(parameter);
    if (!request)
        return;
    WorkerAnchor anchor;
    SetSearchDirectory(request->statusText);
    if (!SearchConcatenate.load())
        WinSendMsg(request->listWindow, LM_DELETEALL, nullptr, nullptr);
    std::string start, pattern;
    SplitSearchSpec(request->searchSpec, start, pattern);
    CopyText(request->mask, pattern.c_str());
    ULONG found = SearchDirectory(*request, start.c_str());
    // The count is shown before the window hears of the end, so a window
    // idle again never has its title overwritten by a finished search.
    std::string status =
        std::string(request->statusText) + " - " + GroupThousands(found) + " MP3 files found.";
    CopyText(request->statusText, status.c_str());
    WinSetWindowText(request->titleBar, request->statusText);
    WinPostMsg(request->notifyWindow, WM_COMMAND, MPFROMSHORT(IDM_FIND_LISTED), nullptr);
}

BOOL StartFindFiles(HWND searchWindow, PCSZ startPath) {
    std::unique_ptr<FindFilesRequest> request(new (std::nothrow) FindFilesRequest);
    if (!request) {
        ShowMessageBox(searchWindow, OUT_OF_MEMORY_TEXT, ERROR_CAPTION, MessageBoxKind::Error);
        return FALSE;
    }
    request->readTags = ReadTagsInSearch.load() ? 1 : 0;
    request->recurse = 1;
    request->sortColumn = SearchSortColumn.load();
    request->sortAscending = SearchSortAscending.load() ? 1 : 0;
    CopyText(request->mask, "*.mp3");
    CopyText(request->statusText, startPath);
    CopyText(request->searchSpec, (std::string(request->statusText) + request->mask).c_str());
    request->titleBar = WinWindowFromID(WinQueryWindow(searchWindow, QW_PARENT), FID_TITLEBAR);
    request->listWindow = WinWindowFromID(searchWindow, ID_SEARCH_LIST);
    request->notifyWindow = searchWindow;

    return StartSearchThread(searchWindow, std::move(request), FindFilesThread, kStackSize,
                             "Error start FindFiles thread.");
}
