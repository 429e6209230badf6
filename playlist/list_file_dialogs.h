// The file dialogs of both lists: "Open MP3 SongList" for reading a list,
// and "Save As", where an existing file is overwritten only when the user
// agrees.
#pragma once

#include "platform/os2def.h"

#include <string>

// Shows the dialog starting at initialFile until the user cancels (false) or
// picks a new file or an existing one and answers overwriteQuestion with Yes.
bool ChooseListFileToSave(HWND owner, PCSZ initialFile, PCSZ overwriteQuestion,
                          std::string& chosen);

// "Open MP3 SongList" starting at programDir's "*.lst"; false on Cancel.
bool ChooseListFileToOpen(HWND owner, std::string& chosen);
