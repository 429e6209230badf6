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

// Rows keyed by their first sixteen bytes find their place as by their whole
// texts: fields shorter and longer than the key, equal up to the key's end,
// in another letter case, in both directions.
TEST(MclbRows, KeyedRowsFindThePlaceTheirTextsGive) {
    const char* ascending[] = {"1,",
                               "2,a",
                               "3,Ab",
                               "4,abcdefghijklmnop",
                               "5,abcdefghijklmnopA",
                               "6,abcdefghijklmnopb",
                               "7,abcdefghijklmnq",
                               "8,b\xE9"};
    SharedListRows store;
    store.separator = ',';
    for (const char* row : ascending)
        store.rows.insert(store.rows.size(), SharedListRow{row});
    MclbKeyRows(store, 1);
    struct Case {
        const char* field;
        std::size_t place; // among the rows above, behind the equal ones
    } cases[] = {
        {"", 1},
        {"a", 2},
        {"AB", 3},
        {"abcdefghijklmno", 3},
        {"ABCDEFGHIJKLMNOP", 4},
        {"abcdefghijklmnopa", 5},
        {"abcdefghijklmnopc", 6},
        {"abcdefghijklmnop\xE9", 6},
        {"abcdefghijklmnq", 7},
        {"abcdefghijklmnr", 7},
        {"b", 7},
        {"zz", 8},
    };
    for (const Case& item : cases)
        EXPECT_EQ(MclbSortedKeyPosition(store, 1, item.field, true), item.place) << item.field;

    SharedListRows down;
    down.separator = ',';
    for (std::size_t i = std::size(ascending); i-- > 0;)
        down.rows.insert(down.rows.size(), SharedListRow{ascending[i]});
    MclbKeyRows(down, 1);
    Case downCases[] = {
        {"", 8}, {"AB", 6}, {"abcdefghijklmnopa", 4}, {"abcdefghijklmnr", 1}, {"zz", 0}};
    for (const Case& item : downCases)
        EXPECT_EQ(MclbSortedKeyPosition(down, 1, item.field, false), item.place) << item.field;
}

} // namespace
