// A fixed-size text that one thread writes while others read it: every write
// and read hands the whole text over under a small lock, so a reader never
// sees half of one text and half of another. Writes are cut to N - 1 bytes.
#pragma once

#include "platform/os2def.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

template <std::size_t N> class SharedText {
    static_assert(N >= 1, "a text needs room for its terminator");

  public:
    static constexpr std::size_t capacity = N;

    constexpr SharedText() = default;
    constexpr explicit SharedText(const char* initial) {
        for (std::size_t i = 0; initial && initial[i] && i < N - 1; ++i)
            text_[i] = initial[i];
    }
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    // Replaces the text; it ends at the first NUL of the input or at N - 1 bytes.
    void Set(std::string_view text) {
        std::size_t length = text.find('\0');
        if (length == std::string_view::npos)
            length = text.size();
        if (length > N - 1)
            length = N - 1;
        std::lock_guard<std::mutex> guard(lock_);
        if (length > 0)
            std::memcpy(text_.data(), text.data(), length);
        text_[length] = '\0';
    }
    void Set(PCSZ text) { Set(text ? std::string_view(text) : std::string_view()); }
    void Clear() { Set(std::string_view()); }

    std::string Get() const {
        std::lock_guard<std::mutex> guard(lock_);
        return std::string(text_.data());
    }
    // Copies the text into a buffer of size bytes, cut to fit, NUL-terminated.
    void CopyTo(PSZ buffer, std::size_t size) const {
        if (!buffer || size == 0)
            return;
        std::lock_guard<std::mutex> guard(lock_);
        std::size_t length = std::strlen(text_.data());
        if (length > size - 1)
            length = size - 1;
        std::memcpy(buffer, text_.data(), length);
        buffer[length] = '\0';
    }
    bool Equals(std::string_view other) const {
        std::lock_guard<std::mutex> guard(lock_);
        return std::string_view(text_.data()) == other;
    }
    bool IsEmpty() const {
        std::lock_guard<std::mutex> guard(lock_);
        return text_[0] == '\0';
    }

  private:
    mutable std::mutex lock_;
    std::array<char, N> text_{};
};
