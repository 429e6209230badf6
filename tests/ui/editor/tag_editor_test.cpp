// The tag editor through the test desktop on real MP3 files: a new tag
// appended and replaced, fields cut and padded, the genre lookups, the file
// name split into Artist and Title, the Year filter, Undo and Flag FixMe,
// Delete of the file the dialog was opened with, and a tag that reads back.
#include "core/text_helpers.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/testdesk_controls.h"
#include "platform/pm/testdesk_menu.h"
#include "tags/tag_reader.h"
#include "tests/ui/editor/editor_fixture.h"

#include <sys/stat.h>

#include <optional>

namespace {

using Tag = TagRecipe;

// Each test puts a song on disk, gives RunEditor a callback that works the dialog while it is
// open, and checks the result, the message boxes or the file's bytes afterwards. The callback
// copies what it reads into locals captured by reference, because the controls can be asked only
// while the dialog is up. The fixture lends the folder d and the sound bytes in audio, so a file's
// expected content is audio, followed by 128 tag bytes where there is a tag.
class TagEditorTest : public EditorTest {};

// The genre list's index of a name, as the user finds it in the list.
LONG GenreIndex(HWND dialog, const std::string& name) {
    // The list inside the combo box is a window of its own, and the LM_ messages below go to that
    // window, not to the combo.
    HWND list = TestComboList(WinWindowFromID(dialog, ID_TAG_GENRE));
    LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (LONG i = 0; i < count; ++i) {
        // The size sent with the query limits the copy to this buffer, so a name of 64 characters
        // or more could not match.
        char text[64] = {};
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text),
                   MPFROMP(text));
        // The comparison is exact, case included, and the first match wins.
        if (name == text)
            return i;
    }
    // A missing name gives -1. Callers pass it straight to TestPickComboItem and assert on that
    // call's result.
    return -1;
}

