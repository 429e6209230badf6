// Starting and stopping the engine session with real programs in a
// temporary folder.
#include "engine/engine_session.h"

#include "core/app_state.h"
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

void MakeExecutable(const std::string& path) {
    fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
}

// Real-time wait for a file the child writes.
std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 500; ++i) {
        std::string text = ReadHostFile(path);
        if (!text.empty() && text.back() == '\n')
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST(StartEngineSession, ProgramThatCannotRunShowsTheBox) {
    std::string dir = MakeTempDir("engine");
    WriteHostFile(dir + "/data.exe", "just some bytes\n");
    WriteHostFile(dir + "/broken.exe", std::string("\x7f"
                                                   "ELF\x02\x01\x01",
                                                   7) +
                                           std::string(57, '\0'));
    MakeExecutable(dir + "/broken.exe");
    const char* names[] = {"missing.exe", "data.exe", "broken.exe"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        MessageBoxRecorder boxes;
        appState.engineSessionId = 0;
        std::string program = PathFromHost(dir + "/" + name);
        ASSERT_FALSE(program.empty());
        EXPECT_EQ(StartEngineSession(program.c_str(), nullptr), 0u);
        auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "DosStartSession - vorn.exe");
        EXPECT_EQ(shown[0].caption, "Tarvine - Error");
        EXPECT_EQ(shown[0].kind, MessageBoxKind::Error);
        EXPECT_EQ(shown[0].owner, HWND_DESKTOP);
        EXPECT_EQ(appState.engineSessionId.load(), 0u);
    }
    MessageBoxRecorder boxes;
    EXPECT_EQ(StartEngineSession(nullptr, nullptr), 0u);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(StartEngineSession, RunnableProgramStartsAndStopEndsIt) {
    std::string dir = MakeTempDir("engine");
    std::string script = dir + "/vorn.exe";
    WriteHostFile(script, "#!/bin/sh\necho \"$$ $1 $2\" > '" + dir + "/started'\nexec sleep 60\n");
    MakeExecutable(script);

    MessageBoxRecorder boxes;
    appState.engineSessionId = 0;
    ASSERT_EQ(StartEngineSession(PathFromHost(script).c_str(), "one two"), 1u);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_NE(appState.engineSessionId.load(), 0u);

    std::string started = WaitForFile(dir + "/started");
    ASSERT_FALSE(started.empty()) << "the program did not run";
    pid_t pid = std::stoi(started);
    EXPECT_EQ(started.substr(started.find(' ')), " one two\n");
    EXPECT_EQ(kill(pid, 0), 0);

    EXPECT_EQ(StopEngineSessions(), 1u);
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = kill(pid, 0) != 0;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the session still runs";
}

} // namespace
