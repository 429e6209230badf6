// Byte escapes for the shell's text files: any byte string written into a
// line-based file and read back unchanged.
#pragma once

#include <string>
#include <string_view>

// Escapes backslash as "\\", LF, CR and TAB as "\n", "\r", "\t", every other
// control byte, DEL and each byte of `reserved` as "\xHH". Bytes from 0x80 up
// stay as they are, so UTF-8 text stays readable.
std::string EscapeBytes(std::string_view bytes, std::string_view reserved);

// Undoes EscapeBytes. False for a malformed escape (an unknown letter, a cut
// "\x" or a lone backslash at the end) or a raw byte of `forbidden`.
bool UnescapeBytes(std::string_view text, std::string_view forbidden, std::string& bytes);
