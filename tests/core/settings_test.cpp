// The settings profile through a real profile file: the recall list, the
// Random check mark, the engine and playlist paths and the volume survive a
// save and a load; a missing or damaged profile changes nothing it should not.
#include "core/app_state.h"
#include "core/menu_check.h"
#include "core/recall_list.h"
#include "core/settings.h"
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/menu.h"
#include "platform/pm/resources.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_menu.h"
#include "platform/shell/prf.h"
#include "resources/mp3dlg.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The parts of menu 500 the settings touch: "~Random" in "~Options" and the
// nine recall items in "~Recall".
const MenuTemplateItem kOptionsItems[] = {{IDM_RANDOM, "~Random", MIS_TEXT}};
// The templates refer to each other by address and have static storage, so the pointer registered
// in SetUp stays valid for all tests.
const MenuTemplate kOptions{kOptionsItems, std::size(kOptionsItems)};
const MenuTemplateItem kRecallItems[] = {
    {100, "~1. ", MIS_TEXT}, {101, "~2. ", MIS_TEXT}, {102, "~3. ", MIS_TEXT},
    {103, "~4. ", MIS_TEXT}, {104, "~5. ", MIS_TEXT}, {105, "~6. ", MIS_TEXT},
    {106, "~7. ", MIS_TEXT}, {107, "~8. ", MIS_TEXT}, {108, "~9. ", MIS_TEXT},
};
// The item numbers run without a gap, so IDM_RECALL_1 + n is the item labelled n + 1. The tests
// depend on this.
const MenuTemplate kRecall{kRecallItems, std::size(kRecallItems)};
const MenuTemplateItem kMainItems[] = {
    {501, "~Options", MIS_TEXT | MIS_SUBMENU, 0, &kOptions},
    {IDM_RECALL, "~Recall", MIS_TEXT | MIS_SUBMENU, 0, &kRecall},
};
const MenuTemplate kMain{kMainItems, std::size(kMainItems)};

// Runs SaveSettings and LoadSettings against a profile file in a temporary folder. The settings
// live in three places: the menu's check mark and recall items, the recall list box, and appState
// with the volume entry field. A test fills these or the file, saves or loads, and looks at the
// other side; Store and Stored reach the file without going through the settings code.
class SettingsTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        // The template must be registered before WinLoadMenu can find it by its number.
        PmRegisterMenu(ID_MAIN_MENU, &kMain);
        menu = WinLoadMenu(HWND_OBJECT, 0, ID_MAIN_MENU);
        store = WinCreateWindow(HWND_OBJECT, WC_LISTBOX, "", LS_NOADJUSTPOS, 0, 0, 0, 0, 0,
                                HWND_TOP, ID_RECALL_STORE, nullptr, nullptr);
        entry = WinCreateWindow(HWND_OBJECT, WC_ENTRYFIELD, "", 0, 0, 0, 50, 10, 0, HWND_TOP, 215,
                                nullptr, nullptr);
        ASSERT_NE(menu, NULLHANDLE);
        ASSERT_NE(store, NULLHANDLE);
        ASSERT_NE(entry, NULLHANDLE);
        // The reset sets the window handles in appState to zero, so it has to come before the
        // three assignments below.
        ResetAppState();
        appState.popupMenu = menu;
        appState.recallStore = store;
        appState.volumeEntry = entry;
        ClearState();
        dir = MakeTempDir("settings");
        profile = PathFromHost(dir + "/Tarvine.ini");
    }
    void TearDown() override {
        // appState lets go of the handles first. ClearState works with the fixture's own copies,
        // so it still reaches the windows, which must not be destroyed before it.
        ResetAppState();
        ClearState();
        WinDestroyWindow(menu);
        WinDestroyWindow(store);
        WinDestroyWindow(entry);
        PmTest::TearDown();
    }
    // Empties what a load fills but leaves the handles in appState and the profile file alone.
    // Called between a save and a load, it makes sure that the values found afterwards come from
    // the file.
    void ClearState() {
        WinSendMsg(store, LM_DELETEALL, nullptr, nullptr);
        SetMenuItemChecked(menu, IDM_RANDOM, FALSE);
        appState.enginePath[0] = '\0';
        appState.playlistPath.Clear();
        appState.savedVolume.Clear();
        appState.volumeReply.Clear();
        WinSetWindowText(entry, "");
    }
    std::vector<std::string> Recall() const {
        std::vector<std::string> entries;
        LONG n = LONGFROMMR(WinSendMsg(store, LM_QUERYITEMCOUNT, nullptr, nullptr));
        for (LONG i = 0; i < n; ++i) {
            // The room of 300 is larger than the 260 characters to which the settings cut an
            // entry, so a cut seen in a test was not made here.
            char text[300] = {};
            WinSendMsg(store, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), 300),
                       MPFROMP(text));
            entries.push_back(text);
        }
        return entries;
    }
    std::string ItemText(USHORT id) const {
        char text[300] = {};
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, 300), MPFROMP(text));
        return text;
    }
    // A value as stored in the profile file, "<missing>" when absent.
    std::string Stored(PCSZ key) const {
        // The profile is opened anew for each query and closed again, so the answer is what a
        // later program start would find.
        HINI hini = PrfOpenProfile(hab, profile.c_str());
        char text[600] = {};
        // The default text tells an absent key from one that is stored with an empty value.
        PrfQueryProfileString(hini, "Tarvine", key, "<missing>", text, sizeof text);
        PrfCloseProfile(hini);
        return text;
    }
    // Writes the given keys straight into the profile, in the application that Load and Save use.
    // Keys that are not named are left as they are.
    void Store(std::initializer_list<std::pair<PCSZ, PCSZ>> values) const {
        HINI hini = PrfOpenProfile(hab, profile.c_str());
        ASSERT_NE(hini, 0u);
        for (const auto& [key, text] : values)
            ASSERT_TRUE(PrfWriteProfileString(hini, "Tarvine", key, text));
        PrfCloseProfile(hini);
    }
    void Load() { LoadSettings(menu, profile.c_str(), "Tarvine"); }
    void Save() { SaveSettings(menu, profile.c_str(), "Tarvine"); }

    HWND menu{0};
    HWND store{0};
    HWND entry{0};
    std::string dir;
    std::string profile;
};

