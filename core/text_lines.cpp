// ReadTextLine: one character at a time, so a line of any length or content
// costs no more memory than its room.
#include "core/text_lines.h"

namespace {

int NextChar(std::FILE* file, std::uint64_t* budget) {
    if (budget) {
        if (*budget == 0)
            return EOF;
        --*budget;
    }
    return std::getc(file);
}

} // namespace

LineRead ReadTextLine(std::FILE* file, std::string& line, std::size_t limit,
                      std::uint64_t* budget) {
    line.clear();
    if (!file)
        return LineRead::End;
    bool damaged = false;
    bool any = false;
    int c;
    while ((c = NextChar(file, budget)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (c == '\r') {
            int next = NextChar(file, budget);
            if (next != '\n' && next != EOF) {
                std::ungetc(next, file);
                if (budget)
                    ++*budget; // not taken after all
            }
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
