/*
 * Runs mixer, layer mixer and clip playables on 300 float values and compares each with a plain
 * loop over the same data. Two fixtures do the setup: MixerBench connects fixed-value leaves to a
 * mixer, and ClipBench compiles a clip and binds it to the frame. The baselines construct the same
 * fixtures but read the source arrays or curves directly, leaving the playables idle. Playables
 * are connected and given their input data before their evaluation resources are allocated, and
 * those resources are released before the playables are destroyed.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Tests/AnimationPlayableFixture.h"
#include "Runtime/Animation/Tests/ClipFixture.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"

// The animation playables' evaluation against hand-written loops doing the
// same arithmetic over the same arrays (the floor of each):
//   the mixer blending 8 inputs over 300 float values against the weighted sum
//   plus the default remainder;
//   the layer mixer stacking 4 override layers over 300 values against blending
//   the layer arrays over each other in order;
//   the clip playable sampling a clip of 300 generic float curves against
//   evaluating the same 300 AnimationCurves at the same time into a float array.
// Inputs write fixed values copied from arrays of their own.

namespace
{
using namespace kinetra;
using namespace kinetra::animation;

const uint32_t kValueCount = 300;

// The object model of this program registers the classes of the modules installed here: the
// animation module's, so that clips can be made.
void RegisterTheAnimationModule()
{
    RegisterModule_Animation();
}
// The comma expression installs the module table while this file's globals are initialised, before
// main runs a benchmark and sets up the object model. The value is simply true; the variable
// exists for the call.
const bool gAnimationModuleInstalled = (SetStaticallyLinkedModules(&RegisterTheAnimationModule), true);

/// A leaf that writes every value from its own array.
class ArrayPlayable : public AnimationPlayable
{
public:
    // Copies the whole source array and marks every value as written, ignoring time and the other
    // inputs. m_Source has to be set before the first evaluation.
    void ProcessAnimation(AnimationPlayableEvaluationConstant*, AnimationPlayableEvaluationInput*,
                          AnimationPlayableEvaluationOutput* output) override
    {
        ValueArrayCopy(m_Source, output->m_NodeState->m_Values);
        SetValueMask(output->m_NodeState->m_ValuesMask, true);
    }
    // Borrowed: MixerBench owns the array and frees it after the leaf is gone.
    ValueArray* m_Source = nullptr;
};

/// A playable over inputs of 300 floats each, with the records of one evaluation.
template<class Mixer>
struct MixerBench
{
    MixerBench(uint32_t inputCount, float weight) : frame(test::FloatTypes(kValueCount))
    {
        // The default shows in the result wherever the input weights leave a remainder, so it is a
        // nonzero value.
        for (uint32_t v = 0; v < kValueCount; ++v)
            frame.defaults->m_FloatValues[v] = 0.5f;
        mixer = playables.Construct<Mixer>();
        for (uint32_t i = 0; i < inputCount; ++i)
        {
            ValueArray* source = CreateValueArray(frame.constant, frame.alloc);
            // Each input gets distinct values: input 2 holds 3.0 at v = 0 and 3.1 at v = 100.
            for (uint32_t v = 0; v < kValueCount; ++v)
                source->m_FloatValues[v] = (float)(i + 1) + 0.001f * (float)v;
            sources.push_back(source);
            ArrayPlayable* leaf = playables.Construct<ArrayPlayable>();
            leaf->m_Source = source;
            AnimationPlayable::ConnectNoTopologyChange(leaf, mixer, 0, -1);
            // Weight i is meant for leaf i, which relies on the leaves being connected in index
            // order. The copy in weights lets the hand-written loops use the same numbers.
            mixer->SetInputWeight((int)i, weight);
            weights.push_back(weight);
        }
        // Done only once all leaves are connected, because the allocation walks down from the
        // mixer to its inputs.
        mixer->AnimationPlayableAllocateRecursive(&frame.evaluation);
    }
    ~MixerBench()
    {
        // Evaluation resources go first, while the tree still exists, then the playables, and
        // finally the arrays the leaves point to. The frame and the allocator are members, so they
        // outlive this whole body.
        mixer->DeallocateResourcesRecursive();
        mixer->DestroyRecursive(playables);
        for (ValueArray* source : sources)
            DestroyValueArray(source, frame.alloc);
    }

    test::EvaluationFrame frame;
    test::CountingAllocator playables;
    Mixer* mixer = nullptr;
    std::vector<ValueArray*> sources;
    std::vector<float> weights;
};

void BM_AnimationMixerPlayableProcess8Inputs300Floats(benchmark::State& state)
{
    // Eight weights of 0.1 add up to 0.8, deliberately short of 1, so the blend also has to add
    // 0.2 of the defaults.
    MixerBench<AnimationMixerPlayable> bench(8, 0.1f);
    for (auto _ : state)
    {
        bench.mixer->ProcessAnimation(&bench.frame.evaluation, &bench.frame.input, &bench.frame.output);
        benchmark::DoNotOptimize(bench.frame.state->m_Values->m_FloatValues[0]);
    }
}
BENCHMARK(BM_AnimationMixerPlayableProcess8Inputs300Floats);

void BM_HandWrittenWeightedSum8Inputs300Floats(benchmark::State& state)
{
    MixerBench<AnimationMixerPlayable> bench(8, 0.1f);
    // Writes into the frame's own state array, the same destination the mixer uses, so memory
    // layout is alike on both sides.
    float* out = bench.frame.state->m_Values->m_FloatValues.Get();
    const float* defaults = bench.frame.defaults->m_FloatValues.Get();
    for (auto _ : state)
    {
        float total = 0.0f;
        for (uint32_t v = 0; v < kValueCount; ++v)
            out[v] = 0.0f;
        for (size_t i = 0; i < bench.sources.size(); ++i)
        {
            const float w = bench.weights[i];
            total += w;
            const float* in = bench.sources[i]->m_FloatValues.Get();
            for (uint32_t v = 0; v < kValueCount; ++v)
                out[v] += in[v] * w;
        }
        // Adds the share the inputs left open. At v = 0 the inputs 1 to 8 give 36 * 0.1 = 3.6, and
        // the default adds 0.2 * 0.5 = 0.1, for 3.7.
        for (uint32_t v = 0; v < kValueCount; ++v)
            out[v] += (1.0f - total) * defaults[v];
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandWrittenWeightedSum8Inputs300Floats);

void BM_AnimationLayerMixerPlayableProcess4Layers300Floats(benchmark::State& state)
{
    MixerBench<AnimationLayerMixerPlayable> bench(4, 0.5f);
    for (auto _ : state)
    {
        bench.mixer->ProcessAnimation(&bench.frame.evaluation, &bench.frame.input, &bench.frame.output);
        benchmark::DoNotOptimize(bench.frame.state->m_Values->m_FloatValues[0]);
    }
}
BENCHMARK(BM_AnimationLayerMixerPlayableProcess4Layers300Floats);

void BM_HandWrittenLayerBlend4Layers300Floats(benchmark::State& state)
{
    MixerBench<AnimationLayerMixerPlayable> bench(4, 0.5f);
    float* out = bench.frame.state->m_Values->m_FloatValues.Get();
    const float* defaults = bench.frame.defaults->m_FloatValues.Get();
    for (auto _ : state)
    {
        // The defaults serve as the bottom layer, so each layer above has something to blend over.
        for (uint32_t v = 0; v < kValueCount; ++v)
            out[v] = defaults[v];
        for (size_t i = 0; i < bench.sources.size(); ++i)
        {
            const float w = bench.weights[i];
            const float* in = bench.sources[i]->m_FloatValues.Get();
            // Moves the result towards the layer by its weight, so order matters. At v = 0 the
            // value goes from 0.5 to 0.75, 1.375, 2.1875 and then 3.09375 as layers 1 to 4 are
            // applied.
            for (uint32_t v = 0; v < kValueCount; ++v)
                out[v] += (in[v] - out[v]) * w;
        }
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandWrittenLayerBlend4Layers300Floats);

/// A clip object of 300 streamed float curves over one second, bound to the frame's 300 floats.
struct ClipBench
{
    ClipBench() : frame(test::FloatTypes(kValueCount))
    {
        EnsureObjectModelForBenchmarks();
        clip = static_cast<AnimationClip*>(
            Object::Produce(ClassTraits_AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The compiled clip and its muscle constant are placed in the clip object's own allocator,
        // so the destructor frees neither of them separately.
        memory::ChainedAllocator& alloc = clip->GetClipAllocator();
        Clip* compiled = CreateClipSimple(alloc);
        StreamedClipBuilder* builder = CreateStreamedClipBuilder(kValueCount, 0);
        for (uint32_t i = 0; i < kValueCount; ++i)
        {
            // The source curves are kept after compilation so that the baseline can evaluate
            // exactly what went into the streamed clip.
            curves.push_back(test::MakeWaveCurve(1.0f, 1.0f / 30.0f, 1.0f + 0.01f * (float)i, (float)i));
            AddCurveToStreamedClip(builder, (int)i, curves.back());
        }
        // All curves must have been added by now; the builder is only needed until the stream has
        // been written.
        CreateStreamClipConstant(builder, compiled->m_StreamedClip, alloc);
        DestroyStreamedClipBuilder(builder);
        ClipMuscleConstant* constant = CreateClipMuscleConstant(compiled, alloc);
        // Matches the one-second length of the curves.
        constant->m_StopTime = 1.0f;
        constant->m_LoopTime = true;
        clip->GetMuscleClip() = constant;
        clip->SetMuscleClipSize(4096);

        floatIndex.resize(kValueCount);
        // An identity mapping: clip curve i writes float i of the frame. The record below keeps a
        // raw pointer into this vector, so it must not be resized afterwards.
        for (uint32_t i = 0; i < kValueCount; ++i)
            floatIndex[i] = (int16_t)i;
        record.m_Clip = clip;
        record.m_OptimizedCurveCount = kValueCount;
        // Resets every binding first, leaving the float indices as the only table set.
        record.m_Bindings = {};
        record.m_Bindings.m_FloatIndex = floatIndex.data();
        frame.evaluation.m_Clips = &record;
        frame.evaluation.m_ClipCount = 1;

        playable = playables.Construct<AnimationClipPlayable>();
        playable->SetClip(clip);
        // Comes after the clip record is installed in the evaluation constant that is passed here.
        playable->AnimationPlayableAllocate(&frame.evaluation);
    }
    ~ClipBench()
    {
        // The playable refers to the clip, so it is released and destroyed before the clip object.
        playable->DeallocateResources();
        playable->Destroy(playables);
        LockObjectCreation();
        delete_object_internal(clip);
        UnlockObjectCreation();
    }

    test::EvaluationFrame frame;
    test::CountingAllocator playables;
    AnimationClip* clip = nullptr;
    std::vector<AnimationCurve> curves;
    std::vector<int16_t> floatIndex;
    AnimationSet::Clip record;
    AnimationClipPlayable* playable = nullptr;
};

void BM_AnimationClipPlayableProcess300FloatCurves(benchmark::State& state)
{
    ClipBench bench;
    float time = 0.0f;
    for (auto _ : state)
    {
        bench.playable->m_Time = time;
        // Times run from 0 in steps of 0.013 up to about 0.962, then restart, so sampling stays
        // inside the one-second clip and never reaches its loop point.
        time = time > 0.95f ? 0.0f : time + 0.013f;
        bench.playable->ProcessAnimation(&bench.frame.evaluation, &bench.frame.input, &bench.frame.output);
        benchmark::DoNotOptimize(bench.frame.state->m_Values->m_FloatValues[0]);
    }
}
BENCHMARK(BM_AnimationClipPlayableProcess300FloatCurves);

void BM_AnimationCurveEvaluate300Curves(benchmark::State& state)
{
    ClipBench bench;
    std::vector<float> out(kValueCount);
    float time = 0.0f;
    for (auto _ : state)
    {
        // Advances before evaluating, so it starts at 0.013 instead of 0 but then cycles through
        // the same times as the playable benchmark.
        time = time > 0.95f ? 0.0f : time + 0.013f;
        for (uint32_t i = 0; i < kValueCount; ++i)
            out[i] = bench.curves[i].Evaluate(time);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnimationCurveEvaluate300Curves);
} // namespace
