// Profiles: values round-trip through the file byte for byte, deletions,
// missing and broken files, buffer cuts, and whole-file writes.
#include "platform/shell/prf.h"

#include "platform/dos/drives.h"
#include "platform/shell/profile_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// Drive T: is a fresh temporary folder.
class ProfileTest : public testing::Test {
  protected:
    // A new folder for each test keeps profile files of the same name apart.
    void SetUp() override {
        dir = MakeTempDir("prf");
        SetDriveMap({DriveMapping{'C', "/", "", ""}, DriveMapping{'T', dir, "", ""}});
    }
    std::string HostPath(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

std::string QueryString(HINI hini, PCSZ app, PCSZ key, PCSZ defaultText = "<none>") {
    char buffer[4096];
    ULONG length = PrfQueryProfileString(hini, app, key, defaultText, buffer, sizeof buffer);
    return length ? std::string(buffer, length - 1) : std::string("<zero>");
}

// Asks for the size first and then fetches exactly that many bytes, so zeros inside or at the end
// are kept. A null key lists the key names, and a null application lists the applications.
std::string QueryData(HINI hini, PCSZ app, PCSZ key) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(hini, app, key, &size))
        return "<missing>";
    std::string bytes(size, '\0');
    ULONG length = size;
    EXPECT_TRUE(PrfQueryProfileData(hini, app, key, bytes.data(), &length));
    EXPECT_EQ(length, size);
    return bytes;
}

TEST_F(ProfileTest, TextsRoundTripThroughTheFile) {
    // Keys and values contain what has a meaning in the file itself: equals signs, brackets,
    // semicolons, backslashes, line breaks, blanks at the ends and control characters.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"0", "D:\\MUSIC\\A.MP3"},
        {"key=with=equals", "value=with=equals"},
        {"[section]", "[not a section]"},
        {";comment", "; not a comment"},
        {"colon:key", "line one\nline two\r\n"},
        {"back\\slash\\", "\\\\server\\share\\"},
        {" spaced ", "  leading and trailing  "},
        {"Größe", "Motörhead – Ace of Spades"},
        {"tab\tkey", "\t\x01\x1f\x7f\xff"},
        {"empty", ""},
    };
    HINI hini = PrfOpenProfile(0, "T:\\Tarvine.ini");
    ASSERT_NE(hini, 0u);
    for (const auto& [key, value] : pairs)
        ASSERT_TRUE(PrfWriteProfileString(hini, "Tarvine", key.c_str(), value.c_str())) << key;
    ASSERT_TRUE(PrfCloseProfile(hini));

    // Nothing but whole lines of our own shape on disk.
    ProfileApps parsed;
    ASSERT_TRUE(ParseProfileText(ReadHostFile(HostPath("Tarvine.ini")), parsed));
    // An equal count means that no key was split, merged or lost by what it contains.
    EXPECT_EQ(parsed["Tarvine"].size(), pairs.size());

    hini = PrfOpenProfile(0, "T:\\Tarvine.ini");
    ASSERT_NE(hini, 0u);
    for (const auto& [key, value] : pairs) {
        EXPECT_EQ(QueryString(hini, "Tarvine", key.c_str()), value) << key;
        // Writing a string stores its final zero too, so the raw data is one byte longer than the
        // text.
        EXPECT_EQ(QueryData(hini, "Tarvine", key.c_str()), value + std::string(1, '\0')) << key;
    }
    PrfCloseProfile(hini);
}

