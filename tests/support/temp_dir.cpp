// Private temporary folders for the test processes.
#include "tests/support/temp_dir.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Gives tests numbered folders below one shared root, and helpers to write, read and count host
// files. The root is visible outside this file so that the test main can set it; MakeTempDir needs
// that done first, or its paths would start at the file system's root.
std::string g_testRoot;

const std::string& TestRootDir() {
    return g_testRoot;
}

std::string MakeTempDir(const std::string& hint) {
    static std::atomic<int> counter{0};
    // One counter serves all hints, so "a" and then "b" give a1 and b2.
    std::string path = g_testRoot + "/" + hint + std::to_string(++counter);
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

bool WriteHostFile(const std::string& path, const std::string& bytes) {
    // Not checked: without its folder the file fails to open, which the stream's state reports.
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t EntriesIn(const std::string& directory) {
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error))
        ++count;
    return count;
}
