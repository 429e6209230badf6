// Desktop-entry text: quoting by the freedesktop Desktop Entry rules, so
// outside text (paths, titles) can never change the command line it is in.
#include "platform/shell/desktop_entry.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Turns outside text into the parts of a desktop entry and writes or updates the entry itself. The
// functions share no changing state and work on strings alone, without touching files. TextAsUtf8
// makes text valid UTF-8, which QuoteExecArgument demands of a command argument.
// FormatDesktopEntry and MergeDesktopEntry write values exactly as given, so a caller must escape
// them first with EscapeDesktopString. ParseSetupString and MimeTypesForFilter stand apart: they
// read setup strings and file filters.
struct MimeByExtension {
    std::string_view extension; // lower case
    std::string_view type;
};

constexpr std::array kMimeTypes = {
    MimeByExtension{"mp3", "audio/mpeg"},        MimeByExtension{"mp2", "audio/mpeg"},
    MimeByExtension{"mpga", "audio/mpeg"},       MimeByExtension{"m3u", "audio/x-mpegurl"},
    MimeByExtension{"m3u8", "audio/x-mpegurl"},  MimeByExtension{"pls", "audio/x-scpls"},
    MimeByExtension{"ogg", "audio/ogg"},         MimeByExtension{"oga", "audio/ogg"},
    MimeByExtension{"opus", "audio/x-opus+ogg"}, MimeByExtension{"flac", "audio/flac"},
    MimeByExtension{"wav", "audio/x-wav"},       MimeByExtension{"aac", "audio/aac"},
    MimeByExtension{"m4a", "audio/mp4"},         MimeByExtension{"wma", "audio/x-ms-wma"},
    MimeByExtension{"mid", "audio/midi"},        MimeByExtension{"midi", "audio/midi"},
    MimeByExtension{"txt", "text/plain"},        MimeByExtension{"htm", "text/html"},
    MimeByExtension{"html", "text/html"},
};

// Windows-1252 code points of the bytes 0x80 to 0x9F (0 where undefined:
// those become U+FFFD).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Has no four-byte form, so it serves code points up to U+FFFF; TextAsUtf8 passes none above
// U+FFFD. 0x20AC takes the last branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool HasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Compared as unsigned, since a plain char may be signed and the bytes of non-ASCII
        // letters would then be negative and count as below 0x20.
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string KeyOfLine(std::string_view line) {
    size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return {};
    return std::string(Trim(line.substr(0, equals)));
}

} // namespace

// Splits at semicolons, then each piece at its first equals sign, so a value may contain more of
// them. Title=a^;b;OPEN=1 gives TITLE with a;b and OPEN with 1. Keys are trimmed and upper-cased,
// values keep their blanks, and a repeated key keeps its last value.
std::map<std::string, std::string> ParseSetupString(std::string_view setup) {
    std::map<std::string, std::string> result;
    std::string piece;
    auto finish = [&] {
        size_t equals = piece.find('=');
        if (equals != std::string::npos && equals > 0) {
            std::string key(Trim(std::string_view(piece).substr(0, equals)));
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            if (!key.empty())
                result[key] = piece.substr(equals + 1);
        }
        piece.clear();
    };
    for (size_t i = 0; i < setup.size(); ++i) {
        char c = setup[i];
        // A caret escapes only a semicolon or another caret; before any other character, or at the
        // end, it stays in the text.
        if (c == '^' && i + 1 < setup.size() && (setup[i + 1] == ';' || setup[i + 1] == '^')) {
            piece += setup[++i];
        } else if (c == ';') {
            finish();
        } else {
            piece += c;
        }
    }
    finish();
    return result;
}

// An empty result means the argument was refused, since an empty argument comes out as a pair of
// quotes. The text a b$ becomes "a b\$".
std::string QuoteExecArgument(std::string_view argument) {
    if (HasControlByte(argument) || !IsValidUtf8Bytes(argument))
        return {};
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    std::string out;
    if (quote)
        out += '"';
    for (char c : argument) {
        // A single percent sign would start a field code, so it is doubled whether quoted or not:
        // 50% becomes 50%%.
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
    }
    if (quote)
        out += '"';
    return out;
}

