/*
 * Builds complete humanoid avatars and times their evaluation, alone and spread over threads. Each
 * AvatarInstance owns its allocator, rig, constant data and working buffers, and its Frame copies
 * one fixed pose into the output and runs the evaluation stages over it in order. The
 * single-avatar benchmarks time either the retarget step or the whole frame, the latter also
 * watching the allocator. The threaded one builds many instances and lets FrameAll deal them out
 * to threads, which works without locks because no instance refers to another.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Animation/Tests/HumanFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"
#include "Runtime/Animation/kinetra/Retarget.h"

// One humanoid avatar frame on a 55-node rig with both hands (EvaluateAvatarDX,
// EvaluateAvatarX, EvaluateAvatarRetarget with feet IK, EvaluateAvatarIK with
// the two foot goals active, EvaluateAvatarEnd), read against RetargetTo alone;
// and 100 such avatars spread over 1, 2, 4 and 8 threads, reported as the ratio
// of their throughput to one thread's (nothing is shared, so near-linear).
// "allocations" counts what a frame takes from the avatar's allocator (0).

namespace
{
using namespace kinetra;
using namespace kinetra::animation;
using math::_float4;

struct AvatarInstance
{
    // Declared first so that it is constructed before the rig that is built from it, and destroyed
    // after it.
    test::CountingAllocator alloc;
    std::unique_ptr<test::HumanRig> rig;
    AvatarConstant* avatar = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    ControllerBindingConstant binding;
    // The source pose of each frame. Frame only copies from it, so it keeps the values set in the
    // constructor.
    human::HumanPose animated;

    AvatarInstance()
    {
        rig.reset(new test::HumanRig(alloc));
        // The rig's default pose is made equal to its local pose before both go into the avatar
        // constant.
        for (uint32_t i = 0; i < rig->local->m_Count; ++i)
            rig->defaultPose->m_X[i] = rig->local->m_X[i];
        avatar = CreateAvatarConstant(rig->skeleton, rig->local, rig->defaultPose, rig->human, nullptr, -1,
                                      math::trsX(), alloc);
        memory = CreateAvatarMemory(avatar, alloc);
        input = CreateAvatarInput(avatar, alloc);
        workspace = CreateAvatarWorkspace(avatar, alloc);
        output = CreateAvatarOutput(avatar, true, false, alloc);
        binding.m_Avatar = avatar;
        input->m_DeltaTime = 1.0f / 60.0f;
        input->m_IKOnFeet = true;
        // A fixed, repeatable pose with each degree of freedom within 0.3 of zero: index 0 gives
        // 0, index 1 about 0.289.
        for (int32_t i = 0; i < human::kLastDoF; ++i)
            animated.m_DoFArray[i] = 0.3f * std::sin(1.3f * (float)i);
        animated.m_RootX.t = _float4(0, 0.95f, 0, 0);
        animated.m_GoalArray[0].m_X.t = _float4(-0.1f, 0.1f, 0.05f, 0);
        animated.m_GoalArray[1].m_X.t = _float4(0.1f, 0.1f, -0.05f, 0);
        output->m_MotionOutput->m_DeltaTime = input->m_DeltaTime;
        output->m_MotionOutput->m_Velocity = _float4(0, 0, 1.2f, 0);
        output->m_MotionOutput->m_PivotFactor = 1.0f;
    }
    // Everything goes back to the allocator it came from. The avatar constant goes last because
    // the other blocks were created from it, and the rig follows when the members are destroyed.
    ~AvatarInstance()
    {
        DestroyAvatarInput(input, alloc);
        DestroyAvatarOutput(output, alloc);
        DestroyAvatarMemory(memory, alloc);
        DestroyAvatarWorkspace(workspace, alloc);
        DestroyAvatarConstant(avatar, alloc);
    }

    // Starts from a fresh copy of the animated pose, so each frame gets the same input whatever
    // the stages left in the output. The stages share memory, workspace and output, so their order
    // matters.
    void Frame()
    {
        human::HumanPoseCopy(*output->m_HumanPoseOutput, animated, false);
        EvaluateAvatarDX(&binding, input, memory, workspace, output);
        EvaluateAvatarX(avatar, input, output, memory, workspace);
        EvaluateAvatarRetarget(avatar, input, output, memory, workspace, true);
        EvaluateAvatarIK(avatar, input, output, memory, workspace, true);
        EvaluateAvatarEnd(avatar, input, output, memory, workspace);
        // Cleared by hand after the stages, so only an instance's first frame runs with the flag
        // as it was created.
        memory->m_FirstEval = false;
    }
};

void BM_AvatarRetargetTo(benchmark::State& state)
{
    AvatarInstance a;
    human::HumanPose out;
    for (auto _ : state)
    {
        human::RetargetTo(a.rig->human, &a.animated, nullptr, a.memory->m_AvatarX, &out, a.workspace->m_BodySkeletonPose,
                          a.workspace->m_BodySkeletonPoseWork);
        // Reading one node of the result keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(a.workspace->m_BodySkeletonPose->m_X[3]);
    }
}
BENCHMARK(BM_AvatarRetargetTo);

void BM_AvatarFrame(benchmark::State& state)
{
    AvatarInstance a;
    // An untimed frame gets the first evaluation out of the way before the allocation count is
    // taken.
    a.Frame();
    const int before = a.alloc.allocations;
    for (auto _ : state)
    {
        a.Frame();
        benchmark::DoNotOptimize(a.output->m_SkeletonPoseOutput->m_X[5]);
    }
    // The total over all iterations, not per frame, so a single stray allocation still shows.
    state.counters["allocations"] = (double)(a.alloc.allocations - before);
}
BENCHMARK(BM_AvatarFrame);

const int kAvatarCount = 100;

/// Seconds for one frame of every avatar, spread over threadCount threads.
double FrameAll(std::vector<std::unique_ptr<AvatarInstance> >& avatars, int threadCount)
{
    // The clock starts before the threads do, so creating and joining them is part of the time,
    // for one thread as for eight.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
    {
        // t is captured by value because the loop changes it while earlier threads run. The vector
        // can be captured by reference because the threads are joined before this function
        // returns.
        threads.emplace_back([&avatars, t, threadCount]() {
            // Each thread steps by threadCount from its own index, so no avatar is visited twice.
            // With 8 threads, threads 0 to 3 take 13 avatars each and threads 4 to 7 take 12.
            for (size_t i = (size_t)t; i < avatars.size(); i += (size_t)threadCount)
                avatars[i]->Frame();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_AvatarThreads(benchmark::State& state)
{
    const int threadCount = (int)state.range(0);
    std::vector<std::unique_ptr<AvatarInstance> > avatars;
    for (int i = 0; i < kAvatarCount; ++i)
        avatars.emplace_back(new AvatarInstance());
    // The one-thread reference, measured the same way.
    double single = 0.0;
    // These five passes also bring each avatar past its first evaluation before the timed loop.
    for (int i = 0; i < 5; ++i)
        single += FrameAll(avatars, 1);
    single /= 5.0;
    double total = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        total += FrameAll(avatars, threadCount);
        ++frames;
    }
    state.counters["avatars_per_second"] = benchmark::Counter((double)(frames * kAvatarCount), benchmark::Counter::kIsRate);
    // The mean one-thread time over the mean time here: 8 ms against 2 ms gives 4.
    state.counters["speedup_vs_1_thread"] = frames > 0 ? single / (total / (double)frames) : 0.0;
}
// Real time is needed because the work runs on other threads, which the main thread's CPU time
// would miss.
BENCHMARK(BM_AvatarThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
}
