// Window classes and windows: creation and destruction, the parent, owner
// and sibling relations, window words, and the class table with the
// built-in classes of the layer.
#include "platform/dos/text_copy.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/widgets.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Takes no lock itself: callers hold Pm().lock and must not use the record after releasing it,
// since another thread may destroy the window. An unknown handle gives nullptr.
Window* FindWindow(HWND hwnd) {
    return Pm().windows.Find(hwnd);
}

// Each list runs in z-order, topmost first. The desktop and the object parent have lists of their
// own in the shared state; for an ordinary window the pointer leads into its record and dies with
// it.
std::vector<HWND>* ChildListOf(HWND parent) {
    if (parent == HWND_DESKTOP)
        return &Pm().desktopChildren;
    if (parent == HWND_OBJECT)
        return &Pm().objectChildren;
    Window* w = FindWindow(parent);
    return w ? &w->children : nullptr;
}

// Exact, case-sensitive match. Classes are held by unique_ptr, so the pointer that windows keep in
// windowClass stays valid while the class table grows.
WindowClass* FindClass(const std::string& name) {
    for (auto& c : Pm().classes)
        if (c->name == name)
            return c.get();
    return nullptr;
}

void SetControl(HWND hwnd, std::shared_ptr<ControlData> control) {
    // Declared before the guard, so it is destroyed after the lock is released: the old control's
    // destructor may call back into the layer.
    std::shared_ptr<ControlData> old;
    std::lock_guard guard(Pm().lock);
    if (Window* w = FindWindow(hwnd))
        old = std::exchange(w->control, std::move(control));
}

namespace {

// Puts hwnd into a sibling list below insertBehind (HWND_TOP: first).
void InsertSibling(std::vector<HWND>& list, HWND hwnd, HWND insertBehind) {
    // Removing first keeps a handle from being listed twice and makes the same call serve to
    // restack a window already there.
    std::erase(list, hwnd);
    if (insertBehind == HWND_BOTTOM) {
        list.push_back(hwnd);
        return;
    }
    auto it = std::find(list.begin(), list.end(), insertBehind);
    // HWND_TOP and a handle that is not in this list both end here and put the window on top.
    // Otherwise X behind B in {A, B, C} gives {A, B, X, C}.
    if (it == list.end())
        list.insert(list.begin(), hwnd);
    else
        list.insert(it + 1, hwnd);
}

// Compares parent handles before looking them up, so the desktop counts as an ancestor too, but a
// window is not its own. The climb ends only because WinSetParent refuses loops. Called locked.
bool IsAncestor(HWND ancestor, HWND hwnd) {
    for (Window* w = FindWindow(hwnd); w; w = FindWindow(w->parent))
        if (w->parent == ancestor)
            return true;
    return false;
}

// Must run on the window's own thread, because it deletes the widget. The record stays findable
// through WM_DESTROY and the end of the children, and only then leaves the table.
BOOL DestroyOwnWindow(HWND hwnd) {
    std::vector<HWND> children;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        // A procedure that destroys its window again while handling WM_DESTROY gets FALSE here
        // instead of starting over.
        if (!w || w->destroying)
            return FALSE;
        w->destroying = true;
    }
    // Sent without the lock, as the procedure may call any window function. The children are read
    // only afterwards, since it may have made or destroyed some.
    WinSendMsg(hwnd, WM_DESTROY, nullptr, nullptr);
    {
        std::lock_guard guard(Pm().lock);
        if (Window* w = FindWindow(hwnd))
            children = w->children;
    }
    // Walks a copy, because each child erases itself from the parent's list. WinDestroyWindow is
    // used since a child may belong to another thread.
    for (HWND child : children)
        WinDestroyWindow(child);

    // Takes the record out of the table, so that it outlives the lock and is freed at the end of
    // the function.
    std::unique_ptr<Window> gone;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return TRUE;
        if (std::vector<HWND>* siblings = ChildListOf(w->parent))
            std::erase(*siblings, hwnd);
        gone = Pm().windows.Remove(hwnd);
        NoteWindowsChanged();
    }
    ForgetWindowMessages(*gone->thread, hwnd);
    // The widget and control state go outside the lock: their destructors
    // may reach the layer again.
    DetachWidget(*gone);
    return TRUE;
}

