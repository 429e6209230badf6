// Desktop objects: the desktop entries of a program object (Exec quoting,
// MIME types, replace and update), folders opened in the file manager, and
// the detached start of that program.
#include "platform/shell/desktop_entry.h"
#include "platform/shell/launch.h"
#include "platform/shell/objects.h"
#include "platform/shell/user_dirs.h"

#include "platform/dos/drives.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads an Exec value back the way the freedesktop Desktop Entry rules tell a
// launcher to: string escapes first, then quoting. Field codes stay.
extern "C" char** environ;

// What a program found on PATH writes to stdout; empty when it cannot run.
std::string ProgramOutput(std::vector<std::string> words) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe; the read end is of no use to
    // it and is closed there.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The pointers lead into words, which is this function's own copy, so they stay valid until
    // the program has been spawned.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before reading. While it held one, read would never
    // report the end of the output and the loop below would hang.
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t got = 0;
    // Reading comes before waitpid, since a child that fills the pipe blocks until someone empties
    // it. After a failed spawn the loop is skipped and the result stays empty.
    while (spawned == 0 && (got = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    if (spawned == 0)
        waitpid(pid, nullptr, 0);
    return out;
}

// Waits up to 10 s for a file to appear.
bool WaitForFile(const std::string& path) {
    // The steady clock keeps the limit at ten seconds even when the system time is changed
    // meanwhile.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Undoes the two layers in the reverse order of writing: string escapes first, then quotes and
// doubled percent signs. For example "100%% \\$x" with its quotes becomes "100%% \$x" after the
// first pass and the single argument 100% $x after the second.
std::vector<std::string> ParseExec(std::string_view value) {
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept. After a backslash any
        // letter without a meaning of its own stands for itself, which also turns a doubled
        // backslash into one.
        if (value[i] == '\\' && i + 1 < value.size()) {
            char next = value[++i];
            unescaped += next == 's'   ? ' '
                         : next == 'n' ? '\n'
                         : next == 't' ? '\t'
                         : next == 'r' ? '\r'
                                       : next;
        } else {
            unescaped += value[i];
        }
    }
    std::vector<std::string> args;
    std::string arg;
    // Says that an argument has begun even if it has no characters yet. That is how a pair of
    // quotes with nothing between them counts as an empty argument, while a run of spaces yields
    // none.
    bool inArg = false;
    bool quoted = false;
    for (size_t i = 0; i < unescaped.size(); ++i) {
        char c = unescaped[i];
        if (quoted) {
            if (c == '\\' && i + 1 < unescaped.size()) {
                // Inside quotes the character after a backslash is taken literally, so an escaped
                // quote does not end the quoting.
                arg += unescaped[++i];
            } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
                // A doubled percent sign is one literal percent. A single one, as in %f, goes
                // through the last branch unchanged.
                arg += '%';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                arg += c;
            }
        } else if (c == '"') {
            quoted = true;
            // Set at the opening quote already, because the closing quote may follow at once.
            inArg = true;
        } else if (c == ' ') {
            if (inArg)
                args.push_back(arg);
            arg.clear();
            inArg = false;
        } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            arg += '%';
            ++i;
            inArg = true;
        } else {
            arg += c;
            inArg = true;
        }
    }
    // The last argument has no space after it to push it.
    if (inArg)
        args.push_back(arg);
    return args;
}

