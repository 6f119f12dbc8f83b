#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/AnimatorBenchmarkRigs.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"

// What culling, visibility and parameter routing cost an Animator, each as a pair read as a ratio:
// - the catch-up of an Animator that becomes visible (one forced evaluation) against one regular frame of the
//   same Animator by the Director's two passes;
// - SetFloat by hash through the Animator's routing over a graph of one controller playable against the
//   controller playable's own SetFloat;
// - both passes over 500 Animators culled with kCullingSkipAll (invisible, first evaluation done) against a
//   hand-written loop over the same jobs that reads each one's culling mode, visibility and first-evaluation flag,
//   and against the hand-written form of what each of the two passes must do per job (skip a job of a destroyed
//   controller, test the enabled flag, write the speed into the controller input, test the set-up, then the
//   culling test of the pass).

namespace
{
/// The Animator benchmarks' set-up and a time manager with a frame's delta.
void EnsureAnimatorCullingForBenchmarks()
{
    EnsureAnimatorForBenchmarks();
    if (GetManagerPtrFromContext(ManagerContext::kTimeManager) == nullptr)
        SetManagerPtrInContext(ManagerContext::kTimeManager,
                               Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

/// Rigs "Rig" > "Shoulder" > "Arm" whose Animators played one timed frame while visible, then take the
/// culling mode given.
struct CulledRigs : AnimatorBenchmarkRigs
{
    CulledRigs(int count, Animator::CullingMode culling)
        : AnimatorBenchmarkRigs(count, {"Shoulder", "Arm"}, "Shoulder/Arm", false, [culling](Animator& animator) {
              EnsureAnimatorCullingForBenchmarks();
              animator.UpdateWithDelta(0.02f);
              animator.SetCullingMode(culling);
          })
    {
    }
    void BothPasses() { UpdateAvatars(); }
};

/// The world plays with a frame's delta while it lives (the catch-up needs both).
struct PlayingWorld
{
    PlayingWorld() : wasPlaying(IsWorldPlaying())
    {
        SetIsWorldPlaying(true);
        TimeManager* time = GetTimeManagerPtr();
        previousDelta = time->GetDeltaTime();
        time->SetDeltaTimeHack(0.02f);
    }
    ~PlayingWorld()
    {
        GetTimeManagerPtr()->SetDeltaTimeHack(previousDelta);
        SetIsWorldPlaying(wasPlaying);
    }
    bool wasPlaying;
    float previousDelta;
};
} // namespace

static void BM_AnimatorVisibilityCatchUp(benchmark::State& state)
{
    CulledRigs rigs(1, Animator::kCullingSkipAll);
    PlayingWorld world;
    Animator& animator = *rigs.animators[0];
    for (auto _ : state)
    {
        animator.SetVisibleRenderers(false);
        animator.SetVisibleRenderers(true);
        benchmark::ClobberMemory();
    }
    if (!animator.IsVisible())
        state.SkipWithError("the Animator did not become visible");
}
BENCHMARK(BM_AnimatorVisibilityCatchUp)->UseRealTime();

static void BM_AnimatorRegularFrame(benchmark::State& state)
{
    CulledRigs rigs(1, Animator::kCullingNone);
    PlayingWorld world;
    DirectorManager& director = GetDirectorManager();
    for (auto _ : state)
    {
        // The Director's frame: the clock, the prepare that advances the state machine, then the two passes.
        director.OnAdvanceTime();
        director.ExecuteStage(kStageAnimationBegin);
        director.ExecuteStage(kStageAnimationEnd);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnimatorRegularFrame)->UseRealTime();

static void BM_AnimatorSetFloatRouting(benchmark::State& state)
{
    CulledRigs rigs(1, Animator::kCullingNone);
    Animator& animator = *rigs.animators[0];
    const int lift = (int)kinetra::processCRC32("Lift");
    float value = 0.0f;
    for (auto _ : state)
    {
        value += 0.25f;
        benchmark::DoNotOptimize(animator.SetFloat(lift, value));
    }
}
BENCHMARK(BM_AnimatorSetFloatRouting);

static void BM_ControllerPlayableSetFloat(benchmark::State& state)
{
    CulledRigs rigs(1, Animator::kCullingNone);
    AnimatorControllerPlayable& playable = *rigs.animators[0]->GetControllerPlayable();
    const int lift = (int)kinetra::processCRC32("Lift");
    float value = 0.0f;
    for (auto _ : state)
    {
        value += 0.25f;
        benchmark::DoNotOptimize(playable.SetFloat(lift, value));
    }
}
BENCHMARK(BM_ControllerPlayableSetFloat);

static void BM_AnimatorPasses500Culled(benchmark::State& state)
{
    CulledRigs rigs(500, Animator::kCullingSkipAll);
    for (auto _ : state)
    {
        rigs.BothPasses();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnimatorPasses500Culled)->UseRealTime();

static void BM_HandWrittenCulledLoop500(benchmark::State& state)
{
    CulledRigs rigs(500, Animator::kCullingSkipAll);
    for (auto _ : state)
    {
        int evaluated = 0;
        for (const DirectorJob& job : rigs.jobs)
        {
            const Animator& animator = *static_cast<const Animator*>(job.player);
            const kinetra::animation::AvatarMemory* memory = animator.GetAvatarDataSet().m_AvatarMemory;
            if (animator.GetCullingMode() != Animator::kCullingSkipAll || animator.IsVisible() ||
                (memory != nullptr && memory->m_FirstEval))
                ++evaluated;
        }
        benchmark::DoNotOptimize(evaluated);
    }
}
BENCHMARK(BM_HandWrittenCulledLoop500)->UseRealTime();

static void BM_HandWrittenCulledPasses500(benchmark::State& state)
{
    CulledRigs rigs(500, Animator::kCullingSkipAll);
    for (auto _ : state)
    {
        int forward = 0;
        int visible = 0;
        for (int pass = 0; pass < 2; ++pass)
        {
            for (const DirectorJob& job : rigs.jobs)
            {
                if (job.player == nullptr || (job.controller != nullptr && job.controller->IsDestroyed()))
                    continue;
                Animator& animator = *static_cast<Animator*>(job.player);
                if (!animator.GetEnabled())
                    continue;
                if (kinetra::animation::ControllerInput* input = animator.GetControllerInput())
                    input->m_Speed = animator.GetSpeed();
                if (!animator.IsInitialized())
                    continue;
                if (pass == 0)
                {
                    if (animator.GetCullingMode() != Animator::kCullingSkipAll || animator.IsVisible() ||
                        animator.GetAvatarDataSet().m_AvatarMemory->m_FirstEval)
                        ++forward;
                }
                else if (animator.IsVisible())
                {
                    ++visible;
                }
            }
        }
        benchmark::DoNotOptimize(forward);
        benchmark::DoNotOptimize(visible);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandWrittenCulledPasses500)->UseRealTime();