// Runs on the window's thread for WinDestroyWindow; context points to the caller's handle, and the
// BOOL travels back inside the MRESULT.
MRESULT DestroyTask(void* context) {
    return MRFROMLONG(DestroyOwnWindow(*static_cast<HWND*>(context)));
}

// The ULONG at a non-negative offset of the window words, or nullptr.
BYTE* WordAt(Window& w, LONG index, std::size_t size) {
    // The sign is tested before the cast, which would turn a negative index into a huge offset.
    // With 8 bytes of words, a ULONG fits at 4 (4 + 4 = 8) but not at 5.
    if (index < 0 || static_cast<std::size_t>(index) + size > w.words.size())
        return nullptr;
    return w.words.data() + index;
}

void DropPointerWords(Window& w, LONG index, std::size_t size) {
    // Drops each stored pointer whose four bytes overlap the written range. For a pointer at
    // offset 4, a USHORT written at 6 drops it (4 < 8 and 6 < 8), while one written at 8 does not.
    std::erase_if(w.pointerWords, [&](const auto& entry) {
        return entry.first < index + static_cast<LONG>(size) && index < entry.first + 4;
    });
}

} // namespace

BOOL WinRegisterClass(HAB, PCSZ className, PFNWP proc, ULONG classStyle, ULONG windowBytes) {
    if (!className || !*className || !proc || windowBytes > 4096)
        return FALSE;
    std::lock_guard guard(Pm().lock);
    WindowClass* c = FindClass(className);
    if (c && c->builtIn)
        return FALSE;
    if (!c) {
        Pm().classes.push_back(std::make_unique<WindowClass>());
        c = Pm().classes.back().get();
        c->name = className;
    }
    // A repeated registration changes the class in place. Existing windows keep the procedure and
    // the number of word bytes they got at creation; only later windows see the new values.
    c->proc = proc;
    c->style = classStyle;
    c->windowBytes = windowBytes;
    return TRUE;
}

LONG WinQueryClassName(HWND hwnd, LONG bufferSize, PCH buffer) {
    // A size of zero or less must stop here, since the cast below would make a negative one huge.
    if (!buffer || bufferSize <= 0)
        return 0;
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return 0;
    return static_cast<LONG>(
        CopyTextCut(w->windowClass->name, buffer, static_cast<std::size_t>(bufferSize)));
}

