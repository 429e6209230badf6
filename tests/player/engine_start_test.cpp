// Starting the engine session for Tarvine with real programs in a temporary
// folder: the box when it cannot start, the session id when it does.
#include "player/engine_start.h"

#include "core/app_state.h"
#include "engine/engine_session.h"
#include "platform/dos/drives.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The tests write small programs into a temporary folder, pass their converted paths to
// StartEngineSession and check its result, the error boxes and appState.engineSessionId. A program
// that cannot run must give 0 and one box, while a sleeping script must give 1, no box and a
// session that stays alive until it is stopped.
void MakeExecutable(const std::string& path) {
    fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
}

TEST(StartEngineSession, ProgramThatCannotRunShowsTheBox) {
    std::string dir = MakeTempDir("engine");
    WriteHostFile(dir + "/data.exe", "just some bytes\n");
    // Seven bytes of ELF identification and 57 zero bytes make 64, the size of a 64-bit ELF
    // header. The file looks like a program from its start but describes nothing to load. The
    // explicit length 7 fixes how much of the literal is taken.
    WriteHostFile(dir + "/broken.exe", std::string("\x7f"
                                                   "ELF\x02\x01\x01",
                                                   7) +
                                           std::string(57, '\0'));
    MakeExecutable(dir + "/broken.exe");
    const char* names[] = {"missing.exe", "data.exe", "broken.exe"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // A new recorder for each name, so the count of one box belongs to this start alone.
        MessageBoxRecorder boxes;
        appState.engineSessionId = 0;
        std::string program = PathFromHost(dir + "/" + name);
        ASSERT_FALSE(program.empty());
        EXPECT_EQ(StartEngineSession(program.c_str(), nullptr), 0u);
        auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 1u);
        // The box names vorn.exe whichever file was asked for.
        EXPECT_EQ(shown[0].text, "DosStartSession - vorn.exe");
        EXPECT_EQ(shown[0].caption, "Tarvine - Error");
        EXPECT_EQ(shown[0].kind, MessageBoxKind::Error);
        EXPECT_EQ(shown[0].owner, HWND_DESKTOP);
        EXPECT_EQ(appState.engineSessionId.load(), 0u);
    }
    MessageBoxRecorder boxes;
    // A null program takes the same way out: result 0 and one box.
    EXPECT_EQ(StartEngineSession(nullptr, nullptr), 0u);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(StartEngineSession, RunnableProgramKeepsItsSessionId) {
    std::string dir = MakeTempDir("engine");
    std::string script = dir + "/vorn.exe";
    // With exec the shell becomes the sleep, so there is one process to stop.
    WriteHostFile(script, "#!/bin/sh\nexec sleep 60\n");
    MakeExecutable(script);

    MessageBoxRecorder boxes;
    appState.engineSessionId = 0;
    ASSERT_EQ(StartEngineSession(PathFromHost(script).c_str(), nullptr), 1u);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_NE(appState.engineSessionId.load(), 0u);
    EXPECT_EQ(EngineSessionEnded(), 0u);
    // Also ends the script, which would otherwise go on for up to a minute after the test.
    EXPECT_EQ(StopEngineSessions(), 1u);
}

} // namespace
