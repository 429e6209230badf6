// Whole-file writes (the layer's one replacement routine) and bounded reads.
#include "platform/shell/whole_file.h"

#include "platform/dos/whole_write.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteFileWhole(const std::string& path, std::string_view bytes, unsigned mode) {
    return ReplaceFileWhole(path, bytes, mode);
}

int ReadFileWhole(const std::string& path, std::string& bytes, size_t maxBytes) {
    bytes.clear();
    // Without O_NONBLOCK a FIFO in the file's place would block the open
    // until some writer came; a regular file reads the same either way.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<unsigned long long>(info.st_size) > maxBytes) {
        close(fd);
        return -1;
    }
    char chunk[16384];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || bytes.size() + static_cast<size_t>(got) > maxBytes) {
            close(fd);
            bytes.clear();
            return -1;
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return 1;
}
