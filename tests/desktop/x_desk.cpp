// Xlib and XTest under the test's hands and eyes.
#include "tests/desktop/x_desk.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

// Input is paced so the programs see each event as a user's.
constexpr auto kStepPause = 15ms;

// Returns the property's raw bytes, or an empty string if the request fails or yields no data. The
// length limit counts 32-bit units, so 4096 allows up to 16 KB.
std::string Property(Display* display, Window window, const char* name, Atom type) {
    Atom atom = XInternAtom(display, name, False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, 4096, False, type, &actual, &format, &count,
                           &after, &data) != Success ||
        !data)
        return {};
    // format is the number of bits per item: a 12-character name in 8-bit items gives 12 bytes, a
    // single window id in format 32 gives 4, the size HasWindowManager looks for.
    std::string text(reinterpret_cast<char*>(data), count * (format / 8));
    XFree(data);
    return text;
}

// Xlib's default handler ends the process on a protocol error, such as a request for a window that
// has just closed. With this one the failed call simply reports failure to its caller.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int XPicture::Count(std::uint32_t rgb) const {
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), rgb));
}

namespace {

// The bitwise CRC-32 that PNG uses. Inverting on entry and exit lets a previous result be passed
// as crc to continue over more data.
std::uint32_t Crc(const unsigned char* data, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        // The term 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG numbers have their high byte first: a width of 640 (0x280) becomes 00 00 02 80.
void Be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts the data alone, but the checksum covers the type as well, hence the joined
// body. type must have at least four characters.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Be32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    Be32(out, Crc(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

} // namespace

bool XPicture::SavePng(const std::string& path) const {
    // Uncompressed deflate blocks: large files, no library needed.
    std::string raw;
    for (int row = 0; row < height; ++row) {
        // Each row starts with filter type 0, meaning unfiltered bytes, followed by red, green and
        // blue per pixel. A picture 2 wide and 1 high gives 1 + 2 * 3 = 7 bytes.
        raw.push_back('\0');
        for (int col = 0; col < width; ++col) {
            std::uint32_t p = At(col, row);
            raw.push_back(static_cast<char>(p >> 16));
            raw.push_back(static_cast<char>(p >> 8));
            raw.push_back(static_cast<char>(p));
        }
    }
    // The two-byte zlib header; the stored blocks and then the checksum of the raw bytes must
    // follow in this order.
    std::string z = "\x78\x01";
    // Adler-32 over the uncompressed bytes: a starts at 1, so a single zero byte gives a = 1 and b
    // = 1. Reducing at each step keeps the sums from overflowing.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465.
    // The at == 0 test makes an empty picture still write one final block, which the format needs.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        bool last = at + n >= raw.size();
        z.push_back(last ? '\x01' : '\x00');
        // Length and its complement go low byte first, unlike Be32: for n = 10 the bytes are 0A 00
        // F5 FF.
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z.append(raw, at, n);
        at += n;
        if (last)
            break;
    }
    Be32(z, (b << 16) | a);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Be32(header, static_cast<std::uint32_t>(width));
    Be32(header, static_cast<std::uint32_t>(height));
    // 8 bits per channel, colour type 2 (RGB), then zeros for compression, filter and interlace.
    // The explicit length is needed because the string would otherwise end at its first zero byte.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first in the expression so the file is closed even after a short write, and an
    // error while flushing also counts as failure.
    return std::fclose(f) == 0 && ok;
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after the last sleep. Time spent inside the condition can carry the wait past the
// timeout.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

// The error handler is set for the whole process, not just this display. If the display cannot be
// opened, display_ is null and the methods that talk to the server must not be called.
XDesk::XDesk(const std::string& displayName) {
    display_ = XOpenDisplay(displayName.c_str());
    if (display_)
        XSetErrorHandler(IgnoreErrors); // windows come and go while we look
}

XDesk::~XDesk() {
    if (display_)
        XCloseDisplay(display_);
}

int XDesk::ScreenWidth() const {
    return DisplayWidth(display_, DefaultScreen(display_));
}

int XDesk::ScreenHeight() const {
    return DisplayHeight(display_, DefaultScreen(display_));
}

// Returns false when the window no longer exists, which callers treat as absent, not as an error.
bool XDesk::Describe(XWindowId window, XWindowInfo& info) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes))
        return false;
    info.id = window;
    info.width = attributes.width;
    info.height = attributes.height;
    // IsViewable requires the ancestors to be mapped too, so a mapped window inside a hidden frame
    // does not count.
    info.mapped = attributes.map_state == IsViewable;
    info.overrideRedirect = attributes.override_redirect;
    Window child = 0;
    // Attributes give a position relative to the parent, which may be a window manager's frame;
    // translating the window's origin to the root yields screen coordinates.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &info.x, &info.y,
                          &child);
    info.name =
        Property(display_, window, "_NET_WM_NAME", XInternAtom(display_, "UTF8_STRING", False));
    // Programs that set only the older WM_NAME are still found by their title.
    if (info.name.empty())
        info.name = Property(display_, window, "WM_NAME", AnyPropertyType);
    Window transient = 0;
    info.transientFor = XGetTransientForHint(display_, window, &transient) ? transient : 0;
    return true;
}

