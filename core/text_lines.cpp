// ReadTextLine: one character at a time, so a line of any length or content
// costs no more memory than its room.
#include "core/text_lines.h"

LineRead ReadTextLine(std::FILE* file, std::string& line, std::size_t limit) {
    line.clear();
    if (!file)
        return LineRead::End;
    bool damaged = false;
    bool any = false;
    int c;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (c == '\r') {
            int next = std::getc(file);
            if (next != '\n' && next != EOF)
                std::ungetc(next, file);
            break;
        }
        if (c == '\0')
            damaged = true;
        if (line.size() < limit)
            line.push_back(static_cast<char>(c));
        else
            damaged = true;
    }
    if (!any)
        return LineRead::End;
    return damaged ? LineRead::Damaged : LineRead::Whole;
}
