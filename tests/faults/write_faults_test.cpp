// Every place Tarvine writes a user's file, under faults: killed at random
// points of the write, a file-size limit, a full file system and a read-only
// one. Afterwards the folder holds the old state or the new one whole and
// nothing stray; a write that failed says so. Each write runs in a forked
// child so that it can be killed and limited without harm to the test.
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/shell/prf.h"
#include "playlist/list_lines.h"
#include "tags/tag_writer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a folder holds: each file below it by relative path, its bytes and
// permission bits; folders as "<dir>".
using Snapshot = std::map<std::string, std::pair<std::string, unsigned>>;

// Takes up the room on the full disk. Take leaves it out, so a snapshot from the full tmpfs can be
// compared with one from the ordinary folder.
constexpr char kFiller[] = "filler.bin";

// Two snapshots are equal only if names, bytes and permission bits all agree. Times are not
// recorded, so a file rewritten with the same content and mode counts as unchanged.
Snapshot Take(const std::string& dir) {
    Snapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string name = fs::relative(entry.path(), dir).string();
        if (name == kFiller)
            continue;
        struct stat info {};
        // lstat looks at the entry itself, so a symbolic link would show its own mode and not its
        // target's.
        lstat(entry.path().c_str(), &info);
        snapshot[name] = {entry.is_directory() ? "<dir>" : ReadHostFile(entry.path()),
                          static_cast<unsigned>(info.st_mode & 07777)};
    }
    return snapshot;
}

// Gives sizes and not contents, because some of the files run to megabytes.
std::string Describe(const Snapshot& snapshot) {
    std::string text;
    for (const auto& [name, content] : snapshot)
        text += "  " + name + " (" + std::to_string(content.first.size()) + " bytes)\n";
    return text.empty() ? "  (empty)\n" : text;
}

std::string Lines(std::size_t count, const std::string& stem) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += "F:\\music\\" + stem + " " + std::to_string(i) + ".mp3\r\n";
    return text;
}

// The two bytes set here begin an MPEG audio frame header; everything after them is the fill
// letter. The size must be at least 2.
std::string Mp3Bytes(std::size_t size, char fill) {
    std::string bytes(size, fill);
    bytes[0] = '\xFF';
    bytes[1] = '\xFB';
    return bytes;
}

// Appends an ID3v1 tag: 128 bytes at the very end of the file, with "TAG" first, the title from
// byte 3 and the genre number in the last byte. The title may have at most 30 characters, or it
// would run into the artist's field.
std::string WithTag(std::string bytes, const std::string& title) {
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    tag[127] = '\x0C';
    return bytes + tag;
}

// One place Tarvine writes, with the state it starts from.
struct WritePath {
    const char* name;
    // Must build the whole old state below dir by itself: it runs on an emptied folder and, for
    // the tmpfs faults, once more inside the child on a fresh mount.
    void (*prepare)(const std::string& dir);
    // Takes no folder, since a plain function pointer cannot carry one. It reaches its files
    // through drive F:, which SetUp maps to the test's folder, or through the user profile below
    // it.
    bool (*write)();       // as Tarvine makes the write; true when it reports success
    // 0 marks a path that the size-limit test leaves out.
    std::size_t limitHint; // a file-size limit that the write must run into
};