// Two searches in one: for named windows it descends the whole tree, since a window manager may
// wrap program windows in frames; for pop-ups it looks only at the root's direct children, where
// override-redirect windows normally stay.
void XDesk::Collect(XWindowId window, std::vector<XWindowInfo>& out, bool popUps) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, window, &root, &parent, &children, &count))
        return;
    // The list is copied so that Xlib's memory is freed before the recursion.
    std::vector<Window> list(children, children + count);
    if (children)
        XFree(children);
    for (Window child : list) {
        XWindowInfo info;
        if (!Describe(child, info))
            continue;
        // Named windows are reported even when unmapped; callers such as Mapped filter them.
        // Pop-ups must be mapped here already.
        if (popUps ? (info.mapped && info.overrideRedirect) : !info.name.empty())
            out.push_back(info);
        if (!popUps)
            Collect(child, out, popUps);
    }
}

std::vector<XWindowInfo> XDesk::NamedWindows() {
    std::vector<XWindowInfo> out;
    Collect(DefaultRootWindow(display_), out, false);
    return out;
}

std::vector<XWindowInfo> XDesk::PopUps() {
    std::vector<XWindowInfo> out;
    Collect(DefaultRootWindow(display_), out, true);
    return out;
}

std::optional<XWindowInfo> XDesk::Info(XWindowId id) {
    XWindowInfo info;
    if (!Describe(id, info))
        return std::nullopt;
    return info;
}

std::optional<XWindowInfo> XDesk::Mapped(const std::string& name) {
    for (const XWindowInfo& w : NamedWindows())
        if (w.mapped && w.name == name)
            return w;
    return std::nullopt;
}

// The first match in tree order wins. An empty prefix matches the first mapped window that has a
// name.
std::optional<XWindowInfo> XDesk::MappedPrefix(const std::string& prefix) {
    for (const XWindowInfo& w : NamedWindows())
        if (w.mapped && w.name.compare(0, prefix.size(), prefix) == 0)
            return w;
    return std::nullopt;
}

std::optional<XWindowInfo> XDesk::WaitMapped(const std::string& name,
                                             std::chrono::milliseconds timeout) {
    std::optional<XWindowInfo> found;
    WaitUntil([&] { return (found = Mapped(name)).has_value(); }, timeout);
    return found;
}

std::optional<XWindowInfo> XDesk::WaitMappedPrefix(const std::string& prefix,
                                                   std::chrono::milliseconds timeout) {
    std::optional<XWindowInfo> found;
    WaitUntil([&] { return (found = MappedPrefix(prefix)).has_value(); }, timeout);
    return found;
}

bool XDesk::WaitGone(const std::string& name, std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return !Mapped(name); }, timeout);
}

// known holds the ids of pop-ups to ignore, so a submenu can be told from the menu that opened it.
// Windows of 4 pixels or less in either direction are passed over.
std::optional<XWindowInfo> XDesk::WaitPopUp(const std::vector<XWindowId>& known,
                                            std::chrono::milliseconds timeout) {
    std::optional<XWindowInfo> found;
    WaitUntil(
        [&] {
            for (const XWindowInfo& w : PopUps())
                if (std::find(known.begin(), known.end(), w.id) == known.end() && w.width > 4 &&
                    w.height > 4) {
                    found = w;
                    return true;
                }
            return false;
        },
        timeout);
    return found;
}

// Takes no list of known windows: one pop-up larger than 4 by 4 pixels, whoever opened it, keeps
// the wait going.
bool XDesk::WaitNoPopUp(std::chrono::milliseconds timeout) {
    return WaitUntil(
        [&] {
            for (const XWindowInfo& w : PopUps())
                if (w.width > 4 && w.height > 4)
                    return false;
            return true;
        },
        timeout);
}

XWindowId XDesk::FocusWindow() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // The server may answer None (0) or PointerRoot (1) instead of a window; both are reported as
    // 0.
    return focus > PointerRoot ? focus : 0;
}

// The ids must be equal, so focus on a child of the window does not satisfy the wait.
bool XDesk::WaitKeyboard(const XWindowInfo& window, std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return FocusWindow() == window.id; }, timeout);
}

