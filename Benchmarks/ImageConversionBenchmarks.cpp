// sRGB-to-linear conversion of a 2048x2048 float image in row slices on the job
// system against the same slices run one after another on the calling thread.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/ImageConversion.h"

namespace
{
const int kSide = 2048;

// Owns the pixels together with the image that points into them. Resizing the vector, or copying
// the struct, would leave the image referring to storage it does not own.
struct FloatImage
{
    FloatImage() : pixels((size_t)kSide * kSide * 4)
    {
        // Values repeat from 0 to 1 in steps of 1/999; index 999 gives exactly 1.0.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (float)(i % 1000) / 999.0f;
        image = ImageReference(kSide, kSide, kSide * 16, kTexFormatARGBFloat, pixels.data());
    }
    std::vector<float> pixels;
    ImageReference image;
};

void BM_SRGBGammaToLinear_Jobs(benchmark::State& state)
{
    // Remembers whether this benchmark made the queue, so that it destroys only its own and leaves
    // an existing one running.
    const bool created = !JobQueueCreated();
    if (created)
        CreateJobQueue("Orvel Job System", "Worker Thread");
    FloatImage image;
    for (auto _ : state)
    {
        SRGB_GammaToLinear(image.image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)image.pixels.size() * 4);
    if (created)
        DestroyJobQueue();
}
BENCHMARK(BM_SRGBGammaToLinear_Jobs)->Unit(benchmark::kMillisecond);

void BM_SRGBGammaToLinear_OneThread(benchmark::State& state)
{
    FloatImage image;
    ImageSliceJobData slices[kMaxImageSlices];
    // The slices are worked out once, before timing. The loop then calls the job function by
    // index, as a worker would, but on this thread.
    const int count = ComputeImageSlices(&image.image, kSide, slices);
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
            SRGB_GammaToLinear_Job(slices, (unsigned)i);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)image.pixels.size() * 4);
}
BENCHMARK(BM_SRGBGammaToLinear_OneThread)->Unit(benchmark::kMillisecond);
}
