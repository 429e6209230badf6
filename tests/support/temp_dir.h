// Temporary folders for tests: each test process runs with a private home,
// configuration and runtime directory, and tests make further folders below it.
#pragma once

#include <string>

// The process's private root, made by the test main before any test runs.
const std::string& TestRootDir();

// A fresh, empty directory below the test root, removed with the root.
std::string MakeTempDir(const std::string& hint = "t");

// Writes bytes to a Linux path, making parent directories; false on failure.
bool WriteHostFile(const std::string& path, const std::string& bytes);
// Reads a whole Linux file; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);
// How many entries a Linux directory holds (0 when it cannot be read).
std::size_t EntriesIn(const std::string& directory);
