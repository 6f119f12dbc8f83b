#include <benchmark/benchmark.h>

#include "Benchmarks/LegacyGLBenchmarkDevice.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

// What the legacy device's vertex-input records save: draws of one unchanged
// mesh with the client-array records reused, against the same draws with the
// records forgotten before each (every array specified again), on llvmpipe.

namespace
{
void LegacyDraws(benchmark::State& bench, bool invalidate)
{
    GfxDeviceGL* device = MakeLegacyGLBenchmarkDevice(bench);
    if (device == nullptr)
        return;
    device->SetViewport(RectT<int>(0, 0, 16, 16));
    // Position, normal and one texture coordinate, interleaved in system memory.
    const float vertices[3 * 8] = {-1, -1, 0, 0, 0, 1, 0, 0, 1, -1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0.5f, 1};
    GfxBuffer* buffer = device->CreateVertexBuffer();
    device->UpdateBuffer(buffer, (GfxBufferMode)4, kGfxBufferLabelDefault, sizeof(vertices), vertices, 0);
    VertexChannelsInfo layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    layout.channels[1] = ChannelInfo{0, 12, 0, 3};
    layout.channels[3] = ChannelInfo{0, 24, 0, 2};
    ChannelAssigns channels;
    channels.Bind((ShaderChannel)0, kVertexCompVertex);
    channels.Bind((ShaderChannel)1, kVertexCompNormal);
    channels.Bind((ShaderChannel)3, kVertexCompTexCoord0);
    VertexStreamSource stream = {buffer, 32, 0};
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 3;
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    for (auto _ : bench)
    {
        for (int i = 0; i < 10000; ++i)
        {
            if (invalidate)
                legacyGL::InvalidateVertexAttribs(device->GetState().vertexInput);
            device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, channels);
        }
        device->FinishRendering();
    }
    device->DeleteBuffer(buffer);
    ReleaseLegacyGLBenchmarkDevice(device);
}

void BM_LegacyGLDrawsRecordsReused(benchmark::State& state) { LegacyDraws(state, false); }
void BM_LegacyGLDrawsRecordsInvalidated(benchmark::State& state) { LegacyDraws(state, true); }
BENCHMARK(BM_LegacyGLDrawsRecordsReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyGLDrawsRecordsInvalidated)->Unit(benchmark::kMillisecond);
} // namespace