// Records the window and gives it a widget before WM_CREATE, so the procedure can already use the
// handle. A failure at any stage returns 0. The calling thread must have a message queue and
// becomes the window's thread.
HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, ULONG id, PVOID controlData,
                     PVOID presParams) {
    const auto& self = Self();
    if (!self->hmq || !className)
        return 0;
    HWND hwnd = 0;
    {
        std::lock_guard guard(Pm().lock);
        WindowClass* c = FindClass(className);
        std::vector<HWND>* siblings = ChildListOf(parent);
        if (!c || !siblings)
            return 0;
        if (owner && owner != HWND_DESKTOP && !FindWindow(owner))
            return 0;
        auto w = std::make_unique<Window>();
        w->windowClass = c;
        w->proc = c->proc;
        w->words.assign(c->windowBytes, 0);
        w->id = id;
        w->parent = parent;
        w->owner = owner == HWND_DESKTOP ? 0 : owner;
        // The class's clipping bits share their values with the window styles.
        w->style = style | (c->style & (CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_PARENTCLIP |
                                        CS_SAVEBITS | CS_SYNCPAINT));
        w->text = text ? text : "";
        w->x = x;
        w->y = y;
        // The record never holds a negative size, while CREATESTRUCT below passes on the sizes as
        // given.
        w->cx = std::max<LONG>(cx, 0);
        w->cy = std::max<LONG>(cy, 0);
        w->thread = self;
        // The handle exists only after Add, which takes over the record; this pointer lets it be
        // filled in afterwards, still under the lock.
        Window* record = w.get();
        hwnd = Pm().windows.Add(std::move(w));
        if (!hwnd)
            return 0;
        record->hwnd = hwnd;
        InsertSibling(*siblings, hwnd, insertBehind ? insertBehind : HWND_TOP);
    }
    // Called after the lock is released, because it takes the lock itself and makes Qt calls.
    AttachWidget(hwnd);

    CREATESTRUCT create;
    create.pPresParams = presParams;
    create.pCtlData = controlData;
    create.id = id;
    create.hwndInsertBehind = insertBehind;
    create.hwndOwner = owner;
    create.cy = cy;
    create.cx = cx;
    create.y = y;
    create.x = x;
    create.flStyle = style;
    create.pszText = text;
    create.pszClass = className;
    create.hwndParent = parent;
    // A nonzero answer refuses the creation. The window is then destroyed in the usual way,
    // WM_DESTROY and any children included.
    if (LONGFROMMR(WinSendMsg(hwnd, WM_CREATE, controlData, &create))) {
        DestroyOwnWindow(hwnd);
        return 0;
    }
    // The procedure may have destroyed its own window during WM_CREATE and still answered 0.
    if (!WinIsWindow(0, hwnd))
        return 0;
    // The old size is 0 by 0 and the new one goes in mp2. A window made with no size gets no
    // WM_SIZE.
    if (cx > 0 || cy > 0)
        WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(0, 0),
                   MPFROM2SHORT(static_cast<USHORT>(cx), static_cast<USHORT>(cy)));
    // Brings the widget up to date with whatever the procedure changed in the record during
    // WM_CREATE and WM_SIZE.
    SyncWidget(hwnd);
    return hwnd;
}

BOOL WinDestroyWindow(HWND hwnd) {
    std::shared_ptr<ThreadState> owner;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return FALSE;
        // The shared pointer is copied so that the thread's state can be compared after the lock
        // is gone.
        owner = w->thread;
    }
    if (owner == Self())
        return DestroyOwnWindow(hwnd);
    // Another thread's window is destroyed over there, as its widget and messages belong to that
    // thread.
    return LONGFROMMR(RunOnWindowThread(hwnd, DestroyTask, &hwnd));
}

BOOL WinIsWindow(HAB, HWND hwnd) {
    std::lock_guard guard(Pm().lock);
    return FindWindow(hwnd) ? TRUE : FALSE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc) {
    if (!proc)
        return nullptr;
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return nullptr;
    NoteWindowsChanged();
    // The former procedure goes back to the caller, which can pass on to it the messages it does
    // not handle.
    return std::exchange(w->proc, proc);
}

namespace {

// The visible main window (a child of the desktop) below or above the one
// that holds hwnd, in z-order; 0 when there is none. Called locked.
HWND NextMainWindow(HWND hwnd, bool below) {
    Window* w = FindWindow(hwnd);
    // Climbs to the main window, keeping hwnd in step with w; a chain that runs out before
    // reaching the desktop gives 0.
    while (w && w->parent != HWND_DESKTOP) {
        hwnd = w->parent;
        w = FindWindow(hwnd);
    }
    if (!w)
        return 0;
    const std::vector<HWND>& mains = Pm().desktopChildren;
    auto at = std::find(mains.begin(), mains.end(), hwnd);
    if (at == mains.end())
        return 0;
    auto visible = [](HWND main) {
        Window* window = FindWindow(main);
        return window && (window->style & WS_VISIBLE);
    };
    if (below) {
        auto found = std::find_if(at + 1, mains.end(), visible);
        return found == mains.end() ? 0 : *found;
    }
    // A reverse iterator made from at refers to the element before it, so the search starts just
    // above: from C in {A, B, C} it tries B, then A.
    auto found = std::find_if(std::make_reverse_iterator(at), mains.rend(), visible);
    return found == mains.rend() ? 0 : *found;
}

} // namespace

