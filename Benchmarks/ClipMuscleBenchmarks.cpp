/*
 * Times clip evaluation and motion blending, each beside a simpler baseline. HumanoidFrame owns
 * the clip, its working memory and the value arrays; BM_EvaluateClip and BM_HumanoidClipFrame each
 * build one and move through time with Advance. In the full frame, the clip sampling fills the
 * output that the generic values and the muscle pose then read, so the order of those calls
 * matters. The other two benchmarks need no clip: they copy or blend the same eight records made
 * by FillOutputs.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Animation/Tests/ClipFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"

// One humanoid clip frame (previous-time sampling, the clip sampling, the
// generic values and the muscle pose with root motion) against the clip
// sampling alone on the same clip of 155 streamed curves, looping (without
// and with target matching at another time); and
// MotionOutputBlendNode over 8 inputs against copying the 8 records. The
// "allocations" counter counts engine allocations inside the timed loop.

namespace
{
using namespace kinetra;
using namespace kinetra::animation;

// Everything one clip frame reads and writes. All of it is created through alloc, which is
// declared first and so is destroyed last, after the destructor body has handed everything back.
struct HumanoidFrame
{
    memory::KinetraAllocator alloc{kMemAnimation};
    Clip* clip;
    ClipMuscleConstant* constant;
    ClipMemory* memory;
    ClipOutput* output;
    ValueArrayConstant* valuesConstant;
    ValueArray* defaults;
    ValueArray* values;
    ValueArrayMask* mask;
    std::vector<int16_t> floatIndex;
    ClipBindings bindings = {};

    HumanoidFrame()
    {
        clip = test::MakeTestClip(155, 0, 0, alloc);
        constant = CreateClipMuscleConstant(clip, alloc);
        // An identity map: entry i refers to curve i, for all 155 curves of the clip.
        for (int i = 0; i < 155; ++i)
            constant->m_IndexArray[i] = i;
        // The index map and loop flags are in place before the delta initialisers work on the
        // constant.
        constant->m_LoopTime = true;
        constant->m_LoopBlend = true;
        InitClipMuscleDeltaValues(*constant);
        InitClipMuscleDeltaPose(*constant);
        memory = CreateClipMemory(clip, alloc);
        output = CreateClipOutput(clip, alloc);
        // 16 generic float values bound to the finger curves
        valuesConstant = CreateValueArrayConstant(kValueFloat, 16, alloc);
        defaults = CreateValueArray(valuesConstant, alloc);
        values = CreateValueArray(valuesConstant, alloc);
        mask = CreateValueArrayMask(valuesConstant, alloc);
        // Value 0 is bound to curve 94 and value 15 to curve 109, within the clip's 155 curves.
        for (int i = 0; i < 16; ++i)
            floatIndex.push_back((int16_t)(94 + i));
        // Points into the vector's own storage, so floatIndex must not grow or be reassigned after
        // this.
        bindings.m_FloatIndex = floatIndex.data();
    }
    ~HumanoidFrame()
    {
        DestroyValueArrayMask(mask, alloc);
        DestroyValueArray(values, alloc);
        DestroyValueArray(defaults, alloc);
        DestroyValueArrayConstant(valuesConstant, alloc);
        DestroyClipOutput(output, alloc);
        DestroyClipMemory(memory, alloc);
        DestroyClipMuscleConstant(constant, alloc);
        DestroyClip(clip, alloc);
    }
};

/// The next frame's normalised time, looping over four cycles.
float Advance(float& time)
{
    // Returns the time before the step and leaves the new one in the argument. At the wrap the
    // returned value is the larger: from 3.99 the step gives about 4.007, stored as about 0.007,
    // while 3.99 is returned.
    const float previous = time;
    time += 1.0f / 60.0f;
    if (time >= 4.0f)
        time -= 4.0f;
    return previous;
}

void BM_EvaluateClip(benchmark::State& state)
{
    HumanoidFrame f;
    float time = 0;
    for (auto _ : state)
    {
        Advance(time);
        // Keeps the fraction of the cycle, so 2.75 samples at 0.75. The cast acts as a floor
        // because time is never negative.
        const ClipInput input = {time - (float)(int)time};
        EvaluateClip(f.clip, &input, f.memory, f.output);
        benchmark::DoNotOptimize(f.output->m_Values[0]);
    }
}
BENCHMARK(BM_EvaluateClip);

void BM_HumanoidClipFrame(benchmark::State& state)
{
    HumanoidFrame f;
    MotionOutput motion;
    human::HumanPose pose;
    ClipMuscleInput input;
    // Target matching at another time samples the clip there too (the argument, in percent).
    input.m_TargetIndex = state.range(0) != 100 ? 2 : 0;
    input.m_TargetTime = (float)state.range(0) / 100.0f;
    float time = 0;
    size_t allocations = 0;
    for (auto _ : state)
    {
        // Created anew in each iteration, so its list holds the allocations of this frame alone;
        // they are added to the total before it goes out of scope.
        test::RecordingEngineAllocator engine;
        input.m_PreviousTime = Advance(time);
        input.m_Time = time;
        float t, cycle;
        const float clipTime = ComputeClipTime(input.m_Time, f.constant->m_StartTime, f.constant->m_StopTime,
                                               f.constant->m_CycleOffset, true, input.m_Speed, t, cycle, false);
        // Shares motion and the clip memory with EvaluateClipMuscle below, and runs before the
        // current time is sampled.
        EvaluateClipMusclePrevTime(*f.constant, input, motion, *f.memory);
        const ClipInput clipInput = {clipTime};
        EvaluateClip(f.clip, &clipInput, f.memory, f.output);
        ValuesFromClip(*f.defaults, *f.constant, *f.output, f.bindings, 4, *f.values, *f.mask, false);
        EvaluateClipMuscle(*f.constant, input, f.output->m_Values, motion, pose, *f.memory);
        benchmark::DoNotOptimize(pose.m_DoFArray[0]);
        benchmark::DoNotOptimize(motion.m_Velocity);
        allocations += engine.allocations.size();
    }
    state.counters["allocations"] = (double)allocations;
}
BENCHMARK(BM_HumanoidClipFrame)->Arg(100)->Arg(50);

const int kInputCount = 8;

// Gives each record different values, with rotations normalised to unit length. Record 3, for
// example, has velocity (3, 1, 2, 0) and a left foot speed of 3.
void FillOutputs(MotionOutput* outputs)
{
    for (int i = 0; i < kInputCount; ++i)
    {
        outputs[i].m_Velocity = math::_float4((float)i, 1, 2, 0);
        outputs[i].m_MotionX.q = math::normalize(math::_float4(0.1f * (float)i, 0.3f, 0, 1));
        outputs[i].m_TargetX.q = math::normalize(math::_float4(0, 0.1f * (float)i, 0.2f, 1));
        outputs[i].m_LeftFootSpeedT = (float)i;
    }
}

void BM_MotionOutputCopy8(benchmark::State& state)
{
    MotionOutput inputs[kInputCount];
    FillOutputs(inputs);
    MotionOutput out;
    const human::HumanPoseMask mask = human::FullBodyMask();
    for (auto _ : state)
    {
        for (int i = 0; i < kInputCount; ++i)
        {
            MotionOutputCopy(out, inputs[i], true, true, mask);
            // Sits inside the inner loop because each copy overwrites the same record; after the
            // loop, only the last copy would need to be kept.
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_MotionOutputCopy8);

void BM_MotionOutputBlendNode8(benchmark::State& state)
{
    MotionOutput inputs[kInputCount];
    FillOutputs(inputs);
    MotionOutput acc;
    const human::HumanPoseMask mask = human::FullBodyMask();
    for (auto _ : state)
    {
        // Begin and End bracket the accumulation. The eight weights of 0.125 add up to exactly 1.
        MotionOutputBlendBegin(acc, true, true);
        for (int i = 0; i < kInputCount; ++i)
            MotionOutputBlendNode(acc, inputs[i], 0.125f, true, true, mask);
        MotionOutputBlendEnd(acc, true, true, mask, 1.0f);
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_MotionOutputBlendNode8);
} // namespace
