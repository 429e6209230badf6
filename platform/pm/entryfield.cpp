// The entry field: one line of text kept as bytes, edited by WM_CHAR and the
// mouse, with a selection, a text limit, read-only and insert modes, the
// clipboard, and EN_ notifications to the owner. Keys it does not use go on
// to its parent, so a dialog, spin button or combination box sees them.
#include "platform/pm/clipboard.h"
#include "platform/pm/controls.h"
#include "platform/pm/fonts.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pointer.h"
#include "platform/pm/texts.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Counted in bytes, so a field at this limit holds 32 ASCII characters but 16 two-byte UTF-8 ones.
constexpr std::size_t kDefaultLimit = 32;
constexpr LONG kMarginFrame = 3; // frame and padding of ES_MARGIN
constexpr LONG kPlainInset = 1;

// State of one field, made in EntryField_Create and looked up again for every later message.
// `text` is the master copy, and MirrorText copies it to the window record. anchor, cursor and
// first are byte offsets no greater than the text's size, so code that shortens the text must set
// or clamp anchor and cursor before it calls Changed; ScrollToCursor then brings first into range.
// Edits pass through ReplaceSelection, whole-text replacement through SetText, and cursor moves
// through MoveCursor.
struct EntryField : ControlData {
    HWND hwnd{0};
    std::string text;
    // The anchor stays put while the cursor moves, so either may be the larger: anchor 4 with
    // cursor 1 selects bytes 1 to 4. Use SelFirst and SelLast where order matters.
    std::size_t anchor{0}; // selection: anchor..cursor, byte offsets at character starts
    std::size_t cursor{0};
    std::size_t first{0}; // first byte shown
    std::size_t limit{kDefaultLimit};
    bool insertMode{true};
    bool changed{false};
    bool focused{false};
    bool tracking{false}; // button 1 held: moves extend the selection
    std::string pending;  // lead bytes of a UTF-8 character being typed
    // Full length of the character being typed, lead byte included. It has a meaning only while
    // `pending` is not empty.
    std::size_t pendingLength{0};

    std::size_t SelFirst() const { return std::min(anchor, cursor); }
    std::size_t SelLast() const { return std::max(anchor, cursor); }
    bool HasSelection() const { return anchor != cursor; }
};

ULONG StyleOf(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE);
}

// Texts that are valid UTF-8 are edited by UTF-8 characters; any other
// text is Windows-1252, a character per byte.
bool IsContinuation(char c) {
    // Continuation bytes have the top bits 10: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3 gives
    // 0xC0. In Windows-1252 the same byte is a whole character, so callers establish first that
    // the text is UTF-8.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Steps over one byte, then over continuation bytes. In the bytes 61 C3 A9, position 1 leads to 3
// as UTF-8 and to 2 as Windows-1252. The end leads to itself, so callers need no check of their
// own.
std::size_t NextStart(std::string_view text, std::size_t pos, bool utf8) {
    if (pos >= text.size())
        return text.size();
    ++pos;
    while (utf8 && pos < text.size() && IsContinuation(text[pos]))
        ++pos;
    return pos;
}

// The mirror of NextStart: in the bytes 61 C3 A9, position 3 leads back to 1 as UTF-8. Position 0
// stays 0.
std::size_t PreviousStart(std::string_view text, std::size_t pos, bool utf8) {
    if (pos == 0)
        return 0;
    --pos;
    while (utf8 && pos > 0 && IsContinuation(text[pos]))
        --pos;
    return pos;
}

// A position moved to the start of the character it falls in.
std::size_t Snap(std::string_view text, std::size_t pos) {
    // Clamping comes first so that any number may be passed in; the text's size is itself a valid
    // position, just after the last character.
    pos = std::min(pos, text.size());
    if (IsValidUtf8(text))
        while (pos > 0 && pos < text.size() && IsContinuation(text[pos]))
            --pos;
    return pos;
}

// The longest prefix of `bytes` of at most `room` bytes that ends at a
// character boundary.
std::size_t FittingPrefix(std::string_view bytes, std::size_t room) {
    if (bytes.size() <= room)
        return bytes.size();
    // bytes[n] is the first byte left out, and it exists because the size exceeds the room. If it
    // is a continuation byte the cut would split a character, so n backs up to that character's
    // start: 61 C3 A9 with room 2 gives 1. A first character wider than the room gives 0.
    std::size_t n = room;
    if (IsValidUtf8(bytes))
        while (n > 0 && IsContinuation(bytes[n]))
            --n;
    return n;
}

// The characters of the text as shown, and where each begins across the
// line: measured once per operation, so long texts cost linear time.
struct Glyphs {
    // starts, x and at run in parallel and end with an extra entry for the end of the text, so
    // none is empty even for an empty text, and the cursor position after the last character can
    // be looked up like the others.
    std::vector<std::size_t> starts; // byte offset of each character, then the text's size
    std::vector<int> x;              // advance from the first character to each start
    QString shown;
    std::vector<qsizetype> at; // index into shown of each start

    // A binary search, which works because starts is ascending. An offset inside a character finds
    // the next start; one past the end gives starts.size(), which X and Part clamp to the last
    // entry.
    std::size_t IndexOf(std::size_t byte) const {
        return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), byte) -
                                        starts.begin());
    }
    int X(std::size_t byte) const { return x[std::min(IndexOf(byte), x.size() - 1)]; }
    QString Part(std::size_t from, std::size_t to) const {
        qsizetype a = at[std::min(IndexOf(from), at.size() - 1)];
        qsizetype b = at[std::min(IndexOf(to), at.size() - 1)];
        return shown.mid(a, std::max<qsizetype>(b - a, 0));
    }
};