TEST_F(SettingsTest, EverySettingSurvivesASaveAndALoad) {
    // Each added song goes to the front, so the last one is stored under "0" and the first under
    // "2".
    for (PCSZ song : {"C:\\MUSIC\\a.mp3", "http://radio.example:8000/#Station", "C:\\MUSIC\\c.mp3"})
        AddToRecall(song);
    SetMenuItemChecked(menu, IDM_RANDOM, TRUE);
    std::snprintf(appState.enginePath, sizeof appState.enginePath, "C:\\TOOLS\\vorn.exe");
    appState.playlistPath.Set("C:\\LISTS\\mine.lst");
    // The two volumes differ on purpose: the 55 found in the file shows that the engine's reply
    // wins over the value saved earlier.
    appState.savedVolume.Set("40");
    appState.volumeReply.Set("55");
    Save();

    EXPECT_EQ(Stored("0"), "C:\\MUSIC\\c.mp3");
    EXPECT_EQ(Stored("1"), "http://radio.example:8000/#Station");
    EXPECT_EQ(Stored("2"), "C:\\MUSIC\\a.mp3");
    // The places without a song are written too, as empty values, so an old song cannot remain
    // there.
    for (PCSZ key : {"3", "4", "5", "6", "7", "8"})
        EXPECT_EQ(Stored(key), "") << key;
    EXPECT_EQ(Stored("Random"), "1");
    EXPECT_EQ(Stored("Zapp"), "C:\\TOOLS\\vorn.exe");
    EXPECT_EQ(Stored("Mp3List"), "C:\\LISTS\\mine.lst");
    EXPECT_EQ(Stored("Volume"), "55"); // the engine's last reply

    // Without this step the values from before the save would still be in place, and the checks
    // would pass even if the load did nothing.
    ClearState();
    Load();
    // The six empty values arrive as a single empty entry, because an entry that is already in the
    // list is not added again.
    EXPECT_EQ(Recall(),
              (std::vector<std::string>{"C:\\MUSIC\\c.mp3", "http://radio.example:8000/#Station",
                                        "C:\\MUSIC\\a.mp3", ""}));
    // A recall item keeps its number and mnemonic and gets the entry behind them; an item without
    // a song keeps the bare "~4. ".
    EXPECT_EQ(ItemText(IDM_RECALL_1), "~1. C:\\MUSIC\\c.mp3");
    EXPECT_EQ(ItemText(IDM_RECALL_1 + 2), "~3. C:\\MUSIC\\a.mp3");
    EXPECT_EQ(ItemText(IDM_RECALL_1 + 3), "~4. ");
    EXPECT_EQ(ItemText(IDM_RECALL_1 + 8), "~9. ");
    EXPECT_TRUE(IsMenuItemChecked(menu, IDM_RANDOM));
    EXPECT_STREQ(appState.enginePath, "C:\\TOOLS\\vorn.exe");
    EXPECT_EQ(appState.playlistPath.Get(), "C:\\LISTS\\mine.lst");
    EXPECT_EQ(appState.savedVolume.Get(), "55");
    // The percent sign is added for display only; savedVolume holds the bare number.
    EXPECT_EQ(TestWindowText(entry), "55%");
}

