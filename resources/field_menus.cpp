// Menus 1198 and 1298: the context menus of editable and read-only entry
// fields, the same five items under two sets of ids.
#include "platform/pm/menu.h"
#include "platform/pm/resources.h"
#include "resources/control_resources.h"
#include "resources/mp3dlg.h"

namespace {

const MenuTemplateItem kEditItems[] = {
    {IDM_EDIT_CUT, "Cu~t"},
    {IDM_EDIT_COPY, "~Copy"},
    {IDM_EDIT_PASTE, "~Paste"},
    {IDM_EDIT_DELETE, "~Delete"},
    {IDM_EDIT_SELECT_ALL, "Select ~All"},
};
const MenuTemplate kEditMenu{kEditItems, 5};

const MenuTemplateItem kReadOnlyItems[] = {
    {IDM_READONLY_CUT, "Cu~t"},
    {IDM_READONLY_COPY, "~Copy"},
    {IDM_READONLY_PASTE, "~Paste"},
    {IDM_READONLY_DELETE, "~Delete"},
    {IDM_READONLY_SELECT_ALL, "Select ~All"},
};
const MenuTemplate kReadOnlyMenu{kReadOnlyItems, 5};

} // namespace

void RegisterFieldMenus() {
    PmRegisterMenu(ID_EDIT_FIELD_MENU, &kEditMenu);
    PmRegisterMenu(ID_READONLY_FIELD_MENU, &kReadOnlyMenu);
}
