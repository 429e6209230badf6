// Every item of the player bar's pop-up menu chosen by clicks (ripping a
// radio stream served on 127.0.0.1 among them), a sorted drive search and
// the items of the search window's pop-up, on a private X server with and
// without openbox; what each item did is read from window names, transient
// marks, the files written, the screen's pixels and the engine's answers.
#include "platform/dos/pipe.h"
#include "tests/desktop/tarvine_desk.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/vorn/fixtures.h"
#include "tests/vorn/stream_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The lines of a CR LF text file; a last line without its end counts too.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasDesktopEntry(const std::string& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".desktop")
            return true;
    return false;
}

class MenuJourney : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        desk_ = std::make_unique<TarvineDesk>(GetParam(), true);
        ASSERT_TRUE(desk_->Ok()) << desk_->Error();
        ASSERT_TRUE(desk_->InstallProgram());
    }
    void TearDown() override {
        if (HasFailure() && desk_ && desk_->Ok())
            desk_->SaveScreen("failed");
    }
    XDesk& X() { return desk_->Desk(); }
    std::string Ini() { return ReadText(desk_->ProgramDir() + "/Tarvine.ini"); }

    // Starts the program with its settings and waits for the bar once the
    // splash has gone. The bar is followed by its window from then on, as
    // its name changes while a song plays.
    bool Start(const std::string& playlist = "", const std::vector<std::string>& environment = {}) {
        if (!desk_->WriteSettings(playlist))
            return false;
        program_ = desk_->StartTarvine({}, environment);
        auto bar = desk_->WaitBar();
        if (!bar || !X().WaitGone("Product Information"))
            return false;
        barId_ = bar->id;
        return playlist.empty() || DismissSoundNotice();
    }
    // A song from the list starts at once. Without a sound card the first
    // start tells so in a box that takes the keyboard; Return answers it,
    // so that later keys reach the windows they are meant for. A desktop
    // with sound shows no box.
    bool DismissSoundNotice() {
        auto notice = X().WaitMapped("Tarvine - Information", 15s);
        if (!notice)
            return true;
        if (!WaitUntil([&] { return X().FocusWindow() == notice->id; }, 10s))
            return false;
        X().Key("Return");
        return X().WaitGone("Tarvine - Information") && WaitStartEnded();
    }
    // While a song starts, the pop-up's Options row is disabled: red text.
    bool WaitStartEnded() {
        return WaitUntil(
            [&] {
                auto main = OpenMain(true);
                if (!main)
                    return false;
                int rowHeight = main->height / kMainRows;
                XPicture row = X().Grab(main->x + 2, main->y + 2, main->width - 4, rowHeight - 4);
                bool red = false;
                for (std::uint32_t rgb : row.pixels)
                    red = red ||
                          ((rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60);
                X().Key("Escape");
                return X().WaitNoPopUp() && !red;
            },
            20s);
    }
    std::optional<XWindowInfo> Bar() { return X().Info(barId_); }
    std::pair<int, int> Face() {
        auto bar = Bar();
        return bar ? TarvineDesk::BarFace(*bar) : std::pair{0, 0};
    }
    // F3 on the bar ends the program, which then has written its settings
    // and its named playlist.
    bool ExitByF3() {
        auto [x, y] = Face();
        X().Click(x, y);
        X().Key("F3");
        return program_.WaitExit(30s).has_value();
    }

    static constexpr int kMainRows = 4, kOptionRows = 9, kRecallRows = 9;
    enum MainRow { kOptions, kItemInfo, kProductInfo, kRecall };
    enum OptionRow {
        kAddDir,
        kSearchEdit,
        kSaveList,
        kNewList,
        kRandom,
        kRemoveItem,
        kRipStream,
        kNewMp3s,
        kProgramIcon
    };

    // Button 2 on the bar's face opens the pop-up; a click chooses a row.
    // (A second press so soon at the same spot is a double-click: `lower`
    // opens it 10 pixels further down the face.)
    std::optional<XWindowInfo> OpenMain(bool lower = false) {
        auto [x, y] = Face();
        X().Click(x, lower ? y + 10 : y, 3);
        return X().WaitPopUp();
    }
    bool ChooseMain(MainRow row) {
        auto main = OpenMain();
        if (!main)
            return false;
        auto [x, y] = MenuRow(*main, row, kMainRows);
        X().Click(x, y);
        return true;
    }
    // A submenu of the pop-up opened by a click on its row, and a row of it
    // chosen by a click.
    bool ChooseSub(MainRow parent, int row, int rows) {
        auto main = OpenMain();
        if (!main)
            return false;
        auto [x, y] = MenuRow(*main, parent, kMainRows);
        X().MoveTo(x, y);
        X().Click(x, y);
        auto sub = X().WaitPopUp({main->id});
        if (!sub)
            return false;
        auto [subX, subY] = MenuRow(*sub, row, rows);
        X().MoveTo(subX, subY);
        X().Click(subX, subY);
        return X().WaitNoPopUp();
    }
    bool ChooseOption(OptionRow row) { return ChooseSub(kOptions, row, kOptionRows); }
    // The mark column of a row of the Options submenu, read with the menu
    // open and closed again by Escape.
    std::optional<std::vector<std::uint32_t>> OptionMark(OptionRow row) {
        auto main = OpenMain();
        if (!main)
            return std::nullopt;
        auto [x, y] = MenuRow(*main, kOptions, kMainRows);
        X().MoveTo(x, y);
        X().Click(x, y);
        auto sub = X().WaitPopUp({main->id});
        std::optional<std::vector<std::uint32_t>> mark;
        if (sub) {
            int top = sub->y + sub->height * row / kOptionRows + 3;
            mark = X().Grab(sub->x + 2, top, 16, sub->height / kOptionRows - 6).pixels;
        }
        X().Key("Escape");
        X().Key("Escape");
        if (!X().WaitNoPopUp())
            return std::nullopt;
        return mark;
    }

    // The engine's reply to a command, asked over its pipe as the program
    // asks it; empty when it does not answer.
    static std::string EngineReply(const std::string& command) {
        char reply[2048] = {};
        ULONG got = 0;
        std::string text = command;
        APIRET rc = DosCallNPipe("\\PIPE\\VORNMP3", text.data(), static_cast<ULONG>(text.size()),
                                 reply, sizeof reply, &got, 2000);
        if (rc != NO_ERROR && rc != ERROR_MORE_DATA)
            return {};
        std::string answer(reply, std::min<ULONG>(got, sizeof reply));
        return answer.substr(0, answer.find('\0'));
    }

    // The stop button, the first of the five.
    void ClickStop() {
        auto bar = Bar();
        if (!bar)
            return;
        auto [x, y] = TarvineDesk::Button(*bar, 170);
        X().Click(x, y);
    }

    // The bar made taller by dragging the edge that faces the screen's
    // middle (the top one on a bare server, the bottom one under openbox,
    // which puts the bar at the top), so that its playlist shows; then a
    // click on row `index` of the list (rows 14 pixels high from the
    // client's top) selects it.
    bool SelectPlaylistRow(int index) {
        auto bar = Bar();
        if (!bar)
            return false;
        bool low = bar->CenterY() > X().ScreenHeight() / 2;
        int x = bar->CenterX(), y = low ? bar->y + 1 : bar->y + bar->height - 2;
        X().Drag(x, y, x, low ? y - 200 : y + 200);
        std::optional<XWindowInfo> tall;
        if (!WaitUntil(
                [&] {
                    tall = Bar();
                    return tall && tall->height >= bar->height + 150;
                },
                10s))
            return false;
        int rowY = tall->y + 4 + 7 + 14 * index;
        auto selected = [&] {
            XPicture row = X().Grab(tall->x + 8, rowY, 200, 1);
            for (std::uint32_t rgb : row.pixels)
                if ((rgb & 0xFF) > 0xC0 && (rgb >> 16) < 0x80 && ((rgb >> 8) & 0xFF) < 0x80)
                    return true;
            return false;
        };
        // The list is read after the bar shows: the row is clicked once its
        // text is drawn.
        auto written = [&] {
            XPicture row = X().Grab(tall->x + 8, rowY - 4, 200, 8);
            return row.Count(0x000000) < static_cast<int>(row.pixels.size());
        };
        if (!WaitUntil(written, 10s))
            return false;
        X().Click(tall->x + 40, rowY);
        return WaitUntil(selected, 3s);
    }

    // A window named `name` that is not the bar.
    std::optional<XWindowInfo> WaitOther(const std::string& name) {
        std::optional<XWindowInfo> found;
        WaitUntil(
            [&] {
                for (const XWindowInfo& w : X().NamedWindows())
                    if (w.mapped && w.name == name && w.id != barId_) {
                        found = w;
                        return true;
                    }
                return false;
            },
            20s);
        return found;
    }
    bool WaitOtherGone(const std::string& name) {
        return WaitUntil(
            [&] {
                for (const XWindowInfo& w : X().NamedWindows())
                    if (w.mapped && w.name == name && w.id != barId_)
                        return false;
                return true;
            },
            20s);
    }

    // A file dialog's name field holds a mask or a name: cleared and given
    // an OS/2 path, then Return.
    bool AnswerFileDialog(const std::string& title, const std::string& os2Path) {
        auto dialog = X().WaitMapped(title);
        if (!dialog || !X().WaitKeyboard(*dialog))
            return false;
        X().Key("End");
        for (int i = 0; i < 24; ++i)
            X().Key("BackSpace");
        X().Type(os2Path);
        X().Key("Return");
        return X().WaitGone(title);
    }
    bool SaveAs(const std::string& os2Path) { return AnswerFileDialog("Save As", os2Path); }

    // Drags the window's right sizing border until the window is `width`
    // wide: out pixel by pixel until the window follows the pointer (a busy
    // machine delays the program's first answer to the press), then to the
    // width, held there until the window has it, and released.
    bool ResizeRightEdge(XWindowId id, int width, int y) {
        auto now = X().Info(id);
        if (!now)
            return false;
        int start = now->width, edge = now->x + start - 2, to = now->x + width - 2;
        auto widthIs = [&](auto wanted) {
            auto info = X().Info(id);
            return info && wanted(info->width);
        };
        X().MoveTo(edge, y);
        X().Press(1);
        bool following = false;
        for (int step = 1; step <= 20 && !following; ++step) {
            X().MoveTo(edge + step, y);
            following =
                WaitUntil([&] { return widthIs([&](int w) { return w != start; }); }, 250ms);
        }
        bool reached = following && WaitUntil(
                                        [&] {
                                            X().MoveTo(to + 1, y);
                                            X().MoveTo(to, y);
                                            return widthIs([&](int w) { return w == width; });
                                        },
                                        10s);
        X().Release(1);
        return reached &&
               WaitUntil([&] { return widthIs([&](int w) { return w == width; }); }, 10s);
    }

    std::unique_ptr<TarvineDesk> desk_;
    Process program_;
    XWindowId barId_{0};
};

