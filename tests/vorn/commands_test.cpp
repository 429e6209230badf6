// vorn's command parser against the protocol Tarvine speaks: every command
// text Tarvine may send is taken, exactly as written and nothing near it.
#include "engine/player_command.h"
#include "vorn/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

std::string WithArgument(const EngineCommandText& command) {
    return std::string(command.text) + (command.takesArgument ? "C:\\music\\a.mp3" : "");
}

TEST(CommandParser, TakesEveryCommandOfTheProtocol) {
    for (const EngineCommandText& command : ENGINE_COMMANDS) {
        std::string sent = WithArgument(command);
        EXPECT_TRUE(IsKnownCommand(sent)) << '"' << sent << "\" is unknown to vorn";
    }
}

TEST(CommandParser, TakesTheTextsAsTarvineWritesThem) {
    const std::string_view sent[] = {
        "*shout C:\\a.mp3",
        "*shout http://radio.example:8000/live",
        "*stop ",
        "*vol+ ",
        "*vol- ",
        "*status volume",
        "*status info",
        "*status output",
        "*status recording",
        "*playtime",
        "*rawinfo",
        "*id3artist",
        "*id3track",
        "*writetodisk",
        "*writetodisk C:\\Rip\\tmp\\dud.mp3",
        "*quit",
    };
    for (std::string_view command : sent)
        EXPECT_TRUE(IsKnownCommand(command)) << '"' << command << '"';
}

TEST(CommandParser, RefusesTextsNearTheProtocol) {
    const std::string_view sent[] = {
        "",
        "*shout ", // no target
        "*shout",  // no space
        "*stop",   // the space is part of the text
        "*STOP ",  // case counts
        "*vol+",
        " *quit", // nothing before the asterisk
        "*quit ", // nor behind the text
        "*playtime2", "*status",
    };
    for (std::string_view command : sent)
        EXPECT_FALSE(IsKnownCommand(command)) << '"' << command << '"';
    EXPECT_FALSE(IsKnownCommand(std::string_view("*shout a\0b", 10)));
    EXPECT_FALSE(IsKnownCommand("*shout " + std::string(2049, 'x')));
    EXPECT_TRUE(IsKnownCommand("*shout " + std::string(2048, 'x')));
}

} // namespace
