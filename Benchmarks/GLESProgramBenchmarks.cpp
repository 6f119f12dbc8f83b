/*
 * Measurements run on two kinds of GL: a recording one, where calls are counted and reported as an
 * average per draw, and a software driver, where throughput is timed. Uploads and program
 * application use the lower-level gles code directly, while the draw benchmarks go through a whole
 * device, with or without a render thread in front. The recording-GL helpers take a flag that
 * picks repeated or changing input, and everything else in the pair stays the same. The global
 * graphics caps are reset before each setup that needs them, since they are shared by the whole
 * process.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/LlvmpipeGL.h"
#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGL.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/gles/TextureUploadGLES.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

// Texture upload throughput through the device's upload path against a bare
// glTexImage2D on Mesa's software driver, and the uniform calls the program's
// value cache saves per draw (unchanged values against values that change every
// draw, on the recording GL).

namespace
{
// One upload is 256 × 256 × 4 = 262,144 bytes.
const int kSize = 256;

void BM_GLESUploadTextureRGBA32Llvmpipe(benchmark::State& state)
{
    LlvmpipeGL gl;
    if (gl.api == nullptr)
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    std::vector<uint8_t> pixels((size_t)kSize * kSize * 4, 0x40);
    GLuint texture = gl.api->GenTexture(kTexDim2D);
    for (auto _ : state)
        benchmark::DoNotOptimize(gles::UploadTexture(*gl.api, texture, kTexDim2D, (TextureFormat)4, pixels.data(), 0, kSize, kSize, 1, 1, 0,
                                                     (TextureColorSpace)0, (TextureUsageMode)0));
    // Placed after the loop, so this wait is outside the timed region, in this benchmark and in
    // the raw one alike. It lets pending work end before the texture is deleted.
    gl.api->glFinish();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pixels.size());
    gl.api->DeleteTexture(texture);
}
BENCHMARK(BM_GLESUploadTextureRGBA32Llvmpipe);

void BM_GLESRawTexImage2DLlvmpipe(benchmark::State& state)
{
    LlvmpipeGL gl;
    if (gl.api == nullptr)
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    std::vector<uint8_t> pixels((size_t)kSize * kSize * 4, 0x40);
    GLuint texture = 0;
    gl.api->glGenTextures(1, &texture);
    // Bound once, outside the loop, so that the loop holds nothing but glTexImage2D redefining
    // level 0 with the same size and format.
    gl.api->glBindTexture(GL_TEXTURE_2D, texture);
    for (auto _ : state)
        gl.api->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.api->glFinish();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pixels.size());
    gl.api->glDeleteTextures(1, &texture);
}
BENCHMARK(BM_GLESRawTexImage2DLlvmpipe);

void ApplyProgram(benchmark::State& state, bool changing)
{
    gGraphicsCaps = GraphicsCaps();
    // The property names must exist before any parameter is named and outlast the objects using
    // them. The inner block makes sure that the program and its parameters are destroyed before
    // StaticCleanup.
    Lumora::CommonPropertyNames::StaticInitialize();
    {
        RecordingGL gl;
        gl.integers[GL_MAJOR_VERSION] = 4;
        gl.integers[GL_MINOR_VERSION] = 5;
        gl.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        ApiGLES api;
        GfxDeviceLevelGL level = kGfxLevelCore45;
        api.Init(nullptr, level);
        gGL = &api;
        // One text holds both stages, told apart by the VERTEX and FRAGMENT macros.
        const char* text = "#ifdef VERTEX\nvoid main(){}\n#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n";
        dynamic_array<uint8_t> code(kMemDynamicArray);
        // Sized by strlen, so the terminating zero is not part of the code.
        code.resize_uninitialized(std::strlen(text));
        std::memcpy(code.data(), text, code.size());
        CreateGpuProgramOutput output;
        GlslGpuProgramGLES program((ShaderGpuProgramType)6, code, output);
        GpuProgramParameters params;
        const int kValues = 8;
        for (int i = 0; i < kValues; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "_BenchValue%d", i);
            params.AddVectorParam(i, kShaderParamFloat, 4, name, -1, nullptr);
        }
        // Called once all eight parameters are added and before the uniform cache is created from
        // them.
        params.MakeReady();
        program.GetUniformCache().Create(params);
        // Each value takes 20 bytes: a 4-byte index and four floats. Eight values and a 12-byte
        // tail make 172 bytes.
        std::vector<uint8_t> buffer(kValues * 20 + 12, 0);
        // Value i starts at 20 × i, so index 3 is written at byte 60 and its floats occupy bytes
        // 64 to 79.
        for (int i = 0; i < kValues; ++i)
            std::memcpy(buffer.data() + 20 * i, &i, 4);
        const uint32_t tail[3] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu};
        // The tail follows the last value, at byte 160.
        std::memcpy(buffer.data() + 20 * kValues, tail, sizeof(tail));
        float value = 0.0f;
        size_t calls = 0;
        for (auto _ : state)
        {
            if (changing)
            {
                value += 1.0f;
                // Only the first of the four floats is rewritten, at byte 4 of each entry; one
                // changed component already makes the whole vector differ from the previous
                // draw's.
                for (int i = 0; i < kValues; ++i)
                    std::memcpy(buffer.data() + 20 * i + 4, &value, 4);
            }
            // The record is emptied before each application, so the count below belongs to this
            // draw alone and can be added to the total.
            gl.Reset();
            program.ApplyGpuProgramGLES(params, buffer.data());
            calls += (size_t)gl.Count("glUniform");
        }
        // kAvgIterations divides the total by the number of iterations, which turns it into calls
        // per draw.
        state.counters["uniformCallsPerDraw"] = benchmark::Counter((double)calls, benchmark::Counter::kAvgIterations);
        gGL = nullptr;
    }
    Lumora::CommonPropertyNames::StaticCleanup();
    gGraphicsCaps = GraphicsCaps();
}

void BM_GLESApplyProgramUnchanged(benchmark::State& state) { ApplyProgram(state, false); }
void BM_GLESApplyProgramAllChanged(benchmark::State& state) { ApplyProgram(state, true); }
BENCHMARK(BM_GLESApplyProgramUnchanged);
BENCHMARK(BM_GLESApplyProgramAllChanged);
} // namespace

#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"

// GL calls of a draw through the device: a redundant draw issues only the draw
// call itself, a draw after every state changed issues the state calls too.
namespace
{
// Opens a way to start the device on the recording GL instead of creating a real context. The
// non-null pointer merely stands in for a context handle.
class BenchDeviceGLES : public GfxDeviceGLES
{
public:
    bool Start() { return InitOnContext(nullptr, (void*)0x10, kGfxLevelCore45); }
};

// The first state of each kind is used throughout when changing is false. Otherwise the parity of
// i swaps blend, depth, raster and viewport together on every draw.
void DrawCalls(benchmark::State& state, bool changing)
{
    gGraphicsCaps = GraphicsCaps();
    {
        RecordingGL gl;
        gl.integers[GL_MAJOR_VERSION] = 4;
        gl.integers[GL_MINOR_VERSION] = 5;
        gl.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        // Declared after the recording GL, so the device is destroyed first and can still make GL
        // calls while shutting down.
        BenchDeviceGLES device;
        device.Start();
        GfxBlendState blend;
        std::memset(&blend, 0, sizeof(blend));
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = blend.srcBlendAlpha = 5;
        blend.dstBlend = blend.dstBlendAlpha = 10;
        const DeviceBlendState* blends[2] = {device.CreateBlendState(blend), nullptr};
        blend.srcBlend = 1;
        blends[1] = device.CreateBlendState(blend);
        GfxDepthState less = {true, 2}, greater = {false, 5};
        const DeviceDepthState* depths[2] = {device.CreateDepthState(less), device.CreateDepthState(greater)};
        GfxRasterState back = {kCullBack, 0, 0.0f}, front = {kCullFront, 1, 1.0f};
        const DeviceRasterState* rasters[2] = {device.CreateRasterState(back), device.CreateRasterState(front)};
        size_t calls = 0;
        int i = 0;
        for (auto _ : state)
        {
            gl.Reset();
            device.SetBlendState(blends[i & 1]);
            device.SetDepthState(depths[i & 1]);
            device.SetRasterState(rasters[i & 1]);
            // The width alternates between 64 and 65 in the changing case, so the viewport differs
            // each time as well.
            device.SetViewport(RectT<int>(0, 0, 64 + (i & 1), 64));
            // The matrix is always identity; what the changing case adds is the call that sets it.
            if (changing)
                device.SetWorldMatrix(Matrix4x4f::identity);
            device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
            // Counts everything recorded since Reset, including whatever the setters issued before
            // the draw.
            calls += gl.calls.size();
            if (changing)
                ++i;
        }
        state.counters["glCallsPerDraw"] = benchmark::Counter((double)calls, benchmark::Counter::kAvgIterations);
    }
    gGraphicsCaps = GraphicsCaps();
}

void BM_GLESRedundantDrawCalls(benchmark::State& state) { DrawCalls(state, false); }
void BM_GLESChangedStateDrawCalls(benchmark::State& state) { DrawCalls(state, true); }
BENCHMARK(BM_GLESRedundantDrawCalls);
BENCHMARK(BM_GLESChangedStateDrawCalls);

void BM_GLESDrawsLlvmpipe(benchmark::State& state)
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
        device.BeginFrame();
        device.SetViewport(RectT<int>(0, 0, 64, 64));
        // Each iteration is one draw, so items per second reads directly as draws per second.
        for (auto _ : state)
            device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        device.FinishRendering();
        state.SetItemsProcessed((int64_t)state.iterations());
    }
    gGraphicsCaps = GraphicsCaps();
}
BENCHMARK(BM_GLESDrawsLlvmpipe)->UseRealTime();

// The same draws through the threaded client: the main thread writes commands
// and the render thread replays them on the device (its items per second
// against BM_GLESDrawsLlvmpipe's is the ratio). The render thread's work counts:
// the timing ends after FinishRendering.
void BM_GLESDrawsThreadedLlvmpipe(benchmark::State& state)
{
    if (!CGLIsDisplayAvailable())
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    gGraphicsCaps = GraphicsCaps();
    const char* arguments[] = {"/path/to/OrvelPlayer", "-force-glcore", "-force-gfx-mt"};
    // The arguments must be in place before ParseGfxDeviceArgs reads them, and parsed before
    // InitializeGfxDevice picks a device. The first entry is the program path, as in any argv.
    SetupArgv(3, arguments);
    ParseGfxDeviceArgs();
    GfxDevice* device = InitializeGfxDevice(0);
    // Getting the real device back means that no threaded client sits in front of it, and timing
    // it would measure the wrong thing.
    if (device == nullptr || device == GetRealGfxDevicePtr())
        state.SkipWithError("no threaded GL core device");
    else
    {
        device->BeginFrame();
        device->SetViewport(RectT<int>(0, 0, 64, 64));
        // An empty round trip before the loop lets the start-up commands finish, so they are not
        // charged to the first iteration.
        device->FinishRendering();
        for (auto _ : state)
        {
            // A batch of 1,000 draws spreads the cost of one FinishRendering over many draws; the
            // item count is multiplied by 1,000 to match.
            for (int i = 0; i < 1000; ++i)
                device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
            device->FinishRendering();
        }
        state.SetItemsProcessed((int64_t)state.iterations() * 1000);
    }
    // This also runs when only the real device came back. The client goes before the device it
    // forwards to.
    if (device != nullptr)
    {
        DestroyGfxDevice();
        DestroyRealGfxDevice();
    }
    // Parsing an empty argument list undoes the forced options, so benchmarks that run later don't
    // inherit them.
    SetupArgv(0, nullptr);
    ParseGfxDeviceArgs();
    gGraphicsCaps = GraphicsCaps();
}
BENCHMARK(BM_GLESDrawsThreadedLlvmpipe)->UseRealTime();
} // namespace
