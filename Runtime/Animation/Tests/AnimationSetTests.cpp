/*
 * Checks the animation set's own storage and the functions that move values between clips, value
 * arrays and skeleton poses. Most tests allocate from a CountingAllocator, build small inputs by
 * hand and compare exact results, with a tolerance where sines are involved. The value transfer
 * tests for clips share Values, whose index tables map two slots of each kind onto a layout of 15
 * curves. The tests at the end use real AnimationClip objects, because the size of a clip's memory
 * depends on its compiled data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Tests/ClipFixture.h"
#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"

using namespace kinetra;
using namespace kinetra::animation;
using math::_float4;
using math::trsX;

namespace
{
/// Two values of each kind: positions, rotations, scales, floats, integers and bools.
struct Values
{
    // Declared first so that it outlives the other members; the destructor returns the arrays to
    // it.
    test::CountingAllocator alloc;
    ValueArrayConstant* constant;
    ValueArray* defaults;
    ValueArray* values;
    ValueArrayMask* mask;
    // Each entry is a slot's first curve, or -1 for an unbound slot. Position 1 reads curves 0 to
    // 2, quaternion 0 curves 3 to 6, scale 1 curves 10 to 12, float 0 curve 13 and integer 0 curve
    // 14. Both rotations have an Euler index of 7, but rotation 0 also has a quaternion, which
    // takes precedence.
    std::vector<int16_t> position{-1, 0}, quaternion{3, -1}, euler{7, 7}, order{0, 5}, scale{-1, 10},
        floats{13, -1}, ints{14, -1};
    // Each value is 100 plus its index, so a result shows which entry was read.
    int32_t remap[8] = {100, 101, 102, 103, 104, 105, 106, 107};
    // Holds plain pointers into the vectors and remap above. Tests may change elements and the
    // bindings see it, but resizing a vector or copying the struct would leave these pointers
    // aimed at the wrong storage.
    ClipBindings bindings;

    Values()
    {
        const uint32_t types[] = {kValuePosition, kValuePosition, kValueQuaternion, kValueQuaternion, kValueScale,
                                  kValueScale,    kValueFloat,    kValueFloat,      kValueInt,        kValueInt,
                                  kValueBool,     kValueBool};
        constant = CreateValueArrayConstant(types, 12, alloc);
        defaults = CreateValueArray(constant, alloc);
        values = CreateValueArray(constant, alloc);
        mask = CreateValueArrayMask(constant, alloc);
        for (uint32_t i = 0; i < 2; ++i)
        {
            // The w of -4 tells a copied default from a value read from curves, which gets w 0.
            defaults->m_PositionValues[i] = _float4(-1, -2, -3, -4);
            defaults->m_QuaternionValues[i] = _float4(0, 0, 0, 1);
            defaults->m_ScaleValues[i] = _float4(5, 5, 5, 5);
            defaults->m_FloatValues[i] = -7;
            defaults->m_IntValues[i] = -9;
            // Set in the values and not in the defaults, so a transfer that touched the bools
            // would show.
            values->m_BoolValues[i] = true;
        }
        bindings = {position.data(), quaternion.data(), euler.data(), order.data(), scale.data(), floats.data(),
                    ints.data(), remap};
    }
    ~Values()
    {
        DestroyValueArrayMask(mask, alloc);
        DestroyValueArray(values, alloc);
        DestroyValueArray(defaults, alloc);
        DestroyValueArrayConstant(constant, alloc);
    }
};
} // namespace

// The same angles give different quaternions in different orders. With y and z at 90 degrees,
// order 0 gives an x of -0.5 and order 5 an x of 0.5.
TEST(KinetraEuler, OrdersFollowTheTable)
{
    // Radians per degree, since eulerToQuat takes radians.
    const float k = 0.017453292f;
    ExpectNear4(_float4(0.70710678f, 0, 0, 0.70710678f), math::eulerToQuat(_float4(90, 0, 0, 0) * k, 0));
    ExpectNear4(_float4(-0.5f, 0.5f, 0.5f, 0.5f), math::eulerToQuat(_float4(0, 90, 90, 0) * k, 0));
    ExpectNear4(_float4(0.5f, 0.5f, 0.5f, 0.5f), math::eulerToQuat(_float4(0, 90, 90, 0) * k, 5));
    // Every order is the product of its axis rotations, the first listed applied first.
    const _float4 e(0.3f, 0.5f, 0.7f, 0);
    // Quaternions use half angles: 0.3, 0.5 and 0.7 become 0.15, 0.25 and 0.35.
    const _float4 qx(std::sin(0.15f), 0, 0, std::cos(0.15f)), qy(0, std::sin(0.25f), 0, std::cos(0.25f)),
        qz(0, 0, std::sin(0.35f), std::cos(0.35f));
    // The subscript is the order number. The rightmost factor is applied first, so order 0 turns
    // about x, then y, then z, and order 5 goes z, y, x.
    const _float4 products[6] = {
        math::quatMul(qz, math::quatMul(qy, qx)), math::quatMul(qy, math::quatMul(qz, qx)),
        math::quatMul(qx, math::quatMul(qz, qy)), math::quatMul(qz, math::quatMul(qx, qy)),
        math::quatMul(qy, math::quatMul(qx, qz)), math::quatMul(qx, math::quatMul(qy, qz))};
    for (int order = 0; order < 6; ++order)
        ExpectNear4(products[order], math::eulerToQuat(e, order), 2e-3f); // the polynomial sine
}

// Destroying a set frees its masks, index arrays and value constant, and accepts any of them being
// null. Remap tables are not its property.
TEST(KinetraAnimationSet, CreateSetsTheDefaultsAndDestroyFreesWhatTheSetOwns)
{
    test::CountingAllocator alloc;
    AnimationSet* empty = CreateAnimationSet(0, 0, 0, alloc);
    // With all counts at zero the set itself is the one block; the arrays stay null.
    EXPECT_EQ(1, alloc.allocations);
    EXPECT_TRUE(empty->m_ClipConstant == nullptr && empty->m_ParameterBindingIndex == nullptr &&
                empty->m_LayerValuesMask == nullptr && empty->m_ValuesConstant == nullptr);
    EXPECT_EQ(-1, empty->m_GravityWeightIndex);
    EXPECT_EQ(-1, empty->m_IntegerRemapStride);
    EXPECT_FALSE(empty->m_HasMotionCurves);
    DestroyAnimationSet(empty, alloc);
    DestroyAnimationSet(nullptr, alloc);

    // Two clips, three layers and four parameters.
    AnimationSet* set = CreateAnimationSet(2, 3, 4, alloc);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(-1, set->m_ParameterBindingIndex[i]);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, set->m_LayerValuesMask[i]);
    EXPECT_EQ(nullptr, set->m_ClipConstant[1].m_Clip);
    EXPECT_EQ(0u, set->m_ClipConstant[1].m_OptimizedCurveCount);
    // what the binding code fills: masks, index arrays, the value constant; the remap table stays the clip's
    set->m_ValuesConstant = CreateValueArrayConstant(kValueFloat, 2, alloc);
    set->m_LayerValuesMask[1] = CreateValueArrayMask(set->m_ValuesConstant, alloc);
    // Lives on the stack, so DestroyAnimationSet must not hand it to the allocator.
    int32_t remap[2] = {1, 2};
    set->m_ClipConstant[0].m_Bindings.m_FloatIndex = alloc.AllocateArray<int16_t>(2, 2);
    set->m_ClipConstant[0].m_Bindings.m_PositionIndex = alloc.AllocateArray<int16_t>(1, 2);
    set->m_ClipConstant[1].m_Bindings.m_IntIndex = alloc.AllocateArray<int16_t>(3, 2);
    set->m_ClipConstant[1].m_Bindings.m_IntegerRemap = remap;
    DestroyAnimationSet(set, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

// The entries have no clip at all, so there is nothing to evaluate and no memory is made for them,
// in either mode.
TEST(KinetraAnimationSet, MemoriesForClipsWithoutCompiledDataAreNull)
{
    test::CountingAllocator alloc;
    AnimationSet* set = CreateAnimationSet(3, 1, 0, alloc);
    // A curve count alone must not produce a memory when the entry has no clip.
    set->m_ClipConstant[1].m_OptimizedCurveCount = 12;
    for (bool optimised : {false, true})
    {
        AnimationSetMemory* memory = CreateAnimationSetMemory(set, optimised, alloc);
        EXPECT_EQ(3u, memory->m_ClipCount);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(nullptr, memory->m_ClipMemory[i]);
        // The shared output is created even when no clip needs it, so callers find an object whose
        // value pointer is null.
        ASSERT_NE(nullptr, memory->m_ClipOutput);
        EXPECT_EQ(nullptr, memory->m_ClipOutput->m_Values) << "a clip output of 0 values";
        DestroyAnimationSetMemory(memory, alloc);
    }
    DestroyAnimationSetMemory(nullptr, alloc);
    DestroyAnimationSet(set, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraAnimationSet, NodeStatesHoldWhatTheirFlagsAskForAndCopyIntoEachOther)
{
    Values v;
    test::CountingAllocator& alloc = v.alloc;
    // The first flag asks for a motion output. The second asks for a human pose and brings a
    // motion output with it. With the second set, the third decides about the base pose: false
    // creates it, true leaves it out.
    AnimationNodeState* generic = CreateAnimationNodeState(v.constant, false, false, true, alloc);
    EXPECT_TRUE(generic->m_MotionOutput == nullptr && generic->m_HumanPose == nullptr &&
                generic->m_HumanPoseBase == nullptr);
    AnimationNodeState* root = CreateAnimationNodeState(v.constant, true, false, true, alloc);
    ASSERT_NE(nullptr, root->m_MotionOutput);
    EXPECT_EQ(0u, (uintptr_t)root->m_MotionOutput % 16);
    // A new motion output starts with an identity rotation, not with zeros.
    ExpectNear4(_float4(0, 0, 0, 1), root->m_MotionOutput->m_TargetX.q, 0);
    EXPECT_EQ(0.0f, root->m_MotionOutput->m_GravityWeight);
    AnimationNodeState* human = CreateAnimationNodeState(v.constant, false, true, false, alloc);
    AnimationNodeState* other = CreateAnimationNodeState(v.constant, false, true, false, alloc);
    ASSERT_TRUE(human->m_MotionOutput != nullptr && human->m_HumanPose != nullptr && human->m_HumanPoseBase != nullptr);
    AnimationNodeState* massCentre = CreateAnimationNodeState(v.constant, false, true, true, alloc);
    EXPECT_EQ(nullptr, massCentre->m_HumanPoseBase);

    // One distinct number goes into each part of the state, at an index other than 0, so a part
    // that was not copied would be noticed.
    human->m_Values->m_FloatValues[1] = 4.5f;
    human->m_ValuesMask->m_FloatValues[1] = true;
    human->m_HumanPose->m_DoFArray[3] = 0.25f;
    human->m_HumanPoseBase->m_DoFArray[3] = 0.5f;
    human->m_MotionOutput->m_Velocity = _float4(1, 2, 3, 0);
    // Both states were created with the same flags, so each part of the source has a counterpart
    // in the target.
    CopyAnimationNodeState(human, other, false, true, human::FullBodyMask());
    EXPECT_EQ(4.5f, other->m_Values->m_FloatValues[1]);
    EXPECT_TRUE(other->m_ValuesMask->m_FloatValues[1]);
    EXPECT_EQ(0.25f, other->m_HumanPose->m_DoFArray[3]);
    EXPECT_EQ(0.5f, other->m_HumanPoseBase->m_DoFArray[3]);
    EXPECT_EQ(2.0f, other->m_MotionOutput->m_Velocity.y);

    for (AnimationNodeState* s : {generic, root, human, other, massCentre})
        DestroyAnimationNodeState(s, alloc);
    DestroyAnimationNodeState(nullptr, alloc);
}

// Bound slots are read from the curves and unbound ones take the default. The last argument only
// decides what the mask says about unbound slots; their values are the defaults either way.
TEST(KinetraValueTransfer, ValuesFromClipReadsBoundCurvesAndDefaultsTheRest)
{
    Values v;
    // curves: 3-6 a quaternion, 7-9 Euler degrees, 10-12 a scale, 13 a float, 14 an integer index
    float curves[15] = {0, 0, 0, 0, 0, 1.5f, 0, 0, 90, 90, 2, 3, 4, 6.5f, 3.7f};
    // Points at the array above, so the later edits to curves reach the next ValuesFromClip call
    // without a new output.
    ClipOutput output = {curves};
    animation::Clip* clip = test::MakeTestClip(0, 0, 15, v.alloc);
    ClipMuscleConstant& constant = *CreateClipMuscleConstant(clip, v.alloc);
    // Set to false beforehand to prove that the transfer leaves the bool part of the mask alone.
    v.mask->m_BoolValues[0] = false;
    for (bool unbound : {false, true})
    {
        ValuesFromClip(*v.defaults, constant, output, v.bindings, 4, *v.values, *v.mask, unbound);
        ExpectNear4(_float4(-1, -2, -3, -4), v.values->m_PositionValues[0], 0);
        ExpectNear4(_float4(0, 0, 0, 0), v.values->m_PositionValues[1], 0);
        // The stored quaternion is passed on without being normalized; its length here is 1.5.
        ExpectNear4(_float4(0, 0, 1.5f, 0), v.values->m_QuaternionValues[0], 0); // as stored, over the Euler
        ExpectNear4(_float4(0.5f, 0.5f, 0.5f, 0.5f), v.values->m_QuaternionValues[1], 2e-4f); // order 5
        ExpectNear4(_float4(5, 5, 5, 5), v.values->m_ScaleValues[0], 0);
        // A scale read from curves gets w 1, while a position gets w 0.
        ExpectNear4(_float4(2, 3, 4, 1), v.values->m_ScaleValues[1], 0);
        EXPECT_EQ(6.5f, v.values->m_FloatValues[0]);
        EXPECT_EQ(-7.0f, v.values->m_FloatValues[1]);
        // The curve holds 3.7, which truncates to index 3. With a stride of 4 that is byte 12 of
        // the remap table, entry 3, value 103. Rounding would give 104.
        EXPECT_EQ(103, v.values->m_IntValues[0]) << "byte 12: truncated, not rounded";
        EXPECT_EQ(-9, v.values->m_IntValues[1]);
        EXPECT_TRUE(v.values->m_BoolValues[0] && v.values->m_BoolValues[1]) << "bools untouched";
        EXPECT_FALSE(v.mask->m_BoolValues[0]);
        EXPECT_TRUE(v.mask->m_PositionValues[1] && v.mask->m_QuaternionValues[0] && v.mask->m_QuaternionValues[1] &&
                    v.mask->m_ScaleValues[1] && v.mask->m_FloatValues[0] && v.mask->m_IntValues[0]);
        // These slots have no curve, so their mask bits follow the unbound argument and change
        // between the two passes.
        for (bool unboundEntry : {v.mask->m_PositionValues[0], v.mask->m_ScaleValues[0], v.mask->m_FloatValues[1],
                                  v.mask->m_IntValues[1]})
            EXPECT_EQ(unbound, unboundEntry);
    }
    // Euler (90, 0, 0) in order 0.
    curves[8] = 0;
    curves[9] = 0;
    curves[7] = 90;
    // Without the quaternion, slot 0 falls back on its Euler curves 7 to 9.
    v.quaternion[0] = -1;
    v.euler[0] = 7;
    ValuesFromClip(*v.defaults, constant, output, v.bindings, 4, *v.values, *v.mask, false);
    ExpectNear4(_float4(0.70710678f, 0, 0, 0.70710678f), v.values->m_QuaternionValues[0], 2e-4f);
    // The muscle constant does not free its clip, so the clip is destroyed separately afterwards.
    DestroyClipMuscleConstant(&constant, v.alloc);
    DestroyClip(clip, v.alloc);
}

// Start and stop values are built per slot from the clip's per-curve deltas, using the same index
// tables as ValuesFromClip. Without a reference pose the start doubles as the reference.
TEST(KinetraValueTransfer, DeltasFromClipGiveStartStopAndReference)
{
    Values v;
    test::CountingAllocator& alloc = v.alloc;
    animation::Clip* clip = test::MakeTestClip(0, 0, 15, alloc);
    ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, alloc);
    for (uint32_t i = 0; i < 15; ++i)
    {
        // Curve i starts at i and stops at 100 + i, so each expected number names the curve it
        // came from.
        constant->m_ValueArrayDelta[i].m_Start = (float)i;
        constant->m_ValueArrayDelta[i].m_Stop = 100.0f + (float)i;
    }
    constant->m_ValueArrayDelta[7].m_Start = 90; // Euler x start 90 degrees
    SetValueMask(v.mask, true);
    v.mask->m_FloatValues[0] = false;
    ValueArray* starts = CreateValueArray(v.constant, alloc);
    ValueArray* stops = CreateValueArray(v.constant, alloc);
    ValueArray* references = CreateValueArray(v.constant, alloc);
    // A marker that must survive the first call, because slots outside the mask are not written.
    starts->m_FloatValues[0] = -3;
    v.quaternion[1] = -1;
    // Order 0 replaces the fixture's 5, matching the order given to eulerToQuat in the expected
    // values.
    v.order[1] = 0;

    DeltasFromClip(*constant, v.bindings, *v.mask, *starts, *stops, *references);
    ExpectNear4(_float4(0, 1, 2, 0), starts->m_PositionValues[1], 0);
    ExpectNear4(_float4(100, 101, 102, 0), stops->m_PositionValues[1], 0);
    ExpectNear4(starts->m_PositionValues[1], references->m_PositionValues[1], 0); // no reference pose: the start
    ExpectNear4(_float4(3, 4, 5, 6), starts->m_QuaternionValues[0], 0);
    ExpectNear4(_float4(103, 104, 105, 106), stops->m_QuaternionValues[0], 0);
    ExpectNear4(_float4(10, 11, 12, 1), starts->m_ScaleValues[1], 0);
    EXPECT_EQ(-3.0f, starts->m_FloatValues[0]) << "masked out";
    // an Euler-only rotation becomes a quaternion in the binding's order
    ExpectNear4(math::eulerToQuat(_float4(90, 8, 9, 0) * 0.017453292f, 0), starts->m_QuaternionValues[1], 0);
    ExpectNear4(math::eulerToQuat(_float4(107, 108, 109, 0) * 0.017453292f, 0), stops->m_QuaternionValues[1], 0);
    ExpectNear4(starts->m_QuaternionValues[1], references->m_QuaternionValues[1], 0);

    // Curve i gets the reference value -i, which cannot be confused with the starts.
    constant->m_ValueArrayReferencePose = alloc.AllocateArray<float>(15, 4);
    constant->m_ValueArrayReferencePoseCount = 15;
    for (uint32_t i = 0; i < 15; ++i)
        constant->m_ValueArrayReferencePose[i] = -(float)i;
    // Unmasked for the second call, so the marker -3 is now replaced by curve 13's start of 13.
    v.mask->m_FloatValues[0] = true;
    DeltasFromClip(*constant, v.bindings, *v.mask, *starts, *stops, *references);
    ExpectNear4(_float4(0, -1, -2, 0), references->m_PositionValues[1], 0);
    ExpectNear4(_float4(-10, -11, -12, 1), references->m_ScaleValues[1], 0);
    EXPECT_EQ(-13.0f, references->m_FloatValues[0]);
    EXPECT_EQ(13.0f, starts->m_FloatValues[0]);
    EXPECT_EQ(113.0f, stops->m_FloatValues[0]);

    for (ValueArray* a : {starts, stops, references})
        DestroyValueArray(a, alloc);
    DestroyClipMuscleConstant(constant, alloc);
    DestroyClip(clip, alloc);
}

// Both directions walk from a start node up through the parents and end before the stop node.
// Channels without a mapped value take the default pose when the pose is written.
TEST(KinetraValueTransfer, SkeletonPosesMoveThroughTheNodeMap)
{
    test::CountingAllocator alloc;
    // a chain 0 <- 1 <- 2 <- 3
    skeleton::Skeleton* chain = skeleton::CreateSkeleton(4, 0, alloc);
    // Node 0 gets parent -1, which makes it the root.
    for (int i = 0; i < 4; ++i)
        chain->m_Node[i].m_ParentId = i - 1;
    skeleton::SkeletonPose* defaults = skeleton::CreateSkeletonPose<trsX>(chain, alloc);
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose<trsX>(chain, alloc);
    for (int i = 0; i < 4; ++i)
        defaults->m_X[i] = trsX(_float4((float)i, 0, 0, 0), math::quatIdentity(), _float4(1, 1, 1, 1));
    const uint32_t none = 0xFFFFFFFFu;
    // Each row gives a node's value indices for translation, rotation and scale. Nodes 1, 2 and 3
    // each map a single channel, to the second value of its kind.
    const SkeletonTQSMap map[4] = {{0, 0, 0}, {1, none, none}, {none, 1, none}, {none, none, 1}};
    const int32_t indexMap[4] = {0, 1, 2, 3};
    const uint32_t types[] = {kValuePosition, kValuePosition, kValueQuaternion, kValueQuaternion, kValueScale,
                              kValueScale};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 6, alloc);
    ValueArray* values = CreateValueArray(constant, alloc);
    values->m_PositionValues[1] = _float4(7, 7, 7, 0);
    values->m_QuaternionValues[1] = _float4(0, 1, 0, 0);
    values->m_ScaleValues[1] = _float4(2, 2, 2, 2);

    SkeletonPoseFromValue(*chain, *defaults, *values, map, indexMap, *pose, 3, 3);
    ExpectNear4(_float4(0, 0, 0, 0), pose->m_X[3].t, 0); // node = stop node changes nothing
    // Writes nodes 3, 2 and 1. Node 1 takes its translation from the values, while node 2 keeps
    // its default translation of 2 and takes the rotation.
    SkeletonPoseFromValue(*chain, *defaults, *values, map, indexMap, *pose, 3, 0);
    ExpectNear4(_float4(0, 0, 0, 0), pose->m_X[0].t, 0); // the stop node itself is not written
    ExpectNear4(_float4(7, 7, 7, 0), pose->m_X[1].t, 0);
    ExpectNear4(_float4(2, 0, 0, 0), pose->m_X[2].t, 0);
    ExpectNear4(_float4(0, 1, 0, 0), pose->m_X[2].q, 0);
    ExpectNear4(_float4(3, 0, 0, 0), pose->m_X[3].t, 0);
    ExpectNear4(_float4(2, 2, 2, 2), pose->m_X[3].s, 0);

    ValueArray* back = CreateValueArray(constant, alloc);
    // Visits nodes 3 and 2 only. Position 1 belongs to node 1, the stop, and so keeps its initial
    // zero.
    ValueFromSkeletonPose(*chain, *pose, map, indexMap, *back, 3, 1);
    ExpectNear4(_float4(0, 0, 0, 0), back->m_PositionValues[1], 0); // node 1 is the stop
    ExpectNear4(_float4(0, 1, 0, 0), back->m_QuaternionValues[1], 0);
    ExpectNear4(_float4(2, 2, 2, 2), back->m_ScaleValues[1], 0);
    // This overload takes neither an index map nor a range and covers the whole skeleton, so node
    // 1's translation now arrives.
    ValueFromSkeletonPose(*chain, *defaults, map, *back);
    ExpectNear4(_float4(1, 0, 0, 0), back->m_PositionValues[1], 0);
    ExpectNear4(_float4(0, 0, 0, 1), back->m_QuaternionValues[1], 0);
    ExpectNear4(_float4(0, 0, 0, 0), back->m_PositionValues[0], 0);

    DestroyValueArray(back, alloc);
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(constant, alloc);
    skeleton::DestroySkeletonPose(pose, alloc);
    skeleton::DestroySkeletonPose(defaults, alloc);
    skeleton::DestroySkeleton(chain, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{
// Adds clip objects to the set tests. The compiled data goes into each clip's own allocator, so
// the CountingAllocator in the test sees only the set and its memories.
class KinetraAnimationSetClips : public GameObjectTest
{
protected:
    /// A clip object whose compiled constant holds curves constant curves.
    AnimationClip& CompiledClip(uint32_t curves)
    {
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        memory::ChainedAllocator& alloc = clip.GetClipAllocator();
        animation::Clip* compiled = CreateClipSimple(alloc);
        CreateConstantClip(compiled->m_ConstantClip, curves, alloc);
        clip.GetMuscleClip() = CreateClipMuscleConstant(compiled, alloc);
        clip.SetMuscleClipSize(4096);
        return clip;
    }
};
} // namespace

// The flag picks the size of each clip's memory: false takes all compiled curves, true takes
// m_OptimizedCurveCount. For clip 0 that is 6 against 2, for clip 2 it is 9 against 4.
TEST_F(KinetraAnimationSetClips, MemoriesAreSizedByTheOptimisedOrTheWholeCurveCount)
{
    test::CountingAllocator alloc;
    AnimationSet* set = CreateAnimationSet(3, 0, 0, alloc);
    set->m_ClipConstant[0].m_Clip = &CompiledClip(6);
    set->m_ClipConstant[0].m_OptimizedCurveCount = 2;
    // Differs from a null clip: the object exists but has no compiled constant, and it must get a
    // null memory as well.
    set->m_ClipConstant[1].m_Clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID); // nothing compiled
    set->m_ClipConstant[2].m_Clip = &CompiledClip(9);
    set->m_ClipConstant[2].m_OptimizedCurveCount = 4;

    AnimationSetMemory* whole = CreateAnimationSetMemory(set, false, alloc);
    ASSERT_NE(nullptr, whole->m_ClipMemory[0]);
    EXPECT_EQ(6u, whole->m_ClipMemory[0]->m_ConstantClipValueCount);
    EXPECT_EQ(nullptr, whole->m_ClipMemory[1]);
    EXPECT_EQ(9u, whole->m_ClipMemory[2]->m_ConstantClipValueCount);
    DestroyAnimationSetMemory(whole, alloc);

    AnimationSetMemory* optimised = CreateAnimationSetMemory(set, true, alloc);
    EXPECT_EQ(2u, optimised->m_ClipMemory[0]->m_ConstantClipValueCount);
    EXPECT_EQ(4u, optimised->m_ClipMemory[2]->m_ConstantClipValueCount);
    // the shared output holds the largest count: 4 values
    const ClipInput input = {0};
    // Clip 2 has nine curves, but its memory and the output have room for four, so evaluation has
    // to stop at the count held in the memory.
    EvaluateClip(set->m_ClipConstant[2].m_Clip->GetRuntimeAsset()->m_Clip.Get(), &input, optimised->m_ClipMemory[2],
                 optimised->m_ClipOutput);
    DestroyAnimationSetMemory(optimised, alloc);
    // The set only refers to the clips and leaves them alone; they belong to the object fixture.
    DestroyAnimationSet(set, alloc);
    EXPECT_TRUE(alloc.live.empty());
}