// Widths are summed one character at a time, and painting, scrolling and mouse hits share these
// sums, so they agree on where a character stands. With `unreadable` each character becomes one
// '*' whatever its byte count: 61 C3 A9 gives starts 0, 1, 3 and shows "**".
Glyphs GlyphsOf(std::string_view text, const QFontMetrics& fm, bool unreadable) {
    Glyphs g;
    bool utf8 = IsValidUtf8(text);
    int x = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = NextStart(text, i, utf8);
        QString c = unreadable ? QString(QChar('*')) : TextToQString(text.substr(i, next - i));
        g.starts.push_back(i);
        g.x.push_back(x);
        // An index in UTF-16 units, as QString counts them. It differs from the byte offset for
        // non-ASCII text, and a character outside the basic plane takes two units.
        g.at.push_back(g.shown.size());
        g.shown += c;
        x += fm.horizontalAdvance(c);
        i = next;
    }
    g.starts.push_back(text.size());
    g.x.push_back(x);
    g.at.push_back(g.shown.size());
    return g;
}

// Windows-1252 byte for a character shown as `c`, or 0.
char Cp1252Byte(const QString& c) {
    if (c.size() == 1 && c[0].unicode() < 0x80)
        return static_cast<char>(c[0].unicode());
    // Finds the byte by converting each high byte to its shown form and comparing, so the result
    // agrees with how TextToQString displays that byte.
    for (int b = 0x80; b <= 0xFF; ++b) {
        char byte = static_cast<char>(b);
        if (TextToQString(std::string_view(&byte, 1)) == c)
            return byte;
    }
    return 0;
}

// Typed or pasted UTF-8 in the form the text keeps: unchanged for a UTF-8
// text, as Windows-1252 bytes for a Windows-1252 one ('?' where it has none).
std::string InTextForm(const EntryField& ef, std::string_view utf8) {
    // An empty or pure ASCII text counts as valid UTF-8, so an é typed into "abc" goes in as the
    // two bytes C3 A9. Conversion happens only when the text already holds bytes that are not
    // UTF-8.
    if (IsValidUtf8(ef.text) || !IsValidUtf8(utf8))
        return std::string(utf8);
    std::string out;
    QString typed = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (int i = 0; i < typed.size(); ++i) {
        // A surrogate pair is taken as one character, so an emoji becomes a single '?' and not
        // two.
        QString c = typed.mid(i, typed[i].isHighSurrogate() ? 2 : 1);
        // The loop adds 1 itself, so only the second half of a pair is skipped here.
        i += static_cast<int>(c.size()) - 1;
        char byte = Cp1252Byte(c);
        out += byte ? byte : '?';
    }
    return out;
}

void Notify(HWND hwnd, USHORT code) {
    // Without an owner the notification is dropped. With one, WinSendMsg runs the owner's handler
    // before it returns, so the field's state must be consistent before Notify is called.
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner)
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code),
                   MPFROMHWND(hwnd));
}

void MirrorText(const EntryField& ef) {
    // The lock covers both the lookup and the assignment. It is released on return, before Changed
    // goes on to send notifications.
    std::lock_guard guard(Pm().lock);
    if (Window* w = FindWindow(ef.hwnd))
        w->text = ef.text;
}

// The text area inside frame and padding.
RECTL TextArea(HWND hwnd) {
    RECTL rect;
    WinQueryWindowRect(hwnd, &rect);
    LONG inset = (StyleOf(hwnd) & ES_MARGIN) ? kMarginFrame : kPlainInset;
    rect.xLeft += inset;
    // The max calls keep the area from turning inside out in a tiny window: at width 4 with
    // ES_MARGIN both sides end up at 3, an empty area.
    rect.xRight = std::max(rect.xLeft, rect.xRight - inset);
    rect.yBottom += inset;
    rect.yTop = std::max(rect.yBottom, rect.yTop - inset);
    return rect;
}

