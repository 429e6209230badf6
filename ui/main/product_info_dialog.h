// The product information dialog 7000: name, icon and version. At start-up
// (startupDone 0) it closes itself two seconds after it is shown; opened
// later from the pop-up menu it stays until a click, a key or Close.
#pragma once

#include "platform/pm/pmdef.h"

// Registers template 7000 with the layer (again: no change).
void RegisterProductInfoDialog();

// The dialog procedure of dialog 7000.
MRESULT EXPENTRY ProductInfoDialog(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs the dialog modally with the desktop as parent: owner HWND_DESKTOP at
// start-up, the main client from IDM_PRODUCT_INFO. Returns DID_OK (DID_ERROR
// when it cannot be made).
ULONG RunProductInfoDialog(HWND owner);
