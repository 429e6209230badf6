// Shared pieces of the fuzz targets.
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

// Reports failed properties and keeps a fuzz target's files inside one temporary folder, made on
// the first call and remembered in g_root. abort makes the failure a crash the fuzzer can see;
// since it skips atexit handlers, the folder of a failed run stays on disk.
void FuzzFail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "\nproperty failed: %s\n  at %s:%d\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

namespace {

std::string g_root;

void RemoveRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
}

} // namespace

const std::string& FuzzTempDir() {
    if (!g_root.empty())
        return g_root;
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is not absolute is passed over for /tmp; mkdtemp then replaces the six X's in
    // place.
    std::string base = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tarvine-fuzz-XXXXXX";
    if (!mkdtemp(base.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_root = base;
    for (const char* sub : {"/home", "/config", "/runtime", "/tmp", "/drive"})
        std::filesystem::create_directories(base + sub);
    std::filesystem::permissions(base + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (base + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    setenv("TMPDIR", (base + "/tmp").c_str(), 1);
    // Registered after g_root is built, so the removal runs before that string is destroyed.
    std::atexit(RemoveRoot);
    return g_root;
}

std::string_view FuzzReader::Next() {
    std::size_t end = rest.find(kFuzzSeparator);
    std::string_view piece = rest.substr(0, end);
    // Without a separator the piece was all the rest, and later calls give empty pieces.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return piece;
}

std::uint8_t FuzzReader::Byte() {
    if (rest.empty())
        return 0;
    auto byte = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    return byte;
}