const WritePath kPaths[] = {
    {"playlist save (100,000 entries)",
     [](const std::string& dir) { WriteHostFile(dir + "/songs.lst", Lines(100000, "old")); },
     [] {
         // The entries alone come to about 2.2 MB, so the 1 MiB limit strikes in the middle of the
         // write and not at its start or end.
         std::vector<std::string> lines;
         for (std::size_t i = 0; i < 100000; ++i)
             lines.push_back("F:\\music\\new " + std::to_string(i) + ".mp3");
         return WriteLinesWhole("F:\\songs.lst", lines);
     },
     1 << 20},
    {"search list save",
     [](const std::string& dir) { WriteHostFile(dir + "/C.lst", Lines(20000, "found")); },
     [] {
         // More entries than the old list had, and about 700 KB of them against a limit of 256
         // KiB.
         std::vector<std::string> lines;
         for (std::size_t i = 0; i < 30000; ++i)
             lines.push_back("F:\\found\\other " + std::to_string(i) + ".mp3");
         return WriteLinesWhole("F:\\C.lst", lines);
     },
     256 << 10},
    {"settings profile Tarvine.ini",
     [](const std::string& dir) {
         // 4000 keys of about 22 bytes make a file of some 90 KB, larger than the 64 KiB limit,
         // although the write below changes a single key.
         std::string text = "[Tarvine]\n";
         for (int i = 0; i < 4000; ++i)
             text += "key" + std::to_string(i) + "=old value " + std::to_string(i) + "\n";
         WriteHostFile(dir + "/Tarvine.ini", text);
     },
     [] {
         HINI hini = PrfOpenProfile(0, "F:\\Tarvine.ini");
         // A profile that cannot be opened counts as a reported failure, the same as a refused
         // write.
         if (!hini)
             return false;
         BOOL written =
             PrfWriteProfileString(hini, "Tarvine", "Mp3List", std::string(4000, 'n').c_str());
         PrfCloseProfile(hini);
         return written == TRUE;
     },
     64 << 10},
    {"window positions (user profile)",
     [](const std::string& dir) {
         std::string text = "[Tarvine]\n";
         // The doubled backslashes put the characters \x01 into the file as text, not a byte of
         // value 1.
         for (int i = 0; i < 4000; ++i)
             text += "Pos" + std::to_string(i) + ":\\x01\\x02\\x03\n";
         // SetUp points XDG_CONFIG_HOME at dir/config, so the user profile lies inside the folder
         // that the snapshots cover.
         WriteHostFile(dir + "/config/tarvine/os2user.ini", text);
         // The mode is part of the snapshot, so a profile left with the right bytes but other
         // permissions matches neither state.
         chmod((dir + "/config/tarvine/os2user.ini").c_str(), 0600);
     },
     [] {
         // Seven bytes are given and the other nine are zero. All 16 are written, since the length
         // passed is sizeof and not a string length.
         const char position[16] = "\x10\x20\x30\x40\x50\x60\x70";
         return PrfWriteProfileData(HINI_USERPROFILE, "Tarvine", "Main", position,
                                    sizeof position) == TRUE;
     },
     32 << 10},
    {"tag write over an old tag",
     [](const std::string& dir) {
         // The audio takes 73 * 4096 = 299,008 bytes and the tag the last 128. The limit lies 64
         // bytes past the audio, so it falls in the middle of the tag.
         WriteHostFile(dir + "/song.mp3", WithTag(Mp3Bytes(73 * 4096, 'a'), "Old Title"));
     },
     [] {
         return WriteEditorTag("F:\\song.mp3", "New Title", "Artist", "Album", "2001", "Comment",
                               "Rock") == TRUE;
     },
     73 * 4096 + 64},
    {"tag write appended",
     [](const std::string& dir) { WriteHostFile(dir + "/song.mp3", Mp3Bytes(73 * 4096, 'b')); },
     [] {
         return WriteEditorTag("F:\\song.mp3", "New Title", "Artist", "Album", "2001", "Comment",
                               "Rock") == TRUE;
     },
     73 * 4096 + 64},
    {"tag editor rename",
     [](const std::string& dir) { WriteHostFile(dir + "/old name.mp3", Mp3Bytes(400000, 'c')); },
     [] { return FileRename("F:\\old name.mp3", "F:\\new name.mp3") == 0; }, 0},
    {"tag editor move (DosCopy over a file, then DosDelete)",
     [](const std::string& dir) {
         WriteHostFile(dir + "/from/song.mp3", Mp3Bytes(4000000, 'd'));
         WriteHostFile(dir + "/to/song.mp3", Mp3Bytes(1000, 'e'));
     },
     [] {
         // The source is deleted only after the copy has succeeded, so a failed copy leaves it
         // where it was. The 1 MiB limit stops the copy of 4,000,000 bytes part of the way.
         return DosCopy("F:\\from\\song.mp3", "F:\\to\\song.mp3", DCPY_EXISTING) == NO_ERROR &&
                DosDelete("F:\\from\\song.mp3") == NO_ERROR;
     },
     1 << 20},
    {"tag editor delete",
     [](const std::string& dir) { WriteHostFile(dir + "/gone.mp3", Mp3Bytes(400000, 'f')); },
     [] { return DosDelete("F:\\gone.mp3") == NO_ERROR; }, 0},
    {"DosCopy to a new file",
     [](const std::string& dir) { WriteHostFile(dir + "/a.mp3", Mp3Bytes(4000000, 'g')); },
     [] { return DosCopy("F:\\a.mp3", "F:\\b.mp3", 0) == NO_ERROR; }, 1 << 20},
    {"ripped piece: tag",
     [](const std::string& dir) {
         WriteHostFile(dir + "/Rip/tmp/Band - Song.mp3", Mp3Bytes(122 * 4096, 'h'));
         // The empty folder shows in the snapshots as "<dir>", so its disappearance would be
         // noticed too.
         fs::create_directories(dir + "/Rip/Station");
     },
     [] { return WriteRipTag("F:\\Rip\\tmp\\Band - Song.mp3") == TRUE; }, 122 * 4096 + 64},
    {"ripped piece: cut into the station's folder",
     [](const std::string& dir) {
         WriteHostFile(dir + "/Rip/tmp/Band - Song.mp3",
                       WithTag(Mp3Bytes(122 * 4096, 'i'), "Song"));
         WriteHostFile(dir + "/Rip/tmp/Band - Song.mp3.txt", "2026-01-01T00:00:00 Band - Song\r\n");
         fs::create_directories(dir + "/Rip/Station");
     },
     [] {
         // The .txt goes only once the piece has been moved. A kill between the two steps leaves
         // the piece in the station's folder and its .txt in tmp, which the kill test counts as
         // mixed.
         return FileRename("F:\\Rip\\tmp\\Band - Song.mp3", "F:\\Rip\\Station\\Band - Song.mp3") ==
                    0 &&
                FileRemove("F:\\Rip\\tmp\\Band - Song.mp3.txt") == 0;
     },
     0},
};