// The keys of the "[Desktop Entry]" group.
std::map<std::string, std::string> EntryKeys(const std::string& text) {
    // Goes through the text line by line. If a key occurs twice in the group, the later value
    // wins.
    std::map<std::string, std::string> keys;
    size_t start = 0;
    bool inEntry = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        // The last line may lack its newline: find then gives npos, substr takes the rest, and
        // start moves to the end of the text so that the loop stops.
        start = end == std::string::npos ? text.size() : end + 1;
        // Each group header switches collecting on or off, so the Name of a "[Desktop Action x]"
        // group cannot overwrite the Name of the entry.
        if (line.starts_with('['))
            inEntry = line == "[Desktop Entry]";
        if (!inEntry)
            continue;
        // Only the first equals sign separates, so a value may contain more of them.
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

// Each test works in a new folder that serves both as drive T: and as the XDG data directory, so
// the menu entry lands inside it. The desktop folder lies under HOME instead. The environment, the
// launch log and the drive map are shared by the whole process, so SetUp sets what a test relies
// on and TearDown puts back the search path and the log.
class DesktopObjectTest : public testing::Test {
  protected:
    void SetUp() override {
        root = MakeTempDir("objects");
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        // HOME and XDG_CONFIG_HOME must be set before this runs. The desktop folder gets a name
        // with a space, unlike the usual one, so the test notices if the setting is not read.
        ASSERT_TRUE(WriteHostFile(std::string(getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs",
                                  "# written by the test\nXDG_DESKTOP_DIR=\"$HOME/My Desk\"\n"));
        // With this map T:\run means root + "/run", and C: is the root of the host's file system.
        SetDriveMap({DriveMapping{'C', "/", "", ""}, DriveMapping{'T', root, "", ""}});
        // The file name carries the object ID without its angle brackets: <WP_Tarvine> gives
        // tarvine-WP_Tarvine.desktop.
        menuFile = root + "/data/applications/tarvine-WP_Tarvine.desktop";
        desktopFile = std::string(getenv("HOME")) + "/My Desk/tarvine-WP_Tarvine.desktop";
        savedPath = getenv("PATH") ? getenv("PATH") : "";
    }
    void TearDown() override {
        // The log is a local vector of the test and no longer exists here, so the pointer to it
        // must be withdrawn.
        SetLaunchLogForTests(nullptr);
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        // This folder is outside root and has the same path for every test; left in place, its
        // entry would still exist for the next one.
        fs::remove_all(std::string(getenv("HOME")) + "/My Desk");
    }
    // A folder of fake programs as the only PATH.
    std::string FakePrograms(std::initializer_list<std::pair<const char*, const char*>> programs) {
        // Each call makes a new folder, so programs from an earlier call can no longer be found.
        std::string bin = MakeTempDir("bin");
        for (const auto& [name, script] : programs) {
            std::string path = bin + "/" + name;
            EXPECT_TRUE(WriteHostFile(path, script));
            fs::permissions(path, fs::perms::owner_all);
        }
        // PATH now holds nothing but this folder, so an installed xdg-open or gio cannot be picked
        // up. The scripts must therefore name outside programs by their full path.
        setenv("PATH", bin.c_str(), 1);
        return bin;
    }

    std::string root, menuFile, desktopFile, savedPath;
};

// The program path holds the characters that are awkward in an Exec line: spaces, double quotes, a
// dollar sign, backquotes, an apostrophe and a percent sign. STARTUPDIR is given but empty, which
// must count as no folder.
constexpr const char* kProgramIconSetup = "PROGTYPE=PM;EXENAME=T:\\Tar \"vine\" $HOME `x`\\it's "
                                          "100%\\tarvine;OBJECTID=<WP_Tarvine>;"
                                          "ASSOCFILTER=*.MP3;STARTUPDIR=";

TEST_F(DesktopObjectTest, ProgramIconWritesDesktopAndMenuEntries) {
    HOBJECT object = WinCreateObject("WPProgram", "Tarvine", kProgramIconSetup, "<WP_DESKTOP>",
                                     CO_REPLACEIFEXISTS);
    ASSERT_NE(object, 0u);
    ASSERT_TRUE(fs::exists(menuFile));
    ASSERT_TRUE(fs::exists(desktopFile));
    EXPECT_EQ(ReadHostFile(menuFile), ReadHostFile(desktopFile));
    // The copy on the desktop must be executable by its owner.
    EXPECT_NE(fs::status(desktopFile).permissions() & fs::perms::owner_exec, fs::perms::none);

    std::string text = ReadHostFile(menuFile);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
    auto keys = EntryKeys(text);
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "Tarvine");
    // The filter is written *.MP3 in capitals and must still find its type.
    EXPECT_EQ(keys["MimeType"], "audio/mpeg;");
    EXPECT_EQ(keys["Terminal"], "false");
    // count is used because the index operator would add the missing key.
    EXPECT_EQ(keys.count("Path"), 0u) << "an empty STARTUPDIR gives no Path";
    EXPECT_EQ(keys.count("Icon"), 0u);
    EXPECT_EQ(keys["Version"], "1.0");
    // A PM program is started with its own path first, the file after it.
    std::vector<std::string> exec = ParseExec(keys["Exec"]);
    ASSERT_EQ(exec.size(), 3u) << keys["Exec"];
    // Drive T: has become the host folder and the backslashes have become slashes; the other
    // characters come back unchanged once quoting and escapes are undone.
    EXPECT_EQ(exec[0], root + "/Tar \"vine\" $HOME `x`/it's 100%/tarvine");
    EXPECT_EQ(exec[1], exec[0]);
    EXPECT_EQ(exec[2], "%f");

    // The handle found by ID is the one that creation returned; an unknown ID gives 0.
    EXPECT_EQ(WinQueryObject("<WP_Tarvine>"), object);
    EXPECT_EQ(WinQueryObject("<WP_Other>"), 0u);
}

// The entry as the desktop's own tools see it: it validates, the user's MIME
// cache offers it for MP3 files, and opening an MP3 through it starts the
// program with its own path and the file.
TEST_F(DesktopObjectTest, TheDesktopsToolsAcceptAndLaunchTheEntry) {
    // The space in the path, and the one in the song's name, would show up as an extra line if a
    // step split its arguments there.
    const std::string program = root + "/Tar vine/tarvine";
    const std::string argsFile = root + "/arguments";
    // The script writes its own path and each argument on a line of its own. It writes to a .tmp
    // file and renames that at the end, so WaitForFile cannot see the list half written.
    ASSERT_TRUE(WriteHostFile(program, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' "
                                       "\"$a\"; done > '" +
                                           argsFile + ".tmp'\nmv '" + argsFile + ".tmp' '" +
                                           argsFile + "'\n"));
    fs::permissions(program, fs::perms::owner_all);
    const std::string song = root + "/My Song.mp3";
    ASSERT_TRUE(WriteHostFile(song, "ID3"));
    ASSERT_NE(WinCreateObject("WPProgram", "Tarvine",
                              "PROGTYPE=PM;EXENAME=T:\\Tar vine\\tarvine;OBJECTID=<WP_Tarvine>;"
                              "ASSOCFILTER=*.MP3;STARTUPDIR=",
                              "<WP_DESKTOP>", CO_REPLACEIFEXISTS),
              0u);

    // The validator and gio come from the real PATH, so they must be installed for this test to
    // pass.
    EXPECT_EQ(RunProgram({"desktop-file-validate", menuFile}), 0) << ReadHostFile(menuFile);
    EXPECT_EQ(RunProgram({"desktop-file-validate", desktopFile}), 0);
    std::string cache = ReadHostFile(root + "/data/applications/mimeinfo.cache");
    // A cache line is the MIME type, an equals sign and the entry names, each closed by a
    // semicolon.
    EXPECT_NE(cache.find("audio/mpeg=tarvine-WP_Tarvine.desktop;"), std::string::npos) << cache;
    std::string offered = ProgramOutput({"gio", "mime", "audio/mpeg"});
    EXPECT_NE(offered.find("tarvine-WP_Tarvine.desktop"), std::string::npos) << offered;

    ASSERT_EQ(RunProgram({"gio", "launch", menuFile, song}), 0);
    // The launcher may return before the program has written its list, hence the wait.
    ASSERT_TRUE(WaitForFile(argsFile));
    // Three lines are expected: the script's $0, the program path passed as first argument, and
    // the song in place of %f.
    EXPECT_EQ(ReadHostFile(argsFile), program + "\n" + program + "\n" + song + "\n");
}

TEST_F(DesktopObjectTest, ExistingObjectIsKeptReplacedOrUpdated) {
    // The shared setup string ends in "STARTUPDIR=", so the semicolon added here closes that empty
    // value before ICONFILE begins.
    std::string setup = std::string(kProgramIconSetup) + ";ICONFILE=T:\\icons\\t.png";
    // CO_FAILIFEXISTS succeeds here because no object has this ID yet; the same flag must fail
    // further down.
    ASSERT_NE(
        WinCreateObject("WPProgram", "Tarvine", setup.c_str(), "<WP_DESKTOP>", CO_FAILIFEXISTS),
        0u);
    std::string first = ReadHostFile(menuFile);
    EXPECT_EQ(EntryKeys(first)["Icon"], root + "/icons/t.png");

    EXPECT_EQ(WinCreateObject("WPProgram", "Other", "EXENAME=T:\\other;OBJECTID=<WP_Tarvine>",
                              "<WP_DESKTOP>", CO_FAILIFEXISTS),
              0u);
    // The refused call had another title and program, so unchanged text shows that nothing of it
    // was written.
    EXPECT_EQ(ReadHostFile(menuFile), first);

    // An update keeps what the setup string does not say, and foreign lines.
    ASSERT_TRUE(WriteHostFile(menuFile, first + "Comment=my note\n\n[Desktop Action x]\nName=X\n"));
    // Only the title and STARTUPDIR are given. Exec and Icon must come from the existing file,
    // since this setup string has neither EXENAME nor ICONFILE.
    ASSERT_NE(WinCreateObject("WPProgram", "Tarvine 2", "OBJECTID=<WP_Tarvine>;STARTUPDIR=T:\\run",
                              "<WP_DESKTOP>", CO_UPDATEIFEXISTS),
              0u);
    std::string updated = ReadHostFile(menuFile);
    auto keys = EntryKeys(updated);
    EXPECT_EQ(keys["Name"], "Tarvine 2");
    EXPECT_EQ(keys["Path"], root + "/run");
    EXPECT_EQ(keys["Icon"], root + "/icons/t.png");
    EXPECT_EQ(keys["Comment"], "my note");
    EXPECT_EQ(keys["Exec"], EntryKeys(first)["Exec"]);
    // The added group must survive with its own Name line, although the Name of the entry changes.
    EXPECT_NE(updated.find("[Desktop Action x]\nName=X\n"), std::string::npos);
    // The old title must be replaced, not joined by a second line. The newline in the search text
    // keeps "Name=Tarvine 2" from matching.
    EXPECT_EQ(updated.find("Name=Tarvine\n"), std::string::npos);

    // Replacing writes the object anew: the icon and the note are gone.
    ASSERT_NE(WinCreateObject("WPProgram", "Tarvine", kProgramIconSetup, "<WP_DESKTOP>",
                              CO_REPLACEIFEXISTS),
              0u);
    // Read again from disk, because the map still holds the keys of the updated entry.
    keys = EntryKeys(ReadHostFile(menuFile));
    EXPECT_EQ(keys.count("Icon"), 0u);
    EXPECT_EQ(keys.count("Comment"), 0u);
    EXPECT_EQ(keys.count("Path"), 0u);
}

TEST_F(DesktopObjectTest, CreationRefusesWhatItCannotWrite) {
    struct Case {
        const char* className;
        const char* setup;
        const char* location;
        ULONG flags;
    };
    // In order: a class other than WPProgram, a location other than the desktop, no program, a
    // line break in the path, a byte that is not UTF-8, an unmapped drive, an unknown flag value
    // and an empty object ID.
    const Case cases[] = {
        {"WPFolder", "EXENAME=T:\\a;OBJECTID=<WP_Tarvine>", "<WP_DESKTOP>", CO_REPLACEIFEXISTS},
        {"WPProgram", "EXENAME=T:\\a;OBJECTID=<WP_Tarvine>", "<WP_START>", CO_REPLACEIFEXISTS},
        {"WPProgram", "OBJECTID=<WP_Tarvine>", "<WP_DESKTOP>", CO_REPLACEIFEXISTS},
        {"WPProgram", "EXENAME=T:\\new\nline;OBJECTID=<WP_Tarvine>", "<WP_DESKTOP>",
         CO_REPLACEIFEXISTS},
        {"WPProgram", "EXENAME=T:\\bad\xff;OBJECTID=<WP_Tarvine>", "<WP_DESKTOP>",
         CO_REPLACEIFEXISTS},
        {"WPProgram", "EXENAME=Q:\\no drive;OBJECTID=<WP_Tarvine>", "<WP_DESKTOP>",
         CO_REPLACEIFEXISTS},
        {"WPProgram", "EXENAME=T:\\a;OBJECTID=<WP_Tarvine>", "<WP_DESKTOP>", 7},
        {"WPProgram", "EXENAME=T:\\a;OBJECTID=<>", "<WP_DESKTOP>", CO_REPLACEIFEXISTS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WinCreateObject(c.className, c.setup[0] == 'O' ? "Tarvine" : "", c.setup,
                                  c.location, c.flags),
                  0u)
            << c.setup;
        // The cases share one data directory, so a file left by one of them would also fail those
        // after it.
        EXPECT_FALSE(fs::exists(menuFile)) << c.setup;
    }
}

TEST(DesktopEntryText, ExecArgumentsComeBackExactly) {
    // Besides shell characters the list has an empty argument, which must come back as an
    // argument, and a literal %f, which must not turn into a field code.
    const std::vector<std::string> arguments = {
        "/usr/bin/plain", "with space", "quote\"s",  "back\\slash\\",
        "dollar $HOME",   "`tick`",     "100%",      "%f",
        "semi;colon&|",   "it's",       "",          "~tilde",
        "a\tb",           "*?#()<>",    "Motörhead",
    };
    for (const std::string& argument : arguments) {
        std::string quoted = QuoteExecArgument(argument);
        // An empty result means refusal. It cannot be confused with the quoted form of an empty
        // argument, which has to contain something for ParseExec to count it.
        if (argument.find('\t') != std::string::npos) {
            EXPECT_EQ(quoted, "") << "control characters are refused";
            continue;
        }
        // The second word shows that the quoting ends where the argument ends: a quote left open
        // would swallow it and give one argument instead of two.
        std::vector<std::string> back = ParseExec(EscapeDesktopString(quoted + " next"));
        ASSERT_EQ(back.size(), 2u) << argument;
        EXPECT_EQ(back[0], argument);
        EXPECT_EQ(back[1], "next");
    }
    // An argument that needs no quoting is left bare.
    EXPECT_EQ(QuoteExecArgument("/usr/bin/tarvine"), "/usr/bin/tarvine");
    // Quoting a\b$ puts a backslash before the backslash and the dollar sign, giving "a\\b\$". The
    // string escape then doubles each of the three, giving "a\\\\b\\$" in the file.
    EXPECT_EQ(EscapeDesktopString(QuoteExecArgument("a\\b$")), "\"a\\\\\\\\b\\\\$\"");
    // The byte 0xFF occurs nowhere in UTF-8, so this argument is refused just like one with a
    // control character.
    EXPECT_EQ(QuoteExecArgument("bad\xff"), "");
    EXPECT_EQ(QuoteExecArgument("line\nbreak"), "");
}

TEST(DesktopEntryText, MimeTypesOfAssociationFilters) {
    // Types keep the order of the filter and each appears once: *.MP3 and *.mp2 share audio/mpeg.
    // Unknown extensions, a pattern without "*." and the catch-all *.* give nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"*.MP3", "audio/mpeg;"},
        {"*.mp3, *.M3U", "audio/mpeg;audio/x-mpegurl;"},
        {"*.MP3,*.mp2", "audio/mpeg;"},
        {"*.xyz", ""},
        {"MP3", ""},
        {"*.*", ""},
        {"", ""},
    };
    for (const auto& [filter, types] : cases)
        EXPECT_EQ(MimeTypesForFilter(filter), types) << filter;
}

