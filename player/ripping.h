// Stream ripping: the engine records the connected stream piece by piece;
// at each new track title the piece is closed, tagged and moved from
// "Rip\tmp\" into a directory named after the station. Runs on the main thread.
#pragma once

#include "platform/os2def.h"

#include <atomic>
#include <cstdint>
#include <string>

struct RipState {
    // Cuts made since ripping was switched on; 0: the next RipStream starts.
    std::atomic<ULONG> ripSegmentCount{0};
    char ripFile[260]{"0"};          // the piece the engine writes now
    char ripFilePrev[260]{"0"};      // the piece before it, finished at the cut
    char ripTitleFile[260]{"0"};     // ripFile + ".txt", the engine's title lines
    char ripTitleFilePrev[260]{"0"}; // the title file of ripFilePrev
    char ripStationDir[260]{"0"};    // ripDir + station name + "\"
    char ripTitleSize[32]{"0"};      // size of ripTitleFile when last looked at
};

extern RipState ripState;

// The name of the first piece of every rip, which is thrown away.
inline constexpr char RIP_FIRST_PIECE[] = "dud";

// Stops the engine's piece, starts the next one named after the title file's
// last line (the first one "dud"), finishes the piece before (tag, move into
// the station's directory; the first is deleted) and checks the free space:
// too little stops playback and leaves ripSegmentCount 0, else it counts one.
void RipStream(HWND owner);
// The status poll's follow-up while ripping: the low-disk stop of RipStream
// when the engine reports that a failed write ended its recording, else
// RipStream when the title file's size has changed since it was last looked
// at.
void FollowRipTitleFile(HWND owner);

// The text behind the first space of the title file's last line, white space
// collapsed; "" for no such text. Tells the user when the file cannot be
// opened twice in a row.
std::string LastTitleOfFile(PCSZ path);
// 1 when the program's drive has less than thresholdMb megabytes free (it
// becomes the current drive); 0 otherwise, also after "Drive access error.".
BOOL IsDiskLow(HWND owner, ULONG thresholdMb);
// Makes the path's drive current and the rest of it the drive's current
// directory; 0 after "DosSetDefaultDisk error." when the drive cannot be made
// current.
BOOL ChangeToDirectory(PCSZ path);

// Free megabytes for the allocation figures, rounded down; 64-bit
// arithmetic, saturated instead of overflowing.
std::uint64_t FreeMegabytes(std::uint64_t unitsAvailable, std::uint64_t sectorsPerUnit,
                            std::uint64_t bytesPerSector);
// The station's directory name made from the stream title: file-name
// characters blanked, spaces collapsed, at most 40 characters cut back to a
// word; never empty, never "tmp" (the temporary directory).
std::string RipStationName(PCSZ streamTitle);
// A track title made fit for a file name of at most maxLength bytes:
// file-name characters blanked, spaces collapsed, cut at a character.
std::string RipTrackName(PCSZ title, std::size_t maxLength);
