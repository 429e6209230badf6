// The command vocabulary of "\PIPE\VORNMP3": one command message in, one
// reply out, answered from the engine's state without waiting.
#pragma once

#include "engine/player_command.h"

#include <string>
#include <string_view>

struct Engine;

inline constexpr std::size_t kMaxReplyBytes = ENGINE_REPLY_MAX;

// Answers one command. Commands match exactly as written, trailing spaces
// included; an unknown or malformed command gets an empty reply and changes
// nothing. Sets quit when the command was "*quit".
std::string HandleCommand(Engine& engine, std::string_view command, bool& quit);

// Whether the parser takes the command as one of its table: a text exactly as
// written, or a text that takes an argument followed by a valid one.
bool IsKnownCommand(std::string_view command);
