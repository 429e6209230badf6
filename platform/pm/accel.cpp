// Accelerator tables and their translation of keys into commands.
#include "platform/pm/accel.h"

#include "platform/pm/frame.h"
#include "platform/pm/pm_internal.h"

#include <cctype>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Keeps accelerator tables by handle, remembers which window uses which, and turns matching key
// presses into posted commands. TranslateKeyForFocus walks from the focus window up through its
// parents, gets each one's table from WinQueryAccelTable and lets WinTranslateAccel rewrite the
// message on a match; the table under window 0 comes last. g_lock guards both containers and is
// not recursive, so each call takes it for itself, and the command is posted outside it.
struct AccelTable {
    std::vector<ACCEL> entries;
};

std::mutex g_lock;
HandleTable<AccelTable> g_tables{7};
std::map<HWND, HACCEL> g_byWindow; // 0: the queue's table

bool Matches(const ACCEL& a, USHORT flags, USHORT character, USHORT vk) {
    USHORT shifts = flags & (KC_SHIFT | KC_CTRL | KC_ALT);
    USHORT wanted = ((a.fs & AF_SHIFT) ? KC_SHIFT : 0) | ((a.fs & AF_CONTROL) ? KC_CTRL : 0) |
                    ((a.fs & AF_ALT) ? KC_ALT : 0);
    if (a.fs & AF_VIRTUALKEY)
        return (flags & KC_VIRTUALKEY) && vk == a.key && shifts == wanted;
    if (a.fs & AF_CHAR) {
        // A key with Ctrl held is accepted even when it comes without KC_CHAR.
        if (!(flags & KC_CHAR) && !(flags & KC_CTRL))
            return false;
        // Shift is part of the character itself; Ctrl and Alt must match.
        if ((shifts & (KC_CTRL | KC_ALT)) != (wanted & (KC_CTRL | KC_ALT)))
            return false;
        // Masked to one byte, which keeps the value in the range tolower accepts. Case is ignored,
        // so an entry for s also fires for S.
        return std::tolower(character & 0xFF) == std::tolower(a.key & 0xFF);
    }
    return false;
}

} // namespace

HACCEL WinLoadAccelTable(HAB, HMODULE, ULONG id) {
    ULONG count = 0;
    const ACCEL* entries = PmFindAccelTable(id, &count);
    if (!entries)
        return 0;
    auto table = std::make_unique<AccelTable>();
    // The handle owns a copy, so each load gives a separate table that can be destroyed by itself.
    table->entries.assign(entries, entries + count);
    std::lock_guard guard(g_lock);
    return g_tables.Add(std::move(table));
}

BOOL WinDestroyAccelTable(HACCEL accel) {
    std::lock_guard guard(g_lock);
    if (!g_tables.Remove(accel))
        return FALSE;
    // Windows still set to this table are dropped with it, so no entry keeps the dead handle.
    std::erase_if(g_byWindow, [&](const auto& entry) { return entry.second == accel; });
    return TRUE;
}

BOOL WinSetAccelTable(HAB, HACCEL accel, HWND frame) {
    // Window 0 passes unchecked because it stands for the queue's table.
    if (frame && !WinIsWindow(0, frame))
        return FALSE;
    std::lock_guard guard(g_lock);
    if (accel && !g_tables.Find(accel))
        return FALSE;
    if (accel)
        g_byWindow[frame] = accel;
    else
        g_byWindow.erase(frame);
    return TRUE;
}

HACCEL WinQueryAccelTable(HAB, HWND frame) {
    std::lock_guard guard(g_lock);
    auto it = g_byWindow.find(frame);
    return it == g_byWindow.end() || !g_tables.Find(it->second) ? 0 : it->second;
}

BOOL WinTranslateAccel(HAB, HWND frame, HACCEL accel, PQMSG qmsg) {
    if (!qmsg || qmsg->msg != WM_CHAR)
        return FALSE;
    USHORT flags = SHORT1FROMMP(qmsg->mp1);
    if (flags & KC_KEYUP)
        return FALSE;
    ACCEL hit;
    bool found = false;
    {
        std::lock_guard guard(g_lock);
        AccelTable* table = g_tables.Find(accel);
        if (!table)
            return FALSE;
        for (const ACCEL& a : table->entries)
            if (Matches(a, flags, SHORT1FROMMP(qmsg->mp2), SHORT2FROMMP(qmsg->mp2))) {
                // Copied, since the table may be destroyed once the lock is released. The first
                // match wins, so the order of the entries counts.
                hit = a;
                found = true;
                break;
            }
    }
    if (!found)
        return FALSE;
    qmsg->hwnd = frame;
    qmsg->msg = (hit.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND
                : (hit.fs & AF_HELP)     ? WM_HELP
                                         : WM_COMMAND;
    qmsg->mp1 = MPFROMSHORT(hit.cmd);
    qmsg->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
    return TRUE;
}

// A key on its way to the focus window: the tables of the frames around
// it, innermost first, then the queue's, may turn it into a command.
bool TranslateKeyForFocus(HWND focus, MPARAM mp1, MPARAM mp2) {
    QMSG qmsg;
    qmsg.msg = WM_CHAR;
    qmsg.mp1 = mp1;
    qmsg.mp2 = mp2;
    for (HWND h = focus; h && h != HWND_DESKTOP && h != HWND_OBJECT;
         h = WinQueryWindow(h, QW_PARENT)) {
        HACCEL accel = WinQueryAccelTable(0, h);
        // A failed match leaves qmsg as it was, so the same message can be tried on the next
        // parent.
        if (accel && WinTranslateAccel(0, h, accel, &qmsg))
            return WinPostMsg(qmsg.hwnd, qmsg.msg, qmsg.mp1, qmsg.mp2), true;
    }
    // The queue's table belongs to no single frame; its command goes to the outermost window below
    // the desktop.
    HWND top = focus;
    for (HWND h = focus; h && h != HWND_DESKTOP && h != HWND_OBJECT;
         h = WinQueryWindow(h, QW_PARENT))
        top = h;
    HACCEL queueTable = WinQueryAccelTable(0, NULLHANDLE);
    if (queueTable && WinTranslateAccel(0, top, queueTable, &qmsg))
        return WinPostMsg(qmsg.hwnd, qmsg.msg, qmsg.mp1, qmsg.mp2), true;
    return false;
}
