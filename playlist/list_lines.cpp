// List items read whole and list files written whole through the layer.
#include "playlist/list_lines.h"

#include "platform/dos/files.h"
#include "platform/pm/controls.h"
#include "platform/pm/pmwin.h"

LONG ListItemCount(HWND list) {
    return LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
}

std::string ListItemText(HWND list, LONG index) {
    auto length = static_cast<LONG>(LONGFROMMR(
        WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(static_cast<ULONG>(index)), nullptr)));
    if (length <= 0)
        return {};
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    WinQueryLboxItemText(list, index, text.data(), static_cast<ULONG>(text.size()));
    return std::string(text.data());
}

bool WriteLinesWhole(PCSZ path, const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return FileWriteWhole(path, bytes);
}
