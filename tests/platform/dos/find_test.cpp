// Directory listings on a temporary drive: attribute rules, case-blind
// wildcards, "." and "..", packed entries and small buffers.
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/dos/find.h"
#include "platform/dos/internal.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

using Names = std::set<std::string>;

// Checks directory listings made with DosFindFirst and DosFindNext, and with FindFirstForWalk,
// against a temporary host tree that FindTest maps as drive D before each of its tests. ListAll
// runs a listing to its end, checks how each buffer is packed and gathers names and attributes in
// a Listed, which NamesOf reduces to a set for comparison. Its rc tells only whether the listing
// started, since the code that ended it is checked inside ListAll. The last test needs no files
// and feeds stored attribute values straight to ParseDosAttrib.
struct Listed {
    APIRET rc{NO_ERROR};
    std::map<std::string, ULONG> entries; // name -> attributes
    // Counts the buffers that came back with entries, not the entries; the last call, which finds
    // nothing more, is left out.
    int calls{0};
};

// Lists a file pattern to its end, checking the packing of every buffer;
// with walkPattern, fileSpec is a directory listed for a tree walk.
Listed ListAll(const std::string& fileSpec, ULONG attributes, ULONG perCall = 50,
               ULONG bufferSize = 16384, HDIR handle = HDIR_CREATE,
               const char* walkPattern = nullptr) {
    Listed result;
    std::vector<BYTE> buffer(bufferSize);
    // Goes in as the most entries wanted and comes back as the number delivered.
    ULONG count = perCall;
    APIRET rc = walkPattern ? FindFirstForWalk(fileSpec.c_str(), walkPattern, &handle, attributes,
                                               buffer.data(), bufferSize, &count)
                            : DosFindFirst(fileSpec.c_str(), &handle, attributes, buffer.data(),
                                           bufferSize, &count, FIL_STANDARD);
    while (rc == NO_ERROR) {
        ++result.calls;
        EXPECT_GE(count, 1u);
        EXPECT_LE(count, perCall);
        ULONG offset = 0;
        for (ULONG i = 0; i < count; ++i) {
            FILEFINDBUF3 entry;
            // Entries have variable length, so the last one may end before a whole FILEFINDBUF3
            // would. The smaller size keeps the copy inside the buffer: with 48 bytes and offset
            // 0, at most 48 are read.
            std::memcpy(&entry, buffer.data() + offset,
                        std::min<std::size_t>(sizeof entry, bufferSize - offset));
            std::string name(entry.achName, entry.cchName);
            // The terminating zero is not counted in cchName, yet it must be there.
            EXPECT_EQ(entry.achName[entry.cchName], '\0');
            result.entries[name] = entry.attrFile;
            // An entry takes its fixed part, the name and one zero byte, rounded up to a multiple
            // of four. A sum of 38 gives (38 + 3) / 4 * 4 = 40, and a sum of 40 stays 40.
            ULONG size = (offsetof(FILEFINDBUF3, achName) + entry.cchName + 1 + 3) / 4 * 4;
            // Each entry but the last holds the distance to its successor; a zero marks the end of
            // the buffer's chain.
            if (i + 1 < count)
                EXPECT_EQ(entry.oNextEntryOffset, size) << name;
            else
                EXPECT_EQ(entry.oNextEntryOffset, 0u) << name;
            offset += size;
        }
        // The sum includes the padding of the last entry, so that has to fit as well.
        EXPECT_LE(offset, bufferSize);
        // The call before overwrote count with what it delivered. Without the reset, a buffer that
        // held one entry would make every later call ask for one only.
        count = perCall;
        rc = DosFindNext(handle, buffer.data(), bufferSize, &count);
    }
    // A listing that gave entries must end with ERROR_NO_MORE_FILES and still has an open handle
    // to close. If the first call failed, nothing is closed.
    if (result.calls > 0) {
        EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
        EXPECT_EQ(DosFindClose(handle), NO_ERROR);
    }
    // The normal end of a listing is turned into NO_ERROR, so a caller sees ERROR_NO_MORE_FILES
    // only when nothing matched at all.
    result.rc = result.calls > 0 ? NO_ERROR : rc;
    return result;
}

