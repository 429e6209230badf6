// libmpg123's feed reader keeps a whole ID3v2 tag in memory before it parses
// or skips it, and a tag header may announce up to 256 MiB. The guard sits
// before the decoder of a stream and defuses headers that announce more than
// a stream's tag can sensibly hold, so the decoder skips them as junk.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kMaxStreamTagBytes = 1024 * 1024;

struct Id3Guard {
    std::string held; // the end of the last piece, which may begin a header
};

// Appends the bytes held back and then the piece to `out`, an oversize
// header's "ID3" turned into "id3"; holds back up to 9 bytes at the end that
// may be the start of a header cut by the piece boundary.
void Id3GuardFilter(Id3Guard& guard, const char* data, std::size_t size, std::string& out);
