// The test's hands and eyes on an X display, through Xlib and XTest only:
// windows found by name with their geometry, mapping and WM_TRANSIENT_FOR,
// pictures of the screen, pointer and key events. It knows nothing of the
// programs it drives.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

using XWindowId = unsigned long;

// A window as the X server has it; coordinates from the screen's upper left.
struct XWindowInfo {
    XWindowId id{0};
    std::string name; // _NET_WM_NAME, else WM_NAME
    int x{0}, y{0}, width{0}, height{0};
    bool mapped{false};
    bool overrideRedirect{false};
    XWindowId transientFor{0};
    int CenterX() const { return x + width / 2; }
    int CenterY() const { return y + height / 2; }
};

// The centre of row `index` of a menu of `count` rows of one height.
inline std::pair<int, int> MenuRow(const XWindowInfo& menu, int index, int count) {
    return {menu.CenterX(), menu.y + menu.height * (2 * index + 1) / (2 * count)};
}

// A picture of part of the screen, 0xRRGGBB per pixel.
struct XPicture {
    int x{0}, y{0}, width{0}, height{0};
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int px, int py) const { return pixels[py * width + px]; }
    int Count(std::uint32_t rgb) const;
    bool SavePng(const std::string& path) const;
};

// Polls the condition every 20 ms until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

class XDesk {
  public:
    explicit XDesk(const std::string& displayName);
    ~XDesk();
    XDesk(const XDesk&) = delete;
    XDesk& operator=(const XDesk&) = delete;

    bool Ok() const { return display_ != nullptr; }
    int ScreenWidth() const;
    int ScreenHeight() const;

    // Every window of the tree that has a name, as found now.
    std::vector<XWindowInfo> NamedWindows();
    // Mapped override-redirect windows (menus, pop-ups) as found now.
    std::vector<XWindowInfo> PopUps();
    std::optional<XWindowInfo> Info(XWindowId id);
    // The first mapped window whose name equals / begins with the text.
    std::optional<XWindowInfo> Mapped(const std::string& name);
    std::optional<XWindowInfo> MappedPrefix(const std::string& prefix);
    // Waits for such a window; nullopt after the time-out.
    std::optional<XWindowInfo> WaitMapped(const std::string& name,
                                          std::chrono::milliseconds timeout = 20s);
    std::optional<XWindowInfo> WaitMappedPrefix(const std::string& prefix,
                                                std::chrono::milliseconds timeout = 20s);
    // Waits until no mapped window has the name.
    bool WaitGone(const std::string& name, std::chrono::milliseconds timeout = 20s);
    // Waits for a pop-up (override-redirect) window other than those listed.
    std::optional<XWindowInfo> WaitPopUp(const std::vector<XWindowId>& known = {},
                                         std::chrono::milliseconds timeout = 10s);
    bool WaitNoPopUp(std::chrono::milliseconds timeout = 10s);
    // The window holding the keyboard focus, and the top-level client
    // window that contains it (0 for none or the root).
    XWindowId FocusWindow();
    // Waits until the window holds the keyboard focus: the server gives it a
    // moment after the window maps, and a user types once it has it.
    bool WaitKeyboard(const XWindowInfo& window, std::chrono::milliseconds timeout = 10s);
    bool HasWindowManager();

    // Pointer and keys, as a user's: XTest events, flushed and paced.
    void MoveTo(int x, int y);
    void Press(int button);
    void Release(int button);
    void Click(int x, int y, int button = 1);
    void DoubleClick(int x, int y, int button = 1);
    // Presses button at (x, y), moves to (toX, toY) in steps and releases.
    void Drag(int x, int y, int toX, int toY, int button = 1, int steps = 12);
    // A key by its keysym name ("F3", "Return", "a"), with modifiers held
    // ("Shift_L", "Control_L").
    void Key(const std::string& keysym, const std::vector<std::string>& modifiers = {});
    // Types plain ASCII text.
    void Type(const std::string& text);

    XPicture Grab(int x, int y, int width, int height);
    XPicture Grab(const XWindowInfo& window) {
        return Grab(window.x, window.y, window.width, window.height);
    }
    XPicture GrabScreen() { return Grab(0, 0, ScreenWidth(), ScreenHeight()); }

  private:
    void Collect(XWindowId window, std::vector<XWindowInfo>& out, bool popUps);
    bool Describe(XWindowId window, XWindowInfo& info);
    void Sync();

    struct _XDisplay* display_{nullptr};
};