// The set drops the attributes and sorts the names, so comparisons do not depend on the order in
// which the host returns them.
Names NamesOf(const Listed& listed) {
    Names names;
    for (const auto& [name, attributes] : listed.entries)
        names.insert(name);
    return names;
}

// Builds the same tree for every test. The root of D has eight entries: six files, Albums and
// .hiddendir. Tests that count entries or compare whole sets depend on this, so a file added here
// changes their expected values.
struct FindTest : testing::Test {
    void SetUp() override {
        d = MakeTempDir("find");
        for (const char* name :
             {"song.MP3", "Other.mp3", "notes.txt", ".hidden.mp3", "readonly.mp3", "README",
              "Albums/a.mp3", "Albums/Inner/b.mp3", ".hiddendir/c.mp3"})
            ASSERT_TRUE(WriteHostFile(d + "/" + name, "data"));
        // Modes are changed after all files are written: once Inner is 0555, an ordinary user
        // could not create b.mp3 in it.
        chmod((d + "/readonly.mp3").c_str(), 0444);
        chmod((d + "/Albums/Inner").c_str(), 0555); // read-only is for files only
        // Only C and D are mapped. FailuresHaveTheirCodes uses Q as a drive that does not exist.
        SetDriveMap({{'C', MakeTempDir("c"), "", ""}, {'D', d, "", ""}});
    }
    // Host path behind drive D's root, for tests that add links, files or extended attributes
    // without going through the DOS calls.
    std::string d;
};

// A plain attribute bit admits a kind of entry besides the normal files, while a MUST_HAVE bit
// drops the entries that lack it. FILE_HIDDEN with MUST_HAVE_HIDDEN thus gives .hidden.mp3 but not
// .hiddendir, which would need FILE_DIRECTORY too. Read-only files need no bit to be listed.
TEST_F(FindTest, AttributesChooseWhatIsListed) {
    // Some rows pin down the pattern rules: "*.*" also takes README, which has no dot, and "*.mp3"
    // in Albums drops Inner, "." and "..", because here the pattern applies to directories as
    // well. The dot entries appear below the root only, and only with FILE_DIRECTORY.
    struct Case {
        std::string fileSpec;
        ULONG attributes;
        Names names;
    } cases[] = {
        {"D:\\*", FILE_NORMAL, {"song.MP3", "Other.mp3", "notes.txt", "readonly.mp3", "README"}},
        {"D:\\*",
         FILE_DIRECTORY,
         {"song.MP3", "Other.mp3", "notes.txt", "readonly.mp3", "README", "Albums"}},
        {"D:\\*",
         FILE_DIRECTORY | FILE_HIDDEN,
         {"song.MP3", "Other.mp3", "notes.txt", "readonly.mp3", "README", "Albums", ".hidden.mp3",
          ".hiddendir"}},
        {"D:\\*", FILE_DIRECTORY | MUST_HAVE_DIRECTORY, {"Albums"}},
        {"D:\\*", FILE_HIDDEN | MUST_HAVE_HIDDEN, {".hidden.mp3"}},
        {"D:\\*", MUST_HAVE_READONLY, {"readonly.mp3"}},
        {"D:\\*.mp3", FILE_NORMAL, {"song.MP3", "Other.mp3", "readonly.mp3"}},
        {"d:/*.MP3", FILE_HIDDEN, {"song.MP3", "Other.mp3", "readonly.mp3", ".hidden.mp3"}},
        {"D:\\S?NG.mp3", FILE_NORMAL, {"song.MP3"}},
        {"D:\\other.MP3", FILE_NORMAL, {"Other.mp3"}},
        {"D:\\*.*", FILE_NORMAL, {"song.MP3", "Other.mp3", "notes.txt", "readonly.mp3", "README"}},
        {"D:\\*E", FILE_NORMAL, {"README"}},
        {"D:\\Albums\\*", FILE_NORMAL, {"a.mp3"}},
        {"D:\\Albums\\*", FILE_DIRECTORY, {".", "..", "a.mp3", "Inner"}},
        {"D:\\Albums\\*.mp3", FILE_DIRECTORY, {"a.mp3"}},
        {"D:\\Albums\\Inner\\*", FILE_DIRECTORY | MUST_HAVE_DIRECTORY, {".", ".."}},
    };
    for (const Case& item : cases) {
        Listed listed = ListAll(item.fileSpec, item.attributes);
        EXPECT_EQ(listed.rc, NO_ERROR) << item.fileSpec;
        // The whole sets are compared, so an entry too many fails just like a missing one.
        EXPECT_EQ(NamesOf(listed), item.names) << item.fileSpec << " " << item.attributes;
    }
    Listed all = ListAll("D:\\*", FILE_DIRECTORY | FILE_HIDDEN);
    EXPECT_EQ(all.entries["readonly.mp3"], FILE_READONLY);
    EXPECT_EQ(all.entries["song.MP3"], FILE_NORMAL);
    EXPECT_EQ(all.entries["Albums"], FILE_DIRECTORY);
    // The leading dot alone makes an entry hidden, and the bit is added to the directory bit.
    EXPECT_EQ(all.entries[".hiddendir"], FILE_DIRECTORY | FILE_HIDDEN);
    Listed dots = ListAll("D:\\Albums\\*", FILE_DIRECTORY);
    EXPECT_EQ(dots.entries["Inner"], FILE_DIRECTORY);
    EXPECT_EQ(dots.entries["."], FILE_DIRECTORY);
    EXPECT_EQ(dots.entries[".."], FILE_DIRECTORY);
}