// Keeps the cursor in view and uses the room a shorter text leaves.
void ScrollToCursor(EntryField& ef) {
    bool unreadable = (StyleOf(ef.hwnd) & ES_UNREADABLE) != 0;
    RECTL area = TextArea(ef.hwnd);
    // One pixel is held back for the cursor line. In an area 100 wide the cursor may stand at most
    // 99 from the left, which is still inside the right edge where the paint code draws it.
    int room = std::max<int>(area.xRight - area.xLeft - 1, 1);
    Glyphs g = GlyphsOf(ef.text, QFontMetrics(WindowFont(ef.hwnd)), unreadable);
    bool utf8 = IsValidUtf8(ef.text);
    std::size_t before = ef.first;
    ef.first = std::min(ef.first, ef.cursor);
    // Moves the view right, a character at a time, until the cursor fits. With characters 10 wide,
    // room 50 and the cursor at 10, first goes from 0 to 5.
    while (ef.first < ef.cursor && g.X(ef.cursor) - g.X(ef.first) > room)
        ef.first = NextStart(ef.text, ef.first, utf8);
    // Moves the view back left while everything from there to the end of the text still fits. If
    // that ten-character text shrinks to 6 with the cursor at its end, first goes from 5 to 1. The
    // cursor cannot be lost here, as it lies no further right than the text's end.
    while (ef.first > 0) {
        std::size_t earlier = PreviousStart(ef.text, ef.first, utf8);
        if (g.X(ef.text.size()) - g.X(earlier) > room)
            break;
        ef.first = earlier;
    }
    if (ef.first != before)
        Notify(ef.hwnd, EN_SCROLL);
}

// The common end of every text change. The caller has already stored the text and the new cursor.
// The mirror is updated before ScrollToCursor and EN_CHANGE, since both can reach the owner, who
// may then read the window's text.
void Changed(EntryField& ef) {
    ef.changed = true;
    MirrorText(ef);
    ScrollToCursor(ef);
    WinInvalidateRect(ef.hwnd, nullptr, FALSE);
    Notify(ef.hwnd, EN_CHANGE);
}

void SelectionMoved(EntryField& ef) {
    ScrollToCursor(ef);
    WinInvalidateRect(ef.hwnd, nullptr, FALSE);
}

// Replaces the selection by `bytes` (already in the text's form). With
// `cut`, takes what fits the limit; else refuses with EN_OVERFLOW.
bool ReplaceSelection(EntryField& ef, std::string_view bytes, bool cut) {
    std::size_t first = ef.SelFirst();
    // Overtyping: with no selection, one character after the cursor is replaced as well. Empty
    // `bytes` are left out of this, so a deletion with nothing selected takes nothing.
    std::size_t last = ef.SelLast();
    if (!ef.insertMode && first == last && !bytes.empty())
        last = NextStart(ef.text, first, IsValidUtf8(ef.text));
    std::size_t kept = ef.text.size() - (last - first);
    // Room counts what the replaced part gives back: a full 32-byte text with 5 bytes selected has
    // room for 5. The comparison avoids an unsigned wrap when the kept text already exceeds the
    // limit.
    std::size_t room = ef.limit > kept ? ef.limit - kept : 0;
    if (bytes.size() > room) {
        if (!cut) {
            Notify(ef.hwnd, EN_OVERFLOW);
            return false;
        }
        bytes = bytes.substr(0, FittingPrefix(bytes, room));
    }
    // Nothing to insert and nothing to remove: return before Changed, so neither the changed flag
    // nor EN_CHANGE is raised.
    if (bytes.empty() && first == last)
        return false;
    ef.text.replace(first, last - first, bytes);
    // The selection collapses behind the inserted bytes. This must come before Changed, because
    // the old offsets could lie past the end of the new text.
    ef.anchor = ef.cursor = first + bytes.size();
    Changed(ef);
    return true;
}

bool ReadOnly(HWND hwnd) {
    return (StyleOf(hwnd) & ES_READONLY) != 0;
}

// Returns true only when the clipboard took the text, and the cut commands delete on that result,
// so a failed copy loses nothing. A field shown as asterisks refuses, which keeps its text off the
// clipboard. Once opened, the clipboard is closed whether or not the copy worked.
bool Copy(EntryField& ef) {
    if (!ef.HasSelection() || (StyleOf(ef.hwnd) & ES_UNREADABLE))
        return false;
    HAB hab = WinQueryAnchorBlock(ef.hwnd);
    if (!WinOpenClipbrd(hab))
        return false;
    std::string part = ef.text.substr(ef.SelFirst(), ef.SelLast() - ef.SelFirst());
    bool done = WinEmptyClipbrd(hab) &&
                WinSetClipbrdData(hab, reinterpret_cast<std::uintptr_t>(part.c_str()), CF_TEXT,
                                  CFI_POINTER);
    WinCloseClipbrd(hab);
    return done;
}