std::string Named(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Openbox" : "BareServer";
}

} // namespace

// Add Dir: the browse dialog opens in the program's folder; Enter on ".."
// and on "music" walks to C:\music, whose name it shows, and OK appends
// that folder's songs. Save List then writes them to the name typed.
TEST_P(MenuJourney, AddDirAppendsAFoldersSongsAndSaveListWritesThem) {
    ASSERT_FALSE(desk_->MakeSong("b", "Band", "Two").empty());
    ASSERT_FALSE(desk_->MakeSong("a", "Band", "One").empty());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ChooseOption(kAddDir));
    auto browse = X().WaitMapped("C:\\prog");
    ASSERT_TRUE(browse) << "no directory browse dialog";
    ASSERT_TRUE(X().WaitKeyboard(*browse)) << "the dialog never got the keyboard";
    X().Key("Home");
    X().Key("Return");
    ASSERT_TRUE(X().WaitMapped("C:"));
    X().Key("Down");
    X().Key("Return");
    browse = X().WaitMapped("C:\\music");
    ASSERT_TRUE(browse);
    // OK is the first button in the dialog's lower left corner.
    X().Click(browse->x + 20, browse->y + browse->height - 14);
    ASSERT_TRUE(X().WaitGone("C:\\music"));

    ASSERT_TRUE(ChooseOption(kSaveList));
    ASSERT_TRUE(SaveAs("C:\\music\\all.lst"));
    std::string saved = desk_->MusicDir() + "/all.lst";
    ASSERT_TRUE(WaitUntil([&] { return Lines(ReadText(saved)).size() == 2; }, 10s))
        << ReadText(saved);
    auto lines = Lines(ReadText(saved));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"C:\\music\\a.mp3", "C:\\music\\b.mp3"}));
    ASSERT_TRUE(ExitByF3());
    EXPECT_NE(Ini().find("all.lst"), std::string::npos) << Ini();
}

