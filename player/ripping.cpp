// Stream ripping over the engine's recorder: the cut at each new title, the
// names of station directories and pieces, the title file's last line and
// the free-space check on the program's drive.
#include "player/ripping.h"

#include "core/app_state.h"
#include "core/ensure_directory.h"
#include "core/menu_check.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/text_helpers.h"
#include "core/text_lines.h"
#include "engine/player_command.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/pm/pmwin.h"
#include "resources/mp3dlg.h"
#include "tags/tag_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

RipState ripState;

namespace {

// Set while RipStream runs: its message boxes serve the status timer, whose
// follow-up must not cut the rip again inside the cut.
bool g_cutting = false;

constexpr char ERROR_CAPTION[] = "Tarvine - Error";
constexpr std::size_t kStationNameMax = 40;
constexpr ULONG kLowDiskMb = 10;
constexpr ULONG kPathMax = 259;      // characters of a path
constexpr ULONG kComponentMax = 255; // bytes of one name
constexpr char PIECE_EXTENSION[] = ".mp3";
constexpr char TITLE_EXTENSION[] = ".txt";
// Room kept behind a track name for the number that tells two pieces of
// the same name apart (" 99").
constexpr std::size_t kNumberRoom = 3;
constexpr int kNumberMax = 99;

void SendIgnoringReply(const std::string& command) {
    char reply[ENGINE_REPLY_MAX + 1];
    SendPlayerCommand(command.c_str(), reply, sizeof reply);
}

std::string Cleaned(std::string text) {
    BlankFileNameChars(text.data());
    CollapseSpaces(text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Track names as long as every path made of them allows: the piece and its
// title file in the temporary directory, the piece in the station's.
std::size_t TrackNameLimit() {
    std::size_t temp = std::strlen(appState.ripTempDir) + std::strlen(PIECE_EXTENSION) +
                       std::strlen(TITLE_EXTENSION);
    std::size_t station = std::strlen(ripState.ripStationDir) + std::strlen(PIECE_EXTENSION);
    std::size_t limit = kComponentMax - std::strlen(PIECE_EXTENSION) - std::strlen(TITLE_EXTENSION);
    if (temp >= kPathMax || station >= kPathMax)
        return 0;
    limit = std::min({limit, kPathMax - temp, kPathMax - station});
    return limit > kNumberRoom ? limit - kNumberRoom : 0;
}

std::string PiecePath(const std::string& track) {
    return std::string(appState.ripTempDir) + track + PIECE_EXTENSION;
}

// A piece never takes the name of a file in the temporary directory: the
// engine would empty it (the piece just finished, one left behind earlier).
std::string FreePieceName(const std::string& track) {
    auto taken = [](const std::string& name) {
        std::string piece = PiecePath(name);
        return piece == ripState.ripFile || PathExists(piece.c_str()) ||
               PathExists((piece + TITLE_EXTENSION).c_str());
    };
    if (!taken(track))
        return track;
    for (int number = 2; number <= kNumberMax; ++number) {
        std::string name = Cleaned(track + " " + std::to_string(number));
        if (!taken(name))
            return name;
    }
    return track;
}

// The piece before the one just started: tagged, then the first piece of a
// rip deleted and every later one moved into the station's directory; a
// piece whose name is taken there stays where it is.
void FinishPreviousPiece(ULONG cutsBefore) {
    WriteRipTag(ripState.ripFilePrev);
    DosSleep(25);
    if (cutsBefore == 1) {
        FileRemove(ripState.ripFilePrev);
    } else {
        std::string target =
            std::string(ripState.ripStationDir) + FileNameOfPath(ripState.ripFilePrev);
        FileRename(ripState.ripFilePrev, target.c_str());
    }
    DosSleep(25);
    FileRemove(ripState.ripTitleFilePrev);
}

// The engine stops writing, playback and ripping stop, and the user is told.
void StopForLowDisk(HWND owner) {
    SendIgnoringReply(CMD_WRITE_TO_DISK_OFF);
    WinSendMsg(owner, WM_COMMAND, MPFROMSHORT(IDM_STOP), nullptr);
    WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(IDM_STOP), nullptr);
    ShowMessageBox(owner, "Low Disk Space", ERROR_CAPTION, MessageBoxKind::Error);
    // The stop has ended this rip (the box may already have served the
    // posted one); the next rip starts again with its first piece.
    ripState.ripSegmentCount = 0;
}

// Whether the engine has ended the recording because a write failed (the
// disk filled between two cuts). An engine that does not know the question
// answers nothing.
bool RecordingFailed() {
    char reply[32] = {};
    SendPlayerCommand(CMD_STATUS_RECORDING, reply, sizeof reply);
    return std::strcmp(reply, "failed") == 0;
}

} // namespace

std::uint64_t FreeMegabytes(std::uint64_t unitsAvailable, std::uint64_t sectorsPerUnit,
                            std::uint64_t bytesPerSector) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (sectorsPerUnit != 0 && bytesPerSector > kMax / sectorsPerUnit)
        return kMax >> 20;
    std::uint64_t unitBytes = sectorsPerUnit * bytesPerSector;
    if (unitBytes != 0 && unitsAvailable > kMax / unitBytes)
        return kMax >> 20;
    return unitsAvailable * unitBytes >> 20;
}

std::string RipStationName(PCSZ streamTitle) {
    std::string name = Cleaned(streamTitle ? streamTitle : "");
    if (name.size() > kStationNameMax) {
        name.resize(kStationNameMax);
        CutLastWord(name.data());
        name = Cleaned(name.c_str());
    }
    // The station's directory is never the rip directory itself or its
    // temporary directory.
    if (name.empty() || EqualsIgnoringCase(name, "tmp"))
        name = Cleaned(name + " Station");
    return name;
}