TEST_F(ProfileTest, BinaryDataWithEveryByteValueRoundTrips) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    // Dropping byte 0 leaves 255 bytes, used below as both application and key name.
    std::string keyOfEveryByte = every.substr(1); // names end at their zero
    // A zero at the end of binary data belongs to the value and has to be stored.
    std::string endsInZero = std::string("abc") + '\0';

    HINI hini = PrfOpenProfile(0, "T:\\bin.ini");
    ASSERT_NE(hini, 0u);
    ASSERT_TRUE(PrfWriteProfileData(hini, "Bin", "every", every.data(), every.size()));
    // Writes the upper half, bytes 0x80 to 0xFF, under the name made of the other byte values.
    ASSERT_TRUE(PrfWriteProfileData(hini, keyOfEveryByte.c_str(), keyOfEveryByte.c_str(),
                                    every.data() + 128, 128));
    ASSERT_TRUE(PrfWriteProfileData(hini, "Bin", "zero", endsInZero.data(), endsInZero.size()));
    ASSERT_TRUE(PrfCloseProfile(hini));

    hini = PrfOpenProfile(0, "T:\\bin.ini");
    ASSERT_NE(hini, 0u);
    EXPECT_EQ(QueryData(hini, "Bin", "every"), every);
    EXPECT_EQ(QueryData(hini, keyOfEveryByte.c_str(), keyOfEveryByte.c_str()), every.substr(128));
    EXPECT_EQ(QueryData(hini, "Bin", "zero"), endsInZero);
    // Read as text, binary data stops at its first zero byte.
    EXPECT_EQ(QueryString(hini, "Bin", "every"), "");
    EXPECT_EQ(QueryString(hini, keyOfEveryByte.c_str(), keyOfEveryByte.c_str()), every.substr(128));
    PrfCloseProfile(hini);
}

TEST_F(ProfileTest, ZeroLengthValueIsPresentAndEmpty) {
    HINI hini = PrfOpenProfile(0, "T:\\zero.ini");
    ASSERT_NE(hini, 0u);
    // The pointer must not be null: a null pointer would delete the key instead of storing an
    // empty value.
    char none = 'x';
    ASSERT_TRUE(PrfWriteProfileData(hini, "App", "nothing", &none, 0));
    PrfCloseProfile(hini);

    hini = PrfOpenProfile(0, "T:\\zero.ini");
    // Starts at 99 so that the 0 expected below must have been written by the call.
    ULONG size = 99;
    EXPECT_TRUE(PrfQueryProfileSize(hini, "App", "nothing", &size));
    EXPECT_EQ(size, 0u);
    char buffer[8] = "junk";
    ULONG length = sizeof buffer;
    EXPECT_TRUE(PrfQueryProfileData(hini, "App", "nothing", buffer, &length));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(QueryString(hini, "App", "nothing"), ""); // not the default
    // An empty value has no digits, so the integer query gives the default even though the key
    // exists.
    EXPECT_EQ(PrfQueryProfileInt(hini, "App", "nothing", 7), 7);
    PrfCloseProfile(hini);
}

TEST_F(ProfileTest, DeletingKeysAndApplications) {
    HINI hini = PrfOpenProfile(0, "T:\\del.ini");
    ASSERT_NE(hini, 0u);
    for (PCSZ key : {"a", "b", "c"}) {
        ASSERT_TRUE(PrfWriteProfileString(hini, "One", key, "1"));
        ASSERT_TRUE(PrfWriteProfileString(hini, "Two", key, "2"));
    }
    // A null value deletes the key. The next two calls do the same for null data, whatever length
    // is given, and for a null key, which deletes the whole application.
    ASSERT_TRUE(PrfWriteProfileString(hini, "One", "b", nullptr));
    ASSERT_TRUE(PrfWriteProfileData(hini, "One", "c", nullptr, 5));
    ASSERT_TRUE(PrfWriteProfileString(hini, "Two", nullptr, nullptr));
    PrfCloseProfile(hini);

    hini = PrfOpenProfile(0, "T:\\del.ini");
    EXPECT_EQ(QueryString(hini, "One", "a"), "1");
    EXPECT_EQ(QueryString(hini, "One", "b"), "<none>");
    EXPECT_EQ(QueryString(hini, "One", "c"), "<none>");
    EXPECT_EQ(QueryString(hini, "Two", "a"), "<none>");
    // A name list ends each name with a zero and adds one more at the end: "One" takes 3 + 1 + 1 =
    // 5 bytes.
    EXPECT_EQ(QueryData(hini, nullptr, nullptr), std::string("One\0\0", 5));
    EXPECT_EQ(QueryData(hini, "One", nullptr), std::string("a\0\0", 3));
    EXPECT_EQ(QueryData(hini, "Two", nullptr), "<missing>");

    // Deleting the last key removes the application.
    ASSERT_TRUE(PrfWriteProfileString(hini, "One", "a", nullptr));
    // With no names left the list is just its closing zero, one byte long.
    EXPECT_EQ(QueryData(hini, nullptr, nullptr), std::string("\0", 1));
    PrfCloseProfile(hini);
}

