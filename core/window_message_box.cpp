// Tarvine's message boxes on the layer's WinMessageBox.
#include "core/window_message_box.h"

namespace {

ULONG ShowWindowMessageBox(HWND owner, PCSZ text, PCSZ caption, MessageBoxKind kind) {
    ULONG answer = WinMessageBox(HWND_DESKTOP, owner ? owner : HWND_DESKTOP, text ? text : "",
                                 caption ? caption : "", 0, MessageBoxStyle(kind));
    // A box that could not be shown answers as the cautious default would.
    return answer == MBID_ERROR ? DefaultMessageBoxAnswer(kind) : answer;
}

} // namespace

ULONG MessageBoxStyle(MessageBoxKind kind) {
    switch (kind) {
    case MessageBoxKind::Error: return MB_OK | MB_ERROR | MB_MOVEABLE;
    case MessageBoxKind::Question: return MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE;
    case MessageBoxKind::QuestionWithCancel: return MB_YESNOCANCEL | MB_ICONQUESTION | MB_MOVEABLE;
    case MessageBoxKind::Information:
    case MessageBoxKind::BugInfo: return MB_OK | MB_NOICON | MB_MOVEABLE;
    }
    return MB_OK | MB_MOVEABLE;
}

void UseWindowMessageBoxes() {
    SetMessageBoxSink(&ShowWindowMessageBox);
}
