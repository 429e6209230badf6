// Records every message box shown while it lives, answering each with a
// fixed answer; restores the previous sink when it goes.
#pragma once

#include "core/message_box.h"

#include <string>
#include <vector>

struct RecordedBox {
    HWND owner{0};
    std::string text;
    std::string caption;
    MessageBoxKind kind{MessageBoxKind::Error};
};

class MessageBoxRecorder {
  public:
    // answer 0 answers each box as the default sink would.
    explicit MessageBoxRecorder(ULONG answer = 0);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<RecordedBox> Boxes() const;
    void Clear();
};
