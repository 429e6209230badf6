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
// Clears the queued actions and the fallbacks.
void TestClearDialogActions();
// Runs once in each loop of a dialog with this id that settles with no
// queued action for it, so a script need not answer every dialog. An empty
// action removes the fallback.
void TestSetDialogFallback(ULONG dialogId, std::function<void(HWND dialog)> action);
// Clicks the dialog's button with this id, as a user would.
bool TestPressDialogButton(HWND dialog, ULONG id);

// When the next file dialog opens: types `name` into its file-name field and
// presses OK (button DID_OK) or Cancel (DID_CANCEL). An empty name leaves
// the field as the dialog filled it.
void TestQueueFileDialogAnswer(std::string name, ULONG button = 1);
// File dialogs unanswered by the script press Cancel (on) or wait for a
// user (off, the default).
void TestCancelUnansweredFileDialogs(bool cancel);

// File dialogs shown, in order, with how they ended.
struct FileDialogRecord {
    std::string title;
    std::string okButton;
    std::string initialFile;
    ULONG flags{0};
    LONG result{0};       // DID_OK, DID_CANCEL; 0 while open
    std::string fullFile; // the record's file when it ended
};
std::vector<FileDialogRecord> TestFileDialogLog();
void TestClearFileDialogLog();
