// One journey's world: a private X display (with or without openbox), a
// drive C: (and D:) mapped to temporary folders through the drives file, a
// program folder holding copies of tarvine and vorn.exe from the build, and
// the places of the player bar's controls as a user finds them on screen.
#pragma once

#include "tests/desktop/x_desk.h"
#include "tests/desktop/x_session.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TarvineDesk {
  public:
    explicit TarvineDesk(bool windowManager, bool driveD = false);

    bool Ok() const { return session_->Ok() && desk_ && desk_->Ok(); }
    std::string Error() const { return session_->Error(); }
    XSession& Session() { return *session_; }
    XDesk& Desk() { return *desk_; }

    // The journey's own temporary folder, and the Linux folders of D:\ ,
    // C:\prog\ (the program) and C:\music\.
    const std::string& Root() const { return root_; }
    const std::string& DriveD() const { return driveD_; }
    const std::string& ProgramDir() const { return programDir_; }
    const std::string& MusicDir() const { return musicDir_; }

    // Copies tarvine and vorn.exe into the program folder.
    bool InstallProgram();
    // Writes Tarvine.ini beside the program: the engine C:\prog\vorn.exe,
    // the playlist (an OS/2 path, may be empty) and Random.
    bool WriteSettings(const std::string& playlist, bool random = false);
    // Writes a playlist file (CR LF lines) into the music folder; returns
    // its OS/2 path.
    std::string WritePlaylist(const std::string& name, const std::vector<std::string>& entries);
    // An MP3 file of the given length in the music folder with an ID3v1
    // tag; returns its Linux path.
    std::string MakeSong(const std::string& name, const std::string& artist,
                         const std::string& title, double seconds = 30);

    // Starts C:\prog\tarvine from its folder, as a user does; the program's
    // own OS/2 path is its first argument, further ones follow; environment
    // entries (name=value) replace the session's.
    Process StartTarvine(const std::vector<std::string>& arguments = {},
                         const std::vector<std::string>& environment = {});

    // Starts the program by its Linux path alone, with no argument, from
    // the given folder.
    Process StartTarvineWithoutArguments(const std::string& folder);

    // The player bar: the mapped top-level window named `name` that is no
    // dialog (it has no transient mark and is at least 300 pixels wide).
    std::optional<XWindowInfo> WaitBar(const std::string& name = "Tarvine",
                                       std::chrono::milliseconds timeout = 30s);
    std::optional<XWindowInfo> Bar(const std::string& name = "Tarvine");

    // Screen points of the bar's parts, from the bar window's geometry: the
    // client lies inside a 4-pixel sizing border; the controls keep their
    // places in the client's lower left.
    static int BarClientLeft(const XWindowInfo& bar) { return bar.x + 4; }
    static int BarClientBottom(const XWindowInfo& bar) { return bar.y + bar.height - 4; }
    // (x, y) of a point given in the client's coordinates (y upwards).
    static std::pair<int, int> ClientPoint(const XWindowInfo& bar, int x, int y) {
        return {BarClientLeft(bar) + x, BarClientBottom(bar) - 1 - y};
    }
    // The centre of a 20 x 20 button whose lower left corner is at (x, 5).
    static std::pair<int, int> Button(const XWindowInfo& bar, int x) {
        return ClientPoint(bar, x + 10, 15);
    }
    // A point of the bar's grey face between the volume and the buttons.
    static std::pair<int, int> BarFace(const XWindowInfo& bar) { return ClientPoint(bar, 165, 12); }

    // The search window's drive buttons, blue letters at the menu bar's left
    // end above the yellow column titles: the bar's screen row, each
    // button's x from the left and the titles' first row in the window, once
    // two buttons show; nothing if they do not within ten seconds.
    struct DriveButtons {
        int y = 0;
        int titlesTop = 0;
        std::vector<int> x;
    };
    static std::optional<DriveButtons> FindDriveButtons(XDesk& desk, const XWindowInfo& search);

    // Saves a picture of the screen beside the test's output for a failure.
    void SaveScreen(const std::string& name);

  private:
    std::string root_, driveC_, driveD_, programDir_, musicDir_;
    std::unique_ptr<XSession> session_;
    std::unique_ptr<XDesk> desk_;
};

// Reads a Linux file whole; "" when it cannot be read.
std::string ReadText(const std::string& path);
