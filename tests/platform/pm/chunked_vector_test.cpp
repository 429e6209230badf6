// The block sequence under the list box: random insertions and erasures
// anywhere give the same sequence as a plain vector, across block splits
// and emptied blocks.
#include "platform/pm/chunked_vector.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

template <typename C> std::vector<int> Contents(const C& c) {
    std::vector<int> out;
    for (std::size_t i = 0; i < c.size(); ++i)
        out.push_back(c[i]);
    return out;
}

TEST(ChunkedVector, MatchesAVectorUnderRandomInsertionsAndErasures) {
    std::mt19937 random(3);
    ChunkedVector<int, 4> chunked; // small blocks: many splits
    std::vector<int> plain;
    for (int step = 0; step < 5000; ++step) {
        bool grow = plain.empty() || random() % 3 != 0;
        if (grow) {
            std::size_t at = random() % (plain.size() + 1);
            chunked.insert(at, step);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), step);
        } else {
            std::size_t at = random() % plain.size();
            chunked.erase(at);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ASSERT_EQ(chunked.size(), plain.size());
        if (step % 97 == 0) {
            ASSERT_EQ(Contents(chunked), plain) << step;
        }
    }
    EXPECT_EQ(Contents(chunked), plain);
    // Emptied from the front, then filled again.
    while (!chunked.empty())
        chunked.erase(0);
    chunked.erase(0); // nothing there: no effect
    chunked.insert(0, 1);
    chunked.insert(0, 0);
    chunked.insert(2, 2);
    EXPECT_EQ(Contents(chunked), (std::vector<int>{0, 1, 2}));
    chunked[1] = 9;
    EXPECT_EQ(chunked[1], 9);
    chunked.clear();
    EXPECT_TRUE(chunked.empty());
}

} // namespace
