// Forked child processes for tests that need a second process.
#include "tests/support/child_process.h"

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Forks a child joined to the parent by a pipe, the child keeping the write end and the parent the
// read end. Start returns a descriptor only in the child, so a failed pipe or fork gives the same
// -1 as the parent. In that case pid_ is -1 and the destructor has nothing to kill.
int ChildProcess::Start() {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        return fds[1];
    }
    close(fds[1]);
    read_ = fds[0];
    return -1;
}

void ChildProcess::Exit() {
    _exit(0);
}

ChildProcess::~ChildProcess() {
    if (read_ >= 0)
        close(read_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string ChildProcess::ReadLine() {
    std::string line;
    char c = 0;
    // The 10 s apply to each byte; a timeout or end of file returns what has arrived so far.
    while (Wait(10000) && read(read_, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

bool ChildProcess::Wait(int ms) {
    pollfd p{read_, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

void WriteChildLine(int fd, const std::string& text) {
    std::string line = text + "\n";
    if (write(fd, line.data(), line.size()) < 0)
        _exit(1);
}
