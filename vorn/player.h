// The playback thread: waits for a request, decodes the file or stream with
// libmpg123 and writes the audio to the output, until the request is
// replaced, stopped, or the audio ends.
#pragma once

struct Engine;
struct Output;

void PlayerThread(Engine& engine, Output& output);
