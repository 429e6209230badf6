// The table of built-in window classes: each is a window procedure of the
// layer, registered once, the last link of every subclass chain on it.
#include "platform/pm/controls.h"
#include "platform/pm/frame.h"
#include "platform/pm/menu.h"
#include "platform/pm/pm_internal.h"

#include <mutex>

namespace {

struct BuiltInClass {
    PCSZ name;
    PFNWP proc;
    ULONG style;
};

const BuiltInClass kBuiltIns[] = {
    {WC_STATIC, StaticWndProc, 0},
    {WC_LISTBOX, ListBoxWndProc, 0},
    {WC_BUTTON, ButtonWndProc, 0},
    {WC_MENU, MenuWndProc, 0},
    {WC_FRAME, FrameWndProc, CS_FRAME},
    {WC_TITLEBAR, TitleBarWndProc, 0},
    {"#Frame buttons", FrameButtonWndProc, 0},
    {WC_ENTRYFIELD, EntryFieldWndProc, 0},
    {WC_SPINBUTTON, SpinButtonWndProc, 0},
    {WC_COMBOBOX, ComboBoxWndProc, 0},
};

} // namespace

void RegisterBuiltInClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard guard(Pm().lock);
        for (const BuiltInClass& b : kBuiltIns) {
            // Four bytes of words: QWL_USER, for the application.
            Pm().classes.push_back(std::make_unique<WindowClass>(
                WindowClass{std::string(b.name), b.proc, b.style, 4, true}));
        }
    });
}