// The dialog runs twice on one file. The first Apply must add 128 bytes, the second must leave the
// length alone and change nothing but the album.
TEST_F(TagEditorTest, AFileWithoutATagGetsOneAndApplyingAgainKeepsTheLength) {
    std::string host = Song(d, "song.mp3");
    std::string path = Os2(host);
    // Set before the dialog opens, because the expected window title ends in this path's last
    // part, without the folder.
    appState.playlistPath.Set("D:\\lists\\Favourites.lst");
    // Five characters more than the 30-byte title field holds, so the tag must keep "A Title Of
    // Thirty Five Charact" and drop the rest.
    const std::string longTitle = "A Title Of Thirty Five Characters!!";
    ASSERT_EQ(longTitle.size(), 35u);

    std::vector<std::string> shown;
    std::string title, group, genre;
    LONG genreCount = 0;
    char buffer[CCHMAXPATH];
    ULONG result = RunEditor(
        buffer, path, {[&](HWND dialog) {
            title = TestWindowText(dialog);
            group = Text(dialog, ID_TAG_FILE_GROUP);
            // The order of these ids is the order of the expected vector: first the path, then six
            // empty texts for a file that has no tag.
            for (ULONG id : {ID_TAG_FILE, ID_TAG_TITLE, ID_TAG_ARTIST, ID_TAG_ALBUM, ID_TAG_YEAR,
                             ID_TAG_COMMENT, ID_TAG_GENRE})
                shown.push_back(Text(dialog, id));
            genreCount = LONGFROMMR(WinSendMsg(TestComboList(WinWindowFromID(dialog, ID_TAG_GENRE)),
                                               LM_QUERYITEMCOUNT, nullptr, nullptr));
            Type(dialog, ID_TAG_TITLE, longTitle);
            // The blanks are there on purpose: the tag must hold "Some Band", with the outer
            // blanks gone and the inner run of three reduced to one.
            Type(dialog, ID_TAG_ARTIST, "  Some   Band ");
            Type(dialog, ID_TAG_ALBUM, "Abc");
            Type(dialog, ID_TAG_YEAR, "2004");
            Type(dialog, ID_TAG_COMMENT, "Nice");
            // A failed ASSERT in a callback leaves only the lambda, not the test. Apply would then
            // not be pressed, and the checks after RunEditor still run.
            ASSERT_TRUE(TestPickComboItem(WinWindowFromID(dialog, ID_TAG_GENRE),
                                          GenreIndex(dialog, "Rock")));
            TestPump();
            genre = Text(dialog, ID_TAG_GENRE);
            Press(dialog, ID_TAG_APPLY);
        }});
    EXPECT_EQ(result, DID_TAG_APPLIED);
    EXPECT_EQ(std::string(buffer), path); // untouched
    EXPECT_EQ(title, "ID3v1 Info - Playlist Filename - Favourites.lst");
    // The group text was read before Apply, so it gives the size of the sound alone, without the
    // 128 tag bytes.
    EXPECT_EQ(group, "File: " + GroupThousands(audio.size()));
    EXPECT_EQ(shown, (std::vector<std::string>{path, "", "", "", "", "", ""}));
    // 149 rows are enough for genre bytes 0 to 148. The genre test below expects "SynthPop" for
    // 147 and an empty text for 148.
    EXPECT_EQ(genreCount, 149);
    EXPECT_EQ(genre, "Rock");

    std::string bytes = ReadHostFile(host);
    // This must hold before the substr calls below, which throw when their start lies past the end
    // of the string.
    ASSERT_EQ(bytes.size(), audio.size() + 128);
    EXPECT_EQ(bytes.substr(0, audio.size()), audio); // the sound is untouched
    // 17 is the genre byte of "Rock", and the last argument makes the recipe fill short texts with
    // blanks.
    std::string expected = TagBytes(Tag(longTitle, "Some Band", "Abc", "2004", "Nice", 17, ' '));
    EXPECT_EQ(bytes.substr(audio.size()), expected);
    // This check and the next take the bytes by offset instead of through TagBytes, so a mistake
    // in that helper cannot hide one in the editor. After the three letters "TAG" the title starts
    // at 3, the artist at 33 and the album at 63.
    EXPECT_EQ(bytes.substr(audio.size() + 3, 30), longTitle.substr(0, 30));
    EXPECT_EQ(bytes.substr(audio.size() + 63, 30), "Abc" + std::string(27, ' '));

    // What Tarvine wrote, Tarvine reads: the texts come back (blank-padded).
    std::optional<TagFields> tag = ReadTagFields(path.c_str());
    // The checks below dereference the optional, so the test must stop here if no tag was found.
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->title, longTitle.substr(0, 30));
    // Nine letters and 21 blanks make the full 30 bytes: this reader hands the padding on. The
    // year has exactly four characters and so shows none.
    EXPECT_EQ(tag->artist, "Some Band" + std::string(21, ' '));
    EXPECT_EQ(tag->album, "Abc" + std::string(27, ' '));
    EXPECT_EQ(tag->year, "2004");
    EXPECT_EQ(tag->comment, "Nice" + std::string(26, ' '));
    EXPECT_EQ(tag->genreNumber, "17");

    // Opened again the fields show the tag; applying replaces it in place.
    shown.clear();
    // The fields must show "Some Band" and "Abc" without the padding that ReadTagFields returned
    // for the same bytes, so the dialog is where trailing blanks go away.
    result = RunEditor(buffer, path, {[&](HWND dialog) {
                           for (ULONG id : {ID_TAG_TITLE, ID_TAG_ARTIST, ID_TAG_ALBUM, ID_TAG_YEAR,
                                            ID_TAG_COMMENT, ID_TAG_GENRE})
                               shown.push_back(Text(dialog, id));
                           // Only the album is typed. The other texts and the genre go from the
                           // file into the fields and back, so the comparison below also proves
                           // that this round trip loses nothing.
                           Type(dialog, ID_TAG_ALBUM, "Second");
                           Press(dialog, ID_TAG_APPLY);
                       }});
    EXPECT_EQ(result, DID_TAG_APPLIED);
    EXPECT_EQ(shown, (std::vector<std::string>{longTitle.substr(0, 30), "Some Band", "Abc", "2004",
                                               "Nice", "Rock"}));
    bytes = ReadHostFile(host);
    ASSERT_EQ(bytes.size(), audio.size() + 128);
    EXPECT_EQ(bytes.substr(audio.size()),
              TagBytes(Tag(longTitle, "Some Band", "Second", "2004", "Nice", 17, ' ')));
    // The log covers both runs: neither appending nor replacing a tag may bring up a message box.
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

