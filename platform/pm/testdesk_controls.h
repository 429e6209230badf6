// The test desktop for the text controls: select in an entry field, click a
// spin button's arrows, open a combination box and pick from its list, and
// read or fill the clipboard, all through the input path a user takes.
#pragma once

#include "platform/pm/pmdef.h"

#include <optional>
#include <string>
#include <string_view>

// Selects bytes first..last of an entry field's (ASCII) text with Home,
// Right and Shift+Right; the cursor ends at last.
bool TestSelectText(HWND entry, LONG first, LONG last);
// Clicks a spin button's up or down arrow.
bool TestClickSpinArrow(HWND spin, bool up);
// Clicks a combination box's drop-down button (opens or closes the list).
bool TestClickComboButton(HWND combo);
// Opens the list when it is closed, scrolls item `index` into view and
// clicks it.
bool TestPickComboItem(HWND combo, LONG index);
// The list of a combination box.
HWND TestComboList(HWND combo);
// The clipboard's text as bytes (CR LF line ends), none when it holds none.
std::optional<std::string> TestClipboardText();
bool TestSetClipboardText(std::string_view text);
bool TestEmptyClipboard();
