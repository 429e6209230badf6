// What the layer reports to a test desktop when one is linked in: what a
// user saw and heard, and the moments a script may answer message boxes and
// act in dialogs. The test desktop's library sets the table as it starts (at its
// static initialisation); the programs never link that library, so the table
// stays empty there and each report costs one test of a null pointer.
#pragma once

#include "platform/pm/pmdef.h"

#include <utility>
#include <vector>

struct PmTestHooks {
    // A menu posted WM_COMMAND, WM_SYSCOMMAND or WM_HELP for item id to its
    // owner; pointer: chosen with the mouse.
    void (*menuCommandPosted)(HWND owner, ULONG msg, USHORT id, bool pointer){nullptr};
    // A message box opens; defaultButton is the MBID_ of its default button.
    // Returns the number messageBoxAnswered names it by, and sets *press to
    // the MBID_ a script answers with, 0 when the user is to answer.
    ULONG(*messageBoxOpened)
    (PCSZ caption, PCSZ text, ULONG style, ULONG id, ULONG defaultButton, ULONG* press){nullptr};
    void (*messageBoxAnswered)(ULONG box, ULONG answer){nullptr};
    // WinAlarm sounded with the WA_ style.
    void (*alarmSounded)(ULONG style){nullptr};
    // The pointer shown changed: the program's resource id or the SPTR_ of
    // a system pointer (the other one 0).
    void (*pointerShown)(HPOINTER pointer, ULONG resourceId, LONG systemPointer){nullptr};
    // A file dialog opens; returns the number fileDialogEnded names it by.
    ULONG (*fileDialogOpened)(PCSZ title, PCSZ okButton, PCSZ initialFile, ULONG flags){nullptr};
    // It ended with result (DID_OK, DID_CANCEL) and the record's file.
    void (*fileDialogEnded)(ULONG dialog, LONG result, PCSZ fullFile){nullptr};
    // A modal loop of the dialog with template id found no message waiting:
    // runs the next action scripted for it, else (unless *fellBack, which
    // it then sets) the fallback for its id. Returns whether one ran.
    bool (*dialogSettled)(HWND dialog, ULONG id, bool* fellBack){nullptr};
};

// Installs the table (it must outlive every later call); null removes it.
void PmSetTestHooks(const PmTestHooks* hooks);
// The table installed, or null when no test desktop is linked in.
const PmTestHooks* PmTestHooksInstalled();

// The dialogs open and not dismissed, newest first, with their template ids.
std::vector<std::pair<HWND, ULONG>> PmOpenDialogs();
