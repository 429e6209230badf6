// Journeys through the real tarvine and vorn.exe on a private X server, each
// once with openbox and once without a window manager: the user's pointer
// and keys by XTest, and only what the screen, the X server and the disk
// show afterwards.
#include "tests/desktop/tarvine_desk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

class Journey : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        desk_ = std::make_unique<TarvineDesk>(GetParam());
        ASSERT_TRUE(desk_->Ok()) << desk_->Error();
        ASSERT_TRUE(desk_->InstallProgram());
    }
    void TearDown() override {
        if (HasFailure() && desk_ && desk_->Ok())
            desk_->SaveScreen("failed");
    }
    XDesk& X() { return desk_->Desk(); }
    std::string Ini() { return ReadText(desk_->ProgramDir() + "/Tarvine.ini"); }

    // Starts the program with its settings written and waits for the bar
    // once the splash has gone.
    std::optional<XWindowInfo> StartWithSettings(bool random = false) {
        if (!desk_->WriteSettings("", random))
            return std::nullopt;
        program_ = desk_->StartTarvine();
        return WaitSettledBar();
    }
    std::optional<XWindowInfo> WaitSettledBar() {
        auto bar = desk_->WaitBar();
        if (!bar || !X().WaitGone("Product Information"))
            return std::nullopt;
        return desk_->WaitBar();
    }
    // F3 on the bar ends the program, which then has written its settings.
    bool ExitByF3(const XWindowInfo& bar) {
        auto [x, y] = TarvineDesk::BarFace(bar);
        X().Click(x, y);
        X().Key("F3");
        return program_.WaitExit(30s).has_value();
    }

    // An owned window is marked transient for the bar (which may not be
    // shown yet), so a window manager keeps it off its task list.
    void ExpectOwnedByBar(const XWindowInfo& window) {
        auto owner = X().Info(window.transientFor);
        ASSERT_TRUE(window.transientFor && owner) << window.name;
        EXPECT_EQ(owner->name, "Tarvine") << window.name;
        EXPECT_GE(owner->width, 300) << window.name;
    }

    // The pop-up opened by button 2 at (x, y), waited for.
    std::optional<XWindowInfo> PopUpAt(int x, int y) {
        X().Click(x, y, 3);
        return X().WaitPopUp();
    }
    void ExpectNoTransientMark(const XWindowInfo& window) {
        EXPECT_EQ(window.transientFor, 0u) << window.name;
    }
    // The menu bar's right end in a window with a title bar: the first row
    // below the title, which is the first run of at least 8 rows of one
    // colour other than the sizing border's in a column of the title bar
    // left of the maximize button and right of the centred title text.
    std::optional<std::pair<int, int>> MenuBarOptions(const XWindowInfo& window) {
        XPicture p = X().Grab(window.x, window.y, window.width, 80);
        if (p.height == 0)
            return std::nullopt;
        int x = window.width - 30;
        for (int row = 0; row < p.height;) {
            int start = row;
            while (row < p.height && p.At(x, row) == p.At(x, start))
                ++row;
            if (row - start >= 8 && p.At(x, start) != p.At(x, 0)) {
                if (row + 10 >= p.height)
                    return std::nullopt;
                return std::pair{window.x + window.width - 40, window.y + row + 10};
            }
        }
        return std::nullopt;
    }
    static constexpr int kMainRows = 4, kOptionRows = 9;
    // The Options submenu, opened by clicks from the bar's face.
    std::optional<XWindowInfo> OpenOptions(int faceX, int faceY) {
        auto main = PopUpAt(faceX, faceY);
        if (!main)
            return std::nullopt;
        auto [x, y] = MenuRow(*main, 0, kMainRows);
        X().Click(x, y);
        return X().WaitPopUp({main->id});
    }
    // The mark column of the Options submenu's "~Random" row.
    std::vector<std::uint32_t> RandomMark(const XWindowInfo& options) {
        int top = options.y + options.height * 4 / kOptionRows + 3;
        return X().Grab(options.x + 2, top, 16, options.height / kOptionRows - 6).pixels;
    }

    std::unique_ptr<TarvineDesk> desk_;
    Process program_;
};

std::string Named(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Openbox" : "BareServer";
}

