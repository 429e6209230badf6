// Key tables: Qt key codes to PM virtual keys and PC (set 1) scan codes.
#include "platform/pm/keys.h"

#include <Qt>
#include <cctype>

namespace {

// Translates Qt key codes to PM virtual keys with PC scan codes, and back again. Both directions
// search one table of special keys from the top, so the first matching row wins. Keys that are not
// in it count as characters: they get virtual key 0 and a scan code worked out from their place on
// the keyboard.
struct KeyRow {
    int qt;
    USHORT vk;
    UCHAR scan;
};

constexpr KeyRow kKeys[] = {
    {Qt::Key_Escape, VK_ESC, 0x01},      {Qt::Key_Backspace, VK_BACKSPACE, 0x0E},
    {Qt::Key_Tab, VK_TAB, 0x0F},         {Qt::Key_Backtab, VK_BACKTAB, 0x0F},
    {Qt::Key_Return, VK_NEWLINE, 0x1C},  {Qt::Key_Enter, VK_ENTER, 0x5A},
    {Qt::Key_Control, VK_CTRL, 0x1D},    {Qt::Key_Shift, VK_SHIFT, 0x2A},
    {Qt::Key_Alt, VK_ALT, 0x38},         {Qt::Key_AltGr, VK_ALTGRAF, 0x5E},
    {Qt::Key_Space, VK_SPACE, 0x39},     {Qt::Key_CapsLock, VK_CAPSLOCK, 0x3A},
    {Qt::Key_F1, VK_F1, 0x3B},           {Qt::Key_F2, VK_F2, 0x3C},
    {Qt::Key_F3, VK_F3, 0x3D},           {Qt::Key_F4, VK_F4, 0x3E},
    {Qt::Key_F5, VK_F5, 0x3F},           {Qt::Key_F6, VK_F6, 0x40},
    {Qt::Key_F7, VK_F7, 0x41},           {Qt::Key_F8, VK_F8, 0x42},
    {Qt::Key_F9, VK_F9, 0x43},           {Qt::Key_F10, VK_F10, 0x44},
    {Qt::Key_F11, VK_F11, 0x57},         {Qt::Key_F12, VK_F12, 0x58},
    {Qt::Key_NumLock, VK_NUMLOCK, 0x45}, {Qt::Key_ScrollLock, VK_SCRLLOCK, 0x46},
    {Qt::Key_Home, VK_HOME, 0x60},       {Qt::Key_Up, VK_UP, 0x61},
    {Qt::Key_PageUp, VK_PAGEUP, 0x62},   {Qt::Key_Left, VK_LEFT, 0x63},
    {Qt::Key_Right, VK_RIGHT, 0x64},     {Qt::Key_End, VK_END, 0x65},
    {Qt::Key_Down, VK_DOWN, 0x66},       {Qt::Key_PageDown, VK_PAGEDOWN, 0x67},
    {Qt::Key_Insert, VK_INSERT, 0x68},   {Qt::Key_Delete, VK_DELETE, 0x69},
    {Qt::Key_Pause, VK_PAUSE, 0x5F},     {Qt::Key_Print, VK_PRINTSCRN, 0x5D},
};

// Scan codes of the character keys of a US keyboard, by the unshifted key.
constexpr const char* kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
// Scan code of the first key in the kRows string with the same index; the others count up from it,
// so 'e' at position 2 of the second row gives 0x10 + 2 = 0x12.
constexpr UCHAR kRowStart[] = {0x02, 0x10, 0x1E, 0x2B};

UCHAR CharacterScanCode(int qtKey) {
    // Keeps larger Qt codes from being cut down to a char and matching a wrong key.
    if (qtKey > 0x7F)
        return 0;
    // Qt codes letters by their capitals, while kRows holds the small ones.
    char c = static_cast<char>(std::tolower(qtKey));
    for (int row = 0; row < 4; ++row)
        for (int i = 0; kRows[row][i]; ++i)
            if (kRows[row][i] == c)
                return static_cast<UCHAR>(kRowStart[row] + i);
    return 0;
}

} // namespace

PmKey PmKeyFromQt(int qtKey) {
    for (const KeyRow& row : kKeys)
        if (row.qt == qtKey)
            return PmKey{row.vk, row.scan};
    return PmKey{0, CharacterScanCode(qtKey)};
}

int QtKeyFromPm(USHORT virtualKey, char character) {
    if (virtualKey)
        for (const KeyRow& row : kKeys)
            if (row.vk == virtualKey)
                return row.qt;
    // A printable key code given as the virtual key is its character key.
    if (virtualKey >= 0x20 && virtualKey < 0x7F)
        return std::toupper(virtualKey);
    // Goes through unsigned char because std::toupper is undefined for a negative char; 'q'
    // becomes 'Q', 0x51, which is Qt::Key_Q.
    return std::toupper(static_cast<unsigned char>(character));
}