TEST_F(ProfileTest, MissingFileOpensEmptyAndIsCreated) {
    ASSERT_FALSE(std::filesystem::exists(HostPath("new.ini")));
    HINI hini = PrfOpenProfile(0, "T:\\new.ini");
    ASSERT_NE(hini, 0u);
    // Opening alone creates the file, before anything is written to it.
    EXPECT_TRUE(std::filesystem::exists(HostPath("new.ini")));
    EXPECT_EQ(QueryString(hini, "Tarvine", "0", ""), "");
    // A null default gives length 0, while the empty default above still counts its zero and gives
    // 1.
    EXPECT_EQ(QueryString(hini, "Tarvine", "Zapp", nullptr), "<zero>");
    EXPECT_EQ(PrfQueryProfileInt(hini, "Tarvine", "Random", 0), 0);
    PrfCloseProfile(hini);

    // A missing file is created, but a missing folder is not.
    EXPECT_EQ(PrfOpenProfile(0, "T:\\no such folder\\new.ini"), 0u);
    EXPECT_EQ(PrfOpenProfile(0, "T:\\"), 0u); // a folder
}

TEST_F(ProfileTest, BrokenFilesFailToOpenAndStayUntouched) {
    // Each text breaks one rule of the format. The strings with a raw zero byte are given their
    // length, since a plain literal would be cut at that zero.
    const std::vector<std::string> broken = {
        "key=value without application\n",
        "[unterminated\nkey=1\n",
        "[]\nkey=1\n",
        "[App]\nline without separator\n",
        "[App]\nbad\\qescape=1\n",
        "[App]\nkey=cut escape\\x4\n",
        "[App]\n=empty key\n",
        // Names the calls could never ask for: a zero byte, escaped or raw.
        "[App]\nk\\x00ey=1\n",
        "[A\\x00pp]\nkey=1\n",
        std::string("[App]\nk\0ey=1\n", 13),
        std::string("\x7f"
                    "ELF\x02\x01\x01\0\0\0\0",
                    11),
    };
    for (size_t i = 0; i < broken.size(); ++i) {
        std::string name = "broken" + std::to_string(i) + ".ini";
        ASSERT_TRUE(WriteHostFile(HostPath(name), broken[i]));
        EXPECT_EQ(PrfOpenProfile(0, ("T:\\" + name).c_str()), 0u) << i;
        // A file that cannot be read must not be emptied or replaced by the attempt to open it.
        EXPECT_EQ(ReadHostFile(HostPath(name)), broken[i]) << i;
    }
    // Hand-edited files with comments, blank lines and CR LF are read.
    ASSERT_TRUE(
        WriteHostFile(HostPath("edited.ini"),
                      "; mine\r\n\r\n[Tarvine]\r\nRandom=1\r\nZapp=C:\\x5C\\\\vorn.exe\r\n"));
    HINI hini = PrfOpenProfile(0, "T:\\edited.ini");
    ASSERT_NE(hini, 0u);
    EXPECT_EQ(PrfQueryProfileInt(hini, "Tarvine", "Random", 0), 1);
    // \x5C and the doubled backslash each stand for one backslash, so two come back.
    EXPECT_EQ(QueryString(hini, "Tarvine", "Zapp"), "C:\\\\vorn.exe");
    PrfCloseProfile(hini);
}

