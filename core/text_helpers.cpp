// In-place text changes, tokens, row fields and number texts.
#include "core/text_helpers.h"

#include <cstring>
#include <string_view>

// Edits NUL-terminated texts in the caller's buffer and builds string-returning helpers on top of
// that. The in-place functions shorten a text or keep its length, so they need no extra room.
// WithSpacesCollapsed and NamePiece work on a copy, which leaves their argument untouched.
const char FILE_NAME_CHARS[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09"
                               "\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"
                               "\x1b\x1c\x1d\x1e\x1f"
                               "\"*/:<>?\\|()[]=.~;";

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

// A space is written only when a visible character follows and something already stands before it,
// so "  a \t b " becomes "a b". The write position never passes the read position, so one buffer
// is enough.
PSZ CollapseSpaces(PSZ text) {
    if (!text)
        return nullptr;
    char* out = text;
    bool spacePending = false;
    for (const char* in = text; *in; ++in) {
        if (IsCSpace(*in)) {
            spacePending = true;
            continue;
        }
        if (spacePending && out != text)
            *out++ = ' ';
        spacePending = false;
        *out++ = *in;
    }
    *out = '\0';
    return text;
}

PSZ RemoveChars(PSZ text, PCSZ set) {
    if (!text || !set)
        return text;
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (!std::strchr(set, *in))
            *out++ = *in;
    }
    *out = '\0';
    return text;
}

PSZ ReplaceChars(PSZ text, PCSZ replacements, PCSZ set) {
    if (!text || !replacements || !set)
        return text;
    // Each position makes its own pass, so a replaced character can change again: set "ab" with
    // replacements "bc" turns "a" into "c".
    for (std::size_t i = 0; set[i] && replacements[i]; ++i) {
        for (char* p = text; *p; ++p) {
            if (*p == set[i])
                *p = replacements[i];
        }
    }
    return text;
}

PSZ BlankFileNameChars(PSZ text) {
    // The size includes the NUL, so 46 characters get 46 blanks; with fewer, ReplaceChars would
    // stop before the end of the set.
    char blanks[sizeof FILE_NAME_CHARS];
    std::memset(blanks, ' ', sizeof blanks - 1);
    blanks[sizeof blanks - 1] = '\0';
    return ReplaceChars(text, blanks, FILE_NAME_CHARS);
}

void CutLastWord(PSZ text) {
    if (!text || !*text)
        return;
    std::size_t last = std::strlen(text) - 1;
    if (text[last] == ' ') {
        text[last] = '\0';
        return;
    }
    char* space = std::strrchr(text, ' ');
    if (space)
        *space = '\0';
    else
        text[0] = '\0';
}

PSZ NthToken(PSZ text, PCSZ delimiters, int n) {
    if (!text || n < 1)
        return nullptr;
    if (!delimiters)
        delimiters = "";
    char* p = text;
    for (int i = 1;; ++i) {
        p += std::strspn(p, delimiters);
        if (!*p)
            return nullptr;
        char* start = p;
        p += std::strcspn(p, delimiters);
        // At the end of the text p stays on the terminator, so the next round returns null instead
        // of reading past it.
        if (*p)
            *p++ = '\0';
        if (i == n)
            return start;
    }
}

std::string WithSpacesCollapsed(PCSZ text) {
    std::string copy = text ? text : "";
    CollapseSpaces(copy.data());
    // The string still has its old length after the in-place change; this cuts it at the new NUL.
    copy.resize(std::strlen(copy.c_str()));
    return copy;
}

std::string NamePiece(const std::string& name, int n) {
    std::string copy = name;
    return WithSpacesCollapsed(NthToken(copy.data(), "-", n));
}

// Unlike in NthToken, two separators in a row enclose an empty field.
std::string GetRowField(PCSZ row, int n) {
    if (!row)
        return {};
    std::string_view rest(row);
    for (int i = 1; i < n; ++i) {
        std::size_t separator = rest.find(ROW_FIELD_SEPARATOR);
        if (separator == std::string_view::npos)
            return {};
        rest.remove_prefix(separator + 1);
    }
    return std::string(rest.substr(0, rest.find(ROW_FIELD_SEPARATOR)));
}

std::string GroupThousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For 1200000 the commas fall at i = 1 and i = 4, with 6 and 3 digits left.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

PSZ CopyText(PSZ buffer, std::size_t size, PCSZ source) {
    if (!buffer || size == 0)
        return buffer;
    std::size_t length = 0;
    if (source) {
        // The limit is tested first, so a long source is not read beyond the cut.
        while (length < size - 1 && source[length])
            ++length;
        std::memcpy(buffer, source, length);
    }
    buffer[length] = '\0';
    return buffer;
}
