// Row texts of the kit: fields, normal rows and the sorted position.
#include "platform/mclb/mclb_internal.h"

#include <gtest/gtest.h>

namespace {

TEST(MclbRows, FieldsAndNormalRows) {
    EXPECT_EQ(MclbField("a,b,c", ',', 0), "a");
    EXPECT_EQ(MclbField("a,b,c", ',', 2), "c");
    EXPECT_EQ(MclbField("a,b,c", ',', 3), "");
    EXPECT_EQ(MclbField("a,,c", ',', 1), "");
    EXPECT_EQ(MclbField("", ',', 0), "");
    EXPECT_EQ(MclbNormalRow("a,b", ',', 4), "a,b,,");
    EXPECT_EQ(MclbNormalRow("a,b,c,d,e", ',', 3), "a,b,c");
    EXPECT_EQ(MclbNormalRow("a,", ',', 3), "a,,");
    EXPECT_EQ(MclbNormalRow("", ',', 2), ",");
}

TEST(MclbRows, CompareFoldsAsciiLettersAndOrdersBytes) {
    EXPECT_EQ(MclbCompare("abc", "ABC"), 0);
    EXPECT_LT(MclbCompare("10,000", "9,999"), 0);
    EXPECT_LT(MclbCompare("ab", "abc"), 0);
    EXPECT_LT(MclbCompare("Z", "\xE9"), 0); // bytes above ASCII after letters
}

TEST(MclbRows, SortedPositionIsBehindEqualKeysInBothDirections) {
    ChunkedVector<std::string> up;
    for (const char* r : {"a,1", "b,2", "b,3", "d,4"})
        up.insert(up.size(), r);
    EXPECT_EQ(MclbSortedPosition(up, ',', 0, "b", true), 3u);
    EXPECT_EQ(MclbSortedPosition(up, ',', 0, "0", true), 0u);
    EXPECT_EQ(MclbSortedPosition(up, ',', 0, "z", true), 4u);
    ChunkedVector<std::string> down;
    for (const char* r : {"d,4", "b,2", "b,3", "a,1"})
        down.insert(down.size(), r);
    EXPECT_EQ(MclbSortedPosition(down, ',', 0, "b", false), 3u);
    EXPECT_EQ(MclbSortedPosition(down, ',', 0, "z", false), 0u);
    EXPECT_EQ(MclbSortedPosition(down, ',', 0, "", false), 4u); // empty keys last
}

} // namespace