// The white runs at least minWidth wide in each row of a picture, as
// (row, left, right) triples: list boxes and entry fields are white.
struct WhiteRun {
    int row, left, right;
};
std::vector<WhiteRun> WhiteRuns(const XPicture& p, int minWidth) {
    std::vector<WhiteRun> runs;
    for (int row = 0; row < p.height; ++row)
        for (int col = 0; col < p.width;) {
            if (p.At(col, row) != kWhite) {
                ++col;
                continue;
            }
            int start = col;
            while (col < p.width && p.At(col, row) == kWhite)
                ++col;
            if (col - start >= minWidth)
                runs.push_back({row, start, col - 1});
        }
    return runs;
}

// The right-hand list of the file dialog (its File list) as a screen
// rectangle: the tallest white area right of the dialog's middle.
struct Box {
    int x{0}, y{0}, width{0}, height{0};
};
Box FileList(const XPicture& dialog) {
    Box best;
    std::vector<WhiteRun> runs = WhiteRuns(dialog, 40);
    for (const WhiteRun& run : runs) {
        if (run.left < dialog.width / 2)
            continue;
        // The area below this row that keeps the same left edge.
        int bottom = run.row;
        for (const WhiteRun& other : runs)
            if (other.left <= run.left + 2 && other.right >= run.left + 20 && other.row > bottom &&
                other.row <= bottom + 20)
                bottom = other.row;
        if (bottom - run.row > best.height)
            best = {dialog.x + run.left, dialog.y + run.row, run.right - run.left + 1,
                    bottom - run.row};
    }
    return best;
}

// Pixels of a box that are neither white nor the box's usual background:
// the ink of text drawn in it.
int InkIn(XDesk& x, const Box& box) {
    XPicture p = x.Grab(box.x, box.y, box.width, box.height);
    return static_cast<int>(p.pixels.size()) - p.Count(kWhite);
}

} // namespace

// A first start finds no engine: "Locate vorn.exe" opens over the bar,
// marked as the bar's dialog, with the keys going to its name field.
TEST_P(Journey, TheEngineIsLocatedByTypingItsName) {
    program_ = desk_->StartTarvine();
    auto dialog = X().WaitMapped("Locate vorn.exe", 40s);
    ASSERT_TRUE(dialog);
    ExpectOwnedByBar(*dialog);
    ASSERT_TRUE(X().WaitKeyboard(*dialog)) << "the dialog never got the keyboard";
    // The field holds "vorn.*", its text selected or not: the user clears it.
    X().Key("End");
    for (int i = 0; i < 8; ++i)
        X().Key("BackSpace");
    X().Type("vorn.exe");
    X().Key("Return");
    ASSERT_TRUE(X().WaitGone("Locate vorn.exe"));
    auto bar = desk_->WaitBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(ExitByF3(*bar));
    EXPECT_NE(Ini().find("vorn.exe"), std::string::npos) << Ini();
}

// Started by its path alone from another folder, the program still reads
// and writes its settings beside itself, not in the current folder.
TEST_P(Journey, StartedWithoutArgumentsItKeepsItsSettingsBesideItself) {
    ASSERT_TRUE(desk_->WriteSettings(""));
    const std::string elsewhere = desk_->Root() + "/elsewhere";
    fs::create_directories(elsewhere);
    program_ = desk_->StartTarvineWithoutArguments(elsewhere);
    auto bar = WaitSettledBar();
    ASSERT_TRUE(bar) << "no bar: the settings beside the program were not read";
    ASSERT_TRUE(ExitByF3(*bar));
    // The recall keys are written only at the end of a run.
    EXPECT_NE(Ini().find("\n8="), std::string::npos) << "not written at the end: " << Ini();
    EXPECT_FALSE(fs::exists(elsewhere + "/Tarvine.ini"));
}

// A click on the engine's name in the File list keeps the list as it was;
// a double-click on it chooses it.
TEST_P(Journey, TheEngineIsLocatedByADoubleClickInTheFileList) {
    program_ = desk_->StartTarvine();
    auto dialog = X().WaitMapped("Locate vorn.exe", 40s);
    ASSERT_TRUE(dialog);
    Box list;
    ASSERT_TRUE(WaitUntil([&] { return (list = FileList(X().Grab(*dialog))).height > 30; }, 10s));
    // The mask "vorn.*" leaves one file: its row is the list's first.
    int rowX = list.x + 20, rowY = list.y + 7;
    Box firstRows{list.x, list.y, list.width, 30};
    ASSERT_TRUE(WaitUntil([&] { return InkIn(X(), firstRows) > 20; }, 10s));
    X().Click(rowX, rowY);
    // Clicked, the row shows selected (filled, not white) and the dialog
    // stays open.
    Box firstRow{list.x + 2, list.y + 2, list.width - 4, 10};
    ASSERT_TRUE(WaitUntil([&] { return InkIn(X(), firstRow) > firstRow.width * 5; }, 10s));
    ASSERT_TRUE(X().Mapped("Locate vorn.exe"));
    X().DoubleClick(rowX, rowY);
    ASSERT_TRUE(X().WaitGone("Locate vorn.exe"));
    auto bar = desk_->WaitBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(ExitByF3(*bar));
    EXPECT_NE(Ini().find("vorn.exe"), std::string::npos) << Ini();
}

