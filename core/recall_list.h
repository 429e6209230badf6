// The recall list of recently played entries: the hidden list recallStore,
// newest first, at most nine, no two equal, mirrored by the recall menu
// items IDM_RECALL_1 to IDM_RECALL_9 of the pop-up menu.
#pragma once

#include "platform/os2def.h"

inline constexpr LONG kRecallEntries = 9;

// Puts the text at the top of the recall list (removing an equal entry,
// compared exactly), rewrites the recall menu items as "~%u. %s" and drops
// the tenth entry. Any thread; the list and the menu are reached by messages.
void AddToRecall(PCSZ text);
