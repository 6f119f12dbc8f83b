// Copying a vertex channel between layouts against memcpy of the same bytes,
// and the conversions that meshes meet when a channel changes format.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Meshes/VertexData.h"

namespace
{
// Three 4-byte floats per vertex make 12 bytes, so one copy of the positions moves 65535 * 12 =
// 786,420 bytes.
const size_t kVertices = 65535;

// Writes the channel as one packed run of floats, so it suits only a layout where positions are
// alone in their stream. Values repeat every 977 floats and run from 0 to 244.
void FillPositions(VertexData& data)
{
    float* p = (float*)data.GetChannelPointer(kShaderChannelVertex);
    for (size_t i = 0; i < kVertices * 3; ++i)
        p[i] = (float)(i % 977) * 0.25f;
}

void BM_CopyChannelsSameFormatPositions(benchmark::State& state)
{
    VertexData source;
    // The second argument is a channel mask, one bit per channel; 1 enables positions only, which
    // keeps them packed as FillPositions needs.
    source.Resize(kVertices, 1, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    FillPositions(source);
    std::vector<float> out(kVertices * 3);
    VertexDataInfo dest;
    // The destination describes the vector's memory, so out must stay alive and must not be
    // resized while dest is used.
    dest.SetAsSingleChannel(out.data(), kVertices, kShaderChannelVertex, ChannelFormatDimension{kChannelFormatFloat, 3});
    for (auto _ : state)
    {
        CopyVertexDataChannels(kVertices, 1, source, dest);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(kVertices * 12));
}
BENCHMARK(BM_CopyChannelsSameFormatPositions);

void BM_MemcpySamePositionBytes(benchmark::State& state)
{
    std::vector<float> in(kVertices * 3, 1.0f), out(kVertices * 3);
    for (auto _ : state)
    {
        memcpy(out.data(), in.data(), kVertices * 12);
        // Makes the compiler treat the written bytes as observed, so it cannot drop the repeated
        // copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(kVertices * 12));
}
BENCHMARK(BM_MemcpySamePositionBytes);

void BM_CopyChannelsFloatToColor(benchmark::State& state)
{
    // Changes a copy of the layout, leaving the shared default as it was for the other benchmarks.
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    layout.channels[kShaderChannelColor].format = kChannelFormatFloat;
    VertexData source;
    source.Resize(kVertices, 1u << kShaderChannelColor, 0, VertexLayouts::kVertexStreamsDefault, layout);
    std::vector<uint8_t> out(kVertices * 4);
    VertexDataInfo dest;
    dest.SetAsSingleChannel(out.data(), kVertices, kShaderChannelColor, ChannelFormatDimension{kChannelFormatColor, 4});
    for (auto _ : state)
    {
        CopyVertexDataChannels(kVertices, 1u << kShaderChannelColor, source, dest);
        benchmark::ClobberMemory();
    }
    // Counts vertices, not bytes, because a vertex has a different size on each side of the
    // conversion.
    state.SetItemsProcessed(state.iterations() * (int64_t)kVertices);
}
BENCHMARK(BM_CopyChannelsFloatToColor);
}
