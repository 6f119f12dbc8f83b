#include <benchmark/benchmark.h>

#include <cstring>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"

// The dynamic vertex buffer on Mesa's software driver in ring mode: 10,000
// quads as 10,000 chunks of one quad each against one chunk holding them all
// (their times per iteration give the per-chunk overhead as a ratio); and
// handle allocation from four threads at once against one thread making the
// same number (the shared atomic counter's cost under contention).

namespace
{
const int kDynamicVBOQuads = 10000;

void WriteQuad(uint8_t* out, int quad)
{
    const float x = (float)(quad % 100) * 0.01f - 0.5f, y = (float)(quad / 100) * 0.01f - 0.5f;
    const float corners[12] = {x, y, 0, x + 0.005f, y, 0, x + 0.005f, y + 0.005f, 0, x, y + 0.005f, 0};
    std::memcpy(out, corners, sizeof(corners));
}

void DynamicQuads(benchmark::State& state, bool chunkPerQuad)
{
    if (!CGLIsDisplayAvailable())
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    gGraphicsCaps = GraphicsCaps();
    {
        GfxDeviceGLES device;
        if (!device.Init(kGfxLevelCore45))
        {
            state.SkipWithError("no GL core device");
            return;
        }
        SetGfxDevice(&device);
        VertexChannelsInfo layout = {};
        layout.channels[kShaderChannelVertex].dimension = 3;
        VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        DynamicVBO& vbo = device.GetDynamicVBO();
        device.BeginFrame();
        device.SetViewport(RectT<int>(0, 0, 64, 64));
        for (auto _ : state)
        {
            const int chunks = chunkPerQuad ? kDynamicVBOQuads : 1;
            const int quadsPerChunk = chunkPerQuad ? 1 : kDynamicVBOQuads;
            for (int c = 0; c < chunks; ++c)
            {
                DynamicVBOChunkHandle handle;
                if (!vbo.GetChunk(12, 4 * quadsPerChunk, 0, kPrimitiveQuads, &handle))
                {
                    state.SkipWithError("no chunk");
                    break;
                }
                for (int q = 0; q < quadsPerChunk; ++q)
                    WriteQuad(handle.vertexData + q * 48, c * quadsPerChunk + q);
                vbo.ReleaseChunk(handle, 4 * quadsPerChunk, 0);
                vbo.DrawChunk(handle, channels, 1, declaration, nullptr);
            }
            device.SwapDynamicVBOBuffers(DynamicVBO::NextFrame());
        }
        device.FinishRendering();
        device.EndFrame();
        state.SetItemsProcessed((int64_t)state.iterations() * kDynamicVBOQuads);
        SetGfxDevice(nullptr);
    }
    gGraphicsCaps = GraphicsCaps();
}

void BM_DynamicVBOChunkPerQuadLlvmpipe(benchmark::State& state) { DynamicQuads(state, true); }
void BM_DynamicVBOOneChunkOfAllQuadsLlvmpipe(benchmark::State& state) { DynamicQuads(state, false); }
BENCHMARK(BM_DynamicVBOChunkPerQuadLlvmpipe)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynamicVBOOneChunkOfAllQuadsLlvmpipe)->UseRealTime()->Unit(benchmark::kMillisecond);

const int kDynamicVBOHandles = 4000;
HeapDynamicVBO* g_HandleVBO = nullptr;

// Every thread's share of the same total: 4,000 handles per iteration in all.
void BM_DynamicVBOHandles(benchmark::State& state)
{
    if (state.thread_index() == 0)
    {
        DynamicVBO::NextFrame();
        g_HandleVBO = new HeapDynamicVBO();
    }
    const int share = kDynamicVBOHandles / state.threads();
    // Only main-thread instances number from the shared atomic counter.
    if (state.thread_index() == 0 && g_HandleVBO->IsRenderThreadInstance())
        state.SkipWithError("the instance was made off the main thread");
    for (auto _ : state)
    {
        for (int i = 0; i < share; ++i)
            benchmark::DoNotOptimize(g_HandleVBO->AllocateHandle());
    }
    state.SetItemsProcessed((int64_t)state.iterations() * share);
    if (state.thread_index() == 0)
    {
        delete g_HandleVBO;
        g_HandleVBO = nullptr;
    }
}
BENCHMARK(BM_DynamicVBOHandles)->Threads(1)->Threads(4)->UseRealTime();
} // namespace
