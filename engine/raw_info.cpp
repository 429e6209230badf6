// Taking the "*rawinfo" record apart.
#include "engine/raw_info.h"

// Walks the layout table to cut a reply into strings, tolerating short replies; the completeness
// check then needs only the parsed result.
RawInfo ParseRawInfo(const char* reply, ULONG received) {
    RawInfo info;
    if (!reply)
        return info;
    for (std::size_t i = 0; i < RAWINFO_FIELD_COUNT; ++i) {
        const RawInfoField& layout = RAWINFO_FIELDS[i];
        if (layout.offset >= received)
            continue;
        // With 600 bytes received, the title at 512 ends at 600 instead of 640.
        ULONG end = layout.offset + layout.width;
        if (end > received)
            end = received;
        ULONG length = 0;
        // The bound is tested before the byte is read.
        while (layout.offset + length < end && reply[layout.offset + length])
            ++length;
        info.field[i].assign(reply + layout.offset, length);
    }
    return info;
}

bool RawInfoIsComplete(const RawInfo& info) {
    return !info.field[RAWINFO_INFO_LIST].empty() && !info.field[RAWINFO_TITLE].empty() &&
           !info.field[RAWINFO_DETAIL].empty();
}
