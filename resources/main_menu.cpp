// Menu 500, the main window's pop-up menu: the "~Options" and "~Recall"
// submenus, item and product information. The recall entries hold only
// their numbers until songs are played.
#include "platform/pm/menu.h"
#include "platform/pm/resources.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"

#include <array>

namespace {

// Builds the pop-up menu from constant tables linked from the bottom up: the item arrays, the
// submenus over them, then the main items that point to those submenus. Registration passes the
// address of the top menu alone, and the submenus are reached through their items. Ids are cut to
// 16 bits on the way in, so one above 65535 would silently become another.
constexpr USHORT Id(ULONG id) {
    return static_cast<USHORT>(id);
}

// The 9 has to follow the rows: a tenth row does not compile, while a missing one leaves a zeroed
// item that size() still counts.
constexpr std::array<MenuTemplateItem, 9> kOptionsItems = {{
    {Id(IDM_ADD_DIR), "~Add Dir", MIS_TEXT},
    {Id(IDM_SEARCH_EDIT), "Search/~Edit", MIS_TEXT},
    {Id(IDM_SAVE_LIST), "~Save List", MIS_TEXT},
    {Id(IDM_NEW_LIST), "~New List", MIS_TEXT},
    {Id(IDM_RANDOM), "~Random", MIS_TEXT},
    {Id(IDM_REMOVE_ITEM), "Re~move Item", MIS_TEXT},
    {Id(IDM_RIP_STREAM), "Rip S~tream", MIS_TEXT},
    {Id(IDM_NEW_MP3S), "New~MP3's", MIS_TEXT},
    {Id(IDM_PROGRAM_ICON), "~Program Icon", MIS_TEXT},
}};
constexpr MenuTemplate kOptionsMenu{kOptionsItems.data(), kOptionsItems.size()};

constexpr std::array<MenuTemplateItem, 9> kRecallItems = {{
    {Id(IDM_RECALL_1), "~1. ", MIS_TEXT},
    {Id(IDM_RECALL_2), "~2. ", MIS_TEXT},
    {Id(IDM_RECALL_3), "~3. ", MIS_TEXT},
    {Id(IDM_RECALL_4), "~4. ", MIS_TEXT},
    {Id(IDM_RECALL_5), "~5. ", MIS_TEXT},
    {Id(IDM_RECALL_6), "~6. ", MIS_TEXT},
    {Id(IDM_RECALL_7), "~7. ", MIS_TEXT},
    {Id(IDM_RECALL_8), "~8. ", MIS_TEXT},
    {Id(IDM_RECALL_9), "~9. ", MIS_TEXT},
}};
constexpr MenuTemplate kRecallMenu{kRecallItems.data(), kRecallItems.size()};

// The 0 is written out only to reach the submenu pointer behind it.
constexpr std::array<MenuTemplateItem, 4> kMainItems = {{
    {Id(IDM_OPTIONS), "~Options", MIS_TEXT | MIS_SUBMENU, 0, &kOptionsMenu},
    {Id(IDM_ITEM_INFO), "~Item Info ", MIS_TEXT},
    {Id(IDM_PRODUCT_INFO), "~P Info", MIS_TEXT},
    {Id(IDM_RECALL), "~Recall", MIS_TEXT | MIS_SUBMENU, 0, &kRecallMenu},
}};
constexpr MenuTemplate kMainMenu{kMainItems.data(), kMainItems.size()};

} // namespace

void RegisterMainMenu() {
    PmRegisterMenu(ID_MAIN_MENU, &kMainMenu);
}
