// A sequence kept in blocks, for lists that take insertions anywhere: index
// access in O(log blocks), insertion and erasure in O(block + blocks), so a
// list of 100,000 rows filled in sorted order stays linear in practice.
#pragma once

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

template <typename T, std::size_t kBlock = 128> class ChunkedVector {
  public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T& operator[](std::size_t i) {
        auto [b, o] = Locate(i);
        return blocks_[b][o];
    }
    const T& operator[](std::size_t i) const {
        auto [b, o] = Locate(i);
        return blocks_[b][o];
    }

    void clear() {
        blocks_.clear();
        starts_.clear();
        size_ = 0;
    }

    // Inserts before index i (i == size() appends).
    void insert(std::size_t i, T value) {
        if (blocks_.empty()) {
            blocks_.emplace_back();
            starts_.push_back(0);
        }
        std::size_t b, o;
        if (i >= size_) {
            b = blocks_.size() - 1;
            o = blocks_[b].size();
        } else {
            std::tie(b, o) = Locate(i);
        }
        std::vector<T>& block = blocks_[b];
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(o), std::move(value));
        for (std::size_t k = b + 1; k < starts_.size(); ++k)
            ++starts_[k];
        ++size_;
        if (block.size() >= 2 * kBlock) {
            std::vector<T> tail(std::make_move_iterator(block.begin() + kBlock),
                                std::make_move_iterator(block.end()));
            block.erase(block.begin() + kBlock, block.end());
            block.shrink_to_fit();
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(tail));
            starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b + 1),
                           starts_[b] + kBlock);
        }
    }

    void erase(std::size_t i) {
        if (i >= size_)
            return;
        auto [b, o] = Locate(i);
        std::vector<T>& block = blocks_[b];
        block.erase(block.begin() + static_cast<std::ptrdiff_t>(o));
        for (std::size_t k = b + 1; k < starts_.size(); ++k)
            --starts_[k];
        --size_;
        if (block.empty() && blocks_.size() > 1) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
            starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(b));
        }
    }

  private:
    // The block holding index i and the offset in it; i < size().
    std::pair<std::size_t, std::size_t> Locate(std::size_t i) const {
        auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
        std::size_t b = static_cast<std::size_t>(it - starts_.begin()) - 1;
        return {b, i - starts_[b]};
    }

    std::vector<std::vector<T>> blocks_;
    std::vector<std::size_t> starts_; // index of each block's first item
    std::size_t size_{0};
};
