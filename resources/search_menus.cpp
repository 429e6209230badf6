// Menus of the search window: 3100, the pop-up menu over the song list with
// its "~Drive" submenu (filled per opening with the drives present), and
// 3110, the frame's menu bar, whose "~Options" stands at the right end; the
// drive buttons go in at the bar's left end.
#include "platform/pm/menu.h"
#include "platform/pm/resources.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"

#include <array>

namespace {

constexpr USHORT Id(ULONG id) {
    return static_cast<USHORT>(id);
}

constexpr MenuTemplate kDriveMenu{nullptr, 0};

constexpr std::array<MenuTemplateItem, 7> kPopupItems = {{
    {Id(IDM_FIND_SETTINGS), "Se~ttings", MIS_TEXT},
    {Id(IDM_FIND_PLAY), "~Play Song", MIS_TEXT},
    {Id(IDM_FIND_STOP), "~Stop", MIS_TEXT},
    {Id(IDM_FIND_LOAD_LIST), "~Load List", MIS_TEXT},
    {Id(IDM_FIND_SAVE_LIST), "S~ave List", MIS_TEXT},
    {Id(IDM_FIND_REMOVE), "Re~move Item(s)", MIS_TEXT},
    {Id(IDM_FIND_DRIVE), "~Drive", MIS_TEXT | MIS_SUBMENU, 0, &kDriveMenu},
}};
constexpr MenuTemplate kPopupMenu{kPopupItems.data(), kPopupItems.size()};

constexpr std::array<MenuTemplateItem, 4> kOptionsItems = {{
    {Id(IDM_FIND_BAR_STOP), "~Stop", MIS_TEXT},
    {Id(IDM_FIND_BAR_REMOVE), "Re~move Item(s)", MIS_TEXT},
    {Id(IDM_FIND_BAR_SAVE_LIST), "S~ave List", MIS_TEXT},
    {Id(IDM_FIND_BAR_SETTINGS), "Se~ttings", MIS_TEXT},
}};
constexpr MenuTemplate kOptionsMenu{kOptionsItems.data(), kOptionsItems.size()};

constexpr std::array<MenuTemplateItem, 1> kBarItems = {{
    {Id(IDM_FIND_OPTIONS), "~Options", MIS_TEXT | MIS_SUBMENU | MIS_BUTTONSEPARATOR, 0,
     &kOptionsMenu},
}};
constexpr MenuTemplate kBarMenu{kBarItems.data(), kBarItems.size()};

} // namespace

void RegisterSearchMenus() {
    PmRegisterMenu(ID_FIND_POPUP, &kPopupMenu);
    PmRegisterMenu(ID_FIND_MENUBAR, &kBarMenu);
}
