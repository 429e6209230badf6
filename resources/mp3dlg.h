// The program's resource, command, control, timer and dialog-result ids,
// grouped by the window that uses them. Resource numbers (menus, bitmaps,
// pointers) double as the ids of the windows made from them.
#pragma once

#include "platform/os2def.h"

// Main window: frame, icon and accelerator table.
inline constexpr ULONG ID_MAIN_FRAME = 10;

// Main window: child controls.
inline constexpr ULONG ID_PLAYLIST = 210;
inline constexpr ULONG ID_RECALL_STORE = 211;
inline constexpr ULONG ID_PATH_STORE = 212;
inline constexpr ULONG ID_TITLE_STORE = 213;
inline constexpr ULONG ID_VOLUME_SPIN = 214;
inline constexpr ULONG ID_ELAPSED_TIME = 220;
inline constexpr ULONG ID_TOTAL_TIME = 221;
inline constexpr ULONG ID_SONG_INFO = 223;
inline constexpr ULONG ID_SPIRAL = 256;
inline constexpr ULONG ID_CONTROL_BAR = 1024;

// Main window: bitmap buttons (their ids are also their bitmaps' ids).
inline constexpr ULONG IDB_STOP = 250;
inline constexpr ULONG IDB_NEXT = 251;
inline constexpr ULONG IDB_LOAD_LIST = 252;
inline constexpr ULONG IDB_MINIMIZE = 253;
inline constexpr ULONG IDB_EXIT = 254;
// The spiral's strip of four frames.
inline constexpr ULONG IDB_SPIRAL_STRIP = 255;

// Main window: pop-up menu 500 and its items.
inline constexpr ULONG ID_MAIN_MENU = 500;
inline constexpr ULONG IDM_OPTIONS = 501;
inline constexpr ULONG IDM_ADD_DIR = 225;
inline constexpr ULONG IDM_SEARCH_EDIT = 512;
inline constexpr ULONG IDM_SAVE_LIST = 509;
inline constexpr ULONG IDM_NEW_LIST = 226;
inline constexpr ULONG IDM_RANDOM = 506;
inline constexpr ULONG IDM_REMOVE_ITEM = 516;
inline constexpr ULONG IDM_RIP_STREAM = 1999;
inline constexpr ULONG IDM_NEW_MP3S = 513;
inline constexpr ULONG IDM_PROGRAM_ICON = 504;
inline constexpr ULONG IDM_ITEM_INFO = 515;
inline constexpr ULONG IDM_PRODUCT_INFO = 514;
inline constexpr ULONG IDM_RECALL = 511;
inline constexpr ULONG IDM_RECALL_1 = 100;
inline constexpr ULONG IDM_RECALL_2 = 101;
inline constexpr ULONG IDM_RECALL_3 = 102;
inline constexpr ULONG IDM_RECALL_4 = 103;
inline constexpr ULONG IDM_RECALL_5 = 104;
inline constexpr ULONG IDM_RECALL_6 = 105;
inline constexpr ULONG IDM_RECALL_7 = 106;
inline constexpr ULONG IDM_RECALL_8 = 107;
inline constexpr ULONG IDM_RECALL_9 = 108;

// Main window: commands without a menu item.
inline constexpr ULONG IDM_STOP = 503;
inline constexpr ULONG IDM_NEXT = 507;
inline constexpr ULONG IDM_LOAD_LIST = 510;
inline constexpr ULONG IDM_EXIT = 2221;
inline constexpr ULONG IDM_MINIMIZE = 2222;
inline constexpr ULONG IDM_LIST_LOADED = 4813;

// Main window: timers of the client (the spiral's timer shares TID_CLOCK).
inline constexpr ULONG TID_STATUS = 32765;
inline constexpr ULONG TID_CLOCK = 32766;