// In a walk the pattern selects files only; directories pass under any name, but the attributes
// still filter both. A walker can so find all subdirectories and the matching files in one
// listing.
TEST_F(FindTest, AWalkListsSubdirectoriesOfAnyNameAndTheFilesThatMatch) {
    // Links are judged by their target: this one is listed as a directory although its name ends
    // in .jpg.
    std::filesystem::create_directory_symlink(d + "/Albums", d + "/linked.jpg");
    std::filesystem::create_symlink(d + "/song.MP3", d + "/linked song.mp3");
    // The name of the link, not that of its target, meets the pattern, so this one is left out
    // although it leads to song.MP3.
    std::filesystem::create_symlink(d + "/song.MP3", d + "/song link.txt");
    // A link without a target is neither file nor directory and is not listed, although its name
    // matches.
    std::filesystem::create_symlink(d + "/nowhere.mp3", d + "/broken.mp3");
    struct Case {
        std::string directory;
        ULONG attributes;
        Names names;
    } cases[] = {
        {"D:",
         FILE_DIRECTORY,
         {"song.MP3", "Other.mp3", "readonly.mp3", "Albums", "linked.jpg", "linked song.mp3"}},
        {"D:",
         FILE_DIRECTORY | FILE_HIDDEN,
         {"song.MP3", "Other.mp3", "readonly.mp3", "Albums", "linked.jpg", "linked song.mp3",
          ".hidden.mp3", ".hiddendir"}},
        {"D:", FILE_DIRECTORY | MUST_HAVE_DIRECTORY, {"Albums", "linked.jpg"}},
        {"D:Albums", FILE_DIRECTORY, {"a.mp3", "Inner"}}, // no "." and ".."
        {"D:Albums\\Inner", FILE_NORMAL, {"b.mp3"}},
    };
    for (const Case& item : cases) {
        // The middle arguments repeat the defaults, only to reach walkPattern.
        Listed listed = ListAll(item.directory, item.attributes, 50, 16384, HDIR_CREATE, "*.MP3");
        EXPECT_EQ(listed.rc, NO_ERROR) << item.directory;
        EXPECT_EQ(NamesOf(listed), item.names) << item.directory << " " << item.attributes;
    }
    // A walk takes plain files by their type alone: the read-only bit, which
    // only a status read gives, is left to DosFindFirst.
    Listed root = ListAll("D:", FILE_DIRECTORY, 50, 16384, HDIR_CREATE, "*.mp3");
    EXPECT_EQ(root.entries["Albums"], FILE_DIRECTORY);
    EXPECT_EQ(root.entries["readonly.mp3"], FILE_NORMAL);
    EXPECT_EQ(ListAll("D:\\*.mp3", 0).entries["readonly.mp3"], FILE_READONLY);
    // A directory without matches and a missing directory give different codes, so a walker can
    // tell them apart.
    EXPECT_EQ(ListAll("D:Albums\\Inner", FILE_DIRECTORY, 50, 16384, HDIR_CREATE, "*.txt").rc,
              ERROR_NO_MORE_FILES);
    EXPECT_EQ(ListAll("D:missing", FILE_DIRECTORY, 50, 16384, HDIR_CREATE, "*.mp3").rc,
              ERROR_PATH_NOT_FOUND);
}

