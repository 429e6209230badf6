// The "Search Settings" dialog (template 810): the sort column and direction
// of rows inserted from now on, Concatenate and Tagdata. OK stores them in
// the search settings; Cancel leaves them as they were.
#pragma once

#include "platform/pm/pmdef.h"

// The dialog procedure; run with WinDlgBox(HWND_DESKTOP, owner,
// SearchSettingsDialog, 0, ID_SEARCH_SETTINGS_DIALOG, nullptr).
MRESULT EXPENTRY SearchSettingsDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs the dialog modally over the owner; returns DID_OK or DID_CANCEL.
ULONG RunSearchSettingsDialog(HWND owner);