// Loading can set the check mark but never clears it: a stored "0" leaves a checked item checked,
// as do "2" and "yes". Only saving writes the state both ways, as "1" or "0".
TEST_F(SettingsTest, RandomIsSwitchedOnOnlyByOneAndSavedAsTheCheckMark) {
    struct Case {
        PCSZ stored;
        BOOL before;
        BOOL after;
    };
    for (const Case& c : {Case{"1", FALSE, TRUE}, Case{"1", TRUE, TRUE}, Case{"0", TRUE, TRUE},
                          Case{"0", FALSE, FALSE}, Case{"2", FALSE, FALSE}, Case{"2", TRUE, TRUE},
                          Case{"yes", FALSE, FALSE}, Case{"yes", TRUE, TRUE}}) {
        // The key and the check mark are both set anew in each round, so no case depends on the
        // one before.
        Store({{"Random", c.stored}});
        SetMenuItemChecked(menu, IDM_RANDOM, c.before);
        Load();
        EXPECT_EQ(IsMenuItemChecked(menu, IDM_RANDOM), c.after) << c.stored << " " << c.before;
    }
    SetMenuItemChecked(menu, IDM_RANDOM, FALSE);
    Save();
    EXPECT_EQ(Stored("Random"), "0");
    SetMenuItemChecked(menu, IDM_RANDOM, TRUE);
    Save();
    EXPECT_EQ(Stored("Random"), "1");
}

TEST_F(SettingsTest, AMissingProfileLeavesOneEmptyRecallEntryAndEmptySettings) {
    SetMenuItemChecked(menu, IDM_RANDOM, TRUE); // start-up's first-run switch
    Load();
    // The nine absent keys are read as empty texts, and these make one entry between them.
    EXPECT_EQ(Recall(), std::vector<std::string>{""});
    EXPECT_TRUE(IsMenuItemChecked(menu, IDM_RANDOM));
    EXPECT_STREQ(appState.enginePath, "");
    EXPECT_EQ(appState.playlistPath.Get(), "");
    EXPECT_EQ(appState.savedVolume.Get(), "");
    // The sign is added to the empty volume too. This tells a missing profile from a damaged one,
    // which leaves the field untouched.
    EXPECT_EQ(TestWindowText(entry), "%");
}

// The first line is no valid profile line, and that rejects the whole file, including the Zapp
// line that could be read by itself. The recall list stays without even the empty entry that a
// missing profile gives.
TEST_F(SettingsTest, ADamagedProfileIsNeitherReadNorOverwritten) {
    const std::string damaged = "this is not a profile\n[Tarvine]\nZapp=C:\\x\n";
    ASSERT_TRUE(WriteHostFile(dir + "/Tarvine.ini", damaged));
    SetMenuItemChecked(menu, IDM_RANDOM, TRUE);
    Load();
    EXPECT_TRUE(Recall().empty());
    EXPECT_TRUE(IsMenuItemChecked(menu, IDM_RANDOM));
    EXPECT_STREQ(appState.enginePath, "");
    EXPECT_EQ(TestWindowText(entry), "");

    // The path gives Save something new to write; an unchanged file then proves that it held back.
    std::snprintf(appState.enginePath, sizeof appState.enginePath, "C:\\vorn.exe");
    Save();
    EXPECT_EQ(ReadHostFile(dir + "/Tarvine.ini"), damaged);
}

