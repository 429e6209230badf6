// The table of built-in window classes: each is a window procedure of the
// layer, registered once, the last link of every subclass chain on it.
#include "platform/pm/controls.h"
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
};

} // namespace

void RegisterBuiltInClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard guard(Pm().lock);
        for (const BuiltInClass& b : kBuiltIns) {
            auto c = std::make_unique<WindowClass>();
            c->name = b.name;
            c->proc = b.proc;
            c->style = b.style;
            c->windowBytes = 4; // QWL_USER, for the application
            c->builtIn = true;
            Pm().classes.push_back(std::move(c));
        }
    });
}
