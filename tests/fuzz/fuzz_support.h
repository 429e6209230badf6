// What every fuzz target shares: a property check that stops the run, a
// private temporary folder the target works in, and a reader that splits the
// fuzzer's bytes into the pieces a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

[[noreturn]] void FuzzFail(const char* condition, const char* file, int line);

// Stops the run with a report when a property does not hold.
#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? static_cast<void>(0) : FuzzFail(#condition, __FILE__, __LINE__))

// A fresh folder made on first use and removed at exit; HOME, the XDG
// configuration and runtime directories and TMPDIR point into it, so nothing a
// target does reaches the user's own files.
const std::string& FuzzTempDir();

// The fuzzer's bytes as a sequence of pieces: Next() gives the text up to the
// next record separator (0x1E), Byte() one byte (0 once all is used).
struct FuzzReader {
    std::string_view rest;

    FuzzReader(const std::uint8_t* data, std::size_t size)
        : rest(reinterpret_cast<const char*>(data), size) {}

    bool AtEnd() const { return rest.empty(); }
    std::string_view Next();
    std::uint8_t Byte();
};

inline constexpr char kFuzzSeparator = '\x1e';