bool Clear(EntryField& ef) {
    if (ReadOnly(ef.hwnd) || !ef.HasSelection())
        return false;
    // Empty bytes fit any limit, so this cannot overflow, and with a selection present it returns
    // true.
    return ReplaceSelection(ef, {}, true);
}

bool Paste(EntryField& ef) {
    if (ReadOnly(ef.hwnd))
        return false;
    HAB hab = WinQueryAnchorBlock(ef.hwnd);
    if (!WinOpenClipbrd(hab))
        return false;
    std::string text;
    // The data is copied into a string while the clipboard is still open; the pointer is not used
    // after the close.
    if (auto data = WinQueryClipbrdData(hab, CF_TEXT))
        text = reinterpret_cast<const char*>(data);
    WinCloseClipbrd(hab);
    // One line: the clipboard's first.
    text = text.substr(0, text.find_first_of("\r\n"));
    // Reached as well when the clipboard starts with a line break, since "\r\nabc" has an empty
    // first line. The selection is then left alone.
    if (text.empty())
        return false;
    // Pasting inserts as much as fits and sends no EN_OVERFLOW, unlike typing, which refuses the
    // whole character.
    return ReplaceSelection(ef, InTextForm(ef, text), true);
}

// `to` must be a character start. To select a range, callers set the anchor themselves and then
// pass extend as true, as Select all does.
void MoveCursor(EntryField& ef, std::size_t to, bool extend) {
    ef.cursor = to;
    if (!extend)
        ef.anchor = to;
    SelectionMoved(ef);
}

// A typed byte: ASCII at once, UTF-8 characters when their last byte comes.
void TypeByte(EntryField& ef, unsigned char byte) {
    if (byte < 0x80) {
        // An ASCII byte cannot continue a UTF-8 character, so an unfinished one is dropped.
        ef.pending.clear();
        char c = static_cast<char>(byte);
        ReplaceSelection(ef, std::string_view(&c, 1), false);
        return;
    }
    if (byte >= 0xC0) {
        // A lead byte starts afresh and discards any unfinished character. The euro sign E2 82 AC
        // sets the length to 3 here, waits at 82 and is inserted when AC arrives.
        ef.pending.assign(1, static_cast<char>(byte));
        ef.pendingLength = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        return;
    }
    if (ef.pending.empty())
        return; // a stray continuation byte
    ef.pending += static_cast<char>(byte);
    if (ef.pending.size() < ef.pendingLength)
        return;
    // `pending` is emptied before the insertion, which may notify the owner, so the next byte
    // starts from a clean state. The validity check then drops sequences with the right length but
    // a wrong form, such as C0 80.
    std::string character = std::exchange(ef.pending, std::string());
    if (IsValidUtf8(character))
        ReplaceSelection(ef, InTextForm(ef, character), false);
}

// Where the shown text begins: the alignment applies while it all fits.
LONG TextOrigin(const EntryField& ef, const Glyphs& g, const RECTL& area) {
    LONG origin = area.xLeft;
    int whole = g.X(ef.text.size()) - g.X(ef.first);
    int room = area.xRight - area.xLeft;
    ULONG style = StyleOf(ef.hwnd);
    if (ef.first == 0 && whole < room) {
        if (style & ES_RIGHT)
            origin += room - whole - 1;
        else if (style & ES_CENTER)
            origin += (room - whole) / 2;
    }
    return origin;
}

// The text position nearest to x (window coordinates).
std::size_t PositionAt(EntryField& ef, LONG x) {
    bool unreadable = (StyleOf(ef.hwnd) & ES_UNREADABLE) != 0;
    Glyphs g = GlyphsOf(ef.text, QFontMetrics(WindowFont(ef.hwnd)), unreadable);
    RECTL area = TextArea(ef.hwnd);
    // Turns the window x into the scale of g.x, which starts at the first character of the text
    // and not at the first one shown.
    int offset = static_cast<int>(x - TextOrigin(ef, g, area)) + g.X(ef.first);
    // Left of a scrolled text too: a drag there scrolls back.
    std::size_t best = ef.first;
    // Compares the distance to every boundary, so a click goes to the nearer side of a character:
    // for one from 10 to 18, offset 13 gives its start and 15 its end.
    for (std::size_t i = 0; i < g.starts.size(); ++i)
        if (std::abs(offset - g.x[i]) < std::abs(offset - g.X(best)))
            best = g.starts[i];
    return best;
}

