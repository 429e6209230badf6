// Desktop objects. A WPProgram object on the desktop is a freedesktop desktop
// entry, written twice: <desktop>/tarvine-<id>.desktop (the desktop folder,
// XDG_DESKTOP_DIR or ~/Desktop) and <data>/applications/tarvine-<id>.desktop
// (the applications menu; <data> is $XDG_DATA_HOME or ~/.local/share). <id>
// is the OBJECTID without its brackets, else the title, reduced to
// letters, digits, '-' and '_'. Folders and files are objects by their path.
#pragma once

#include "platform/os2def.h"

#include <string>

using HOBJECT = ULONG;

inline constexpr ULONG CO_FAILIFEXISTS = 0;
inline constexpr ULONG CO_REPLACEIFEXISTS = 1;
inline constexpr ULONG CO_UPDATEIFEXISTS = 2;

// Creates an object of class "WPProgram" in "<WP_DESKTOP>". The setup string
// gives EXENAME (OS/2 path of the program: Exec), PARAMETERS (further
// arguments, "%*" the opened files), STARTUPDIR (Path), ICONFILE (Icon),
// ASSOCFILTER ("*.MP3,...": MimeType, and the opened file is passed as an
// argument) and OBJECTID ("<WP_NAME>": the file name). An object of that id
// that exists already fails the call (CO_FAILIFEXISTS), is written anew
// (CO_REPLACEIFEXISTS) or keeps what the setup string does not give
// (CO_UPDATEIFEXISTS). Returns 0 for another class or location, a setup
// string without EXENAME (unless updating), a path that a desktop entry
// cannot hold (control characters, not UTF-8), or a failed write.
HOBJECT WinCreateObject(PCSZ className, PCSZ title, PCSZ setup, PCSZ location, ULONG flags);

// The object of an id ("<WP_DESKTOP>", or the OBJECTID of a program object
// made here) or of an OS/2 path of a file or folder; 0 when there is none.
HOBJECT WinQueryObject(PCSZ idOrPath);

// Applies a setup string. On a folder, "OPEN=DEFAULT", "ICON", "TREE" or
// "DETAILS" opens it in the file manager; an open of the same folder within
// two seconds of the last one is not repeated (the view is still coming up).
// Other folder settings (sorting, view styles) have no Linux counterpart and
// are accepted. On a program object it updates the entry as
// CO_UPDATEIFEXISTS does (TITLE= renames it). FALSE for an unknown or vanished
// object, or an open that could not be started.
BOOL WinSetObjectData(HOBJECT object, PCSZ setup);

// Deletes a program object's desktop entries; FALSE for other objects.
BOOL WinDestroyObject(HOBJECT object);

// The folders the entries go to (empty when they cannot be found).
std::string DesktopEntryMenuDir();
std::string DesktopEntryDesktopDir();
