// The message box sink that shows Tarvine's boxes as the layer's movable
// PM message boxes, in the style each kind of box is given.
#pragma once

#include "core/message_box.h"

// The MB_ style of a kind of box: Error OK with the error icon, Question
// Yes/No and QuestionWithCancel Yes/No/Cancel with the question icon,
// Information and BugInfo OK without an icon; every box movable.
ULONG MessageBoxStyle(MessageBoxKind kind);

// Sends every ShowMessageBox to WinMessageBox from now on (called at start).
void UseWindowMessageBoxes();
