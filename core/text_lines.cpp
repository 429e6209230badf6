// ReadTextLine: one character at a time, or a block at a time through a
// TextLineReader; either way a line of any length or content costs no more
// memory than its room.
#include "core/text_lines.h"

#include <algorithm>
#include <cstring>

namespace {

int NextChar(std::FILE* file, std::uint64_t* budget) {
    if (budget) {
        if (*budget == 0)
            return EOF;
        --*budget;
    }
    return std::getc(file);
}

// Takes the next block from the stream; false at its end or the budget's.
bool Refill(TextLineReader& reader) {
    reader.at = reader.end = 0;
    if (!reader.file || reader.block.empty())
        return false;
    std::size_t wanted = reader.block.size();
    if (reader.budget) {
        if (*reader.budget == 0)
            return false;
        wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, *reader.budget));
    }
    reader.end = std::fread(reader.block.data(), 1, wanted, reader.file);
    if (reader.budget)
        *reader.budget -= reader.end;
    return reader.end > 0;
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

LineRead ReadTextLine(TextLineReader& reader, std::string& line, std::size_t limit) {
    line.clear();
    bool damaged = false;
    bool any = false;
    while (reader.at < reader.end || Refill(reader)) {
        any = true;
        const char* begin = reader.block.data() + reader.at;
        const char* stop = reader.block.data() + reader.end;
        const char* found =
            std::find_if(begin, stop, [](char c) { return c == '\n' || c == '\r'; });
        auto length = static_cast<std::size_t>(found - begin);
        if (std::memchr(begin, '\0', length))
            damaged = true;
        std::size_t room = limit - std::min(limit, line.size());
        if (length > room)
            damaged = true;
        line.append(begin, std::min(length, room));
        reader.at += length;
        if (found == stop)
            continue; // the line goes on in the next block
        ++reader.at;
        // A CR LF pair ends one line, also across blocks.
        if (*found == '\r' && (reader.at < reader.end || Refill(reader)) &&
            reader.block[reader.at] == '\n')
            ++reader.at;
        return damaged ? LineRead::Damaged : LineRead::Whole;
    }
    if (!any)
        return LineRead::End;
    return damaged ? LineRead::Damaged : LineRead::Whole;
}
