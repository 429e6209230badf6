// A forked child process of the test, without Qt, that runs a body with the
// write end of a pipe and ends; the parent reads the lines it writes. The
// child is killed and reaped when the record goes.
#pragma once

#include <string>
#include <sys/types.h>

class ChildProcess {
  public:
    template <typename Body> explicit ChildProcess(Body&& body) {
        int out = Start();
        if (out >= 0) {
            body(out);
            Exit();
        }
    }
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The next line the child wrote, "" after 10 s without one.
    std::string ReadLine();
    // True when something can be read within ms milliseconds.
    bool Wait(int ms);

  private:
    // Forks: returns the pipe's write end in the child, -1 in the parent.
    int Start();
    [[noreturn]] static void Exit();
    pid_t pid_{-1};
    int read_{-1};
};

// Writes text and a line feed to fd; ends the child when the pipe is gone.
void WriteChildLine(int fd, const std::string& text);
