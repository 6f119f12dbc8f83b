/*
 * Redundant binds are repeated through ApiGLES on a recording GL to count the calls that get
 * through, then timed on a software context against the bare driver entry point. The counting pair
 * differs in a single call to Invalidate before the loop. The timing pair shares a scoped context
 * that must stay current while GL is in use.
 */
#include <benchmark/benchmark.h>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGL.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"

// What the GL core binding cache saves: GL calls per 1000 redundant binds on the
// recording GL (with and without a valid cache), and the time of a cached bind
// against a direct glBindTexture on Mesa's software driver.

namespace
{
// Without the Invalidate call the cache never becomes valid, so that variant shows what binding
// costs when nothing can be skipped.
void RedundantBinds(benchmark::State& state, bool cached)
{
    gGraphicsCaps = GraphicsCaps();
    RecordingGL gl;
    gl.integers[GL_MAJOR_VERSION] = 4;
    gl.integers[GL_MINOR_VERSION] = 5;
    gl.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 16;
    ApiGLES api;
    GfxDeviceLevelGL level = kGfxLevelCore45;
    api.Init(nullptr, level);
    if (cached)
        api.Invalidate();
    // Binding the same texture and program once beforehand makes every bind in the loop redundant,
    // including those of the first iteration.
    api.BindTexture(0, 5, kTexDim2D);
    api.BindProgram(3);
    size_t calls = 0;
    for (auto _ : state)
    {
        gl.Reset();
        for (int i = 0; i < 1000; ++i)
        {
            api.BindTexture(0, 5, kTexDim2D);
            api.BindProgram(3);
        }
        // Overwritten rather than summed: Reset starts each iteration afresh, so the last one
        // stands for all.
        calls = gl.calls.size();
        benchmark::DoNotOptimize(calls);
    }
    // An iteration makes 2,000 binds, 1,000 of each kind, so halving gives calls per 1,000. If
    // each bind issued one call, 2,000 would be reported as 1,000.
    state.counters["glCallsPer1000"] = (double)calls / 2.0;
    gGL = nullptr;
    gGraphicsCaps = GraphicsCaps();
}

void BM_GLESRedundantBindsCached(benchmark::State& state) { RedundantBinds(state, true); }
void BM_GLESRedundantBindsUncached(benchmark::State& state) { RedundantBinds(state, false); }
BENCHMARK(BM_GLESRedundantBindsCached);
BENCHMARK(BM_GLESRedundantBindsUncached);

/// A current core context on llvmpipe for the benchmark's lifetime.
struct LlvmpipeContext
{
    // The context stays null if there is no display or creation fails; callers test for that and
    // skip.
    LlvmpipeContext()
    {
        if (CGLIsDisplayAvailable())
            context = CGLCreateContextForLevel(kGfxLevelCore45, nullptr, 16, 16);
        if (context != nullptr)
            CGLSetCurrentContext(context);
    }
    ~LlvmpipeContext()
    {
        if (context != nullptr)
            CGLReleaseContext(context);
    }
    CGLContextObj context = nullptr;
};

void BM_GLESCachedBindTextureLlvmpipe(benchmark::State& state)
{
    LlvmpipeContext scope;
    if (scope.context == nullptr)
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    gGraphicsCaps = GraphicsCaps();
    ApiGLES api;
    GfxDeviceLevelGL level = kGfxLevelCore45;
    api.Init(nullptr, level);
    // Needed for the cache to take effect, as in the counting benchmark; the texture stays the
    // same, so later binds repeat the first.
    api.Invalidate();
    GLuint texture = 0;
    api.glGenTextures(1, &texture);
    for (auto _ : state)
        api.BindTexture(0, texture, kTexDim2D);
    api.glDeleteTextures(1, &texture);
    gGL = nullptr;
    gGraphicsCaps = GraphicsCaps();
}
BENCHMARK(BM_GLESCachedBindTextureLlvmpipe);

void BM_GLESDirectBindTextureLlvmpipe(benchmark::State& state)
{
    LlvmpipeContext scope;
    if (scope.context == nullptr)
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    // Entry points are looked up by name while the context is current, which keeps ApiGLES out of
    // the timed call.
    auto genTextures = (PFNGLGENTEXTURESPROC)CGLGetProcAddress("glGenTextures");
    auto bindTexture = (PFNGLBINDTEXTUREPROC)CGLGetProcAddress("glBindTexture");
    auto deleteTextures = (PFNGLDELETETEXTURESPROC)CGLGetProcAddress("glDeleteTextures");
    GLuint texture = 0;
    genTextures(1, &texture);
    for (auto _ : state)
        bindTexture(GL_TEXTURE_2D, texture);
    deleteTextures(1, &texture);
}
BENCHMARK(BM_GLESDirectBindTextureLlvmpipe);
} // namespace
