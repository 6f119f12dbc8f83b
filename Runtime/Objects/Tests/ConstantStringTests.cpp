/*
 * Checks where ConstantString keeps its text: a common text points at a shared literal, while
 * another text lives in a heap block whose header, just before the characters, packs a reference
 * count and a memory label into one word. The cases read that header directly and count the
 * allocator's traffic to tell when a block is shared, copied or freed.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Objects/Strings/ConstantString.h"
#include "Runtime/Objects/Tests/CountingAllocator.h"

using namespace Orvel::CommonString;

namespace
{
class ConstantStringTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterRuntimeInitializeAndCleanup::ExecuteInitializations(); }

    static const AllocatedStringHeader& HeaderOf(const ConstantString& s)
    {
        // The header ends where the characters begin, so going back its size from c_str() lands on
        // it. This holds only for a string that owns a heap block; no header precedes a shared
        // literal.
        return *reinterpret_cast<const AllocatedStringHeader*>(s.c_str() - sizeof(AllocatedStringHeader));
    }
    static int RefCount(const ConstantString& s) { return GetRefCount(HeaderOf(s).word.load()); }
};

TEST_F(ConstantStringTest, CommonTextsShareTheBufferAndCostNothing)
{
    CountingAllocator allocator;
    const std::string name("m_Name");
    ConstantString s;
    s.assign(name.c_str(), allocator.label);
    // Compares addresses, not characters: the string must point at the literal even though the
    // text came from a separate buffer.
    EXPECT_EQ(gLiteral_m_Name, s.c_str());
    EXPECT_FALSE(s.owns_string());
    s.cleanup();
    EXPECT_EQ(0, allocator.allocations);
    EXPECT_EQ(0, allocator.frees);

    ConstantString empty;
    empty.assign("", kMemUtility);
    ConstantString created;
    created.create_empty();
    EXPECT_EQ(gLiteralEmpty, empty.c_str());
    EXPECT_EQ(gLiteralEmpty, created.c_str());
    EXPECT_STREQ("", s.c_str());
}

TEST_F(ConstantStringTest, CopiesOfAHeapTextShareOneBlockFreedOnceUnderItsLabel)
{
    CountingAllocator allocator;
    {
        ConstantString a;
        a.assign("Player Ship", allocator.label);
        ASSERT_TRUE(a.owns_string());
        EXPECT_EQ(allocator.label, GetLabel(HeaderOf(a)));
        EXPECT_EQ(0u, (uintptr_t)(a.c_str() - sizeof(AllocatedStringHeader)) % 16);
        {
            ConstantString b(a);
            ConstantString c;
            c = b;
            EXPECT_EQ(a.c_str(), b.c_str());
            EXPECT_EQ(a.c_str(), c.c_str());
            // Three holders share the block, so the count is 3; cleaning up a leaves 2, and the
            // block is freed once b and c have left the scope.
            EXPECT_EQ(3, RefCount(a));
            a.cleanup();
            EXPECT_EQ(2, RefCount(b));
        }
        EXPECT_EQ(1, allocator.allocations);
        EXPECT_EQ(1, allocator.frees);
    }
    EXPECT_EQ(1, allocator.freesUnderLabel);
    EXPECT_EQ(0, allocator.LiveBlocks());
}

TEST_F(ConstantStringTest, AssignmentFromATextUsesLabelString)
{
    ConstantString s;
    s = "Not A Common Name";
    ASSERT_TRUE(s.owns_string());
    EXPECT_EQ(kMemString, GetLabel(HeaderOf(s)));
    s = "int";
    EXPECT_EQ(gLiteral_int, s.c_str());
}

TEST_F(ConstantStringTest, SelfAssignmentKeepsTheText)
{
    ConstantString s;
    s.assign("Lantern", kMemUtility);
    ConstantString& same = s;
    s = same;
    EXPECT_STREQ("Lantern", s.c_str());
    EXPECT_EQ(1, RefCount(s));

    // The source lies inside the string's own block, so the new text has to be taken before the
    // old block is released. Starting at offset 3, "Lantern" becomes "tern".
    s.assign(s.c_str(), kMemUtility);
    EXPECT_STREQ("Lantern", s.c_str());
    s.assign(s.c_str() + 3, kMemUtility);
    EXPECT_STREQ("tern", s.c_str());
    EXPECT_EQ(1, RefCount(s));
}

TEST_F(ConstantStringTest, NullHoldsNoText)
{
    ConstantString s;
    s.assign("Lantern", kMemUtility);
    s.assign(static_cast<const char*>(nullptr), kMemUtility);
    EXPECT_FALSE(s.owns_string());
    EXPECT_STREQ("", s.c_str());
}

TEST_F(ConstantStringTest, HeaderFieldsKeepEachOther)
{
    AllocatedStringHeader header;
    // The upper 16 bits hold 7 and the lower 16 hold the count 3; writing the label must leave the
    // lower half as it was.
    header.word.store((7 << 16) | 3);
    SetLabel(header, kMemUtility);
    EXPECT_EQ(kMemUtility, GetLabel(header));
    EXPECT_EQ(3, GetRefCount(header.word.load()));
}

TEST_F(ConstantStringTest, AHolderBeyondTheCountLimitGetsItsOwnCopy)
{
    CountingAllocator allocator;
    {
        ConstantString original;
        original.assign("Crowded", allocator.label);
        // 65534 copies and the original make 65535, the largest number 16 bits can hold. One more
        // holder could not be counted, so it gets a second block with a count of its own, which
        // makes two allocations under the same label.
        std::vector<ConstantString> copies(65534, original);
        EXPECT_EQ(65535, RefCount(original));

        ConstantString extra(original);
        EXPECT_NE(original.c_str(), extra.c_str());
        EXPECT_STREQ("Crowded", extra.c_str());
        EXPECT_EQ(1, RefCount(extra));
        EXPECT_EQ(65535, RefCount(original));
        EXPECT_EQ(allocator.label, GetLabel(HeaderOf(original)));
        EXPECT_EQ(allocator.label, GetLabel(HeaderOf(extra)));
        EXPECT_EQ(2, allocator.allocations);

        copies.clear();
        EXPECT_EQ(1, RefCount(original));
    }
    EXPECT_EQ(0, allocator.LiveBlocks());
}

TEST_F(ConstantStringTest, CopiesMayComeAndGoOnSeveralThreads)
{
    ConstantString shared;
    shared.assign("Shared Across Threads", kMemUtility);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i)
            {
                // Each round takes two references and drops both, on four threads at once. A
                // single lost update in the 80000 rounds would leave the final count different
                // from 1.
                ConstantString copy(shared);
                ConstantString other;
                other = copy;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, RefCount(shared));
}
}