std::string RipTrackName(PCSZ title, std::size_t maxLength) {
    std::string name = Cleaned(title ? title : "");
    if (name.size() > maxLength) {
        std::size_t cut = maxLength;
        // Not inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name = Cleaned(name.substr(0, cut));
    }
    return name;
}

std::string LastTitleOfFile(PCSZ path) {
    std::FILE* file = FileOpen(path, "r");
    if (!file) {
        DosSleep(25);
        file = FileOpen(path, "r");
    }
    if (!file) {
        ShowMessageBox(appState.mainClient.load(), "Failed to open file.", ERROR_CAPTION,
                       MessageBoxKind::Error);
        return "";
    }
    // The first 260 characters of the last line; the rest of a longer line
    // is passed over.
    std::string last, line;
    while (ReadTextLine(file, line, 260) != LineRead::End)
        last = line;
    std::fclose(file);
    std::size_t space = last.find(' ');
    if (space == std::string::npos)
        return "";
    std::string title = last.substr(space + 1);
    CollapseSpaces(title.data());
    title.resize(std::strlen(title.c_str()));
    return title;
}

BOOL ChangeToDirectory(PCSZ path) {
    if (!path || !path[0])
        return 1;
    if (path[1] != ':') {
        DosSetCurrentDir(path);
        return 1;
    }
    auto letter = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (letter < 'A' || letter > 'Z' || DosSetDefaultDisk(letter - 'A' + 1u) != NO_ERROR) {
        ShowMessageBox(HWND_DESKTOP, "DosSetDefaultDisk error.", ERROR_CAPTION,
                       MessageBoxKind::Error);
        return 0;
    }
    if (path[2])
        DosSetCurrentDir(path + 2);
    return 1;
}

BOOL IsDiskLow(HWND owner, ULONG thresholdMb) {
    ChangeToDirectory(appState.programDir);
    FSALLOCATE figures{};
    if (DosQueryFSInfo(0, FSIL_ALLOC, &figures, sizeof figures) != NO_ERROR) {
        ShowMessageBox(owner, "Drive access error.", ERROR_CAPTION, MessageBoxKind::Error);
        return 0;
    }
    return FreeMegabytes(figures.cUnitAvail, figures.cSectorUnit, figures.cbSector) < thresholdMb
               ? 1
               : 0;
}

void RipStream(HWND owner) {
    g_cutting = true;
    appState.playStarting = 1;
    DosSleep(10);
    SendIgnoringReply(CMD_WRITE_TO_DISK_OFF);
    DosSleep(25);

    ULONG cuts = ripState.ripSegmentCount;
    std::string title = cuts > 0 ? LastTitleOfFile(ripState.ripTitleFile) : "";

    std::string streamTitle = Cleaned(appState.streamTitle.Get());
    appState.streamTitle.Set(streamTitle);
    std::string stationDir = appState.ripDir + RipStationName(streamTitle.c_str()) + "\\";
    CopyText(ripState.ripStationDir, stationDir.c_str());

    std::string track;
    if (cuts == 0) {
        EnsureDirectory(ripState.ripStationDir);
        track = RIP_FIRST_PIECE;
    } else {
        track = FreePieceName(RipTrackName(title.c_str(), TrackNameLimit()));
    }
    std::string piece = PiecePath(track);
    CopyText(ripState.ripFilePrev, ripState.ripFile);
    CopyText(ripState.ripFile, piece.c_str());
    CopyText(ripState.ripTitleFilePrev, ripState.ripTitleFile);
    CopyText(ripState.ripTitleFile, (piece + TITLE_EXTENSION).c_str());

    char reply[ENGINE_REPLY_MAX + 1] = {};
    SendPlayerCommand((CMD_WRITE_TO_DISK + piece).c_str(), reply, sizeof reply);
    DosSleep(125);
    WinSetWindowText(appState.songInfoWindow.load(),
                     ("Ripping -> " + track + PIECE_EXTENSION).c_str());
    // The engine has made the title file empty when it says "ok": a line in
    // it now is a title that came during the wait, which the poll must see.
    std::string size;
    if (std::strcmp(reply, "ok") == 0)
        CopyText(ripState.ripTitleSize, "0");
    else if (FileSizeText(ripState.ripTitleFile, size))
        CopyText(ripState.ripTitleSize, size.c_str());

    if (cuts > 0)
        FinishPreviousPiece(cuts);

    if (IsDiskLow(appState.mainClient.load(), kLowDiskMb)) {
        StopForLowDisk(owner);
        appState.playStarting = 0;
        g_cutting = false;
        return;
    }
    ripState.ripSegmentCount = ripState.ripSegmentCount + 1;
    appState.playStarting = 0;
    g_cutting = false;
}

void FollowRipTitleFile(HWND owner) {
    // Only while ripping: a title file left behind is not followed.
    if (!IsMenuItemChecked(appState.popupMenu.load(), IDM_RIP_STREAM))
        return;
    // A cut in progress (showing a box) is followed up once it is done.
    if (g_cutting)
        return;
    if (RecordingFailed()) {
        g_cutting = true;
        StopForLowDisk(owner);
        g_cutting = false;
        return;
    }
    std::string size;
    if (!FileSizeText(ripState.ripTitleFile, size) || size == ripState.ripTitleSize)
        return;
    CopyText(ripState.ripTitleSize, size.c_str());
    RipStream(owner);
}
