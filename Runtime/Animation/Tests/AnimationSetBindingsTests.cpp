/*
 * Builds animation clips from short curve lists, passes them to CreateAnimationSetBindings and
 * checks the merged binding lists, per-clip curve tables, value constant and layer masks that come
 * back. Clip compiles a curve list into a clip object, Controller supplies parameters and layers
 * where a test needs them, and Build stores the result in m_Bindings, which Entry and Value read.
 * m_Bindings holds one set at a time, so a set must be destroyed before Build runs again. Expected
 * curve numbers follow list order: a position or scale takes three curves, a quaternion four, a
 * float one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Tests/BoundClipFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

using namespace OrvelEngine::Animation;
using BoundClipFixture::Curve;
namespace bcf = BoundClipFixture;

namespace
{
class AnimationSetBindingsTest : public GameObjectTest
{
protected:
    // The set has to be destroyed before the check on m_Alloc, otherwise its own blocks would
    // count as leaks. This also works when a test has already destroyed its set and left
    // m_Bindings null.
    void TearDown() override
    {
        DestroyAnimationSetBindings(m_Bindings, m_Alloc);
        m_Bindings = nullptr;
        EXPECT_TRUE(m_Alloc.live.empty()) << m_Alloc.live.size() << " blocks left";
        m_ControllerAlloc.Reset();
        GameObjectTest::TearDown();
    }

    // Compiles the curves into a new clip object. Each curve is a binding, a flag that is true for
    // a constant curve, and the constant's values. lastMuscleCurve names a curve used by the
    // clip's index array; -1 names none.
    AnimationClip& Clip(const std::vector<Curve>& curves, int lastMuscleCurve = -1)
    {
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        bcf::Compile(clip, curves, 1.0f, lastMuscleCurve);
        return clip;
    }

    // Overwrites m_Bindings without freeing the old set, so a test that builds twice must call
    // DestroyAnimationSetBindings in between. Null clips may be in the list and keep their
    // position in it.
    AnimationSetBindings& Build(std::vector<AnimationClip*> clips, const kinetra::animation::ControllerConstant* controller = nullptr)
    {
        dynamic_array<AnimationClip*> list(kMemDynamicArray);
        for (AnimationClip* clip : clips)
            list.push_back(clip);
        // The overload without a controller is a case of its own: it yields one layer with a null
        // mask and no parameter map.
        m_Bindings = controller != nullptr ? CreateAnimationSetBindings(controller, list, m_Alloc)
                                           : CreateAnimationSetBindings(list, m_Alloc);
        return *m_Bindings;
    }

    /// A controller with one float parameter "Lift" (and "Other" before it) and
    /// one layer per mask; an empty mask is no mask at all.
    const kinetra::animation::ControllerConstant* Controller(
        const std::vector<std::vector<kinetra::skeleton::SkeletonMaskElement> >& masks)
    {
        using namespace kinetra;
        const uint32_t types[] = {kValueFloat, kValueFloat};
        ValueArrayConstant* values = CreateValueArrayConstant(types, 2, m_ControllerAlloc);
        values->m_ValueArray[0].m_ID = processCRC32("Other");
        values->m_ValueArray[1].m_ID = processCRC32("Lift");
        // "Lift" is the second float, so its index among the floats is 1.
        values->m_ValueArray[1].m_Index = 1;
        ValueArray* defaults = CreateValueArray(values, m_ControllerAlloc);
        std::vector<animation::LayerConstant*> layers;
        for (const auto& elements : masks)
        {
            animation::LayerConstant* layer = animation::CreateLayerConstant(0, 0, m_ControllerAlloc);
            if (!elements.empty())
                layer->m_SkeletonMask =
                    skeleton::CreateSkeletonMask((uint32_t)elements.size(), elements.data(), m_ControllerAlloc);
            layers.push_back(layer);
        }
        // All parts of the controller come from m_ControllerAlloc and are released together by its
        // Reset in TearDown, so nothing here is destroyed singly.
        return animation::CreateControllerConstant((uint32_t)layers.size(), layers.data(), 0, nullptr, values, defaults,
                                                   m_ControllerAlloc);
    }

    // Entries keep the order of the list given to Build, so i is also the clip's position there.
    const kinetra::animation::AnimationSet::Clip& Entry(size_t i) const { return m_Bindings->animationSet->m_ClipConstant[i]; }
    const kinetra::ValueConstant& Value(size_t i) const { return m_Bindings->animationSet->m_ValuesConstant->m_ValueArray[i]; }

    // Receives the set's blocks alone. The controller has its own allocator, so a block still live
    // here after the destroy belongs to a set.
    kinetra::test::CountingAllocator m_Alloc;
    kinetra::memory::ChainedAllocator m_ControllerAlloc{4096};
    AnimationSetBindings* m_Bindings = nullptr;
};

kinetra::skeleton::SkeletonMaskElement MaskElement(uint32_t pathHash, float weight)
{
    kinetra::skeleton::SkeletonMaskElement element;
    element.m_PathHash = pathHash;
    element.m_Weight = weight;
    return element;
}

// Compares the bytes because == would call 0.0f and -0.0f equal, and the set treats them as
// different constants.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
}

// A path has one rotation slot whichever form a clip stores. The forms differ only in the per-clip
// tables, where a clip fills either the quaternion or the Euler index and leaves the other at -1.
TEST_F(AnimationSetBindingsTest, AQuaternionAndAnEulerRotationOfOnePathShareOneSlot)
{
    AnimationClip& a = Clip({{bcf::Transform("Shoulder", 2), false, {}}});
    // This clip's curves are 0 to 2 for the position and 3 to 5 for the Euler angles, which have
    // rotation order 2.
    AnimationClip& b = Clip({{bcf::Transform("Shoulder", 1), false, {}}, {bcf::Transform("Shoulder", 4, 2), false, {}}});
    AnimationSetBindings& set = Build({&a, &b});

    ASSERT_EQ(2u, set.transformBindingsCount);
    EXPECT_EQ(2u, set.animatedTransformBindingsCount);
    // Map order: positions before rotations.
    EXPECT_EQ(1u, set.transformBindings[0].attribute);
    EXPECT_EQ(kinetra::processCRC32("Shoulder"), set.transformBindings[1].path);
    EXPECT_EQ(2u, set.transformBindings[1].attribute); // the first clip's form names the entry

    const kinetra::animation::ClipBindings& ta = Entry(0).m_Bindings;
    const kinetra::animation::ClipBindings& tb = Entry(1).m_Bindings;
    EXPECT_EQ(0, ta.m_QuaternionIndex[0]);
    EXPECT_EQ(-1, ta.m_EulerIndex[0]);
    EXPECT_EQ(-1, ta.m_PositionIndex[0]);
    EXPECT_EQ(-1, tb.m_QuaternionIndex[0]);
    EXPECT_EQ(3, tb.m_EulerIndex[0]); // after the position's three curves
    EXPECT_EQ(2, tb.m_RotationOrder[0]);
    // A clip without an Euler curve for the slot has order 0 there.
    EXPECT_EQ(0, ta.m_RotationOrder[0]);
    EXPECT_EQ(0, tb.m_PositionIndex[0]);

    // Value constant: one position and one rotation, each with the path as ID.
    const kinetra::ValueArrayConstant& values = *set.animationSet->m_ValuesConstant;
    ASSERT_EQ(2u, values.m_Count);
    EXPECT_EQ((uint32_t)kinetra::kValuePosition, Value(0).m_Type);
    EXPECT_EQ((uint32_t)kinetra::kValueQuaternion, Value(1).m_Type);
    // m_Index counts within one kind: the rotation is the second value but the first quaternion,
    // hence 0.
    EXPECT_EQ(0u, Value(1).m_Index);
    EXPECT_EQ(0u, Value(1).m_TypeID);
    EXPECT_EQ(4, set.animationSet->m_IntegerRemapStride);
}

// A transform binding goes to the constant part only if no clip animates it and every clip that
// has it stores the same bytes. One differing clip moves it to the animated part.
TEST_F(AnimationSetBindingsTest, ConstantTransformValuesAreConstantOnlyWhenEqualBytesInEveryClip)
{
    struct Case
    {
        const char* name;
        std::vector<float> inA;
        bool animatedInB;
        std::vector<float> inB;
        bool constant;
    };
    const Case cases[] = {
        {"animated in the other clip", {1, 1, 1}, true, {}, false},
        {"equal in both", {1, 1, 1}, false, {1, 1, 1}, true},
        {"different values", {1, 1, 1}, false, {1, 2, 1}, false},
        {"zero against negative zero", {0, 1, 1}, false, {-0.0f, 1, 1}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each clip also animates a position and holds one constant before the scale.
        AnimationClip& a = Clip({{bcf::Transform("Root", 1), false, {}},
                                 {bcf::Transform("Arm", 1), true, {5, 6, 7}},
                                 {bcf::Transform("Shoulder", 3), true, c.inA}});
        // Clip b lists its curves at other positions than clip a, so values must be matched by
        // binding and not by curve number. In the equal case Shoulder's scale starts at curve 6 in
        // a and at curve 3 in b.
        AnimationClip& b = c.animatedInB
                               ? Clip({{bcf::Transform("Shoulder", 3), false, {}}, {bcf::Transform("Arm", 1), true, {5, 6, 7}}})
                               : Clip({{bcf::Transform("Arm", 1), true, {5, 6, 7}}, {bcf::Transform("Shoulder", 3), true, c.inB}});
        // Root is missing from clip b and still counts as animated, since clip a animates it.
        AnimationSetBindings& set = Build({&a, &b});

        ASSERT_EQ(3u, set.transformBindingsCount);
        std::vector<uint32_t> order;
        for (uint64_t i = 0; i < set.transformBindingsCount; ++i)
            order.push_back(set.transformBindings[i].attribute);
        if (c.constant)
        {
            // Root's position animated; Arm's position and Shoulder's scale constant, in map order.
            EXPECT_EQ(1u, set.animatedTransformBindingsCount);
            EXPECT_EQ((std::vector<uint32_t>{1, 1, 3}), order);
            // Two constant bindings of three floats each, stored in the order of the bindings: Arm
            // at 0 to 2, Shoulder at 3 to 5.
            ASSERT_EQ(6u, set.constantValuesCount);
            const float expected[6] = {5, 6, 7, c.inA[0], c.inA[1], c.inA[2]};
            for (int i = 0; i < 6; ++i)
                EXPECT_TRUE(SameBits(expected[i], set.constantValues[i])) << i;
        }
        else
        {
            // The scale is animated: it precedes every constant binding.
            EXPECT_EQ(2u, set.animatedTransformBindingsCount);
            EXPECT_EQ((std::vector<uint32_t>{1, 3, 1}), order);
            EXPECT_EQ(kinetra::processCRC32("Arm"), set.transformBindings[2].path);
            // Only Arm's three values remain, because an animated binding contributes nothing to
            // constantValues.
            ASSERT_EQ(3u, set.constantValuesCount);
            EXPECT_EQ(5.0f, set.constantValues[0]);
        }
        // Each pass frees its set before the next Build replaces the pointer. Clearing it keeps
        // TearDown from destroying the last set a second time.
        DestroyAnimationSetBindings(m_Bindings, m_Alloc);
        m_Bindings = nullptr;
    }
}

// Bindings without a slot still use up curves in the clip. The muscle is curve 0 and the attribute
// 5 binding curve 1, so the float lands on curve 2 and the quaternion on curves 3 to 6.
TEST_F(AnimationSetBindingsTest, MusclesAndOddTransformAttributesTakeNoSlot)
{
    AnimationClip& clip = Clip({{bcf::Muscle(20), false, {}},
                                {bcf::Transform("Shoulder", 5), false, {}},
                                {bcf::Float("", 114, "m_Speed"), false, {}},
                                {bcf::Transform("Shoulder", 2), false, {}}});
    AnimationSetBindings& set = Build({&clip});
    EXPECT_EQ(1u, set.transformBindingsCount);
    EXPECT_EQ(2u, set.transformBindings[0].attribute);
    ASSERT_EQ(1u, set.genericBindingsCount);
    EXPECT_EQ(kinetra::processCRC32("m_Speed"), set.genericBindings[0].attribute);
    // One rotation and one float; the muscle and the attribute 5 binding add no value.
    EXPECT_EQ(2u, set.animationSet->m_ValuesConstant->m_Count);
    const kinetra::animation::ClipBindings& table = Entry(0).m_Bindings;
    EXPECT_EQ(2, table.m_FloatIndex[0]);      // after the muscle and the odd binding
    EXPECT_EQ(3, table.m_QuaternionIndex[0]); // after the odd binding's one curve
}

// A parameter is matched to a float binding by name hash and class together. Two bindings here are
// called "Lift", and just the one with class 95 may feed the parameter.
TEST_F(AnimationSetBindingsTest, ControllerFloatsFeedTheirParametersAndGravityWeightIsFound)
{
    AnimationClip& clip = Clip({{bcf::Float("", 95, "GravityWeight"), false, {}},
                                {bcf::Float("", 95, "Lift"), false, {}},
                                {bcf::Float("", 114, "Lift"), false, {}},
                                {bcf::PPtr("", 212, "m_Sprite"), false, {}}});
    AnimationSetBindings& set = Build({&clip}, Controller({{}}));

    ASSERT_EQ(3u, set.genericBindingsCount);
    ASSERT_EQ(1u, set.genericPPtrBindingsCount);
    const kinetra::animation::AnimationSet& kinetraSet = *set.animationSet;
    ASSERT_EQ(2u, kinetraSet.m_ParameterCount);
    // No curve is called "Other", so its parameter has no binding.
    EXPECT_EQ(-1, kinetraSet.m_ParameterBindingIndex[0]);
    // The class-95 "Lift" float, not the script field of the same name.
    const int32_t lift = kinetraSet.m_ParameterBindingIndex[1];
    // The value is an index into genericBindings, so the test must stop here on -1 before using it
    // as a subscript.
    ASSERT_NE(-1, lift);
    EXPECT_EQ(95, set.genericBindings[lift].classID);
    EXPECT_EQ(kinetra::processCRC32("Lift"), set.genericBindings[lift].attribute);
    ASSERT_NE(-1, kinetraSet.m_GravityWeightIndex);
    EXPECT_EQ(kinetra::CRCKey(kinetra::eGravityWeight), set.genericBindings[kinetraSet.m_GravityWeightIndex].attribute);
    // The object reference is an int value after the floats.
    EXPECT_EQ((uint32_t)kinetra::kValueInt, Value(3).m_Type);
    EXPECT_EQ(0u, Value(3).m_Index);
    // The three floats take curves 0 to 2, which puts the object reference on curve 3.
    EXPECT_EQ(3, Entry(0).m_Bindings.m_IntIndex[0]);

    // Without a gravity-weight float the index is -1; without a controller there is no map.
    DestroyAnimationSetBindings(m_Bindings, m_Alloc);
    AnimationClip& plain = Clip({{bcf::Float("", 95, "Lift"), false, {}}});
    AnimationSetBindings& other = Build({&plain});
    EXPECT_EQ(-1, other.animationSet->m_GravityWeightIndex);
    EXPECT_EQ(0u, other.animationSet->m_ParameterCount);
    EXPECT_EQ(1u, other.animationSet->m_LayerCount);
    EXPECT_EQ(nullptr, other.animationSet->m_LayerValuesMask[0]);
}

// The count is one past the last curve that has to be evaluated: a curve of a binding animated
// anywhere in the set, or one named by the clip's index array. Constants shared by the whole set
// behind that point are skipped.
TEST_F(AnimationSetBindingsTest, CurveCountToEvaluateStopsAfterTheLastAnimatedCurve)
{
    // Clip A: a 3-curve position animated, then a constant scale also constant
    // in clip C; clip B: a constant rotation that clip C animates.
    AnimationClip& a = Clip({{bcf::Transform("Root", 1), false, {}}, {bcf::Transform("Arm", 3), true, {1, 1, 1}}});
    AnimationClip& b = Clip({{bcf::Transform("Root", 1), false, {}}, {bcf::Transform("Leg", 2), true, {0, 0, 0, 1}}});
    AnimationClip& c = Clip({{bcf::Transform("Leg", 2), false, {}}, {bcf::Transform("Arm", 3), true, {1, 1, 1}}});
    // Its bindings cover six curves and would stop the count at 3 as in clip a, but the index
    // array reaches curve 9.
    AnimationClip& d = Clip({{bcf::Transform("Root", 1), false, {}}, {bcf::Transform("Arm", 3), true, {1, 1, 1}}}, 9);
    AnimationClip& empty = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    AnimationSetBindings& set = Build({&a, &b, &c, &d, &empty, nullptr});

    EXPECT_EQ(3u, Entry(0).m_OptimizedCurveCount);  // only its animated curves
    // Three position curves plus the four of Leg's rotation. The rotation is constant in this clip
    // but must still be evaluated because clip c animates it.
    EXPECT_EQ(7u, Entry(1).m_OptimizedCurveCount);  // its constant is animated elsewhere
    EXPECT_EQ(4u, Entry(2).m_OptimizedCurveCount);
    EXPECT_EQ(10u, Entry(3).m_OptimizedCurveCount); // its index array names curve 9
    EXPECT_EQ(0u, Entry(4).m_OptimizedCurveCount);  // nothing compiled: an empty entry
    EXPECT_EQ(&empty, Entry(4).m_Clip);
    EXPECT_EQ(nullptr, Entry(4).m_Bindings.m_PositionIndex);
    EXPECT_EQ(nullptr, Entry(5).m_Clip);
    // Empty and null clips keep their entries, so entry numbers still match the input list.
    EXPECT_EQ(6u, set.animationSet->m_ClipCount);
}

// Transforms pass a layer when their path hash is in the skeleton mask with positive weight.
// Naming a parent does not let its children through: layer 1 names "Shoulder" and still blocks
// "Shoulder/Arm". The float passes in every layer, while the object reference is blocked in both
// masked ones.
TEST_F(AnimationSetBindingsTest, LayerMasksLetThroughWhatTheSkeletonMaskNames)
{
    const uint32_t shoulder = kinetra::processCRC32("Shoulder");
    AnimationClip& clip = Clip({{bcf::Transform("Shoulder", 2), false, {}},
                                {bcf::Transform("Shoulder/Arm", 2), false, {}},
                                {bcf::Transform("", 1), false, {}},
                                {bcf::Float("Shoulder/Arm", 114, "m_Speed"), false, {}},
                                {bcf::PPtr("Shoulder/Arm", 212, "m_Sprite"), false, {}}});
    AnimationSetBindings& set =
        Build({&clip}, Controller({{}, {MaskElement(shoulder, 1.0f)}, {MaskElement(shoulder, 0.0f)}}));
    ASSERT_EQ(3u, set.animationSet->m_LayerCount);

    // Rotations in map order: by path hash.
    const bool shoulderFirst = shoulder < kinetra::processCRC32("Shoulder/Arm");
    const int shoulderRotation = shoulderFirst ? 0 : 1, armRotation = shoulderFirst ? 1 : 0;
    struct Case
    {
        int layer;
        bool shoulderIn, armIn, rootIn, floatIn, pptrIn;
    };
    const Case cases[] = {
        {0, true, true, true, true, true},
        // The root position has ID 0, which every element of positive weight lets through.
        {1, true, false, true, true, false},
        {2, false, false, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        const kinetra::ValueArrayMask* mask = set.animationSet->m_LayerValuesMask[c.layer];
        // With a controller, even the layer without a skeleton mask gets a value mask, one that
        // lets everything through.
        ASSERT_NE(nullptr, mask);
        EXPECT_EQ(c.shoulderIn, mask->m_QuaternionValues[shoulderRotation]);
        EXPECT_EQ(c.armIn, mask->m_QuaternionValues[armRotation]);
        EXPECT_EQ(c.rootIn, mask->m_PositionValues[0]);
        EXPECT_EQ(c.floatIn, mask->m_FloatValues[0]);
        EXPECT_EQ(c.pptrIn, mask->m_IntValues[0]);
    }
}

// References that resolve to no clip become null entries instead of being dropped, so later clips
// keep their numbers.
TEST_F(AnimationSetBindingsTest, ReferencesResolveToClipsAndANullControllerGivesNothing)
{
    AnimationClip& clip = Clip({{bcf::Transform("Shoulder", 2), false, {}}});
    dynamic_array<PPtr<AnimationClip> > references(kMemDynamicArray);
    references.push_back(PPtr<AnimationClip>(&clip));
    references.push_back(PPtr<AnimationClip>());
    // Unlike the empty reference before it, this one has an instance ID, but one that leads to no
    // clip.
    PPtr<AnimationClip> dangling;
    dangling.SetInstanceID(0x7FFFFF10);
    references.push_back(dangling);

    // The fixture's allocation check also covers this call: a null controller must leave nothing
    // allocated.
    EXPECT_EQ(nullptr, CreateAnimationSetBindings(nullptr, references, m_Alloc));
    m_Bindings = CreateAnimationSetBindings(Controller({{}}), references, m_Alloc);
    ASSERT_NE(nullptr, m_Bindings);
    EXPECT_EQ(3u, m_Bindings->animationSet->m_ClipCount);
    EXPECT_EQ(&clip, Entry(0).m_Clip);
    EXPECT_EQ(nullptr, Entry(1).m_Clip);
    EXPECT_EQ(nullptr, Entry(2).m_Clip);
    EXPECT_EQ(1u, m_Bindings->transformBindingsCount);
    // Destroying a null set is allowed; the fixture checks that nothing is left.
    DestroyAnimationSetBindings(nullptr, m_Alloc);
}

// A binding whose curves lie past the clip's end still gets its slot in the set, but the clip's
// table holds -1 for it, so no curve beyond the data is read.
TEST_F(AnimationSetBindingsTest, BindingsBeyondADamagedClipsCurvesStayUnbound)
{
    // The stored bindings name a position after the clip's four rotation curves.
    AnimationClip& clip = Clip({{bcf::Transform("Shoulder", 2), false, {}}});
    // Added after compiling, so the clip still has four curves, 0 to 3. The position would start
    // at curve 4 and the float would be curve 7.
    clip.GetBindingConstant().genericBindings.push_back(bcf::Transform("Extra", 1));
    clip.GetBindingConstant().genericBindings.push_back(bcf::Float("", 114, "m_Speed"));
    AnimationSetBindings& set = Build({&clip});
    EXPECT_EQ(2u, set.transformBindingsCount);
    const kinetra::animation::ClipBindings& table = Entry(0).m_Bindings;
    EXPECT_EQ(0, table.m_QuaternionIndex[0]);
    EXPECT_EQ(-1, table.m_PositionIndex[0]);
    EXPECT_EQ(-1, table.m_FloatIndex[0]);
}
