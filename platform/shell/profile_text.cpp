// Reading and writing the profile's text form.
#include "platform/shell/profile_text.h"

#include "platform/shell/escape.h"

namespace {

// Bytes that would read as structure in a name: section brackets, the two
// value separators and the comment mark.
constexpr std::string_view kNameReserved = "[]=:;";
constexpr std::string_view kValueReserved = "[]=";

// A name holding a zero byte could never be asked for by the Prf calls,
// which take names as zero-terminated texts, and would cut their name lists.
bool ParseName(std::string_view text, std::string& name) {
    return UnescapeBytes(text, kNameReserved, name) && !name.empty() &&
           name.find('\0') == std::string::npos;
}

} // namespace

bool ParseProfileText(std::string_view text, ProfileApps& apps) {
    apps.clear();
    ProfileKeys* current = nullptr;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) // written with LF, but a CR LF copy still reads
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            std::string name;
            if (line.size() < 2 || line.back() != ']' ||
                !ParseName(line.substr(1, line.size() - 2), name)) {
                apps.clear();
                return false;
            }
            current = &apps[name];
            continue;
        }
        // Escapes never produce '=' or ':', so the first one is the separator.
        size_t separator = line.find_first_of("=:");
        std::string key;
        std::string value;
        if (!current || separator == std::string_view::npos ||
            !ParseName(line.substr(0, separator), key) ||
            !UnescapeBytes(line.substr(separator + 1), {}, value)) {
            apps.clear();
            return false;
        }
        if (line[separator] == '=')
            value += '\0';
        (*current)[key] = std::move(value);
    }
    return true;
}

std::string FormatProfileText(const ProfileApps& apps) {
    std::string text = "; Tarvine profile. key=text, key:binary; bytes escaped as \\xHH.\n";
    for (const auto& [app, keys] : apps) {
        if (keys.empty())
            continue;
        text += '[';
        text += EscapeBytes(app, kNameReserved);
        text += "]\n";
        for (const auto& [key, value] : keys) {
            text += EscapeBytes(key, kNameReserved);
            bool isText = !value.empty() && value.back() == '\0';
            text += isText ? '=' : ':';
            text += EscapeBytes(isText ? std::string_view(value).substr(0, value.size() - 1)
                                       : std::string_view(value),
                                kValueReserved);
            text += '\n';
        }
        text += '\n';
    }
    return text;
}
