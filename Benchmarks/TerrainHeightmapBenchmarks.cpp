// The heightmap's reads against hand-written loops over the same samples:
// interpolated heights at pseudo-random points of a 513 x 513 grid, and a
// 512 x 512 block of normalised heights; and the 1024 x 1024 base map blended
// from 8 layers against a plain per-texel float blend of the same inputs.
// Compare each pair as a ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"

// The terrain module's classes: the benchmark program installs no module table.
void RegisterModuleClasses_Terrain();

namespace
{
// Times heightmap reads and base map blending against loops written over copies of the same data.
// TerrainBenchHeightmap, TerrainBenchPoints and TerrainBasemapBench build their inputs on the
// first call and keep them until the program ends, so paired benchmarks share them and must leave
// them unchanged. The written-out loops copy the samples, texels or weights out before timing
// starts and then index them directly.
const int kTerrainBenchSide = 513;
const int kTerrainBenchPoints = 1000000;

/// A 513 x 513 heightmap of pseudo-random samples over 1000 x 100 x 1000.
Heightmap& TerrainBenchHeightmap()
{
    // Built once and never freed. Whichever benchmark runs first pays for it, outside its timed
    // loop.
    static Heightmap* heightmap = nullptr;
    if (heightmap == nullptr)
    {
        heightmap = new Heightmap(nullptr);
        heightmap->SetResolution(kTerrainBenchSide);
        std::mt19937 random(7);
        std::vector<float> heights((size_t)kTerrainBenchSide * kTerrainBenchSide);
        // Whole sample steps k / 32766 with k from 0 to 32766, so the heights reach both 0 and 1.
        for (float& h : heights)
            h = (float)(random() % 32767) / 32766.0f;
        heightmap->SetHeights(0, 0, kTerrainBenchSide, kTerrainBenchSide, heights.data(), true);
        heightmap->SetSize(Vector3f(1000.0f, 100.0f, 1000.0f));
    }
    return *heightmap;
}

// A million pairs in the unit square from a fixed seed. They are generated in advance so that the
// timed loops contain no random number generation, only the walk through this list.
const std::vector<std::pair<float, float> >& TerrainBenchPoints()
{
    static std::vector<std::pair<float, float> > points;
    if (points.empty())
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kTerrainBenchPoints; ++i)
            points.emplace_back(unit(random), unit(random));
    }
    return points;
}

void BM_TerrainInterpolatedHeight(benchmark::State& state)
{
    const Heightmap& heightmap = TerrainBenchHeightmap();
    const auto& points = TerrainBenchPoints();
    for (auto _ : state)
    {
        // The sum gives each height a use; without it and the DoNotOptimize below, the compiler
        // could drop the reads.
        float sum = 0.0f;
        for (const auto& p : points)
            sum += heightmap.GetInterpolatedHeight(p.first, p.second);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTerrainBenchPoints);
}
BENCHMARK(BM_TerrainInterpolatedHeight)->Unit(benchmark::kMillisecond);

/// The same two-triangle interpolation over a plain array of the samples.
void BM_TerrainInterpolatedHeightHandWritten(benchmark::State& state)
{
    const Heightmap& heightmap = TerrainBenchHeightmap();
    // A copy in a plain vector, so the loop measures the arithmetic and memory access without the
    // heightmap's own container. A sample is found at x * side + y, so neighbours in y lie next to
    // each other.
    const std::vector<int16_t> samples(heightmap.m_Heights.begin(), heightmap.m_Heights.end());
    const int side = kTerrainBenchSide;
    // Combines the vertical scale with the step from sample to fraction, leaving one
    // multiplication per corner.
    const float scale = heightmap.GetScale().y / 32766.0f;
    const auto& points = TerrainBenchPoints();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const auto& p : points)
        {
            // Grid position in cells: for p.first = 0.3 it is 512 * 0.3 = 153.6, so ix is 153 and
            // u is about 0.6.
            const float fx = (side - 1) * p.first, fy = (side - 1) * p.second;
            const int ix = (int)fx, iy = (int)fy;
            const float u = fx - ix, v = fy - iy;
            // A coordinate of exactly 1 gives ix = 512, whose neighbour 513 would be outside the
            // grid. The index is held at 512, and as u is 0 there, the repeated sample does not
            // alter the result.
            const int x1 = ix + 1 < side ? ix + 1 : side - 1, y1 = iy + 1 < side ? iy + 1 : side - 1;
            const float h00 = samples[ix * side + iy] * scale, h10 = samples[x1 * side + iy] * scale;
            const float h01 = samples[ix * side + y1] * scale, h11 = samples[x1 * side + y1] * scale;
            // The cell is split along the diagonal from h00 to h11, and the larger of u and v
            // picks the triangle. For u = 0.6 and v = 0.2 the height is 0.4 * h00 + 0.4 * h10 +
            // 0.2 * h11. On the diagonal itself both forms give the same value, so the surface has
            // no step.
            sum += u > v ? h00 + u * (h10 - h00) + v * (h11 - h10) : h00 + u * (h11 - h01) + v * (h01 - h00);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTerrainBenchPoints);
}
BENCHMARK(BM_TerrainInterpolatedHeightHandWritten)->Unit(benchmark::kMillisecond);

