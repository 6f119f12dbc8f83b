/*
 * Checks how a bounding box passes through the streamed writer, the streamed reader in both byte
 * orders, and type-tree generation. All three go through the Transfer of one small wrapper, so
 * they visit the same field. The expected bytes are built by hand, since a writer and a reader
 * that shared the same wrong layout would still agree with each other.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Serialize/TransferFunctions/AABBTransfer.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
struct Bounds
{
    AABB box;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(box, "m_Bounds");
    }
};

class AABBTransferTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModel(); }
};

TEST_F(AABBTransferTest, AnAABBIsSixFloatsCentreFirst)
{
    Bounds value;
    // The six numbers all differ, so a swapped axis, or a centre exchanged with the extent, shows
    // up in the bytes.
    value.box = AABB(Vector3f(1.5f, -2.0f, 3.25f), Vector3f(4.0f, 0.5f, 6.0f));
    dynamic_array<uint8_t> bytes = WriteStreamed(value);
    ByteStreamBuilder expected;
    expected.Float(1.5f).Float(-2.0f).Float(3.25f).Float(4.0f).Float(0.5f).Float(6.0f);
    EXPECT_EQ(expected.GetBytes(), ToVector(bytes));

    Bounds read;
    // Two vectors of three 4-byte floats make 2 * 3 * 4 = 24 bytes, with no padding or length
    // before them.
    EXPECT_EQ(24u, ReadStreamed(bytes, read));
    EXPECT_EQ(value.box, read.box);
}

TEST_F(AABBTransferTest, AByteSwappedAABBReadsBackEqual)
{
    // The builder's swap setting has to match the reader's template argument below; with one of
    // them changed alone, each float would come back with its bytes reversed.
    ByteStreamBuilder swapped(true);
    swapped.Float(1.5f).Float(-2.0f).Float(3.25f).Float(4.0f).Float(0.5f).Float(6.0f);
    dynamic_array<uint8_t> bytes = swapped.ToArray();
    Bounds read;
    ReadStreamed<true>(bytes, read);
    EXPECT_EQ(AABB(Vector3f(1.5f, -2.0f, 3.25f), Vector3f(4.0f, 0.5f, 6.0f)), read.box);
}

TEST_F(AABBTransferTest, TheVectorsOfAnAABBCarryMetaFlag0x200000)
{
    Bounds value;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &value, (int)sizeof(value));
    proxy.BeginTransfer("Base", "Bounds", &value, kNoTransferFlags);
    value.Transfer(proxy);
    proxy.EndTransfer();
    std::string text;
    tree.Root().DebugPrint(text);
    // The tree prints flags in decimal: 2097152 is 0x200000. Both vectors and their floats carry
    // it, while the box and the root stay at 0.
    EXPECT_EQ("Base Type:Bounds ByteSize:24 MetaFlag:0 (node index: 0)\n"
              "\tm_Bounds Type:AABB ByteSize:24 MetaFlag:0 (node index: 1)\n"
              "\t\tm_Center Type:Vector3f ByteSize:12 MetaFlag:2097152 (node index: 2)\n"
              "\t\t\tx Type:float ByteSize:4 MetaFlag:2097152 (node index: 3)\n"
              "\t\t\ty Type:float ByteSize:4 MetaFlag:2097152 (node index: 4)\n"
              "\t\t\tz Type:float ByteSize:4 MetaFlag:2097152 (node index: 5)\n"
              "\t\tm_Extent Type:Vector3f ByteSize:12 MetaFlag:2097152 (node index: 6)\n"
              "\t\t\tx Type:float ByteSize:4 MetaFlag:2097152 (node index: 7)\n"
              "\t\t\ty Type:float ByteSize:4 MetaFlag:2097152 (node index: 8)\n"
              "\t\t\tz Type:float ByteSize:4 MetaFlag:2097152 (node index: 9)\n",
              text);
}
}
