// The cross-process window registry: a second process finds the windows of a
// first and asks it to raise one; dead and garbage entries are ignored.
#include "platform/shell/window_registry.h"

#include "platform/dos/runtime_dir.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The registry is a folder in which a process's pid names a .win text file listing its windows and
// a .sock socket that takes raise and close requests. One test forks a child that registers
// windows, with a pipe in each direction so that neither side looks before the other is ready.
// Others write registry files or send datagrams by hand, to see which are accepted, which are
// skipped and which are deleted. Requests to a process queue on the descriptor from RaiseRequestFd
// until they are read, so a test reads them all before it goes on to its next check.
std::string RegistryFile(pid_t pid, const char* suffix = ".win") {
    return UserRuntimeDir("windows") + "/" + std::to_string(pid) + suffix;
}

// Other programs may have windows registered at the same time, so only entries of this pid are
// kept. Sorting by handle lets a test use fixed indexes whatever order the query returns.
std::vector<TopWindowEntry> EntriesOf(pid_t pid) {
    std::vector<TopWindowEntry> all = QueryTopWindows();
    std::vector<TopWindowEntry> mine;
    std::copy_if(all.begin(), all.end(), std::back_inserter(mine),
                 [pid](const TopWindowEntry& entry) { return entry.pid == PID(pid); });
    std::sort(mine.begin(), mine.end(),
              [](const auto& a, const auto& b) { return a.hwnd < b.hwnd; });
    return mine;
}