TEST_F(ProfileTest, QueryStringCutsToTheBufferAndCountsTheZero) {
    HINI hini = PrfOpenProfile(0, "T:\\cut.ini");
    ASSERT_TRUE(PrfWriteProfileString(hini, "A", "k", "abcdef"));
    struct Case {
        PCSZ key;
        PCSZ defaultText;
        ULONG size;
        std::string text;
        ULONG result;
    };
    // The result counts the zero: a buffer of 4 takes "abc" and the zero and gives 4. A size of 1
    // leaves room for the zero only. A missing key with a null default gives 0 but still leaves an
    // empty string in the buffer.
    const Case cases[] = {
        {"k", nullptr, 100, "abcdef", 7}, {"k", nullptr, 7, "abcdef", 7},
        {"k", nullptr, 6, "abcde", 6},    {"k", nullptr, 4, "abc", 4},
        {"k", nullptr, 1, "", 1},         {"none", "default", 4, "def", 4},
        {"none", "", 4, "", 1},           {"none", nullptr, 4, "", 0},
    };
    for (const Case& c : cases) {
        char buffer[128];
        // The filler makes every byte that the call wrote visible, including one just behind the
        // given size.
        std::memset(buffer, '#', sizeof buffer);
        ULONG result = PrfQueryProfileString(hini, "A", c.key, c.defaultText, buffer, c.size);
        EXPECT_EQ(result, c.result) << c.key << " " << c.size;
        EXPECT_EQ(std::string(buffer), c.text) << c.key << " " << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
    }
    char untouched = '#';
    // With size 0 not even the final zero may be written.
    EXPECT_EQ(PrfQueryProfileString(hini, "A", "k", nullptr, &untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');

    // Binary data that does not fit: the first bytes, and FALSE.
    ASSERT_TRUE(PrfWriteProfileData(hini, "A", "bin", "0123456789", 10));
    char data[4];
    // Goes in as the room in the buffer and comes back as the number of bytes copied, here 4 of
    // 10.
    ULONG length = sizeof data;
    EXPECT_FALSE(PrfQueryProfileData(hini, "A", "bin", data, &length));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::string(data, 4), "0123");
    PrfCloseProfile(hini);
}

TEST_F(ProfileTest, QueryIntReadsLeadingDigits) {
    HINI hini = PrfOpenProfile(0, "T:\\int.ini");
    // Blanks and a sign may precede the digits, and reading stops at the first other character.
    // Without digits the default 55 is used; values beyond 32 bits stop at the largest or smallest
    // LONG.
    const std::vector<std::pair<std::string, LONG>> cases = {
        {"1", 1},
        {"2", 2},
        {" -7x", -7},
        {"+12", 12},
        {"yes", 55},
        {"-", 55},
        {"", 55},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, expected] : cases) {
        ASSERT_TRUE(PrfWriteProfileString(hini, "I", "v", text.c_str()));
        EXPECT_EQ(PrfQueryProfileInt(hini, "I", "v", 55), expected) << text;
    }
    EXPECT_EQ(PrfQueryProfileInt(hini, "I", "missing", 55), 55);
    PrfCloseProfile(hini);
}

TEST_F(ProfileTest, HandlesShareOneFileAndGoStaleWhenClosed) {
    HINI first = PrfOpenProfile(0, "T:\\shared.ini");
    // Another case for the drive and a slash for the backslash still name the same file, but each
    // open gets its own handle.
    HINI second = PrfOpenProfile(0, "t:/shared.ini");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_NE(first, second);
    ASSERT_TRUE(PrfWriteProfileString(first, "A", "k", "from first"));
    // Visible through the other handle at once, without closing the first.
    EXPECT_EQ(QueryString(second, "A", "k"), "from first");

    ASSERT_TRUE(PrfCloseProfile(first));
    // A second close of the same handle must fail.
    EXPECT_FALSE(PrfCloseProfile(first));
    EXPECT_FALSE(PrfWriteProfileString(first, "A", "k", "stale"));
    // A closed handle gives length 0 and not the default text, so it can be told from a missing
    // key.
    EXPECT_EQ(QueryString(first, "A", "k"), "<zero>");
    HINI third = PrfOpenProfile(0, "T:\\other.ini");
    EXPECT_NE(third, first); // a reused slot gets a new generation
    EXPECT_EQ(QueryString(first, "A", "k"), "<zero>");
    // Closing one handle must leave the others on the same file working.
    EXPECT_EQ(QueryString(second, "A", "k"), "from first");
    // With a null or empty application, or an empty key, a write is refused.
    EXPECT_FALSE(PrfWriteProfileString(second, nullptr, "k", "x"));
    EXPECT_FALSE(PrfWriteProfileString(second, "", "k", "x"));
    EXPECT_FALSE(PrfWriteProfileString(second, "A", "", "x"));
    PrfCloseProfile(second);
    PrfCloseProfile(third);
}