// One visit to the dialog collects all the findings, and the checks follow once it has closed, so
// a wrong one does not keep the others from being looked at.
TEST_F(TagEditorTest, OpeningTrimsTheSystemMenuGrabsTheTitleBarAndGivesFieldsTheirMenus) {
    std::string host = Song(d, "open.mp3");
    std::vector<USHORT> systemItems;
    bool openHand = false, centred = false;
    std::vector<std::pair<ULONG, ULONG>> menus; // field, menu id shown
    char buffer[CCHMAXPATH];
    RunEditor(buffer, Os2(host), {[&](HWND dialog) {
                  // The system menu window is a bar, and its commands are in the submenu of a bar
                  // item, hence the two nested loops.
                  for (const TestMenuItem& bar :
                       TestMenuItems(WinWindowFromID(dialog, FID_SYSMENU)))
                      if (bar.submenu)
                          for (const TestMenuItem& item : TestMenuItems(bar.submenu))
                              if (item.id) // not a separator
                                  systemItems.push_back(item.id);
                  SWP pos;
                  WinQueryWindowPos(dialog, &pos);
                  // The same integer halving is expected on both axes: a dialog 400 wide on a
                  // screen 1024 wide must stand at x = 312.
                  centred = pos.x == (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - pos.cx) / 2 &&
                            pos.y == (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - pos.cy) / 2;
                  // Cleared so that only pointers set by the move over the title bar are counted.
                  TestClearLogs();
                  TestMouseMove(WinWindowFromID(dialog, FID_TITLEBAR), 40, 5);
                  TestPump();
                  // One open hand anywhere in the log is enough; pointers set before or after it
                  // do not matter.
                  for (const PointerRecord& r : TestPointerLog())
                      openHand |= r.resourceId == ID_POINTER_OPEN_HAND;
                  for (ULONG id : {ID_TAG_FILE, ID_TAG_TITLE, ID_TAG_YEAR, ID_TAG_COMMENT}) {
                      HWND field = WinWindowFromID(dialog, id);
                      RECTL r;
                      WinQueryWindowRect(field, &r);
                      // Window rectangles start at 0,0 in the lower left corner, so half of xRight
                      // and yTop is the middle of the field. The last argument is the mouse
                      // button, here button 2.
                      TestClick(field, r.xRight / 2, r.yTop / 2, 2);
                      HWND menu = TestOpenMenu();
                      // A field without a menu is recorded as 0 and shows up as a wrong pair in
                      // the comparison, while the remaining fields are still tried.
                      menus.emplace_back(id, menu ? WinQueryWindowUShort(menu, QWS_ID) : 0);
                      // The menu must be closed before the next field, or TestOpenMenu could find
                      // this one again.
                      TestMenuPressKey(VK_ESC);
                      TestPump();
                  }
                  Press(dialog, DID_CANCEL);
              }});
    // The vectors are compared whole, so an extra command or another order fails as well.
    EXPECT_EQ(systemItems, (std::vector<USHORT>{SC_MOVE, SC_CLOSE}));
    EXPECT_TRUE(centred);
    EXPECT_TRUE(openHand);
    EXPECT_EQ(menus, (std::vector<std::pair<ULONG, ULONG>>{{ID_TAG_FILE, ID_READONLY_FIELD_MENU},
                                                           {ID_TAG_TITLE, ID_EDIT_FIELD_MENU},
                                                           {ID_TAG_YEAR, ID_EDIT_FIELD_MENU},
                                                           {ID_TAG_COMMENT, ID_EDIT_FIELD_MENU}}));
}

// Each case plants a genre byte, reads what the dialog shows for it, applies without touching
// anything and looks at the byte that was written.
TEST_F(TagEditorTest, GenreBytesShowTheirNameOrNothing) {
    struct Case {
        unsigned char byte;
        const char* shown;
        unsigned char written; // by Apply of what is shown
    };
    // 0 and 147 are the ends of the named range, and 148 stands for an empty genre and keeps its
    // value. Anything above shows as empty too and is therefore written as 148: a file with 255
    // shows "" and ends in 148 after Apply.
    const Case cases[] = {
        {12, "Other", 12}, {17, "Rock", 17}, {0, "Blues", 0}, {147, "SynthPop", 147},
        {148, "", 148},    {149, "", 148},   {200, "", 148},  {255, "", 148},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; an unsigned char would come out as a character.
        SCOPED_TRACE(static_cast<int>(c.byte));
        // The file is made anew for each case, since the Apply of the case before has changed its
        // last byte.
        std::string host = Song(d, "genre.mp3", TagBytes(Tag("T", "A", "", "", "", c.byte)));
        // Four cases expect an empty text, so the start value must be something else, or a
        // callback that never read the field would pass.
        std::string shown = "unread";
        char buffer[CCHMAXPATH];
        ULONG result = RunEditor(buffer, Os2(host), {[&](HWND dialog) {
                                     shown = Text(dialog, ID_TAG_GENRE);
                                     Press(dialog, ID_TAG_APPLY);
                                 }});
        EXPECT_EQ(result, DID_TAG_APPLIED);
        EXPECT_EQ(shown, c.shown);
        std::string bytes = ReadHostFile(host);
        ASSERT_EQ(bytes.size(), audio.size() + 128);
        // The genre is the last of the 128 bytes. Without the cast, a signed char would turn 148
        // into -108 and the comparison would fail.
        EXPECT_EQ(static_cast<unsigned char>(bytes.back()), c.written);
    }
}

