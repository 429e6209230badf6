// The "Save As" dialog of both lists: a list file name chosen, and an
// existing file overwritten only when the user agrees.
#pragma once

#include "platform/os2def.h"

#include <string>

// Shows the dialog starting at initialFile until the user cancels (false) or
// picks a new file or an existing one and answers overwriteQuestion with Yes.
bool ChooseListFileToSave(HWND owner, PCSZ initialFile, PCSZ overwriteQuestion,
                          std::string& chosen);
