// Handle tables: a handle kept after its object is gone finds nothing, even
// once its slot holds a newer object, and a handle of one table is not one
// of another.
#include "platform/pm/handles.h"

#include <gtest/gtest.h>

#include <vector>

TEST(HandleTable, StaleHandleFindsNothingAfterTheSlotIsReused) {
    HandleTable<int> table(HANDLE_TAG_HWND);
    ULONG first = table.Add(std::make_unique<int>(1));
    ASSERT_NE(first, 0u);
    EXPECT_NE(table.Remove(first), nullptr);
    EXPECT_EQ(table.Find(first), nullptr);
    EXPECT_EQ(table.Remove(first), nullptr);
    // Churn until the first slot comes back with a later generation.
    std::vector<ULONG> live;
    bool reused = false;
    for (int i = 0; i < 2000 && !reused; ++i) {
        ULONG h = table.Add(std::make_unique<int>(i));
        ASSERT_NE(h, 0u);
        reused = (h & 0xFFFF) == (first & 0xFFFF);
        EXPECT_NE(h, first);
        if (!reused)
            table.Remove(h);
        else
            live.push_back(h);
    }
    ASSERT_TRUE(reused);
    EXPECT_EQ(table.Find(first), nullptr);
    EXPECT_NE(table.Find(live.back()), nullptr);
}

TEST(HandleTable, HandlesOfAnotherTableOrMadeUpFindNothing) {
    HandleTable<int> windows(HANDLE_TAG_HWND);
    HandleTable<int> queues(HANDLE_TAG_HMQ);
    ULONG w = windows.Add(std::make_unique<int>(7));
    ULONG q = queues.Add(std::make_unique<int>(8));
    EXPECT_EQ(*windows.Find(w), 7);
    EXPECT_EQ(windows.Find(q), nullptr);
    EXPECT_EQ(queues.Find(w), nullptr);
    for (ULONG bogus : {0u, 1u, 2u, 0xFFFFFFFFu, w + 1, w ^ 0x00010000u})
        EXPECT_EQ(windows.Find(bogus), nullptr) << bogus;
}