HWND WinQueryWindow(HWND hwnd, LONG relation) {
    std::lock_guard guard(Pm().lock);
    // Handled before the record lookup, because the desktop has children but no window record.
    if (relation == QW_TOP || relation == QW_BOTTOM) {
        std::vector<HWND>* children = ChildListOf(hwnd);
        if (!children || children->empty())
            return 0;
        return relation == QW_TOP ? children->front() : children->back();
    }
    Window* w = FindWindow(hwnd);
    if (!w)
        return 0;
    switch (relation) {
    case QW_PARENT: return w->parent;
    case QW_OWNER:
    // Destroying an owner does not clear this field in the windows it owned, so a handle that no
    // longer exists is reported as none.
    case QW_FRAMEOWNER: return FindWindow(w->owner) ? w->owner : 0;
    case QW_NEXT:
    case QW_PREV: {
        std::vector<HWND>* siblings = ChildListOf(w->parent);
        if (!siblings)
            return 0;
        auto it = std::find(siblings->begin(), siblings->end(), hwnd);
        if (it == siblings->end())
            return 0;
        // Next means one lower in z-order: in {A, B, C}, B has C as next and A as previous, and
        // the ends give 0.
        if (relation == QW_NEXT)
            return it + 1 == siblings->end() ? 0 : *(it + 1);
        return it == siblings->begin() ? 0 : *(it - 1);
    }
    case QW_NEXTTOP:
    case QW_PREVTOP: return NextMainWindow(hwnd, relation == QW_NEXTTOP);
    default: return 0;
    }
}

BOOL WinSetParent(HWND hwnd, HWND newParent, BOOL) {
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        std::vector<HWND>* target = ChildListOf(newParent);
        // A window placed under itself or a descendant would close a loop, and the walks up the
        // parents would never end.
        if (!w || !target || newParent == hwnd || IsAncestor(hwnd, newParent))
            return FALSE;
        // Removal comes before insertion; when the old and new parents are the same, the window
        // simply moves to the top.
        if (std::vector<HWND>* old = ChildListOf(w->parent))
            std::erase(*old, hwnd);
        w->parent = newParent;
        InsertSibling(*target, hwnd, HWND_TOP);
    }
    ReparentWidget(hwnd);
    return TRUE;
}

BOOL WinSetOwner(HWND hwnd, HWND newOwner) {
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w || (newOwner && !FindWindow(newOwner)))
            return FALSE;
        w->owner = newOwner == HWND_DESKTOP ? 0 : newOwner;
        // Only a top-level window with a widget carries a transient mark, so for others the record
        // is all there is to change.
        if (w->parent != HWND_DESKTOP || !w->widget)
            return TRUE;
    }
    SyncTransientParent(hwnd);
    return TRUE;
}

HWND WinWindowFromID(HWND parent, ULONG id) {
    std::lock_guard guard(Pm().lock);
    std::vector<HWND>* children = ChildListOf(parent);
    if (!children)
        return 0;
    // Looks at direct children only, topmost first, so of several with the same id the topmost is
    // returned.
    for (HWND child : *children)
        if (Window* w = FindWindow(child); w && w->id == id)
            return child;
    return 0;
}

