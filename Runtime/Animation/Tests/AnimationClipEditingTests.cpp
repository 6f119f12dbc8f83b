/*
 * Checks the editing of legacy animation clips and the compact storage of their curves. The
 * fixture counts the clip-modified callback while SetCurve and GetCurve are tried with names that
 * select different curve lists, and a log capture compares the exact error texts. The remaining
 * tests work upwards through the compression: bit-packed vectors, then one rotation curve built
 * from them, then a whole clip compressed and read back. Several of them damage the stored counts
 * to show that unpacking is bounded by the bytes really present.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/PackedBitVector.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
/// Message i as logged, without the line end the logger adds.
std::string Text(const LogCapture& log, size_t i)
{
    std::string text = log.Messages()[i].first;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Builds a curve from (time, value) pairs, adding them through AddKey in the order given.
AnimationCurveTpl<float> Keys(std::initializer_list<std::pair<float, float> > keys)
{
    AnimationCurveTpl<float> curve;
    for (const auto& key : keys)
        curve.AddKey(KeyframeTpl<float>(key.first, key.second));
    return curve;
}

class AnimationClipEditingTest : public GameObjectTest
{
protected:
    // Clips are legacy by default because SetCurve refuses others. The compiled-clip case passes
    // false to reach that refusal.
    AnimationClip& NewClip(bool legacy = true)
    {
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetLegacy(legacy);
        return *clip;
    }
    // The callback is a plain function pointer without a context argument, so the count has to be
    // static and is reset before each test.
    static void CountCallback(AnimationClip*, AnimationClip::AnimationStateList&) { ++s_Callbacks; }
    void SetUp() override
    {
        GameObjectTest::SetUp();
        s_Callbacks = 0;
        // The callback is global to the process, so the old one must be read before it is
        // replaced. Otherwise later tests would run with the counting one.
        m_PreviousCallback = gDidModifyClipCallback; // the legacy states' callback, put back afterwards
        AnimationClip::SetDidModifyClipCallback(&CountCallback);
    }
    void TearDown() override
    {
        // Put back before the base class cleans up, so that nothing done there is counted or
        // reaches the test's callback.
        AnimationClip::SetDidModifyClipCallback(m_PreviousCallback);
        GameObjectTest::TearDown();
    }
    AnimationClip::DidModifyClipCallback* m_PreviousCallback = nullptr;
    static inline int s_Callbacks = 0;
};

// The curve list depends on the class as well as the name: position on a Transform (4) goes to the
// position list, on a RectTransform (224) to the float list, while scale and rotation go to their
// own lists for both.
TEST_F(AnimationClipEditingTest, SetCurveChoosesTheListByClassAndNameAndChecksRemovals)
{
    const AnimationCurveTpl<float> curve = Keys({{0, 1}, {2, 5}});
    struct Case
    {
        const char* name;
        int classID;
        const char* attribute;
        bool remove;
        // Record counts afterwards: rotation, euler, position, scale, float.
        int counts[5];
        const char* error;
        // Whether the callback is sent and the time range recomputed. An error does not rule this
        // out: "m_LocalPosition.w" logs one but has already created a position record, while class
        // -1 is turned away before anything changes.
        bool modified;
    };
    const Case cases[] = {
        {"scale on a RectTransform", 224, "localScale.z", false, {0, 0, 0, 1, 0}, nullptr, true},
        {"position on a RectTransform is a float curve", 224, "m_LocalPosition.x", false, {0, 0, 0, 0, 1}, nullptr, true},
        {"position on a Transform", 4, "m_LocalPosition.x", false, {0, 0, 1, 0, 0}, nullptr, true},
        {"rotation on a RectTransform", 224, "m_LocalRotation.w", false, {1, 0, 0, 0, 0}, nullptr, true},
        {"euler", 4, "localEulerAngles.y", false, {0, 1, 0, 0, 0}, nullptr, true},
        {"invalid component", 4, "m_LocalPosition.w", false, {0, 0, 1, 0, 0},
         "Can't assign curve because m_LocalPosition.w is not a valid Transform property.", true},
        {"float property", 23, "material._Color.r", false, {0, 0, 0, 0, 1}, nullptr, true},
        {"class -1", -1, "m_LocalScale.x", false, {0, 0, 0, 0, 0},
         "Can't assign curve because the type does not inherit from Component.", false},
    };
    for (const Case& test : cases)
    {
        // A new clip for each case, so the expected counts are absolute and do not build up.
        AnimationClip& clip = NewClip();
        s_Callbacks = 0;
        // Has to exist before SetCurve runs, as it records the messages logged during its
        // lifetime.
        LogCapture log;
        clip.SetCurve("Hips", test.classID, PPtr<MonoScript>(), test.attribute, &curve, true);
        const int counts[5] = {(int)clip.GetRotationCurves().size(), (int)clip.GetEulerCurves().size(),
                               (int)clip.GetPositionCurves().size(), (int)clip.GetScaleCurves().size(),
                               (int)clip.GetFloatCurves().size()};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(test.counts[i], counts[i]) << test.name << " list " << i;
        if (test.error != nullptr)
        {
            ASSERT_EQ(1u, log.Messages().size()) << test.name;
            EXPECT_EQ(test.error, Text(log, 0)) << test.name;
            EXPECT_EQ(1, log.Messages()[0].second) << test.name;
        }
        else
        {
            EXPECT_TRUE(log.Messages().empty()) << test.name;
        }
        EXPECT_EQ(test.modified ? 1 : 0, s_Callbacks) << test.name;
        // The curve's first key is at time 0, so a recomputed range starts at 0. A clip that was
        // not modified holds some other start, which makes this one comparison work for both
        // outcomes.
        EXPECT_EQ(test.modified, clip.GetCachedRange().first == 0.0f) << test.name << ": range recomputed";
    }

    // Removals: only a whole transform curve may go.
    AnimationClip& clip = NewClip();
    clip.SetCurve("Hips", 4, PPtr<MonoScript>(), "m_LocalScale.y", &curve, true);
    {
        LogCapture log;
        // A null curve asks for removal. The components of a transform field share one record, so
        // taking out y alone is refused and the record stays.
        clip.SetCurve("Hips", 4, PPtr<MonoScript>(), "m_LocalScale.y", nullptr, true);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ("Can't remove individual scale animation curve m_LocalScale.y you must remove the entire animation "
                  "curve with m_LocalScale.",
                  Text(log, 0));
        EXPECT_EQ(1u, clip.GetScaleCurves().size());
    }
    // The texts repeat the name as the caller wrote it but suggest the full field name with its
    // "m_" prefix.
    const std::string removalMessages[3][2] = {
        {"m_LocalRotation.x", "Can't remove individual animation rotation curve m_LocalRotation.x you must remove the entire animation curve with m_LocalRotation."},
        {"localEuler.x", "Can't remove individual rotation animation curve localEuler.x you must remove the entire animation curve with m_LocalEuler."},
        {"localPosition.z", "Can't remove individual position animation curve localPosition.z you must remove the entire animation curve with m_LocalPosition."},
    };
    // The clip holds no rotation, Euler or position record at this point, so the name is checked
    // before any record is searched for.
    for (const auto& removal : removalMessages)
    {
        LogCapture log;
        clip.SetCurve("Hips", 4, PPtr<MonoScript>(), removal[0].c_str(), nullptr, true);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ(removal[1], Text(log, 0));
    }
    s_Callbacks = 0;
    // The scale record belongs to "Hips". The path is part of the match, so this removal finds
    // nothing and must not report a change.
    clip.SetCurve("Other", 4, PPtr<MonoScript>(), "m_LocalScale", nullptr, true);
    EXPECT_EQ(0, s_Callbacks) << "removing a missing record sends nothing";
    clip.SetCurve("Hips", 4, PPtr<MonoScript>(), "m_LocalScale", nullptr, true);
    EXPECT_TRUE(clip.GetScaleCurves().empty());
    EXPECT_EQ(1, s_Callbacks);

    // The same float property twice keeps one record; a missing one removes nothing.
    clip.SetCurve("", 23, PPtr<MonoScript>(), "m_Enabled", &curve, true);
    const AnimationCurveTpl<float> other = Keys({{1, 1}});
    clip.SetCurve("", 23, PPtr<MonoScript>(), "m_Enabled", &other, true);
    ASSERT_EQ(1u, clip.GetFloatCurves().size());
    // One key, not three: the second call replaces the curve of the record instead of merging its
    // keys into the old two.
    EXPECT_EQ(1, clip.GetFloatCurves()[0].curve.GetKeyCount());
    s_Callbacks = 0;
    clip.SetCurve("", 23, PPtr<MonoScript>(), "m_Missing", nullptr, true);
    EXPECT_EQ(0, s_Callbacks);

    // A compiled clip is never edited.
    AnimationClip& compiled = NewClip(false);
    LogCapture log;
    compiled.SetCurve("", 4, PPtr<MonoScript>(), "m_LocalScale.x", &curve, true);
    EXPECT_EQ(1, log.Count("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips"));
    EXPECT_TRUE(compiled.GetScaleCurves().empty());
}

// Reading and writing are not symmetric. SetCurve files Euler names in the Euler list, but
// GetCurve does not look there, so a curve that was just set can be reported as missing.
TEST_F(AnimationClipEditingTest, GetCurveReadsTransformComponentsOfClass4Only)
{
    AnimationClip& clip = NewClip();
    const AnimationCurveTpl<float> y = Keys({{0, 3}, {1, 4}});
    clip.SetCurve("Hips", 4, PPtr<MonoScript>(), "m_LocalScale.y", &y, true);
    clip.SetCurve("Hips", 4, PPtr<MonoScript>(), "m_LocalEuler.x", &y, true);

    AnimationCurveTpl<float> out;
    ASSERT_TRUE(clip.GetCurve("Hips", 4, PPtr<MonoScript>(), "m_LocalScale.y", &out));
    ASSERT_EQ(2, out.GetKeyCount());
    EXPECT_FLOAT_EQ(3.0f, out.GetKey(0).value);
    EXPECT_FLOAT_EQ(4.0f, out.GetKey(1).value);
    EXPECT_FALSE(clip.GetCurve("Spine", 4, PPtr<MonoScript>(), "m_LocalScale.y", &out));
    // Euler names search the float curves only.
    EXPECT_FALSE(clip.GetCurve("Hips", 4, PPtr<MonoScript>(), "m_LocalEuler.x", &out));
    // AddFloatCurve puts the curve in the float list under exactly this name, without the sorting
    // by name that SetCurve does, and there GetCurve finds it.
    clip.AddFloatCurve(y, "Hips", 4, "m_LocalEuler.x");
    EXPECT_TRUE(clip.GetCurve("Hips", 4, PPtr<MonoScript>(), "m_LocalEuler.x", &out));

    LogCapture log;
    EXPECT_FALSE(clip.GetCurve("Hips", 4, PPtr<MonoScript>(), "m_LocalScale.q", &out));
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ("Can't get curve because m_LocalScale.q is not a valid Transform property.", Text(log, 0));
}

TEST(PackedVectorTest, FloatsIntsAndQuaternionsPackAsStored)
{
    const float floats[] = {0.0f, 0.25f, 1.0f};
    PackedFloatVector packedFloats;
    // Values are scaled to the range and rounded to the nearest step. With 4 bits there are 15
    // steps, so 0.25 is 3.75 and is stored as 4.
    packedFloats.PackFloats(floats, 1, 4, 3, 4, false);
    // Reads the same bytes as plain integers, to see the stored steps rather than the floats they
    // stand for.
    PackedIntVector asInts;
    asInts.m_NumItems = 3;
    asInts.m_BitSize = 4;
    asInts.m_Data = packedFloats.m_Data;
    uint32_t stored[3];
    asInts.UnpackInts(stored);
    EXPECT_EQ((std::vector<uint32_t>{0, 4, 15}), std::vector<uint32_t>(stored, stored + 3));

    const float eightBit[] = {0.0f, 0.5f, 1.0f};
    PackedFloatVector packed8;
    packed8.PackFloats(eightBit, 1, 4, 3, 8, false);
    // With 8 bits, 0.5 is 127.5 steps and rounds up to 128. It reads back as 128 / 255 = 0.50196,
    // not 0.5.
    EXPECT_EQ((std::vector<uint8_t>{0, 128, 255}), std::vector<uint8_t>(packed8.m_Data.begin(), packed8.m_Data.end()));
    float unpacked[3];
    packed8.UnpackFloats(unpacked, 1, 4);
    EXPECT_NEAR(0.50196f, unpacked[1], 1e-5f);

    const float same[4] = {3.25f, 3.25f, 3.25f, 3.25f};
    PackedFloatVector constant;
    constant.PackFloats(same, 1, 4, 4, 8, false);
    // Equal values have a range of zero and need no bits at all. The value comes back from the
    // stored start, even with no data bytes.
    EXPECT_EQ(0, constant.m_BitSize);
    EXPECT_TRUE(constant.m_Data.empty());
    float out4[4] = {};
    constant.UnpackFloats(out4, 1, 4);
    EXPECT_EQ(3.25f, out4[3]);

    const float span4[2] = {0.0f, 4.0f};
    PackedFloatVector adjusted;
    // The last argument lets the bit size follow the range. Over a range of 4, 10 bits give steps
    // of 4 / 1023, about the same as 1 / 255 for 8 bits over a range of 1.
    adjusted.PackFloats(span4, 1, 4, 2, 8, true);
    EXPECT_EQ(10, adjusted.m_BitSize);

    const uint32_t ints[] = {4, 5};
    PackedIntVector packedInts;
    packedInts.PackInts(ints, 2);
    // The bit size is taken from the largest value: 5 needs 3 bits, so two items take 6 bits and
    // fit in one byte.
    EXPECT_EQ(3, packedInts.m_BitSize);
    EXPECT_EQ(1u, packedInts.m_Data.size());
    uint32_t back[2];
    packedInts.UnpackInts(back);
    EXPECT_EQ(4u, back[0]);
    EXPECT_EQ(5u, back[1]);
    const uint16_t small[] = {1, 2, 3};
    packedInts.PackInts(small, 3);
    // Items are packed from the low bits up, at 2 bits each: 1 + (2 << 2) + (3 << 4) = 0x39.
    // Packing again also replaces the earlier contents.
    EXPECT_EQ(0x39, packedInts.m_Data[0]);

    // The first two are the same rotation with opposite signs. Both signs must survive, since a
    // flipped key would change the interpolation between neighbouring keys.
    const Quaternionf quats[] = {Quaternionf(0, 0, 0, -1), Quaternionf(0, 0, 0, 1), Quaternionf(0.6f, 0.8f, 0, 0)};
    PackedQuatVector packedQuats;
    packedQuats.PackQuats(quats, 3);
    // Each quaternion takes a fixed 32 bits, so three take 12 bytes.
    EXPECT_EQ(12u, packedQuats.m_Data.size());
    EXPECT_EQ(7, packedQuats.m_Data[0] & 7);
    Quaternionf quatsBack[3];
    packedQuats.UnpackQuats(quatsBack);
    EXPECT_NEAR(-1.0f, quatsBack[0].w, 1e-3f);
    EXPECT_NEAR(1.0f, quatsBack[1].w, 1e-3f);
    EXPECT_NEAR(0.6f, quatsBack[2].x, 3e-3f);
    EXPECT_NEAR(0.8f, quatsBack[2].y, 3e-3f);
}

// Each vector claims more items than its bytes hold. What the surplus items get differs by type,
// and callers depend on it: integers become 0, floats are left as they were, and quaternions have
// w = 1.
TEST(PackedVectorTest, RequestsBeyondTheStoredBytesReadNothingPastThem)
{
    PackedIntVector ints;
    ints.m_NumItems = 100;
    ints.m_BitSize = 8;
    ints.m_Data.resize_initialized(2, 7);
    std::vector<uint32_t> values(100, 99);
    ints.UnpackInts(values.data());
    EXPECT_EQ(7u, values[1]);
    EXPECT_EQ(0u, values[2]);

    PackedFloatVector floats;
    // At 32 bits per item the 8 bytes hold two floats, so out[1] is the last one written.
    floats.m_NumItems = 50;
    floats.m_BitSize = 32;
    floats.m_Range = 1;
    floats.m_Data.resize_initialized(8, 0);
    std::vector<float> out(50, -1.0f);
    floats.UnpackFloats(out.data(), 1, 4);
    EXPECT_EQ(0.0f, out[1]);
    EXPECT_EQ(-1.0f, out[2]) << "items past the stored bytes are not written";

    PackedQuatVector quats;
    quats.m_NumItems = 3;
    quats.m_Data.resize_initialized(4, 0);
    Quaternionf q[3];
    quats.UnpackQuats(q);
    EXPECT_EQ(1.0f, q[2].w);
}

// Builds a rotation record with unit quaternions and equal in and out slopes. Keys are pushed
// straight into the array, not through AddKey, so they keep the order given.
AnimationClip::QuaternionCurve RotationCurve(std::initializer_list<float> times)
{
    AnimationClip::QuaternionCurve record;
    record.path = "Hips/Spine";
    for (float t : times)
    {
        KeyframeTpl<Quaternionf> key(t, Quaternionf(0, std::sin(t), 0, std::cos(t)));
        key.inSlope = Quaternionf(0.1f * t, 0.2f, 0, 0);
        key.outSlope = key.inSlope;
        record.curve.GetArray().push_back(key);
    }
    // The two values differ, so a mix-up of them on the way through compression would show.
    record.curve.m_PreInfinity = 0;
    record.curve.m_PostInfinity = 1;
    return record;
}

// Times are stored as differences in whole hundredths: 0, 0.25 and 1.5 become 0, 25 and 150,
// stored as 0, 25, 125. Reading adds them up again.
TEST(CompressedAnimationCurveTest, TimesAreTruncatedHundredthsAndSlopesKeepTheirPair)
{
    AnimationClip::QuaternionCurve source = RotationCurve({0.0f, 0.25f, 1.5f});
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(source);
    std::vector<uint32_t> items(3);
    compressed.m_Times.UnpackInts(items.data());
    EXPECT_EQ((std::vector<uint32_t>{0, 25, 125}), items);
    // Three keys of four components make 12. The out slopes equal the in slopes here, so one set
    // is stored and serves for both.
    EXPECT_EQ(12u, compressed.m_Slopes.m_NumItems);
    EXPECT_EQ("Hips/Spine", compressed.m_Path);

    AnimationClip::QuaternionCurve back;
    compressed.DecompressQuatCurve(back);
    ASSERT_EQ(3, back.curve.GetKeyCount());
    EXPECT_FLOAT_EQ(0.25f, back.curve.GetKey(1).time);
    EXPECT_FLOAT_EQ(1.5f, back.curve.GetKey(2).time);
    EXPECT_NEAR(std::sin(1.5f), back.curve.GetKey(2).value.y, 3e-3f);
    EXPECT_EQ(back.curve.GetKey(2).inSlope.x, back.curve.GetKey(2).outSlope.x);
    EXPECT_EQ(0, back.curve.m_PreInfinity);
    EXPECT_EQ(1, back.curve.m_PostInfinity);
    EXPECT_EQ("Hips/Spine", back.path);

    AnimationClip::QuaternionCurve odd = RotationCurve({0.338f, -0.5f});
    // Gives the keys a negative first time. In hundredths they are -50 and, cut from 33.8, 33,
    // with a difference of 83. The first key comes back at 0, so the second lands at 0.83: the
    // distance survives, not the time.
    odd.curve.GetKey(0).time = -0.5f;
    odd.curve.GetKey(1).time = 0.338f;
    CompressedAnimationCurve oddCompressed;
    oddCompressed.CompressQuatCurve(odd);
    oddCompressed.DecompressQuatCurve(back);
    EXPECT_FLOAT_EQ(0.0f, back.curve.GetKey(0).time);
    EXPECT_FLOAT_EQ(0.83f, back.curve.GetKey(1).time);

    AnimationClip::QuaternionCurve single = RotationCurve({0.338f});
    CompressedAnimationCurve singleCompressed;
    singleCompressed.CompressQuatCurve(single);
    singleCompressed.DecompressQuatCurve(back);
    // Truncated, not rounded: 33.8 hundredths become 33, although 34 would be nearer.
    EXPECT_FLOAT_EQ(0.33f, back.curve.GetKey(0).time);

    // Times beyond the stored range, or without a value, stay in range.
    AnimationClip::QuaternionCurve far = RotationCurve({0.0f, 1.0f, 2.0f});
    far.curve.GetKey(1).time = 4.2e7f;
    far.curve.GetKey(2).time = std::numeric_limits<float>::quiet_NaN();
    CompressedAnimationCurve farCompressed;
    farCompressed.CompressQuatCurve(far);
    std::vector<uint32_t> farItems(3);
    farCompressed.m_Times.UnpackInts(farItems.data());
    // 4.2e7 seconds exceed a 32-bit count of hundredths and are held at 2147483520, the largest
    // float below 2^31. NaN counts as 0, so the last difference is 0 - 2147483520, stored as its
    // unsigned bit pattern.
    EXPECT_EQ((std::vector<uint32_t>{0u, 2147483520u, (uint32_t)-2147483520}), farItems);

    // One NaN in-slope component stores the out-slopes as well.
    AnimationClip::QuaternionCurve withNaN = RotationCurve({0.0f, 1.0f});
    withNaN.curve.GetKey(1).inSlope.z = std::numeric_limits<float>::quiet_NaN();
    withNaN.curve.GetKey(1).outSlope = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    CompressedAnimationCurve nanCompressed;
    nanCompressed.CompressQuatCurve(withNaN);
    // Two keys with four components for each of the two slopes make 16 items, instead of the 8
    // that equal slopes would need.
    EXPECT_EQ(16u, nanCompressed.m_Slopes.m_NumItems);
    nanCompressed.DecompressQuatCurve(back);
    // The tolerance is wider than for the key values because the slopes come back with less
    // precision.
    EXPECT_NEAR(0.5f, back.curve.GetKey(1).outSlope.w, 0.05f);
}

TEST(CompressedAnimationCurveTest, DamagedCountsGiveTheCommonKeyCount)
{
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(RotationCurve({0.0f, 0.5f, 1.0f}));
    // The times still describe three keys. The smaller count wins, so no key is made up from one
    // vector alone.
    compressed.m_Values.m_NumItems = 2;
    AnimationClip::QuaternionCurve back;
    compressed.DecompressQuatCurve(back);
    EXPECT_EQ(2, back.curve.GetKeyCount()) << "times and values disagree";

    CompressedAnimationCurve badSlopes;
    badSlopes.CompressQuatCurve(RotationCurve({0.0f, 0.5f}));
    // Two keys need 8 slope items, or 16 with separate out slopes. A count of 5 fits neither, so
    // the slopes are dropped and read as 0 while the keys are kept.
    badSlopes.m_Slopes.m_NumItems = 5;
    badSlopes.DecompressQuatCurve(back);
    ASSERT_EQ(2, back.curve.GetKeyCount());
    EXPECT_EQ(0.0f, back.curve.GetKey(1).inSlope.y);

    // A huge stored count reads nothing past the vectors.
    CompressedAnimationCurve huge;
    huge.CompressQuatCurve(RotationCurve({0.0f}));
    huge.m_Values.m_NumItems = 1000;
    huge.m_Times.m_NumItems = 1000;
    huge.DecompressQuatCurve(back);
    // The stored values are 4 bytes, enough for one quaternion, and that limits the result
    // whatever the counts claim. The reused output record is also replaced, not appended to, as it
    // held two keys before.
    EXPECT_EQ(1, back.curve.GetKeyCount()) << "no more keys than the stored values hold";
    huge.m_Times.m_NumItems = 0xFFFFFFFFu;
    huge.m_Values.m_NumItems = 0xFFFFFFFFu;
    // This is a multiple of 4, as a slope count should be, and so large that multiplying it in 32
    // bits would wrap around. The result must still be one key.
    huge.m_Slopes.m_NumItems = 0xFFFFFFFCu;
    huge.DecompressQuatCurve(back);
    EXPECT_EQ(1, back.curve.GetKeyCount());
}

TEST_F(AnimationClipEditingTest, CompressingWarnsOnceAboutNegativeTimesAndLeavesTheClip)
{
    AnimationClip& clip = NewClip();
    clip.SetName("Walk");
    for (int i = 0; i < 2; ++i)
    {
        AnimationClip::QuaternionCurve record = RotationCurve({-0.5f, 1.0f});
        record.curve.GetKey(0).time = -0.5f;
        record.curve.GetKey(1).time = 1.0f;
        clip.AddQuaternionCurve(record.curve, "a");
    }
    dynamic_array<CompressedAnimationCurve> compressed;
    LogCapture log;
    clip.CompressCurves(compressed);
    // Both records contain a negative time, but the warning is given once for the clip, not once
    // per curve.
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ("Animation Clip Walk contains negative time keys. This may cause your animation to look wrong, as "
              "negative time keys are not supported in compressed animation clips!",
              Text(log, 0));
    EXPECT_EQ(4, log.Messages()[0].second);
    EXPECT_EQ(2u, compressed.size());
    // Compressing writes to the separate array and leaves the clip's own keys alone, negative time
    // included.
    EXPECT_FLOAT_EQ(-0.5f, clip.GetRotationCurves()[0].curve.GetKey(0).time);

    // Dropping one of the two records shows that decompressing replaces the clip's rotation list:
    // one record remains, not two or three.
    compressed.resize_initialized(1);
    clip.DecompressCurves(compressed);
    ASSERT_EQ(1u, clip.GetRotationCurves().size());
    // The second key was at 1.0. Its stored difference is 100 - (-50) = 150, and with the first
    // key read back at 0 it moves to 1.5, the wrong look the warning speaks of.
    EXPECT_FLOAT_EQ(1.5f, clip.GetRotationCurves()[0].curve.GetKey(1).time);
}
} // namespace
