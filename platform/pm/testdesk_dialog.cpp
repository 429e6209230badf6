// The test desktop's hands in dialogs: finding the dialogs open, pressing
// their buttons and answering file dialogs through the script that the modal
// loop runs (testdesk_hooks.cpp).
#include "platform/pm/testdesk_dialog.h"

#include "platform/pm/dialog.h"
#include "platform/pm/filedlg.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/test_hooks.h"
#include "platform/pm/testdesk.h"

#include <utility>

// Finds the dialogs PmOpenDialogs lists and works in them with ordinary clicks and typing. File
// dialog answers are stored as actions under DID_FILE_DIALOG and run later, when such a dialog has
// settled in its own loop.
std::vector<HWND> TestOpenDialogs() {
    std::vector<HWND> dialogs;
    for (const auto& [dialog, id] : PmOpenDialogs())
        dialogs.push_back(dialog);
    return dialogs;
}

HWND TestFindDialog(ULONG id) {
    for (const auto& [dialog, templateId] : PmOpenDialogs())
        if (id == 0 || templateId == id)
            return dialog;
    return NULLHANDLE;
}

bool TestPressDialogButton(HWND dialog, ULONG id) {
    HWND button = WinWindowFromID(dialog, id);
    // An id that belongs to another kind of control fails here instead of being clicked.
    if (!button || TestClassName(button) != WC_BUTTON)
        return false;
    SWP pos;
    WinQueryWindowPos(button, &pos);
    return TestClick(button, pos.cx / 2, pos.cy / 2);
}

void TestQueueFileDialogAnswer(std::string name, ULONG button) {
    // The action runs after this call has returned, so it owns the name and button rather than
    // referring to them.
    TestQueueDialogAction(DID_FILE_DIALOG, [name = std::move(name), button](HWND dialog) {
        if (!name.empty()) {
            HWND field = WinWindowFromID(dialog, DID_FILENAME_ED);
            // Typing adds to what the field holds, so the suggested name is removed first.
            WinSetWindowText(field, "");
            TestType(field, name);
        }
        TestPressDialogButton(dialog, button);
    });
}

void TestCancelUnansweredFileDialogs(bool cancel) {
    if (cancel)
        TestSetDialogFallback(DID_FILE_DIALOG,
                              [](HWND dialog) { TestPressDialogButton(dialog, DID_CANCEL); });
    else
        TestSetDialogFallback(DID_FILE_DIALOG, {});
}