// The main pop-up by clicks: "~P Info" opens dialog 7000 over the bar and a
// click closes it; the Options submenu's "~Random" shows its mark and is
// kept; "Search/~Edit" opens the search window.
TEST_P(Journey, MainPopUpItemsRunByClicks) {
    auto bar = StartWithSettings(false);
    ASSERT_TRUE(bar);
    auto [faceX, faceY] = TarvineDesk::BarFace(*bar);

    auto menu = PopUpAt(faceX, faceY);
    ASSERT_TRUE(menu);
    auto [infoX, infoY] = MenuRow(*menu, 2, kMainRows);
    X().Click(infoX, infoY);
    auto info = X().WaitMapped("Product Information");
    ASSERT_TRUE(info) << "P Info by a click";
    EXPECT_TRUE(X().WaitNoPopUp());
    ExpectOwnedByBar(*info);
    X().Click(info->CenterX(), info->CenterY());
    ASSERT_TRUE(X().WaitGone("Product Information")) << "closed by a click";

    auto options = OpenOptions(faceX, faceY);
    ASSERT_TRUE(options);
    auto unchecked = RandomMark(*options);
    auto [randomX, randomY] = MenuRow(*options, 4, kOptionRows);
    X().Click(randomX, randomY);
    ASSERT_TRUE(X().WaitNoPopUp());
    options = OpenOptions(faceX, faceY);
    ASSERT_TRUE(options);
    EXPECT_NE(RandomMark(*options), unchecked) << "Random by a click shows no mark";
    // Search/Edit by a click closes the menus and opens the search window.
    auto [searchX, searchY] = MenuRow(*options, 1, kOptionRows);
    X().Click(searchX, searchY);
    EXPECT_TRUE(X().WaitMapped("Tarvine - Search/Edit"));
    EXPECT_TRUE(X().WaitNoPopUp());

    bar = desk_->Bar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(ExitByF3(*bar));
    EXPECT_NE(Ini().find("Random=1"), std::string::npos) << Ini();
}

// The same menus by their keys: "~Options" and "~Random" by their letters.
TEST_P(Journey, OptionsAndRandomRunByKeys) {
    auto bar = StartWithSettings(true);
    ASSERT_TRUE(bar);
    auto [faceX, faceY] = TarvineDesk::BarFace(*bar);
    auto main = PopUpAt(faceX, faceY);
    ASSERT_TRUE(main);
    X().Key("o");
    ASSERT_TRUE(X().WaitPopUp({main->id})) << "Options by its key";
    X().Key("r");
    ASSERT_TRUE(X().WaitNoPopUp());
    X().Key("F3");
    ASSERT_TRUE(program_.WaitExit(30s));
    EXPECT_NE(Ini().find("Random=0"), std::string::npos) << Ini();
}

// "~P Info" by its key; a key closes the dialog.
TEST_P(Journey, ProductInfoRunsByItsKeyAndClosesOnAKey) {
    auto bar = StartWithSettings();
    ASSERT_TRUE(bar);
    auto [faceX, faceY] = TarvineDesk::BarFace(*bar);
    ASSERT_TRUE(PopUpAt(faceX, faceY));
    X().Key("p");
    auto info = X().WaitMapped("Product Information");
    ASSERT_TRUE(info) << "P Info by its key";
    ASSERT_TRUE(X().WaitKeyboard(*info)) << "the dialog never got the keyboard";
    X().Key("space");
    EXPECT_TRUE(X().WaitGone("Product Information")) << "closed by a key";
}

