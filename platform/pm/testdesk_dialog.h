// The test desktop for dialogs: find the dialogs that are open, act in a
// modal dialog from the script (the test's thread is inside the dialog's
// loop, so actions are queued beforehand and run by that loop once the
// dialog has settled), press its buttons, and answer file dialogs.
#pragma once

#include "platform/pm/pmdef.h"

#include <functional>
#include <string>
#include <vector>

// Dialogs made by WinLoadDlg and not yet dismissed, newest first.
std::vector<HWND> TestOpenDialogs();
// The newest open dialog with the template id (0: any), or NULLHANDLE.
HWND TestFindDialog(ULONG id = 0);

// When the next dialog with this id (0: any) runs its modal loop and no
// message waits, action(dialog) runs there, once. Actions run in order.
void TestQueueDialogAction(ULONG dialogId, std::function<void(HWND dialog)> action);
void TestClearDialogActions();
// Clicks the dialog's button with this id, as a user would.
bool TestPressDialogButton(HWND dialog, ULONG id);

// When the next file dialog opens: types `name` into its file-name field and
// presses OK (button DID_OK) or Cancel (DID_CANCEL). An empty name leaves
// the field as the dialog filled it.
void TestQueueFileDialogAnswer(std::string name, ULONG button = 1);