// New List on a list read from a file writes it back and leaves the
// program without a list: the settings keep no list name.
TEST_P(MenuJourney, NewListForgetsTheNamedList) {
    ASSERT_FALSE(desk_->MakeSong("a", "Band", "One").empty());
    std::string list = desk_->WritePlaylist("one.lst", {"C:\\music\\a.mp3"});
    ASSERT_TRUE(Start(list));
    ASSERT_TRUE(ChooseOption(kNewList));
    ASSERT_TRUE(ExitByF3());
    EXPECT_NE(Ini().find("Mp3List=\n"), std::string::npos) << Ini();
    EXPECT_EQ(Lines(ReadText(desk_->MusicDir() + "/one.lst")),
              std::vector<std::string>{"C:\\music\\a.mp3"});
}

// Remove Item takes the selected row out of the list, which the end of
// the run writes back to its file.
TEST_P(MenuJourney, RemoveItemTakesTheSelectedRowOut) {
    ASSERT_FALSE(desk_->MakeSong("a", "Band", "One").empty());
    ASSERT_FALSE(desk_->MakeSong("b", "Band", "Two").empty());
    std::string list = desk_->WritePlaylist("two.lst", {"C:\\music\\a.mp3", "C:\\music\\b.mp3"});
    ASSERT_TRUE(Start(list));
    ASSERT_TRUE(SelectPlaylistRow(1));
    ClickStop();
    ASSERT_TRUE(ChooseOption(kRemoveItem));
    ASSERT_TRUE(ExitByF3());
    EXPECT_EQ(Lines(ReadText(desk_->MusicDir() + "/two.lst")),
              std::vector<std::string>{"C:\\music\\a.mp3"});
}

// Item Info opens the tag editor for the selected row, marked as the
// bar's dialog; Escape closes it.
TEST_P(MenuJourney, ItemInfoOpensTheTagEditorOverTheBar) {
    ASSERT_FALSE(desk_->MakeSong("a", "Band", "One").empty());
    std::string list = desk_->WritePlaylist("one.lst", {"C:\\music\\a.mp3"});
    ASSERT_TRUE(Start(list));
    ASSERT_TRUE(SelectPlaylistRow(0));
    ClickStop();
    ASSERT_TRUE(ChooseMain(kItemInfo));
    auto editor = X().WaitMappedPrefix("ID3v1 Info");
    ASSERT_TRUE(editor) << "no tag editor";
    EXPECT_EQ(editor->transientFor, barId_);
    ASSERT_TRUE(X().WaitKeyboard(*editor)) << "the editor never got the keyboard";
    X().Key("Escape");
    EXPECT_TRUE(X().WaitGone(editor->name));
}

