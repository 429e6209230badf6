// A POSIX file descriptor closed when its owner goes.
#pragma once

#include <unistd.h>

struct UniqueFd {
    int fd{-1};
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }
    void Reset(int value = -1) {
        if (fd >= 0)
            close(fd);
        fd = value;
    }
};
