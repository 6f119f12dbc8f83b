/*
 * Checks that GetMemLabelName gives built-in labels their fixed, distinct names and answers
 * "Custom" for numbers outside the built-in range.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryLabels.h"

#include <cstring>

TEST(MemoryLabels, NamesFollowTheLabelTable)
{
    struct Case { MemLabelIdentifier label; const char* name; };
    const Case cases[] = {
        {0, "TempLabels"}, {1, "TempAlloc"}, {2, "TempJobAlloc"}, {3, "TempOverflow"},
        {5, "Default"}, {7, "NewDelete"}, {9, "Thread"}, {53, "File"}, {74, "TypeTree"},
        {120, "EditorMetric"}, {121, "Custom"}, {633, "Custom"}, {-1, "Custom"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, GetMemLabelName(c.label)) << "label " << c.label;
    EXPECT_EQ(kMemNewDelete, 7);
    EXPECT_EQ(kMemMessageLoop, 88);
}

TEST(MemoryLabels, EveryBuiltInLabelHasItsOwnName)
{
    // Starting b at a + 1 compares each pair once and never a label with itself, which would fail.
    for (int a = 0; a < kMemLabelCount; ++a)
        for (int b = a + 1; b < kMemLabelCount; ++b)
            EXPECT_STRNE(GetMemLabelName(a), GetMemLabelName(b)) << a << " and " << b;
}
