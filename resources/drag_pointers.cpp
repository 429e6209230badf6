// Pointers 9000 to 9005 shown while a list row is dragged: the left arrow
// with a bar (move, copy), the ring with a bar (discard), the arrow with a
// no-entry disc (no drop), the up and down arrows (scrolling zones). 32 x 32;
// drawn here from simple shapes, white with a black outline.
#include "platform/pm/resource.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"

#include <array>
#include <cstdlib>
#include <string>

namespace {

constexpr int kSize = 32;
constexpr char kClear = '0';
constexpr char kBlack = '1';
constexpr char kWhite = '2';
constexpr char kRed = '3';
constexpr std::array<ULONG, 4> kPalette = {0x000000, 0x000000, 0xFFFFFF, 0xFF0000};

// Rows top first, as the tables have them.
struct Grid {
    std::array<std::string, kSize> rows;
    Grid() { rows.fill(std::string(kSize, kClear)); }
    void Set(int x, int y, char c) {
        if (x >= 0 && x < kSize && y >= 0 && y < kSize)
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
    }
    char At(int x, int y) const {
        if (x < 0 || x >= kSize || y < 0 || y >= kSize)
            return kClear;
        return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    }
    void Box(int x0, int y0, int x1, int y1, char c = kWhite) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, c);
    }
    // An arrow head pointing left with its tip at (x, y), `length` long.
    void HeadLeft(int x, int y, int length) {
        for (int i = 0; i < length; ++i)
            Box(x + i, y - i, x + i, y + i);
    }
    void HeadUp(int x, int y, int length) {
        for (int i = 0; i < length; ++i)
            Box(x - i, y + i, x + i, y + i);
    }
    void HeadDown(int x, int y, int length) {
        for (int i = 0; i < length; ++i)
            Box(x - i, y - i, x + i, y - i);
    }
    // Pixels between radius inner and outer round (cx, cy).
    void Ring(int cx, int cy, int inner, int outer, char c = kWhite) {
        for (int y = cy - outer; y <= cy + outer; ++y)
            for (int x = cx - outer; x <= cx + outer; ++x) {
                int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d <= outer * outer && d >= inner * inner)
                    Set(x, y, c);
            }
    }
    // Black round every white or red pixel, where nothing is drawn yet.
    void Outline() {
        Grid before = *this;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (before.At(x, y) != kClear)
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (char n = before.At(x + dx, y + dy); n == kWhite || n == kRed)
                            Set(x, y, kBlack);
            }
    }
};

Grid LeftArrow(bool withBar) {
    Grid g;
    g.HeadLeft(2, 15, 8);
    g.Box(9, 13, 21, 17);
    if (withBar)
        g.Box(24, 7, 26, 23);
    return g;
}

Grid RingWithBar() {
    Grid g;
    g.Ring(11, 15, 4, 7);
    g.Box(23, 7, 25, 23);
    return g;
}

Grid ArrowNoEntry() {
    Grid g = LeftArrow(false);
    g.Ring(22, 22, 6, 8, kRed);
    for (int i = -5; i <= 5; ++i) { // the bar across the disc
        g.Set(22 + i, 22 + i, kRed);
        g.Set(22 + i + 1, 22 + i, kRed);
    }
    return g;
}

Grid UpArrow() {
    Grid g;
    g.HeadUp(15, 2, 9);
    g.Box(13, 10, 17, 28);
    return g;
}

Grid DownArrow() {
    Grid g;
    g.HeadDown(15, 29, 9);
    g.Box(13, 3, 17, 21);
    return g;
}

// Registers the grid with its hot spot given in grid coordinates (top row 0).
BOOL Register(ULONG id, Grid grid, int hotX, int hotRow) {
    grid.Outline();
    std::array<PCSZ, kSize> rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = grid.rows[i].c_str();
    BitmapResource picture{kSize, kSize, kPalette, rows};
    return RegisterPointerResource(id, PointerResource{picture, hotX, kSize - 1 - hotRow, 0});
}

} // namespace

BOOL RegisterDragPointers() {
    BOOL ok = Register(ID_POINTER_DRAG_MOVE, LeftArrow(true), 2, 15);
    ok &= Register(ID_POINTER_DRAG_COPY, LeftArrow(true), 2, 15);
    ok &= Register(ID_POINTER_DRAG_NODROP, ArrowNoEntry(), 2, 15);
    ok &= Register(ID_POINTER_DRAG_UP, UpArrow(), 15, 2);
    ok &= Register(ID_POINTER_DRAG_DOWN, DownArrow(), 15, 29);
    ok &= Register(ID_POINTER_DRAG_DISCARD, RingWithBar(), 4, 15);
    return ok;
}