enum class Fault { None, Kill, SizeLimit, FullDisk, ReadOnly };

// How a child ended.
struct Outcome {
    bool ran{false};      // the child got to the write
    bool killed{false};   // ended by our signal
    bool reported{false}; // the write said it succeeded
    // The child could not make its private mount or its tmpfs; the write was not tried.
    bool setupFailed{false};
    // Measured from before the fork until the child has been reaped, so it is somewhat longer than
    // the write itself.
    double seconds{0};
};

// Runs the write in a child. Kill: SIGKILL after killAfter seconds. The other
// faults are set up inside the child (a private mount namespace for a
// tmpfs), whose snapshot afterwards comes back in *childSnapshot.
Outcome RunChild(const WritePath& path, const std::string& dir, Fault fault, double killAfter,
                 std::size_t limit, Snapshot* childSnapshot = nullptr) {
    // The ready pipe carries one byte just before the write begins. The result pipe carries one
    // status byte ('y', 'n' or 's') and, for the tmpfs faults, the snapshot records after it.
    int ready[2];
    int result[2];
    if (pipe(ready) != 0 || pipe(result) != 0)
        return {};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(result[0]);
        // By default SIGXFSZ ends the process. Ignored, it lets the write over the limit fail with
        // an error, which the code under test must then report.
        std::signal(SIGXFSZ, SIG_IGN);
        char status = 'x';
        if (fault == Fault::FullDisk || fault == Fault::ReadOnly) {
            // The tmpfs is seen by this child alone and goes with it.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8m") != 0) {
                status = 's';
                write(result[1], &status, 1);
                // _exit skips the exit handlers and the stdio buffers copied from the parent,
                // which would otherwise run or be flushed a second time.
                _exit(0);
            }
            // The new mount hides what the parent prepared in dir, so the old state is built again
            // here. This has to come before the filling or the read-only remount, which would get
            // in its way.
            path.prepare(dir);
            if (fault == Fault::FullDisk) {
                // Fill all but `limit` bytes.
                std::string filler = dir + "/" + kFiller;
                std::FILE* file = std::fopen(filler.c_str(), "wb");
                std::string block(4096, 'z');
                // Flushing after each block makes a full disk show at once; otherwise the data
                // could sit in the stdio buffer and the loop would go on.
                while (file && std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
                       std::fflush(file) == 0) {
                }
                if (file)
                    std::fclose(file);
                struct stat info {};
                stat(filler.c_str(), &info);
                // Shortening the filler by limit bytes gives back that much room: 8192 frees two
                // blocks of 4096, and 0 frees nothing.
                truncate(filler.c_str(), info.st_size > static_cast<off_t>(limit)
                                             ? info.st_size - static_cast<off_t>(limit)
                                             : 0);
            } else if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                status = 's';
                write(result[1], &status, 1);
                _exit(0);
            }
        }
        if (fault == Fault::SizeLimit) {
            // Sets the soft and the hard limit for this process alone; the parent and later
            // children are not affected.
            rlimit rl{limit, limit};
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        // Sent as late as possible, so that the parent's killAfter counts from the start of the
        // write and not from the fork.
        write(ready[1], "r", 1);
        status = path.write() ? 'y' : 'n';
        write(result[1], &status, 1);
        if (fault == Fault::FullDisk || fault == Fault::ReadOnly) {
            // The parent cannot see the tmpfs: send what it holds.
            Snapshot after = Take(dir);
            for (const auto& [name, content] : after) {
                // The sizes come first because names and contents may hold any byte, newlines
                // included. A file a.mp3 with the bytes "xyz" and mode 0644 becomes "5 3 420", a
                // newline, then "a.mp3xyz"; the mode is sent in decimal.
                std::string head = std::to_string(name.size()) + " " +
                                   std::to_string(content.first.size()) + " " +
                                   std::to_string(content.second) + "\n";
                std::string record = head + name + content.first;
                write(result[1], record.data(), record.size());
            }
        }
        _exit(0);
    }
    // The parent must drop its own copies of the write ends, or its reads would never see the end
    // of the pipes once the child is gone.
    close(ready[1]);
    close(result[1]);
    Outcome outcome;
    char byte = 0;
    if (fault == Fault::Kill) {
        // Waits for the child's byte. If the child ends without sending it, read returns 0 and ran
        // stays false.
        if (read(ready[0], &byte, 1) == 1) {
            outcome.ran = true;
            std::this_thread::sleep_for(std::chrono::duration<double>(killAfter));
            // The child may have finished already. It has not been waited for yet, so its pid
            // cannot belong to another process.
            kill(pid, SIGKILL);
        }
    }
    std::string rest;
    char buffer[65536];
    // Reads until the child's end closes, and only then waits for the child. The other way round,
    // a child sending a snapshot larger than the pipe's buffer would block while the parent waited
    // for it to exit.
    for (ssize_t got; (got = read(result[0], buffer, sizeof buffer)) > 0;)
        rest.append(buffer, got);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.killed = WIFSIGNALED(status);
    // The byte stays in the pipe after the child has ended, so it can be fetched now. For Kill it
    // was taken above.
    if (fault != Fault::Kill)
        outcome.ran = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    close(result[0]);
    // A child killed before its status byte leaves this empty, and both flags stay false.
    if (!rest.empty()) {
        outcome.setupFailed = rest[0] == 's';
        outcome.reported = rest[0] == 'y';
    }
    if (childSnapshot && rest.size() > 1) {
        // Skips the status byte. In the example above the text is "y5 3 420", a newline and
        // "a.mp3xyz": the newline is at 8, so the next record would start at 9 + 5 + 3 = 17, which
        // is the end. A header that cannot be read stops the loop.
        std::size_t at = 1;
        while (at < rest.size()) {
            std::size_t line = rest.find('\n', at);
            std::size_t nameSize = 0, contentSize = 0;
            unsigned mode = 0;
            if (line == std::string::npos ||
                std::sscanf(rest.substr(at, line - at).c_str(), "%zu %zu %u", &nameSize,
                            &contentSize, &mode) != 3)
                break;
            (*childSnapshot)[rest.substr(line + 1, nameSize)] = {
                rest.substr(line + 1 + nameSize, contentSize), mode};
            at = line + 1 + nameSize + contentSize;
        }
    }
    return outcome;
}