TEST(DesktopEntryText, SetupStringsSplitAtSemicolons) {
    // Keys are found in capitals however they were written, and ^; stands for a semicolon inside a
    // value. "junk" has no equals sign and "=x" no key, so both are dropped.
    auto values = ParseSetupString("progtype=PM;EXENAME=C:\\a^;b.exe;STARTUPDIR=;junk;=x;"
                                   "OPEN=TREE;TREEVIEW=LINES,MINI;OPEN=ICON");
    EXPECT_EQ(values["PROGTYPE"], "PM");
    EXPECT_EQ(values["EXENAME"], "C:\\a;b.exe");
    // Counted before the index operator is used, which would itself create the key.
    EXPECT_EQ(values.count("STARTUPDIR"), 1u);
    EXPECT_EQ(values["STARTUPDIR"], "");
    EXPECT_EQ(values["TREEVIEW"], "LINES,MINI");
    // The later of two values for one key wins.
    EXPECT_EQ(values["OPEN"], "ICON");
    // PROGTYPE, EXENAME, STARTUPDIR, OPEN and TREEVIEW are the five keys; the two broken parts
    // left no entry.
    EXPECT_EQ(values.size(), 5u);
}

TEST(DesktopEntryText, TitlesBecomeUtf8) {
    // Bytes that are already valid UTF-8 stay as they are; the next line has the same word in a
    // single-byte code, where 0xE9 becomes the pair C3 A9.
    EXPECT_EQ(TextAsUtf8("Caf\xc3\xa9"), "Caf\xc3\xa9");
    EXPECT_EQ(TextAsUtf8("Caf\xe9 \x80"), "Caf\xc3\xa9 \xe2\x82\xac"); // Windows-1252
    EXPECT_FALSE(IsValidUtf8Bytes("\xc0\xaf"));                        // overlong
    EXPECT_FALSE(IsValidUtf8Bytes("\xed\xa0\x80"));                    // surrogate
    // A proper four-byte sequence, U+1F3B5, is accepted.
    EXPECT_TRUE(IsValidUtf8Bytes("\xf0\x9f\x8e\xb5"));
}

