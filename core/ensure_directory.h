// Working directories that start-up makes beside the program ("Rip\",
// "Rip\tmp\"), created when missing and given the folder view settings.
#pragma once

#include "platform/os2def.h"

// Returns 1 when the directory exists or was made; 0 after telling the user
// "\"<path>\" directory was not created.".
BOOL EnsureDirectory(PCSZ path);