class WriteFaults : public testing::Test {
  protected:
    std::string dir;

    // A fresh drive F: holding the path's old state.
    void Prepare(const WritePath& path) {
        // What an earlier try left, strays included, has to go, or it would turn up in the next
        // snapshot. The folder itself is made again because remove_all takes it as well.
        if (!dir.empty()) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
        fs::create_directories(dir);
        path.prepare(dir);
    }
    void SetUp() override {
        dir = MakeTempDir("drive") + "/F";
        // The children inherit the drive map and the environment through fork, so both need
        // setting only here, in the parent.
        SetDriveMap({{'C', "/", "", ""}, {'F', dir, "", ""}});
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    }
    // The state after a write that nothing disturbed.
    Snapshot NewState(const WritePath& path, double& seconds) {
        Prepare(path);
        // Runs in the real folder, so the parent can take the snapshot itself. The folder is left
        // in its new state, and callers must call Prepare before the next write.
        Outcome clean = RunChild(path, dir, Fault::None, 0, 0);
        EXPECT_TRUE(clean.reported) << path.name << ": the undisturbed write failed";
        seconds = clean.seconds;
        return Take(dir);
    }
};

// Prints one row of a Markdown table, so that the results can be read as a report.
void PrintRow(const char* path, const char* fault, int tries, const std::string& held) {
    std::printf("| %s | %s | %d | %s |\n", path, fault, tries, held.c_str());
}

