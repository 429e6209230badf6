// Recording a stream to disk: the audio bytes (ICY metadata removed) go into
// the file, and each new stream title becomes one line of the title file
// beside it (the file path followed by ".txt").
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

struct Recorder {
    std::mutex lock; // taken by the pipe thread (start, stop) and the network thread (writes)
    std::FILE* audio{nullptr};
    std::FILE* titles{nullptr};
    std::string hostPath; // Linux path of the audio file being written
    bool failed{false};   // a write failed and closed the recording
};

enum class RecordingState { Off, Recording, Failed };

// Closes what is being written and starts on the OS/2 path: both files are
// created (emptied) at once. When either cannot be created nothing is
// recorded and nothing is left behind. Returns true when recording.
bool RecorderStart(Recorder& recorder, std::string_view os2Path);
void RecorderStop(Recorder& recorder);
// Failed from a write that failed (disk full, file too large) until the
// next start or stop.
RecordingState RecorderQueryState(Recorder& recorder);
// Called by the network thread. A write that fails stops the recording.
void RecorderWriteAudio(Recorder& recorder, const char* data, std::size_t size);
// Appends "<time stamp> <title>\r\n" (local time, "YYYY-MM-DDTHH:MM:SS").
void RecorderAppendTitle(Recorder& recorder, std::string_view title);
