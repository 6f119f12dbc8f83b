#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Benchmarks/LegacyGLBenchmarkDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/TextureFormats/TextureFormat.h"

// What the legacy device's texture-unit records save: binds of the same four
// textures to four units with the records kept, against the same binds with
// the records forgotten before each round (every bind issued), on llvmpipe.

namespace
{
void LegacyTextureBinds(benchmark::State& bench, bool forget)
{
    GfxDeviceGL* device = MakeLegacyGLBenchmarkDevice(bench);
    if (device == nullptr)
        return;
    GfxDevice* previous = IsGfxDevice() ? &GetUncheckedGfxDevice() : nullptr;
    SetGfxDevice(device);
    const uint32_t texel = 0xFF00FF00u;
    GfxTextureParam params[4];
    for (int unit = 0; unit < 4; ++unit)
    {
        const TextureID id = TextureID(0x7F000 + unit);
        device->UploadTexture2D(id, kTexDim2D, reinterpret_cast<const uint8_t*>(&texel), 4, 1, 1, kTexFormatRGBA32, 1,
                                0, TextureUsageMode(0), TextureColorSpace(0));
        params[unit] = GfxTextureParam{unit, id, unit};
    }
    for (auto _ : bench)
        for (int i = 0; i < 10000; ++i)
        {
            if (forget)
                for (uint32_t& bound : device->GetState().boundTextures)
                    bound = ~0u;
            device->SetTextures(kShaderFragment, 4, params);
        }
    for (const GfxTextureParam& param : params)
        device->DeleteTexture(param.textureID);
    SetGfxDevice(previous);
    ReleaseLegacyGLBenchmarkDevice(device);
}

void BM_LegacyGLTextureBindsRecordsKept(benchmark::State& state) { LegacyTextureBinds(state, false); }
void BM_LegacyGLTextureBindsRecordsForgotten(benchmark::State& state) { LegacyTextureBinds(state, true); }
BENCHMARK(BM_LegacyGLTextureBindsRecordsKept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyGLTextureBindsRecordsForgotten)->Unit(benchmark::kMillisecond);
} // namespace