// Reads one byte at a time so that nothing after the newline is taken from the pipe. The timeout
// applies to each byte, not to the whole line. Timeout, end of the pipe and a read error all give
// false, and `line` then holds what had arrived.
bool ReadLine(int fd, std::string& line, int timeoutMs = 20000) {
    line.clear();
    for (;;) {
        pollfd poller{fd, POLLIN, 0};
        if (poll(&poller, 1, timeoutMs) <= 0)
            return false;
        char c;
        if (read(fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

void WriteLine(int fd, const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// A pid that no process has: a child that has ended and been reaped.
pid_t DeadPid() {
    pid_t child = fork();
    // _exit skips the exit handlers and the buffered output that the child copied from its parent.
    if (child == 0)
        _exit(0);
    // Until it is reaped, an ended child still holds its pid and would look like an existing
    // process.
    waitpid(child, nullptr, 0);
    return child;
}

TEST(WindowRegistry, SecondProcessFindsTheFirstAndRaisesIt) {
    // This process has a window too: the child must leave its file alone.
    ASSERT_TRUE(RegisterTopWindow(0x30001, "Parent", "parent window"));
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    // The fork comes after the parent's registration, so the child starts with a copy of the
    // parent's memory and must still register under its own pid.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first instance: two windows, then it serves raise requests.
        close(toParent[0]);
        // Each side closes the ends it does not use; otherwise a reader would never see the end of
        // the pipe when the other process dies.
        close(toChild[1]);
        // The third call repeats handle 0x10001 with a new title. It must update that window and
        // not add one, which is why the parent expects two entries.
        bool ok = RegisterTopWindow(0x10001, "Tarvine", "Tarvine") &&
                  RegisterTopWindow(0x10002, "Find File", "Find: *.mp3 in D:\\") &&
                  RegisterTopWindow(0x10001, "Tarvine", "Tarvine - Song") && RaiseRequestFd() >= 0;
        WriteLine(toParent[1], ok ? "ready" : "failed");
        pollfd poller{RaiseRequestFd(), POLLIN, 0};
        std::string raised;
        if (poll(&poller, 1, 20000) == 1) {
            for (HWND hwnd : ReadRaiseRequests())
                raised += std::to_string(hwnd) + " ";
        }
        // Sent even when no request came; the parent then gets an empty line and a failed
        // comparison instead of a long wait.
        WriteLine(toParent[1], raised);
        std::string line;
        // Holds the child here, with its windows registered, until the parent has finished
        // looking.
        ReadLine(toChild[0], line);
        std::exit(0); // the exit handler removes the registration
    }
    close(toParent[1]);
    close(toChild[0]);
    std::string line;
    ASSERT_TRUE(ReadLine(toParent[0], line));
    ASSERT_EQ(line, "ready");

    std::vector<TopWindowEntry> entries = EntriesOf(child);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].hwnd, 0x10001u);
    EXPECT_EQ(entries[0].className, "Tarvine");
    EXPECT_EQ(entries[0].title, "Tarvine - Song");
    EXPECT_EQ(entries[0].display, CurrentDisplayName());
    EXPECT_EQ(entries[1].className, "Find File");
    EXPECT_EQ(entries[1].title, "Find: *.mp3 in D:\\");
    EXPECT_TRUE(EntriesOf(getpid()).empty()) << "a process does not list itself";

    ASSERT_TRUE(SendRaiseRequest(child, 0x10001));
    ASSERT_TRUE(ReadLine(toParent[0], line));
    // 0x10001 is 65537 in decimal, and the child adds a space after each handle.
    EXPECT_EQ(line, "65537 ");

    WriteLine(toChild[1], "exit");
    int status = 0;
    // The child's files are removed while it exits, so they can be checked only after this wait.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(toParent[0]);
    close(toChild[1]);
    EXPECT_FALSE(fs::exists(RegistryFile(child)));
    EXPECT_FALSE(fs::exists(RegistryFile(child, ".sock")));
    EXPECT_TRUE(EntriesOf(child).empty());
    EXPECT_FALSE(SendRaiseRequest(child, 0x10001));
    EXPECT_TRUE(fs::exists(RegistryFile(getpid())));

    // Taking away the last window removes the file too; a second try finds no such window and
    // returns false.
    ASSERT_TRUE(UnregisterTopWindow(0x30001));
    EXPECT_FALSE(fs::exists(RegistryFile(getpid())));
    EXPECT_FALSE(UnregisterTopWindow(0x30001));
}

TEST(WindowRegistry, DeadAndGarbageEntriesAreIgnored) {
    std::string dir = UserRuntimeDir("windows");
    ASSERT_FALSE(dir.empty());
    std::string display = CurrentDisplayName();
    // `extra` goes in between the pid and display lines. The title is written as Old\x20one
    // because a plain space would end the field; it reads back as "Old one".
    auto fileText = [&](pid_t pid, const std::string& shown, const std::string& extra) {
        return "TARVINE-WINDOWS 1\npid " + std::to_string(pid) + "\n" + extra + "display " + shown +
               "\nwindow 77 Tarvine Old\\x20one\n";
    };

    // A process that is gone: its files are cleaned away.
    pid_t dead = DeadPid();
    ASSERT_TRUE(WriteHostFile(RegistryFile(dead), fileText(dead, display, "")));
    ASSERT_TRUE(WriteHostFile(RegistryFile(dead, ".sock"), ""));
    // The name of a half-written file: a dot, the pid, .win and a random ending.
    std::string deadTemp = dir + "/." + std::to_string(dead) + ".win.AbC123";
    ASSERT_TRUE(WriteHostFile(deadTemp, "half"));
    // The query itself does the cleaning, so the checks for the files have to follow it.
    EXPECT_TRUE(EntriesOf(dead).empty());
    EXPECT_FALSE(fs::exists(RegistryFile(dead)));
    EXPECT_FALSE(fs::exists(RegistryFile(dead, ".sock")));
    EXPECT_FALSE(fs::exists(deadTemp));

    // A live process (our parent) with files that are not entries: skipped, kept.
    pid_t live = getppid();
    // Among the faults are a pid that differs from the one in the file name, a zero handle, a
    // window without a title, the unknown escape \q, an unknown line, and a handle of 99999999999,
    // which is above the 32-bit limit of 4294967295.
    const std::vector<std::string> garbage = {
        "",
        "not a registry\n",
        "TARVINE-WINDOWS 1\npid 1\ndisplay " + display + "\nwindow 77 Tarvine T\n",
        "TARVINE-WINDOWS 1\npid " + std::to_string(live) + "\nwindow 0 Tarvine T\n",
        "TARVINE-WINDOWS 1\npid " + std::to_string(live) + "\nwindow 77 Tarvine\n",
        "TARVINE-WINDOWS 1\npid " + std::to_string(live) + "\nwindow 77 Tarv\\q T\n",
        "TARVINE-WINDOWS 1\npid " + std::to_string(live) + "\nbogus line\n",
        "TARVINE-WINDOWS 1\npid " + std::to_string(live) + "\nwindow 99999999999 T T\n",
        std::string(100000, 'x'),
    };
    for (const std::string& text : garbage) {
        ASSERT_TRUE(WriteHostFile(RegistryFile(live), text));
        EXPECT_TRUE(EntriesOf(live).empty()) << text.substr(0, 80);
        EXPECT_TRUE(fs::exists(RegistryFile(live)));
    }
    // The contents are good and name a live process on our display, so the file name alone must
    // rule these out: it has to be a positive number followed by .win.
    for (const char* name : {"abc.win", "12x.win", "-5.win", "0.win", ".win"})
        ASSERT_TRUE(WriteHostFile(dir + "/" + name, fileText(live, display, "")));
    EXPECT_TRUE(EntriesOf(live).empty());

    // Valid entries of a live process: listed only on our display.
    ASSERT_TRUE(WriteHostFile(RegistryFile(live), fileText(live, display + "x", "")));
    EXPECT_TRUE(EntriesOf(live).empty());
    ASSERT_TRUE(WriteHostFile(RegistryFile(live), fileText(live, display, "")));
    std::vector<TopWindowEntry> entries = EntriesOf(live);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].hwnd, 77u);
    EXPECT_EQ(entries[0].title, "Old one");

    // The pid is alive but belongs to a newer process than the file: stale.
    ASSERT_TRUE(WriteHostFile(RegistryFile(live), fileText(live, display, "start 1\n")));
    EXPECT_TRUE(EntriesOf(live).empty());
    EXPECT_FALSE(fs::exists(RegistryFile(live)));
}

