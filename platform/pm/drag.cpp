// Direct manipulation: the drag information blocks and string handles, the
// DM_ conversation with the window under the pointer, file drops from Qt
// (text/uri-list) and drags the program runs itself with DrgDrag.
#include "platform/pm/drag.h"

#include "platform/dos/drives.h"
#include "platform/dos/text_copy.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/pmwidget.h"
#include "platform/pm/widgets.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs the target side of a drag over shared item blocks. A block sits in g_blocks under its own
// address and survives until its holders are gone and inUse is clear. Qt file drops and DrgDrag
// both feed pointer positions to Over, which asks the window there, then finish through Drop or
// Leave and give the block back with EndUse. Blocks and strings are guarded by g_lock; the
// conversations and the drag script are used without it.
struct Block {
    DRAGINFO info; // first: the PDRAGINFO handed out is its address
    std::vector<DRAGITEM> items;
    // Starts at one for whoever allocated the block. DrgAccessDraginfo adds a hold and
    // DrgFreeDraginfo drops one.
    int holders{1};
    bool inUse{false};       // a drag of the layer still uses it
    bool ownsStrings{false}; // the layer made the items' strings
};

// Not recursive, so code holding it must not call the Drg functions or StringOf, which lock it
// themselves, nor send a message whose receiver may call them.
std::mutex g_lock; // blocks and strings
std::map<const DRAGINFO*, std::unique_ptr<Block>> g_blocks;
HandleTable<std::string> g_strings{9};

// Call with g_lock held. The pointer is only compared as a key and never read, so one whose block
// was freed gives nullptr instead of a bad access.
Block* BlockOf(const DRAGINFO* info) {
    auto it = g_blocks.find(info);
    return it == g_blocks.end() ? nullptr : it->second.get();
}

// Call with g_lock held after lowering holders or clearing inUse; whichever happens last frees the
// block. With a hold left or a drag still running it does nothing.
void ReleaseIfDone(const DRAGINFO* info) {
    Block* b = BlockOf(info);
    if (!b || b->holders > 0 || b->inUse)
        return;
    // Only blocks built from a Qt file drop take their strings with them. For others the handles
    // stay valid until the program deletes them.
    if (b->ownsStrings)
        for (const DRAGITEM& item : b->items)
            for (HSTR h : {item.hstrType, item.hstrRMF, item.hstrContainerName, item.hstrSourceName,
                           item.hstrTargetName})
                g_strings.Remove(h);
    g_blocks.erase(info);
}

// Returns a copy, so the text stays usable after the lock is released. An unknown handle gives an
// empty string, which the parsers turn into an empty list.
std::string StringOf(HSTR handle) {
    std::lock_guard guard(g_lock);
    std::string* s = g_strings.Find(handle);
    return s ? *s : std::string();
}

// "<m,f>,<m2,f2>" and "(m,m2)x(f,f2)" lists as pairs.
std::vector<std::pair<std::string, std::string>> ParseRmf(const std::string& rmf) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Cuts at commas, trims spaces on both sides and drops empty parts, so "A, B,," gives A and B.
    // A part of spaces only is erased whole, because find_first_not_of then returns npos.
    auto split = [](const std::string& s) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            std::size_t comma = s.find(',', start);
            std::string part =
                s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            part.erase(0, part.find_first_not_of(' '));
            part.erase(part.find_last_not_of(' ') + 1);
            if (!part.empty())
                parts.push_back(part);
            if (comma == std::string::npos)
                return parts;
            start = comma + 1;
        }
    };
    std::size_t i = 0;
    while (i < rmf.size()) {
        if (rmf[i] == '<') {
            std::size_t end = rmf.find('>', i);
            // An unclosed bracket ends the parse but keeps the pairs found so far.
            if (end == std::string::npos)
                break;
            auto parts = split(rmf.substr(i + 1, end - i - 1));
            // A bracket that doesn't hold exactly two names is skipped: "<A,B,C>" adds nothing and
            // parsing goes on after the ">".
            if (parts.size() == 2)
                pairs.emplace_back(parts[0], parts[1]);
            i = end + 1;
        } else if (rmf[i] == '(') {
            std::size_t close = rmf.find(')', i);
            // The npos of a failed search is carried along, so the single test on close2 covers a
            // missing parenthesis at any of the three places. What stands between the two groups
            // isn't checked.
            std::size_t open2 = close == std::string::npos ? close : rmf.find('(', close);
            std::size_t close2 = open2 == std::string::npos ? open2 : rmf.find(')', open2);
            if (close2 == std::string::npos)
                break;
            // Every mechanism is paired with every format: "(A,B)x(C,D)" gives A/C, A/D, B/C and
            // B/D.
            for (const std::string& m : split(rmf.substr(i + 1, close - i - 1)))
                for (const std::string& f : split(rmf.substr(open2 + 1, close2 - open2 - 1)))
                    pairs.emplace_back(m, f);
            i = close2 + 1;
        } else {
            ++i;
        }
    }
    return pairs;
}

