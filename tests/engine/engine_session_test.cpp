// Opening and stopping the engine session with real programs in a
// temporary folder.
#include "engine/engine_session.h"

#include "platform/dos/drives.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <signal.h>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Starts small files through OpenEngineSession and checks the returned count, the session id and,
// for a shell script, the running process itself. The script reports its pid and arguments in a
// file, which the test polls for before it stops the session and watches the pid disappear.
void MakeExecutable(const std::string& path) {
    fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
}

// Real-time wait for a file the child writes.
std::string WaitForFile(const std::string& path) {
    // Up to 500 tries 10 ms apart, about 5 s. The closing newline shows that the line was written
    // completely; an empty result means time ran out.
    for (int i = 0; i < 500; ++i) {
        std::string text = ReadHostFile(path);
        if (!text.empty() && text.back() == '\n')
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST(OpenEngineSession, ProgramThatCannotRunFailsWithoutABox) {
    std::string dir = MakeTempDir("engine");
    WriteHostFile(dir + "/data.exe", "just some bytes\n");
    MessageBoxRecorder boxes;
    const std::string programs[] = {PathFromHost(dir + "/missing.exe"),
                                    PathFromHost(dir + "/data.exe"), ""};
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        // 77 is a marker: a failed start must leave the caller's variable as it was.
        ULONG sessionId = 77;
        EXPECT_EQ(OpenEngineSession(program.c_str(), nullptr, &sessionId), 0u);
        EXPECT_EQ(sessionId, 77u);
    }
    ULONG sessionId = 77;
    EXPECT_EQ(OpenEngineSession(nullptr, nullptr, &sessionId), 0u);
    EXPECT_EQ(sessionId, 77u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(OpenEngineSession, RunnableProgramStartsAndStopEndsIt) {
    std::string dir = MakeTempDir("engine");
    std::string script = dir + "/vorn.exe";
    // $$ is the shell's pid, and exec keeps it for sleep, so the pid in the file is that of the
    // process to be stopped. $1 and $2 show that "one two" arrives as two arguments.
    WriteHostFile(script, "#!/bin/sh\necho \"$$ $1 $2\" > '" + dir + "/started'\nexec sleep 60\n");
    MakeExecutable(script);

    ULONG sessionId = 0;
    ASSERT_EQ(OpenEngineSession(PathFromHost(script).c_str(), "one two", &sessionId), 1u);
    EXPECT_NE(sessionId, 0u);

    std::string started = WaitForFile(dir + "/started");
    ASSERT_FALSE(started.empty()) << "the program did not run";
    // stoi stops at the blank after the pid.
    pid_t pid = std::stoi(started);
    EXPECT_EQ(started.substr(started.find(' ')), " one two\n");
    EXPECT_EQ(kill(pid, 0), 0);

    EXPECT_EQ(StopEngineSessions(), 1u);
    bool gone = false;
    // Signal 0 only asks whether the pid exists. An ended but unreaped child still exists, so this
    // also waits for the reaping.
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = kill(pid, 0) != 0;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the session still runs";
}

} // namespace
