// The drive search over a generated tree of 100,000 files (half of them MP3
// files with an ID3v1 tag) into a search list, with and without tag
// reading, against `find <dir> -iname '*.mp3'` on the same tree in the same
// run. Each search runs in a child process of its own, so the resident
// memory it grew by, per row, is its list's alone; the search runs once into
// a list that only counts (the walk, the rows and the messages) and once
// into the real nine-column MCLB.
#include "platform/dos/drives.h"
#include "platform/mclb/mclb.h"
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/pmwin.h"
#include "playlist/find_files.h"
#include "playlist/search_state.h"
#include "resources/mp3dlg.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kArtists = 100;
constexpr int kAlbums = 10;
constexpr int kFilesPerAlbum = 100; // half of them MP3 files
constexpr int kFiles = kArtists * kAlbums * kFilesPerAlbum;

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IDM_FIND_LISTED) {
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A list that keeps nothing and only counts its rows: the search's own cost.
LONG g_counted = 0;
MRESULT EXPENTRY CountingListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case LM_INSERTITEM: return MRFROMLONG(static_cast<ULONG>(g_counted++));
    case LM_DELETEALL: g_counted = 0; return MRFROMLONG(TRUE);
    case LM_QUERYITEMCOUNT: return MRFROMLONG(static_cast<ULONG>(g_counted));
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void PutField(std::string& tag, std::size_t offset, std::size_t width, const std::string& text) {
    tag.replace(offset, width, (text + std::string(width, ' ')).substr(0, width));
}

void MakeTree(const std::string& root) {
    std::string body(1024, '\xFF');
    for (int artist = 0; artist < kArtists; ++artist)
        for (int album = 0; album < kAlbums; ++album) {
            std::string directory =
                root + "/Artist " + std::to_string(artist) + "/Album " + std::to_string(album);
            std::filesystem::create_directories(directory);
            for (int file = 0; file < kFilesPerAlbum; ++file) {
                if (file % 2) {
                    std::ofstream(directory + "/cover " + std::to_string(file) + ".jpg") << "jpg";
                    continue;
                }
                std::string tag(128, '\0');
                tag.replace(0, 3, "TAG");
                PutField(tag, 3, 30, "Track " + std::to_string(file));
                PutField(tag, 33, 30, "Artist " + std::to_string(artist));
                PutField(tag, 63, 30, "Album " + std::to_string(album));
                PutField(tag, 93, 4, std::to_string(1970 + artist % 50));
                PutField(tag, 97, 30, "generated");
                tag[127] = static_cast<char>(file % 148);
                std::ofstream out(directory + "/" + std::to_string(file) + " Track.mp3",
                                  std::ios::binary);
                out << body << tag;
            }
        }
}

// One drive search of X:\ into a fresh list; prints its time and memory.
int RunSearch(const std::string& root, bool readTags, bool counting) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    SetDriveMap({DriveMapping{'C', "/", "", ""}, DriveMapping{'X', root, "", ""}});
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "BenchSearchClient", ClientProc, 0, 0);
    ULONG flags = FCF_TITLEBAR;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "BenchSearchClient",
                                    "Tarvine - Search/Edit", 0, NULLHANDLE, 1, &client);
    // The search window's list: nine columns, tag widths so all are laid out.
    MclbRegisterClasses(hab);
    WinRegisterClass(hab, "BenchCountingList", CountingListProc, 0, 0);
    static const ULONG widths[9] = {15, 5, 6, 10, 10, 5, 5, 5, 3};
    MCLBINFO info;
    info.ulColumns = 9;
    info.pszTitles = "Song\002Location\002Size\002Title\002Artist\002Album\002Year\002Genre"
                     "\002Comment";
    info.pulInitSizes = widths;
    info.chSeparator = '\x02';
    HWND list = WinCreateWindow(client, counting ? "BenchCountingList" : MCLB_CLASS, nullptr,
                                WS_VISIBLE | WS_TABSTOP | LS_MULTIPLESEL | LS_HORZSCROLL, 0, 0, 600,
                                400, client, HWND_TOP, ID_SEARCH_LIST, &info, nullptr);
    ReadTagsInSearch = readTags ? 1 : 0;
    long before = ResidentKb();
    auto start = std::chrono::steady_clock::now();
    StartFindFiles(client, "X:\\");
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    double seconds = Seconds(std::chrono::steady_clock::now() - start);
    long after = ResidentKb();
    LONG rows = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    char title[CCHMAXPATH] = {};
    WinQueryWindowText(WinWindowFromID(frame, FID_TITLEBAR), sizeof title, title);
    std::printf("drive search into %s, tags %-3s  %.3f s (%.2f us per file found), %ld rows, "
                "%.0f bytes per row; title \"%s\"\n",
                counting ? "a counting list" : "the MCLB     ", readTags ? "on" : "off", seconds,
                seconds * 1e6 / (rows ? rows : 1), static_cast<long>(rows),
                rows ? (after - before) * 1024.0 / rows : 0.0, title);
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return rows == kFiles / 2 ? 0 : 1;
}

int InChild(const std::string& root, bool readTags, bool counting) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        int result = RunSearch(root, readTags, counting);
        std::fflush(stdout);
        _exit(result);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvine_find_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string root = pattern;
    auto start = std::chrono::steady_clock::now();
    MakeTree(root);
    std::printf("tree of %d files (%d MP3) made in %.2f s\n", kFiles, kFiles / 2,
                Seconds(std::chrono::steady_clock::now() - start));

    std::string find = "find '" + root + "' -iname '*.mp3' > /dev/null";
    start = std::chrono::steady_clock::now();
    int findStatus = std::system(find.c_str());
    std::printf("find -iname '*.mp3'       %.3f s\n",
                Seconds(std::chrono::steady_clock::now() - start));

    int failed = findStatus != 0;
    for (bool counting : {true, false})
        for (bool readTags : {false, true})
            failed |= InChild(root, readTags, counting);
    std::filesystem::remove_all(root);
    return failed;
}
