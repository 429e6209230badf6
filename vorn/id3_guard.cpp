// Recognising ID3v2 headers in a byte stream: "ID3", version and revision
// (below 0xFF), flags, and a size in four syncsafe bytes.
#include "vorn/id3_guard.h"

#include <array>

namespace {

constexpr std::size_t kHeaderBytes = 10;

// Whether bytes (as many as there are, up to 10) could begin a header.
bool MayBeHeader(const char* bytes, std::size_t count) {
    static constexpr std::array<char, 3> kMagic{'I', 'D', '3'};
    for (std::size_t i = 0; i < count && i < kHeaderBytes; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (i < 3 ? bytes[i] != kMagic[i] : (i < 5 ? c == 0xFF : i >= 6 && c >= 0x80))
            return false;
    }
    return true;
}

std::size_t AnnouncedSize(const char* header) {
    std::size_t size = 0;
    for (std::size_t i = 6; i < kHeaderBytes; ++i)
        size = size << 7 | static_cast<unsigned char>(header[i]);
    return size;
}

} // namespace

void Id3GuardFilter(Id3Guard& guard, const char* data, std::size_t size, std::string& out) {
    const std::size_t start = out.size();
    out += guard.held;
    out.append(data, size);
    guard.held.clear();
    std::size_t i = start;
    for (; i < out.size(); ++i) {
        if (out[i] != 'I')
            continue;
        std::size_t left = out.size() - i;
        if (!MayBeHeader(out.data() + i, left))
            continue;
        if (left < kHeaderBytes)
            break; // the rest of this header comes with the next piece
        if (AnnouncedSize(out.data() + i) > kMaxStreamTagBytes)
            out.replace(i, 3, "id3");
    }
    guard.held = out.substr(i);
    out.resize(i);
}
