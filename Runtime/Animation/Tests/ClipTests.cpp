/*
 * Checks how clips are stored and sampled: streamed curves as a run of keyed frames, dense curves
 * as evenly spaced samples, and constants as plain values. Evaluation writes them to the output in
 * that order, so a curve's index tells which storage it comes from. A clip memory keeps the read
 * position in the stream between evaluations, and several tests watch the global counter of frames
 * read or the allocators to see what a seek costs. The last test compares the split of a float
 * into fraction and whole part with the standard library's, bit for bit.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Animation/Tests/ClipFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Core/Allocator/MemoryManager.h"

using namespace kinetra;
using namespace kinetra::animation;

namespace
{
/// The byte offsets of the stream's frames, end frame last.
std::vector<uint32_t> FrameOffsets(const StreamedClip& clip)
{
    std::vector<uint32_t> offsets;
    for (uint32_t w = 0; w + 2 <= clip.dataSize; w += 2 + 5 * clip.data[w + 1])
        offsets.push_back(w * 4);
    return offsets;
}

float FrameTime(const StreamedClip& clip, uint32_t byteOffset)
{
    float t;
    // The stream is an array of integers, so the float's bits are copied out rather than converted
    // as a number.
    std::memcpy(&t, &clip.data[byteOffset / 4], 4);
    return t;
}

// Owns one memory and one output for a clip and frees both when it goes out of scope. The clip
// itself is borrowed, and the tests destroy it themselves. Evaluations through one session share
// its memory, so each seek starts from where the last one ended.
struct ClipSession
{
    ClipSession(Clip* c, memory::Allocator& a) : clip(c), alloc(a)
    {
        memory = CreateClipMemory(clip, alloc);
        output = CreateClipOutput(clip, alloc);
    }
    ~ClipSession()
    {
        DestroyClipOutput(output, alloc);
        DestroyClipMemory(memory, alloc);
    }
    // Returns the session's own buffer, which the next call overwrites. Copy the values to keep
    // them across calls.
    const float* Evaluate(float t)
    {
        ClipInput input = {t};
        EvaluateClip(clip, &input, memory, output);
        return output->m_Values;
    }

    Clip* clip;
    memory::Allocator& alloc;
    ClipMemory* memory;
    ClipOutput* output;
};
}

TEST(KinetraClip, TheBuilderMakesTheStreamLayout)
{
    test::CountingAllocator alloc;
    Clip* clip = test::MakeTestClip(3, 2, 1, alloc);
    const std::vector<uint32_t> frames = FrameOffsets(clip->m_StreamedClip);
    ASSERT_GE(frames.size(), 3u);
    // These bits are the lowest finite float, so the first frame comes before every other finite
    // time, and any finite seek passes it and loads a key for each curve.
    EXPECT_EQ(math::BitsToFloat(0xFF7FFFFFu), FrameTime(clip->m_StreamedClip, frames[0]));
    EXPECT_EQ(3u, clip->m_StreamedClip.data[1]); // every curve keyed in the first frame
    // The end frame has infinite time and no keys. Its header alone closes the data, which is why
    // the size is its word index plus 2.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), FrameTime(clip->m_StreamedClip, frames.back()));
    EXPECT_EQ(0u, clip->m_StreamedClip.data[frames.back() / 4 + 1]);
    EXPECT_EQ(clip->m_StreamedClip.dataSize, frames.back() / 4 + 2);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_LT(FrameTime(clip->m_StreamedClip, frames[i - 1]), FrameTime(clip->m_StreamedClip, frames[i]));
    // The count is length times rate plus two: 30 + 2 here, and 0.5 s at 4 per second gives 4 in
    // the dense test below.
    EXPECT_EQ(32, clip->m_DenseClip.m_FrameCount); // one second at 30 per second
    EXPECT_EQ(6u, GetClipCurveCount(clip));
    DestroyClip(clip, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraClip, ForwardPlaybackReadsEachFrameOnceAndMatchesTheCurves)
{
    test::CountingAllocator alloc;
    Clip* clip = test::MakeTestClip(4, 0, 0, alloc);
    ClipSession session(clip, alloc);
    const std::vector<uint32_t> frames = FrameOffsets(clip->m_StreamedClip);
    // The counter is not reset between tests, so only the difference from this reading has a
    // meaning.
    const uint64_t before = animation::detail::GetStreamedFramesRead();
    for (int step = 0; step <= 60; ++step)
    {
        // Steps of 1/60 are half the key spacing of 1/30, so samples fall between keys as well as
        // on them.
        const float t = step / 60.0f;
        const float* values = session.Evaluate(t);
        for (uint32_t i = 0; i < 4; ++i)
        {
            // The parameters must match those MakeTestClip uses for streamed curve i, or the
            // comparison is with a different curve.
            const AnimationCurve curve = test::MakeWaveCurve(1.0f, 1.0f / 30.0f, 1.0f + 0.1f * i, (float)i);
            EXPECT_NEAR(curve.Evaluate(t), values[i], 1e-4f) << "curve " << i << " at " << t;
        }
        const uint64_t read = animation::detail::GetStreamedFramesRead();
        session.Evaluate(t); // the same time again reads nothing
        EXPECT_EQ(read, animation::detail::GetStreamedFramesRead());
    }
    // Every frame but the end frame was read exactly once.
    EXPECT_EQ(frames.size() - 1, animation::detail::GetStreamedFramesRead() - before);
    DestroyClip(clip, alloc);
}

TEST(KinetraClip, SeekingBackwardsGivesTheValuesOfAFreshMemory)
{
    test::CountingAllocator alloc;
    Clip* clip = test::MakeTestClip(3, 2, 2, alloc);
    ClipSession played(clip, alloc);
    played.Evaluate(0.9f);
    // Both calls return the same buffer, so the two pointers form a valid range of 7 values: 3
    // streamed, 2 dense and 2 constant. The session has already read on to 0.9, so going back to
    // 0.35 must bring the earlier keys in again.
    const std::vector<float> back(played.Evaluate(0.35f), played.Evaluate(0.35f) + 7);
    ClipSession fresh(clip, alloc);
    const float* expected = fresh.Evaluate(0.35f);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], back[i]) << i;
    // Evaluating a single curve through the used memory has to agree exactly with evaluating the
    // whole clip.
    for (uint32_t i = 0; i < 7; ++i)
    {
        ClipInput input = {0.35f};
        EXPECT_EQ(expected[i], EvaluateClipAtIndex(clip, &input, played.memory, i)) << i;
    }
    DestroyClip(clip, alloc);
}

TEST(KinetraClip, AtAFrameTimeTheValueIsTheKeysConstantTerm)
{
    test::CountingAllocator alloc;
    Clip* clip = test::MakeTestClip(2, 0, 0, alloc);
    const std::vector<uint32_t> frames = FrameOffsets(clip->m_StreamedClip);
    const uint32_t frame = frames[5];
    const float t = FrameTime(clip->m_StreamedClip, frame);
    ClipSession session(clip, alloc);
    const float* values = session.Evaluate(t);
    for (uint32_t k = 0; k < clip->m_StreamedClip.data[frame / 4 + 1]; ++k)
    {
        // Word 0 of a key is the curve index and word 4 the constant term of its polynomial. At
        // the frame's own time the elapsed time is 0, so the other terms vanish and the value must
        // equal word 4 exactly.
        const uint32_t* key = &clip->m_StreamedClip.data[frame / 4 + 2 + 5 * k];
        EXPECT_EQ(math::BitsToFloat(key[4]), values[key[0]]);
    }
    DestroyClip(clip, alloc);
}

TEST(KinetraClip, SeeksStopAtTheEndFrameAndIgnoreNaN)
{
    test::CountingAllocator alloc;
    Clip* clip = test::MakeTestClip(2, 0, 0, alloc);
    const std::vector<uint32_t> frames = FrameOffsets(clip->m_StreamedClip);
    ClipMemory* memory = CreateClipMemory(clip, alloc);
    StreamedClipMemory& stream = memory->m_StreamedClipCache;
    // A new memory stands at minus infinity, before even the lowest finite float of the first
    // frame, so the first real seek reads that frame.
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), stream.time);
    EXPECT_EQ(0u, stream.readByteOffset);

    const uint64_t before = animation::detail::GetStreamedFramesRead();
    // NaN is stored as the time but moves nothing. The seek to infinity that follows shows that
    // the stream can still go forward afterwards.
    SeekClip(clip->m_StreamedClip, stream, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(before, animation::detail::GetStreamedFramesRead());
    EXPECT_TRUE(std::isnan(stream.time));
    EXPECT_EQ(0u, stream.readByteOffset);

    // The read offset rests on the end frame instead of passing it, so a repeated seek finds the
    // same frame again and never runs off the data.
    SeekClip(clip->m_StreamedClip, stream, std::numeric_limits<float>::infinity());
    EXPECT_EQ(frames.back(), stream.readByteOffset);
    SeekClip(clip->m_StreamedClip, stream, std::numeric_limits<float>::infinity());
    EXPECT_EQ(frames.back(), stream.readByteOffset);
    // Past the end the last keys hold their last value.
    ClipOutput* output = CreateClipOutput(clip, alloc);
    ClipInput input = {5.0f};
    EvaluateClip(clip, &input, memory, output);
    EXPECT_NEAR(std::sin(1.0f) + 0.0f, output->m_Values[0], 1e-5f);
    DestroyClipOutput(output, alloc);
    DestroyClipMemory(memory, alloc);
    DestroyClip(clip, alloc);
}

TEST(KinetraClip, DenseSamplingClampsFramesAndExtendsTheFirstStep)
{
    test::CountingAllocator alloc;
    DenseClip dense;
    // The samples are stored frame by frame with the curves side by side, so curve c of frame f is
    // at f * 2 + c. Curve 0 rises by 2 per frame: time 1.125 is half a step and gives 11.
    CreateDenseClip(dense, 2, 1.0f, 1.5f, 4.0f, alloc); // x = 2: frames 0..3 at 1.0, 1.25, 1.5, 1.75
    ASSERT_EQ(4, dense.m_FrameCount);
    for (int f = 0; f < 4; ++f)
    {
        dense.m_SampleArray[f * 2] = 10.0f + 2.0f * f;
        dense.m_SampleArray[f * 2 + 1] = -1.0f * f;
    }
    const float step = 0.25f;
    struct Case
    {
        float time;
        float expected0;
    } cases[] = {
        {1.0f, 10.0f},
        {1.125f, 11.0f},
        {9.0f, 16.0f},                  // past the end: the last frame
        {1.0f - 2.25f * step, 10.0f},   // 2.25 frames before: frame 0
        {1.0f - 0.25f * step, 9.5f},    // 0.25 before: frame 0 minus a quarter step
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        float values[2];
        SampleClip(dense, c.time, values);
        if (std::isnan(c.time))
            continue; // any value, no read outside the samples
        EXPECT_NEAR(c.expected0, values[0], 1e-5f);
        EXPECT_NEAR(c.expected0, SampleClipAtIndex(dense, 0, c.time), 1e-5f);
    }
    DestroyDenseClip(dense, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraClip, AMemoryForTheLeadingCurvesCopiesNoConstant)
{
    test::CountingAllocator alloc;
    Clip* clip = test::MakeTestClip(2, 1, 3, alloc);
    // Three curves cover the 2 streamed and the 1 dense, leaving out the constants at indices 3 to
    // 5. The preset -7 must therefore survive at index 3 but not at index 2.
    ClipMemory* memory = CreateClipMemory(clip, 3, alloc);
    EXPECT_EQ(0u, memory->m_ConstantClipValueCount);
    ClipOutput* output = CreateClipOutput(6, alloc);
    for (int i = 0; i < 6; ++i)
        output->m_Values[i] = -7.0f;
    ClipInput input = {0.5f};
    EvaluateClip(clip, &input, memory, output);
    EXPECT_NE(-7.0f, output->m_Values[2]);
    EXPECT_EQ(-7.0f, output->m_Values[3]);
    // A memory for the whole clip does include the 3 constants, and evaluating with it fills the
    // same output up to index 5.
    ClipMemory* whole = CreateClipMemory(clip, alloc);
    EXPECT_EQ(3u, whole->m_ConstantClipValueCount);
    EvaluateClip(clip, &input, whole, output);
    EXPECT_EQ(102.0f, output->m_Values[5]);
    DestroyClipMemory(whole, alloc);
    DestroyClipOutput(output, alloc);
    DestroyClipMemory(memory, alloc);
    DestroyClip(clip, alloc);
}

TEST(KinetraClip, AnEmptyClipHasNoOutputAndEvaluatesNothing)
{
    test::CountingAllocator alloc;
    Clip* clip = CreateClipSimple(17, alloc);
    ClipSession session(clip, alloc);
    EXPECT_EQ(nullptr, session.output->m_Values);
    session.Evaluate(0.5f);
    DestroyClip(clip, alloc);
}

TEST(KinetraClip, SamplingAllocatesNothing)
{
    test::CountingAllocator alloc;
    Clip* clip = test::MakeTestClip(5, 3, 2, alloc);
    ClipSession session(clip, alloc);
    // Both counters are read after the session has made its memory and output. One watches the
    // allocator passed in, the other catches requests that go through the memory manager instead.
    const int allocations = alloc.allocations;
    const uint64_t requests = MemoryManager::GetThreadAllocationRequestCount();
    // The times include a step back from 0.3 to 0.1 and one past the end, so rewinding is covered
    // too. Index 6 is a dense curve, after the 5 streamed ones.
    for (float t : {0.0f, 0.3f, 0.1f, 0.9f, 2.0f})
    {
        session.Evaluate(t);
        ClipInput input = {t};
        EvaluateClipAtIndex(clip, &input, session.memory, 6);
    }
    EXPECT_EQ(allocations, alloc.allocations);
    EXPECT_EQ(requests, MemoryManager::GetThreadAllocationRequestCount());
    DestroyClip(clip, alloc);
}

TEST(KinetraClip, TheFractionAndWholePartsHaveTheBitsOfTheLibrarys)
{
    // The clip times and the dense frames split a time with math::modf: every float gives std::modf's bits.
    auto same = [](float a, float b) {
        return std::isnan(a) ? std::isnan(b) : math::FloatToBits(a) == math::FloatToBits(b);
    };
    auto check = [&](float x) {
        float libraryWhole = 0.0f;
        const float library = std::modf(x, &libraryWhole);
        float whole = 0.0f;
        const float fraction = math::modf(x, whole);
        return same(library, fraction) && same(libraryWhole, whole);
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The cases sit around the edges: from 8388608 (2^23) on a float has no fraction bits left,
    // 8388607.5 is the last value with one, and 1e-40 is subnormal.
    const float cases[] = {0.0f, -0.0f, 0.25f, -0.25f, 1.0f, -1.0f, 1.5f, -1.5f, 2.0f, -3.0f, 3.75f, -7.125f,
                           0.99999994f, -0.99999994f, 1.0000001f, 8388607.5f, -8388607.5f, 8388608.0f,
                           -8388609.0f, 16777217.0f, 1e30f, -1e30f, 1e-40f, -1e-40f, FLT_MIN, FLT_MAX, -FLT_MAX,
                           inf, -inf, std::numeric_limits<float>::quiet_NaN()};
    for (float x : cases)
        EXPECT_TRUE(check(x)) << x;
    // A sweep through the bit patterns, every exponent and both signs included.
    uint32_t mismatches = 0;
    uint32_t first = 0;
    // The counter has 64 bits because a 32-bit one could not exceed the limit and the loop would
    // not end. Each exponent spans 2^23 patterns, so a step of 4093 tests about 2000 in each, and
    // being odd it varies the low bits too.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 4093)
    {
        // The count goes up just when a check fails, thanks to the short circuit, so first keeps
        // the earliest failing pattern.
        if (!check(math::BitsToFloat((uint32_t)bits)) && mismatches++ == 0)
            first = (uint32_t)bits;
    }
    EXPECT_EQ(0u, mismatches) << "first at bits 0x" << std::hex << first;
}