TEST_F(ProfileTest, ChangesByAnotherWriterAreSeen) {
    HINI hini = PrfOpenProfile(0, "T:\\ext.ini");
    ASSERT_TRUE(PrfWriteProfileString(hini, "A", "mine", "1"));
    // Another process rewrites the file (a new file renamed into place).
    ASSERT_TRUE(WriteHostFile(HostPath("ext.new"), "[A]\nmine=1\ntheirs=2\n"));
    std::filesystem::rename(HostPath("ext.new"), HostPath("ext.ini"));
    // The handle was opened before the file was exchanged, so the query has to notice the new
    // contents.
    EXPECT_EQ(QueryString(hini, "A", "theirs"), "2");
    // This write must start from the other writer's file; contents remembered from before would
    // lose the key "theirs".
    ASSERT_TRUE(PrfWriteProfileString(hini, "A", "mine", "3"));
    ProfileApps onDisk;
    ASSERT_TRUE(ParseProfileText(ReadHostFile(HostPath("ext.ini")), onDisk));
    EXPECT_EQ(onDisk["A"]["theirs"], std::string("2\0", 2)); // kept, not overwritten
    EXPECT_EQ(onDisk["A"]["mine"], std::string("3\0", 2));

    // Turned into garbage: reads keep what was read, writes refuse to clobber it.
    ASSERT_TRUE(WriteHostFile(HostPath("ext.new"), "garbage"));
    std::filesystem::rename(HostPath("ext.new"), HostPath("ext.ini"));
    EXPECT_EQ(QueryString(hini, "A", "mine"), "3");
    EXPECT_FALSE(PrfWriteProfileString(hini, "A", "mine", "4"));
    EXPECT_EQ(ReadHostFile(HostPath("ext.ini")), "garbage");
    PrfCloseProfile(hini);
}

TEST_F(ProfileTest, FailedWriteLeavesFileAndContentsAsTheyWere) {
    HINI hini = PrfOpenProfile(0, "T:\\full.ini");
    ASSERT_TRUE(PrfWriteProfileString(hini, "A", "k", "old"));
    std::string before = ReadHostFile(HostPath("full.ini"));

    // A file-size limit makes the write of the temporary file fail midway.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // profile code can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so that it can be raised again. The 5000 characters below do
    // not fit into 1000 bytes.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string big(5000, 'x');
    BOOL written = PrfWriteProfileString(hini, "A", "k", big.c_str());
    // The limit is lifted before any check, so that nothing else the test writes can run into it.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadHostFile(HostPath("full.ini")), before);
    // The failed value must not stay in memory either: the old one is still read.
    EXPECT_EQ(QueryString(hini, "A", "k"), "old");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files += entry.path().filename() != "full.ini";
    EXPECT_EQ(files, 0u) << "a temporary file was left behind";
    PrfCloseProfile(hini);
}

TEST_F(ProfileTest, LinkedProfileStaysALink) {
    std::string elsewhere = MakeTempDir("dotfiles") + "/tarvine.ini";
    ASSERT_TRUE(WriteHostFile(elsewhere, "[A]\nk=old\n"));
    // The link lies on drive T:, but its target is in another folder.
    std::filesystem::create_symlink(elsewhere, HostPath("linked.ini"));
    HINI hini = PrfOpenProfile(0, "T:\\linked.ini");
    ASSERT_NE(hini, 0u);
    ASSERT_TRUE(PrfWriteProfileString(hini, "A", "k", "new"));
    PrfCloseProfile(hini);
    // Renaming a new file over the link would replace it with a plain file, so the write has to go
    // to the target.
    EXPECT_TRUE(std::filesystem::is_symlink(HostPath("linked.ini")));
    ProfileApps apps;
    ASSERT_TRUE(ParseProfileText(ReadHostFile(elsewhere), apps));
    EXPECT_EQ(apps["A"]["k"], std::string("new\0", 4));
}

