// The cut copy of a text into a caller's buffer.
#include "platform/dos/text_copy.h"

#include <algorithm>
#include <cstring>

std::size_t CopyTextCut(std::string_view text, char* buffer, std::size_t size) {
    if (!buffer || size == 0)
        return 0;
    std::size_t n = std::min(text.size(), size - 1);
    if (n > 0)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}