// Program Icon asks first, the question holding the keyboard; "n"
// answers No, which creates no desktop entry.
TEST_P(MenuJourney, ProgramIconAsksAndNoCreatesNothing) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ChooseOption(kProgramIcon));
    auto question = WaitOther("Tarvine");
    ASSERT_TRUE(question) << "no question";
    EXPECT_TRUE(WaitUntil([&] { return X().FocusWindow() == question->id; }, 10s))
        << "the keyboard focus is on " << X().FocusWindow() << ", not the question "
        << question->id;
    X().Key("n");
    ASSERT_TRUE(WaitOtherGone("Tarvine"));
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    EXPECT_FALSE(HasDesktopEntry(std::string(home ? home : "") + "/Desktop"));
    EXPECT_FALSE(HasDesktopEntry(std::string(data ? data : "") + "/applications"));
    ASSERT_TRUE(ExitByF3());
}

// New MP3's opens the folder of ripped songs in the file manager: here a
// stand-in on the program's PATH that records what it was asked to open.
TEST_P(MenuJourney, NewMp3sOpensTheRipFolder) {
    std::string bin = desk_->Root() + "/bin", opened = desk_->Root() + "/opened";
    fs::create_directories(bin);
    std::string script = bin + "/xdg-open";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    ASSERT_TRUE(Start("", {"PATH=" + bin + ":" + std::string(path ? path : "")}));
    ASSERT_TRUE(ChooseOption(kNewMp3s));
    ASSERT_TRUE(WaitUntil([&] { return !ReadText(opened).empty(); }, 10s)) << "no folder opened";
    auto lines = Lines(ReadText(opened));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(fs::path(lines.front()).lexically_normal(),
              fs::path(desk_->ProgramDir() + "/Rip").lexically_normal());
}

// Recall plays a song played before: once its start has ended the song
// heads the recall list; after Stop the bar is idle, and the recall entry
// starts the song again.
TEST_P(MenuJourney, RecallPlaysARecentSong) {
    ASSERT_FALSE(desk_->MakeSong("a", "Band", "One", 60).empty());
    std::string list = desk_->WritePlaylist("one.lst", {"C:\\music\\a.mp3"});
    ASSERT_TRUE(Start(list));
    auto playing = [&] {
        auto bar = Bar();
        return bar && bar->name != "Tarvine" && bar->name.find('a') != std::string::npos;
    };
    ASSERT_TRUE(WaitUntil(playing, 20s)) << (Bar() ? Bar()->name : "");
    std::string name = Bar()->name;
    // The song joins the recall list at the end of its start; a Stop
    // before that leaves it out. The first entry shows text right of its
    // number once it holds the song.
    auto recalled = [&] {
        auto main = OpenMain();
        if (!main)
            return false;
        auto [x, y] = MenuRow(*main, kRecall, kMainRows);
        X().Click(x, y);
        auto sub = X().WaitPopUp({main->id});
        bool filled = false;
        if (sub) {
            int rowHeight = sub->height / kRecallRows;
            XPicture row = X().Grab(sub->x + 40, sub->y + 2, sub->width - 44, rowHeight - 4);
            std::uint32_t back = row.At(row.width - 1, 0);
            filled = row.Count(back) < static_cast<int>(row.pixels.size());
        }
        X().Key("Escape");
        X().Key("Escape");
        return X().WaitNoPopUp() && filled;
    };
    ASSERT_TRUE(WaitUntil(recalled, 20s)) << "the song did not join the recall list";
    ClickStop();
    ASSERT_TRUE(WaitUntil([&] { return Bar() && Bar()->name != name; }, 10s));
    ASSERT_TRUE(ChooseSub(kRecall, 0, kRecallRows));
    EXPECT_TRUE(WaitUntil([&] { return Bar() && Bar()->name == name; }, 10s))
        << (Bar() ? Bar()->name : "");
}

INSTANTIATE_TEST_SUITE_P(Desktop, MenuJourney, testing::Bool(), Named);

