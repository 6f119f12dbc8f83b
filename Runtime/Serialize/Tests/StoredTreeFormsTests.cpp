/*
 * Round-trips one filled struct's type tree through each listed stored version in both byte orders
 * and compares it node by node with the original. Except for version 3, the tree read back then
 * drives a safe read of the struct's data, and the result is streamed again and compared byte for
 * byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/Fuzz/BinaryFuzzValues.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"

namespace
{
// The fuzz seeds' writers: the struct's tree written in each stored form reads
// back as the same tree, and a safe read through it gives back every field.
TEST(StoredTreeForms, EachFormReadsBackAndCarriesASafeReadOfEveryField)
{
    BinaryFuzzValues filled;
    binaryfuzz::Fill(filled, 5);
    TypeTree tree;
    binaryfuzz::GenerateTree(filled, tree);
    // Guards against a nearly empty tree, with which the comparisons below would pass while
    // proving little.
    ASSERT_GT(tree.GetNodeCount(), 100u);

    for (int version : binaryfuzz::kTreeVersions)
    {
        for (bool swap : {false, true})
        {
            // A failed ASSERT ends the whole test, so the trace is what tells which version and
            // byte order stopped it.
            SCOPED_TRACE("version " + std::to_string(version) + (swap ? " swapped" : ""));
            dynamic_array<uint8_t> stored(kMemDefault);
            binaryfuzz::AppendStoredTree(tree, version, swap, stored);
            TypeTree back;
            const uint8_t* cursor = stored.data();
            ASSERT_TRUE(ReadTypeTree(back, cursor, stored.data() + stored.size(), version, swap));
            // The reader must consume exactly what was written, with no bytes left over.
            EXPECT_EQ(stored.data() + stored.size(), cursor);
            ASSERT_EQ(tree.GetNodeCount(), back.GetNodeCount());
            for (size_t i = 0; i < tree.GetNodeCount(); ++i)
            {
                const TypeTreeIterator a(&tree, i), b(&back, i);
                ASSERT_STREQ(a.Name(), b.Name());
                ASSERT_STREQ(a.Type(), b.Type());
                ASSERT_EQ(a.GetNode().m_Level, b.GetNode().m_Level);
                ASSERT_EQ(a.GetNode().m_ByteSize, b.GetNode().m_ByteSize);
                // Version 3 stores no meta flags: nothing aligns there.
                if (version != 3)
                {
                    ASSERT_EQ(a.GetNode().m_MetaFlag, b.GetNode().m_MetaFlag);
                }
            }

            // Without meta flags the tree cannot tell a reader where the data is aligned, so only
            // its nodes are checked.
            if (version == 3)
                continue;
            dynamic_array<uint8_t> data = binaryfuzz::WriteValue(filled, swap);
            BinaryFuzzValues read;
            LogCapture log;
            ReadSafe(back, data, read, swap ? kSwapByteOrder : kNoTransferInstructionFlags);
            EXPECT_EQ(0, log.Count(""));
            const dynamic_array<uint8_t> expected = WriteStreamed(filled);
            const dynamic_array<uint8_t> actual = WriteStreamed(read);
            // The sizes must agree first, since memcmp reads expected.size() bytes from both
            // buffers.
            ASSERT_EQ(expected.size(), actual.size());
            EXPECT_EQ(0, memcmp(expected.data(), actual.data(), expected.size()));
        }
    }
}
}
