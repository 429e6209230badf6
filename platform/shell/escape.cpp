// Byte escapes shared by the profile and window-registry files.
#include "platform/shell/escape.h"

namespace {

// Turns a byte string into text fit for one line and back again. EscapeBytes writes the short
// letter escapes first and falls back to two hex digits; UnescapeBytes walks the text once and
// stops at the first thing it can't accept, using HexValue for the digits. The two agree when the
// bytes forbidden on reading were reserved on writing.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string EscapeBytes(std::string_view bytes, std::string_view reserved) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': text += "\\\\"; continue;
        case '\n': text += "\\n"; continue;
        case '\r': text += "\\r"; continue;
        case '\t': text += "\\t"; continue;
        default: break;
        }
        // The unsigned copy matters: where char is signed, a UTF-8 byte such as 0xC3 would be
        // negative and pass the `< 0x20` test. A reserved '=' (0x3D) becomes "\x3D", from its high
        // and low four bits.
        if (byte < 0x20 || byte == 0x7F || reserved.find(c) != std::string_view::npos) {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 15];
        } else {
            text += c;
        }
    }
    return text;
}

bool UnescapeBytes(std::string_view text, std::string_view forbidden, std::string& bytes) {
    bytes.clear();
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            // Only raw bytes are tested, so a forbidden byte is still accepted in its escaped
            // form.
            if (forbidden.find(c) != std::string_view::npos)
                return false;
            bytes += c;
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case '\\': bytes += '\\'; break;
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'x': {
            // `i` stands on the 'x' here. For the text "\x4", i is 1 and the size 3, so 1 + 2
            // reaches the end and the cut escape is refused before the digits are read.
            if (i + 2 >= text.size())
                return false;
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}