// The identity belongs to the directory being listed, not to an entry in it, and can be asked for
// only while the handle is open. It must equal what stat gives for the same host directory.
TEST_F(FindTest, AListingTellsTheDeviceAndInodeOfItsDirectory) {
    struct stat host {};
    ASSERT_EQ(stat((d + "/Albums").c_str(), &host), 0);
    std::vector<BYTE> buffer(4096);
    HDIR handle = HDIR_CREATE;
    ULONG count = 10;
    ASSERT_EQ(FindFirstForWalk("D:Albums", "*.mp3", &handle, FILE_DIRECTORY, buffer.data(),
                               static_cast<ULONG>(buffer.size()), &count),
              NO_ERROR);
    FILEIDENTITY identity;
    ASSERT_EQ(QueryFindIdentity(handle, identity), NO_ERROR);
    EXPECT_EQ(identity.device, static_cast<std::uint64_t>(host.st_dev));
    EXPECT_EQ(identity.inode, static_cast<std::uint64_t>(host.st_ino));
    ASSERT_EQ(DosFindClose(handle), NO_ERROR);
    EXPECT_EQ(QueryFindIdentity(handle, identity), ERROR_INVALID_HANDLE);
}

TEST_F(FindTest, ExtendedAttributeSetsHiddenSystemAndArchived) {
    std::filesystem::create_directory(d + "/Archive");
    // The value 0x30 is the directory bit 0x10 plus the archive bit 0x20. Four bytes are stored,
    // without the terminating zero.
    const char archived[] = "0x30";
    // This first write also finds out whether the file system takes user attributes at all. Only a
    // lack of support skips the test; other errors fail it.
    if (setxattr((d + "/Archive").c_str(), "user.DOSATTRIB", archived, 4, 0) != 0) {
        if (errno == ENOTSUP || errno == EOPNOTSUPP)
            GTEST_SKIP() << "no user extended attributes on this file system";
        FAIL() << "setxattr: " << std::strerror(errno);
    }
    // Samba's binary form, level 4 with an empty text: system.
    const char binary[] = "\0\0\4\0\4\0\0\0\1\0\0\0\4\0\0\0";
    ASSERT_TRUE(WriteHostFile(d + "/sys.dat", "x"));
    // The size leaves out the zero that the compiler adds to the literal, so exactly 16 bytes are
    // stored.
    ASSERT_EQ(setxattr((d + "/sys.dat").c_str(), "user.DOSATTRIB", binary, sizeof binary - 1, 0),
              0);
    ASSERT_TRUE(WriteHostFile(d + "/shy.mp3", "x"));
    // The value 0x22 is hidden (0x02) plus archived (0x20), so this file is hidden without a
    // leading dot.
    ASSERT_EQ(setxattr((d + "/shy.mp3").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);

    Listed listed = ListAll("D:\\*", FILE_DIRECTORY);
    EXPECT_EQ(listed.entries["Archive"], FILE_DIRECTORY | FILE_ARCHIVED);
    // Lookups with count add nothing to the map, whereas operator[] would insert the missing name.
    EXPECT_EQ(listed.entries.count("sys.dat"), 0u);
    EXPECT_EQ(listed.entries.count("shy.mp3"), 0u);
    listed = ListAll("D:\\*", FILE_SYSTEM | FILE_HIDDEN);
    EXPECT_EQ(listed.entries["sys.dat"], FILE_SYSTEM);
    EXPECT_EQ(listed.entries["shy.mp3"], FILE_HIDDEN | FILE_ARCHIVED);
    // The file shy.mp3 is archived too, but it is also hidden and FILE_HIDDEN is not given, so
    // only the directory remains.
    EXPECT_EQ(NamesOf(ListAll("D:\\*", FILE_DIRECTORY | MUST_HAVE_ARCHIVED)), Names{"Archive"});
    // A walk reads them too, for directories and for the files that match.
    listed = ListAll("D:", FILE_DIRECTORY, 50, 16384, HDIR_CREATE, "*.mp3");
    EXPECT_EQ(listed.entries["Archive"], FILE_DIRECTORY | FILE_ARCHIVED);
    EXPECT_EQ(listed.entries.count("shy.mp3"), 0u);
    listed = ListAll("D:", FILE_HIDDEN, 50, 16384, HDIR_CREATE, "*.mp3");
    EXPECT_EQ(listed.entries["shy.mp3"], FILE_HIDDEN | FILE_ARCHIVED);
}

TEST_F(FindTest, EntriesArePackedSeveralPerCallAndFitSmallBuffers) {
    Listed once = ListAll("D:\\*", FILE_DIRECTORY | FILE_HIDDEN, 100);
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(once.entries.size(), 8u);
    // Eight entries at three per call come as 3, 3 and 2, hence three calls.
    Listed threes = ListAll("D:\\*", FILE_DIRECTORY | FILE_HIDDEN, 3);
    EXPECT_EQ(threes.calls, 3);
    EXPECT_EQ(threes.entries, once.entries);
    // 48 bytes hold one entry with a short name at a time, whatever is asked.
    Listed small = ListAll("D:\\*", FILE_DIRECTORY | FILE_HIDDEN, 100, 48);
    // An entry that does not fit must be kept for the next call: eight calls with one entry each,
    // and none lost.
    EXPECT_EQ(small.calls, 8);
    EXPECT_EQ(small.entries, once.entries);
    Listed system = ListAll("D:\\*", FILE_DIRECTORY | FILE_HIDDEN, 2, 16384, HDIR_SYSTEM);
    EXPECT_EQ(system.entries, once.entries);

    // Sixteen bytes cannot hold even the first entry. The call then fails instead of returning a
    // part, and sets count to zero.
    BYTE tiny[16];
    HDIR handle = HDIR_CREATE;
    ULONG count = 1;
    EXPECT_EQ(DosFindFirst("D:\\*", &handle, 0, tiny, sizeof tiny, &count, FIL_STANDARD),
              ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(count, 0u);
}

// Since ListAll returns the code of the first call, these are the codes for starting a listing. A
// pattern without matches, a missing directory and an unmapped drive differ, while a file used as
// a directory counts as a missing path.
TEST_F(FindTest, FailuresHaveTheirCodes) {
    EXPECT_EQ(ListAll("D:\\*.xyz", FILE_DIRECTORY).rc, ERROR_NO_MORE_FILES);
    EXPECT_EQ(ListAll("D:\\missing\\*", 0).rc, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(ListAll("D:\\notes.txt\\*", 0).rc, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(ListAll("Q:\\*", 0).rc, ERROR_INVALID_DRIVE);
    BYTE buffer[512];
    ULONG count = 1;
    HDIR handle = HDIR_CREATE;
    EXPECT_EQ(DosFindFirst("D:\\*", &handle, 0, buffer, sizeof buffer, &count, 3),
              ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosFindNext(12345, buffer, sizeof buffer, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFindClose(12345), ERROR_INVALID_HANDLE);
}

TEST_F(FindTest, RelativeSpecificationsUseTheCurrentDirectory) {
    // Drives are numbered from A = 1, so 4 is D.
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("D:\\Albums"), NO_ERROR);
    EXPECT_EQ(NamesOf(ListAll("*.mp3", 0)), Names{"a.mp3"});
    EXPECT_EQ(NamesOf(ListAll("Inner\\*", 0)), Names{"b.mp3"});
    // A drive letter without a backslash means that drive's current directory. Taken from the
    // root, the pattern would find song.MP3 and others instead of a.mp3.
    EXPECT_EQ(NamesOf(ListAll("D:*.MP3", 0)), Names{"a.mp3"});
}

TEST(FindOnRoot, OtherFileSystemsAreNotListed) {
    SetDriveMap({{'C', "/", "", ""}});
    // All three attribute bits are given, so a missing name cannot be due to the attribute rules.
    // Finding "etc" shows that the listing itself worked.
    Names names = NamesOf(ListAll("C:\\*", FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM, 500, 65536));
    EXPECT_EQ(names.count("etc"), 1u);
    EXPECT_EQ(names.count("proc"), 0u); // /proc is a file system of its own
    EXPECT_EQ(names.count("."), 0u);    // no dots at a drive's root
}

} // namespace

namespace {

TEST(DosAttrib, TextAndBinaryFormsAreRead) {
    using namespace std::string_literals;
    // Level 4 as newer Samba writes it: empty text, padding, level twice,
    // padding, valid flags (attribute valid), attribute 0x22.
    std::string level4 =
        "\0\0"s + "\4\0\4\0"s + "\0\0"s + "\x13\0\0\0"s + "\x22\0\0\0"s + std::string(24, '\0');
    std::string level3 = "0x21\0\0"s + "\3\0\3\0"s + "\1\0\0\0"s + "\x21\0\0\0"s;
    // The valid flags are zero here, so the 0x22 after them must not be used and the value is
    // refused.
    std::string level3Invalid = "\0\0"s + "\3\0\3\0"s + "\0\0"s + "\0\0\0\0"s + "\x22\0\0\0"s;
    // Level 1 has no valid flags before its attribute, so 0x04 counts as it stands.
    std::string level1 = "\0\0"s + "\1\0\1\0"s + "\0\0"s + "\x04\0\0\0"s;
    // The refused rows are cut or malformed: ten bytes of level4 end in the middle of its flags,
    // "0x" has no digits, and nine hex digits exceed 32 bits.
    struct Case {
        std::string value;
        bool ok;
        ULONG attributes;
    } cases[] = {
        {"0x20", true, 0x20},
        {"0X2", true, 0x2},
        {"0x20\0"s, true, 0x20},
        {level4, true, 0x22},
        {level3, true, 0x21},
        {level1, true, 0x04},
        {level3Invalid, false, 0},
        {level4.substr(0, 10), false, 0},
        {"\0\0\4\0"s, false, 0},
        {"0x", false, 0},
        {"0x123456789", false, 0},
        {"junk", false, 0},
        {"", false, 0},
    };
    for (const Case& item : cases) {
        ULONG attributes = 0;
        // Some values contain zero bytes, which PrintToString makes visible in the failure
        // message.
        EXPECT_EQ(ParseDosAttrib(item.value, attributes), item.ok)
            << testing::PrintToString(item.value);
        // The output is compared only after success; nothing is required of it when the value is
        // refused.
        if (item.ok) {
            EXPECT_EQ(attributes, item.attributes) << testing::PrintToString(item.value);
        }
    }
}

} // namespace
