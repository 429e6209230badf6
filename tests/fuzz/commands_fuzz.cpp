// The engine's command parser: any sequence of command messages. Only the
// protocol's commands, written exactly, change anything; every reply fits a
// pipe message; the volume stays on its scale.
#include "platform/dos/drives.h"
#include "tests/fuzz/fuzz_support.h"
#include "vorn/commands.h"
#include "vorn/engine.h"
#include "vorn/recorder.h"

#include <array>
#include <string_view>

namespace {

// The protocol's commands that take nothing after them.
constexpr std::array<std::string_view, 12> kPlainCommands{
    "*stop ",   "*vol+ ",    "*vol- ",       "*status volume",    "*status info", "*playtime",
    "*rawinfo", "*id3track", "*writetodisk", "*status recording", "*quit",        "*id3artist",
};

// The whole text must match, trailing space included: "*stop " is known, "*stop" is not.
bool IsPlain(std::string_view command) {
    for (std::string_view known : kPlainCommands)
        if (command == known)
            return true;
    return false;
}

// An argument has 1 to 2048 bytes and no NUL. A command shorter than the prefix fails the first
// comparison, since substr stops at its end, so the second substr is always in range.
bool HasValidArgument(std::string_view command, std::string_view prefix) {
    if (command.substr(0, prefix.size()) != prefix)
        return false;
    std::string_view argument = command.substr(prefix.size());
    return !argument.empty() && argument.size() <= 2048 &&
           argument.find('\0') == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The initialiser of a static runs once per process, while this function is called for each
    // input.
    static bool ready = [] {
        SetDriveMap({{'C', FuzzTempDir() + "/drive", "", ""}});
        return true;
    }();
    (void)ready;

    // A new engine for each input, so that a failure depends on that input's commands alone.
    Engine engine;
    FuzzReader reader(data, size);
    while (!reader.AtEnd()) {
        std::string_view command = reader.Next();
        std::uint64_t serialBefore = engine.requestSerial.load();
        int volumeBefore = engine.volume.load();
        // Starts as true so that the check below also proves that HandleCommand clears it for
        // everything but "*quit".
        bool quit = true;
        std::string reply = HandleCommand(engine, command, quit);

        FUZZ_CHECK(reply.size() <= kMaxReplyBytes);
        FUZZ_CHECK(quit == (command == "*quit"));
        int volume = engine.volume.load();
        FUZZ_CHECK(volume >= 0 && volume <= 100 && volume % 5 == 0);

        bool shout = HasValidArgument(command, "*shout ");
        bool known = IsPlain(command) || shout || HasValidArgument(command, "*writetodisk ");
        if (!known) {
            // An unknown command must leave no trace: no reply, no new request and the same
            // volume.
            FUZZ_CHECK(reply.empty());
            FUZZ_CHECK(engine.requestSerial.load() == serialBefore);
            FUZZ_CHECK(volume == volumeBefore);
            continue;
        }
        // Only a valid "*shout " and "*stop " count as requests, and each raises the serial by
        // exactly one.
        bool request = shout || command == "*stop ";
        FUZZ_CHECK(engine.requestSerial.load() == serialBefore + (request ? 1 : 0));
        // 7 is the length of "*shout "; the target must be the rest of the command, byte for byte.
        if (shout)
            FUZZ_CHECK(engine.target == command.substr(7));
        if (command == "*stop ")
            FUZZ_CHECK(engine.target.empty() && engine.kind == TargetKind::None);
        if (command == "*status recording")
            FUZZ_CHECK(reply.empty() || reply == "recording" || reply == "failed");
        if (command == "*rawinfo")
            FUZZ_CHECK(reply.empty() == (engine.kind == TargetKind::None));
    }
    // A "*writetodisk " in the input may have set the recorder going, so it is stopped before the
    // engine is destroyed.
    RecorderStop(engine.recorder);
    return 0;
}
