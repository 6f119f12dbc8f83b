#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Tests/ClipFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/ClipBuilder.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"

// The clip builder and the recorder against the floor of their work:
//   CreateStreamClipConstant for 200 curves of 1000 keys against std::sort of
//   the same segments by time and curve index and one memcpy of a stream of
//   the same size (the builder assembles the stream in one buffer and copies
//   it once);
//   AvatarPlayback::RecordFrame of an avatar memory and a 3-layer controller
//   memory against memcpy of the same two blob images into blocks allocated
//   beforehand (the cost of writing and allocating each frame).

namespace
{
using namespace kinetra;
using namespace kinetra::animation;

const int kBuilderBenchCurves = 200;
const int kBuilderBenchKeys = 1000;

/// The segments of 200 wave curves of 1000 keys, as the builder collects them.
const dynamic_array<BuildCurveKey>& BuilderBenchSegments()
{
    static dynamic_array<BuildCurveKey> segments(kMemDynamicArray);
    if (segments.empty())
    {
        StreamedClipBuilder* builder =
            CreateStreamedClipBuilder(kBuilderBenchCurves, kBuilderBenchCurves * (kBuilderBenchKeys + 1));
        for (int i = 0; i < kBuilderBenchCurves; ++i)
        {
            const AnimationCurve curve =
                test::MakeWaveCurve((kBuilderBenchKeys - 1) / 30.0f, 1.0f / 30.0f, 1.0f + 0.01f * (float)i, (float)i);
            AddCurveToStreamedClip(builder, i, curve);
        }
        segments = builder->keys;
        DestroyStreamedClipBuilder(builder);
    }
    return segments;
}

void BM_CreateStreamClipConstant200Curves1000Keys(benchmark::State& state)
{
    const dynamic_array<BuildCurveKey>& segments = BuilderBenchSegments();
    test::CountingAllocator alloc;
    for (auto _ : state)
    {
        StreamedClipBuilder* builder = CreateStreamedClipBuilder(kBuilderBenchCurves, (uint32_t)segments.size());
        builder->keys = segments;
        StreamedClip clip;
        CreateStreamClipConstant(builder, clip, alloc);
        benchmark::DoNotOptimize(clip.data.Get());
        DestroyStreamedClip(clip, alloc);
        DestroyStreamedClipBuilder(builder);
    }
}
BENCHMARK(BM_CreateStreamClipConstant200Curves1000Keys)->Unit(benchmark::kMicrosecond);

void BM_SortAndCopy200Curves1000Keys(benchmark::State& state)
{
    const dynamic_array<BuildCurveKey>& segments = BuilderBenchSegments();
    // The stream of these segments: one frame per time, 20 bytes per record.
    std::vector<uint8_t> stream(segments.size() * 20 + segments.size() / kBuilderBenchCurves * 8 + 8);
    std::vector<uint8_t> destination(stream.size());
    for (auto _ : state)
    {
        std::vector<BuildCurveKey> keys(segments.begin(), segments.end());
        std::sort(keys.begin(), keys.end(), [](const BuildCurveKey& a, const BuildCurveKey& b) {
            return a.time < b.time || (a.time == b.time && a.curveIndex < b.curveIndex);
        });
        std::memcpy(destination.data(), stream.data(), stream.size());
        benchmark::DoNotOptimize(keys.data());
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BM_SortAndCopy200Curves1000Keys)->Unit(benchmark::kMicrosecond);

/// An avatar memory and a controller memory of three layers.
struct RecorderBenchSource
{
    test::CountingAllocator alloc;
    AvatarMemory avatar;
    ControllerMemory controller;

    RecorderBenchSource()
    {
        controller.m_LayerCount = 3;
        controller.m_LayerWeights = alloc.AllocateArray<float>(3);
    }
    ~RecorderBenchSource() { alloc.Deallocate(controller.m_LayerWeights.Get()); }
};

void BM_AvatarPlaybackRecordFrame(benchmark::State& state)
{
    RecorderBenchSource source;
    AvatarPlayback playback(kMemAnimation);
    playback.Init(64);
    for (auto _ : state)
        playback.RecordFrame(1.0f / 60.0f, &source.avatar, &source.controller);
}
BENCHMARK(BM_AvatarPlaybackRecordFrame);

void BM_MemcpyRecorderImages(benchmark::State& state)
{
    RecorderBenchSource source;
    dynamic_array<uint8_t, 16> avatarImage(kMemDynamicArray), controllerImage(kMemDynamicArray);
    {
        BlobWrite avatarWriter(avatarImage, kNoTransferInstructionFlags, -2);
        avatarWriter.Transfer(source.avatar, "Base");
        BlobWrite controllerWriter(controllerImage, kNoTransferInstructionFlags, -2);
        controllerWriter.Transfer(source.controller, "Base");
    }
    std::vector<uint8_t> avatarBlock(avatarImage.size()), controllerBlock(controllerImage.size());
    for (auto _ : state)
    {
        std::memcpy(avatarBlock.data(), avatarImage.data(), avatarImage.size());
        std::memcpy(controllerBlock.data(), controllerImage.data(), controllerImage.size());
        benchmark::DoNotOptimize(avatarBlock.data());
        benchmark::DoNotOptimize(controllerBlock.data());
    }
}
BENCHMARK(BM_MemcpyRecorderImages);
}
