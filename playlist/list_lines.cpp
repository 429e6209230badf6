// List items read whole and list files written under a temporary name first.
#include "playlist/list_lines.h"

#include "core/path_helpers.h"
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
    std::string directory = DirectoryOfPath(path);
    std::string temp = FileTempName(directory.empty() ? "." : directory.c_str(), "lst");
    if (temp.empty())
        return false;
    bool written = false;
    if (std::FILE* file = FileOpen(temp.c_str(), "w")) {
        written = true;
        for (const std::string& line : lines)
            if (std::fputs(line.c_str(), file) < 0 || std::fputc('\n', file) == EOF) {
                written = false;
                break;
            }
        if (std::fflush(file) != 0)
            written = false;
        if (std::fclose(file) != 0)
            written = false;
    }
    if (written)
        written = DosCopy(temp.c_str(), path, DCPY_EXISTING) == NO_ERROR;
    FileRemove(temp.c_str());
    return written;
}
