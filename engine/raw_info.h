// The "*rawinfo" reply: a record of NUL-terminated texts at fixed offsets.
#pragma once

#include "platform/os2def.h"

#include <array>
#include <string>

struct RawInfoField {
    ULONG offset;
    ULONG width;
};

inline constexpr std::size_t RAWINFO_FIELD_COUNT = 11;
inline constexpr std::array<RawInfoField, RAWINFO_FIELD_COUNT> RAWINFO_FIELDS{{
    {0, 256},
    {256, 256}, // information list: items separated by commas
    {512, 128}, // song title
    {640, 128},
    {768, 128},
    {896, 128},
    {1024, 6},
    {1030, 10},
    {1040, 10},
    {1050, 25},
    {1075, 10},
}};
// Bytes of the whole record, as the engine sends it.
inline constexpr std::size_t RAWINFO_SIZE = 1085;
// Fields the program reads.
inline constexpr std::size_t RAWINFO_INFO_LIST = 1;
inline constexpr std::size_t RAWINFO_TITLE = 2;
inline constexpr std::size_t RAWINFO_DETAIL = 3;

struct RawInfo {
    std::array<std::string, RAWINFO_FIELD_COUNT> field;
};

// Copies the fields out of a reply of `received` bytes: each field ends at
// its first NUL, at its width or at the end of the bytes received, whichever
// comes first; a field that begins beyond the bytes received is empty.
RawInfo ParseRawInfo(const char* reply, ULONG received);

// True when the information list, the title and the field behind it are all
// non-empty: the engine has told everything it will.
bool RawInfoIsComplete(const RawInfo& info);