// Pointers and icons.
inline constexpr ULONG ID_ICON_PROGRAM = 10;
inline constexpr ULONG ID_POINTER_SEARCH = 11;
inline constexpr ULONG ID_ICON_CLICK_HERE = 12;
inline constexpr ULONG ID_POINTER_REFUSE = 18;
inline constexpr ULONG ID_POINTER_WAIT = 19;
inline constexpr ULONG ID_POINTER_HAND = 852;

// Search window: the list, its menus and their commands. Items that stand
// in both menus have one id in the pop-up menu and one in the menu bar's
// "~Options" submenu; the _BAR names are the menu bar's.
inline constexpr ULONG ID_SEARCH_LIST = 1819;
inline constexpr ULONG ID_FIND_POPUP = 3100;
inline constexpr ULONG ID_FIND_MENUBAR = 3110;
inline constexpr ULONG IDM_FIND_DRIVE = 3102;
inline constexpr ULONG IDM_FIND_SAVE_LIST = 3103;
inline constexpr ULONG IDM_FIND_REMOVE = 3105;
inline constexpr ULONG IDM_FIND_LOAD_LIST = 3107;
inline constexpr ULONG IDM_FIND_OPTIONS = 3111;
inline constexpr ULONG IDM_FIND_BAR_SAVE_LIST = 3113;
inline constexpr ULONG IDM_FIND_BAR_REMOVE = 3115;
inline constexpr ULONG IDM_FIND_BAR_SETTINGS = 3117;
inline constexpr ULONG IDM_FIND_PLAY = 3118;
inline constexpr ULONG IDM_FIND_STOP = 3119;
inline constexpr ULONG IDM_FIND_LISTED = 3120;
inline constexpr ULONG IDM_FIND_BAR_STOP = 3150;
inline constexpr ULONG IDM_FIND_SETTINGS = 3151;

// Search settings dialog 810.
inline constexpr ULONG ID_SEARCH_SETTINGS_DIALOG = 810;
inline constexpr ULONG ID_SORT_ORDER_GROUP = 811;
inline constexpr ULONG ID_SEARCH_FLAGS_GROUP = 812;
inline constexpr ULONG ID_SORT_COLUMN_LIST = 813;
inline constexpr ULONG ID_SORT_ASCENDING = 814;
inline constexpr ULONG ID_SORT_DESCENDING = 816;
inline constexpr ULONG ID_CONCATENATE = 817;
inline constexpr ULONG ID_TAGDATA = 818;

// Tag editor dialog 700: controls and results.
inline constexpr ULONG ID_TAG_FILE = 710;
inline constexpr ULONG ID_TAG_TITLE = 711;
inline constexpr ULONG ID_TAG_ARTIST = 712;
inline constexpr ULONG ID_TAG_ALBUM = 713;
inline constexpr ULONG ID_TAG_YEAR = 714;
inline constexpr ULONG ID_TAG_COMMENT = 715;
inline constexpr ULONG ID_TAG_GENRE = 716;
inline constexpr ULONG ID_TAG_FILE_GROUP = 721;
inline constexpr ULONG ID_TAG_MOVE_RENAME = 730;
inline constexpr ULONG ID_TAG_UNDO = 731;
inline constexpr ULONG ID_TAG_FLAG_FIXME = 732;
inline constexpr ULONG ID_TAG_NAME_TO_TAG = 733;
inline constexpr ULONG ID_TAG_APPLY = 734;
inline constexpr ULONG ID_TAG_DELETE = 735;
inline constexpr ULONG ID_TAG_GROUP = 2220;
inline constexpr ULONG DID_FILE_DELETED = 375;
inline constexpr ULONG DID_TAG_APPLIED = 376;

// 3D text control: its text window.
inline constexpr ULONG ID_3DT_TEXT = 17185;

