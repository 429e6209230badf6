// The recorder's sink; boxes may come from any thread.
#include "tests/support/message_box_recorder.h"

#include <mutex>

namespace {

// Puts RecordBox in place of the current message box sink; it stores each box and returns the
// fixed answer, or the default for its kind when that is 0. The lock guards the boxes and the
// answer. All recorders share these globals, so their lifetimes must not overlap: a second one
// would clear the first one's boxes.
std::mutex recorderLock;
std::vector<RecordedBox> recordedBoxes;
ULONG recorderAnswer = 0;
MessageBoxSink previousSink = nullptr;

ULONG RecordBox(HWND owner, PCSZ text, PCSZ caption, MessageBoxKind kind) {
    std::lock_guard<std::mutex> guard(recorderLock);
    recordedBoxes.push_back({owner, text ? text : "", caption ? caption : "", kind});
    return recorderAnswer ? recorderAnswer : DefaultMessageBoxAnswer(kind);
}

} // namespace

MessageBoxRecorder::MessageBoxRecorder(ULONG answer) {
    {
        std::lock_guard<std::mutex> guard(recorderLock);
        recordedBoxes.clear();
        recorderAnswer = answer;
    }
    // Installed only after the old boxes are gone and the answer is set, so the first box finds
    // them ready.
    previousSink = SetMessageBoxSink(&RecordBox);
}

MessageBoxRecorder::~MessageBoxRecorder() {
    SetMessageBoxSink(previousSink);
}

std::vector<RecordedBox> MessageBoxRecorder::Boxes() const {
    std::lock_guard<std::mutex> guard(recorderLock);
    return recordedBoxes;
}

void MessageBoxRecorder::Clear() {
    std::lock_guard<std::mutex> guard(recorderLock);
    recordedBoxes.clear();
}
