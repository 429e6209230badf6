// The engine protocol: one command transaction on the engine's pipe, and the
// command texts exactly as the engine expects them.
#pragma once

#include "platform/os2def.h"

inline constexpr char ENGINE_PIPE_NAME[] = "\\PIPE\\VORNMP3";
inline constexpr ULONG ENGINE_REPLY_MAX = 2048;    // bytes of one reply
inline constexpr ULONG ENGINE_PIPE_WAIT_MS = 5000; // longest wait for a busy engine

// Command texts. Those ending in a space keep it; "*shout " and
// "*writetodisk " take their argument directly behind the space.
inline constexpr char CMD_SHOUT[] = "*shout ";            // + file path or stream address
inline constexpr char CMD_STATUS_INFO[] = "*status info"; // non-empty once a stream delivers
inline constexpr char CMD_ID3_ARTIST[] = "*id3artist";    // the stream's title
inline constexpr char CMD_PLAYTIME[] = "*playtime";       // "mm:ss" of the file
inline constexpr char CMD_RAWINFO[] = "*rawinfo";         // the record of raw_info.h
inline constexpr char CMD_ID3_TRACK[] = "*id3track";      // the stream's current track
inline constexpr char CMD_STOP[] = "*stop ";
inline constexpr char CMD_VOLUME_UP[] = "*vol+ ";
inline constexpr char CMD_VOLUME_DOWN[] = "*vol- ";
inline constexpr char CMD_STATUS_VOLUME[] = "*status volume";   // "0" to "100"
inline constexpr char CMD_STATUS_OUTPUT[] = "*status output";   // "silent: <why>" without sound
inline constexpr char CMD_WRITE_TO_DISK_OFF[] = "*writetodisk"; // stop recording
inline constexpr char CMD_WRITE_TO_DISK[] = "*writetodisk ";    // + file path: record
// "recording", "failed" once a write ended the recording (disk full), else
// empty; engines that do not know it answer empty.
inline constexpr char CMD_STATUS_RECORDING[] = "*status recording";
inline constexpr char CMD_QUIT[] = "*quit";

// One transaction: writes the command (its characters, no terminator), reads
// one reply of at most ENGINE_REPLY_MAX bytes, waiting up to
// ENGINE_PIPE_WAIT_MS for a busy engine. On a reply, stores at most
// capacity - 1 of its bytes in reply with a NUL behind them, sets
// *storedBytes (when given) to the number stored, and returns 1; read as
// text the reply ends at its first NUL. Without a reply (no engine, time-out,
// closed pipe) returns 0 and leaves reply and *storedBytes as they were.
BOOL SendPlayerCommand(PCSZ command, PSZ reply, ULONG capacity, PULONG storedBytes = nullptr);
