// The one call every Tarvine message box goes through. UseWindowMessageBoxes
// (core/window_message_box.h) installs the sink that shows the real box;
// until then the default sink writes the box to stderr and gives the
// cautious answer. Tests install a recorder.
#pragma once

#include "platform/pm/msgbox.h" // the answers, MBID_
#include "platform/pm/pmdef.h"  // HWND_DESKTOP, the owner of boxes of no window

// The caption of every error box, and of every information box.
inline constexpr char ERROR_CAPTION[] = "Tarvine - Error";
inline constexpr char INFORMATION_CAPTION[] = "Tarvine - Information";
// The text of every box that tells of memory not to be had.
inline constexpr char OUT_OF_MEMORY_TEXT[] = "Out of Memory !";

enum class MessageBoxKind {
    Error,              // one OK button, error icon, caption ERROR_CAPTION
    Question,           // Yes and No, question icon
    QuestionWithCancel, // Yes, No and Cancel, question icon
    Information,        // one OK button, no icon
    BugInfo,            // one OK button, no icon ("Bug Info")
};

using MessageBoxSink = ULONG (*)(HWND owner, PCSZ text, PCSZ caption, MessageBoxKind kind);

// Shows a movable box and returns the answer (MBID_*). May be called from any
// thread.
ULONG ShowMessageBox(HWND owner, PCSZ text, PCSZ caption, MessageBoxKind kind);

// Installs the sink every box goes to and returns the previous one; null
// puts back the default sink.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

// The answer the default sink gives: OK for the one-button kinds, No for
// questions.
ULONG DefaultMessageBoxAnswer(MessageBoxKind kind);
