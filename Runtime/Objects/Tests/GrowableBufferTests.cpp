/*
 * Checks how a buffer grows and that a copy owns its own memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Objects/GrowableBuffer.h"

namespace
{
TEST(GrowableBuffer, GrowsByTheLargerOfTheRangeAndTheStep)
{
    // The capacity grows by max(to - from, 8192): 30 gives 256 + 8192 = 8448. A reversed range
    // also takes the step and must not wrap to a huge size_t.
    const struct
    {
        size_t from, to, capacity;
    } cases[] = {{100, 130, 8448}, {100, 20000, 256 + 19900}, {200, 100, 8448}};
    for (const auto& c : cases)
    {
        GrowableBuffer buffer(256, 8192);
        std::memset(buffer.m_Buffer, 0x5A, 256);
        buffer.EnlargeBuffer(c.from, c.to);
        EXPECT_EQ(c.capacity, buffer.m_Capacity) << c.from << ".." << c.to;
        EXPECT_EQ(0x5A, buffer.m_Buffer[255]);
        EXPECT_EQ(0u, (uintptr_t)buffer.m_Buffer % 64);
    }
}

TEST(GrowableBuffer, CopyKeepsCapacityStepAndUsedBytes)
{
    GrowableBuffer buffer(128, 64);
    // Eight bytes include the terminator that the string comparison needs.
    std::memcpy(buffer.m_Buffer, "command", 8);
    buffer.m_Used = 8;
    GrowableBuffer copy(buffer);
    EXPECT_NE(buffer.m_Buffer, copy.m_Buffer);
    EXPECT_EQ(128u, copy.m_Capacity);
    EXPECT_EQ(8u, copy.m_Used);
    EXPECT_EQ(64u, copy.m_GrowStep);
    EXPECT_STREQ("command", reinterpret_cast<const char*>(copy.m_Buffer));
}
}