std::string EscapeDesktopString(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // Only a leading space needs the escape, as blanks right after the equals sign are ignored
        // by readers.
        case ' ': out += i == 0 ? "\\s" : " "; break;
        default: out += c; break;
        }
    }
    return out;
}

// The filter *.mp3, *.MP2, *.txt gives audio/mpeg;text/plain; with each type once, in the order
// first met. Items of another form, or with an extension not in the table, are skipped.
std::string MimeTypesForFilter(std::string_view filter) {
    std::vector<std::string_view> types;
    while (true) {
        size_t comma = filter.find(',');
        std::string_view item = Trim(filter.substr(0, comma));
        if (item.starts_with("*.") && item.size() > 2) {
            std::string extension(item.substr(2));
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            for (const MimeByExtension& entry : kMimeTypes) {
                if (entry.extension == extension &&
                    std::find(types.begin(), types.end(), entry.type) == types.end())
                    types.push_back(entry.type);
            }
        }
        if (comma == std::string_view::npos)
            break;
        filter.remove_prefix(comma + 1);
    }
    std::string result;
    for (std::string_view type : types) {
        result += type;
        result += ';';
    }
    return result;
}

bool IsValidUtf8Bytes(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t length = byte < 0x80           ? 1
                        : (byte >> 5) == 0x6  ? 2
                        : (byte >> 4) == 0xE  ? 3
                        : (byte >> 3) == 0x1E ? 4
                                              : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes.
        // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        char32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF.
        static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 AF decodes to 0x2F, below the two-byte minimum of 0x80, and is refused.
        if (code < kMinimum[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

// One bad sequence makes every byte count as Windows-1252, even those that formed good UTF-8.
std::string TextAsUtf8(std::string_view text) {
    if (IsValidUtf8Bytes(text))
        return std::string(text);
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xA0) {
            char16_t code = kCp1252High[byte - 0x80];
            AppendUtf8(out, code ? code : 0xFFFD);
        } else {
            // Outside 0x80 to 0x9F the byte is its own code point: E9 becomes C3 A9.
            AppendUtf8(out, byte);
        }
    }
    return out;
}

std::string FormatDesktopEntry(const DesktopKeys& keys) {
    std::string text = "[Desktop Entry]\n";
    for (const auto& [key, value] : keys)
        text += key + "=" + value + "\n";
    return text;
}

// Replaces the lines of the given keys where they stand in the [Desktop Entry] group and adds the
// missing ones at its end. Comments, unknown keys and other groups are copied in their order.
std::string MergeDesktopEntry(std::string_view existing, const DesktopKeys& keys) {
    std::vector<bool> used(keys.size(), false);
    std::string text;
    bool inEntry = false;
    bool sawEntry = false;
    auto addMissing = [&] {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!used[i])
                text += keys[i].first + "=" + keys[i].second + "\n";
            used[i] = true;
        }
    };
    while (!existing.empty()) {
        size_t end = existing.find('\n');
        std::string_view line = existing.substr(0, end);
        existing = end == std::string_view::npos ? std::string_view() : existing.substr(end + 1);
        std::string_view trimmed = Trim(line);
        if (trimmed.starts_with('[')) {
            // Missing keys must go in before the next header is copied, or they would belong to
            // that group.
            if (inEntry)
                addMissing();
            inEntry = trimmed == "[Desktop Entry]";
            sawEntry = sawEntry || inEntry;
        } else if (inEntry) {
            // The whole key must match: a line for Name[de] stays when only Name is given.
            std::string key = KeyOfLine(trimmed);
            auto found = std::find_if(keys.begin(), keys.end(),
                                      [&](const auto& entry) { return entry.first == key; });
            if (!key.empty() && found != keys.end()) {
                size_t index = static_cast<size_t>(found - keys.begin());
                // The first line of a key gets the new value; later repeats are dropped.
                if (!used[index])
                    text += found->first + "=" + found->second + "\n";
                used[index] = true;
                continue;
            }
        }
        text += line;
        text += '\n';
    }
    if (inEntry)
        addMissing();
    // Without such a group no key was placed, so a new one goes ahead of the old text.
    if (!sawEntry)
        return FormatDesktopEntry(keys) + (text.empty() ? "" : "\n" + text);
    return text;
}