BOOL WinIsChild(HWND hwnd, HWND parent) {
    std::lock_guard guard(Pm().lock);
    if (!FindWindow(hwnd))
        return FALSE;
    // A window counts as its own child here, unlike in IsAncestor.
    return hwnd == parent || IsAncestor(parent, hwnd);
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    if (index == QWL_STYLE) {
        w->style = value;
        return TRUE;
    }
    BYTE* word = WordAt(*w, index, sizeof value);
    if (!word)
        return FALSE;
    // Copied bytewise, since the index need not be aligned for a ULONG.
    std::memcpy(word, &value, sizeof value);
    DropPointerWords(*w, index, sizeof value);
    return TRUE;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case QWL_STYLE: return w->style;
    case QWS_ID: return w->id;
    case QWL_HMQ: return w->thread->hmq;
    default: break;
    }
    // An index outside the words reads as 0, the same answer as for an unknown window.
    ULONG value = 0;
    if (BYTE* word = WordAt(*w, index, sizeof value))
        std::memcpy(&value, word, sizeof value);
    return value;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT value) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    if (index == QWS_ID) {
        w->id = value;
        return TRUE;
    }
    BYTE* word = WordAt(*w, index, sizeof value);
    if (!word)
        return FALSE;
    std::memcpy(word, &value, sizeof value);
    DropPointerWords(*w, index, sizeof value);
    return TRUE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return 0;
    // Ids are kept as ULONG, so only the low 16 bits come back: 65537 reads as 1.
    if (index == QWS_ID)
        return static_cast<USHORT>(w->id);
    USHORT value = 0;
    if (BYTE* word = WordAt(*w, index, sizeof value))
        std::memcpy(&value, word, sizeof value);
    return value;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID value) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    if (index == QWP_PFNWP) {
        if (!value)
            return FALSE;
        w->proc = reinterpret_cast<PFNWP>(value);
        NoteWindowsChanged();
        return TRUE;
    }
    BYTE* word = WordAt(*w, index, sizeof(ULONG));
    if (!word)
        return FALSE;
    // The slot in the words has four bytes, while a host pointer may have eight. The words get the
    // low half, and pointerWords keeps the whole pointer under the same index.
    ULONG low = static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(value));
    std::memcpy(word, &low, sizeof low);
    DropPointerWords(*w, index, sizeof low);
    // Added after the overlapping entries are dropped, so there is at most one pointer for an
    // index.
    w->pointerWords.emplace_back(index, value);
    return TRUE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    std::lock_guard guard(Pm().lock);
    Window* w = FindWindow(hwnd);
    if (!w)
        return nullptr;
    if (index == QWP_PFNWP)
        return reinterpret_cast<PVOID>(w->proc);
    // Only the exact index finds a whole pointer. Failing that, the four bytes are read and
    // widened, which serves values stored with WinSetWindowULong.
    for (const auto& [offset, pointer] : w->pointerWords)
        if (offset == index)
            return pointer;
    ULONG low = 0;
    if (BYTE* word = WordAt(*w, index, sizeof low))
        std::memcpy(&low, word, sizeof low);
    return reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(low));
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG value, ULONG mask) {
    ULONG old = WinQueryWindowULong(hwnd, index);
    if (!WinIsWindow(0, hwnd))
        return FALSE;
    // Bits outside the mask keep their old value: old 1100, value 0110 and mask 0011 in binary
    // give 1110.
    return WinSetWindowULong(hwnd, index, (old & ~mask) | (value & mask));
}

BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
    WNDPARAMS params;
    params.fsStatus = WPM_TEXT;
    params.pszText = const_cast<PSZ>(text ? text : "");
    params.cchText = static_cast<ULONG>(std::strlen(params.pszText));
    if (!WinIsWindow(0, hwnd))
        return FALSE;
    // The text travels as a message rather than straight into the record, so the window's
    // procedure decides what setting it means.
    return LONGFROMMR(WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &params, nullptr)) ? TRUE : FALSE;
}

LONG WinQueryWindowText(HWND hwnd, LONG bufferSize, PCH buffer) {
    if (!buffer || bufferSize <= 0)
        return 0;
    // Leaves an empty string for the caller if the procedure does not answer the query.
    buffer[0] = '\0';
    WNDPARAMS params;
    params.fsStatus = WPM_TEXT;
    params.cchText = static_cast<ULONG>(bufferSize);
    params.pszText = buffer;
    if (!LONGFROMMR(WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &params, nullptr)))
        return 0;
    // Terminates the text whatever the procedure wrote, so that strlen stays within the buffer.
    buffer[bufferSize - 1] = '\0';
    return static_cast<LONG>(std::strlen(buffer));
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    WNDPARAMS params;
    // Asks for the length alone, so no buffer is passed; the procedure answers in cchText.
    params.fsStatus = WPM_CCHTEXT;
    if (!LONGFROMMR(WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &params, nullptr)))
        return 0;
    return static_cast<LONG>(params.cchText);
}
