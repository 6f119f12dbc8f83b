/*
 * Builds a synthetic image of small charts with transparent edges, runs DilateAndDownsample over
 * it, and times a plain copy of the same texels as a yardstick. AlbedoBenchImage owns the image,
 * the chart ids and both output buffers, while its mask only points into the ids. Each benchmark
 * builds its own instance before the timed loop, so setup is not measured.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/Math/Color.h"
#include "Runtime/TextureFormats/Image.h"

// One dilation and one downsample of a chart-masked 512 × 512 albedo render
// against memcpy of the same bytes.

namespace
{
const int kAlbedoBenchSize = 512;

struct AlbedoBenchImage
{
    AlbedoBenchImage() : image(kAlbedoBenchSize, kAlbedoBenchSize, kTexFormatRGBA32), charts((size_t)kAlbedoBenchSize * kAlbedoBenchSize)
    {
        ColorRGBA32* texels = reinterpret_cast<ColorRGBA32*>(image.GetImageData());
        for (int y = 0; y < kAlbedoBenchSize; ++y)
            for (int x = 0; x < kAlbedoBenchSize; ++x)
            {
                // Charts of 32 × 32 texels, each with a transparent border to fill.
                const bool border = x % 32 == 0 || y % 32 == 0;
                texels[y * kAlbedoBenchSize + x] = border ? ColorRGBA32(0, 0, 0, 0) : ColorRGBA32((uint8_t)x, (uint8_t)y, 128, 255);
                // Sixteen charts fit in a row, so ids run from 0 to 255: texel (70, 40) lies in
                // column 2 of row 1 and gets 16 + 2 = 18.
                charts[(size_t)y * kAlbedoBenchSize + x] = (y / 32) * 16 + x / 32;
            }
        mask.data = charts.data();
        mask.width = kAlbedoBenchSize;
        mask.height = kAlbedoBenchSize;
        // A quarter of the texels, 65,536, since the downsample halves each side.
        out.resize((size_t)kAlbedoBenchSize * kAlbedoBenchSize / 4);
        copy.resize((size_t)kAlbedoBenchSize * kAlbedoBenchSize);
    }
    // The ids belong to the vector. Nulling the pointer here means the mask's own destruction,
    // which follows this body, finds nothing to act on.
    ~AlbedoBenchImage() { mask.data = nullptr; }

    Image image;
    std::vector<int32_t> charts;
    ChartMask mask;
    std::vector<ColorRGBA32> out;
    std::vector<ColorRGBA32> copy;
};

void BM_GIDilateAndDownsample(benchmark::State& state)
{
    AlbedoBenchImage bench;
    for (auto _ : state)
    {
        DilateAndDownsample(bench.image, 1, 1, bench.out.data(), &bench.mask);
        benchmark::DoNotOptimize(bench.out.data());
    }
}

void BM_GIDilateAndDownsampleMemcpy(benchmark::State& state)
{
    AlbedoBenchImage bench;
    for (auto _ : state)
    {
        memcpy(bench.copy.data(), bench.image.GetImageData(), bench.copy.size() * sizeof(ColorRGBA32));
        benchmark::DoNotOptimize(bench.copy.data());
    }
}
} // namespace

BENCHMARK(BM_GIDilateAndDownsample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GIDilateAndDownsampleMemcpy)->Unit(benchmark::kMicrosecond);