bool XDesk::HasWindowManager() {
    // Window managers that follow EWMH set this property on the root window. Only its presence is
    // tested, not whether the window it names still exists.
    std::string check =
        Property(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return check.size() >= 4;
}

// XSync returns once the server has handled the requests, not once the program has reacted to the
// events; the pause gives it time for that.
void XDesk::Sync() {
    XSync(display_, False);
    std::this_thread::sleep_for(kStepPause);
}

void XDesk::MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    Sync();
}

void XDesk::Press(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    Sync();
}

void XDesk::Release(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    Sync();
}

void XDesk::Click(int x, int y, int button) {
    MoveTo(x, y);
    Press(button);
    Release(button);
}

// The pointer moves only once, so both clicks hit the same point. The second press follows the
// first by two pauses, at least 30 ms.
void XDesk::DoubleClick(int x, int y, int button) {
    MoveTo(x, y);
    Press(button);
    Release(button);
    Press(button);
    Release(button);
}

void XDesk::Drag(int x, int y, int toX, int toY, int button, int steps) {
    MoveTo(x, y);
    Press(button);
    // Multiplying before dividing keeps the path even and lands exactly on the target: from 10 to
    // 21 in 2 steps the pointer visits 15, then 21. With steps at 0 the pointer jumps straight to
    // the target below.
    for (int i = 1; i <= steps; ++i)
        MoveTo(x + (toX - x) * i / steps, y + (toY - y) * i / steps);
    std::this_thread::sleep_for(50ms);
    MoveTo(toX, toY);
    Release(button);
}

void XDesk::Key(const std::string& keysym, const std::vector<std::string>& modifiers) {
    std::vector<KeyCode> held;
    // A modifier without a key on this keyboard is skipped; the others are held in the order
    // given.
    for (const std::string& m : modifiers)
        if (KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(m.c_str()))) {
            XTestFakeKeyEvent(display_, code, True, CurrentTime);
            held.push_back(code);
        }
    KeySym sym = XStringToKeysym(keysym.c_str());
    // An unknown name or a keysym missing from the keyboard gives code 0: no key is struck, yet
    // the held modifiers are still released below.
    KeyCode code = XKeysymToKeycode(display_, sym);
    if (code) {
        // A keysym on the shifted level of its key needs Shift.
        bool shift = XkbKeycodeToKeysym(display_, code, 0, 0) != sym &&
                     XkbKeycodeToKeysym(display_, code, 0, 1) == sym;
        // For "A" the key's first level is a and its second is A, so Shift is added; for "a" the
        // first level already matches and it is not.
        KeyCode shiftCode = XKeysymToKeycode(display_, XStringToKeysym("Shift_L"));
        if (shift)
            XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
    }
    // Modifiers go up in reverse order of pressing; one left down would alter the input that
    // follows.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    Sync();
}

// Letters and digits are their own keysym names, while punctuation must be looked up here. A
// character that is neither in the table nor a keysym name types nothing. Each one goes through
// Key, so text takes at least 15 ms per character.
void XDesk::Type(const std::string& text) {
    static const std::pair<char, const char*> kNames[] = {
        {' ', "space"},       {'.', "period"}, {'-', "minus"},  {'_', "underscore"},
        {'\\', "backslash"},  {':', "colon"},  {'/', "slash"},  {'*', "asterisk"},
        {'\'', "apostrophe"}, {',', "comma"},  {'!', "exclam"}, {'?', "question"}};
    for (char c : text) {
        std::string name(1, c);
        for (const auto& [ch, keysym] : kNames)
            if (ch == c)
                name = keysym;
        Key(name);
    }
}

// The area is cut to the screen: 120 pixels from x 1000 on a screen 1024 wide leave 24. Callers
// must use the size in the picture, which is set only once an image has arrived, not the size they
// asked for.
XPicture XDesk::Grab(int x, int y, int width, int height) {
    XPicture picture;
    x = std::clamp(x, 0, ScreenWidth());
    y = std::clamp(y, 0, ScreenHeight());
    width = std::clamp(width, 0, ScreenWidth() - x);
    height = std::clamp(height, 0, ScreenHeight() - y);
    picture.x = x;
    picture.y = y;
    if (width == 0 || height == 0)
        return picture;
    // Reading from the root window captures what the screen shows, including other windows lying
    // over the area.
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Pixels are stored row by row from the top left. The mask drops bits above the 24 colour
    // bits, so comparisons with values such as 0xFFFF00 hold.
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            picture.pixels[static_cast<std::size_t>(row * width + col)] =
                static_cast<std::uint32_t>(XGetPixel(image, col, row) & 0xFFFFFF);
    XDestroyImage(image);
    return picture;
}
