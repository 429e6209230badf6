// The entries named by list lines, Tarvine's own and other players'.
#include "playlist/list_entries.h"

#include "core/path_helpers.h"

#include <cctype>
#include <string_view>
#include <utility>

namespace {

// Turns one line of a list file into the entry it names, or into an empty text. ListFileFormOf
// makes the form from the file name; ListLineEntry then needs that same form for every line, in
// file order, because the first line can still switch it to .pls and later lines are read by that
// setting.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// "File12=/music/a.mp3" gives "/music/a.mp3"; false for any other line.
bool PlsFileValue(std::string_view line, std::string_view& value) {
    constexpr std::string_view key = "file";
    if (line.size() <= key.size() || !EqualsIgnoringCase(line.substr(0, key.size()), key))
        return false;
    std::size_t at = key.size();
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])))
        ++at;
    // At least one digit must follow the key: "File12=a" stops at 6, on the '=', while "File=a"
    // stays at 4 and fails. The size test comes first so that line[at] stays inside the view.
    if (at == key.size() || at == line.size() || line[at] != '=')
        return false;
    value = line.substr(at + 1);
    return true;
}

} // namespace

ListFileForm ListFileFormOf(PCSZ listPath) {
    ListFileForm form;
    form.pls = EqualsIgnoringCase(ExtensionOfPath(listPath), ".pls");
    return form;
}

std::string ListLineEntry(ListFileForm& form, LineRead read, const std::string& line) {
    std::string_view text = line;
    bool first = std::exchange(form.firstLine, false);
    // The first-line flag is already spent here, so a "[playlist]" behind an unusable first line
    // is not taken as the header.
    if (read != LineRead::Whole)
        return {};
    if (first) {
        // An m3u8 file may begin with a UTF-8 byte order mark.
        if (text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        if (EqualsIgnoringCase(Trimmed(text), "[playlist]")) {
            form.pls = true;
            return {};
        }
    }
    if (text.starts_with('#'))
        return {};
    // PlsFileValue holds its line by value, so it can overwrite text with the result.
    if (form.pls && !PlsFileValue(text, text))
        return {};
    return DriveFormOfHostPath(std::string(text).c_str());
}