TEST(UserDirs, DesktopDirectoryFromUserDirsFile) {
    // $HOME becomes the given home, /h, and a slash at the end is dropped. Leading blanks and
    // escaped quotes are allowed. A relative path, a value without quotes and a longer variable
    // name such as $HOMEX give an empty result.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/h/Desktop"},
        {"# c\nXDG_MUSIC_DIR=\"$HOME/M\"\n  XDG_DESKTOP_DIR=\"/abs/Bureau/\"\n", "/abs/Bureau"},
        {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", "/h/My \"Desk\""},
        {"XDG_DESKTOP_DIR=\"relative\"\n", ""},
        {"XDG_DESKTOP_DIR=$HOME/unquoted\n", ""},
        {"XDG_DESKTOP_DIR=\"$HOMEX\"\n", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DesktopDirFromUserDirs(text, "/h"), expected) << text;
}

TEST_F(DesktopObjectTest, FoldersOpenInTheFileManagerOnce) {
    std::string bin = FakePrograms({{"xdg-open", "#!/bin/sh\nexit 0\n"}});
    fs::create_directories(root + "/Rip");
    ASSERT_TRUE(WriteHostFile(root + "/song.mp3", "x"));
    std::vector<std::vector<std::string>> log;
    // From here on each started command line is added to log, so the test can count the launches.
    SetLaunchLogForTests(&log);

    HOBJECT folder = WinQueryObject("T:\\Rip");
    ASSERT_NE(folder, 0u);
    // A backslash at the end names the same folder and must give the same handle.
    EXPECT_EQ(WinQueryObject("T:\\Rip\\"), folder);
    EXPECT_EQ(WinQueryObject("T:\\Missing"), 0u);
    // View settings without OPEN succeed but start nothing.
    EXPECT_TRUE(WinSetObjectData(folder, "ALWAYSSORT=YES;ICONVIEW=NONFLOWED,MINI"));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(WinSetObjectData(folder, "OPEN=TREE;ALWAYSSORT=YES;TREEVIEW=LINES,MINI"));
    // Repeats the call before it: it must succeed again, yet the log may hold only one launch.
    EXPECT_TRUE(WinSetObjectData(folder, "OPEN=TREE;ALWAYSSORT=YES;TREEVIEW=LINES,MINI"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (std::vector<std::string>{bin + "/xdg-open", root + "/Rip"}));

    HOBJECT file = WinQueryObject("T:\\song.mp3");
    ASSERT_NE(file, 0u);
    EXPECT_TRUE(WinSetObjectData(file, "OPEN=DEFAULT"));
    EXPECT_EQ(log.size(), 1u) << "only folders open in the file manager";
    EXPECT_FALSE(WinSetObjectData(0, "OPEN=TREE"));
    EXPECT_FALSE(WinSetObjectData(987654, "OPEN=TREE"));

    // The handle outlives the folder, but a call on it must fail once the folder is gone, even for
    // settings that start nothing.
    fs::remove_all(root + "/Rip");
    EXPECT_FALSE(WinSetObjectData(folder, "ALWAYSSORT=YES"));
}

TEST_F(DesktopObjectTest, FileManagerCommandFromPath) {
    std::string folder = "/music/it's \"here\"";
    std::string bin = FakePrograms({{"gio", "#!/bin/sh\n"}});
    // gio needs the subcommand open before the folder. The folder stays one unquoted element, as
    // no shell reads the list.
    EXPECT_EQ(FileManagerArgv(folder), (std::vector<std::string>{bin + "/gio", "open", folder}));
    bin = FakePrograms({{"gio", "#!/bin/sh\n"}, {"xdg-open", "#!/bin/sh\n"}});
    // With both programs on PATH, xdg-open is preferred.
    EXPECT_EQ(FileManagerArgv(folder), (std::vector<std::string>{bin + "/xdg-open", folder}));
    FakePrograms({});
    // With no file manager found the command is empty, and opening an existing folder must then
    // report failure.
    EXPECT_TRUE(FileManagerArgv(folder).empty());
    fs::create_directories(root + "/Rip");
    EXPECT_FALSE(OpenFolderInFileManager("T:\\Rip"));
}

TEST_F(DesktopObjectTest, FileManagerStartsDetachedWithTheFolderAsOneArgument) {
    // A stand-in file manager that records its arguments, one per line.
    std::string out = MakeTempDir("out");
    // The rename at the end makes the list appear complete. mv is named by its full path because
    // PATH holds only the fake programs.
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out +
                         "/args.tmp'\nexec /bin/mv '" + out + "/args.tmp' '" + out + "/args'\n";
    FakePrograms({{"xdg-open", script.c_str()}});
    // A shell would split this name or expand $x and `rm`, so it comes through intact only if none
    // is involved.
    std::string folder = root + "/dir with space \"q\" $x; `rm`";
    fs::create_directories(folder);
    ASSERT_TRUE(OpenFolderInFileManager("T:\\dir with space \"q\" $x; `rm`"));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(out + "/args") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A single line with the whole path shows that the folder arrived as one argument.
    EXPECT_EQ(ReadHostFile(out + "/args"), folder + "\n");

    EXPECT_FALSE(OpenFolderInFileManager("T:\\no such folder"));
    // A program that cannot be started must be reported to the caller, although a started one runs
    // detached. This holds for a missing file, one without execute permission, a relative path and
    // an empty list.
    EXPECT_FALSE(SpawnDetached({root + "/not there"}));
    ASSERT_TRUE(WriteHostFile(root + "/not executable", "#!/bin/sh\n"));
    EXPECT_FALSE(SpawnDetached({root + "/not executable"}));
    EXPECT_FALSE(SpawnDetached({"relative"}));
    EXPECT_FALSE(SpawnDetached({}));
}

} // namespace