TEST_F(SettingsTest, ASongStoredTwiceIsRecalledOnceAndLongValuesAreCut) {
    // The path has 403 characters, of which 260 are kept. The volume has 24 digits, of which 19
    // are kept.
    std::string longPath = "C:\\" + std::string(400, 'p');
    Store({{"0", "C:\\a.mp3"},
           {"1", "C:\\b.mp3"},
           {"3", "C:\\a.mp3"},
           {"Zapp", longPath.c_str()},
           {"Volume", "123456789012345678901234"}});
    Load();
    // The song under "3" repeats the one under "0" and is dropped, and the first one keeps its
    // place. The absent keys add the one empty entry at the end.
    EXPECT_EQ(Recall(), (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3", ""}));
    EXPECT_EQ(std::string(appState.enginePath), longPath.substr(0, 260));
    EXPECT_EQ(appState.savedVolume.Get(), "1234567890123456789");
}

// No reply was set, yet the save must not replace the stored volume with an empty one. Afterwards
// the reply holds the 70 that only the profile supplied.
TEST_F(SettingsTest, TheVolumeReadAtStartIsWrittenBackWhenTheEngineNeverAnswered) {
    Store({{"Volume", "70"}});
    Load();
    Save();
    EXPECT_EQ(Stored("Volume"), "70");
    EXPECT_EQ(appState.volumeReply.Get(), "70");
}

// Eleven songs go in, so song1 and song2 fall out at the end and song11 to song3 remain.
TEST_F(SettingsTest, TheRecallListKeepsNineNewestFirst) {
    for (int i = 1; i <= 11; ++i)
        AddToRecall(("song" + std::to_string(i)).c_str());
    // This song is already in the list, so it moves to the front, the list stays at nine and song3
    // keeps the last place.
    AddToRecall("song5");
    std::vector<std::string> expected{"song5", "song11", "song10", "song9", "song8",
                                      "song7", "song6",  "song4",  "song3"};
    EXPECT_EQ(Recall(), expected);
    EXPECT_EQ(ItemText(IDM_RECALL_1 + 8), "~9. song3");
    Save();
    EXPECT_EQ(Stored("8"), "song3");
}

// Damaged profile texts: nothing of them is read, and saving leaves the file
// as it was for the user to mend.
TEST_F(SettingsTest, DamagedProfileTextsAreNeitherReadNorOverwritten) {
    using namespace std::string_literals;
    // The first two texts contain zero bytes. The s suffix keeps them, while a plain literal would
    // end at the first zero when it is turned into a string.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"binary garbage", "\xff\xfe\x00\x01\n\x80\x81[\n"s},
        {"zero byte in a key", "[Tarvine]\nZa\0pp=C:\\x\n"s},
        {"unclosed application", "[Tarvine\n0=C:\\a.mp3\n"},
        {"bad escape", "[Tarvine]\n0=C:\\x4"},
        {"CR line ends", "[Tarvine]\r0=C:\\a.mp3\rZapp=C:\\x\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before left a path in enginePath, and the check after the load would find it.
        ClearState();
        ASSERT_TRUE(WriteHostFile(dir + "/Tarvine.ini", c.text));
        Load();
        EXPECT_TRUE(Recall().empty()) << Recall().size();
        EXPECT_STREQ(appState.enginePath, "");
        std::snprintf(appState.enginePath, sizeof appState.enginePath, "C:\\vorn.exe");
        Save();
        // The comparison covers the bytes of the whole file, so a rewrite that only tidies it
        // would fail as well.
        EXPECT_EQ(ReadHostFile(dir + "/Tarvine.ini"), c.text);
    }
}

// A directory or a FIFO in the profile's place is no profile: no wait for a
// writer, nothing read, nothing replaced.
TEST_F(SettingsTest, ADirectoryOrAFifoInThePlaceOfTheProfileIsLeftAlone) {
    std::string host = dir + "/Tarvine.ini";
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "directory");
        // Takes away the directory of the first round so that the FIFO can have its name; in the
        // first round there is nothing to remove.
        std::filesystem::remove_all(host);
        ASSERT_EQ(fifo ? ::mkfifo(host.c_str(), 0600) : ::mkdir(host.c_str(), 0700), 0);
        ClearState();
        // Opening a FIFO for reading normally waits for a writer. None comes here, so a load that
        // waits would hang the test.
        Load();
        EXPECT_TRUE(Recall().empty());
        std::snprintf(appState.enginePath, sizeof appState.enginePath, "C:\\vorn.exe");
        Save();
        // The object must still be of the kind that was made: a save that puts a regular file in
        // its place fails both checks.
        EXPECT_EQ(std::filesystem::is_fifo(host), fifo);
        EXPECT_EQ(std::filesystem::is_directory(host), !fifo);
    }
}

// Over-long values that parse are cut to their rooms; recall items stay one
// entry each.
TEST_F(SettingsTest, OverLongEntriesAreCutToTheirRooms) {
    // Far longer than any of the rooms, so the tests see the cut at the settings' own limits.
    std::string huge(100000, 'q');
    Store({{"0", ("C:\\" + huge).c_str()},
           {"1", huge.c_str()},
           {"Mp3List", huge.c_str()},
           {"Volume", huge.c_str()}});
    Load();
    // The limit covers the whole entry: the first keeps "C:\" and 257 letters, the second 260
    // letters. The two still differ, so both stay.
    EXPECT_EQ(Recall(),
              (std::vector<std::string>{("C:\\" + huge).substr(0, 260), huge.substr(0, 260), ""}));
    EXPECT_EQ(appState.playlistPath.Get(), huge.substr(0, 260));
    // The volume is cut as text and not checked for digits.
    EXPECT_EQ(appState.savedVolume.Get(), huge.substr(0, 19));
}

} // namespace
