/*
 * Checks the table of 155 humanoid curve names, the lookups that go with it, and the life and
 * stored forms of ClipMuscleConstant. The storage tests fill a StoredConstant with telling values,
 * write it as a blob image and as streamed bytes in both byte orders, read it back through the
 * streamed and type-tree readers, and compare the results with ExpectSameConstant. Constants that
 * are read back live in chained allocators, which are reset as a whole. The last test edits
 * streamed bytes by offset, so it depends on the exact order and size of the stored fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "Runtime/Animation/Tests/ClipFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/BlobSerialize.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

using namespace kinetra;
using namespace kinetra::animation;

namespace
{
// The curve names as they must come out of the table, in index order.
const char* const kExpectedNames[155] = {
    "MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
    "RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w", "LeftFootT.x",
    "LeftFootT.y", "LeftFootT.z", "LeftFootQ.x", "LeftFootQ.y", "LeftFootQ.z", "LeftFootQ.w",
    "RightFootT.x", "RightFootT.y", "RightFootT.z", "RightFootQ.x", "RightFootQ.y", "RightFootQ.z",
    "RightFootQ.w", "LeftHandT.x", "LeftHandT.y", "LeftHandT.z", "LeftHandQ.x", "LeftHandQ.y",
    "LeftHandQ.z", "LeftHandQ.w", "RightHandT.x", "RightHandT.y", "RightHandT.z", "RightHandQ.x",
    "RightHandQ.y", "RightHandQ.z", "RightHandQ.w", "Spine Front-Back", "Spine Left-Right",
    "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right", "Chest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out",
    "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close", "Jaw Left-Right",
    "Left Upper Leg Front-Back", "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out",
    "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up",
    "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
    "LeftHand.Thumb.1 Stretched", "LeftHand.Thumb.Spread", "LeftHand.Thumb.2 Stretched",
    "LeftHand.Thumb.3 Stretched", "LeftHand.Index.1 Stretched", "LeftHand.Index.Spread",
    "LeftHand.Index.2 Stretched", "LeftHand.Index.3 Stretched", "LeftHand.Middle.1 Stretched",
    "LeftHand.Middle.Spread", "LeftHand.Middle.2 Stretched", "LeftHand.Middle.3 Stretched",
    "LeftHand.Ring.1 Stretched", "LeftHand.Ring.Spread", "LeftHand.Ring.2 Stretched",
    "LeftHand.Ring.3 Stretched", "LeftHand.Little.1 Stretched", "LeftHand.Little.Spread",
    "LeftHand.Little.2 Stretched", "LeftHand.Little.3 Stretched", "RightHand.Thumb.1 Stretched",
    "RightHand.Thumb.Spread", "RightHand.Thumb.2 Stretched", "RightHand.Thumb.3 Stretched",
    "RightHand.Index.1 Stretched", "RightHand.Index.Spread", "RightHand.Index.2 Stretched",
    "RightHand.Index.3 Stretched", "RightHand.Middle.1 Stretched", "RightHand.Middle.Spread",
    "RightHand.Middle.2 Stretched", "RightHand.Middle.3 Stretched", "RightHand.Ring.1 Stretched",
    "RightHand.Ring.Spread", "RightHand.Ring.2 Stretched", "RightHand.Ring.3 Stretched",
    "RightHand.Little.1 Stretched", "RightHand.Little.Spread", "RightHand.Little.2 Stretched",
    "RightHand.Little.3 Stretched", "SpineTDOF.x", "SpineTDOF.y", "SpineTDOF.z", "ChestTDOF.x",
    "ChestTDOF.y", "ChestTDOF.z", "NeckTDOF.x", "NeckTDOF.y", "NeckTDOF.z", "LeftUpperLegTDOF.x",
    "LeftUpperLegTDOF.y", "LeftUpperLegTDOF.z", "RightUpperLegTDOF.x", "RightUpperLegTDOF.y",
    "RightUpperLegTDOF.z", "LeftShoulderTDOF.x", "LeftShoulderTDOF.y", "LeftShoulderTDOF.z",
    "RightShoulderTDOF.x", "RightShoulderTDOF.y", "RightShoulderTDOF.z",
};

// The tables are static, so building them once serves the whole suite. A test that builds them
// again must leave the same content for the tests after it.
class KinetraClipMuscleTable : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Needed before the muscle tables, whose ids are CRC32 values of the curve names.
        crc32_table::init_table();
        InitializeMuscleClipTables();
    }
};

/// A constant over a clip of two constant curves, with every field set apart from its default.
struct StoredConstant
{
    // Holds the clip, the constant and its delta array together, so the destructor can drop them
    // all with one Reset and no Destroy calls.
    memory::ChainedAllocator alloc{4096};
    ClipMuscleConstant* constant;

    StoredConstant()
    {
        Clip* clip = CreateClipSimple(alloc);
        // Two curves, so CreateClipMuscleConstant below makes a delta array of two entries. The
        // curves have to exist before that call.
        CreateConstantClip(clip->m_ConstantClip, 2, alloc);
        clip->m_ConstantClip.data[0] = 3.5f;
        clip->m_ConstantClip.data[1] = -1.25f;
        constant = CreateClipMuscleConstant(clip, alloc);
        constant->m_DeltaPose.m_RootX.t = math::_float4(1, 2, 3, 0);
        // Entry 51 is the last body muscle and goal 3 the last goal, so a pose that is read short
        // or shifted shows up.
        constant->m_DeltaPose.m_DoFArray[51] = 0.75f;
        constant->m_DeltaPose.m_GoalArray[3].m_WeightR = 0.5f;
        constant->m_StartX.q = math::_float4(0, 0.6f, 0, 0.8f);
        constant->m_AverageSpeed = math::_float4(0, 0, 2, 0);
        constant->m_StartTime = 0.25f;
        constant->m_StopTime = 1.5f;
        constant->m_OrientationOffsetY = 45.0f;
        constant->m_CycleOffset = 0.1f;
        // The first and last entries are set and the rest stay at -1. The two values are swapped
        // against the order of the entries, so a mix-up of the ends is noticed.
        constant->m_IndexArray[0] = 1;
        constant->m_IndexArray[154] = 0;
        constant->m_ValueArrayDelta[1].m_Stop = 9.0f;
        constant->m_LoopTime = true;
        // Starts out true, so false is the telling value here, unlike for the flags around it.
        constant->m_KeepOriginalPositionY = false;
        constant->m_HeightFromFeet = true;
    }
    ~StoredConstant() { alloc.Reset(); }
};

// Compares the fields that StoredConstant sets, in part as raw memory. The byte compares rely on
// both constants having the same field order, and they tell 0 from -0.
void ExpectSameConstant(const ClipMuscleConstant& a, const ClipMuscleConstant& b)
{
    EXPECT_EQ(0, std::memcmp(&a.m_DeltaPose.m_RootX, &b.m_DeltaPose.m_RootX, sizeof(math::trsX)));
    EXPECT_EQ(a.m_DeltaPose.m_DoFArray[51], b.m_DeltaPose.m_DoFArray[51]);
    EXPECT_EQ(a.m_DeltaPose.m_GoalArray[3].m_WeightR, b.m_DeltaPose.m_GoalArray[3].m_WeightR);
    // Runs on from m_StartX into the fields behind it. A transform is three vectors of 16 bytes,
    // so the range is 4 x 48 - 32 = 160 bytes; moving, adding or removing a field there changes
    // what is compared.
    EXPECT_EQ(0, std::memcmp(&a.m_StartX, &b.m_StartX, 4 * sizeof(math::trsX) - 32));
    // Six floats in a row from m_StartTime on, so these too must stay next to each other.
    EXPECT_EQ(0, std::memcmp(&a.m_StartTime, &b.m_StartTime, 6 * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(a.m_IndexArray, b.m_IndexArray, sizeof(a.m_IndexArray)));
    // Guards the loop, which indexes both arrays with a's count. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(a.m_ValueArrayDeltaCount, b.m_ValueArrayDeltaCount);
    for (uint32_t i = 0; i < a.m_ValueArrayDeltaCount; ++i)
    {
        EXPECT_EQ(a.m_ValueArrayDelta[i].m_Start, b.m_ValueArrayDelta[i].m_Start);
        EXPECT_EQ(a.m_ValueArrayDelta[i].m_Stop, b.m_ValueArrayDelta[i].m_Stop);
    }
    EXPECT_EQ(a.m_ValueArrayReferencePoseCount, b.m_ValueArrayReferencePoseCount);
    // Ten bytes from m_Mirror on, which covers the flags as long as they are stored side by side.
    EXPECT_EQ(0, std::memcmp(&a.m_Mirror, &b.m_Mirror, 10));
    // The clip has to be there, with both its constants, before the last line may read data[1].
    ASSERT_FALSE(b.m_Clip.IsNull());
    ASSERT_EQ(2u, b.m_Clip->m_ConstantClip.dataSize);
    EXPECT_EQ(-1.25f, b.m_Clip->m_ConstantClip.data[1]);
}

// Builds the type tree by running the constant's own Transfer through a proxy that records the
// layout. A default constant is enough, as the tests use only the tree.
TypeTree ConstantTree()
{
    ClipMuscleConstant constant;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &constant, (int)sizeof(constant));
    // Opens the root node that the fields are added under; EndTransfer closes it again, so the two
    // calls must stay paired around Transfer.
    proxy.BeginTransfer("Base", "ClipMuscleConstant", &constant, kNoTransferFlags);
    constant.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

/// Reads a constant as its owner does: through TransferBlobSerialize with a chained allocator.
struct MuscleBlobOwner
{
    memory::ChainedAllocator alloc{4096};
    // Null before a read, which then supplies the object. For a write a test points it at a
    // constant that belongs to someone else, and the destructor does not touch that one.
    ClipMuscleConstant* constant = nullptr;
    uint32_t size = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Has to be set before the transfer, because reading takes its memory from this allocator.
        // The cast hands it over as a memory::Allocator pointer, the same type as at the other
        // readers in these tests.
        transfer.SetUserData(static_cast<memory::Allocator*>(&alloc));
        TransferBlobSerialize(constant, "m_MuscleClip", size, "m_MuscleClipSize", transfer);
    }
    ~MuscleBlobOwner() { alloc.Reset(); }
};

/// Reads value from a stream with alloc as the readers' allocator.
template<bool kSwap = false, class T>
void ReadWith(memory::ChainedAllocator& alloc, dynamic_array<uint8_t>& bytes, T& value)
{
    // Reads straight into an object that exists already, so its fields start from the values it
    // was constructed with. That is what lets a test see which entries a short array leaves alone.
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.SetUserData(static_cast<memory::Allocator*>(&alloc));
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    value.Transfer(transfer);
    transfer.GetCachedReader().End();
}

/// The streamed bytes of a constant with its stored index count changed to count (extra entries are 7).
dynamic_array<uint8_t> WithIndexCount(const dynamic_array<uint8_t>& bytes, uint32_t count)
{
    // Offset of the index count in the streamed bytes, 1240 in all. The 8 is the two float
    // constants of the clip, so a clip with other curves would move it.
    const size_t at = 1012 + 144 + 16 + 36 + 8 + 24; // the clip holds two constants
    dynamic_array<uint8_t> out(bytes);
    uint32_t stored;
    std::memcpy(&stored, out.data() + at, 4);
    // Confirms that the offset still hits the count. After a change to the stored fields this
    // fails first and points at the sum above.
    EXPECT_EQ(155u, stored);
    std::memcpy(out.data() + at, &count, 4);
    const int32_t seven = 7;
    for (uint32_t i = 155; i < count; ++i)
        out.insert(out.begin() + at + 4 + 4 * 155, reinterpret_cast<const uint8_t*>(&seven),
                   reinterpret_cast<const uint8_t*>(&seven) + 4);
    return out;
}
} // namespace

TEST_F(KinetraClipMuscleTable, NamesAreComposedExactlyAndIdsAreDistinctAndSorted)
{
    std::set<uint32_t> ids;
    for (int i = 0; i < 155; ++i)
    {
        EXPECT_STREQ(kExpectedNames[i], GetMuscleCurveName(i)) << i;
        // A zero in byte 127 means that each name ends within its buffer, however long the
        // composed text is.
        EXPECT_EQ(0, s_ClipMuscleNameArray[i][127]);
        ids.insert(s_ClipMuscleIndexIDArray[i].id);
        if (i > 0)
        {
            // Strictly less: this shows the order and rules out two equal ids at once. It also
            // means that position i of this array is not curve i.
            EXPECT_LT(s_ClipMuscleIndexIDArray[i - 1].id, s_ClipMuscleIndexIDArray[i].id);
        }
        // The full round trip: the name's CRC32 must lead back to the index in name order,
        // whatever place the id has in the sorted array.
        EXPECT_EQ(i, FindMuscleIndex(processCRC32(kExpectedNames[i])));
    }
    EXPECT_EQ(155u, ids.size());

    // Building again gives the same content.
    std::vector<MuscleIndexId> before(s_ClipMuscleIndexIDArray, s_ClipMuscleIndexIDArray + 155);
    InitializeMuscleClipTables();
    // Compares as many bytes as the static array has, so the copy taken before has to hold all its
    // entries.
    EXPECT_EQ(0, std::memcmp(before.data(), s_ClipMuscleIndexIDArray, sizeof(s_ClipMuscleIndexIDArray)));
    EXPECT_STREQ("RightShoulderTDOF.z", GetMuscleCurveName(154));
}

TEST_F(KinetraClipMuscleTable, LookupsByIdIndexAndPose)
{
    EXPECT_EQ(13, FindMuscleIndex(processCRC32("RootQ.w")));
    EXPECT_EQ(0, FindMuscleIndex(processCRC32("MotionT.x")));
    EXPECT_EQ(94, FindMuscleIndex(processCRC32("LeftHand.Thumb.1 Stretched")));
    // One letter off a real name; an id that is not in the table gives -1.
    EXPECT_EQ(-1, FindMuscleIndex(processCRC32("RootQ.v")));

    // Transform curves come in groups of seven, x y z and then x y z w: 41 is 5 x 7 + 6, the w of
    // the last group, and 8 is the y of the second. Muscles start at 42 and have no such place,
    // hence -1.
    EXPECT_EQ(6, GetMuscleCurveTQIndex(41));
    EXPECT_EQ(1, GetMuscleCurveTQIndex(8));
    EXPECT_EQ(-1, GetMuscleCurveTQIndex(42));

    const math::_float4 v(1, 2, 3, 4);
    EXPECT_EQ(3.0f, GetVectorCurveValue(v, 2));
    // Only x, y and z count as vector components; index 3 gives 0 although w is 4 here.
    EXPECT_EQ(0.0f, GetVectorCurveValue(v, 3));

    human::HumanPose pose;
    pose.m_RootX.t = math::_float4(5, 6, 7, 0);
    pose.m_GoalArray[3].m_X.q = math::_float4(0.1f, 0.2f, 0.3f, 0.4f);
    pose.m_DoFArray[51] = 0.5f;
    pose.m_LeftHandPose.m_DoFArray[0] = 0.25f;
    pose.m_RightHandPose.m_DoFArray[19] = -0.25f;
    pose.m_TDoFArray[6] = math::_float4(8, 9, 10, 11);
    // Curves 0 to 6 are read from this separate transform, not from the pose, so its values are
    // negative to set them apart.
    const math::trsX motion(math::_float4(-1, -2, -3, 0), math::_float4(0, 0, 0, 1), math::_float4(1, 1, 1, 1));
    // The indices sit at the edges of the groups. For example 41 is goal 3's rotation w (14 + 3 x
    // 7 + 6), 93 is body muscle 51 (42 + 51), 133 the last right-hand finger (114 + 19) and 154
    // the z of translation 6 (134 + 3 x 6 + 2). Indices from 155 on give 0.
    const struct
    {
        int index;
        float value;
    } cases[] = {{0, -1}, {2, -3}, {6, 1}, {7, 5}, {9, 7}, {41, 0.4f}, {38, 0.1f}, {93, 0.5f},
                 {94, 0.25f}, {133, -0.25f}, {152, 8}, {154, 10}, {155, 0}, {400, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.value, GetMuscleCurveValue(pose, motion, c.index)) << c.index;

    // Even an empty mask lets the seven motion curves through, while an index past the table is
    // refused even by the full-body mask.
    human::HumanPoseMask empty;
    for (int i = 0; i <= 6; ++i)
        EXPECT_TRUE(GetMuscleCurveInMask(empty, i));
    EXPECT_FALSE(GetMuscleCurveInMask(empty, 7));
    EXPECT_FALSE(GetMuscleCurveInMask(human::FullBodyMask(), 155));
    human::HumanPoseMask some;
    // Four kinds of mask bit, each covering a different number of curves: a goal seven (35 to 41),
    // bit 52 only body muscle 51 (curve 93), a hand all its twenty fingers' curves (114 to 133)
    // and a translation entry three (152 to 154).
    some.set(human::kMaskGoalStartIndex + 3, true);
    some.set(52, true);
    some.set(human::kMaskRightHand, true);
    some.set(human::kMaskTDoFStartIndex + 6, true);
    for (int i = 0; i < 155; ++i)
    {
        const bool expected = i < 7 || (i >= 35 && i <= 41) || i == 93 || (i >= 114 && i <= 133) || i >= 152;
        EXPECT_EQ(expected, GetMuscleCurveInMask(some, i)) << i;
    }
}

TEST(KinetraClipMuscleConstant, DefaultsDeltasAndWhatDestroyGivesBack)
{
    test::CountingAllocator alloc;
    ClipMuscleConstant* empty = CreateClipMuscleConstant(nullptr, alloc);
    // The constant holds four-float vectors, so its record must start on a 16-byte boundary.
    EXPECT_EQ(0u, (uintptr_t)empty % 16);
    EXPECT_EQ(0u, empty->m_ValueArrayDeltaCount);
    EXPECT_TRUE(empty->m_ValueArrayDelta.IsNull());
    EXPECT_TRUE(empty->m_ValueArrayReferencePose.IsNull());
    EXPECT_TRUE(empty->m_Clip.IsNull());
    for (int i = 0; i < 155; ++i)
        EXPECT_EQ(-1, empty->m_IndexArray[i]);
    EXPECT_EQ(1.0f, empty->m_StopTime);
    EXPECT_TRUE(empty->m_KeepOriginalPositionY);
    EXPECT_FALSE(empty->m_LoopTime || empty->m_Mirror || empty->m_HeightFromFeet);
    EXPECT_EQ(1.0f, empty->m_StartX.q.w);
    // Without a clip only the record is allocated; there is no delta array.
    EXPECT_EQ(1, alloc.allocations);

    // A clip without curves acts like no clip as far as the deltas go, but the constant still
    // points to it.
    animation::Clip* noCurves = CreateClipSimple(alloc);
    ClipMuscleConstant* alsoEmpty = CreateClipMuscleConstant(noCurves, alloc);
    EXPECT_EQ(0u, alsoEmpty->m_ValueArrayDeltaCount);
    EXPECT_TRUE(alsoEmpty->m_ValueArrayDelta.IsNull());
    EXPECT_EQ(noCurves, alsoEmpty->m_Clip.Get());

    // 2 streamed, 3 dense and 4 constant curves, so 9 deltas are expected.
    animation::Clip* clip = test::MakeTestClip(2, 3, 4, alloc);
    const int before = alloc.allocations;
    ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, alloc);
    // The record first, then the delta array; that is why the last alignment seen is the 4 of the
    // floats.
    EXPECT_EQ(before + 2, alloc.allocations);
    EXPECT_EQ(4u, alloc.aligns.back());
    ASSERT_EQ(9u, constant->m_ValueArrayDeltaCount);
    EXPECT_EQ(9u, GetClipCurveCount(*constant));
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_TRUE(constant->m_ValueArrayDelta[i].m_Start == 0 && constant->m_ValueArrayDelta[i].m_Stop == 0);

    // Destroy gives back the reference pose, the deltas and the record, never the clip.
    constant->m_ValueArrayReferencePose = alloc.AllocateArray<float>(9, 4);
    // The pose was allocated by hand from the same allocator, because Destroy will give it back
    // there.
    constant->m_ValueArrayReferencePoseCount = 9;
    const int freedBefore = alloc.deallocations;
    DestroyClipMuscleConstant(constant, alloc);
    EXPECT_EQ(freedBefore + 3, alloc.deallocations);
    // The clip is still live, so whoever made it has to destroy it, as happens at the end.
    EXPECT_EQ(1u, alloc.live.count(clip));
    DestroyClipMuscleConstant(nullptr, alloc);
    // The count is unchanged: destroying null does nothing.
    EXPECT_EQ(freedBefore + 3, alloc.deallocations);

    ClipMuscleInput* input = CreateClipMuscleInput(nullptr, alloc);
    EXPECT_EQ(4u, alloc.aligns.back());
    EXPECT_TRUE(input->m_Time == 0 && input->m_PreviousTime == 0 && input->m_TargetIndex == 0);
    EXPECT_TRUE(input->m_TargetTime == 1 && input->m_Speed == 1 && !input->m_Mirror && input->m_CycleOffset == 0);
    DestroyClipMuscleInput(input, alloc);
    DestroyClipMuscleInput(nullptr, alloc);

    // The constants go first and the clips after them; the empty live set then shows that nothing
    // was freed by the constants on the clips' behalf or left behind.
    DestroyClipMuscleConstant(alsoEmpty, alloc);
    DestroyClipMuscleConstant(empty, alloc);
    DestroyClip(clip, alloc);
    DestroyClip(noCurves, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraClipMuscleConstantStored, WrittenAsBlobAndStreamedReadsBackEqualInBothByteOrders)
{
    StoredConstant source;

    // A blob image is the constant, usable in place at another address.
    dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
    BlobWrite writer(blob, kNoTransferInstructionFlags, -2);
    writer.Transfer(*source.constant, "Base");
    // A vector of four-float elements gives the copy the alignment the constant needs. Dividing by
    // 16 rounds down, so the extra element makes room for the remainder.
    std::vector<math::_float4> moved(blob.size() / 16 + 1);
    // The image is moved as plain bytes and then used without any fixing up.
    std::memcpy(moved.data(), blob.data(), blob.size());
    ExpectSameConstant(*source.constant, *reinterpret_cast<const ClipMuscleConstant*>(moved.data()));

    MuscleBlobOwner owner;
    // Only lent for the two writes and taken back below, since source keeps ownership.
    owner.constant = source.constant;
    // A made-up size that must come back unchanged; it is not the real size of the data.
    owner.size = 5000;
    const dynamic_array<uint8_t> native = WriteStreamed(owner);
    const dynamic_array<uint8_t> swapped = WriteStreamed<true>(owner);
    owner.constant = nullptr;
    ASSERT_EQ(native.size(), swapped.size());
    // 1904 bytes: the 4-byte size, 1876 for a constant without curves, 2 x 4 for the constants and
    // 2 x 8 for the start and stop of the deltas.
    EXPECT_EQ(4u + 1876u + 8u + 16u, native.size()); // size, the empty layout, two constants, two deltas

    MuscleBlobOwner fromNative, fromSwapped;
    dynamic_array<uint8_t> a(native), b(swapped);
    ReadStreamed(a, fromNative);
    ReadStreamed<true>(b, fromSwapped);
    for (MuscleBlobOwner* read : {&fromNative, &fromSwapped})
    {
        // Both owners began with null, so the read itself must have made the constant.
        ASSERT_NE(nullptr, read->constant);
        EXPECT_EQ(5000u, read->size);
        ExpectSameConstant(*source.constant, *read->constant);
    }

    // The type-tree reader in both byte orders.
    const TypeTree tree = ConstantTree();
    for (bool swap : {false, true})
    {
        MuscleBlobOwner safe;
        // Built by hand, because here the bytes hold the bare constant and the reader fills an
        // existing object.
        safe.constant = safe.alloc.Construct<ClipMuscleConstant>();
        dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(*source.constant) : WriteStreamed(*source.constant);
        MemoryCacheReader sourceBytes(bytes);
        SafeBinaryRead transfer;
        transfer.SetUserData(static_cast<memory::Allocator*>(&safe.alloc));
        // The type-tree reader learns the byte order from this flag, whereas the streamed reader
        // has it as a template argument.
        CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(),
                                             swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
        reader.InitRead(sourceBytes, 0, bytes.size());
        transfer.Transfer(*safe.constant, "Base");
        reader.End();
        ExpectSameConstant(*source.constant, *safe.constant);
    }
}

TEST(KinetraClipMuscleConstantStored, TheIndexArrayKeepsAtMostItsCapacityAndOldConstantsLoopWhenTheyBlend)
{
    StoredConstant source;
    // Blending without looping is the one combination that shows the version-1 rule, which turns
    // m_LoopTime on.
    source.constant->m_LoopTime = false;
    source.constant->m_LoopBlend = true;
    const dynamic_array<uint8_t> bytes = WriteStreamed(*source.constant);

    // Streamed: 160 stored entries keep the first 155 and the fields after them read right.
    dynamic_array<uint8_t> longer = WithIndexCount(bytes, 160);
    MuscleBlobOwner streamed;
    streamed.constant = streamed.alloc.Construct<ClipMuscleConstant>();
    ReadWith(streamed.alloc, longer, *streamed.constant);
    EXPECT_EQ(1, streamed.constant->m_IndexArray[0]);
    // Still the stored 0, not one of the sevens that were added behind it.
    EXPECT_EQ(0, streamed.constant->m_IndexArray[154]);
    // These fields lie behind the index array, so they read right only if the 20 surplus bytes
    // were skipped.
    EXPECT_EQ(2u, streamed.constant->m_ValueArrayDeltaCount);
    EXPECT_TRUE(streamed.constant->m_LoopBlend && streamed.constant->m_HeightFromFeet);

    // Type tree: the same, and a version-1 constant loops when it loop-blends.
    TypeTree tree = ConstantTree();
    EXPECT_EQ(2, tree.GetNode(0).m_Version);
    EXPECT_STREQ("m_HeightFromFeet", tree.Root().Children().Last().Name());
    EXPECT_EQ(0x4000u, tree.Root().Children().Last().GetNode().m_MetaFlag & 0x4000u);
    for (int version : {2, 1})
    {
        // Only the version in the tree changes; the bytes are the same in both passes, so any
        // difference comes from the version.
        tree.GetNode(0).m_Version = (uint16_t)version;
        MuscleBlobOwner safe;
        safe.constant = safe.alloc.Construct<ClipMuscleConstant>();
        MemoryCacheReader sourceBytes(longer);
        SafeBinaryRead transfer;
        transfer.SetUserData(static_cast<memory::Allocator*>(&safe.alloc));
        transfer.Init(tree.Root(), 0, (int)longer.size(), kNoTransferInstructionFlags, kMemDefault)
            .InitRead(sourceBytes, 0, longer.size());
        transfer.Transfer(*safe.constant, "Base");
        transfer.GetCachedReader().End();
        EXPECT_EQ(1, safe.constant->m_IndexArray[0]);
        EXPECT_EQ(0, safe.constant->m_IndexArray[154]);
        EXPECT_TRUE(safe.constant->m_LoopBlend);
        // Stored as false: version 2 keeps that, version 1 takes true from m_LoopBlend.
        EXPECT_EQ(version == 1, safe.constant->m_LoopTime) << version;
        EXPECT_TRUE(safe.constant->m_HeightFromFeet);
    }

    // A shorter stored array leaves the rest at their values.
    dynamic_array<uint8_t> shorter = bytes;
    const size_t at = 1012 + 144 + 16 + 36 + 8 + 24;
    const uint32_t hundred = 100;
    std::memcpy(shorter.data() + at, &hundred, 4);
    // Cuts out entries 100 to 154, 55 x 4 = 220 bytes, so the data agrees with the new count and
    // the following fields close up.
    shorter.erase(shorter.begin() + at + 4 + 400, shorter.begin() + at + 4 + 620);
    MuscleBlobOwner partial;
    partial.constant = partial.alloc.Construct<ClipMuscleConstant>();
    ReadWith(partial.alloc, shorter, *partial.constant);
    EXPECT_EQ(1, partial.constant->m_IndexArray[0]);
    // Never stored, so it keeps the -1 from construction instead of the 0 that source had.
    EXPECT_EQ(-1, partial.constant->m_IndexArray[154]);
    // Last of the stored fields; reading it right shows that the reader stayed in step after the
    // shorter array.
    EXPECT_TRUE(partial.constant->m_HeightFromFeet);
}
