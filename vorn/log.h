// Logging of the engine: one macro, levels, stderr. Quiet unless asked (-v),
// because Tarvine starts the engine without a terminal.
#pragma once

#include <cstdio>

inline int g_vornLogLevel = 0; // 0 errors only, 1 information, 2 details

#define VORN_LOG(level, ...)                                                                       \
    do {                                                                                           \
        if ((level) <= g_vornLogLevel) {                                                           \
            std::fprintf(stderr, "vorn: " __VA_ARGS__);                                            \
            std::fputc('\n', stderr);                                                              \
        }                                                                                          \
    } while (0)
