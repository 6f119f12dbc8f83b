/*
 * Follows animation curves from classification to a compiled clip. Adding a curve sorts it into
 * the streamed, dense or constant set; PrepareClipBuilder then totals the sets and fixes the
 * muscle indices, and BuildMuscleClip writes the clip and its bindings, so they must be called in
 * that order. Compiled curves are numbered streamed first, then dense, then constant, whatever
 * order they were added in, and bindings, muscle indices and sampled values share that order.
 * Further tests cover rejected input, object reference curves, empty builders and patching
 * settings into a finished clip.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Animation/kinetra/KinetraClipBuilder.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"

using namespace kinetra;
using namespace kinetra::animation;
using OrvelEngine::Animation::AnimationClipBindingConstant;
using OrvelEngine::Animation::GenericBinding;

namespace
{
// As a slope, infinity marks a stepped key, which holds its value instead of interpolating.
const float kInf = std::numeric_limits<float>::infinity();

// Keys are appended as given, without sorting, so callers must list them in ascending time.
AnimationCurve FloatCurve(std::initializer_list<KeyframeTpl<float> > keys)
{
    AnimationCurve curve;
    for (const KeyframeTpl<float>& key : keys)
        curve.GetArray().push_back(key);
    return curve;
}

KeyframeTpl<float> Key(float time, float value, float slope = 0.0f)
{
    KeyframeTpl<float> key(time, value);
    key.inSlope = key.outSlope = slope;
    return key;
}

/// A Vector3f curve from a to b over length seconds with matching slopes (1 key when length is 0).
AnimationCurveVec3 Line3(const Vector3f& a, const Vector3f& b, float length)
{
    AnimationCurveVec3 curve;
    KeyframeTpl<Vector3f> first(0.0f, a);
    if (length > 0.0f)
    {
        // With this slope at both ends the cubic is a straight line, so expected samples can be
        // worked out by hand. From 0 to 3 over 1 s the slope is 3, and the value at 0.5 s is 1.5.
        // The length test around it also keeps the division away from zero.
        const Vector3f slope = (b - a) / length;
        first.inSlope = first.outSlope = slope;
        KeyframeTpl<Vector3f> second(length, b);
        second.inSlope = second.outSlope = slope;
        curve.AddKey(first);
        curve.AddKey(second);
    }
    else
    {
        curve.AddKey(first);
    }
    return curve;
}

GenericBinding MuscleBinding(uint32_t attribute)
{
    // The path is left as the constructor sets it, since a muscle curve is identified by its
    // attribute, which is also its index in muscleIndexArray.
    GenericBinding binding;
    binding.classID = 95;
    binding.customType = 8;
    binding.attribute = attribute;
    return binding;
}

// The default class is one that generic curves may bind to; passing 4, the Transform, makes the
// builder refuse the curve.
GenericBinding FloatBinding(const char* path, uint32_t attribute, uint16_t classID = 23)
{
    GenericBinding binding;
    binding.path = kinetra::processCRC32(path);
    binding.classID = classID;
    binding.attribute = attribute;
    return binding;
}

float StreamFloat(const uint32_t* words, uint32_t i)
{
    float f;
    // The stream mixes integers and floats in 32-bit words, and memcpy reinterprets the bits
    // without breaking the aliasing rules.
    std::memcpy(&f, &words[i], 4);
    return f;
}
}

TEST(KinetraClipBuilderClassification, CurvesGoToThePartThatFitsThem)
{
    const float q = std::sqrt(0.5f);
    // The tolerance for a constant curve is 1e-6. As floats, 1.000001 lies about 9.5e-7 above 1
    // and passes, while 1.000002 lies about 2.0e-6 above and does not. A single key still counts
    // as moving if it has a slope, and NaN is not accepted as constant because comparisons with it
    // fail.
    struct Case
    {
        const char* name;
        AnimationCurve curve;
        // Turns a curve that would be dense into a streamed one; a constant curve stays constant.
        bool keepStreamed;
        ClipOptType expected;
    } cases[] = {
        {"no keys", AnimationCurve(), false, kClipOptNone},
        {"within 1e-6", FloatCurve({Key(0, 1.0f), Key(1, 1.000001f)}), false, kClipOptConstant},
        {"2e-6 off", FloatCurve({Key(0, 1.0f), Key(1, 1.000002f)}), false, kClipOptDense},
        {"one key slope 1", FloatCurve({Key(0, 1.0f, 1.0f)}), false, kClipOptDense},
        {"one key slope 1 kept streamed", FloatCurve({Key(0, 1.0f, 1.0f)}), true, kClipOptStreamed},
        {"one key infinite slope", FloatCurve({Key(0, 1.0f, kInf)}), false, kClipOptStreamed},
        {"NaN value", FloatCurve({Key(0, std::nanf("")), Key(1, std::nanf(""))}), false, kClipOptDense},
        {"one frame apart", FloatCurve({Key(0, 0.0f), Key(1.0f / 30.0f, 1.0f)}), false, kClipOptDense},
        {"0.02 s apart", FloatCurve({Key(0, 0.0f), Key(0.02f, 1.0f)}), false, kClipOptStreamed},
        {"later stepped key", FloatCurve({Key(0, 0.0f), Key(1, 1.0f, kInf)}), false, kClipOptStreamed},
        {"constant stays constant kept streamed", FloatCurve({Key(0, 3.0f)}), true, kClipOptConstant},
    };
    // At 30 samples per second a frame lasts about 0.0333 s. Keys exactly one frame apart can
    // still be dense, but keys 0.02 s apart would fall between samples and must be streamed.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ClassifyCurve(c.curve, 30.0f, c.keepStreamed)) << c.name;

    // A quaternion and its negation are the same rotation, so keys that differ in nothing but sign
    // must still count as constant.
    AnimationCurveQuat flipping;
    for (int i = 0; i < 4; ++i)
    {
        const float s = i % 2 == 0 ? 1.0f : -1.0f;
        flipping.AddKey(KeyframeTpl<Quaternionf>((float)i, Quaternionf(s * q, 0, 0, s * q)));
    }
    EXPECT_EQ(kClipOptConstant, ClassifyCurve(flipping, 30.0f, false));
    // A real change in one later key is enough to end that, so the check has to look beyond the
    // first pair.
    flipping.GetKey(2).value.y = 0.01f;
    EXPECT_EQ(kClipOptDense, ClassifyCurve(flipping, 30.0f, false));

    AnimationCurveVec3 still = Line3(Vector3f(1, 2, 3), Vector3f(1, 2, 3), 1.0f);
    EXPECT_EQ(kClipOptConstant, ClassifyCurve(still, 30.0f, false));
    still.GetKey(1).value.z += 2e-6f; // squared length 4e-12 is above 1e-12
    EXPECT_EQ(kClipOptDense, ClassifyCurve(still, 30.0f, false));
}

TEST(KinetraClipBuilder, OneCurveOfEachKindGivesBindingsAndIndicesInCompiledOrder)
{
    // The 0.02 s between the keys is shorter than a frame, which is what makes this curve
    // streamed.
    AnimationCurveVec3 streamed = Line3(Vector3f(0, 0, 0), Vector3f(1, 2, 3), 0.02f);
    AnimationCurveVec3 dense = Line3(Vector3f(0, 0, 0), Vector3f(3, 2, 1), 1.0f);
    AnimationCurveVec3 constant = Line3(Vector3f(7, 8, 9), Vector3f(7, 8, 9), 1.0f);
    AnimationCurve muscle = FloatCurve({Key(0, 0.0f, 0.5f), Key(1, 0.5f, 0.5f)});
    AnimationCurveVec3 euler = Line3(Vector3f(0, 0, 0), Vector3f(0, 90, 0), 1.0f);
    euler.m_RotationOrder = 4;

    KinetraClipBuilder builder;
    builder.startTime = 0.0f;
    builder.stopTime = 1.0f;
    // The constant curve is added before the Euler and muscle curves but compiles after them, so
    // the checks below would fail if insertion order were kept.
    AddPositionCurveToClipBuilder(streamed, "S", builder, false);
    AddPositionCurveToClipBuilder(dense, "D", builder, false);
    AddPositionCurveToClipBuilder(constant, "C", builder, false);
    AddEulerCurveToClipBuilder(euler, "D", builder, false);
    AddGenericCurveToClipBuilder(muscle, MuscleBinding(12), builder, false);
    ASSERT_TRUE(PrepareClipBuilder(builder));
    // A binding covers a whole property and a curve one float of it: four vectors and a muscle
    // give 5 bindings and 4 * 3 + 1 = 13 curves.
    EXPECT_EQ(5u, builder.totalBindingCount);
    EXPECT_EQ(13u, builder.totalCurveCount);
    EXPECT_EQ(3u, builder.curves[kClipOptStreamed].curveCount);
    // Keys are counted per float curve: three components with two keys each.
    EXPECT_EQ(6u, builder.curves[kClipOptStreamed].keyCount);
    EXPECT_EQ(7u, builder.curves[kClipOptDense].curveCount);
    // Dense positions (3..5), then the Euler curve (6..8), then the muscle curve.
    EXPECT_EQ(9, builder.muscleIndexArray[12]);
    // Muscles without a curve keep -1, so that index 0 can stand for a real curve.
    for (int i = 0; i < s_ClipMuscleCurveCount; ++i)
    {
        if (i != 12)
        {
            EXPECT_EQ(-1, builder.muscleIndexArray[i]);
        }
    }

    test::CountingAllocator alloc;
    AnimationClipBindingConstant bindings;
    ClipMuscleConstant* clip = BuildMuscleClip(builder, bindings, alloc);
    ASSERT_NE(nullptr, clip);
    ASSERT_EQ(5u, bindings.genericBindings.size());
    // The expected bindings in compiled order: streamed S, dense D position, D Euler and muscle,
    // then constant C. The two entries for D share a path and are told apart by their attribute.
    const uint32_t paths[] = {processCRC32("S"), processCRC32("D"), processCRC32("D"), 0, processCRC32("C")};
    const uint32_t attributes[] = {1, 1, 4, 12, 1};
    for (size_t i = 0; i < 5; ++i)
    {
        // The muscle entry is skipped because MuscleBinding sets no path.
        if (i != 3)
        {
            EXPECT_EQ(paths[i], bindings.genericBindings[i].path) << i;
        }
        EXPECT_EQ(attributes[i], bindings.genericBindings[i].attribute) << i;
    }
    EXPECT_EQ(4, bindings.genericBindings[0].classID);
    EXPECT_EQ(0, bindings.genericBindings[0].customType);
    EXPECT_EQ(14, bindings.genericBindings[2].customType);
    EXPECT_EQ(95, bindings.genericBindings[3].classID);
    // The compiled clip carries the prepared index on, so a muscle's value is found without
    // searching the bindings.
    EXPECT_EQ(9, clip->m_IndexArray[12]);

    const Clip& compiled = *clip->m_Clip;
    EXPECT_EQ(3u, compiled.m_StreamedClip.curveCount);
    EXPECT_EQ(7u, compiled.m_DenseClip.m_CurveCount);
    EXPECT_EQ(32, compiled.m_DenseClip.m_FrameCount);
    // A constant curve shrinks to one float per component, whatever its number of keys.
    ASSERT_EQ(3u, compiled.m_ConstantClip.dataSize);
    EXPECT_EQ(7.0f, compiled.m_ConstantClip.data[0]);
    EXPECT_EQ(9.0f, compiled.m_ConstantClip.data[2]);
    EXPECT_EQ(13u, GetClipCurveCount(&compiled));

    // Sampled through the runtime at 0.5 s: every curve where it belongs.
    ClipMemory* memory = CreateClipMemory(&compiled, alloc);
    ClipOutput* output = CreateClipOutput(&compiled, alloc);
    ClipInput input = {0.5f};
    // The three parts write into one flat array: streamed values at 0 to 2, dense at 3 to 9 and
    // constant at 10 to 12. At 0.5 s the muscle gives 0.5 * 0.5 = 0.25. The constant is compared
    // exactly because nothing interpolates it.
    EvaluateClip(&compiled, &input, memory, output);
    EXPECT_NEAR(3.0f, output->m_Values[2], 1e-5f);  // streamed, held after its last key
    EXPECT_NEAR(1.5f, output->m_Values[3], 1e-4f);  // dense x
    EXPECT_NEAR(45.0f, output->m_Values[7], 1e-3f); // Euler y
    EXPECT_NEAR(0.25f, output->m_Values[9], 1e-4f); // muscle
    EXPECT_EQ(8.0f, output->m_Values[11]);          // constant y
    DestroyClipOutput(output, alloc);
    DestroyClipMemory(memory, alloc);
}

TEST(KinetraClipBuilder, GenericTransformCurvesAndEmptyCurvesAddNothing)
{
    KinetraClipBuilder builder;
    AnimationCurve curve = FloatCurve({Key(0, 0.0f), Key(1, 1.0f)});
    {
        // The capture covers just this one call, so the count of one message belongs to the
        // refused Transform curve.
        LogCapture log;
        AddGenericCurveToClipBuilder(curve, FloatBinding("A", 1, 4), builder, false);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ(1, log.Count("Cannot bind generic curve on Transform component, only position, rotation and scale "
                               "curve are supported."));
        EXPECT_TRUE(log.AllModesAre(kLogModeWarning));
    }
    AnimationCurve empty;
    AddGenericCurveToClipBuilder(empty, FloatBinding("A", 1), builder, false);
    AnimationCurveVec3 emptyPosition;
    AddPositionCurveToClipBuilder(emptyPosition, "A", builder, false);
    dynamic_array<PPtrKeyframe> noKeys;
    AddPPtrCurveToClipBuilder(noKeys, FloatBinding("A", 9), builder);
    // This curve does have a key, so it is the Transform class alone that keeps it out.
    dynamic_array<PPtrKeyframe> transformKeys;
    transformKeys.push_back(PPtrKeyframe(0.0f, PPtr<Object>()));
    AddPPtrCurveToClipBuilder(transformKeys, FloatBinding("A", 9, 4), builder);
    // The sets are inspected directly, so a binding left behind without a curve would be noticed
    // too.
    for (const ClipOptCurveSet& set : builder.curves)
        EXPECT_TRUE(set.genericBindings.empty());
    EXPECT_FALSE(PrepareClipBuilder(builder));
}

// An object reference cannot be interpolated, so the curve stores indices into pptrCurveMapping
// and the mapping holds the objects. Keys are not merged: the object used twice gets two entries.
TEST(KinetraClipBuilder, ObjectReferenceKeysEachAddOneMappingEntry)
{
    test::CountingAllocator alloc;
    AnimationClipBindingConstant bindings;
    PPtr<Object> a, b, existing;
    a.SetInstanceID(1000);
    b.SetInstanceID(2000);
    existing.SetInstanceID(5);
    // Two entries are already present, so the new keys must be numbered from 2 and not from 0.
    bindings.pptrCurveMapping.push_back(existing);
    bindings.pptrCurveMapping.push_back(existing);
    dynamic_array<PPtrKeyframe> keys;
    keys.push_back(PPtrKeyframe(0.0f, a));
    keys.push_back(PPtrKeyframe(0.5f, a));
    keys.push_back(PPtrKeyframe(1.0f, b));

    StreamedClipBuilder* builder = CreateStreamedClipBuilder(1, 3);
    AddMappedPPtrCurveToStreamedClip(builder, 0, bindings, keys);
    StreamedClip clip;
    CreateStreamClipConstant(builder, clip, alloc);
    // The builder goes before the clip is read, which shows that the clip has its own copy of the
    // data.
    DestroyStreamedClipBuilder(builder);

    ASSERT_EQ(5u, bindings.pptrCurveMapping.size());
    EXPECT_EQ(1000, bindings.pptrCurveMapping[2].GetInstanceID());
    EXPECT_EQ(1000, bindings.pptrCurveMapping[3].GetInstanceID());
    EXPECT_EQ(2000, bindings.pptrCurveMapping[4].GetInstanceID());
    // Three one-record frames and the end frame.
    ASSERT_EQ(3u * 7u + 2u, clip.dataSize);
    const uint32_t* words = clip.data.Get();
    // The first key's time of 0 is stored as the lowest finite float, so no finite sample time
    // comes before the first frame.
    const float times[] = {-FLT_MAX, 0.5f, 1.0f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        // A frame with one record takes 7 words, with its time in the first and the constant
        // coefficient in the last. For i = 1, word 7 holds 0.5 and word 13 holds mapping index 3.
        EXPECT_EQ(times[i], StreamFloat(words, 7 * i));
        EXPECT_EQ(2.0f + (float)i, StreamFloat(words, 7 * i + 6));
    }
    DestroyStreamedClip(clip, alloc);

    // A curve too long for the stack buffers takes the same road.
    dynamic_array<PPtrKeyframe> many;
    for (int i = 0; i < 600; ++i)
        many.push_back(PPtrKeyframe((float)i, a));
    builder = CreateStreamedClipBuilder(1, 600);
    AddMappedPPtrCurveToStreamedClip(builder, 0, bindings, many);
    EXPECT_EQ(600u, builder->keys.size());
    // The mapping already has 5 entries, so key 599 refers to entry 604. Such small integers are
    // exact in a float.
    EXPECT_EQ(5.0f + 599.0f, builder->keys[599].coeff[3]);
    DestroyStreamedClipBuilder(builder);
    EXPECT_EQ(605u, bindings.pptrCurveMapping.size());
}

TEST(KinetraClipBuilder, EmptyBuilderBuildsOnlyWhenAsked)
{
    KinetraClipBuilder builder;
    EXPECT_FALSE(PrepareClipBuilder(builder));
    builder.buildIfEmpty = true;
    ASSERT_TRUE(PrepareClipBuilder(builder));
    test::CountingAllocator alloc;
    AnimationClipBindingConstant bindings;
    // A leftover binding is planted here to show that building replaces the list; the object
    // mapping, by contrast, is appended to.
    bindings.genericBindings.push_back(GenericBinding());
    ClipMuscleConstant* constant = BuildMuscleClip(builder, bindings, alloc);
    ASSERT_NE(nullptr, constant);
    EXPECT_TRUE(bindings.genericBindings.empty());
    const Clip& clip = *constant->m_Clip;
    // Two words are the end frame alone, the same two that follow the records in the object
    // reference test.
    EXPECT_EQ(2u, clip.m_StreamedClip.dataSize);
    EXPECT_EQ(0u, clip.m_StreamedClip.curveCount);
    EXPECT_EQ(2, clip.m_DenseClip.m_FrameCount);
    EXPECT_EQ(0u, clip.m_DenseClip.m_CurveCount);
    EXPECT_EQ(0u, clip.m_ConstantClip.dataSize);
    for (int32_t index : constant->m_IndexArray)
        EXPECT_EQ(-1, index);
}

TEST(KinetraClipBuilder, MuscleAttributesPastTheTableGetNoEntry)
{
    KinetraClipBuilder builder;
    AnimationCurve curve = FloatCurve({Key(0, 0.0f, 1.0f), Key(1, 1.0f, 1.0f)});
    // The attribute beyond the table goes in first and takes curve 0, so the valid one must come
    // out as 1. The curve is not dropped: it still counts in the total and merely has no muscle
    // entry.
    AddGenericCurveToClipBuilder(curve, MuscleBinding(155), builder, false);
    AddGenericCurveToClipBuilder(curve, MuscleBinding(154), builder, false);
    ASSERT_TRUE(PrepareClipBuilder(builder));
    EXPECT_EQ(1, builder.muscleIndexArray[154]);
    EXPECT_EQ(2u, builder.totalCurveCount);
}

namespace
{
class ClipSettingsPatchTest : public GameObjectTest
{
protected:
    /// A compiled clip of the builder's dense curves, with its bindings.
    AnimationClip& Compile(KinetraClipBuilder& builder)
    {
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        builder.startTime = 0.0f;
        builder.stopTime = 1.0f;
        // EXPECT is used because gtest's ASSERT macros return without a value, which a function
        // returning a reference does not allow.
        EXPECT_TRUE(PrepareClipBuilder(builder));
        // The bindings go straight into the clip's own table and the memory comes from the clip's
        // allocator, which the patching calls later use as well.
        ClipMuscleConstant* constant = BuildMuscleClip(builder, clip.GetBindingConstant(), clip.GetClipAllocator());
        // The getter returns a reference to the pointer, so this assignment installs the constant
        // in the clip.
        clip.GetMuscleClip() = constant;
        clip.SetMuscleClipSize(4096);
        return clip;
    }
};
}

TEST_F(ClipSettingsPatchTest, SettingsRoundTripAndTheAdditivePoseComesFromTheReference)
{
    // This clip: a position and a quaternion rotation of "A" and a float.
    AnimationCurveVec3 position = Line3(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 1.0f);
    AnimationCurveQuat rotation;
    // The rotation is held as a quaternion and so takes four curves. With position and float, this
    // clip has 3 + 4 + 1 = 8 values.
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    rotation.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 1, 0)));
    AnimationCurve value = FloatCurve({Key(0, 0.0f, 1.0f), Key(1, 1.0f, 1.0f)});
    KinetraClipBuilder own;
    AddPositionCurveToClipBuilder(position, "A", own, false);
    AddRotationCurveToClipBuilder(rotation, "A", own, false);
    AddGenericCurveToClipBuilder(value, FloatBinding("A", 77), own, false);
    AnimationClip& clip = Compile(own);

    // The reference: "A" moves from 10 to 20, turns by Euler angles (another
    // kind), its float runs from 100 to 200, and "B" moves too.
    AnimationCurveVec3 referencePosition = Line3(Vector3f(10, 10, 10), Vector3f(20, 20, 20), 1.0f);
    AnimationCurveVec3 otherPosition = Line3(Vector3f(-1, -1, -1), Vector3f(-2, -2, -2), 1.0f);
    AnimationCurveVec3 referenceEuler = Line3(Vector3f(0, 0, 0), Vector3f(0, 0, 90), 1.0f);
    AnimationCurve referenceValue = FloatCurve({Key(0, 100.0f, 100.0f), Key(1, 200.0f, 100.0f)});
    KinetraClipBuilder other;
    // B goes in first and pushes A's position to curves 3 to 5 of the reference, so matching by
    // index instead of by binding would pick up B's values.
    AddPositionCurveToClipBuilder(otherPosition, "B", other, false);
    AddPositionCurveToClipBuilder(referencePosition, "A", other, false);
    AddEulerCurveToClipBuilder(referenceEuler, "A", other, false);
    AddGenericCurveToClipBuilder(referenceValue, FloatBinding("A", 77), other, false);
    AnimationClip& reference = Compile(other);

    AnimationClipSettings settings;
    // The play range is narrower than the compiled 0 to 1 s, so values taken from the whole clip
    // would be noticed.
    settings.m_StartTime = 0.25f;
    settings.m_StopTime = 0.75f;
    settings.m_OrientationOffsetY = 1.5f;
    settings.m_Level = 0.1f;
    settings.m_CycleOffset = 0.3f;
    settings.m_LoopTime = true;
    settings.m_LoopBlendPositionXZ = true;
    settings.m_KeepOriginalPositionY = true;
    settings.m_HeightFromFeet = true;
    settings.m_Mirror = true;
    settings.m_HasAdditivePose = true;
    settings.m_AdditivePoseClip = &reference;
    settings.m_AdditivePoseTime = 0.5f;
    ClipMuscleConstant* constant = clip.GetMuscleClip();
    PatchMuscleClipWithInfo(&clip, settings, false, constant, clip.GetClipAllocator());
    EXPECT_EQ(0.25f, constant->m_StartTime);
    EXPECT_EQ(0.75f, constant->m_StopTime);
    EXPECT_EQ(1.5f, constant->m_OrientationOffsetY);
    EXPECT_TRUE(constant->m_LoopTime);
    // The settings turn on several loop flags but not this one, which would reveal flags copied
    // into the wrong field.
    EXPECT_FALSE(constant->m_LoopBlend);
    EXPECT_TRUE(constant->m_Mirror);
    // The value deltas follow the play range.
    EXPECT_NEAR(0.25f, constant->m_ValueArrayDelta[0].m_Start, 1e-4f);
    // Position x rises by 1 per second, so its value equals the time.
    EXPECT_NEAR(0.75f, constant->m_ValueArrayDelta[0].m_Stop, 1e-4f);

    ASSERT_EQ(8u, constant->m_ValueArrayReferencePoseCount);
    // The pose follows this clip's curve layout, sampled from the reference at 0.5 s: position
    // halfway from 10 to 20, and the float at 100 + 100 * 0.5. The reference turns A by Euler
    // angles, which do not match a quaternion binding, so those four values are zero and not an
    // identity rotation.
    const float expected[] = {15, 15, 15, 0, 0, 0, 0, 150};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_NEAR(expected[i], constant->m_ValueArrayReferencePose[i], 1e-3f) << i;

    AnimationClipSettings back;
    // These values differ from the patched ones, so finding them unchanged afterwards proves that
    // the conversion back leaves the additive pose fields alone.
    back.m_AdditivePoseTime = 9.0f;
    back.m_HasAdditivePose = false;
    CstToAnimationClipSettings(constant, back);
    // Exact comparison is right here, as the settings are stored and read back without arithmetic.
    EXPECT_EQ(settings.m_StartTime, back.m_StartTime);
    EXPECT_EQ(settings.m_StopTime, back.m_StopTime);
    EXPECT_EQ(settings.m_OrientationOffsetY, back.m_OrientationOffsetY);
    EXPECT_EQ(settings.m_Level, back.m_Level);
    EXPECT_EQ(settings.m_CycleOffset, back.m_CycleOffset);
    EXPECT_EQ(settings.m_LoopTime, back.m_LoopTime);
    EXPECT_EQ(settings.m_LoopBlendPositionXZ, back.m_LoopBlendPositionXZ);
    EXPECT_EQ(settings.m_KeepOriginalPositionY, back.m_KeepOriginalPositionY);
    EXPECT_EQ(settings.m_HeightFromFeet, back.m_HeightFromFeet);
    EXPECT_EQ(settings.m_Mirror, back.m_Mirror);
    EXPECT_EQ(9.0f, back.m_AdditivePoseTime);
    EXPECT_FALSE(back.m_HasAdditivePose);
    EXPECT_EQ(0, back.m_AdditivePoseClip.GetInstanceID());

    // A reference that resolves to nothing leaves the pose as it was.
    constant->m_ValueArrayReferencePose[0] = -7.0f;
    // Had this reference been sampled, the planted -7 would have been overwritten.
    settings.m_AdditivePoseClip.SetInstanceID(987654321);
    PatchMuscleClipWithInfo(&clip, settings, false, constant, clip.GetClipAllocator());
    EXPECT_EQ(-7.0f, constant->m_ValueArrayReferencePose[0]);
}
