// Profiles: stores of values addressed by an application name and a key
// name, kept in text files of our own format (see profile_text.h). Every
// write goes to disk at once, written whole, so a crash never leaves half a
// profile. Handles may be used from any thread.
#pragma once

#include "platform/os2def.h"

#include <string>

using HINI = ULONG;

// The system user profile (window positions and the like). Both names reach
// one file: <config>/tarvine/os2user.ini, <config> being $XDG_CONFIG_HOME or
// ~/.config. It needs no opening and cannot be closed.
inline constexpr HINI HINI_USERPROFILE = 0xFFFFFFFFu;
inline constexpr HINI HINI_SYSTEMPROFILE = 0xFFFFFFFEu;

// The Linux path of the system user profile; empty when no configuration
// directory can be found.
std::string UserProfilePath();

// Opens the profile file at an OS/2 path, creating it empty when it does not
// exist. Returns 0 when the path cannot be translated, the file cannot be
// read or created, or its contents are not a profile. Opening one file twice
// gives two handles on the same contents.
HINI PrfOpenProfile(HAB hab, PCSZ path);
// FALSE for a handle that is not open (and for the system profiles).
BOOL PrfCloseProfile(HINI hini);

// Copies the text of app/key into the buffer, cut to size - 1 bytes and
// always terminated; a binary value reads up to its first zero byte. When the
// key is missing, the default is copied (nothing and 0 when it is null).
// app == null lists the application names, key == null the key names of the
// application: each name with its zero, then one more zero (cut to size).
// Returns the bytes placed in the buffer, terminating zero included; 0 (and
// an empty buffer) for a handle that is not open.
ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ defaultText, PVOID buffer,
                            ULONG size);
// The value read as a decimal integer (leading blanks, an optional sign,
// digits; what follows is ignored). The default when the key is missing or
// its value has no digits.
LONG PrfQueryProfileInt(HINI hini, PCSZ app, PCSZ key, LONG defaultValue);
// Stores text (kept with its terminating zero). A null text deletes the key,
// a null key the whole application. FALSE when the change could not be
// written; the profile is then unchanged, on disk and in memory.
BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ text);

// Stores size bytes of binary data as they are (size 0 stores an empty
// value). Null data deletes the key, a null key the whole application.
BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, const void* data, ULONG size);
// Copies the value's bytes; *length holds the buffer size on entry and the
// bytes copied on return. FALSE when the key is missing or the value did not
// fit (the buffer then holds its first *length bytes). Null app or key list
// names as PrfQueryProfileString does.
BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, PVOID buffer, PULONG length);
// The size in bytes of the value (of the name list for a null app or key);
// FALSE when the key is missing.
BOOL PrfQueryProfileSize(HINI hini, PCSZ app, PCSZ key, PULONG size);