std::vector<std::string> SplitTypes(const std::string& types) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // With <= an empty list still makes one pass, finds an empty part and returns no types.
    while (start <= types.size()) {
        std::size_t comma = types.find(',', start);
        std::string t =
            types.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        if (!t.empty())
            out.push_back(t);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

// The window a drag over a desktop point talks to: the window under it,
// passed up while it answers WM_HITTEST with HT_TRANSPARENT.
HWND DropTarget(POINTL desktop) {
    return PointerTarget(WinWindowFromPoint(HWND_DESKTOP, &desktop, TRUE), desktop);
}

// One conversation: the block, the window spoken to and its last answer.
struct Conversation {
    PDRAGINFO info{nullptr};
    HWND target{0};
    USHORT reply{DOR_NODROP};
};

// Tells the current target that the drag is gone, if its window still exists, and resets the
// answer so that a later Drop can't act on an old DOR_DROP.
void Leave(Conversation& c) {
    if (c.target && WinIsWindow(0, c.target))
        WinSendMsg(c.target, DM_DRAGLEAVE, c.info, nullptr);
    c.target = 0;
    c.reply = DOR_NODROP;
}

// One pointer step: finds the window, lets the previous one go when it differs, stores the
// position in the block and asks the new one. The order matters, since the old target gets
// DM_DRAGLEAVE before the new one gets DM_DRAGOVER.
void Over(Conversation& c, POINTL desktop) {
    HWND target = DropTarget(desktop);
    if (target != c.target)
        Leave(c);
    c.target = target;
    {
        // The lock covers only the position update. It must be released before DM_DRAGOVER is
        // sent, because the target may read the block with Drg calls that take the same lock.
        std::lock_guard guard(g_lock);
        if (Block* b = BlockOf(c.info)) {
            b->info.xDrop = static_cast<SHORT>(desktop.x);
            b->info.yDrop = static_cast<SHORT>(desktop.y);
        }
    }
    if (!target) {
        c.reply = DOR_NODROP;
        return;
    }
    MRESULT r =
        WinSendMsg(target, DM_DRAGOVER, c.info,
                   MPFROM2SHORT(static_cast<USHORT>(desktop.x), static_cast<USHORT>(desktop.y)));
    // Only the low half, the DOR_ code, is kept; the operation in the high half is not used.
    c.reply = SHORT1FROMMR(r);
}

// Sends DM_DROP only if the last DM_DRAGOVER was answered with DOR_DROP and the window still
// exists; otherwise the target gets DM_DRAGLEAVE and the result is 0. Clearing c.target afterwards
// keeps a dropped-on window from also being sent a leave.
HWND Drop(Conversation& c) {
    if (!c.target || c.reply != DOR_DROP || !WinIsWindow(0, c.target)) {
        Leave(c);
        return 0;
    }
    HWND target = c.target;
    WinSendMsg(target, DM_DROP, c.info, nullptr);
    c.target = 0;
    return target;
}

// Ends the layer's use of a block. dropOwnHold is true for file drops, where the layer allocated
// the block, and false for DrgDrag, where the first hold belongs to the caller.
void EndUse(PDRAGINFO info, bool dropOwnHold) {
    std::lock_guard guard(g_lock);
    if (Block* b = BlockOf(info)) {
        b->inUse = false;
        if (dropOwnHold)
            --b->holders;
    }
    ReleaseIfDone(info);
}

// Files from Qt: one block per drag over the program's windows.
Conversation g_external;

// Makes one item per local file and returns nullptr when none is usable, which makes the drag be
// ignored. Remote URLs and paths without an OS/2 form are left out.
PDRAGINFO BlockForFiles(const QMimeData* mime) {
    if (!mime || !mime->hasUrls())
        return nullptr;
    std::vector<std::pair<std::string, std::string>> files; // container, name
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        std::string host = QFile::encodeName(url.toLocalFile()).toStdString();
        std::string os2 = PathFromHost(host);
        std::size_t slash = os2.rfind('\\');
        // A path ending in a backslash, such as "C:\", has no file name to offer and is skipped.
        if (os2.empty() || slash == std::string::npos || slash + 1 == os2.size())
            continue;
        // The backslash stays with the directory: "C:\DIR\A.TXT" becomes "C:\DIR\" and "A.TXT".
        files.emplace_back(os2.substr(0, slash + 1), os2.substr(slash + 1));
    }
    if (files.empty())
        return nullptr;
    PDRAGINFO info = DrgAllocDraginfo(static_cast<ULONG>(files.size()));
    if (!info)
        return nullptr;
    for (std::size_t i = 0; i < files.size(); ++i) {
        DRAGITEM item;
        item.ulItemID = static_cast<ULONG>(i);
        item.hstrType = DrgAddStrHandle(DRT_UNKNOWN);
        item.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_UNKNOWN>");
        item.hstrContainerName = DrgAddStrHandle(files[i].first.c_str());
        item.hstrSourceName = DrgAddStrHandle(files[i].second.c_str());
        item.hstrTargetName = DrgAddStrHandle(files[i].second.c_str());
        item.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE;
        DrgSetDragitem(info, &item, sizeof item, static_cast<ULONG>(i));
    }
    // Taken only now, since the Drg calls above lock it themselves. From here the block counts as
    // in use and frees its strings when it goes.
    std::lock_guard guard(g_lock);
    if (Block* b = BlockOf(info)) {
        b->inUse = true;
        b->ownsStrings = true;
    }
    return info;
}

