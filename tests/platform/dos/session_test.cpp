// Sessions: programs that cannot run fail before the call returns; a real
// child runs without a terminal in the layer's current directory and ends
// with DosStopSession.
#include "platform/dos/drives.h"
#include "platform/dos/session.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Starts real programs through DosStartSession and checks them from outside with kill, getsid and
// files the children write. The fixture maps C: to the host's root and D: to a fresh temporary
// folder, so system programs are reached through C: and a child's output lands under d. A test
// starts a child, polls for its effect with a time limit, then compares; TearDown stops whatever
// sessions are left, so no child outlives its test.
struct SessionTest : testing::Test {
    void SetUp() override {
        d = MakeTempDir("session");
        SetDriveMap({{'C', "/", "", ""}, {'D', d, "", ""}});
    }
    void TearDown() override { DosStopSession(STOP_SESSION_ALL, 0); }

    APIRET Start(const char* program, const char* inputs, ULONG& session, PID& pid) {
        STARTDATA start;
        start.PgmName = program;
        start.PgmInputs = inputs;
        start.ObjectBuffer = failedObject;
        start.ObjectBuffLen = sizeof failedObject;
        // Cleared before each start, so a name left by an earlier failure cannot satisfy the next
        // check.
        failedObject[0] = '\0';
        return DosStartSession(&start, &session, &pid);
    }
    std::string d;
    char failedObject[CCHMAXPATH];
};

TEST_F(SessionTest, ProgramsThatCannotRunFailAtOnce) {
    ASSERT_TRUE(WriteHostFile(d + "/notes.txt", "just text\n"));
    ASSERT_TRUE(WriteHostFile(d + "/garbage.exe", "\x01\x02\x03 not a program"));
    // The execute bits take this file past the permission check, so that its content decides: bad
    // format here, access denied for notes.txt.
    chmod((d + "/garbage.exe").c_str(), 0755);
    struct Case {
        const char* program;
        APIRET rc;
    } cases[] = {
        {"D:\\vorn.exe", ERROR_FILE_NOT_FOUND}, {"D:\\nodir\\vorn.exe", ERROR_PATH_NOT_FOUND},
        {"D:\\notes.txt", ERROR_ACCESS_DENIED}, {"D:\\garbage.exe", ERROR_BAD_EXE_FORMAT},
        {"D:\\", ERROR_ACCESS_DENIED},          {"Q:\\vorn.exe", ERROR_INVALID_DRIVE},
    };
    for (const Case& item : cases) {
        ULONG session = 0;
        PID pid = 0;
        EXPECT_EQ(Start(item.program, nullptr, session, pid), item.rc) << item.program;
        // The buffer names the program as the caller wrote it, not as a host path.
        EXPECT_STREQ(failedObject, item.program);
    }
}

TEST_F(SessionTest, ChildRunsWithoutTerminalInTheLayersDirectory) {
    std::filesystem::create_directory(d + "/work");
    // Drives count from A: as 1, so 4 is D:. The directory set next becomes the child's own, which
    // its relative file names and pwd show.
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("D:\\work"), NO_ERROR);
    ULONG session = 0;
    PID pid = 0;
    // $$ stays the main shell's id inside $( ), so readlink sees that shell's descriptors and not
    // the pipe of the substitution. The output is written to out.tmp and renamed when complete, so
    // the loop below cannot read half of it.
    ASSERT_EQ(Start("C:\\bin\\sh",
                    "-c \"echo $(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) > out.tmp; "
                    "pwd >> out.tmp; mv out.tmp out.txt\"",
                    session, pid),
              NO_ERROR);
    std::string out;
    // Waits at most 1000 times 10 ms, about ten seconds, and ends as soon as the file has content.
    for (int i = 0; i < 1000 && out.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        out = ReadHostFile(d + "/work/out.txt");
    }
    EXPECT_EQ(out, "/dev/null /dev/null\n" + d + "/work\n");
}