// Search/Edit opens the search window; its D button lists the drive's songs
// sorted by name. The list on screen is what a fresh drawing of it shows,
// and Save List writes one line per row, in that order.
TEST_P(MenuJourney, SortedDriveSearchIsListedAndSaved) {
    const std::vector<std::pair<std::string, std::string>> songs{
        {"/rock", "kilo"},       {"/rock", "alpha"},     {"/rock/live", "x-ray"},
        {"/rock/live", "echo"},  {"", "mike"},           {"", "bravo"},
        {"/pop", "quebec"},      {"/pop", "golf"},       {"/pop/old", "tango"},
        {"/pop/old", "charlie"}, {"/pop/old", "zulu"},   {"/jazz", "hotel"},
        {"/jazz", "oscar"},      {"/jazz", "delta"},     {"/jazz/cool", "victor"},
        {"/jazz/cool", "india"}, {"/jazz/cool", "papa"}, {"", "lima"},
        {"/rock", "yankee"},     {"/pop", "foxtrot"}};
    for (const auto& [folder, name] : songs) {
        fs::create_directories(desk_->DriveD() + folder);
        ASSERT_FALSE(
            MakeMp3(desk_->DriveD() + folder, name, 1, {"--resample", "8", "-b", "8"}).empty());
    }
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ChooseOption(kSearchEdit));
    auto search = X().WaitMapped("Tarvine - Search/Edit");
    ASSERT_TRUE(search) << "no search window";
    EXPECT_EQ(search->transientFor, 0u);
    auto drives = TarvineDesk::FindDriveButtons(X(), *search);
    ASSERT_TRUE(drives) << "no C and D buttons";
    const int menuY = drives->y, titlesTop = drives->titlesTop;
    X().Click(drives->x[1], menuY);
    auto done = X().WaitMapped("Tarvine - Information", 60s);
    ASSERT_TRUE(done) << "no Listing Completed.";
    X().Click(done->CenterX(), done->y + done->height - 28);
    ASSERT_TRUE(X().WaitGone("Tarvine - Information"));

    // Save List from the menu bar's Options at its right end.
    search = X().Info(search->id);
    ASSERT_TRUE(search);
    X().Click(search->x + search->width - 40, menuY);
    auto options = X().WaitPopUp();
    ASSERT_TRUE(options);
    auto [saveX, saveY] = MenuRow(*options, 2, 4);
    X().Click(saveX, saveY);
    ASSERT_TRUE(SaveAs("C:\\music\\found.lst"));
    std::string saved = desk_->MusicDir() + "/found.lst";
    ASSERT_TRUE(WaitUntil([&] { return Lines(ReadText(saved)).size() == songs.size(); }, 10s))
        << ReadText(saved);

    // The rows below the column titles, as shown and as drawn afresh after
    // the window was made a pixel wider and narrower again.
    int top = search->y + titlesTop + 20, left = search->x + 4;
    int width = search->width - 8, height = search->y + search->height - 4 - top;
    XPicture shown = X().Grab(left, top, width, height);
    int edgeY = search->CenterY();
    ASSERT_TRUE(ResizeRightEdge(search->id, search->width + 1, edgeY));
    // Lower down: a second press so soon at the same spot is a double-click.
    ASSERT_TRUE(ResizeRightEdge(search->id, search->width, edgeY + 20));
    EXPECT_TRUE(
        WaitUntil([&] { return X().Grab(left, top, width, height).pixels == shown.pixels; }, 10s))
        << "the list drawn afresh differs from what was shown";

    // Text lines of green ink in the Song column, one per row.
    int rows = 0;
    bool inLine = false;
    for (int row = 0; row < shown.height; ++row) {
        bool ink = false;
        for (int col = 0; col < shown.width / 2 - 8 && !ink; ++col) {
            std::uint32_t rgb = shown.At(col, row);
            ink = ((rgb >> 8) & 0xFF) > 0x80 && (rgb >> 16) < 0x80 && (rgb & 0xFF) < 0x80;
        }
        rows += ink && !inLine;
        inLine = ink;
    }
    auto lines = Lines(ReadText(saved));
    EXPECT_EQ(rows, static_cast<int>(lines.size()));
    std::vector<std::string> names, expected;
    for (const std::string& line : lines)
        names.push_back(Lower(line.substr(line.rfind('\\') + 1)));
    for (const auto& song : songs)
        expected.push_back(song.second + ".mp3");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

