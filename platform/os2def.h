// Basic types and constants shared by every part of the platform layer.
// Names follow the OS/2 toolkit, so Tarvine's code reads as OS/2 code does;
// the definitions are the layer's own.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using CHAR = char;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::uint32_t;
using APIRET = ULONG;

using PSZ = char*;
using PCSZ = const char*;
using PCH = char*;
using PVOID = void*;
using PBYTE = BYTE*;
using PULONG = ULONG*;
using PLONG = LONG*;

using TID = ULONG;
using PID = ULONG;
using PTID = TID*;
using PPID = PID*;
using HFILE = ULONG;
using HDIR = ULONG;
using HPIPE = ULONG;
using PHDIR = HDIR*;
using PHPIPE = HPIPE*;

// Window-system handles: indices into the layer's tables with a generation
// count, 0 = none.
using HAB = ULONG;
using HMQ = ULONG;
using HWND = ULONG;
using HPS = ULONG;
using HPOINTER = ULONG;
using HBITMAP = ULONG;
using HMODULE = ULONG;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Longest path, terminating zero included, and longest path component.
inline constexpr ULONG CCHMAXPATH = 260;
inline constexpr ULONG CCHMAXPATHCOMP = 256;

// Return codes of the control-program calls (OS/2 values).
inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_INVALID_FUNCTION = 1;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
inline constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr APIRET ERROR_ACCESS_DENIED = 5;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_INVALID_DRIVE = 15;
inline constexpr APIRET ERROR_CURRENT_DIRECTORY = 16;
inline constexpr APIRET ERROR_NOT_SAME_DEVICE = 17;
inline constexpr APIRET ERROR_NO_MORE_FILES = 18;
inline constexpr APIRET ERROR_WRITE_PROTECT = 19;
inline constexpr APIRET ERROR_SHARING_VIOLATION = 32;
inline constexpr APIRET ERROR_NOT_SUPPORTED = 50;
inline constexpr APIRET ERROR_FILE_EXISTS = 80;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_INTERRUPT = 95;
inline constexpr APIRET ERROR_BROKEN_PIPE = 109;
inline constexpr APIRET ERROR_OPEN_FAILED = 110;
inline constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
inline constexpr APIRET ERROR_DISK_FULL = 112;
inline constexpr APIRET ERROR_INVALID_LEVEL = 124;
inline constexpr APIRET ERROR_INVALID_NAME = 123;
inline constexpr APIRET ERROR_BAD_EXE_FORMAT = 193;
inline constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr APIRET ERROR_PIPE_BUSY = 231;
inline constexpr APIRET ERROR_MORE_DATA = 234;
inline constexpr APIRET ERROR_PIPE_NOT_CONNECTED = 233;
inline constexpr APIRET ERROR_SMG_INVALID_SESSION_ID = 369;
inline constexpr APIRET ERROR_INVALID_FREQUENCY = 395;
inline constexpr APIRET ERROR_TIMEOUT = 640;
