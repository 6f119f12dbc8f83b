// The cube-map convolution of six 64 x 64 faces into six 64 x 64 faces (a cone
// filter of 20 degrees, solid-angle weighted: 12 texels of extent) on the job
// system, 64 row jobs a face and one fence a face, against the same call's work
// on the calling thread alone: FilterRows over every row of each face. Both
// outputs are checked equal before the timings count. Both sides are timed on
// the wall clock; the job side reports its worker count.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Textures/CubemapFiltering.h"

namespace
{
const int kSourceSize = 64;
const int kDestinationSize = 64;
const float kConeAngle = 20.0f;
const int kFilterType = kCubemapFilterCone;

struct ConvolutionSetup
{
    CImageSurface source[6];
    CImageSurface destination[6];
    PrecomputeContext context;
    int extent = 1;
    float threshold = 0.0f;

    ConvolutionSetup()
    {
        for (int face = 0; face < 6; ++face)
        {
            source[face].Init(kSourceSize, kSourceSize, 4);
            destination[face].Init(kDestinationSize, kDestinationSize, 4);
            const int floats = kSourceSize * kSourceSize * 4;
            for (int i = 0; i < floats; ++i)
                source[face].m_ImgData[i] = (float)((face * 977 + i * 13) % 1000) / 999.0f;
        }
        PrecomputeFilterLookupTables(&context, kFilterType, kSourceSize, kConeAngle, 0, 1.0f);
        // The extent and threshold FilterCubeSurfaces derives from its arguments.
        const float texelAngle = atan2f(1.0f, (float)kSourceSize) * 57.295776f;
        const float filterAngle = std::min(90.0f, std::max(texelAngle, kConeAngle * 0.5f));
        extent = std::max((int)ceilf(filterAngle / texelAngle), 1);
        threshold = cosf(filterAngle * 0.017453292f);
    }

    void FilterOnJobs()
    {
        FilterCubeSurfaces(source, destination, kConeAngle, kFilterType, true, 1.0f, 0, 0, 1.0f, context,
                           ProgressContext{nullptr, nullptr, 0.0f, 1.0f});
    }

    void FilterOnOneThread()
    {
        for (int face = 0; face < 6; ++face)
            FilterRows(source, &destination[face], face, 0, kDestinationSize, extent, threshold, kFilterType, true,
                       1.0f, 0, context);
    }

    std::vector<float> Output() const
    {
        std::vector<float> out;
        for (const CImageSurface& face : destination)
            out.insert(out.end(), face.m_ImgData, face.m_ImgData + kDestinationSize * kDestinationSize * 4);
        return out;
    }
};

/// Argument 0: the job system's own worker count (processors - 1); otherwise that many workers.
void BM_CubemapFilterCubeSurfaces_Jobs(benchmark::State& state)
{
    const bool created = !JobQueueCreated();
    if (created)
    {
        if (state.range(0) == 0)
            CreateJobQueue("Orvel Job System", "Worker Thread");
        else
            CreateJobQueueWithWorkerCountForTests((unsigned)state.range(0));
    }
    ConvolutionSetup setup;
    setup.FilterOnOneThread();
    const std::vector<float> oneThread = setup.Output();
    setup.FilterOnJobs();
    const std::vector<float> jobs = setup.Output();
    if (std::memcmp(oneThread.data(), jobs.data(), jobs.size() * sizeof(float)) != 0)
        state.SkipWithError("the jobs' output differs from the one thread's");
    for (auto _ : state)
    {
        setup.FilterOnJobs();
        benchmark::DoNotOptimize(setup.destination[5].m_ImgData);
    }
    state.counters["workers"] = (double)GetJobQueueThreadCount();
    state.SetItemsProcessed(state.iterations() * 6 * kDestinationSize * kDestinationSize);
    if (created)
        DestroyJobQueue();
}
BENCHMARK(BM_CubemapFilterCubeSurfaces_Jobs)
    ->Arg(1)
    ->Arg(3)
    ->Arg(7)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CubemapFilterRows_OneThread(benchmark::State& state)
{
    ConvolutionSetup setup;
    for (auto _ : state)
    {
        setup.FilterOnOneThread();
        benchmark::DoNotOptimize(setup.destination[5].m_ImgData);
    }
    state.SetItemsProcessed(state.iterations() * 6 * kDestinationSize * kDestinationSize);
}
BENCHMARK(BM_CubemapFilterRows_OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
