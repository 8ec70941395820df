#include "PointerTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Kelvo::detail::PointerTable;

// Keys that share their low bits (as node addresses do) and tables that grow
// many times over: every value stays under its own key, and a key stored once
// keeps its first value.
TEST(PointerTable, KeepsEveryEntryThroughGrowth) {
    std::vector<std::unique_ptr<long double[]>> blocks;
    for (int i = 0; i < 5000; ++i) {
        blocks.push_back(std::make_unique<long double[]>(4));
    }
    PointerTable<long double, std::string> table;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        auto [value, stored] = table.tryEmplace(blocks[i].get(), std::to_string(i));
        ASSERT_TRUE(stored);
        ASSERT_EQ(*value, std::to_string(i));
    }
    EXPECT_EQ(table.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        auto [value, stored] = table.tryEmplace(blocks[i].get(), "again");
        EXPECT_FALSE(stored);
        ASSERT_NE(table.find(blocks[i].get()), nullptr);
        EXPECT_EQ(*table.find(blocks[i].get()), std::to_string(i));
        // Inside a block, but not a key.
        EXPECT_EQ(table.find(blocks[i].get() + 1), nullptr);
    }
    EXPECT_EQ(table.size(), blocks.size());
}

TEST(PointerTable, EmptyAndNullKeysFindNothing) {
    PointerTable<int, int> table;
    int key = 0;
    EXPECT_EQ(table.find(&key), nullptr);
    EXPECT_EQ(table.find(nullptr), nullptr);
    table.reserve(100);
    EXPECT_EQ(table.find(&key), nullptr);
    table[&key] = 7;
    EXPECT_EQ(*table.find(&key), 7);
    EXPECT_EQ(table.find(nullptr), nullptr);
    EXPECT_EQ(table.size(), 1u);
}
