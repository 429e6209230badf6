// The text controls: entry field, spin button and combination box, with
// their styles, messages and notifications. Notifications reach the owner
// as WM_CONTROL, mp1 = MPFROM2SHORT(id, code), mp2 = the control.
#pragma once

#include "platform/pm/pmdef.h"

// Entry field styles.
inline constexpr ULONG ES_LEFT = 0x0000;
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
// A frame round the text, outside the rectangle asked for: the field grows
// by 3 pixels on each side when created.
inline constexpr ULONG ES_MARGIN = 0x0008;
inline constexpr ULONG ES_AUTOTAB = 0x0010;
inline constexpr ULONG ES_READONLY = 0x0020;
inline constexpr ULONG ES_COMMAND = 0x0040;
inline constexpr ULONG ES_UNREADABLE = 0x0080; // shows '*' for every character

// Entry field messages. Positions and limits count bytes of the text; a
// position inside a UTF-8 character moves to its start.
inline constexpr ULONG EM_QUERYCHANGED = 0x0140;   // TRUE when changed since last asked
inline constexpr ULONG EM_QUERYSEL = 0x0141;       // MRFROM2SHORT(first, last)
inline constexpr ULONG EM_SETSEL = 0x0142;         // mp1 = MPFROM2SHORT(anchor, cursor)
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143;   // mp1 = MPFROMSHORT(bytes); default 32
inline constexpr ULONG EM_CUT = 0x0144;            // TRUE when something went to the clipboard
inline constexpr ULONG EM_COPY = 0x0145;           // the same
inline constexpr ULONG EM_CLEAR = 0x0146;          // TRUE when something was deleted
inline constexpr ULONG EM_PASTE = 0x0147;          // TRUE when text was inserted
inline constexpr ULONG EM_QUERYFIRSTCHAR = 0x0148; // the first position shown
inline constexpr ULONG EM_SETFIRSTCHAR = 0x0149;
inline constexpr ULONG EM_QUERYREADONLY = 0x014A;
inline constexpr ULONG EM_SETREADONLY = 0x014B;   // mp1 = MPFROMSHORT(BOOL); returns the old
inline constexpr ULONG EM_SETINSERTMODE = 0x014C; // mp1 = MPFROMSHORT(BOOL); returns the old

// Entry field notifications.
inline constexpr USHORT EN_SETFOCUS = 0x0001;
inline constexpr USHORT EN_KILLFOCUS = 0x0002;
inline constexpr USHORT EN_CHANGE = 0x0004;
inline constexpr USHORT EN_SCROLL = 0x0008;
inline constexpr USHORT EN_MEMERROR = 0x0010;
inline constexpr USHORT EN_OVERFLOW = 0x0020; // a change would pass the text limit
inline constexpr USHORT EN_INSERTMODETOGGLE = 0x0040;

MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Spin button styles.
inline constexpr ULONG SPBS_ALLCHARACTERS = 0x0000;
inline constexpr ULONG SPBS_NUMERICONLY = 0x0001;
inline constexpr ULONG SPBS_READONLY = 0x0002;
inline constexpr ULONG SPBS_JUSTDEFAULT = 0x0000;
inline constexpr ULONG SPBS_JUSTRIGHT = 0x0004;
inline constexpr ULONG SPBS_JUSTLEFT = 0x0008;
inline constexpr ULONG SPBS_JUSTCENTER = 0x000C;
inline constexpr ULONG SPBS_SERVANT = 0x0000;
inline constexpr ULONG SPBS_MASTER = 0x0010; // draws the arrows
inline constexpr ULONG SPBS_NOBORDER = 0x0020;
inline constexpr ULONG SPBS_PADWITHZEROS = 0x0080;

// Spin button messages. The value is a LONG between the limits (both 0 until
// set: spinning then changes nothing but still notifies), or an index into
// the array. Spinning past a limit wraps round.
inline constexpr ULONG SPBM_OVERRIDESETLIMITS = 0x0200; // mp1 = upper, mp2 = lower
inline constexpr ULONG SPBM_QUERYLIMITS = 0x0201;       // mp1 = LONG* upper, mp2 = LONG* lower
inline constexpr ULONG SPBM_SETTEXTLIMIT = 0x0202;      // mp1 = MPFROMSHORT(bytes)
inline constexpr ULONG SPBM_SPINUP = 0x0203;            // mp1 = MPFROMLONG(steps)
inline constexpr ULONG SPBM_SPINDOWN = 0x0204;
// mp1 = LONG* (mp2 SHORT1 = 0) or a text buffer (SHORT1 = its size);
// mp2 SHORT2 = SPBQ_ flag. TRUE when the field's text is a valid value.
inline constexpr ULONG SPBM_QUERYVALUE = 0x0205;
inline constexpr ULONG SPBM_SETARRAY = 0x0206;        // mp1 = PCSZ*, mp2 = MPFROMLONG(count)
inline constexpr ULONG SPBM_SETLIMITS = 0x0207;       // mp1 = upper, mp2 = lower
inline constexpr ULONG SPBM_SETCURRENTVALUE = 0x0208; // mp1 = MPFROMLONG(value or index)

inline constexpr USHORT SPBQ_UPDATEIFVALID = 0;
inline constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
inline constexpr USHORT SPBQ_DONOTUPDATE = 3;

// Spin button notifications.
inline constexpr USHORT SPBN_UPARROW = 0x020A;
inline constexpr USHORT SPBN_DOWNARROW = 0x020B;
inline constexpr USHORT SPBN_ENDSPIN = 0x020C;
inline constexpr USHORT SPBN_CHANGE = 0x020D;
inline constexpr USHORT SPBN_SETFOCUS = 0x020E;
inline constexpr USHORT SPBN_KILLFOCUS = 0x020F;

MRESULT SpinButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Combination box styles. The window covers the field and the list below
// it; while a drop-down list is closed, the part below the field is
// transparent to the mouse and shows what lies beneath.
inline constexpr ULONG CBS_SIMPLE = 0x0001;
inline constexpr ULONG CBS_DROPDOWN = 0x0002;
inline constexpr ULONG CBS_DROPDOWNLIST = 0x0004; // no free text: the field shows the pick

// Combination box messages; LM_ messages go to its list.
inline constexpr ULONG CBM_SHOWLIST = 0x0170; // mp1 = MPFROMSHORT(BOOL)
inline constexpr ULONG CBM_HILITE = 0x0171;
inline constexpr ULONG CBM_ISLISTSHOWING = 0x0172;

// Combination box notifications.
inline constexpr USHORT CBN_EFCHANGE = 1;
inline constexpr USHORT CBN_EFSCROLL = 2;
inline constexpr USHORT CBN_MEMERROR = 3;
inline constexpr USHORT CBN_LBSELECT = 4;
inline constexpr USHORT CBN_LBSCROLL = 5;
inline constexpr USHORT CBN_SHOWLIST = 6;
inline constexpr USHORT CBN_ENTER = 7;

MRESULT ComboBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
