// Lines of text files read from outside (playlists, title files): each line
// read whole with bounded memory, cut to its room, with a note of whatever
// makes it no proper line (too long, a zero byte).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class LineRead {
    End,     // nothing more in the stream
    Whole,   // a line that fitted, without zero bytes
    Damaged, // longer than its room (cut to it) or holding a zero byte
};

// Reads the next line into line, without its line end, keeping at most
// limit characters and passing over the rest of a longer line. A line ends at
// LF, at CR (a CR LF pair ends one line), or at the end of the stream. With a
// budget, at most that many characters are taken from the stream (it is
// counted down), so a file that grows while it is read still comes to an end.
LineRead ReadTextLine(std::FILE* file, std::string& line, std::size_t limit,
                      std::uint64_t* budget = nullptr);

// Lines of a stream taken a block at a time: the same lines as ReadTextLine
// above, in a fraction of its calls. The stream is read ahead by up to a
// block, so nothing else may read it meanwhile. With a budget, at most that
// many characters are taken from the stream (counted down as blocks are read).
struct TextLineReader {
    explicit TextLineReader(std::FILE* stream, std::uint64_t* streamBudget = nullptr,
                            std::size_t blockSize = 16384)
        : file(stream), budget(streamBudget), block(blockSize) {}

    std::FILE* file{nullptr};
    std::uint64_t* budget{nullptr};
    std::vector<char> block;
    std::size_t at{0};  // next character in block
    std::size_t end{0}; // characters in block
};

// Reads the next line as ReadTextLine(FILE*) does.
LineRead ReadTextLine(TextLineReader& reader, std::string& line, std::size_t limit);