// The bar dragged by its face keeps its size; the spiral's whole window
// is painted: where the disc does not reach, it shows the bar beneath, as
// the bar is a little to its right on the same rows.
TEST_P(Journey, TheBarKeepsItsHeightWhenMovedAndTheSpiralIsPaintedWhole) {
    auto bar = StartWithSettings();
    ASSERT_TRUE(bar);
    // The spiral's 22 x 22 window: its top rows and right columns lie
    // outside a 20 x 20 picture; client x 305 is bar between it and the
    // song title.
    auto [left, top] = TarvineDesk::ClientPoint(*bar, 280, 26);
    auto [besideX, besideY] = TarvineDesk::ClientPoint(*bar, 305, 26);
    int unlike = -1;
    auto margin = [&] {
        XPicture spiral = X().Grab(left, top, 22, 22);
        XPicture beside = X().Grab(besideX, besideY, 1, 22);
        unlike = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x)
                if ((y < 2 || x >= 20) && spiral.At(x, y) != beside.At(0, y))
                    ++unlike;
        return unlike == 0 && beside.Count(0) < 22;
    };
    EXPECT_TRUE(WaitUntil(margin, 10s)) << unlike << " pixels around the spiral unlike the bar";

    auto [faceX, faceY] = TarvineDesk::BarFace(*bar);
    X().Drag(faceX, faceY, faceX + 120, faceY - 200);
    std::optional<XWindowInfo> moved;
    ASSERT_TRUE(WaitUntil(
        [&] {
            moved = desk_->Bar();
            return moved && moved->y < bar->y - 150;
        },
        10s));
    EXPECT_EQ(moved->height, bar->height);
    EXPECT_EQ(moved->width, bar->width);
}

// The search window's pop-up and its menu bar's "~Options": "Se~ttings"
// by a click in each, and by its key in the menu bar's menu.
TEST_P(Journey, SearchWindowMenusRunByClicksAndKeys) {
    // The settings dialog shows, takes the keyboard (the server gives it a
    // moment after the window maps: the user types once it has it) and Esc
    // closes it.
    auto CloseSettingsByEsc = [&] {
        auto settings = X().WaitMapped("Search Settings");
        if (!settings || !WaitUntil([&] { return X().FocusWindow() == settings->id; }, 10s))
            return false;
        X().Key("Escape");
        return X().WaitGone("Search Settings");
    };
    auto bar = StartWithSettings();
    ASSERT_TRUE(bar);
    auto [faceX, faceY] = TarvineDesk::BarFace(*bar);
    auto options = OpenOptions(faceX, faceY);
    ASSERT_TRUE(options);
    auto [searchX, searchY] = MenuRow(*options, 1, kOptionRows);
    X().Click(searchX, searchY);
    auto search = X().WaitMapped("Tarvine - Search/Edit");
    ASSERT_TRUE(search);
    ExpectNoTransientMark(*search);

    // "~Options" stands at the right end of the menu bar below the title.
    std::optional<std::pair<int, int>> barMenu;
    ASSERT_TRUE(WaitUntil([&] { return (barMenu = MenuBarOptions(*search)).has_value(); }, 10s));
    X().Click(barMenu->first, barMenu->second);
    auto menu = X().WaitPopUp();
    ASSERT_TRUE(menu) << "the menu bar's Options by a click";
    auto [barSettingsX, barSettingsY] = MenuRow(*menu, 3, 4);
    X().Click(barSettingsX, barSettingsY);
    ASSERT_TRUE(CloseSettingsByEsc()) << "Settings from the menu bar by a click";

    X().Click(barMenu->first, barMenu->second);
    ASSERT_TRUE(X().WaitPopUp());
    X().Key("t");
    ASSERT_TRUE(CloseSettingsByEsc()) << "Settings by its key";
    // The pop-up over the song list, in its Song column: the window's
    // middle is the bar between the two columns.
    auto popUp = PopUpAt(search->x + search->width / 4, search->CenterY());
    ASSERT_TRUE(popUp);
    auto [settingsX, settingsY] = MenuRow(*popUp, 0, 7);
    X().Click(settingsX, settingsY);
    ASSERT_TRUE(CloseSettingsByEsc()) << "Settings from the pop-up by a click";
}

// After a menu closed by a key, the next press on the bar is the user's:
// button 2 opens the pop-up again at once. The second press lands 10
// pixels below the first: at the same spot so soon it is a double-click.
TEST_P(Journey, APressAfterAMenuClosedByAKeyReachesTheBar) {
    auto bar = StartWithSettings(false);
    ASSERT_TRUE(bar);
    auto [faceX, faceY] = TarvineDesk::BarFace(*bar);
    ASSERT_TRUE(PopUpAt(faceX, faceY));
    X().Key("Escape");
    ASSERT_TRUE(X().WaitNoPopUp());
    auto [lowerX, lowerY] = TarvineDesk::ClientPoint(*bar, 165, 2);
    EXPECT_TRUE(PopUpAt(lowerX, lowerY));
}

INSTANTIATE_TEST_SUITE_P(Desktop, Journey, testing::Bool(), Named);
