// The command table and its handlers. Every handler only reads or sets the
// state record (and the recorder's files); the playback and network threads
// do the rest.
#include "vorn/commands.h"

#include "vorn/engine.h"
#include "vorn/stream.h"

#include <algorithm>
#include <array>

namespace {

// An argument of exactly 2048 bytes still passes; FindCommand turns down one of 2049.
constexpr std::size_t kMaxArgumentBytes = 2048;
constexpr int kVolumeStep = 5;
const std::string kOk = "ok";

// A new request for the player: what played is dropped at once, and the
// state describes the new target (nothing known yet) from this moment.
std::string Request(Engine& engine, std::string_view target) {
    // Held to the end, so a handler that takes the same lock sees either the old request or the
    // complete new one, never a mix of both.
    std::lock_guard guard(engine.lock);
    // From here IsCurrent is false for work begun under an earlier serial.
    engine.requestSerial.fetch_add(1);
    engine.requestTarget = std::string(target);
    engine.target = engine.requestTarget;
    // The empty test comes first, so a stop never reaches the address test.
    engine.kind = target.empty()            ? TargetKind::None
                  : IsStreamAddress(target) ? TargetKind::Stream
                                            : TargetKind::File;
    // Without this reset, the play time and tags of the previous file would be reported for the
    // new target until its own are known.
    engine.media = MediaInfo{};
    engine.playing = false;
    // With -1 StatusInfo answers empty until audio of the new target has been written.
    engine.lastAudioMs = -1;
    engine.stationName.clear();
    engine.streamTitle.clear();
    if (engine.fetch)
        StreamFetchInterrupt(*engine.fetch);
    // The player may be asleep on wake with nothing to play, and the changed serial alone would
    // not rouse it.
    engine.wake.notify_all();
    return kOk;
}

// The target is never empty here, because FindCommand refuses an empty argument, so this cannot
// turn into a stop by accident.
std::string Shout(Engine& engine, std::string_view target) {
    return Request(engine, target);
}
// A stop is a request with an empty target: it takes a new serial as well and answers ok even when
// nothing was playing.
std::string Stop(Engine& engine, std::string_view) {
    return Request(engine, {});
}

// Replies with the volume after the step, clamped at both ends: 100 + 5 stays 100 and 0 - 5 stays
// 0. The load and the store are separate steps, which suffices only while a single thread changes
// the volume.
std::string StepVolume(Engine& engine, int step) {
    int volume = std::clamp(engine.volume.load() + step, 0, 100);
    engine.volume.store(volume);
    return std::to_string(volume);
}

std::string VolumeUp(Engine& engine, std::string_view) {
    return StepVolume(engine, kVolumeStep);
}
std::string VolumeDown(Engine& engine, std::string_view) {
    return StepVolume(engine, -kVolumeStep);
}
// A step of 0 leaves the value as it is and gives the same form of reply as the two commands that
// change it.
std::string Volume(Engine& engine, std::string_view) {
    return StepVolume(engine, 0);
}

std::string StatusInfo(Engine& engine, std::string_view) {
    std::lock_guard guard(engine.lock);
    // The playing flag alone is not enough, since output may have stalled. With the last audio at
    // 10000 ms, the answer is "playing" up to 11499 and empty from 11500 on.
    bool fresh = engine.lastAudioMs >= 0 && SteadyMs() - engine.lastAudioMs < kAudioFreshMs;
    return engine.playing && fresh ? "playing" : "";
}

std::string OutputStatus(Engine& engine, std::string_view) {
    std::lock_guard guard(engine.lock);
    return engine.outputReport;
}

// Only a file gets a time; a stream, or no target, gives an empty reply.
std::string PlayTime(Engine& engine, std::string_view) {
    std::lock_guard guard(engine.lock);
    return engine.kind == TargetKind::File ? FormatPlayTime(engine.media.totalSeconds) : "";
}

std::string AnswerRawInfo(Engine& engine, std::string_view) {
    std::lock_guard guard(engine.lock);
    if (engine.kind == TargetKind::None)
        return {};
    // A copy, so that the stream's texts put in below do not end up in the engine's own record.
    MediaInfo info = engine.media;
    if (engine.kind == TargetKind::Stream) {
        info.title = engine.streamTitle;
        info.artist = engine.stationName;
    }
    RawInfoRecord record = BuildRawInfo(engine.target, info);
    // The length is passed explicitly, so zero bytes inside the record stay in the reply instead
    // of ending it.
    return std::string(record.data(), record.size());
}

// For a stream the station name stands in for the artist. After a stop the answer comes from
// media, which Request has reset.
std::string Artist(Engine& engine, std::string_view) {
    std::lock_guard guard(engine.lock);
    return engine.kind == TargetKind::Stream ? engine.stationName : engine.media.artist;
}

std::string Track(Engine& engine, std::string_view) {
    std::lock_guard guard(engine.lock);
    return engine.kind == TargetKind::Stream ? engine.streamTitle : engine.media.title;
}

// Takes no engine.lock, as the recorder is guarded by a lock of its own.
std::string StopWriting(Engine& engine, std::string_view) {
    RecorderStop(engine.recorder);
    return kOk;
}

// A recording that cannot be started gives an empty reply, the same as an unknown command does.
std::string StartWriting(Engine& engine, std::string_view path) {
    return RecorderStart(engine.recorder, path) ? kOk : "";
}

std::string RecordingStatus(Engine& engine, std::string_view) {
    switch (RecorderQueryState(engine.recorder)) {
    case RecordingState::Recording: return "recording";
    case RecordingState::Failed: return "failed";
    case RecordingState::Off: return {};
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new state is added.
    return {};
}

// Has no effect of its own: HandleCommand recognises this function by its address and reports the
// quit to its caller.
std::string Quit(Engine&, std::string_view) {
    return kOk;
}

struct Command {
    std::string_view text;
    bool takesArgument; // the argument follows the text directly and is not empty
    std::string (*handle)(Engine&, std::string_view argument);
};

// The texts are the protocol's own, so that a text changed there changes here.
constexpr std::array<Command, 15> kCommands{{
    {CMD_SHOUT, true, Shout},
    {CMD_STOP, false, Stop},
    {CMD_VOLUME_UP, false, VolumeUp},
    {CMD_VOLUME_DOWN, false, VolumeDown},
    {CMD_STATUS_VOLUME, false, Volume},
    {CMD_STATUS_INFO, false, StatusInfo},
    {CMD_STATUS_OUTPUT, false, OutputStatus},
    {CMD_PLAYTIME, false, PlayTime},
    {CMD_RAWINFO, false, AnswerRawInfo},
    {CMD_ID3_ARTIST, false, Artist},
    {CMD_ID3_TRACK, false, Track},
    {CMD_WRITE_TO_DISK_OFF, false, StopWriting},
    {CMD_WRITE_TO_DISK, true, StartWriting},
    {CMD_STATUS_RECORDING, false, RecordingStatus},
    {CMD_QUIT, false, Quit},
}};

// The table serves the protocol's commands and no others.
constexpr bool ServesOnlyTheProtocol() {
    // Each entry has to be a protocol text with the same argument rule. The equal counts then show
    // that none is left out, provided no text stands in the table twice.
    for (const Command& entry : kCommands)
        if (!IsEngineCommandText(entry.text, entry.takesArgument))
            return false;
    return kCommands.size() == ENGINE_COMMANDS.size();
}
static_assert(ServesOnlyTheProtocol(), "vorn's command table differs from the protocol's texts");

// The one parser: the table entry the command names, with its argument, or
// null for an unknown or malformed command.
const Command* FindCommand(std::string_view command, std::string_view& argument) {
    // Cleared first, so a command without argument hands its handler an empty view.
    argument = {};
    // The first match wins, so an exact text that begins with the text of an argument-taking entry
    // must stand before it in the table.
    for (const Command& entry : kCommands) {
        if (!entry.takesArgument) {
            if (command == entry.text)
                return &entry;
            continue;
        }
        // substr stops at the end of a short command, so one shorter than the text simply compares
        // unequal.
        if (command.substr(0, entry.text.size()) != entry.text)
            continue;
        // A view into the command's own bytes, valid only as long as the caller keeps them. A bad
        // argument ends the search at once; later entries are not tried.
        argument = command.substr(entry.text.size());
        if (argument.empty() || argument.size() > kMaxArgumentBytes ||
            argument.find('\0') != std::string_view::npos)
            return nullptr;
        return &entry;
    }
    return nullptr;
}

} // namespace

std::string HandleCommand(Engine& engine, std::string_view command, bool& quit) {
    std::string_view argument;
    const Command* entry = FindCommand(command, argument);
    // Written on every call, so a value left from an earlier command does not persist; the null
    // test guards the access for unknown commands.
    quit = entry && entry->handle == Quit;
    return entry ? entry->handle(engine, argument) : std::string{};
}

// Runs the same parser as HandleCommand but calls no handler, so asking changes nothing.
bool IsKnownCommand(std::string_view command) {
    std::string_view argument;
    return FindCommand(command, argument) != nullptr;
}