namespace {

// The 128-byte ID3v1 tag at a file's end, field by field.
struct TagRecord {
    std::string marker, title, artist, album, year, comment;
    int genre{-1};
};
TagRecord TagOf(const std::string& bytes) {
    TagRecord tag;
    if (bytes.size() < 128)
        return tag;
    std::string t = bytes.substr(bytes.size() - 128);
    tag.marker = t.substr(0, 3);
    tag.title = t.substr(3, 30);
    tag.artist = t.substr(33, 30);
    tag.album = t.substr(63, 30);
    tag.year = t.substr(93, 4);
    tag.comment = t.substr(97, 30);
    tag.genre = static_cast<unsigned char>(t[127]);
    return tag;
}
std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

// The files below a folder with their sizes, for failure messages.
std::string Listing(const std::string& folder) {
    std::string text;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        text += entry.path().string() + " " +
                (entry.is_regular_file() ? std::to_string(entry.file_size()) : "") + "\n";
    return text;
}

std::uintmax_t SizeOf(const std::string& path) {
    std::error_code error;
    auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

} // namespace

// A radio stream from the list plays; "Rip Stream" then cuts it into one
// file per track in the station's folder below Rip, each named after its
// track, tagged with artist and title from that name and holding the
// stream's audio; the first piece is thrown away. "Stop Ripping" ends the
// recording: later tracks make no files.
TEST_P(MenuJourney, RipStreamWritesOneTaggedFilePerTrackUntilStopped) {
    IcySource source;
    source.mp3 = ReadText(MakeMp3(desk_->Root(), "radio", 10, {"-b", "128"}));
    ASSERT_FALSE(source.mp3.empty());
    auto titled = [&](const std::string& title) { return NextBlock(source, IcyTitle(title)); };
    // Each gate lets one step through: the first new title, then a track's
    // audio followed at once by the next title.
    StreamServer server;
    ASSERT_TRUE(StartServer(
        server, {{SendStep(IcyHead(source.metaint)),
                  SendStep(titled("Band One - First Song") + NextBlocks(source, 15)), GateStep(1),
                  SendStep(titled("Band Two - Second Song")), GateStep(2),
                  SendStep(NextBlocks(source, 6) + titled("Band Three - Third Song")), GateStep(3),
                  SendStep(NextBlocks(source, 6) + titled("Band Four - Fourth Song")), GateStep(4),
                  SendStep(NextBlocks(source, 4) + titled("Band Five - Fifth Song") +
                           NextBlocks(source, 4)),
                  GateStep(5)}}));
    std::string list = desk_->WritePlaylist("radio.lst", {ServerUrl(server)});
    ASSERT_TRUE(Start(list));
    // Connected, the bar takes the station's name.
    ASSERT_TRUE(WaitUntil([&] { return Bar() && Bar()->name == "Test Radio"; }, 20s))
        << (Bar() ? Bar()->name : "");

    auto unchecked = OptionMark(kRipStream);
    ASSERT_TRUE(unchecked);
    ASSERT_TRUE(ChooseOption(kRipStream)) << "Rip Stream could not be chosen";
    const std::string rip = desk_->ProgramDir() + "/Rip", tmp = rip + "/tmp/";
    const std::string station = rip + "/Test Radio/";
    EXPECT_TRUE(WaitUntil([&] { return fs::is_directory(station); }, 10s)) << "no station folder";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(tmp + "dud.mp3"); }, 10s)) << "not ripping";
    auto checked = OptionMark(kRipStream);
    ASSERT_TRUE(checked);
    EXPECT_NE(*checked, *unchecked) << "Rip Stream shows no mark while ripping";

    // The tracks ripped whole, with the tags their names give.
    struct Track {
        std::string name, artist, title;
    };
    const std::vector<Track> tracks{{"Band Two - Second Song", "Band Two", "Second Song"},
                                    {"Band Three - Third Song", "Band Three", "Third Song"}};
    const std::string open = tmp + "Band Four - Fourth Song.mp3";
    // A title starts its piece, whose audio comes as soon as the engine
    // writes it, with the next title close behind: that title finishes the
    // piece, which is moved into the station's folder.
    int gate = 1;
    OpenGate(server, gate++);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(tmp + tracks[0].name + ".mp3"); }, 15s))
        << Listing(rip);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        OpenGate(server, gate++);
        const std::string finished = station + tracks[i].name + ".mp3";
        const std::string started =
            i + 1 < tracks.size() ? tmp + tracks[i + 1].name + ".mp3" : open;
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(finished) && fs::exists(started); }, 15s))
            << tracks[i].name << " was not finished\n"
            << Listing(rip);
    }
    EXPECT_FALSE(fs::exists(tmp + "dud.mp3"));

    // Stop Ripping is the same row; the engine then records no more.
    ASSERT_TRUE(ChooseOption(kRipStream)) << "Stop Ripping could not be chosen";
    EXPECT_TRUE(WaitUntil([&] { return EngineReply("*status recording").empty(); }, 10s))
        << EngineReply("*status recording");
    auto after = OptionMark(kRipStream);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, *unchecked) << "the mark stayed after Stop Ripping";
    std::uintmax_t stoppedAt = SizeOf(open);
    OpenGate(server, gate++);
    ASSERT_TRUE(
        WaitUntil([&] { return EngineReply("*id3track") == "Band Five - Fifth Song"; }, 20s));
    EXPECT_EQ(SizeOf(open), stoppedAt) << "the piece grew after Stop Ripping";
    EXPECT_EQ(SizeOf(open + ".txt"), 0u) << ReadText(open + ".txt");
    EXPECT_FALSE(fs::exists(tmp + "Band Five - Fifth Song.mp3"));

    std::vector<std::string> finished;
    for (const auto& entry : fs::directory_iterator(station))
        finished.push_back(entry.path().filename().string());
    std::sort(finished.begin(), finished.end());
    EXPECT_EQ(finished, (std::vector<std::string>{"Band Three - Third Song.mp3",
                                                  "Band Two - Second Song.mp3"}));
    for (const auto& [name, artist, title] : tracks) {
        std::string bytes = ReadText(station + name + ".mp3");
        TagRecord tag = TagOf(bytes);
        EXPECT_EQ(tag.marker, "TAG") << name;
        EXPECT_EQ(tag.title, Padded(title, 30)) << name;
        EXPECT_EQ(tag.artist, Padded(artist, 30)) << name;
        EXPECT_EQ(tag.album, Padded("", 30)) << name;
        EXPECT_EQ(tag.year, Padded("", 4)) << name;
        EXPECT_EQ(tag.comment, Padded("Tarvine Ver 0.8R", 30)) << name;
        EXPECT_EQ(tag.genre, 12) << name;
        // About three seconds of the stream's audio: 6 blocks of 8192 bytes
        // at 128 kbit/s.
        EXPECT_GT(DecodedSamples(bytes.substr(0, bytes.size() - 128)), 44100 * 2) << name;
        EXPECT_FALSE(fs::exists(tmp + name + ".mp3.txt")) << name;
    }
}

