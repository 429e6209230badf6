// The message boxes the test desktop has shown, each as "caption|text".
#pragma once

#include "platform/pm/testdesk.h"

#include <string>
#include <vector>

inline std::vector<std::string> LoggedBoxTexts() {
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : TestMessageBoxLog())
        texts.push_back(box.caption + "|" + box.text);
    return texts;
}