// Qt counts y down from the top, PM up from the bottom: in a widget 100 high, y 0 becomes 99 and y
// 99 becomes 0. The point is then mapped to the desktop.
POINTL DesktopPoint(PmWidget* widget, QPointF position) {
    POINTL p{static_cast<LONG>(position.x()),
             widget->height() - 1 - static_cast<LONG>(position.y())};
    WinMapWindowPoints(widget->Hwnd(), HWND_DESKTOP, &p, 1);
    return p;
}

void EndExternal() {
    if (!g_external.info)
        return;
    // The conversation is emptied before the block is released, so g_external never points at a
    // freed block.
    PDRAGINFO info = std::exchange(g_external.info, nullptr);
    g_external = Conversation{};
    // A target that accessed the block keeps it, strings and all, until it
    // frees it.
    EndUse(info, true);
}

// A drag the program runs with DrgDrag (Qt thread).
struct InternalDrag {
    Conversation c;
    bool active{false};
    bool done{false};
    HWND source{0};
    HWND result{0};
};
InternalDrag g_internal;
std::vector<POINTL> g_script; // the test desktop's pointer path
HWND g_lastDropTarget = 0;

// Ends the drag by a drop or by leaving the target. The result is stored before done is set,
// because DrgDrag reads it once its loop sees done.
void FinishInternal(bool drop) {
    g_internal.result = drop ? Drop(g_internal.c) : (Leave(g_internal.c), HWND(0));
    g_internal.done = true;
    WinPostMsg(g_internal.source, WM_NULL, nullptr, nullptr); // wakes DrgDrag's loop
}

} // namespace

PDRAGINFO DrgAllocDraginfo(ULONG items) {
    // cditem is a USHORT, so 65536 items would be stored as 0.
    if (items > 0xFFFF)
        return nullptr;
    auto b = std::make_unique<Block>();
    b->items.resize(items);
    b->info.cditem = static_cast<USHORT>(items);
    PDRAGINFO info = &b->info;
    std::lock_guard guard(g_lock);
    // Moving the unique_ptr doesn't move the Block, so the address used as key stays the one
    // handed out.
    g_blocks[info] = std::move(b);
    return info;
}