TEST(WindowRegistry, RaiseRequestsAreReadOnlyWhenWellFormed) {
    int fd = RaiseRequestFd();
    ASSERT_GE(fd, 0);
    // Asking again gives the same descriptor, so callers can poll it without keeping a copy.
    EXPECT_EQ(RaiseRequestFd(), fd);
    EXPECT_TRUE(ReadRaiseRequests().empty());

    int sender = socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = RegistryFile(getpid(), ".sock");
    // Strictly less, because the closing zero byte has to fit as well.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Bad forms include a zero or negative handle, an unknown word, a character after the number,
    // an empty datagram, and 4294967296, which is one more than 32 bits can hold.
    const std::vector<std::string> messages = {
        "RAISE abc", "RAISE 0",          "RAISE -4", "HELLO 5",
        "RAISE 5x",  "RAISE 4294967296", "",         "RAISE " + std::string(200, '7')};
    for (const std::string& message : messages) {
        ASSERT_EQ(sendto(sender, message.data(), message.size(), 0,
                         reinterpret_cast<sockaddr*>(&address), sizeof address),
                  static_cast<ssize_t>(message.size()));
    }
    close(sender);
    // The good requests queue behind the bad ones, so receiving both shows that a bad message is
    // passed over and does not end the reading.
    ASSERT_TRUE(SendRaiseRequest(getpid(), 42));
    ASSERT_TRUE(SendRaiseRequest(getpid(), 0xFFFFFFFFu));
    pollfd poller{fd, POLLIN, 0};
    ASSERT_EQ(poll(&poller, 1, 5000), 1);
    EXPECT_EQ(ReadRaiseRequests(), (std::vector<HWND>{42, 0xFFFFFFFFu}));
    EXPECT_TRUE(ReadRaiseRequests().empty());
    // Handle 0 is refused by the sender already, as it would be by the reader.
    EXPECT_FALSE(SendRaiseRequest(getpid(), 0));
}

TEST(WindowRegistry, CloseRequestsArriveInOrderWithRaises) {
    int fd = RaiseRequestFd();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendRaiseRequest(getpid(), 7));
    // Raises and closes use the same socket, which is what keeps their order; with one channel for
    // each, 8 could arrive before 7.
    ASSERT_TRUE(SendCloseRequest(getpid(), 8));
    ASSERT_TRUE(SendRaiseRequest(getpid(), 9));
    EXPECT_FALSE(SendCloseRequest(getpid(), 0));
    pollfd poller{fd, POLLIN, 0};
    ASSERT_EQ(poll(&poller, 1, 5000), 1);
    std::vector<std::pair<bool, HWND>> got;
    for (const WindowRequest& r : ReadWindowRequests())
        got.emplace_back(r.close, r.hwnd);
    EXPECT_EQ(got, (std::vector<std::pair<bool, HWND>>{{false, 7}, {true, 8}, {false, 9}}));
    // The raise-only reader drops closes.
    ASSERT_TRUE(SendCloseRequest(getpid(), 10));
    ASSERT_TRUE(SendRaiseRequest(getpid(), 11));
    ASSERT_EQ(poll(&poller, 1, 5000), 1);
    // The close for 10 is gone after this call, not kept for a later ReadWindowRequests.
    EXPECT_EQ(ReadRaiseRequests(), (std::vector<HWND>{11}));
}

TEST(WindowRegistry, DisplayNameIgnoresTheScreenNumber) {
    std::string savedDisplay = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    std::string savedWayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
    // A Wayland name would be returned as the display name, as the last check shows, so it must be
    // out of the way for the DISPLAY cases.
    unsetenv("WAYLAND_DISPLAY");
    // Only a dot after the colon starts the screen number: host.example:10.1 loses ".1" but keeps
    // the dot in the host name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {":0", ":0"},
        {":0.0", ":0"},
        {"host.example:10.1", "host.example:10"},
        {"", ""},
    };
    for (const auto& [display, expected] : cases) {
        setenv("DISPLAY", display.c_str(), 1);
        EXPECT_EQ(CurrentDisplayName(), expected) << display;
    }
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_EQ(CurrentDisplayName(), "wayland-0");

    // The saved text is empty for a variable that was unset or empty; both end up unset.
    auto restore = [](const char* name, const std::string& value) {
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    };
    restore("DISPLAY", savedDisplay);
    restore("WAYLAND_DISPLAY", savedWayland);
}

} // namespace