// Each file the write concerns is its old version or its new one (a move
// killed between its copy and its delete holds both); anything else found
// is stray. Returns what is wrong, "" when nothing.
std::string Judge(const Snapshot& found, const Snapshot& before, const Snapshot& after,
                  std::vector<std::string>& strays) {
    std::string wrong;
    // The union of both states' names: a rename has one name that only the old state knows and one
    // that only the new state knows.
    Snapshot names = before;
    names.insert(after.begin(), after.end());
    for (const auto& [name, ignored] : names) {
        auto in = [&](const Snapshot& state) {
            auto f = found.find(name);
            auto s = state.find(name);
            // A missing file matches a state that lacks it too. After a finished rename, "old
            // name.mp3" is absent and so agrees with the new state.
            return f == found.end() ? s == state.end() : s != state.end() && f->second == s->second;
        };
        // Each name is judged alone, so files from different states pass together. The caller
        // finds such mixtures by comparing whole snapshots.
        if (!in(before) && !in(after))
            wrong += "  " + name + " is neither its old nor its new version\n";
    }
    for (const auto& [name, ignored] : found)
        if (!names.count(name))
            strays.push_back(name);
    return wrong;
}

TEST_F(WriteFaults, AKilledWriteLeavesTheOldStateOrTheNewOneWhole) {
    constexpr int kTries = 50;
    for (const WritePath& path : kPaths) {
        SCOPED_TRACE(path.name);
        Prepare(path);
        Snapshot before = Take(dir);
        double seconds = 0;
        Snapshot after = NewState(path, seconds);
        // With equal states, every outcome would pass and the tries would prove nothing.
        ASSERT_NE(before, after) << "the write changes nothing";
        // A fixed seed gives the same series of draws in each run, but the moments still scale
        // with the time measured for the write.
        std::mt19937 random(20261226);
        // Reaches 20% past the measured time, so that some kills fall at the very end of the write
        // or after it.
        std::uniform_real_distribution<double> when(0.0, seconds * 1.2);
        int olds = 0, news = 0, mixed = 0, broken = 0, strayed = 0, strayKept = 0;
        for (int i = 0; i < kTries; ++i) {
            Prepare(path);
            Outcome outcome = RunChild(path, dir, Fault::Kill, when(random), 0);
            ASSERT_TRUE(outcome.ran);
            Snapshot found = Take(dir);
            std::vector<std::string> strays;
            std::string wrong = Judge(found, before, after, strays);
            if (!wrong.empty()) {
                ++broken;
                ADD_FAILURE() << "try " << i << ":\n" << wrong << Describe(found);
                continue;
            }
            // Strays are taken out before comparing, so an untouched old file with a temporary one
            // beside it still counts as old.
            Snapshot kept = found;
            for (const std::string& stray : strays)
                kept.erase(stray);
            kept == before ? ++olds : kept == after ? ++news : ++mixed;
            if (strays.empty())
                continue;
            // What a killed write leaves is cleared by the next one.
            ++strayed;
            // Runs without Prepare, on the folder just as the kill left it. Whether this write
            // succeeds is not checked, only that no strays remain.
            RunChild(path, dir, Fault::None, 0, 0);
            Snapshot next = Take(dir);
            std::vector<std::string> left;
            Judge(next, before, after, left);
            if (!left.empty()) {
                ++strayKept;
                ADD_FAILURE() << "try " << i << ": the next write left " << left.front() << " (of "
                              << left.size() << " stray files)";
            }
        }
        // The old, new, mixed and damaged counts add up to kTries. The temporary files are counted
        // apart, among the tries that were not damaged.
        PrintRow(path.name, "kill -9 at a random point", kTries,
                 std::to_string(olds) + " old, " + std::to_string(news) + " new, " +
                     std::to_string(mixed) + " both halves of a move, " + std::to_string(broken) +
                     " damaged; " + std::to_string(strayed) + " left a temporary file, " +
                     std::to_string(strayKept) + " still there after the next write");
    }
}