namespace {

class SearchJourney : public MenuJourney {
  protected:
    enum PopUpRow { kSettings, kPlaySong, kStop, kLoadList, kSaveList, kRemove, kDrive };
    static constexpr int kPopUpRows = 7;

    // Search/Edit from the bar; the list is drawn once its column titles
    // show yellow.
    bool OpenSearch() {
        if (!ChooseOption(kSearchEdit))
            return false;
        auto search = X().WaitMapped("Tarvine - Search/Edit");
        if (!search)
            return false;
        searchId_ = search->id;
        return WaitUntil(
            [&] {
                XPicture p = X().Grab(*search);
                for (int row = 0; row < p.height && titlesTop_ < 0; ++row)
                    if (p.At(p.width / 2 - 20, row) == 0xFFFF00)
                        titlesTop_ = row;
                return titlesTop_ > 0;
            },
            10s);
    }
    std::optional<XWindowInfo> Search() { return X().Info(searchId_); }
    std::string SearchTitle() {
        auto search = Search();
        return search ? search->name : "";
    }
    // The list's rows as the screen shows them: the middle of each line of
    // text in the Song column (green, or white on a selected row), in
    // screen coordinates.
    std::vector<int> RowsShown() {
        std::vector<int> rows;
        auto search = Search();
        if (!search)
            return rows;
        int top = search->y + titlesTop_ + 20;
        XPicture p = X().Grab(search->x + 4, top, search->width / 2 - 12,
                              search->y + search->height - 4 - top);
        auto isInk = [](std::uint32_t rgb) {
            int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            bool green = g > 0x80 && r < 0x80 && b < 0x80;
            bool white = r > 0xC0 && g > 0xC0 && b > 0xC0;
            return green || white;
        };
        for (int row = 0, start = -1; row <= p.height; ++row) {
            bool ink = false;
            for (int col = 0; row < p.height && col < p.width && !ink; ++col)
                ink = isInk(p.At(col, row));
            if (ink && start < 0)
                start = row;
            if (!ink && start >= 0) {
                rows.push_back(top + (start + row) / 2);
                start = -1;
            }
        }
        return rows;
    }
    bool WaitRowsShown(std::size_t count) {
        return WaitUntil([&] { return RowsShown().size() == count; }, 10s);
    }
    // The pop-up over the list opened by button 2 at a height of the Song
    // column (below the last row when none is given), and a row of it
    // chosen by a click.
    std::optional<XWindowInfo> SearchPopUp(std::optional<int> y = std::nullopt) {
        auto search = Search();
        if (!search)
            return std::nullopt;
        X().Click(search->x + search->width / 4, y ? *y : search->y + search->height - 30, 3);
        return X().WaitPopUp();
    }
    bool ChooseSearchItem(PopUpRow row, std::optional<int> y = std::nullopt) {
        auto popUp = SearchPopUp(y);
        if (!popUp)
            return false;
        auto [x, rowY] = MenuRow(*popUp, row, kPopUpRows);
        X().Click(x, rowY);
        return X().WaitNoPopUp();
    }
    // "~Drive" opens its submenu of one row per drive, as high as the
    // pop-up's rows; a click chooses drive `index` (C: is 0).
    bool ChooseDrive(int index) {
        auto popUp = SearchPopUp();
        if (!popUp)
            return false;
        auto [x, y] = MenuRow(*popUp, kDrive, kPopUpRows);
        X().MoveTo(x, y);
        X().Click(x, y);
        auto drives = X().WaitPopUp({popUp->id});
        if (!drives)
            return false;
        int rows = std::max(1, drives->height * kPopUpRows / popUp->height);
        auto [driveX, driveY] = MenuRow(*drives, index, rows);
        X().MoveTo(driveX, driveY);
        X().Click(driveX, driveY);
        return X().WaitNoPopUp();
    }
    // "Listing Completed." closed by its OK button.
    bool AnswerListed() {
        auto done = X().WaitMapped("Tarvine - Information", 60s);
        if (!done)
            return false;
        X().Click(done->CenterX(), done->y + done->height - 28);
        return X().WaitGone("Tarvine - Information");
    }

