/*
 * Two independent comparisons live here. The first creates two blend and two depth states up
 * front, then sets them through the gles functions on a recording GL, either repeating one pair or
 * alternating between both. The second gets a 16 KiB stream buffer per frame on a software GL
 * context, once through BufferManagerGLES and once with raw GL calls. Neither buffer benchmark
 * uploads data, so the second pair compares how storage is obtained and given up.
 */
#include <benchmark/benchmark.h>

#include <cstring>

#include "Benchmarks/LlvmpipeGL.h"
#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGL.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/DataBufferGLES.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"

// What the interned render states save (an unchanged pointer against states
// that change every call, on the recording GL), and what buffer recycling saves
// against creating and deleting a GL buffer per frame on Mesa's software driver.

namespace
{
// With changing false the index stays 0, so calls after the first pass pointers that are already
// set. With it true the index runs 0, 1, 0, 1, and each call differs from the one before.
void StateSetting(benchmark::State& bench, bool changing)
{
    gGraphicsCaps = GraphicsCaps();
    RecordingGL gl;
    // The recording GL has no driver to ask, so it is told to report 4.5, in line with the core
    // level passed to Init.
    gl.integers[GL_MAJOR_VERSION] = 4;
    gl.integers[GL_MINOR_VERSION] = 5;
    ApiGLES api;
    GfxDeviceLevelGL level = kGfxLevelCore45;
    api.Init(nullptr, level);
    gGL = &api;
    DeviceStateGLES state;
    state.api = &api;
    gles::InitCommonState(state, nullptr);
    GfxBlendState blend;
    std::memset(&blend, 0, sizeof(blend));
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = blend.srcBlendAlpha = 5;
    blend.dstBlend = blend.dstBlendAlpha = 10;
    const DeviceBlendStateGLES* blends[2] = {gles::CreateBlendState(state, blend), nullptr};
    blend.srcBlend = 1;
    // The second state comes from the same description with only srcBlend altered, which is enough
    // to make it a different state.
    blends[1] = gles::CreateBlendState(state, blend);
    GfxDepthState less = {true, 2}, greater = {false, 5};
    const DeviceDepthStateGLES* depths[2] = {gles::CreateDepthState(state, less), gles::CreateDepthState(state, greater)};
    int i = 0;
    for (auto _ : bench)
    {
        // Clears the recorded calls so they don't pile up over the iterations; both variants pay
        // for it equally.
        gl.Reset();
        gles::SetBlendState(state, blends[i & 1]);
        gles::SetDepthState(state, depths[i & 1]);
        if (changing)
            ++i;
        benchmark::DoNotOptimize(state.blendState);
    }
    // The global points at a local ApiGLES, so it must be cleared before this function returns.
    gGL = nullptr;
    gGraphicsCaps = GraphicsCaps();
}

void BM_GLESSetStatesUnchanged(benchmark::State& state) { StateSetting(state, false); }
void BM_GLESSetStatesChanging(benchmark::State& state) { StateSetting(state, true); }
BENCHMARK(BM_GLESSetStatesUnchanged);
BENCHMARK(BM_GLESSetStatesChanging);

const int kFrameBufferBytes = 16 * 1024;

void BM_GLESBufferRecyclingLlvmpipe(benchmark::State& state)
{
    LlvmpipeGL scope;
    if (scope.api == nullptr)
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    {
        // Declared after the context and in an inner block, so the manager is destroyed while the
        // GL context still exists.
        BufferManagerGLES manager;
        for (auto _ : state)
        {
            DataBufferGLES* buffer = manager.AcquireBuffer(kFrameBufferBytes, DataBufferGLES::kStreamVertex, false);
            buffer->EnsureStorage(kFrameBufferBytes);
            // The use is recorded while the buffer is still held; it then goes back to the
            // manager, and AdvanceFrame closes the simulated frame.
            buffer->RecordRender();
            buffer->Release();
            manager.AdvanceFrame();
        }
    }
}
BENCHMARK(BM_GLESBufferRecyclingLlvmpipe);

void BM_GLESBufferCreatePerFrameLlvmpipe(benchmark::State& state)
{
    LlvmpipeGL scope;
    if (scope.api == nullptr)
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    ApiGLES& api = *scope.api;
    for (auto _ : state)
    {
        GLuint buffer = 0;
        api.glGenBuffers(1, &buffer);
        api.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // Null data reserves the storage without copying anything into it.
        api.glBufferData(GL_ARRAY_BUFFER, kFrameBufferBytes, nullptr, GL_STREAM_DRAW);
        api.glDeleteBuffers(1, &buffer);
    }
}
BENCHMARK(BM_GLESBufferCreatePerFrameLlvmpipe);
} // namespace