TEST_F(SessionTest, StopSessionEndsTheChild) {
    // Links are resolved on the host first, then the path is turned into the drive form that
    // DosStartSession takes.
    std::string sleepPath = PathFromHost(std::filesystem::canonical("/bin/sleep").string());
    ASSERT_FALSE(sleepPath.empty());
    ULONG session = 0;
    PID pid = 0;
    ASSERT_EQ(Start(sleepPath.c_str(), "30", session, pid), NO_ERROR);
    // Signal 0 sends nothing and only asks whether the process exists.
    EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), 0);
    EXPECT_EQ(getsid(static_cast<pid_t>(pid)), static_cast<pid_t>(pid)); // its own session

    STATUSDATA status;
    status.SelectInd = SET_SESSION_NON_SELECTABLE;
    EXPECT_EQ(DosSetSession(session, &status), NO_ERROR);
    EXPECT_EQ(DosSetSession(session + 100, &status), ERROR_SMG_INVALID_SESSION_ID);
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, session + 100), ERROR_SMG_INVALID_SESSION_ID);

    EXPECT_EQ(DosStopSession(STOP_SESSION_ALL, 0), NO_ERROR);
    // A zombie would still answer signal 0 with success; ESRCH shows that the stop also collected
    // the child.
    errno = 0;
    EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), -1); // gone and reaped
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(DosSetSession(session, &status), ERROR_SMG_INVALID_SESSION_ID);
}

// The layer reaps a child that ended by itself only when asked: until then
// it is a zombie; afterwards its process is gone and its id unknown.
TEST_F(SessionTest, AChildThatEndedIsReapedWhenAskedAndItsIdForgotten) {
    std::string sleepPath = PathFromHost(std::filesystem::canonical("/bin/sleep").string());
    ULONG session = 0, other = 0;
    PID pid = 0, otherPid = 0;
    ASSERT_EQ(Start(sleepPath.c_str(), "30", session, pid), NO_ERROR);
    ASSERT_EQ(Start(sleepPath.c_str(), "30", other, otherPid), NO_ERROR);
    EXPECT_FALSE(SessionHasEnded(session));
    // Killed directly, not through the layer, so the session table learns of the end only when
    // SessionHasEnded asks. The signal takes effect some time later, hence the loop.
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
    bool ended = false;
    for (int i = 0; i < 2000 && !ended; ++i) {
        ended = SessionHasEnded(session);
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(ended);
    errno = 0;
    EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), -1); // reaped: no zombie left
    EXPECT_EQ(errno, ESRCH);
    // The end is reported once: the call that reaps the child also drops its id, so a second
    // question gets the answer for an unknown session.
    EXPECT_FALSE(SessionHasEnded(session));
    STATUSDATA status;
    EXPECT_EQ(DosSetSession(session, &status), ERROR_SMG_INVALID_SESSION_ID);
    // The other session runs on, and ids never started are not ended.
    EXPECT_FALSE(SessionHasEnded(other));
    EXPECT_EQ(kill(static_cast<pid_t>(otherPid), 0), 0);
    EXPECT_FALSE(SessionHasEnded(other + 100));
}

} // namespace

namespace {

TEST_F(SessionTest, ChildThatIgnoresSigtermIsKilledAfterTheGrace) {
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    ULONG session = 0;
    PID pid = 0;
    ASSERT_EQ(Start("C:\\bin\\sh", "-c \"trap '' TERM; touch started; sleep 30\"", session, pid),
              NO_ERROR);
    // The file appears only after the trap is set. Stopping earlier could end the shell by SIGTERM
    // and no grace would be measured.
    for (int i = 0; i < 1000 && !std::filesystem::exists(d + "/started"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(d + "/started"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, session), NO_ERROR);
    // At least a second must pass, since SIGTERM has no effect and only the kill after the grace
    // ends the shell.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    errno = 0;
    EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, session), ERROR_SMG_INVALID_SESSION_ID);
}

} // namespace

namespace {

TEST_F(SessionTest, AnEnvironmentOfItsOwnReplacesTheInheritedOne) {
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    // Each entry ends with a NUL and the literal adds one more, so the block closes with the two
    // NULs that mark its end.
    static const char environment[] = "TARVINE_A=one\0TARVINE_B=two words\0";
    STARTDATA start;
    start.PgmName = "C:\\bin\\sh";
    start.PgmInputs =
        "-c \"echo $TARVINE_A $TARVINE_B ${HOME:-nohome} > env.tmp; mv env.tmp env.txt\"";
    start.Environment = environment;
    ULONG session = 0;
    PID pid = 0;
    ASSERT_EQ(DosStartSession(&start, &session, &pid), NO_ERROR);
    std::string out;
    for (int i = 0; i < 1000 && out.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        out = ReadHostFile(d + "/env.txt");
    }
    // "nohome" shows that the parent's HOME did not leak in beside the given variables.
    EXPECT_EQ(out, "one two words nohome\n");
}

} // namespace
