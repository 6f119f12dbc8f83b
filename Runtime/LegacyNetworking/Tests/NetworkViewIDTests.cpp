#include <gtest/gtest.h>

#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Runtime/LegacyNetworking/NetworkViewID.h"
#include "Runtime/LegacyNetworking/NetworkViewIDAllocator.h"

namespace
{
NetworkViewID SceneID(uint32_t id, uint32_t prefix)
{
    NetworkViewID v;
    v.SetSceneID(id);
    v.ReplaceLevelPrefix(prefix);
    return v;
}
NetworkViewID AllocatedID(uint32_t id)
{
    NetworkViewID v;
    v.SetAllocatedID(id);
    return v;
}
}

TEST(NetworkViewID, CompactFormsHaveTheirGoldenBytesAndReadBack)
{
    struct Case
    {
        NetworkViewID id;
        unsigned int bits;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        { SceneID(700, 9), 16, { 0x26, 0xF2 } },
        { SceneID(2000, 3), 32, { 0x80, 0x60, 0x34, 0x07 } },
        { AllocatedID(9000), 16, { 0x4A, 0x23 } },
        { AllocatedID(70000), 32, { 0xAE, 0x02, 0x20, 0x20 } },
        { SceneID(1023, 15), 16, {} },
        { SceneID(1024, 0), 32, {} },
        { AllocatedID(16384), 32, {} },
        { AllocatedID(16383), 16, {} },
        { AllocatedID(536870911u), 32, {} },
        { SceneID(16383, 32767), 32, {} },
        { NetworkViewID(), 16, {} },
    };
    for (const Case& c : cases)
    {
        BitStream s;
        c.id.Write(s);
        EXPECT_EQ(c.bits, s.GetNumberOfBitsUsed()) << c.id.ToString();
        if (!c.bytes.empty())
        {
            EXPECT_EQ(c.bytes, std::vector<unsigned char>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed())) << c.id.ToString();
        }
        NetworkViewID back = SceneID(1, 1);
        ASSERT_TRUE(back.Read(s));
        EXPECT_EQ(c.id, back) << c.id.ToString();
        EXPECT_EQ(0u, s.GetNumberOfUnreadBits());
    }
}

TEST(NetworkViewID, IdsNoFormHoldsAreSentAsTheUnassignedIdKeepingAlignment)
{
    const NetworkViewID tooLarge[] = { SceneID(16384, 0), SceneID(5, 32768), AllocatedID(536870912u) };
    for (const NetworkViewID& id : tooLarge)
    {
        BitStream s;
        id.Write(s);
        s.Write((uint8_t)0x77);
        NetworkViewID back = SceneID(3, 3);
        ASSERT_TRUE(back.Read(s));
        EXPECT_EQ(NetworkViewID(), back);
        uint8_t after = 0;
        ASSERT_TRUE(s.Read(after));
        EXPECT_EQ(0x77, after);
    }
}

TEST(NetworkViewID, ShortStreamsReadNoIdAndLeaveItZero)
{
    for (unsigned int bits : { 0u, 12u, 15u })
    {
        BitStream s;
        const unsigned char ones[2] = { 0xFF, 0xFF };
        s.WriteBits(ones, bits, true);
        NetworkViewID id = SceneID(9, 9);
        EXPECT_FALSE(id.Read(s)) << bits;
        EXPECT_EQ(NetworkViewID(), id);
    }
    // A 32-bit form cut after 16 bits.
    BitStream cut;
    AllocatedID(70000).Write(cut);
    BitStream half(cut.GetData(), 2, true);
    NetworkViewID id = SceneID(9, 9);
    EXPECT_FALSE(id.Read(half));
    EXPECT_EQ(NetworkViewID(), id);
    // The reserved 64-bit form reads as an empty id of the type bit.
    BitStream reserved;
    const unsigned char head[8] = { 0xE0, 0, 0, 0, 0, 0, 0, 0 }; // 1, 1, 1 (allocated)
    reserved.Write(reinterpret_cast<const char*>(head), 8);
    ASSERT_TRUE(id.Read(reserved));
    EXPECT_EQ(NetworkViewID(), id);
}

TEST(NetworkViewID, TextFormsAndOrdering)
{
    EXPECT_EQ("AllocatedID: 42", AllocatedID(42).ToString());
    EXPECT_EQ("SceneID: 12 Level Prefix: 7", SceneID(12, 7).ToString());
    EXPECT_EQ("AllocatedID: 0", NetworkViewID().ToString());
    EXPECT_TRUE(AllocatedID(1) < AllocatedID(2));
    EXPECT_TRUE(SceneID(2, 0) < SceneID(2, 1));
    EXPECT_TRUE(AllocatedID(2) < SceneID(2, 0));
    EXPECT_NE(AllocatedID(2), SceneID(2, 0));
}

TEST(NetworkViewIDAllocator, AServerHandsOutItsBatchSkippingTheZeroId)
{
    NetworkViewIDAllocator a;
    a.Clear(20, 100, 0, -1);
    a.FeedAvailableBatchOnServer((uint32_t)a.AllocateBatch(0));
    for (uint32_t expected = 1; expected < 20; ++expected)
        EXPECT_EQ(AllocatedID(expected), a.AllocateViewID());
    EXPECT_EQ(NetworkViewID(), a.AllocateViewID());
    EXPECT_EQ(0, a.FindOwner(AllocatedID(5)));
    EXPECT_EQ(-1, a.FindOwner(AllocatedID(25))) << "a batch never handed out";
    EXPECT_EQ(0, a.FindOwner(SceneID(25, 1)));
}

TEST(NetworkViewIDAllocator, TopUpCountsAvailableAndRequestedIds)
{
    NetworkViewIDAllocator a;
    a.Clear(50, 160, 0, -1);
    EXPECT_EQ(4, a.ShouldRequestMoreBatches());
    a.m_AvailableBatches.push_back({ 100, 40 });
    a.AddRequestedBatches(1);
    EXPECT_EQ(2, a.ShouldRequestMoreBatches());
    a.m_AvailableBatches.push_back({ 300, 70 });
    EXPECT_EQ(0, a.ShouldRequestMoreBatches()) << "total 160";

    a.Clear(50, 100, 0, -1);
    EXPECT_EQ(2, a.ShouldRequestMoreBatches());
    a.m_AvailableBatches.push_back({ 0, 30 });
    a.AddRequestedBatches(1);
    EXPECT_EQ(1, a.ShouldRequestMoreBatches());
}

TEST(NetworkViewIDAllocator, AClientOwnsOnlyTheBatchesItReceived)
{
    NetworkViewIDAllocator a;
    a.Clear(50, 100, 0, 3);
    a.FeedAvailableBatchOnClient(2);
    EXPECT_EQ(AllocatedID(100), a.AllocateViewID());
    EXPECT_EQ(3, a.FindOwner(AllocatedID(120)));
    EXPECT_EQ(0, a.FindOwner(AllocatedID(7))) << "a batch it never received names the server";
    EXPECT_EQ(0, a.FindOwner(SceneID(120, 0)));
}