// Scan codes of the letter keys Ctrl takes for Select all, Copy, Cut, Paste.
constexpr UCHAR kScanA = 0x1E, kScanC = 0x2E, kScanX = 0x2D, kScanV = 0x2F;

// Whether a key is one the field uses (key presses and their releases).
bool IsEditingKey(USHORT flags, USHORT character, USHORT vk, UCHAR scan) {
    if ((flags & KC_CTRL) && !(flags & KC_ALT))
        if (scan == kScanA || scan == kScanC || scan == kScanX || scan == kScanV)
            return true;
    // Other virtual keys, such as Enter, Tab or the up and down arrows, are refused here even if
    // they carry a character. Space is let through to the character test below.
    if ((flags & KC_VIRTUALKEY) && vk != VK_SPACE) {
        switch (vk) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END:
        case VK_BACKSPACE:
        case VK_DELETE:
        case VK_INSERT: return true;
        default: return false;
        }
    }
    // Codes below 0x20 are control characters, not text. Bytes from 0x80 up pass, as they are
    // parts of UTF-8 characters.
    return (flags & KC_CHAR) && character >= 0x20 && !(flags & (KC_CTRL | KC_ALT));
}

void EditKey(EntryField& ef, USHORT flags, USHORT character, USHORT vk, UCHAR scan) {
    bool shift = (flags & KC_SHIFT) != 0;
    bool ctrl = (flags & KC_CTRL) != 0;
    bool utf8 = IsValidUtf8(ef.text);
    // Letter chords apply only when no virtual key is given, so Ctrl+Insert and Ctrl+Left fall
    // through to the switch below.
    if (ctrl && !(flags & KC_ALT) && (!(flags & KC_VIRTUALKEY) || vk == 0)) {
        if (scan == kScanA) {
            ef.anchor = 0;
            MoveCursor(ef, ef.text.size(), true);
        } else if (scan == kScanC) {
            Copy(ef);
        } else if (scan == kScanX) {
            // Read-only is tested before Copy, so a refused cut leaves the clipboard as it was.
            if (!ReadOnly(ef.hwnd) && Copy(ef))
                Clear(ef);
        } else if (scan == kScanV) {
            Paste(ef);
        }
        return;
    }
    if ((flags & KC_VIRTUALKEY) && vk != VK_SPACE) {
        switch (vk) {
        case VK_LEFT:
            // Without Shift, a selection collapses to its edge and the cursor goes no further:
            // with 2 to 5 selected, Left goes to 2 and Right to 5.
            MoveCursor(ef,
                       !shift && ef.HasSelection() ? ef.SelFirst()
                                                   : PreviousStart(ef.text, ef.cursor, utf8),
                       shift);
            return;
        case VK_RIGHT:
            MoveCursor(ef,
                       !shift && ef.HasSelection() ? ef.SelLast()
                                                   : NextStart(ef.text, ef.cursor, utf8),
                       shift);
            return;
        case VK_HOME: MoveCursor(ef, 0, shift); return;
        case VK_END: MoveCursor(ef, ef.text.size(), shift); return;
        case VK_BACKSPACE:
            if (ReadOnly(ef.hwnd))
                return;
            // With no selection, the character before the cursor is selected and then deleted as a
            // selection. At the start of the text the two offsets stay equal and ReplaceSelection
            // does nothing. Delete does the same with the character after the cursor.
            if (!ef.HasSelection())
                ef.anchor = PreviousStart(ef.text, ef.cursor, utf8);
            ReplaceSelection(ef, {}, true);
            return;
        case VK_DELETE:
            if (ReadOnly(ef.hwnd))
                return;
            if (shift) { // Shift+Delete cuts
                if (Copy(ef))
                    Clear(ef);
                return;
            }
            if (!ef.HasSelection())
                ef.cursor = NextStart(ef.text, ef.cursor, utf8);
            ReplaceSelection(ef, {}, true);
            return;
        case VK_INSERT:
            if (shift)
                Paste(ef);
            else if (ctrl)
                Copy(ef);
            else {
                ef.insertMode = !ef.insertMode;
                Notify(ef.hwnd, EN_INSERTMODETOGGLE);
            }
            return;
        default: return;
        }
    }
    // Text arrives one byte per WM_CHAR, so just the low byte of the character code is used.
    if (!ReadOnly(ef.hwnd))
        TypeByte(ef, static_cast<unsigned char>(character));
}

