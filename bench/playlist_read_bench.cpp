// Reading a 100,000-entry list file into the main playlist through the
// reading thread (the fixed waits skipped on the stepped clock), against
// reading and splitting the same file in a tight loop. Prints both times and
// the resident memory the three lists grew by, per entry.
#include "core/app_state.h"
#include "core/path_helpers.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"
#include "playlist/list_read.h"
#include "resources/mp3dlg.h"
#include "tags/song_texts.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 100000;

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == IDM_LIST_LOADED) {
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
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

} // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string root = (std::filesystem::temp_directory_path() / "tarvine_list_bench").string();
    std::filesystem::create_directories(root);
    {
        std::ofstream out(root + "/big.lst", std::ios::binary);
        for (int i = 0; i < kEntries; ++i)
            out << "D:\\music\\artist " << i % 97 << "\\album\\track   " << i << ".mp3\r\n";
    }
    SetDriveMap({DriveMapping{'D', root, "", ""}});

    // Baseline: read, split and title every line, nothing else.
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> titles;
    if (std::FILE* file = FileOpen("D:\\big.lst", "r")) {
        char line[261];
        while (std::fgets(line, sizeof line, file)) {
            std::size_t length = std::strlen(line);
            if (length && line[length - 1] == '\n')
                line[length - 1] = '\0';
            if (IsPlayableEntry(line))
                titles.push_back(AppendedEntryTitle(line));
        }
        std::fclose(file);
    }
    double loop = Seconds(std::chrono::steady_clock::now() - start);

    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "BenchClient", ClientProc, 0, 0);
    HWND client = WinCreateWindow(HWND_DESKTOP, "BenchClient", "", 0, 0, 0, 300, 200, NULLHANDLE,
                                  HWND_TOP, 1, nullptr, nullptr);
    auto list = [&](ULONG id) {
        return WinCreateWindow(client, WC_LISTBOX, "", 0, 0, 0, 100, 100, client, HWND_TOP, id,
                               nullptr, nullptr);
    };
    appState.mainClient = client;
    appState.playlistBox = list(ID_PLAYLIST);
    appState.pathStore = list(ID_PATH_STORE);
    appState.titleStore = list(ID_TITLE_STORE);
    ClockUseStepped();
    long before = ResidentKb();
    start = std::chrono::steady_clock::now();
    StartListRead("D:\\big.lst");
    QMSG qmsg;
    for (;;) {
        if (ClockSleeperCount() > 0)
            ClockAdvance(500);
        if (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) {
            if (qmsg.msg == WM_QUIT)
                break;
            WinDispatchMsg(hab, &qmsg);
        }
    }
    double read = Seconds(std::chrono::steady_clock::now() - start);
    long after = ResidentKb();
    LONG count =
        LONGFROMMR(WinSendMsg(appState.pathStore.load(), LM_QUERYITEMCOUNT, nullptr, nullptr));
    std::printf("entries read into the playlist: %ld (tight loop: %zu)\n", static_cast<long>(count),
                titles.size());
    std::printf("reading thread into three lists: %.3f s (%.2f us per entry)\n", read,
                read * 1e6 / kEntries);
    std::printf("tight read-and-split loop:       %.3f s (%.2f us per entry)\n", loop,
                loop * 1e6 / kEntries);
    std::printf("resident memory of the lists:    %ld kB (%.0f bytes per entry)\n", after - before,
                (after - before) * 1024.0 / kEntries);
    WinDestroyWindow(client);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    std::filesystem::remove_all(root);
    return 0;
}