TEST_F(ProfileTest, ReaderNeverSeesAPartialFile) {
    HINI hini = PrfOpenProfile(0, "T:\\whole.ini");
    // The two values differ in both letter and length, so a cut or mixed file equals neither.
    const std::string values[2] = {std::string(100000, 'a'), std::string(60000, 'b')};
    ASSERT_TRUE(PrfWriteProfileString(hini, "A", "k", values[0].c_str()));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done) {
            ProfileApps apps;
            std::string text = ReadHostFile(HostPath("whole.ini"));
            // Text that does not parse gives an empty value and so counts as bad below.
            std::string value = ParseProfileText(text, apps) ? apps["A"]["k"] : "";
            // Stored strings include their final zero, so it is added for the comparison.
            if (value != values[0] + '\0' && value != values[1] + '\0')
                ++bad;
            ++reads;
        }
    });
    // Starts with values[1], since values[0] is already in the file, and then alternates, so each
    // write changes the contents.
    for (int i = 1; i <= 30; ++i)
        ASSERT_TRUE(PrfWriteProfileString(hini, "A", "k", values[i % 2].c_str()));
    // The writes may finish before the reader has done much; this makes sure that at least 20
    // reads took place.
    while (reads < 20)
        std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    PrfCloseProfile(hini);
}

TEST_F(ProfileTest, ThreadsWriteOneHandleTogether) {
    HINI hini = PrfOpenProfile(0, "T:\\threads.ini");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread writes 25 keys of its own, such as "3.24", through the shared handle, so the
        // threads compete for the file but not for a key.
        threads.emplace_back([hini, t] {
            for (int i = 0; i < 25; ++i) {
                std::string key = std::to_string(t) + "." + std::to_string(i);
                PrfWriteProfileString(hini, "T", key.c_str(), key.c_str());
                char buffer[32];
                PrfQueryProfileString(hini, "T", key.c_str(), "", buffer, sizeof buffer);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    PrfCloseProfile(hini);
    // After reopening all 100 keys must be there; a write based on old contents would have dropped
    // another thread's key.
    hini = PrfOpenProfile(0, "T:\\threads.ini");
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i) {
            std::string key = std::to_string(t) + "." + std::to_string(i);
            EXPECT_EQ(QueryString(hini, "T", key.c_str()), key);
        }
    }
    PrfCloseProfile(hini);
}

TEST(UserProfile, LivesInTheConfigurationDirectory) {
    // XDG_CONFIG_HOME must be set before the test runs.
    std::string path = std::string(getenv("XDG_CONFIG_HOME")) + "/tarvine/os2user.ini";
    EXPECT_EQ(UserProfilePath(), path);
    // A window-position record: binary, with zeros and high bytes.
    const unsigned char record[] = {0x00, 0x01, 0xFF, 0x0A, '=', '[', 0x5C, 0x80, 0x00, 0x7F};
    // The user profile is used through its fixed handle, without opening it first.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Tarvine", "Main", record, sizeof record));
    EXPECT_TRUE(std::filesystem::exists(path));
    // Other users get no permission at all on the file.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
    // Four bytes larger than the record, so the returned length has to be the stored 10 and not
    // the size of the buffer.
    unsigned char back[sizeof record + 4] = {};
    ULONG length = sizeof back;
    // Written through the user handle and read through the system handle: both must reach the same
    // data.
    ASSERT_TRUE(PrfQueryProfileData(HINI_SYSTEMPROFILE, "Tarvine", "Main", back, &length));
    ASSERT_EQ(length, sizeof record);
    EXPECT_EQ(std::memcmp(back, record, sizeof record), 0);
    // The fixed handle is not one that a caller may close.
    EXPECT_FALSE(PrfCloseProfile(HINI_USERPROFILE));

    ProfileApps onDisk;
    ASSERT_TRUE(ParseProfileText(ReadHostFile(path), onDisk));
    // The line feed, the equals sign, the bracket and the zeros in the record must not break the
    // text form of the file.
    EXPECT_EQ(onDisk["Tarvine"]["Main"],
              std::string(reinterpret_cast<const char*>(record), sizeof record));
}

} // namespace