BOOL DrgAccessDraginfo(PDRAGINFO info) {
    std::lock_guard guard(g_lock);
    Block* b = BlockOf(info);
    if (!b)
        return FALSE;
    ++b->holders;
    return TRUE;
}

// Drops one hold. During a drag the block stays even with no holders left, until EndUse clears
// inUse.
BOOL DrgFreeDraginfo(PDRAGINFO info) {
    std::lock_guard guard(g_lock);
    Block* b = BlockOf(info);
    if (!b)
        return FALSE;
    --b->holders;
    ReleaseIfDone(info);
    return TRUE;
}

ULONG DrgQueryDragitemCount(PDRAGINFO info) {
    std::lock_guard guard(g_lock);
    Block* b = BlockOf(info);
    return b ? static_cast<ULONG>(b->items.size()) : 0;
}

// The pointer leads into the block itself, so changes through it are seen by the other holders. It
// is valid as long as the block, since the item list is never resized after allocation.
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO info, ULONG index) {
    std::lock_guard guard(g_lock);
    Block* b = BlockOf(info);
    return b && index < b->items.size() ? &b->items[index] : nullptr;
}

BOOL DrgSetDragitem(PDRAGINFO info, PDRAGITEM item, ULONG size, ULONG index) {
    std::lock_guard guard(g_lock);
    Block* b = BlockOf(info);
    if (!b || !item || size < sizeof(DRAGITEM) || index >= b->items.size())
        return FALSE;
    // Copies the handles, not the strings behind them, so those must outlive the block's use.
    b->items[index] = *item;
    return TRUE;
}

HSTR DrgAddStrHandle(PCSZ text) {
    if (!text)
        return 0;
    std::lock_guard guard(g_lock);
    return g_strings.Add(std::make_unique<std::string>(text));
}

BOOL DrgDeleteStrHandle(HSTR handle) {
    std::lock_guard guard(g_lock);
    return g_strings.Remove(handle) ? TRUE : FALSE;
}

BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO info) {
    std::lock_guard guard(g_lock);
    Block* b = BlockOf(info);
    if (!b)
        return FALSE;
    // Each handle is zeroed in its item after removal, so the items keep no handle to a deleted
    // string.
    for (DRAGITEM& item : b->items)
        for (HSTR* h : {&item.hstrType, &item.hstrRMF, &item.hstrContainerName,
                        &item.hstrSourceName, &item.hstrTargetName}) {
            g_strings.Remove(*h);
            *h = 0;
        }
    return TRUE;
}

ULONG DrgQueryStrName(HSTR handle, ULONG size, PSZ buffer) {
    std::lock_guard guard(g_lock);
    std::string* s = g_strings.Find(handle);
    return s ? static_cast<ULONG>(CopyTextCut(*s, buffer, size)) : 0;
}

// Doesn't count the closing zero, so a buffer for the whole name needs one byte more.
ULONG DrgQueryStrNameLen(HSTR handle) {
    std::lock_guard guard(g_lock);
    std::string* s = g_strings.Find(handle);
    return s ? static_cast<ULONG>(s->size()) : 0;
}

BOOL DrgVerifyRMF(PDRAGITEM item, PCSZ mechanism, PCSZ format) {
    if (!item)
        return FALSE;
    // Mechanism and format must match within the same pair, with case respected. With both
    // nullptr, one well-formed pair is enough.
    for (const auto& [m, f] : ParseRmf(StringOf(item->hstrRMF)))
        if ((!mechanism || m == mechanism) && (!format || f == format))
            return TRUE;
    return FALSE;
}

BOOL DrgVerifyType(PDRAGITEM item, PCSZ type) {
    if (!item || !type)
        return FALSE;
    for (const std::string& t : SplitTypes(StringOf(item->hstrType)))
        if (t == type)
            return TRUE;
    return FALSE;
}

// The true type is the first in the list: for "Plain Text,Unknown" only "Plain Text" passes, while
// DrgVerifyType accepts both.
BOOL DrgVerifyTrueType(PDRAGITEM item, PCSZ type) {
    if (!item || !type)
        return FALSE;
    std::vector<std::string> types = SplitTypes(StringOf(item->hstrType));
    return !types.empty() && types.front() == type;
}