void BM_TerrainGetHeights(benchmark::State& state)
{
    const Heightmap& heightmap = TerrainBenchHeightmap();
    // Allocated once before the loop, so the passes measure the reads and not the allocation.
    std::vector<float> out(512 * 512);
    for (auto _ : state)
    {
        heightmap.GetHeights(0, 0, 512, 512, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_TerrainGetHeights)->Unit(benchmark::kMicrosecond);

/// Transposing and scaling the same samples by hand.
void BM_TerrainGetHeightsHandWritten(benchmark::State& state)
{
    const Heightmap& heightmap = TerrainBenchHeightmap();
    const std::vector<int16_t> samples(heightmap.m_Heights.begin(), heightmap.m_Heights.end());
    std::vector<float> out(512 * 512);
    for (auto _ : state)
    {
        // Output rows run along i while the samples run along j, so the inner loop writes in
        // sequence but jumps 513 samples per read. For i = 2 and j = 1, sample 1027 goes to
        // out[514].
        for (int j = 0; j < 512; ++j)
            for (int i = 0; i < 512; ++i)
                out[i + j * 512] = (float)samples[i * kTerrainBenchSide + j] / 32766.0f;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_TerrainGetHeightsHandWritten)->Unit(benchmark::kMicrosecond);

// Base map size, layer count and layer texture size in texels; both blends and their shared inputs
// depend on these three.
const int kBasemapBenchSide = 1024;
const int kBasemapBenchLayers = 8;
const int kBasemapBenchTextureSide = 256;

/// A device that lets the base map's uploads go.
class TerrainBasemapBenchDevice : public RecordingGfxDevice
{
public:
    // Marks the pixels as used and does nothing more. The blend therefore has to be computed, but
    // storing or recording the upload is kept out of the result.
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t* data, int, int, int, TextureFormat, int,
                         unsigned, TextureUsageMode, TextureColorSpace) override
    {
        benchmark::DoNotOptimize(data);
    }
    void SetTextureParams(TextureID, TextureDimension, TextureFilterMode, TextureWrapMode, int, float, bool,
                          TextureColorSpace, ShadowSamplingMode) override
    {
    }
};

/// The inputs both blends share: 8 layer textures of pseudo-random texels and
/// the alphamap weights of every base-map texel, one byte per layer.
struct TerrainBasemapBenchInputs
{
    // Not owned: the terrain data, like this struct, lives until the program ends.
    TerrainData* data = nullptr;
    std::vector<std::vector<ColorRGBA32> > layerTexels;
    // Indexed as (v * side + u) * layers + l, so the eight weights of a texel lie together.
    std::vector<uint8_t> weights;
};

// Builds the inputs on the first call and returns the same ones afterwards. It also makes its own
// device the current one, but only on that first call.
TerrainBasemapBenchInputs& TerrainBasemapBench()
{
    static TerrainBasemapBenchInputs* inputs = nullptr;
    if (inputs != nullptr)
        return *inputs;
    EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_Terrain, TerrainData::GetClassIDStatic());
    // Static because the global device pointers still refer to it after this function returns.
    static TerrainBasemapBenchDevice device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    inputs = new TerrainBasemapBenchInputs();
    TerrainData* data = static_cast<TerrainData*>(
        Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    data->Reset();
    data->GetHeightmap().SetResolution(33);
    // The 1000 x 1000 extent, divided by the 100 x 100 tiles below, gives the 10 repeats that the
    // written-out blend assumes.
    data->GetHeightmap().SetSize(Vector3f(1000.0f, 100.0f, 1000.0f));
    SplatDatabase& splats = data->GetSplatDatabase();
    // Both resolutions are 1024, so each base map texel has exactly one set of weights and the
    // plain loop can use the same u, v for both.
    splats.Init(kBasemapBenchSide, kBasemapBenchSide);

    std::mt19937 random(13);
    const int texels = kBasemapBenchTextureSide * kBasemapBenchTextureSide;
    std::vector<SplatPrototype> prototypes(kBasemapBenchLayers);
    for (int l = 0; l < kBasemapBenchLayers; ++l)
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(kBasemapBenchTextureSide, kBasemapBenchTextureSide, kTexFormatRGBA32, 0, 1);
        std::vector<ColorRGBA32> layer(texels);
        for (ColorRGBA32& t : layer)
            t = ColorRGBA32((uint8_t)random(), (uint8_t)random(), (uint8_t)random(), (uint8_t)random());
        texture->SetPixels32(0, layer.data(), texels);
        texture->UpdateImageData();
        // Keeps the texels for the plain blend, which thus reads the same colours as the texture
        // without going through it.
        inputs->layerTexels.push_back(layer);
        prototypes[l].texture = PPtr<Texture2D>(texture);
        // One texture per 100 x 100 metres: the base map reads mip 0 of each.
        prototypes[l].tileSize = Vector2f(100.0f, 100.0f);
    }
    // The layers are set before their weights, since the array passed to SetAlphamaps holds eight
    // values per texel.
    splats.SetSplatPrototypes(prototypes);

    // Weights that add up to about one per texel.
    const size_t weightCount = (size_t)kBasemapBenchSide * kBasemapBenchSide * kBasemapBenchLayers;
    std::vector<float> weights(weightCount);
    // Each weight is at most 63 / 255 and averages 31.5 / 255, so eight average 252 / 255. A
    // single texel can reach 504 / 255, almost 2, which is why the plain blend clamps its sums.
    for (float& w : weights)
        w = (float)(random() % 64) / 255.0f;
    splats.SetAlphamaps(0, 0, kBasemapBenchSide, kBasemapBenchSide, weights.data());
    // Reads the weights back as bytes instead of keeping the floats, so that both blends work from
    // what the database stored.
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    splats.GetAlphamaps(stored, true);
    inputs->weights.assign(stored.begin(), stored.end());
    inputs->data = data;
    return *inputs;
}

void BM_TerrainRecalculateBasemap(benchmark::State& state)
{
    // Fetched before the loop, so building the shared inputs on the first call is not timed.
    SplatDatabase& splats = TerrainBasemapBench().data->GetSplatDatabase();
    for (auto _ : state)
    {
        splats.RecalculateBasemap(false);
        benchmark::DoNotOptimize(splats.GetBasemap());
    }
    state.SetItemsProcessed(state.iterations() * kBasemapBenchSide * kBasemapBenchSide);
}
BENCHMARK(BM_TerrainRecalculateBasemap)->Unit(benchmark::kMillisecond);

/// Every base-map texel as the weighted sum of the layers' tiled texels, in floats.
void BM_TerrainRecalculateBasemapHandWritten(benchmark::State& state)
{
    const TerrainBasemapBenchInputs& inputs = TerrainBasemapBench();
    const int side = kBasemapBenchSide, layers = kBasemapBenchLayers, texture = kBasemapBenchTextureSide;
    // 10 tiles across the terrain: texture texels per base-map texel.
    const float step = 10.0f * (float)texture / (float)side;
    std::vector<uint8_t> out((size_t)side * side * 4);
    for (auto _ : state)
    {
        for (int v = 0; v < side; ++v)
        {
            // Samples at the texel's centre and wraps around the tile. The step is 10 * 256 / 1024
            // = 2.5, so v = 103 gives 258.75, cut to 258, which wraps to row 2. Picks one texel
            // with no filtering.
            const int ty = (int)((v + 0.5f) * step) % texture;
            for (int u = 0; u < side; ++u)
            {
                const int tx = (int)((u + 0.5f) * step) % texture;
                const uint8_t* w = &inputs.weights[((size_t)v * side + u) * layers];
                float sum[4] = { 0, 0, 0, 0 };
                for (int l = 0; l < layers; ++l)
                {
                    const ColorRGBA32& t = inputs.layerTexels[l][(size_t)ty * texture + tx];
                    // Converts a stored byte back to a fraction, so 255 means full weight.
                    const float weight = (float)w[l] / 255.0f;
                    sum[0] += weight * t.r;
                    sum[1] += weight * t.g;
                    sum[2] += weight * t.b;
                    sum[3] += weight * t.a;
                }
                uint8_t* texel = &out[((size_t)v * side + u) * 4];
                // Caps each channel at 255 before the cast, as weights adding up to more than 1
                // would otherwise exceed a byte. Fractions are cut off, not rounded.
                for (int c = 0; c < 4; ++c)
                    texel[c] = (uint8_t)std::min(255.0f, sum[c]);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBasemapBenchSide * kBasemapBenchSide);
}
BENCHMARK(BM_TerrainRecalculateBasemapHandWritten)->Unit(benchmark::kMillisecond);
} // namespace
