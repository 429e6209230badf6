// The notice that the engine plays without sound: once per run, at the first
// song or stream that starts, Tarvine asks the engine about its output and,
// when it found no sound system, tells the user why in an information box.
#pragma once

#include <string>

// Asks "*status output" the first time it is called in a run; when the
// engine answers that it plays in silence, shows the reason in a box of its
// own thread, so the caller goes on at once.
void TellIfEngineIsSilent();

// The box's text for an engine's "silent: <reason>" reply; empty for any
// other reply.
std::string SilentOutputNotice(const std::string& reply);