// Takes the shared pointer by value so that it can let go of the state before the key is passed
// on.
MRESULT EntryField_Char(std::shared_ptr<EntryField> ef, MPARAM mp1, MPARAM mp2) {
    USHORT flags = SHORT1FROMMP(mp1);
    UCHAR scan = CHAR4FROMMP(mp1);
    USHORT character = SHORT1FROMMP(mp2);
    USHORT vk = SHORT2FROMMP(mp2);
    if (!IsEditingKey(flags, character, vk, scan)) {
        // Keys the field does not use go up to its parent: the dialog,
        // spin button or combination box it stands in.
        HWND hwnd = ef->hwnd;
        // Handling the key further up may close the dialog and destroy this window. hwnd was
        // copied first because ef is null from here on.
        ef.reset();
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    // The release of a key the field uses is answered TRUE without any action, so the parent does
    // not see a release whose press was used here.
    if (!(flags & KC_KEYUP))
        EditKey(*ef, flags, character, vk, scan);
    return MRFROMLONG(TRUE);
}

LONG Color(HWND hwnd, ULONG id, LONG fallback) {
    return WindowColor(hwnd, id, fallback);
}

std::string Utf8(const QString& s) {
    return QStringToText(s);
}

void EntryField_Paint(EntryField& ef) {
    RECTL update;
    HPS hps = WinBeginPaint(ef.hwnd, NULLHANDLE, &update);
    if (!hps)
        return;
    // Switches the presentation space to RGB, so the 0xRRGGBB values below are taken as colours
    // and not as table indexes.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    ULONG style = StyleOf(ef.hwnd);
    bool enabled = WinIsWindowEnabled(ef.hwnd);
    bool unreadable = (style & ES_UNREADABLE) != 0;
    LONG fore = enabled ? Color(ef.hwnd, PP_FOREGROUNDCOLOR, 0x000000)
                        : Color(ef.hwnd, PP_DISABLEDFOREGROUNDCOLOR, 0x808080);
    LONG back = Color(ef.hwnd, PP_BACKGROUNDCOLOR, 0xFFFFFF);
    LONG hiFore = Color(ef.hwnd, PP_HILITEFOREGROUNDCOLOR, 0xFFFFFF);
    LONG hiBack = Color(ef.hwnd, PP_HILITEBACKGROUNDCOLOR, 0x000080);
    RECTL all;
    WinQueryWindowRect(ef.hwnd, &all);
    WinFillRect(hps, &all, back);
    RECTL area = TextArea(ef.hwnd);
    Glyphs g = GlyphsOf(ef.text, QFontMetrics(WindowFont(ef.hwnd)), unreadable);
    // Shifted so that origin + g.X(byte) is the window x of any byte. With the area starting at 3
    // and first at 40, origin is -37, and a character at 55 is drawn at 18.
    LONG origin = TextOrigin(ef, g, area) - g.X(ef.first);
    // Draws bytes from..to of the text where they stand, the selection
    // on its highlight.
    auto drawPart = [&](std::size_t from, std::size_t to, LONG fg, LONG bg) {
        if (to <= from)
            return;
        RECTL box{origin + g.X(from), area.yBottom, std::min<LONG>(origin + g.X(to), area.xRight),
                  area.yTop};
        if (box.xRight > box.xLeft)
            WinFillRect(hps, &box, bg);
        box.xRight = area.xRight;
        std::string bytes = Utf8(g.Part(from, to));
        WinDrawText(hps, -1, bytes.c_str(), &box, fg, bg, DT_LEFT | DT_VCENTER);
    };
    // Cuts off the part of the selection scrolled out on the left: with first at 5, a selection of
    // 2 to 8 is drawn from 5 to 8, and one of 1 to 3 becomes empty.
    std::size_t selFirst = std::max(ef.SelFirst(), ef.first);
    std::size_t selLast = std::max(ef.SelLast(), ef.first);
    drawPart(ef.first, selFirst, fore, back);
    drawPart(selFirst, selLast, hiFore, hiBack);
    drawPart(selLast, ef.text.size(), fore, back);
    // Text running on past the area does not cover the inset or the frame.
    RECTL inset{area.xRight, all.yBottom, all.xRight, all.yTop};
    WinFillRect(hps, &inset, back);
    // Drawn after the inset is filled, which would otherwise wipe out the frame's right side. The
    // far corner is one less than the size because GpiBox includes its corner points.
    if (style & ES_MARGIN) {
        GpiSetColor(hps, Color(ef.hwnd, PP_BORDERCOLOR, 0x808080));
        POINTL corner{0, 0};
        GpiMove(hps, &corner);
        POINTL opposite{all.xRight - 1, all.yTop - 1};
        GpiBox(hps, DRO_OUTLINE, &opposite, 0, 0);
    }
    // The cursor can lie left of the view, since EM_SETFIRSTCHAR moves the view without moving the
    // cursor.
    if (ef.focused && enabled && ef.cursor >= ef.first) {
        LONG x = origin + g.X(ef.cursor);
        if (x < area.xRight) {
            GpiSetColor(hps, fore);
            POINTL top{x, area.yTop - 1};
            GpiMove(hps, &top);
            POINTL bottom{x, area.yBottom};
            GpiLine(hps, &bottom);
        }
    }
    WinEndPaint(hps);
}

// Sets the whole text, cut to the limit at a character boundary.
void SetText(EntryField& ef, std::string_view text) {
    // Works on a read-only field too, as that mode restricts the user's edits and not the
    // program's.
    ef.text.assign(text.substr(0, FittingPrefix(text, ef.limit)));
    // The old offsets may lie past the end of the new text, so they are reset before Changed
    // measures and scrolls.
    ef.anchor = ef.cursor = ef.first = 0;
    ef.pending.clear();
    Changed(ef);
}

MRESULT EntryField_SetParams(EntryField& ef, const WNDPARAMS* params) {
    if (!params)
        return MRFROMLONG(FALSE);
    // The shorter of cchText and the string's own length counts: "abcdef" with cchText 3 sets
    // "abc". A null pszText empties the field.
    if (params->fsStatus & WPM_TEXT) {
        std::string_view text;
        if (params->pszText)
            text = std::string_view(
                params->pszText,
                std::min<std::size_t>(params->cchText, std::strlen(params->pszText)));
        SetText(ef, text);
    }
    return MRFROMLONG(TRUE);
}

MRESULT EntryField_QueryParams(EntryField& ef, WNDPARAMS* params) {
    return AnswerTextParams(ef.text, params);
}

MRESULT EntryField_Create(HWND hwnd, const CREATESTRUCT* create) {
    auto ef = std::make_shared<EntryField>();
    ef->hwnd = hwnd;
    if (create && create->pszText) {
        // A longer first text raises the limit to its length.
        ef->text = create->pszText;
        // A first text of 40 bytes raises the limit from 32 to 40. It is stored directly, so the
        // changed flag stays false and no EN_CHANGE is sent.
        ef->limit = std::max(ef->limit, ef->text.size());
    }
    // Attached before the window is resized below, so that a WM_SIZE arising from it finds the
    // state.
    SetControl(hwnd, ef);
    // The margin lies outside the rectangle asked for, which stays the text's.
    if (create && (create->flStyle & ES_MARGIN) && create->cx > 0 && create->cy > 0)
        WinSetWindowPos(hwnd, NULLHANDLE, create->x - kMarginFrame, create->y - kMarginFrame,
                        create->cx + 2 * kMarginFrame, create->cy + 2 * kMarginFrame,
                        SWP_MOVE | SWP_SIZE);
    return MRFROMLONG(FALSE);
}

void EntryField_ButtonDown(EntryField& ef, LONG x, bool extend) {
    // Focus is taken before tracking is set, because the WM_SETFOCUS handler clears tracking and
    // would end the drag at once.
    if (WinQueryFocus(HWND_DESKTOP) != ef.hwnd)
        WinSetFocus(HWND_DESKTOP, ef.hwnd);
    ef.tracking = true;
    MoveCursor(ef, PositionAt(ef, x), extend);
}

} // namespace

MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Handled before the lookup, as there is no state yet. Messages arriving before it or after
    // WM_DESTROY find no state and get the default handling.
    if (msg == WM_CREATE)
        return EntryField_Create(hwnd, static_cast<const CREATESTRUCT*>(mp2));
    // This reference keeps the state alive while the message is handled, even if an owner destroys
    // the window in answer to a notification.
    std::shared_ptr<EntryField> ef = ControlOf<EntryField>(hwnd);
    if (!ef)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY: SetControl(hwnd, nullptr); return nullptr;
    case WM_PAINT: EntryField_Paint(*ef); return nullptr;
    case WM_SIZE:
    case WM_PRESPARAMCHANGED:
        // A new width or font changes how many characters fit, so the first one shown has to be
        // worked out again.
        ScrollToCursor(*ef);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return nullptr;
    case WM_ENABLE: WinInvalidateRect(hwnd, nullptr, FALSE); return nullptr;
    case WM_SETFOCUS: {
        bool gaining = LONGFROMMP(mp2) != 0;
        ef->focused = gaining;
        ef->tracking = false;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        // The state is released before the owner is told, because its handler may destroy the
        // window; only hwnd is used from here on.
        ef.reset();
        Notify(hwnd, gaining ? EN_SETFOCUS : EN_KILLFOCUS);
        return nullptr;
    }
    case WM_SETWINDOWPARAMS: return EntryField_SetParams(*ef, static_cast<const WNDPARAMS*>(mp1));
    case WM_QUERYWINDOWPARAMS: return EntryField_QueryParams(*ef, static_cast<WNDPARAMS*>(mp1));
    case WM_CHAR: return EntryField_Char(std::move(ef), mp1, mp2);
    case WM_BUTTON1DOWN:
        // The cast to SHORT keeps the sign. During a drag x can be left of the window, and
        // unsigned it would look like a point far to the right.
        EntryField_ButtonDown(*ef, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                              (SHORT2FROMMP(mp2) & KC_SHIFT) != 0);
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE: {
        if (ef->tracking) {
            std::size_t at = PositionAt(*ef, static_cast<SHORT>(SHORT1FROMMP(mp1)));
            // Moves within the same character position are ignored, which saves a repaint for each
            // one.
            if (at != ef->cursor)
                MoveCursor(*ef, at, true);
        }
        // The text pointer, unless the owner picks another.
        ef.reset();
        HPOINTER pointer = WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE);
        // The owner's answer replaces the text pointer; without an owner the text pointer stays.
        if (HWND owner = WinQueryWindow(hwnd, QW_OWNER))
            pointer = LONGFROMMR(WinSendMsg(owner, WM_CONTROLPOINTER,
                                            MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                                            MPFROMLONG(pointer)));
        WinSetPointer(HWND_DESKTOP, pointer);
        return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1UP: ef->tracking = false; return MRFROMLONG(TRUE);
    case WM_BUTTON1DBLCLK:
        ef->anchor = 0;
        MoveCursor(*ef, ef->text.size(), true);
        return MRFROMLONG(TRUE);

    // Asking also clears the flag, so a second query without a change between gives FALSE.
    case EM_QUERYCHANGED: return MRFROMLONG(std::exchange(ef->changed, false) ? TRUE : FALSE);
    case EM_QUERYSEL:
        return MRFROM2SHORT(static_cast<USHORT>(ef->SelFirst()),
                            static_cast<USHORT>(ef->SelLast()));
    case EM_SETSEL:
        // Snap clamps to the text's size, so anchor 0 with cursor 0xFFFF selects the whole of a
        // shorter text.
        ef->anchor = Snap(ef->text, SHORT1FROMMP(mp1));
        MoveCursor(*ef, Snap(ef->text, SHORT2FROMMP(mp1)), true);
        return MRFROMLONG(TRUE);
    case EM_SETTEXTLIMIT: {
        ef->limit = SHORT1FROMMP(mp1);
        if (ef->text.size() > ef->limit) {
            // A lower limit cuts the existing text at once, at a character boundary. Offsets
            // beyond the cut move to the new end, and `first` is brought back by ScrollToCursor
            // within Changed.
            ef->text.resize(FittingPrefix(ef->text, ef->limit));
            ef->anchor = std::min(ef->anchor, ef->text.size());
            ef->cursor = std::min(ef->cursor, ef->text.size());
            Changed(*ef);
        }
        return MRFROMLONG(TRUE);
    }
    case EM_CUT: {
        bool done = !ReadOnly(hwnd) && Copy(*ef);
        if (done)
            Clear(*ef);
        return MRFROMLONG(done ? TRUE : FALSE);
    }
    case EM_COPY: return MRFROMLONG(Copy(*ef) ? TRUE : FALSE);
    case EM_CLEAR: return MRFROMLONG(Clear(*ef) ? TRUE : FALSE);
    case EM_PASTE: return MRFROMLONG(Paste(*ef) ? TRUE : FALSE);
    case EM_QUERYFIRSTCHAR: return MRFROMLONG(static_cast<ULONG>(ef->first));
    case EM_SETFIRSTCHAR:
        // Sets the view directly: the cursor may end up out of sight until the next move or edit
        // scrolls to it, and no EN_SCROLL is sent.
        ef->first = Snap(ef->text, SHORT1FROMMP(mp1));
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    case EM_QUERYREADONLY: return MRFROMLONG(ReadOnly(hwnd) ? TRUE : FALSE);
    case EM_SETREADONLY: {
        BOOL before = ReadOnly(hwnd) ? TRUE : FALSE;
        // The style bit is the one record of read-only mode, and ReadOnly reads it afresh each
        // time. The mask leaves the other style bits untouched.
        WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? ES_READONLY : 0, ES_READONLY);
        return MRFROMLONG(before);
    }
    case EM_SETINSERTMODE: {
        BOOL before = ef->insertMode ? TRUE : FALSE;
        // Setting the mode by message sends no EN_INSERTMODETOGGLE; the Insert key does.
        ef->insertMode = SHORT1FROMMP(mp1) != 0;
        return MRFROMLONG(before);
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
