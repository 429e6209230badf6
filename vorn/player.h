// The playback thread: waits for a request, decodes the file or stream with
// libmpg123 and writes the audio to the output, until the request is
// replaced, stopped, or the audio ends.
#pragma once

struct Engine;
struct Output;
struct mpg123_handle_struct;

// A decoder set up as the player uses one: quiet, 16-bit output at every
// rate, and for a stream no limit on the junk it looks past. Null when
// libmpg123 cannot make one; the caller deletes it with mpg123_delete.
mpg123_handle_struct* NewPlayerDecoder(bool stream);

void PlayerThread(Engine& engine, Output& output);
