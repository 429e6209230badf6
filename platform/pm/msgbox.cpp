// The message box: a dialog-bordered frame with the text, an icon for the
// MB_ICON styles and the buttons the style asks for, run in a modal loop
// that serves sent messages and input like every loop of the layer. Every
// box is reported to a test desktop when one is linked in, which can also
// answer it.
#include "platform/pm/msgbox.h"

#include "platform/pm/controls.h"
#include "platform/pm/fonts.h"
#include "platform/pm/frame.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/test_hooks.h"
#include "platform/pm/widgets.h"

#include <QFontMetrics>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Class of the client window, the frame's child whose procedure, ClientProc, receives the
// commands, keys and paint requests of the box.
constexpr PCSZ kClientClass = "#Message box";
constexpr LONG kMargin = 12;
constexpr LONG kButtonHeight = 26;
constexpr LONG kButtonWidth = 76;
constexpr LONG kIconSize = 32;
constexpr ULONG kTextId = 100;

// One push button. The id serves as window id, as WM_COMMAND value and as the result WinMessageBox
// returns.
struct BoxButton {
    ULONG id;
    PCSZ label;
};

// Turns the low four bits of the style into buttons, left to right. MB_OK and unknown values fall
// to the default, so the list is never empty, which ShowBox relies on when it takes front() and
// size() - 1.
std::vector<BoxButton> ButtonsFor(ULONG style) {
    static const BoxButton ok{MBID_OK, "OK"}, cancel{MBID_CANCEL, "Cancel"},
        retry{MBID_RETRY, "~Retry"}, abort{MBID_ABORT, "~Abort"}, ignore{MBID_IGNORE, "~Ignore"},
        yes{MBID_YES, "~Yes"}, no{MBID_NO, "~No"}, enter{MBID_ENTER, "Enter"},
        help{MBID_HELP, "Help"};
    std::vector<BoxButton> buttons;
    switch (style & 0x000F) {
    case MB_OKCANCEL: buttons = {ok, cancel}; break;
    case MB_RETRYCANCEL: buttons = {retry, cancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {abort, retry, ignore}; break;
    case MB_YESNO: buttons = {yes, no}; break;
    case MB_YESNOCANCEL: buttons = {yes, no, cancel}; break;
    case MB_CANCEL: buttons = {cancel}; break;
    case MB_ENTER: buttons = {enter}; break;
    case MB_ENTERCANCEL: buttons = {enter, cancel}; break;
    default: buttons = {ok}; break;
    }
    // Help goes last, so it is never the first button that ShowBox falls back on for Esc. MB_YESNO
    // with MB_HELP is 0x2004: the low bits give 4, hence Yes, No, Help.
    if (style & MB_HELP)
        buttons.push_back(help);
    return buttons;
}

// State of one open box, attached to the client window by ShowBox. ClientProc writes the answer
// and the modal loop in ShowBox waits for it.
struct MessageBox : ControlData {
    HWND owner{0};
    ULONG style{0};
    ULONG answer{0}; // 0 while the box waits
    ULONG escape{0}; // what closing the box answers
};

// The first answer stands: a second click or a close that arrives before the loop ends changes
// nothing. Ids must be nonzero, since 0 means still waiting.
void Answer(HWND client, ULONG id) {
    if (auto box = ControlOf<MessageBox>(client); box && !box->answer)
        box->answer = id;
}

void PaintIcon(HWND client, ULONG style) {
    HPS hps = WinBeginPaint(client, NULLHANDLE, nullptr);
    if (!hps)
        return;
    // Switches the presentation space to RGB, so the colours below are 0xRRGGBB values and not
    // palette indexes.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL rect;
    WinQueryWindowRect(client, &rect);
    WinFillRect(hps, &rect, 0xCCCCCC);
    struct Icon {
        ULONG style;
        LONG color;
        PCSZ mark;
    } icons[] = {
        {MB_ICONQUESTION, 0x0000C0, "?"},
        {MB_ICONEXCLAMATION, 0xE0C000, "!"},
        {MB_ICONASTERISK, 0x0000C0, "i"},
        {MB_ICONHAND, 0xC00000, "X"},
    };
    for (const Icon& icon : icons) {
        // The icon field is compared as a whole because its values are not separate bits:
        // MB_ICONASTERISK, 0x0030, contains both MB_ICONQUESTION and MB_ICONEXCLAMATION.
        if ((style & 0x00F0) != icon.style)
            continue;
        // PM coordinates start at the bottom left, so the top margin is taken off yTop.
        RECTL box{kMargin, rect.yTop - kMargin - kIconSize, kMargin + kIconSize,
                  rect.yTop - kMargin};
        WinFillRect(hps, &box, icon.color);
        WinDrawText(hps, -1, icon.mark, &box, 0xFFFFFF, icon.color, DT_CENTER | DT_VCENTER);
    }
    WinEndPaint(hps);
}

// The box's push buttons, left to right.
std::vector<HWND> Buttons(HWND client) {
    // Rebuilt from the style and looked up by id, which keeps the order of ButtonsFor and leaves
    // out buttons that have no window yet.
    std::vector<HWND> buttons;
    if (auto box = ControlOf<MessageBox>(client))
        for (const BoxButton& b : ButtonsFor(box->style))
            if (HWND h = WinWindowFromID(client, b.id))
                buttons.push_back(h);
    return buttons;
}

// Enter presses the button with the focus, else the default one.
HWND EnterButton(HWND client) {
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    std::vector<HWND> buttons = Buttons(client);
    // The focus counts only when it is on one of this box's buttons; elsewhere it must not receive
    // the click.
    if (std::find(buttons.begin(), buttons.end(), focus) != buttons.end())
        return focus;
    for (HWND h : buttons)
        if (WinQueryWindowULong(h, QWL_STYLE) & BS_DEFAULT)
            return h;
    return NULLHANDLE;
}

// The button whose label marks the character ("~No" for n or N).
HWND MnemonicButton(HWND client, USHORT character) {
    // Blanks and control characters are no mnemonics, and codes from 0x80 up are refused before
    // the byte-wise comparison below.
    if (character <= ' ' || character >= 0x80)
        return NULLHANDLE;
    for (HWND h : Buttons(client)) {
        char label[32] = {};
        WinQueryWindowText(h, sizeof label, label);
        const char* tilde = std::strchr(label, '~');
        // Labels without a tilde, such as OK and Cancel, have no mnemonic; a tilde at the very end
        // marks nothing.
        if (tilde && tilde[1] &&
            std::tolower(static_cast<unsigned char>(tilde[1])) ==
                std::tolower(static_cast<unsigned char>(character)))
            return h;
    }
    return NULLHANDLE;
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: {
        auto box = ControlOf<MessageBox>(hwnd);
        PaintIcon(hwnd, box ? box->style : 0);
        return nullptr;
    }
    case WM_COMMAND: {
        ULONG id = SHORT1FROMMP(mp1);
        // Help returns without calling Answer, so the modal loop goes on. The message is sent, so
        // the owner has handled it before the box continues.
        if (id == MBID_HELP) {
            auto box = ControlOf<MessageBox>(hwnd);
            if (box && box->owner)
                WinSendMsg(box->owner, WM_HELP, MPFROMSHORT(MBID_HELP),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
            return nullptr;
        }
        Answer(hwnd, id);
        return nullptr;
    }
    case WM_CLOSE: {
        // Closing only records the escape answer. The frame is not destroyed here, because ShowBox
        // does that once its loop has seen the answer.
        auto box = ControlOf<MessageBox>(hwnd);
        if (box)
            Answer(hwnd, box->escape);
        return nullptr;
    }
    case WM_CHAR: {
        USHORT flags = SHORT1FROMMP(mp1);
        // Only the key press acts; reacting to the release as well would click twice for one
        // keystroke.
        if (flags & KC_KEYUP)
            return MRFROMLONG(FALSE);
        // The virtual key is read only when its flag is set; 0 matches none of the keys tested
        // below.
        USHORT key = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
        if (key == VK_ESC) {
            WinSendMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            return MRFROMLONG(TRUE);
        }
        HWND button = NULLHANDLE;
        if (key == VK_NEWLINE || key == VK_ENTER)
            button = EnterButton(hwnd);
        else if ((flags & KC_CHAR) && !(flags & (KC_CTRL | KC_ALT)))
            button = MnemonicButton(hwnd, SHORT1FROMMP(mp2));
        if (!button)
            return MRFROMLONG(FALSE);
        // Keys press the button itself instead of calling Answer, so Help chosen by key takes the
        // same path as Help chosen by mouse.
        WinSendMsg(button, BM_CLICK, nullptr, nullptr);
        return MRFROMLONG(TRUE);
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Arguments and result of one call, bundled so that a single pointer can carry them to the Qt
// thread. The result stays MBID_ERROR unless ShowBox stores another.
struct Request {
    HWND parent;
    HWND owner;
    PCSZ text;
    PCSZ caption;
    ULONG id;
    ULONG style;
    ULONG result{MBID_ERROR};
};

// Lines the text takes at the width, as the static control breaks it.
LONG TextLines(const QFontMetrics& fm, const std::string& text, LONG width) {
    // The 10000 is just a tall limit so that wrapping is bound by the width alone. The height is
    // then rounded up to whole lines: 45 pixels at 15 a line give (45 + 14) / 15 = 3. Empty text
    // still counts as one line.
    QRect bounds = fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap,
                                   QString::fromUtf8(text.c_str()));
    return std::max<LONG>(1, (bounds.height() + fm.height() - 1) / fm.height());
}

// Builds the box, runs it until it is answered, then restores owner and focus. It needs a message
// queue on the calling thread, since the loop reads from it.
ULONG ShowBox(Request& r) {
    // Registration runs once per process and its result is kept for later boxes.
    static bool registered = WinRegisterClass(0, kClientClass, ClientProc, 0, 4);
    if (!registered || !Self()->hmq)
        return MBID_ERROR;
    std::string text = r.text ? r.text : "";
    std::string caption = r.caption ? r.caption : "Error";
    std::vector<BoxButton> buttons = ButtonsFor(r.style);
    QFont font = FontFromNameSize("9.WarpSans");
    QFontMetrics fm(font);
    bool icon = (r.style & 0x00F0) != 0;
    LONG textLeft = kMargin + (icon ? kIconSize + kMargin : 0);
    // Each button takes its width plus a gap of 8, less the gap after the last: three buttons need
    // 3 * 84 - 8 = 244.
    LONG buttonsWidth = static_cast<LONG>(buttons.size()) * (kButtonWidth + 8) - 8;
    LONG textWidth =
        std::clamp<LONG>(fm.horizontalAdvance(QString::fromUtf8(text.c_str())), 180, 420);
    // The wider of text row and button row wins. With an icon, the narrowest text and three
    // buttons: max(56 + 180 + 12, 244 + 24) = 268.
    LONG clientCx = std::max(textLeft + textWidth + kMargin, buttonsWidth + 2 * kMargin);
    LONG textCy = TextLines(fm, text, textWidth) * fm.height();
    LONG clientCy =
        kMargin + std::max(textCy, icon ? kIconSize : 0) + kMargin + kButtonHeight + kMargin;

    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kClientClass, caption.c_str(), 0, 0,
                                    r.id, &client);
    if (!frame)
        return MBID_ERROR;
    auto box = std::make_shared<MessageBox>();
    // An owner handle that is no window is dropped; the box then centres on the desktop and
    // disables nobody.
    box->owner = WinIsWindow(0, r.owner) ? r.owner : NULLHANDLE;
    if (box->owner)
        WinSetOwner(frame, box->owner); // the box stands transient for its owner
    box->style = r.style;
    // Esc and closing answer Cancel, else No (a question closed unanswered
    // must not say yes to it), else the first button.
    box->escape = buttons.front().id;
    // Cancel is looked for after No so that it overrides it: Yes/No/Cancel ends with Cancel,
    // Yes/No with No, and Abort/Retry/Ignore keeps Abort.
    for (const BoxButton& b : buttons)
        if (b.id == MBID_NO && box->escape != MBID_CANCEL)
            box->escape = MBID_NO;
    for (const BoxButton& b : buttons)
        if (b.id == MBID_CANCEL)
            box->escape = MBID_CANCEL;
    // Attached before the children exist and the frame is shown, so ClientProc finds its state
    // from the first paint or command.
    SetControl(client, box);
    WinCreateWindow(client, WC_STATIC, text.c_str(), WS_VISIBLE | SS_TEXT | DT_WORDBREAK, textLeft,
                    kMargin + kButtonHeight + kMargin, textWidth,
                    std::max(textCy, icon ? kIconSize : 0), client, HWND_TOP, kTextId, nullptr,
                    nullptr);
    ULONG defaultIndex = (r.style & MB_DEFBUTTON3) ? 2 : (r.style & MB_DEFBUTTON2) ? 1 : 0;
    // A default beyond the last button is pulled back: MB_DEFBUTTON3 on a Yes/No box selects index
    // 1, No.
    defaultIndex = std::min<ULONG>(defaultIndex, static_cast<ULONG>(buttons.size() - 1));
    LONG x = (clientCx - buttonsWidth) / 2;
    // The client owns the buttons, so their WM_COMMAND goes to ClientProc. Inserting each at the
    // bottom keeps the sibling order left to right.
    for (std::size_t i = 0; i < buttons.size(); ++i, x += kButtonWidth + 8)
        WinCreateWindow(client, WC_BUTTON, buttons[i].label,
                        WS_VISIBLE | BS_PUSHBUTTON | (i == defaultIndex ? BS_DEFAULT : 0), x,
                        kMargin, kButtonWidth, kButtonHeight, client, HWND_BOTTOM, buttons[i].id,
                        nullptr, nullptr);

    // Frame size from the client's, centred over the owner or the desktop.
    SWP title;
    WinQueryWindowPos(WinWindowFromID(frame, FID_TITLEBAR), &title);
    // The title bar counts as at least a text line plus 6, even if it reports a smaller height.
    LONG cx = clientCx + 6, cy = clientCy + 6 + std::max<LONG>(title.cy, fm.height() + 6);
    LONG dx = 0, dy = 0;
    DesktopSize(dx, dy);
    RECTL over{0, 0, dx, dy};
    if (box->owner) {
        SWP o;
        WinQueryWindowPos(box->owner, &o);
        POINTL origin{0, 0};
        // The owner's position is relative to its own parent, so its corner is mapped to the
        // desktop before centring. An owner from x 100 to 500 and a box 274 wide give (600 - 274)
        // / 2 = 163.
        WinMapWindowPoints(box->owner, HWND_DESKTOP, &origin, 1);
        over = RECTL{origin.x, origin.y, origin.x + o.cx, origin.y + o.cy};
    }
    WinSetWindowPos(frame, HWND_TOP, (over.xLeft + over.xRight - cx) / 2,
                    (over.yBottom + over.yTop - cy) / 2, cx, cy,
                    SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);

    // The keys go to the default button while the box is open.
    HWND focusBefore = WinQueryFocus(HWND_DESKTOP);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(client, buttons[defaultIndex].id));

    // Remembered so that an owner that was already disabled, by an outer modal box for instance,
    // is not enabled at the end.
    bool ownerWasEnabled = box->owner && WinIsWindowEnabled(box->owner);
    if (ownerWasEnabled)
        WinEnableWindow(box->owner, FALSE);

    const PmTestHooks* hooks = PmTestHooksInstalled();
    // The value the open hook returns is handed back to the answered hook, which ties the two
    // reports together.
    ULONG logged = 0;
    ULONG scripted = 0;
    if (hooks && hooks->messageBoxOpened)
        logged = hooks->messageBoxOpened(caption.c_str(), text.c_str(), r.style, r.id,
                                         buttons[defaultIndex].id, &scripted);
    // A scripted answer presses its button the way a user would.
    if (scripted) {
        // The click is posted, so it is handled inside the loop below. An id without a button in
        // this box becomes the answer directly and the loop is never entered.
        if (HWND button = WinWindowFromID(client, scripted))
            WinPostMsg(button, BM_CLICK, nullptr, nullptr);
        else
            box->answer = scripted;
    }

    HAB hab = WinQueryAnchorBlock(NULLHANDLE);
    QMSG qmsg;
    bool quit = false;
    while (!box->answer) {
        // No window filter: messages for the thread's other windows are dispatched too, so they
        // keep working while the box waits.
        if (!WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
            quit = true; // the application is ending: pass WM_QUIT on
            box->answer = box->escape;
            break;
        }
        WinDispatchMsg(hab, &qmsg);
    }
    ULONG answer = box->answer;
    // Enabled before the focus is given back, as the window that had it may be the owner or one of
    // its children.
    if (ownerWasEnabled)
        WinEnableWindow(box->owner, TRUE);
    // The focus is returned only if it is still inside the box and the earlier window still
    // exists; if it has moved elsewhere, it stays there.
    if (HWND focus = WinQueryFocus(HWND_DESKTOP);
        (focus == frame || WinIsChild(focus, frame)) && WinIsWindow(0, focusBefore))
        WinSetFocus(HWND_DESKTOP, focusBefore);
    WinDestroyWindow(frame);
    // The loop above consumed WM_QUIT, so it is posted again for the caller's own message loop,
    // which would otherwise never end.
    if (quit)
        WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
    if (hooks && hooks->messageBoxAnswered)
        hooks->messageBoxAnswered(logged, answer);
    return answer;
}

MRESULT ShowBoxTask(void* context) {
    auto* r = static_cast<Request*>(context);
    r->result = ShowBox(*r);
    return nullptr;
}

} // namespace

ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG id, ULONG style) {
    Request r{parent, owner, text, caption, id, style};
    std::shared_ptr<ThreadState> qt = QtThread();
    // The request lives on this stack and its result is read right after, so RunOnThread must not
    // return before the task is done. Without a Qt thread, or when already on it, the box runs
    // directly.
    if (qt && qt != Self()) {
        RunOnThread(qt, ShowBoxTask, &r);
        return r.result;
    }
    return ShowBox(r);
}
