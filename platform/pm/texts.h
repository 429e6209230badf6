// Texts are byte strings, as the design has them. Shown, they are read as
// UTF-8 when valid and as Windows-1252 otherwise; typed text comes back as
// UTF-8 bytes. Handed to a caller's buffer, they are cut to fit with their
// NUL. Only the layer includes this.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class QString;

// Copies text into a buffer of size bytes, cut to size - 1 bytes and
// NUL-terminated. Returns the bytes copied, the NUL not counted; a null
// buffer or a size of 0 gets nothing and returns 0.
std::size_t CopyTextCut(std::string_view text, char* buffer, std::size_t size);

bool IsValidUtf8(std::string_view bytes);
QString TextToQString(std::string_view bytes);
std::string QStringToText(const QString& text);
