#include <gtest/gtest.h>

#include "Runtime/Core/Containers/ResizeTrimmed.h"

#include <string>
#include <vector>

TEST(ResizeTrimmed, LeavesExactlyTheCountWithNoSpareRoom)
{
    struct Case
    {
        size_t size;
        size_t capacity;
        size_t count;
        size_t expectedCapacity;
        bool sameBlock;
    };
    const Case cases[] = {
        {5, 8, 5, 8, true},   // the same count changes nothing
        {5, 8, 3, 3, false},  // smaller: a block of exactly count
        {5, 8, 8, 8, true},   // up to the capacity: in place
        {5, 8, 11, 11, false}, // beyond it: a block of exactly count
        {0, 0, 4, 4, false},
        {2, 2, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> names;
        names.reserve(c.capacity);
        for (size_t i = 0; i < c.size; ++i)
            names.push_back("name" + std::to_string(i));
        const std::string* before = names.data();

        resize_trimmed(names, c.count);
        ASSERT_EQ(c.count, names.size()) << c.size << "->" << c.count;
        EXPECT_EQ(c.expectedCapacity, names.capacity()) << c.size << "->" << c.count;
        if (c.count != 0)
        {
            EXPECT_EQ(c.sameBlock, names.data() == before) << c.size << "->" << c.count;
        }
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(i < c.size ? "name" + std::to_string(i) : std::string(), names[i]) << i;
    }
}
