// The random-play generator gives the sequence of the C standard's sample
// rand(): from seed 1, 16838, 5758, 10113, 17515, 31051.
#include "ui/main/random_play.h"

#include <gtest/gtest.h>

TEST(RandomPlayTest, FollowsTheStandardSampleGenerator) {
    SeedRandomPlay(1);
    for (ULONG expected : {16838u, 5758u, 10113u, 17515u, 31051u})
        EXPECT_EQ(NextRandomPlay(), expected);
}
