/*
 * Writes a filled pose to bytes and reads it back through the streamed reader and through
 * SafeBinaryRead, in both byte orders. ProxyTransfer runs the pose's own Transfer method to build
 * the type tree, which SafeBinaryRead takes as the description of the stored data. The last two
 * tests overwrite an array count at an offset computed by hand, then check how much of the array
 * is read. They depend on field order and sizes, so a field added ahead of those counts shifts the
 * offsets.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

using namespace kinetra;
using namespace kinetra::human;
using math::_float4;

namespace
{
HumanPose FilledPose()
{
    HumanPose p;
    float v = 0.5f;
    auto next = [&v]() { return v += 0.25f; };
    auto fill = [&](math::trsX& x) {
        x.t = _float4(next(), next(), next(), next());
        x.q = _float4(next(), next(), next(), next());
        x.s = _float4(next(), next(), next(), next());
    };
    fill(p.m_RootX);
    p.m_LookAtPosition = _float4(next(), next(), next(), next());
    p.m_LookAtWeight = _float4(next(), next(), next(), next());
    for (HumanGoal& g : p.m_GoalArray)
    {
        fill(g.m_X);
        g.m_WeightT = next();
        g.m_WeightR = next();
        g.m_HintT = _float4(next(), next(), next(), next());
        g.m_HintWeightT = next();
    }
    for (hand::HandPose* h : {&p.m_LeftHandPose, &p.m_RightHandPose})
    {
        fill(h->m_GrabX);
        for (float& f : h->m_DoFArray)
            f = next();
        h->m_Override = next();
        h->m_CloseOpen = next();
        h->m_InOut = next();
        h->m_Grab = next();
    }
    // Negative values let the sign bit take part in the round trip.
    for (float& f : p.m_DoFArray)
        f = -next();
    for (_float4& t : p.m_TDoFArray)
        t = _float4(next(), next(), next(), next());
    return p;
}

/// Every field, bit for bit (padding excluded).
void ExpectSamePose(const HumanPose& a, const HumanPose& b)
{
    EXPECT_EQ(0, std::memcmp(&a.m_RootX, &b.m_RootX, sizeof(math::trsX)));
    // 32 bytes cover m_LookAtPosition and m_LookAtWeight together, so the two must stay adjacent.
    EXPECT_EQ(0, std::memcmp(&a.m_LookAtPosition, &b.m_LookAtPosition, 32));
    for (int g = 0; g < kLastGoal; ++g)
    {
        EXPECT_EQ(0, std::memcmp(&a.m_GoalArray[g].m_X, &b.m_GoalArray[g].m_X, sizeof(math::trsX))) << g;
        EXPECT_EQ(a.m_GoalArray[g].m_WeightT, b.m_GoalArray[g].m_WeightT);
        EXPECT_EQ(a.m_GoalArray[g].m_WeightR, b.m_GoalArray[g].m_WeightR);
        EXPECT_EQ(0, std::memcmp(&a.m_GoalArray[g].m_HintT, &b.m_GoalArray[g].m_HintT, 16));
        EXPECT_EQ(a.m_GoalArray[g].m_HintWeightT, b.m_GoalArray[g].m_HintWeightT);
    }
    // Comparing a hand pose whole works while it has no padding: 48 + 20 x 4 + 4 x 4 = 144 bytes.
    EXPECT_EQ(0, std::memcmp(&a.m_LeftHandPose, &b.m_LeftHandPose, sizeof(hand::HandPose)));
    EXPECT_EQ(0, std::memcmp(&a.m_RightHandPose, &b.m_RightHandPose, sizeof(hand::HandPose)));
    EXPECT_EQ(0, std::memcmp(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)));
    EXPECT_EQ(0, std::memcmp(a.m_TDoFArray, b.m_TDoFArray, sizeof(a.m_TDoFArray)));
}

// Runs Transfer on a default pose, whose fields supply names and types for the tree. BeginTransfer
// and EndTransfer must enclose that call, because they form the root node that the fields hang
// from.
TypeTree PoseTree()
{
    HumanPose pose;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &pose, (int)sizeof(pose));
    proxy.BeginTransfer("Base", "HumanPose", &pose, kNoTransferFlags);
    pose.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

// The tree comes from the current layout, and the name Base matches its root. Init has to come
// first, as it returns the reader that InitRead then points at the bytes. tree and source are
// declared before transfer and so outlive it.
void ReadSafe(dynamic_array<uint8_t>& bytes, HumanPose& pose, bool swap)
{
    const TypeTree tree = PoseTree();
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    transfer.Transfer(pose, "Base");
    reader.End();
}
}

TEST(KinetraHumanPoseSerialize, RoundTripsThroughEveryReader)
{
    HumanPose pose = FilledPose();
    dynamic_array<uint8_t> bytes = WriteStreamed(pose);
    // root, look-at, 4 goals of 76 bytes, two hand poses of 148, 52 floats and 7 float4, each array with its count
    EXPECT_EQ(48u + 32u + (4u + 4u * 76u) + 2u * 148u + (4u + 52u * 4u) + (4u + 7u * 16u), bytes.size());
    uint32_t goalCount;
    std::memcpy(&goalCount, bytes.data() + 80, 4);
    EXPECT_EQ(4u, goalCount);

    HumanPose streamed;
    // The result equals the stream size, so no bytes are left over.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, streamed));
    ExpectSamePose(pose, streamed);

    dynamic_array<uint8_t> swapped = WriteStreamed<true>(pose);
    ASSERT_EQ(bytes.size(), swapped.size());
    // The count fills bytes 80 to 83, so with the high byte first the 4 lands in the last of them.
    EXPECT_EQ(4u, swapped[83]); // the goal count, big-endian
    HumanPose streamedSwapped;
    ReadStreamed<true>(swapped, streamedSwapped);
    ExpectSamePose(pose, streamedSwapped);

    HumanPose safe;
    ReadSafe(bytes, safe, false);
    ExpectSamePose(pose, safe);
    HumanPose safeSwapped;
    ReadSafe(swapped, safeSwapped, true);
    ExpectSamePose(pose, safeSwapped);
}

TEST(KinetraHumanPoseSerialize, TheTypeTreeListsTheFieldsInOrderWithStaticVectors)
{
    const TypeTree tree = PoseTree();
    const char* const names[] = {"m_RootX", "m_LookAtPosition", "m_LookAtWeight", "m_GoalArray", "m_LeftHandPose",
                                 "m_RightHandPose", "m_DoFArray", "m_TDoFArray"};
    const char* const types[] = {"xform", "float4", "float4", "staticvector", "HandPose", "HandPose", "staticvector", "staticvector"};
    TypeTreeIterator field = tree.Root().Children();
    for (int i = 0; i < 8; ++i, field = field.Next())
    {
        ASSERT_FALSE(field.IsNull()) << i;
        EXPECT_STREQ(names[i], field.Name());
        EXPECT_STREQ(types[i], field.Type());
    }
    // A ninth field fails here until it is added to both lists and to the loop bound.
    EXPECT_TRUE(field.IsNull());

    // Three steps from the first child reach m_GoalArray, the fourth field.
    const TypeTreeIterator goals = tree.Root().Children().Next().Next().Next();
    EXPECT_STREQ("Array", goals.Children().Name());
    // The Array node's first child is stepped over; the second describes one element.
    const TypeTreeIterator goal = goals.Children().Children().Next();
    EXPECT_STREQ("data", goal.Name());
    EXPECT_STREQ("HumanGoal", goal.Type());
    const char* const goalFields[] = {"m_X", "m_WeightT", "m_WeightR", "m_HintT", "m_HintWeightT"};
    TypeTreeIterator g = goal.Children();
    for (const char* name : goalFields)
    {
        EXPECT_STREQ(name, g.Name());
        g = g.Next();
    }
    // The sibling after m_GoalArray is m_LeftHandPose.
    const TypeTreeIterator handPose = goals.Next();
    const char* const handFields[] = {"m_GrabX", "m_DoFArray", "m_Override", "m_CloseOpen", "m_InOut", "m_Grab"};
    TypeTreeIterator h = handPose.Children();
    for (const char* name : handFields)
    {
        EXPECT_STREQ(name, h.Name());
        h = h.Next();
    }
    EXPECT_STREQ("staticvector", handPose.Children().Next().Type());
    EXPECT_STREQ("float", handPose.Children().Next().Children().Children().Next().Type());
    EXPECT_STREQ("float4", tree.Root().Children().Last().Children().Children().Next().Type());
}

TEST(KinetraHumanPoseSerialize, AStoredArrayLongerThanItsCapacityIsNotReadPastTheRecord)
{
    // A streamed pose whose muscle count says 60: the record takes at most 52
    // and the reader stays inside the stream.
    HumanPose pose = FilledPose();
    dynamic_array<uint8_t> bytes = WriteStreamed(pose);
    // Adds up to 684. The assertion on the stored 52 below catches an offset that no longer fits
    // the layout.
    const size_t dofCount = 48 + 32 + 4 + 4 * 76 + 2 * 148;
    uint32_t stored;
    std::memcpy(&stored, bytes.data() + dofCount, 4);
    ASSERT_EQ(52u, stored);
    // 60 floats need 240 bytes and 324 follow the count, so the stream is long enough and the
    // capacity of 52 is what limits the read.
    const uint32_t tooMany = 60;
    std::memcpy(bytes.data() + dofCount, &tooMany, 4);
    HumanPose read;
    ReadStreamed(bytes, read);
    EXPECT_EQ(0, std::memcmp(pose.m_DoFArray, read.m_DoFArray, sizeof(pose.m_DoFArray)));

    // A shorter count reads that many and leaves the rest.
    const uint32_t fewer = 2;
    std::memcpy(bytes.data() + dofCount, &fewer, 4);
    HumanPose partial;
    ReadStreamed(bytes, partial);
    EXPECT_EQ(pose.m_DoFArray[1], partial.m_DoFArray[1]);
    // The written value at index 2 is not 0, so a 0 here shows the element kept its default.
    EXPECT_EQ(0.0f, partial.m_DoFArray[2]);
}

TEST(KinetraHumanPoseSerialize, AStoredCountIsCheckedAgainstTheSmallestSizeOfItsElements)
{
    // A goal takes 76 bytes: a goal count that the bytes left hold only at one
    // byte an element is refused as every container count is, and the goals
    // keep their values.
    HumanPose pose = FilledPose();
    dynamic_array<uint8_t> bytes = WriteStreamed(pose);
    const size_t goalCount = 48 + 32;
    uint32_t stored;
    std::memcpy(&stored, bytes.data() + goalCount, 4);
    ASSERT_EQ((uint32_t)kLastGoal, stored);
    // 928 bytes follow the count, so this gives 464. At one byte an element that fits; at 76 bytes
    // it would need 35264.
    const uint32_t tooMany = (uint32_t)(bytes.size() - goalCount - 4) / 2;
    ASSERT_GT(tooMany, 76u * kLastGoal);
    std::memcpy(bytes.data() + goalCount, &tooMany, 4);
    HumanPose read;
    ReadStreamed(bytes, read);
    const HumanPose fresh;
    for (int g = 0; g < kLastGoal; ++g)
    {
        // The written goals differ from a default goal, so equality with fresh shows that nothing
        // was read into them.
        EXPECT_EQ(0, std::memcmp(&fresh.m_GoalArray[g].m_X, &read.m_GoalArray[g].m_X, sizeof(math::trsX))) << g;
        EXPECT_EQ(fresh.m_GoalArray[g].m_WeightT, read.m_GoalArray[g].m_WeightT) << g;
    }
}