// Product information dialog 7000 and its controls.
inline constexpr ULONG ID_PRODUCT_INFO_DIALOG = 7000;
inline constexpr ULONG ID_PRODUCT_NOTICE_BOX = 7010;
inline constexpr ULONG ID_PRODUCT_NAME = 7011;
inline constexpr ULONG ID_PRODUCT_NOTICE = 7012;
inline constexpr ULONG ID_PRODUCT_VERSION = 7013;

// Grabbed title bars: the open hand over them, the closed hand on a press.
inline constexpr ULONG ID_POINTER_OPEN_HAND = 850;
inline constexpr ULONG ID_POINTER_CLOSED_HAND = 851;

// Entry-field context menus: editable fields (1198) and read-only fields (1298).
inline constexpr ULONG ID_EDIT_FIELD_MENU = 1198;
inline constexpr ULONG IDM_EDIT_CUT = 1196;
inline constexpr ULONG IDM_EDIT_COPY = 1195;
inline constexpr ULONG IDM_EDIT_PASTE = 1194;
inline constexpr ULONG IDM_EDIT_DELETE = 1193;
inline constexpr ULONG IDM_EDIT_SELECT_ALL = 1192;

inline constexpr ULONG ID_READONLY_FIELD_MENU = 1298;
inline constexpr ULONG IDM_READONLY_CUT = 1296;
inline constexpr ULONG IDM_READONLY_COPY = 1295;
inline constexpr ULONG IDM_READONLY_PASTE = 1294;
inline constexpr ULONG IDM_READONLY_DELETE = 1293;
inline constexpr ULONG IDM_READONLY_SELECT_ALL = 1292;

// Directory browse dialog.
inline constexpr ULONG ID_BROWSE_DIALOG = 6200;
inline constexpr ULONG ID_BROWSE_CAPTION = 6201;
inline constexpr ULONG ID_BROWSE_LIST = 6202;
inline constexpr ULONG ID_BROWSE_MENU = 6203;
inline constexpr ULONG ID_BROWSE_DRIVES = 6204;
inline constexpr ULONG ID_BROWSE_PLACEHOLDER = 6205;
inline constexpr ULONG ID_BROWSE_OK = 6206;
inline constexpr ULONG ID_BROWSE_CANCEL = 6207;

// Row dragging: move, copy, no drop, scroll up, scroll down, discard.
inline constexpr ULONG ID_POINTER_DRAG_MOVE = 9000;
inline constexpr ULONG ID_POINTER_DRAG_COPY = 9001;
inline constexpr ULONG ID_POINTER_DRAG_NODROP = 9002;
inline constexpr ULONG ID_POINTER_DRAG_UP = 9003;
inline constexpr ULONG ID_POINTER_DRAG_DOWN = 9004;
inline constexpr ULONG ID_POINTER_DRAG_DISCARD = 9005;

// Tag editor dialog 700 and move-rename dialog 701: templates, labels,
// group boxes and the move-rename controls.
inline constexpr ULONG ID_TAG_EDITOR_DIALOG = 700;
inline constexpr ULONG ID_MOVE_RENAME_DIALOG = 701;
inline constexpr ULONG ID_MOVE_FILENAME_GROUP = 702;
inline constexpr ULONG ID_MOVE_DIRECTORY_GROUP = 703;
inline constexpr ULONG ID_MOVE_FILENAME = 717;
inline constexpr ULONG ID_MOVE_DIRECTORY = 718;
inline constexpr ULONG ID_MOVE_ARTIST_TITLE = 736;
inline constexpr ULONG ID_MOVE_BROWSE = 737;
inline constexpr ULONG ID_TAG_TITLE_LABEL = 775;
inline constexpr ULONG ID_TAG_ARTIST_LABEL = 776;
inline constexpr ULONG ID_TAG_ALBUM_LABEL = 777;
inline constexpr ULONG ID_TAG_YEAR_LABEL = 778;
inline constexpr ULONG ID_TAG_COMMENT_LABEL = 779;
inline constexpr ULONG ID_TAG_GENRE_LABEL = 780;