    XWindowId searchId_{0};
    int titlesTop_{-1};
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Desktop, SearchJourney, testing::Bool(), Named);

// The search window's pop-up: each drive of "Drive" lists its songs; "Play
// Song" plays the row under the pointer; "Remove Item(s)" takes the row off
// the screen and "Save List" then writes the rows left; "Load List" reads a
// list file into the window, one row for each of its songs.
TEST_P(SearchJourney, PopUpItemsPlayRemoveSaveAndLoad) {
    // Each song as long as the engine is to tell it apart by.
    for (const auto& [name, seconds] :
         std::vector<std::pair<std::string, double>>{{"alpha", 20}, {"bravo", 30}, {"charlie", 40}})
        ASSERT_FALSE(
            MakeMp3(desk_->DriveD(), name, seconds, {"--resample", "8", "-b", "8"}).empty());
    ASSERT_FALSE(desk_->MakeSong("x", "Band", "Ex").empty());
    std::string other =
        desk_->WritePlaylist("other.lst", {"D:\\charlie.mp3", "D:\\bravo.mp3", "C:\\music\\x.mp3",
                                           "D:\\alpha.mp3", "http://127.0.0.1:9/radio"});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OpenSearch()) << "no search window";

    ASSERT_TRUE(ChooseDrive(0)) << "no C: in the Drive submenu";
    ASSERT_TRUE(AnswerListed()) << "no Listing Completed.";
    ASSERT_TRUE(WaitRowsShown(1)) << RowsShown().size() << " rows shown";
    ASSERT_TRUE(ChooseDrive(1)) << "no D: in the Drive submenu";
    ASSERT_TRUE(AnswerListed()) << "no Listing Completed.";
    ASSERT_TRUE(WaitRowsShown(3)) << RowsShown().size() << " rows shown";

    // Rows are sorted by song: bravo is the second.
    ASSERT_TRUE(ChooseSearchItem(kPlaySong, RowsShown()[1]));
    ASSERT_TRUE(DismissSoundNotice());
    EXPECT_TRUE(WaitUntil([&] { return Bar() && Bar()->name == "bravo"; }, 20s))
        << (Bar() ? Bar()->name : "");
    EXPECT_TRUE(WaitUntil([&] { return EngineReply("*status info") == "playing"; }, 10s));
    EXPECT_EQ(EngineReply("*playtime"), "00:30");

    ASSERT_TRUE(ChooseSearchItem(kRemove, RowsShown()[1]));
    ASSERT_TRUE(WaitRowsShown(2)) << RowsShown().size() << " rows shown";
    ASSERT_TRUE(ChooseSearchItem(kSaveList));
    ASSERT_TRUE(SaveAs("D:\\found.lst"));
    std::string saved = desk_->DriveD() + "/found.lst";
    ASSERT_TRUE(WaitUntil([&] { return Lines(ReadText(saved)).size() == 2; }, 10s))
        << ReadText(saved);
    EXPECT_EQ(Lines(ReadText(saved)),
              (std::vector<std::string>{"D:\\alpha.mp3", "D:\\charlie.mp3"}));

    ASSERT_TRUE(ChooseSearchItem(kLoadList));
    ASSERT_TRUE(AnswerFileDialog("Open MP3 SongList", other));
    ASSERT_TRUE(AnswerListed());
    EXPECT_TRUE(
        WaitUntil([&] { return SearchTitle() == "C:\\music\\other.lst - 4 Entries Listed"; }, 10s))
        << SearchTitle();
    EXPECT_TRUE(WaitRowsShown(4)) << RowsShown().size() << " rows shown";
}

// "Stop" while a long list is read ends the reading early: fewer rows are
// listed, and saved, than the file has.
TEST_P(SearchJourney, StopEndsAReadingEarly) {
    constexpr int kEntries = 200000;
    std::string text;
    for (int i = 0; i < kEntries; ++i)
        text += "C:\\music\\song" + std::to_string(i) + ".mp3\r\n";
    ASSERT_TRUE(WriteHostFile(desk_->MusicDir() + "/long.lst", text));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OpenSearch()) << "no search window";
    ASSERT_TRUE(ChooseSearchItem(kLoadList));
    ASSERT_TRUE(AnswerFileDialog("Open MP3 SongList", "C:\\music\\long.lst"));
    // While it reads, the title shows each song's name.
    ASSERT_TRUE(WaitUntil([&] { return SearchTitle().rfind("song", 0) == 0; }, 20s))
        << SearchTitle();
    ASSERT_TRUE(ChooseSearchItem(kStop));
    ASSERT_TRUE(AnswerListed()) << "no Listing Completed.";
    // Save List writes the rows that were read.
    ASSERT_TRUE(ChooseSearchItem(kSaveList));
    ASSERT_TRUE(SaveAs("C:\\music\\partial.lst"));
    std::string saved = desk_->MusicDir() + "/partial.lst";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(saved); }, 10s));
    auto lines = Lines(ReadText(saved));
    EXPECT_LT(lines.size(), static_cast<std::size_t>(kEntries));
    for (const std::string& line : lines)
        ASSERT_EQ(line.rfind("C:\\music\\song", 0), 0u) << line;
    // The title counts the entries read: the rows saved.
    std::string count = std::to_string(lines.size());
    for (int digits = static_cast<int>(count.size()) - 3; digits > 0; digits -= 3)
        count.insert(static_cast<std::size_t>(digits), ",");
    EXPECT_EQ(SearchTitle(), "C:\\music\\long.lst - " + count + " Entries Listed");
}
