/*
 * Times copying, blending and muscle conversion of human poses. The input poses are filled with
 * repeatable sine and cosine values before the loops, and the results go to separate objects, so
 * each iteration starts from the same input.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "Runtime/Animation/Tests/HumanFixture.h"
#include "Runtime/Animation/kinetra/HumanPose.h"

// The per-frame human operations, each beside HumanPoseCopy of the same poses
// as the baseline to read it against:
//   the muscle transfer both ways on a 55-node humanoid rig with both hands;
//   HumanPoseBlendNode of 8 poses into one accumulator.

namespace
{
using namespace kinetra;
using namespace kinetra::human;

// Also the size of the source arrays, so no argument of the copy benchmark may exceed it.
const int kPoseCount = 8;

void FillPoses(HumanPose* poses, int count)
{
    for (int p = 0; p < count; ++p)
    {
        // The offset 7 * p shifts the phase from pose to pose, so the blended poses differ. The
        // values stay within -0.5 and 0.5.
        for (int i = 0; i < kLastDoF; ++i)
            poses[p].m_DoFArray[i] = 0.5f * std::sin(0.3f * (float)(i + 7 * p));
        for (int i = 0; i < hand::s_DoFCount; ++i)
        {
            poses[p].m_LeftHandPose.m_DoFArray[i] = 0.4f * std::cos(0.2f * (float)(i + p));
            poses[p].m_RightHandPose.m_DoFArray[i] = -0.4f * std::cos(0.3f * (float)(i + p));
        }
        // The last component is 1 before normalizing, so the length can't be zero for any p.
        poses[p].m_RootX.q = math::normalize(math::_float4(0.1f * (float)p, 0.2f, -0.1f, 1.0f));
    }
}

void BM_HumanPoseCopy(benchmark::State& state)
{
    const int count = (int)state.range(0);
    HumanPose sources[kPoseCount];
    FillPoses(sources, kPoseCount);
    HumanPose out;
    for (auto _ : state)
    {
        for (int p = 0; p < count; ++p)
        {
            HumanPoseCopy(out, sources[p], false);
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_HumanPoseCopy)->Arg(1)->Arg(kPoseCount);

void BM_HumanPoseBlendNode(benchmark::State& state)
{
    HumanPose sources[kPoseCount];
    FillPoses(sources, kPoseCount);
    HumanPose acc;
    for (auto _ : state)
    {
        // Starts the accumulator afresh; otherwise the weights of earlier iterations would add to
        // it. The eight weights of 1/8 sum to exactly 1.
        HumanPoseBlendBegin(acc);
        for (int p = 0; p < kPoseCount; ++p)
            HumanPoseBlendNode(acc, &sources[p], 1.0f / kPoseCount);
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_HumanPoseBlendNode);

void BM_HumanMuscleTransfer(benchmark::State& state)
{
    memory::KinetraAllocator alloc(kMemAnimation);
    test::HumanRig rig(alloc);
    HumanPose pose;
    FillPoses(&pose, 1);
    HumanPose read;
    for (auto _ : state)
    {
        // The first call writes rig.local and the second reads it, so their order matters. The
        // result goes to read and not back to pose, which keeps rounding errors from building up
        // over the iterations.
        Human2SkeletonPose(rig.human, &pose, rig.local);
        Skeleton2HumanPose(rig.human, rig.local, &read);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_HumanMuscleTransfer);
}