HWND DrgDrag(HWND source, PDRAGINFO info, PDRAGIMAGE, ULONG, LONG, PVOID) {
    // The pointer is the Qt thread's; a drag runs only there.
    if (!Self()->qtThread)
        return 0;
    {
        std::lock_guard guard(g_lock);
        Block* b = BlockOf(info);
        // Only one drag can run at a time, as g_internal is shared; a second call made from a
        // message handled in the loop below returns 0.
        if (!b || g_internal.active || !WinIsWindow(0, source))
            return 0;
        b->inUse = true;
        b->info.hwndSource = source;
    }
    g_internal = InternalDrag{};
    g_internal.c.info = info;
    g_internal.active = true;
    g_internal.source = source;
    if (!g_script.empty()) {
        // The script is taken out before it is replayed, so it serves one drag only. Its last
        // point also gets the button release, which sets done, so the loop below isn't entered.
        std::vector<POINTL> path = std::exchange(g_script, {});
        for (const POINTL& p : path)
            DragTrackingPointer(p, WM_MOUSEMOVE);
        DragTrackingPointer(path.back(), WM_BUTTON2UP);
    }
    HAB hab = WinQueryAnchorBlock(NULLHANDLE);
    QMSG qmsg;
    while (!g_internal.done) {
        // WM_QUIT ends WinGetMsg with FALSE. The drag is cancelled and WM_QUIT posted again, so
        // that the program's outer loop sees it too.
        if (!WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
            FinishInternal(false);
            WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
            break;
        }
        WinDispatchMsg(hab, &qmsg);
    }
    HWND result = g_internal.result;
    // Resets the state only after the result was copied out, which lets the next DrgDrag start.
    g_internal = InternalDrag{};
    g_lastDropTarget = result;
    EndUse(info, false);
    return result;
}

// Returns true while a drag is running, whatever the message, so the caller can tell that the
// pointer belongs to the drag. Moves go to Over and a release of button 1, 2 or 3 tries the drop.
bool DragTrackingPointer(const POINTL& desktop, ULONG msg) {
    if (!g_internal.active || g_internal.done)
        return false;
    if (msg == WM_MOUSEMOVE)
        Over(g_internal.c, desktop);
    else if (msg == WM_BUTTON1UP || msg == WM_BUTTON2UP || msg == WM_BUTTON3UP)
        FinishInternal(true);
    return true;
}

// Claims each key while a drag runs, but only Escape has an effect: it ends the drag without a
// drop.
bool DragTrackingKey(USHORT virtualKey) {
    if (!g_internal.active || g_internal.done)
        return false;
    if (virtualKey == VK_ESC)
        FinishInternal(false);
    return true;
}

void SetDragScript(std::vector<POINTL> path) {
    g_script = std::move(path);
}

// Reading clears the value, so a second call returns 0 until another drag has ended on a window.
HWND TakeLastDropTarget() {
    return std::exchange(g_lastDropTarget, 0);
}

void DragEnterOrMove(PmWidget* widget, QDragMoveEvent* event, bool enter) {
    if (enter) {
        // A block left from an earlier drag is closed first, with a leave to its target, since
        // g_external holds only one.
        if (g_external.info) {
            Leave(g_external);
            EndExternal();
        }
        g_external.info = BlockForFiles(event->mimeData());
    }
    if (!g_external.info) {
        event->ignore();
        return;
    }
    Over(g_external, DesktopPoint(widget, event->position()));
    // Qt sends moves and the leave only after an accepted enter; where the
    // window refuses, the move is ignored and a drop is not allowed.
    if (enter) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (g_external.reply == DOR_DROP) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DragLeave() {
    if (!g_external.info)
        return;
    Leave(g_external);
    EndExternal();
}

void DragDrop(PmWidget* widget, QDropEvent* event) {
    if (!g_external.info) {
        event->ignore();
        return;
    }
    // Asks the window at the drop point once more, so Drop decides on the answer for this position
    // and not for the last move.
    Over(g_external, DesktopPoint(widget, event->position()));
    HWND target = Drop(g_external);
    // Releases the layer's hold after DM_DROP has returned. A target that still needs the block
    // must have called DrgAccessDraginfo by then.
    EndExternal();
    if (target) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
