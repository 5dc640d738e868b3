/*
 * Checks that an array of untyped pointers holds addresses and cast integers alike, answers bad
 * indexes with null or false, and shifts later items on insert and removal.
 */
#include "platform/toolkit/ptr_array.h"

#include <cstdint>
#include <gtest/gtest.h>

TEST(PtrArray, HoldsPointersAndIntegersAndRefusesBadIndexes) {
    dui::CStdPtrArray a;
    int x = 5;
    a.Add(&x);
    a.Add(reinterpret_cast<void*>(static_cast<intptr_t>(42)));
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a.GetAt(0), &x);
    EXPECT_EQ(reinterpret_cast<intptr_t>(a.GetAt(1)), 42);
    EXPECT_EQ(a.GetAt(2), nullptr);
    EXPECT_EQ(a.GetAt(-1), nullptr);
    EXPECT_FALSE(a.Remove(5));
    EXPECT_TRUE(a.InsertAt(0, nullptr));
    EXPECT_EQ(a.Find(&x), 1);
    EXPECT_TRUE(a.Remove(0));
    EXPECT_EQ(a.Find(&x), 0);
}
