// List files written whole through the layer.
#include "playlist/list_lines.h"

#include "platform/dos/files.h"

// Joins the lines into one text, reserved beforehand with two bytes a line for CR LF, and passes
// it to FileWriteWhole in one call.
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
