// The engine protocol: one command transaction on the engine's pipe, and the
// command texts exactly as the engine expects them. Tarvine sends these texts
// and vorn's command table is made of them, so both always speak the same.
#pragma once

#include "platform/os2def.h"

#include <array>
#include <string_view>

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

struct EngineCommandText {
    std::string_view text;
    bool takesArgument; // followed directly by a non-empty argument
};

// Every command the engine serves.
inline constexpr std::array<EngineCommandText, 15> ENGINE_COMMANDS{{
    {CMD_SHOUT, true},
    {CMD_STOP, false},
    {CMD_VOLUME_UP, false},
    {CMD_VOLUME_DOWN, false},
    {CMD_STATUS_VOLUME, false},
    {CMD_STATUS_INFO, false},
    {CMD_STATUS_OUTPUT, false},
    {CMD_PLAYTIME, false},
    {CMD_RAWINFO, false},
    {CMD_ID3_ARTIST, false},
    {CMD_ID3_TRACK, false},
    {CMD_WRITE_TO_DISK_OFF, false},
    {CMD_WRITE_TO_DISK, true},
    {CMD_STATUS_RECORDING, false},
    {CMD_QUIT, false},
}};

// Whether text, with takesArgument, is one of ENGINE_COMMANDS.
constexpr bool IsEngineCommandText(std::string_view text, bool takesArgument) {
    for (const EngineCommandText& command : ENGINE_COMMANDS)
        if (command.text == text && command.takesArgument == takesArgument)
            return true;
    return false;
}

// One transaction: writes the command (its characters, no terminator), reads
// one reply of at most ENGINE_REPLY_MAX bytes, waiting up to
// ENGINE_PIPE_WAIT_MS for a busy engine. On a reply, stores at most
// capacity - 1 of its bytes in reply with a NUL behind them, sets
// *storedBytes (when given) to the number stored, and returns 1; read as
// text the reply ends at its first NUL. Without a reply (no engine, time-out,
// closed pipe) returns 0 and leaves reply and *storedBytes as they were.
BOOL SendPlayerCommand(PCSZ command, PSZ reply, ULONG capacity, PULONG storedBytes = nullptr);
