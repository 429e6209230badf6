// Texts handed to a caller's buffer: cut to fit, with their NUL. Every part
// of the layer that fills a caller's buffer with a text copies through this.
#pragma once

#include <cstddef>
#include <string_view>

// Copies text into a buffer of size bytes, cut to size - 1 bytes and
// NUL-terminated. Returns the bytes copied, the NUL not counted; a null
// buffer or a size of 0 gets nothing and returns 0.
std::size_t CopyTextCut(std::string_view text, char* buffer, std::size_t size);
