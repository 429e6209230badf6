// The line reader of lists and title files on hostile bytes: lines end at LF,
// CR or CR LF, each is cut to its room and marked damaged when cut or holding a
// zero byte, and a budget stops reading where it runs out.
#include "core/text_lines.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using Lines = std::vector<std::pair<LineRead, std::string>>;

// The same split, written out directly over the bytes.
Lines Split(std::string_view bytes, std::size_t limit) {
    Lines lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end != std::string_view::npos && bytes[end] == '\r' && next < bytes.size() &&
            bytes[next] == '\n')
            ++next;
        std::string_view text =
            bytes.substr(at, (end == std::string_view::npos ? bytes.size() : end) - at);
        bool damaged = text.size() > limit || text.find('\0') != std::string_view::npos;
        lines.emplace_back(damaged ? LineRead::Damaged : LineRead::Whole,
                           std::string(text.substr(0, limit)));
        at = next;
    }
    return lines;
}

// The same through a block reader whose small blocks cut lines and CR LF
// pairs anywhere.
Lines ReadInBlocks(std::string_view bytes, std::size_t limit, std::uint64_t* budget,
                   std::size_t blockSize) {
    Lines lines;
    std::string line;
    std::string copy(bytes);
    std::unique_ptr<std::FILE, FileCloser> file(
        copy.empty() ? nullptr : fmemopen(copy.data(), copy.size(), "rb"));
    TextLineReader reader(file.get(), budget, blockSize);
    for (LineRead read; (read = ReadTextLine(reader, line, limit)) != LineRead::End;) {
        FUZZ_CHECK(lines.size() <= bytes.size());
        lines.emplace_back(read, line);
    }
    return lines;
}

Lines Read(std::string_view bytes, std::size_t limit, std::uint64_t* budget) {
    Lines lines;
    std::string line;
    if (bytes.empty()) {
        FUZZ_CHECK(ReadTextLine(nullptr, line, limit, budget) == LineRead::End);
        return lines;
    }
    std::string copy(bytes);
    std::unique_ptr<std::FILE, FileCloser> file(fmemopen(copy.data(), copy.size(), "rb"));
    FUZZ_CHECK(file != nullptr);
    for (LineRead read; (read = ReadTextLine(file.get(), line, limit, budget)) != LineRead::End;) {
        FUZZ_CHECK(lines.size() <= bytes.size());
        lines.emplace_back(read, line);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzReader reader(data, size);
    std::size_t limit = reader.Byte() % 32;
    std::uint64_t budget = reader.Byte() * 3u;
    std::string_view bytes = reader.rest;

    FUZZ_CHECK(Read(bytes, limit, nullptr) == Split(bytes, limit));
    std::uint64_t left = budget;
    Lines budgeted = Read(bytes, limit, &left);
    FUZZ_CHECK(budgeted == Split(bytes.substr(0, budget), limit));
    FUZZ_CHECK(left <= budget);

    std::size_t blockSize = 1 + bytes.size() % 8;
    for (std::size_t size : {blockSize, std::size_t{16384}}) {
        FUZZ_CHECK(ReadInBlocks(bytes, limit, nullptr, size) == Split(bytes, limit));
        left = budget;
        FUZZ_CHECK(ReadInBlocks(bytes, limit, &left, size) ==
                   Split(bytes.substr(0, budget), limit));
        FUZZ_CHECK(left <= budget);
    }
    return 0;
}
