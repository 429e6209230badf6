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
    fs::copy_file(TARVINE_EXE, programDir_ + "/tarvine", fs::copy_options::overwrite_existing,
                  error);
    if (error)
        return false;
    fs::copy_file(VORN_EXE, programDir_ + "/vorn.exe", fs::copy_options::overwrite_existing, error);
    return !error;
}

namespace {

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
    return MakeMp3(musicDir_, name, seconds,
                   {"--resample", "8", "-b", "8", "--id3v1-only", "--ta", artist, "--tt", title});
}

Process TarvineDesk::StartTarvine(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment) {
    std::vector<std::string> argv{programDir_ + "/tarvine", "C:\\prog\\tarvine"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Process(argv, session_->Environment(environment), programDir_);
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
    WaitUntil([&] { return (found = Bar(name)).has_value(); }, timeout);
    return found;
}

void TarvineDesk::SaveScreen(const std::string& name) {
    if (!desk_)
        return;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = DESKTOP_OUTPUT_DIR;
    fs::create_directories(dir);
    std::string base =
        test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("desk");
    std::replace(base.begin(), base.end(), '/', '_');
    std::string file = dir + "/" + base + "-" + name + ".png";
    if (!desk_->GrabScreen().SavePng(file))
        std::cerr << "screen not saved: " << file << "\n";
    else
        std::cerr << "screen saved: " << file << "\n";
}
