// Message boxes: the sink in use and the stderr default.
#include "core/message_box.h"

#include <atomic>
#include <cstdio>

namespace {

// Sends boxes through one replaceable function pointer, which starts out as this stderr writer and
// answers without waiting for a user.
ULONG WriteBoxToStderr(HWND, PCSZ text, PCSZ caption, MessageBoxKind kind) {
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return DefaultMessageBoxAnswer(kind);
}

std::atomic<MessageBoxSink> currentSink{&WriteBoxToStderr};

} // namespace

ULONG DefaultMessageBoxAnswer(MessageBoxKind kind) {
    switch (kind) {
    case MessageBoxKind::Question:
    case MessageBoxKind::QuestionWithCancel: return MBID_NO;
    case MessageBoxKind::Error:
    case MessageBoxKind::Information:
    case MessageBoxKind::BugInfo: return MBID_OK;
    }
    return MBID_OK;
}

ULONG ShowMessageBox(HWND owner, PCSZ text, PCSZ caption, MessageBoxKind kind) {
    return currentSink.load()(owner, text, caption, kind);
}

// The exchange is one atomic step, so the pointer returned is exactly the one replaced, and
// ShowMessageBox never finds a null sink.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
    return currentSink.exchange(sink ? sink : &WriteBoxToStderr);
}