// A failed write must say so and keep the old state; one that succeeds must
// leave the new one.
void CheckFailedWrite(const char* pathName, const char* faultName, const Outcome& outcome,
                      const Snapshot& found, const Snapshot& before, const Snapshot& after) {
    // Success is allowed under a fault, since a rename or delete may need no room on a full disk,
    // but then the result must equal the undisturbed one.
    if (outcome.reported) {
        EXPECT_EQ(found, after) << faultName << ": reported success, left:\n" << Describe(found);
        PrintRow(pathName, faultName, 1, found == after ? "written whole" : "BROKEN");
        return;
    }
    bool same = found == before;
    EXPECT_TRUE(same) << faultName << ": reported failure, left:\n"
                      << Describe(found) << "instead of:\n"
                      << Describe(before);
    PrintRow(pathName, faultName, 1, same ? "refused, old state kept" : "refused, DAMAGED");
}

TEST_F(WriteFaults, AFileSizeLimitKeepsTheOldStateAndSaysSo) {
    for (const WritePath& path : kPaths) {
        if (path.limitHint == 0)
            continue; // renames and deletes write no data
        SCOPED_TRACE(path.name);
        Prepare(path);
        Snapshot before = Take(dir);
        double seconds = 0;
        Snapshot after = NewState(path, seconds);
        // NewState left the new state behind, so the old one is set up again for the real try.
        Prepare(path);
        Outcome outcome = RunChild(path, dir, Fault::SizeLimit, 0, path.limitHint);
        ASSERT_TRUE(outcome.ran);
        CheckFailedWrite(path.name, "file-size limit", outcome, Take(dir), before, after);
    }
}

TEST_F(WriteFaults, AFullOrReadOnlyFileSystemKeepsTheOldStateAndSaysSo) {
    struct Case {
        Fault fault;
        const char* name;
        std::size_t room; // bytes left free on the full disk
    };
    const Case cases[] = {
        {Fault::FullDisk, "full tmpfs, nothing free", 0},
        {Fault::FullDisk, "full tmpfs, 8 KiB free", 8192},
        {Fault::ReadOnly, "read-only tmpfs", 0},
    };
    for (const Case& c : cases) {
        for (const WritePath& path : kPaths) {
            SCOPED_TRACE(std::string(path.name) + ", " + c.name);
            Prepare(path);
            // Both reference states come from the ordinary folder; only found comes from the
            // child's tmpfs. This works because snapshots hold relative names and leave out the
            // filler.
            Snapshot before = Take(dir);
            double seconds = 0;
            Snapshot after = NewState(path, seconds);
            Prepare(path);
            Snapshot found;
            Outcome outcome = RunChild(path, dir, c.fault, 0, c.room, &found);
            if (outcome.setupFailed) {
                // Leaves the whole test, not just this path. It is checked before ran, which is
                // false when the setup failed.
                GTEST_SKIP() << "no private mount namespace here (needs root)";
            }
            ASSERT_TRUE(outcome.ran);
            // Unlike a full disk, a read-only one can take none of these writes, not even a rename
            // or a delete.
            if (c.fault == Fault::ReadOnly) {
                EXPECT_FALSE(outcome.reported) << "a read-only file system took the write";
            }
            CheckFailedWrite(path.name, c.name, outcome, found, before, after);
        }
    }
}

} // namespace
