/*
 * Measures clip range queries and streamed reading on real AnimationClip objects. Clips are
 * produced through the object system and handed back through Destroy, with setup and teardown
 * outside the timed loops. The two range benchmarks use identical clips and differ only in whether
 * the cached range is dropped each time. The two read benchmarks share one template whose flag
 * selects the byte order for both writing and reading, so the stored bytes always match their
 * reader.
 */
#include <benchmark/benchmark.h>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

// The clip asset's hot paths:
//   GetRange from the cache against recomputing it over 500 curves;
//   the native streamed read of 200 rotation curves of 300 keys (each curve's
//   keys one block) against the byte-swapped read of the same clip (key by key).

namespace
{
// The object model has to exist before Produce can create a class by its ID, so it is ensured on
// every call. The caller owns the clip and must pass it to Destroy.
AnimationClip* NewClip()
{
    EnsureObjectModelForBenchmarks();
    return static_cast<AnimationClip*>(
        Object::Produce(ClassTraits_AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

void Destroy(Object* object)
{
    // The deletion runs with object creation locked, and the lock is released straight after.
    LockObjectCreation();
    delete_object_internal(object);
    UnlockObjectCreation();
}

AnimationClip* ClipOf500FloatCurves()
{
    AnimationClip* clip = NewClip();
    for (int i = 0; i < 500; ++i)
    {
        // Curve i runs from 0.01 * i to 1 + 0.01 * i, so the last one covers 4.99 to 5.99 and the
        // whole clip 0 to 5.99. Since each curve ends later than the one before, the full range
        // depends on the last curve too.
        AnimationCurveTpl<float> curve;
        curve.AddKey(KeyframeTpl<float>(0.01f * (float)i, 0.0f));
        curve.AddKey(KeyframeTpl<float>(1.0f + 0.01f * (float)i, 1.0f));
        clip->AddFloatCurve(curve, "", 23, "m_Value");
    }
    return clip;
}

void BM_AnimationClipGetRangeFromTheCache(benchmark::State& state)
{
    AnimationClip* clip = ClipOf500FloatCurves();
    // Fills the cache before timing starts; otherwise the first iteration would include the full
    // computation.
    clip->GetRange();
    for (auto _ : state)
        benchmark::DoNotOptimize(clip->GetRange());
    Destroy(clip);
}
BENCHMARK(BM_AnimationClipGetRangeFromTheCache);

void BM_AnimationClipGetRangeRecomputedOver500Curves(benchmark::State& state)
{
    AnimationClip* clip = ClipOf500FloatCurves();
    for (auto _ : state)
    {
        // Clearing is needed in every iteration, or all but the first would be answered from the
        // cache. Its own cost is timed as well.
        clip->ClearCachedRange();
        benchmark::DoNotOptimize(clip->GetRange());
    }
    Destroy(clip);
}
BENCHMARK(BM_AnimationClipGetRangeRecomputedOver500Curves);

/// 200 rotation curves of 300 keys, written in the byte order asked for.
template<bool kSwap>
dynamic_array<uint8_t> StoredClipOfRotationCurves()
{
    AnimationClip* clip = NewClip();
    for (int c = 0; c < 200; ++c)
    {
        AnimationCurveTpl<Quaternionf> curve;
        // Keys are appended directly to the array, so they must already be in time order: k / 30
        // runs from 0 to about 9.97 seconds.
        for (int k = 0; k < 300; ++k)
            curve.GetArray().push_back(KeyframeTpl<Quaternionf>((float)k / 30.0f, Quaternionf(0, 0, 0, 1)));
        clip->AddQuaternionCurve(curve, "Bone");
    }
    dynamic_array<uint8_t> bytes = WriteStreamed<kSwap>(*clip);
    // The byte array is all that is returned, so the clip can go before the caller starts reading.
    Destroy(clip);
    return bytes;
}

template<bool kSwap>
void ReadClipOfRotationCurves(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = StoredClipOfRotationCurves<kSwap>();
    AnimationClip* clip = NewClip();
    for (auto _ : state)
    {
        // Every iteration reads into the same clip, replacing the 60,000 keys of the previous one,
        // so the timing includes no object creation.
        ReadStreamed<kSwap>(bytes, *clip);
        benchmark::DoNotOptimize(clip->GetRotationCurves().data());
    }
    // Counts the whole stored clip, not only its keys.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
    Destroy(clip);
}

void BM_AnimationClipNativeStreamedReadOf200x300Keys(benchmark::State& state)
{
    ReadClipOfRotationCurves<false>(state);
}
BENCHMARK(BM_AnimationClipNativeStreamedReadOf200x300Keys)->Unit(benchmark::kMicrosecond);

void BM_AnimationClipSwappedStreamedReadOf200x300Keys(benchmark::State& state)
{
    ReadClipOfRotationCurves<true>(state);
}
BENCHMARK(BM_AnimationClipSwappedStreamedReadOf200x300Keys)->Unit(benchmark::kMicrosecond);
} // namespace
