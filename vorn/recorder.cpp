// Recording files: opened by path translation through the drive map, written
// unbuffered enough (flushed per piece) that Tarvine sees them grow.
#include "vorn/recorder.h"

#include "platform/dos/drives.h"
#include "vorn/log.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static void CloseLocked(Recorder& recorder) {
    if (recorder.audio)
        std::fclose(recorder.audio);
    if (recorder.titles)
        std::fclose(recorder.titles);
    recorder.audio = nullptr;
    recorder.titles = nullptr;
    recorder.hostPath.clear();
}

// Opens a file for appending, created when missing, not emptied. Anything
// but a regular file is refused: opening a FIFO that nobody reads would wait
// for good, and with it the pipe thread.
static std::FILE* OpenForAppend(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    std::FILE* file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                              fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0
                          ? fdopen(fd, "ab")
                          : nullptr;
    if (!file)
        close(fd);
    return file;
}

bool RecorderStart(Recorder& recorder, std::string_view os2Path) {
    std::lock_guard guard(recorder.lock);
    CloseLocked(recorder);
    recorder.failed = false;
    std::string hostPath;
    if (PathToHost(os2Path, hostPath) != NO_ERROR || hostPath.empty()) {
        VORN_LOG(0, "cannot record to %.*s: bad path", static_cast<int>(os2Path.size()),
                 os2Path.data());
        return false;
    }
    const std::string titlePath = hostPath + ".txt";
    // Opened without emptying first: a file already there is emptied only
    // once both files are known to open, and never removed.
    struct stat before {};
    const bool audioExisted = stat(hostPath.c_str(), &before) == 0;
    recorder.audio = OpenForAppend(hostPath);
    recorder.titles = recorder.audio ? OpenForAppend(titlePath) : nullptr;
    if (!recorder.audio || !recorder.titles || ftruncate(fileno(recorder.audio), 0) != 0 ||
        ftruncate(fileno(recorder.titles), 0) != 0) {
        VORN_LOG(0, "cannot record to %s", hostPath.c_str());
        bool madeAudio = recorder.audio != nullptr && !audioExisted;
        CloseLocked(recorder);
        if (madeAudio)
            std::remove(hostPath.c_str());
        return false;
    }
    recorder.hostPath = hostPath;
    VORN_LOG(1, "recording to %s", hostPath.c_str());
    return true;
}

void RecorderStop(Recorder& recorder) {
    std::lock_guard guard(recorder.lock);
    CloseLocked(recorder);
    recorder.failed = false;
}

RecordingState RecorderQueryState(Recorder& recorder) {
    std::lock_guard guard(recorder.lock);
    if (recorder.audio)
        return RecordingState::Recording;
    return recorder.failed ? RecordingState::Failed : RecordingState::Off;
}

void RecorderWriteAudio(Recorder& recorder, const char* data, std::size_t size) {
    std::lock_guard guard(recorder.lock);
    if (!recorder.audio || size == 0)
        return;
    if (std::fwrite(data, 1, size, recorder.audio) != size || std::fflush(recorder.audio) != 0) {
        VORN_LOG(0, "recording to %s failed; stopped", recorder.hostPath.c_str());
        CloseLocked(recorder);
        recorder.failed = true;
    }
}

void RecorderAppendTitle(Recorder& recorder, std::string_view title) {
    std::lock_guard guard(recorder.lock);
    if (!recorder.titles)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    // A title with line breaks in it must not make more than one line.
    std::string line = std::string(stamp) + " " + std::string(title);
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    line += "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), recorder.titles) != line.size() ||
        std::fflush(recorder.titles) != 0) {
        VORN_LOG(0, "title file of %s failed; recording stopped", recorder.hostPath.c_str());
        CloseLocked(recorder);
        recorder.failed = true;
    }
}