// The texts are read between the button press and Cancel, so the test sees what the split puts
// into the fields, while the file must keep its old tag.
TEST_F(TagEditorTest, FileNameGivesArtistAndTitle) {
    struct Case {
        const char* name;
        const char* artist;
        const char* title;
    };
    // The split is at dashes, with or without blanks around them: "Jean-Michel Jarre - Oxygene"
    // breaks after "Jean", the second piece ends at the next dash, and "Oxygene" is dropped.
    // Dashes in front are skipped and a run of them counts as one, so "--Lead -- Trail--" gives
    // "Lead" and "Trail". Blanks at the ends of a piece go. Only the last dot starts the
    // extension, so "A.B" stays whole.
    const Case cases[] = {
        {"Some Band - Some Song.mp3", "Some Band", "Some Song"},
        {"Band - Song - Live.mp3", "Band", "Song"},
        {"Jean-Michel Jarre - Oxygene.mp3", "Jean", "Michel Jarre"},
        {"track01.mp3", "track01", ""},
        {"--Lead -- Trail--.mp3", "Lead", "Trail"},
        {"---.mp3", "", ""},
        {"A.B - C.mp3", "A.B", "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old tag's texts are replaced, also by empty pieces.
        std::string host = Song(d, c.name, TagBytes(Tag("Old Title", "Old Artist")));
        std::string artist = "unread", title = "unread";
        char buffer[CCHMAXPATH];
        ULONG result = RunEditor(buffer, Os2(host), {[&](HWND dialog) {
                                     Press(dialog, ID_TAG_NAME_TO_TAG);
                                     artist = Text(dialog, ID_TAG_ARTIST);
                                     title = Text(dialog, ID_TAG_TITLE);
                                     Press(dialog, DID_CANCEL);
                                 }});
        // A cancelled dialog returns 0, which tells the caller that neither Apply nor Delete took
        // place.
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(artist, c.artist);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(ReadHostFile(host).substr(audio.size()),
                  TagBytes(Tag("Old Title", "Old Artist"))); // nothing written
    }
}

// The steps build on each other: the field goes from "198" through "19" to empty and then "x1",
// and the alarm log grows along the way and is not cleared in between.
TEST_F(TagEditorTest, YearTakesDigitsOnlyFromTheKeyboard) {
    std::string host = Song(d, "year.mp3");
    std::string typed, afterSpace, afterBackspace, pasted;
    std::vector<AlarmRecord> alarmsTyped, alarmsAfterSpace;
    bool yearFits = false;
    char buffer[CCHMAXPATH];
    RunEditor(buffer, Os2(host), {[&](HWND dialog) {
                  HWND year = WinWindowFromID(dialog, ID_TAG_YEAR);
                  // Four digits fit the field in its own font.
                  HPS hps = WinGetPS(year);
                  POINTL box[TXTBOX_COUNT] = {};
                  GpiQueryTextBox(hps, 4, "2004", TXTBOX_COUNT, box);
                  WinReleasePS(hps);
                  RECTL area;
                  WinQueryWindowRect(year, &area);
                  // The TXTBOX_CONCAT point is where a following character would begin, so its x
                  // is the width of the four digits. It must be above 0, because a failed query
                  // would leave the zeros in place, and 2 pels must remain free.
                  yearFits = box[TXTBOX_CONCAT].x > 0 && box[TXTBOX_CONCAT].x + 2 <= area.xRight;
                  TestClearLogs();
                  // The digits pass and the "a" is refused with one alarm, so "198" remains. The
                  // "8" proves that typing goes on after a refusal.
                  ASSERT_TRUE(TestType(year, "19a8"));
                  TestPump();
                  typed = Text(dialog, ID_TAG_YEAR);
                  alarmsTyped = TestAlarmLog();
                  ASSERT_TRUE(TestType(year, " "));
                  TestPump();
                  afterSpace = Text(dialog, ID_TAG_YEAR);
                  // The log still holds the alarm for the "a", so two entries are expected here
                  // for one refused blank.
                  alarmsAfterSpace = TestAlarmLog();
                  // Backspace also arrives as a key and must get past the digit filter: "198"
                  // becomes "19".
                  TestPressKey(year, VK_BACKSPACE);
                  TestPump();
                  afterBackspace = Text(dialog, ID_TAG_YEAR);
                  // Pasted through the context menu: not filtered.
                  TestPressKey(year, VK_BACKSPACE);
                  // With the backspace before it, this empties the field, so that the pasted text
                  // stands alone.
                  TestPressKey(year, VK_BACKSPACE);
                  ASSERT_TRUE(TestSetClipboardText("x1"));
                  RECTL r;
                  WinQueryWindowRect(year, &r);
                  TestClick(year, r.xRight / 2, r.yTop / 2, 2);
                  HWND menu = TestOpenMenu();
                  ASSERT_NE(menu, NULLHANDLE);
                  ASSERT_TRUE(TestPickMenuItem(menu, IDM_EDIT_PASTE));
                  TestPump();
                  pasted = Text(dialog, ID_TAG_YEAR);
                  Press(dialog, DID_CANCEL);
              }});
    EXPECT_TRUE(yearFits);
    EXPECT_EQ(typed, "198");
    // Asserted, because the next line reads the first element.
    ASSERT_EQ(alarmsTyped.size(), 1u);
    EXPECT_EQ(alarmsTyped[0].style, WA_WARNING);
    EXPECT_EQ(afterSpace, "198");
    EXPECT_EQ(alarmsAfterSpace.size(), 2u);
    EXPECT_EQ(afterBackspace, "19");
    EXPECT_EQ(pasted, "x1");
    // Still two: neither the backspaces nor the pasted "x" sounded an alarm.
    EXPECT_EQ(TestAlarmLog().size(), 2u);
    EXPECT_EQ(ReadHostFile(host), audio); // cancelled: no tag
}

TEST_F(TagEditorTest, UndoBringsBackTheFileAndCancelWritesNothing) {
    // 13 is the genre byte shown as "Pop", and the texts are padded with blanks, which must not
    // appear in the fields after Undo.
    const std::string tag = TagBytes(Tag("Title", "Artist", "Album", "1999", "Note", 13, ' '));
    std::string host = Song(d, "undo.mp3", tag);
    std::string path = Os2(host);
    std::vector<std::string> edited, undone;
    // The texts are appended and never cleared here, so a vector that is used again must be
    // emptied first.
    auto read = [](HWND dialog, std::vector<std::string>& into) {
        for (ULONG id : {ID_TAG_FILE, ID_TAG_TITLE, ID_TAG_ARTIST, ID_TAG_ALBUM, ID_TAG_YEAR,
                         ID_TAG_COMMENT, ID_TAG_GENRE})
            into.push_back(Text(dialog, id));
    };
    // Queued before the editor runs, because the move dialog comes up during the button press and
    // needs its answers ready by then.
    TestQueueDialogAction(ID_MOVE_RENAME_DIALOG, [&](HWND move) {
        // Typed without an extension; the file field is expected to show "Renamed.mp3".
        Type(move, ID_MOVE_FILENAME, "Renamed");
        Press(move, DID_OK);
    });
    char buffer[CCHMAXPATH];
    ULONG result =
        RunEditor(buffer, path, {[&](HWND dialog) {
                      Type(dialog, ID_TAG_TITLE, "Changed");
                      Type(dialog, ID_TAG_ALBUM, "");
                      Press(dialog, ID_TAG_FLAG_FIXME);
                      ASSERT_TRUE(TestPickComboItem(WinWindowFromID(dialog, ID_TAG_GENRE),
                                                    GenreIndex(dialog, "Jazz")));
                      // This changes only the path in the dialog. The file stays where it is, as
                      // the checks after Cancel show: the old name has its bytes and the new name
                      // does not exist.
                      Press(dialog, ID_TAG_MOVE_RENAME);
                      read(dialog, edited);
                      Press(dialog, ID_TAG_UNDO);
                      read(dialog, undone);
                      Press(dialog, DID_CANCEL);
                  }});
    EXPECT_EQ(result, 0u);
    // Fix Me takes the place of the comment "Note", while the artist and the year, which nobody
    // touched, keep the tag's values.
    EXPECT_EQ(edited, (std::vector<std::string>{Os2(d + "/Renamed.mp3"), "Changed", "Artist", "",
                                                "1999", "Fix Me", "Jazz"}));
    EXPECT_EQ(undone,
              (std::vector<std::string>{path, "Title", "Artist", "Album", "1999", "Note", "Pop"}));
    EXPECT_EQ(ReadHostFile(host), audio + tag);
    EXPECT_FALSE(Exists(d + "/Renamed.mp3"));

    // A field the tag lacks, the genre included, is empty after Undo.
    const std::string bare = TagBytes(Tag("Title", "", "", "", "", 255));
    // This tag has only a title, and genre byte 255 shows as empty. Undo must therefore clear the
    // typed artist and the picked genre instead of skipping fields for which it has no text.
    std::string other = Song(d, "bare.mp3", bare);
    undone.clear();
    RunEditor(buffer, Os2(other), {[&](HWND dialog) {
                  Type(dialog, ID_TAG_ARTIST, "Typed");
                  ASSERT_TRUE(TestPickComboItem(WinWindowFromID(dialog, ID_TAG_GENRE),
                                                GenreIndex(dialog, "Jazz")));
                  TestPump();
                  Press(dialog, ID_TAG_UNDO);
                  read(dialog, undone);
                  Press(dialog, DID_CANCEL);
              }});
    EXPECT_EQ(undone, (std::vector<std::string>{Os2(other), "Title", "", "", "", "", ""}));
    EXPECT_EQ(ReadHostFile(other), audio + bare);
}

// Move/Rename comes first, so the path in the file field and the path the dialog was opened with
// differ when Delete is pressed.
TEST_F(TagEditorTest, DeleteRemovesTheFileTheDialogWasOpenedWith) {
    std::string host = Song(d, "doomed.mp3");
    std::string path = Os2(host);
    TestQueueDialogAction(ID_MOVE_RENAME_DIALOG, [&](HWND move) {
        Type(move, ID_MOVE_FILENAME, "elsewhere");
        Press(move, DID_OK);
    });
    std::string fileField;
    std::vector<std::string> afterNo;
    char buffer[CCHMAXPATH];
    ULONG result = RunEditor(buffer, path, {[&](HWND dialog) {
                                 Press(dialog, ID_TAG_MOVE_RENAME);
                                 fileField = Text(dialog, ID_TAG_FILE);
                                 // Either answer must leave the dialog open and the file in place,
                                 // otherwise the later Yes would have nothing to act on.
                                 for (ULONG answer : {MBID_NO, MBID_CANCEL}) {
                                     TestQueueMessageBoxAnswer(answer);
                                     Press(dialog, ID_TAG_DELETE);
                                 }
                                 // Taken before the Yes, so that it holds just the two questions
                                 // that were turned down.
                                 afterNo = BoxTexts();
                                 TestQueueMessageBoxAnswer(MBID_YES);
                                 // No Cancel follows: a successful delete closes the dialog by
                                 // itself with DID_FILE_DELETED.
                                 Press(dialog, ID_TAG_DELETE);
                             }});
    EXPECT_EQ(result, DID_FILE_DELETED);
    EXPECT_EQ(fileField, Os2(d + "/elsewhere.mp3"));
    EXPECT_EQ(afterNo, (std::vector<std::string>{"Are You Sure?", "Are You Sure?"}));
    std::vector<MessageBoxRecord> boxes = TestMessageBoxLog();
    // Two refusals and one consent make three boxes; asserted because the checks below read the
    // third.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].caption, "Delete File");
    EXPECT_EQ(boxes[2].answer, MBID_YES);
    EXPECT_FALSE(Exists(host));
    EXPECT_FALSE(Exists(d + "/elsewhere.mp3"));
    EXPECT_EQ(std::string(buffer), path);

    // A file that cannot go stays, and so does the dialog.
    std::string kept = Song(d, "kept.mp3");
    // On POSIX systems the folder's permissions, not the file's, decide whether a file can be
    // unlinked, so the refusal tested here has to come from the layers above that call.
    ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
    // Without this the three questions of the first run would still be in the texts compared
    // below.
    TestClearLogs();
    result = RunEditor(buffer, Os2(kept), {[&](HWND dialog) {
                           TestQueueMessageBoxAnswer(MBID_YES);
                           Press(dialog, ID_TAG_DELETE);
                           // Needed because the failed delete leaves the dialog open.
                           Press(dialog, DID_CANCEL);
                       }});
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(Exists(kept));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "Are You Sure?", "Could not delete file. \nIs it still playing ?"}));
}

} // namespace
