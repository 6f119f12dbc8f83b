/*
 * Builds streamed and dense clips from small hand-made curves and checks their raw contents word
 * by word and sample by sample. Streamed tests hand a callback to BuildStream, which creates the
 * builder, lets the callback add curves, makes the clip and has ParseStream turn its words back
 * into frames, so that the assertions can read times and cubic coefficients. Dense tests create
 * the sample array directly and check its size, its zero fill and its layout. The streamed path
 * also checks that destroying the clip gives back its memory.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/ClipBuilder.h"

using namespace kinetra;
using namespace kinetra::animation;

namespace
{
// Time of the end frame that closes a stream; used as a key's slope it marks a stepped segment
// instead.
const float kInf = std::numeric_limits<float>::infinity();

// One curve's entry in a frame, five words in the stream: the curve index, then a cubic with the
// highest power first. With u counted from the frame's start the value is ((c[0] u + c[1]) u +
// c[2]) u + c[3].
struct StreamRecord
{
    uint32_t curve;
    float c[4];
};
struct StreamFrame
{
    float time;
    std::vector<StreamRecord> records;
};

// Copies the bits, since reading the word through a float pointer would break the aliasing rules.
// The result is the word's bit pattern, not its numeric value.
float StreamWordAsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

/// The frames of a stream, the end frame included; fails when the words do not parse.
std::vector<StreamFrame> ParseStream(const StreamedClip& clip)
{
    std::vector<StreamFrame> frames;
    const uint32_t* words = clip.dataSize != 0 ? clip.data.Get() : nullptr;
    uint32_t at = 0;
    // A frame needs at least its two header words, the time and the record count.
    while (at + 2 <= clip.dataSize)
    {
        StreamFrame frame;
        frame.time = StreamWordAsFloat(words[at]);
        const uint32_t count = words[at + 1];
        at += 2;
        // The count ends a well-formed frame; the size check keeps a wrong count from reading past
        // the data.
        for (uint32_t k = 0; k < count && at + 5 <= clip.dataSize; ++k, at += 5)
        {
            StreamRecord record;
            record.curve = words[at];
            for (int c = 0; c < 4; ++c)
                record.c[c] = StreamWordAsFloat(words[at + 1 + c]);
            frame.records.push_back(record);
        }
        frames.push_back(frame);
    }
    // Words left over mean a frame or record was cut short. The check is non-fatal because gtest's
    // ASSERT macros need a function that returns void.
    EXPECT_EQ(at, clip.dataSize);
    return frames;
}

// Takes (time, value) pairs and sets no slopes. The expected cubics count on flat keys: a
// one-second segment from v0 to v1 is (-2d, 3d, 0, v0) with d = v1 - v0.
AnimationCurve FlatKeys(std::initializer_list<std::pair<float, float> > keys)
{
    AnimationCurve curve;
    for (const auto& key : keys)
        curve.AddKey(KeyframeTpl<float>(key.first, key.second));
    return curve;
}

void ExpectRecord(const StreamRecord& record, uint32_t curve, float c0, float c1, float c2, float c3)
{
    EXPECT_EQ(curve, record.curve);
    EXPECT_FLOAT_EQ(c0, record.c[0]);
    EXPECT_FLOAT_EQ(c1, record.c[1]);
    EXPECT_FLOAT_EQ(c2, record.c[2]);
    EXPECT_FLOAT_EQ(c3, record.c[3]);
}

/// Builds a stream from the curves added by fill.
template<class Fill>
std::vector<StreamFrame> BuildStream(uint32_t curveCount, Fill&& fill, uint32_t* words = nullptr)
{
    test::CountingAllocator alloc;
    StreamedClipBuilder* builder = CreateStreamedClipBuilder(curveCount, 4);
    fill(builder);
    StreamedClip clip;
    CreateStreamClipConstant(builder, clip, alloc);
    // The builder goes before the clip is parsed, so the clip may not depend on the builder's
    // memory.
    DestroyStreamedClipBuilder(builder);
    EXPECT_EQ(curveCount, clip.curveCount);
    if (words != nullptr)
        *words = clip.dataSize;
    // The frames are copies and stay valid after the clip is destroyed below.
    std::vector<StreamFrame> frames = ParseStream(clip);
    DestroyStreamedClip(clip, alloc);
    EXPECT_TRUE(alloc.live.empty());
    return frames;
}
}

TEST(StreamedClipBuilding, EmptyBuilderWritesOnlyTheEndFrame)
{
    uint32_t words = 0;
    std::vector<StreamFrame> frames = BuildStream(0, [](StreamedClipBuilder*) {}, &words);
    // The time and a record count of 0; without curves there is no lead-in either.
    EXPECT_EQ(2u, words);
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(kInf, frames[0].time);
    EXPECT_TRUE(frames[0].records.empty());
}

TEST(StreamedClipBuilding, ThreeFlatKeysGiveLeadInSegmentsHoldAndEnd)
{
    AnimationCurve curve = FlatKeys({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}});
    uint32_t words = 0;
    std::vector<StreamFrame> frames =
        BuildStream(1, [&](StreamedClipBuilder* builder) { AddCurveToStreamedClip(builder, 0, curve); }, &words);
    // Four frames with one record take 4 x (2 + 5) = 28 words, the end frame 2 more.
    EXPECT_EQ(30u, words);
    ASSERT_EQ(5u, frames.size());
    // The lead-in starts at the lowest float, so times before the first key are covered as well.
    const float times[] = {-FLT_MAX, 0.0f, 1.0f, 2.0f, kInf};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(times[i], frames[i].time);
        // Fatal, because the records are indexed below without another check.
        ASSERT_EQ(i < 4 ? 1u : 0u, frames[i].records.size());
    }
    ExpectRecord(frames[0].records[0], 0, 0, 0, 0, 0);
    // From 0 to 1, so d = 1; halfway it gives -2 x 0.125 + 3 x 0.25 = 0.5.
    ExpectRecord(frames[1].records[0], 0, -2, 3, 0, 0);
    ExpectRecord(frames[2].records[0], 0, 2, -3, 0, 1);
    ExpectRecord(frames[3].records[0], 0, 0, 0, 0, 0);

    // The example of two keys (0 s, 1) and (1 s, 3).
    AnimationCurve rising = FlatKeys({{0.0f, 1.0f}, {1.0f, 3.0f}});
    frames = BuildStream(1, [&](StreamedClipBuilder* builder) { AddCurveToStreamedClip(builder, 0, rising); });
    ASSERT_EQ(4u, frames.size());
    ExpectRecord(frames[0].records[0], 0, 0, 0, 0, 1);
    ExpectRecord(frames[1].records[0], 0, -4, 6, 0, 1);
    ExpectRecord(frames[2].records[0], 0, 0, 0, 0, 3);
}

TEST(StreamedClipBuilding, SharedTimesShareFramesInCurveOrderStepsAndLeadIns)
{
    AnimationCurve a = FlatKeys({{0.0f, 1.0f}, {0.5f, 2.0f}});
    AnimationCurve b = FlatKeys({{0.0f, 5.0f}, {0.5f, 6.0f}});
    // Curve 1 is added first, yet each shared frame must list curve 0 before it: records follow
    // the curve index, not the order of the calls.
    std::vector<StreamFrame> frames = BuildStream(2, [&](StreamedClipBuilder* builder) {
        AddCurveToStreamedClip(builder, 1, b);
        AddCurveToStreamedClip(builder, 0, a);
    });
    ASSERT_EQ(4u, frames.size());
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_EQ(2u, frames[i].records.size());
        EXPECT_EQ(0u, frames[i].records[0].curve);
        EXPECT_EQ(1u, frames[i].records[1].curve);
    }
    EXPECT_FLOAT_EQ(2.0f, frames[2].records[0].c[3]);
    EXPECT_FLOAT_EQ(6.0f, frames[2].records[1].c[3]);

    // A stepped out-tangent holds the left value over its segment.
    AnimationCurve stepped = FlatKeys({{0.0f, 4.0f}, {1.0f, 9.0f}});
    // Only the left key's out-slope is infinite; the right key's in-slope is left alone, so one
    // stepped side is enough.
    stepped.GetKey(0).outSlope = kInf;
    frames = BuildStream(1, [&](StreamedClipBuilder* builder) { AddCurveToStreamedClip(builder, 0, stepped); });
    ASSERT_EQ(4u, frames.size());
    ExpectRecord(frames[1].records[0], 0, 0, 0, 0, 4);

    // A key at the lowest float needs no lead-in: lead-in and hold would both be there.
    AnimationCurve early;
    early.GetArray().push_back(KeyframeTpl<float>(-FLT_MAX, 7.0f));
    frames = BuildStream(1, [&](StreamedClipBuilder* builder) { AddCurveToStreamedClip(builder, 0, early); });
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ(-FLT_MAX, frames[0].time);
    ASSERT_EQ(1u, frames[0].records.size());
    ExpectRecord(frames[0].records[0], 0, 0, 0, 0, 7);
}

TEST(StreamedClipBuilding, VectorAndQuaternionCurvesUseConsecutiveCurves)
{
    AnimationCurveVec3 position;
    position.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)));
    position.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(4, 5, 6)));
    AnimationCurveQuat rotation;
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    KeyframeTpl<Quaternionf> second(1.0f, Quaternionf(0, 1, 0, 0));
    second.inSlope.y = kInf; // one stepped component steps all four
    rotation.AddKey(second);
    std::vector<StreamFrame> frames = BuildStream(7, [&](StreamedClipBuilder* builder) {
        AddCurveToStreamedClip(builder, 0, position);
        AddCurveToStreamedClip(builder, 3, rotation);
    });
    ASSERT_EQ(4u, frames.size());
    ASSERT_EQ(7u, frames[1].records.size());
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(i, frames[1].records[i].curve);
    // Curve 1 is the position's y, going from 2 to 5: d = 3 gives (-6, 9, 0, 2).
    ExpectRecord(frames[1].records[1], 1, -6, 9, 0, 2);
    // The stepped rotation holds its first key (0, 0, 0, 1), so only curve 6, its w, is 1.
    for (uint32_t i = 3; i < 7; ++i)
        ExpectRecord(frames[1].records[i], i, 0, 0, 0, i == 6 ? 1.0f : 0.0f);
    ExpectRecord(frames[2].records[4], 4, 0, 0, 0, 1);
}

TEST(StreamedClipBuilding, IntegerCurveStepsFromTheLowestFloatWithoutHold)
{
    const float times[] = {0.5f, 1.0f, 1.5f};
    const int values[] = {7, -1, 3};
    std::vector<StreamFrame> frames = BuildStream(
        1, [&](StreamedClipBuilder* builder) { AddIntegerCurveToStreamedClip(builder, 0, times, values, 3); });
    ASSERT_EQ(4u, frames.size());
    // The first key's 0.5 s is missing on purpose: its value 7 applies from the lowest float on.
    // The last key's record is already constant, so no further frame is expected before the end.
    const float expectedTimes[] = {-FLT_MAX, 1.0f, 1.5f};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expectedTimes[i], frames[i].time);
        ASSERT_EQ(1u, frames[i].records.size());
        ExpectRecord(frames[i].records[0], 0, 0, 0, 0, (float)values[i]);
    }
    EXPECT_EQ(kInf, frames[3].time);
}

// The expected count is floor(x) + 2 with x = (end - begin) x rate: 0.25 s at 10 gives x = 2.5 and
// 4 frames, 2 s at 10 gives 20 and 22. Zero, negative, NaN and infinite x give the minimum of 2,
// and so does 1e10 s at 30, whose x does not fit an int32_t.
TEST(DenseClipBuilding, FrameCountsIncludingNaNAndOutOfRangeSpans)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float begin, end, rate;
        int32_t frames;
    } cases[] = {
        {0.0f, 2.0f, 10.0f, 22},  {0.0f, 0.25f, 10.0f, 4}, {0.0f, 1.0f, 30.0f, 32}, {0.0f, 0.5f, 59.0f, 31},
        {1.0f, 1.0f, 30.0f, 2},   {2.0f, 0.0f, 10.0f, 2},  {0.0f, nan, 30.0f, 2},   {0.0f, 1.0f, nan, 2},
        {0.0f, 1e10f, 30.0f, 2},  {0.0f, kInf, 30.0f, 2},  {-kInf, kInf, 1.0f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.begin << " " << c.end << " " << c.rate);
        test::CountingAllocator alloc;
        DenseClip clip;
        CreateDenseClip(clip, 3, c.begin, c.end, c.rate, alloc);
        EXPECT_EQ(c.frames, clip.m_FrameCount);
        EXPECT_EQ(3u, clip.m_CurveCount);
        EXPECT_EQ((uint32_t)c.frames * 3u, clip.m_SampleArraySize);
        for (uint32_t i = 0; i < clip.m_SampleArraySize; ++i)
            EXPECT_EQ(0.0f, clip.m_SampleArray[i]);
        DestroyDenseClip(clip, alloc);
    }
}

TEST(DenseClipBuilding, VectorCurveWritesItsComponentsInEveryFrame)
{
    test::CountingAllocator alloc;
    DenseClip clip;
    CreateDenseClip(clip, 7, 0.0f, 1.0f, 2.0f, alloc); // x = 2: frames at 0, 0.5, 1, 1.5
    ASSERT_EQ(4, clip.m_FrameCount);
    AnimationCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 10, 20)));
    curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 11, 21)));
    AddCurveToDenseClip(clip, 3, curve);
    for (int f = 0; f < clip.m_FrameCount; ++f)
    {
        // Frame f lies at f / 2 s. Frame 3, at 1.5 s, is past the last key, hence the clamped
        // evaluation.
        const Vector3f expected = curve.EvaluateClamp(f / 2.0f);
        for (int c = 0; c < 7; ++c)
        {
            // Samples lie frame by frame, seven curves in a row: curve 3 of frame 3 is at 7 x 3 +
            // 3 = 24.
            const float value = clip.m_SampleArray[7 * f + c];
            const float wanted = c >= 3 && c <= 5 ? expected[c - 3] : 0.0f;
            EXPECT_FLOAT_EQ(wanted, value) << f << " " << c;
        }
    }
    EXPECT_FLOAT_EQ(1.0f, clip.m_SampleArray[7 * 3 + 3]); // held past the last key
    DestroyDenseClip(clip, alloc);
}
