// The journeys' world: folders, drives file, program copies, settings,
// songs and the player bar as found on screen.
#include "tests/desktop/tarvine_desk.h"

#include "tests/support/mp3_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folders and the drives file are written before the session starts, so a program launched
// later finds its drives in place. If the display does not come up, desk_ stays null; Ok() and
// SaveScreen test for that, while Desk() and Bar() dereference it unchecked.
TarvineDesk::TarvineDesk(bool windowManager, bool driveD) {
    root_ = MakeTempDir("desk");
    driveC_ = root_ + "/c";
    programDir_ = driveC_ + "/prog";
    musicDir_ = driveC_ + "/music";
    fs::create_directories(programDir_);
    fs::create_directories(musicDir_);
    std::string drives = "C: " + driveC_ + "\n";
    if (driveD) {
        driveD_ = root_ + "/d";
        fs::create_directories(driveD_);
        drives += "D: " + driveD_ + "\n";
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    WriteHostFile(std::string(config ? config : "") + "/tarvine/drives", drives);
    session_ = std::make_unique<XSession>(windowManager, root_ + "/wm");
    if (session_->Ok())
        desk_ = std::make_unique<XDesk>(session_->DisplayName());
}

bool TarvineDesk::InstallProgram() {
    std::error_code error;
    // The error_code overload turns a failed copy into a false return instead of an exception, and
    // overwrite_existing lets a journey install twice. The second copy is tried only if the first
    // succeeded.
    fs::copy_file(TARVINE_EXE, programDir_ + "/tarvine", fs::copy_options::overwrite_existing,
                  error);
    if (error)
        return false;
    fs::copy_file(VORN_EXE, programDir_ + "/vorn.exe", fs::copy_options::overwrite_existing, error);
    return !error;
}

namespace {

// Doubles each backslash for the ini file: C:\prog\vorn.exe is written as C:\\prog\\vorn.exe. An
// empty path stays empty.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

} // namespace

bool TarvineDesk::WriteSettings(const std::string& playlist, bool random) {
    std::string text = "[Tarvine]\n";
    text += "Zapp=" + Escaped("C:\\prog\\vorn.exe") + "\n";
    text += "Mp3List=" + Escaped(playlist) + "\n";
    text += std::string("Random=") + (random ? "1" : "0") + "\n";
    return WriteHostFile(programDir_ + "/Tarvine.ini", text);
}

std::string TarvineDesk::WritePlaylist(const std::string& name,
                                       const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries)
        text += entry + "\r\n";
    WriteHostFile(musicDir_ + "/" + name, text);
    return "C:\\music\\" + name;
}

std::string TarvineDesk::MakeSong(const std::string& name, const std::string& artist,
                                  const std::string& title, double seconds) {
    // The options ask for 8 kHz and 8 kbit/s, which keeps songs small: 30 seconds come to about 30
    // KB.
    return MakeMp3(musicDir_, name, seconds,
                   {"--resample", "8", "-b", "8", "--id3v1-only", "--ta", artist, "--tt", title});
}

Process TarvineDesk::StartTarvine(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment) {
    // The first entry is the Linux path of the copy to run; the OS/2 path follows it, so
    // arguments[0] lands at argv[2].
    std::vector<std::string> argv{programDir_ + "/tarvine", "C:\\prog\\tarvine"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Process(argv, session_->Environment(environment), programDir_);
}

// Works from the picture alone, in two waits of up to ten seconds: first the yellow titles fix the
// row, then that row is searched for blue letters. The geometry in search is not refreshed, so the
// window must stay where it was.
std::optional<TarvineDesk::DriveButtons> TarvineDesk::FindDriveButtons(XDesk& desk,
                                                                       const XWindowInfo& search) {
    int titlesTop = -1;
    WaitUntil(
        [&] {
            // Scans one column, 20 pixels left of the middle, for pure yellow. Once titlesTop is
            // set, later polls skip the scan.
            XPicture p = desk.Grab(search);
            for (int row = 0; row < p.height && titlesTop < 0; ++row)
                if (p.At(p.width / 2 - 20, row) == 0xFFFF00)
                    titlesTop = row;
            return titlesTop > 0;
        },
        10s);
    if (titlesTop < 0)
        return std::nullopt;
    DriveButtons buttons;
    buttons.titlesTop = titlesTop;
    // Ten pixels above the titles lies inside the menu bar: a window at y 100 with titles at row
    // 40 gives screen row 130.
    buttons.y = search.y + titlesTop - 10;
    auto found = [&] {
        // Each poll starts afresh, so letters seen in a half-drawn menu bar are not counted twice.
        buttons.x.clear();
        XPicture menuRow = desk.Grab(search.x, buttons.y, 120, 1);
        for (int col = 0, start = -1, gap = 0; col < menuRow.width; ++col) {
            std::uint32_t rgb = menuRow.At(col, 0);
            // Ink means blue exceeds red by more than 0x40: 0x0000FF passes, a grey such as
            // 0xC0C0C0 does not.
            bool ink = (rgb & 0xFF) > ((rgb >> 16) & 0xFF) + 0x40;
            gap = ink ? 0 : gap + 1;
            if (ink && start < 0)
                start = col;
            // Four columns without ink end a letter; narrower gaps belong to it. With ink from
            // column 10 to 17, the gap reaches 4 at column 21 and the centre is (10 + 21 - 4) / 2
            // = 13.
            if (start >= 0 && gap >= 4) {
                buttons.x.push_back(search.x + (start + col - 4) / 2);
                start = -1;
            }
        }
        return buttons.x.size() >= 2;
    };
    if (!WaitUntil(found, 10s))
        return std::nullopt;
    return buttons;
}

Process TarvineDesk::StartTarvineWithoutArguments(const std::string& folder) {
    return Process({programDir_ + "/tarvine"}, session_->Environment({}), folder);
}

std::optional<XWindowInfo> TarvineDesk::Bar(const std::string& name) {
    for (const XWindowInfo& w : desk_->NamedWindows())
        if (w.mapped && w.name == name && !w.transientFor && w.width >= 300)
            return w;
    return std::nullopt;
}

std::optional<XWindowInfo> TarvineDesk::WaitBar(const std::string& name,
                                                std::chrono::milliseconds timeout) {
    std::optional<XWindowInfo> found;
    // Each poll overwrites found, so after a timeout it is empty rather than holding an outdated
    // window.
    WaitUntil([&] { return (found = Bar(name)).has_value(); }, timeout);
    return found;
}

void TarvineDesk::SaveScreen(const std::string& name) {
    if (!desk_)
        return;
    // Outside a running test this is null, and the file name then starts with "desk".
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = DESKTOP_OUTPUT_DIR;
    fs::create_directories(dir);
    std::string base =
        test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("desk");
    // Parameterized test names contain slashes, which would otherwise be taken as folders in the
    // path.
    std::replace(base.begin(), base.end(), '/', '_');
    std::string file = dir + "/" + base + "-" + name + ".png";
    if (!desk_->GrabScreen().SavePng(file))
        std::cerr << "screen not saved: " << file << "\n";
    else
        std::cerr << "screen saved: " << file << "\n";
}
