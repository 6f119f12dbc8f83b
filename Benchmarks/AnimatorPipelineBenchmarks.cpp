#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include "Benchmarks/AnimatorBenchmarkRigs.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Tests/AnimatorRigFixture.h"
#include "Runtime/Animation/Tests/ClipMuscleFixture.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/Transform.h"

// The Animator's evaluation pipeline (UpdateAvatars with the FK pass, then
// the IK pass, as the Director calls them) over generic rigs of 4 bones, each
// playing one state of one clip that turns its first bone (an Euler rotation)
// and moves it (a position curve):
// - 200 rigs against a hand-written loop that evaluates the same curves at the
//   same time, writes the same local rotations and positions and sends the
//   same transform notifications per rig;
// - the same 200 rigs while 8 of them have a weight of their graph edited
//   every frame, as a blend or a transition edits it (information: the other
//   rigs' evaluation should not pay for it);
// - 500 rigs as the passes schedule them (each step together: for rigs this
//   small, on the calling thread) against the same work scheduled as one job
//   group per Animator.
// Read as ratios of the times.

namespace
{
/// Rigs "Rig" > "B1" > "B2" > "B3", each with an Animator playing the one-state controller of one clip.
struct AnimatorRigs : AnimatorBenchmarkRigs
{
    explicit AnimatorRigs(int count)
        : AnimatorBenchmarkRigs(count, {"B1", "B2", "B3"}, "B1", true,
                                // One update of the controller, so that its state plays the clip.
                                [](Animator& animator) { animator.UpdateWithDelta(0.0f); })
    {
    }
};

void ReportPerRig(benchmark::State& state, int rigs)
{
    state.counters["time_per_rig"] =
        benchmark::Counter(rigs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_AnimatorUpdateAvatars200Rigs(benchmark::State& state)
{
    AnimatorRigs rigs(200);
    for (auto _ : state)
    {
        rigs.UpdateAvatars();
        benchmark::ClobberMemory();
    }
    ReportPerRig(state, 200);
}
BENCHMARK(BM_AnimatorUpdateAvatars200Rigs)->UseRealTime();

static void BM_AnimatorUpdateAvatars200RigsEightBlending(benchmark::State& state)
{
    AnimatorRigs rigs(200);
    // Every 25th rig's state mixer (the first plain mixer below its controller playable) gets its weight
    // set from outside every frame; the state machine writes its own weight back in the evaluation, so
    // that the graph is edited twice a frame and the poses stay those of the plain rigs.
    std::vector<AnimationPlayable*> mixers;
    for (size_t r = 0; r < rigs.animators.size(); r += 25)
    {
        AnimationPlayable* playable = rigs.animators[r]->GetControllerPlayable();
        while (playable != nullptr && typeid(*playable) != typeid(AnimationMixerPlayable))
            playable = playable->GetInput(0);
        if (playable == nullptr)
        {
            state.SkipWithError("a rig's graph has no state mixer");
            return;
        }
        mixers.push_back(playable);
    }
    float weight = 0.5f;
    for (auto _ : state)
    {
        weight = weight == 0.5f ? 0.75f : 0.5f;
        for (AnimationPlayable* mixer : mixers)
            mixer->SetInputWeight(0, weight);
        rigs.UpdateAvatars();
        benchmark::ClobberMemory();
    }
    ReportPerRig(state, 200);
}
BENCHMARK(BM_AnimatorUpdateAvatars200RigsEightBlending)->UseRealTime();

static void BM_HandWrittenRigLoop200Rigs(benchmark::State& state)
{
    AnimatorRigs rigs(200);
    // The clip's curves: the Euler z from 0 to 45 degrees and the position y from 0 to 1, over one second;
    // the other axes stay 0 and are evaluated as well, as the clip holds them.
    const AnimationCurve zero = kinetra::test::LineCurve(0.0f, 0.0f);
    const AnimationCurve turn = kinetra::test::LineCurve(0.0f, 45.0f);
    const AnimationCurve lift = kinetra::test::LineCurve(0.0f, 1.0f);
    const float time = 0.0f;
    const float toRadians = 3.14159265f / 180.0f;
    for (auto _ : state)
    {
        for (size_t r = 0; r < rigs.bones.size(); ++r)
        {
            Transform& bone = *rigs.bones[r];
            const Vector3f euler(zero.Evaluate(time), zero.Evaluate(time), turn.Evaluate(time));
            const Vector3f position(zero.Evaluate(time), lift.Evaluate(time), zero.Evaluate(time));
            bone.m_LocalRotation = EulerToQuaternion(euler * toRadians, math::kOrderZXY);
            bone.m_PendingChangeMask |= Transform::kChangedRotation;
            bone.m_LocalPosition = position;
            bone.m_PendingChangeMask |= Transform::kChangedPosition;
            rigs.roots[r]->GetComponentTransform().SendTransformChangedToModifiedTransforms();
        }
        benchmark::ClobberMemory();
    }
    ReportPerRig(state, 200);
}
BENCHMARK(BM_HandWrittenRigLoop200Rigs)->UseRealTime();

static void BM_AnimatorUpdateAvatars500RigsBatched(benchmark::State& state)
{
    AnimatorRigs rigs(500);
    Animator::SetScheduleOneGroupPerAnimator(false);
    for (auto _ : state)
    {
        rigs.UpdateAvatars();
        benchmark::ClobberMemory();
    }
    ReportPerRig(state, 500);
}
BENCHMARK(BM_AnimatorUpdateAvatars500RigsBatched)->UseRealTime();

static void BM_AnimatorUpdateAvatars500RigsGroupPerAnimator(benchmark::State& state)
{
    AnimatorRigs rigs(500);
    Animator::SetScheduleOneGroupPerAnimator(true);
    for (auto _ : state)
    {
        rigs.UpdateAvatars();
        benchmark::ClobberMemory();
    }
    Animator::SetScheduleOneGroupPerAnimator(false);
    ReportPerRig(state, 500);
}
BENCHMARK(BM_AnimatorUpdateAvatars500RigsGroupPerAnimator)->UseRealTime();
