// The immediate upload of 2D textures against a plain copy of their bytes, with
// and without the scaled and padded copies, and the global texture reload.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
/// A device that keeps nothing of what it is given.
class DiscardingDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t* data, int dataSize, int, int, TextureFormat, int,
                         unsigned, TextureUsageMode, TextureColorSpace) override
    {
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(dataSize);
    }
    void SetTextureParams(TextureID, TextureDimension, TextureFilterMode, TextureWrapMode, int, float, bool,
                          TextureColorSpace, ShadowSamplingMode) override
    {
    }
};

DiscardingDevice& SetUpDevice(int npotSupport)
{
    static DiscardingDevice* device = nullptr;
    EnsureObjectModelForBenchmarks();
    if (device == nullptr)
        device = new DiscardingDevice();
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    gGraphicsCaps.npotSupport = npotSupport;
    gGraphicsCaps.maxTextureSize = 16384;
    return *device;
}

Texture2D* NewTexture(int width, int height)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(28, 0, kMemBaseObject, kCreateObjectDefault));
    texture->InitTexture(width, height, kTexFormatRGBA32, Texture2D::kMipmapMask);
    return texture;
}

void Destroy(Texture2D* texture)
{
    texture->MainThreadCleanup();
    LockObjectCreation();
    delete_object_internal(texture);
    UnlockObjectCreation();
}

void UploadTexture(benchmark::State& state, int size, int npotSupport)
{
    SetUpDevice(npotSupport);
    Texture2D* texture = NewTexture(size, size);
    for (auto _ : state)
        texture->UploadTexture(false);
    state.SetBytesProcessed((int64_t)state.iterations() * texture->GetSharedTextureData()->m_ImageSize);
    Destroy(texture);
}
}

// A size the device takes: the store goes to the device as it is.
static void BM_Texture2DUploadAcceptedSize(benchmark::State& state)
{
    UploadTexture(state, 2048, 2);
}
BENCHMARK(BM_Texture2DUploadAcceptedSize);

// The same bytes copied once: the floor the upload above should stay near.
static void BM_Texture2DUploadMemcpyFloor(benchmark::State& state)
{
    const size_t bytes = (size_t)CalculateImageMipMapSize(2048, 2048, kTexFormatRGBA32);
    std::vector<uint8_t> source(bytes, 7), destination(bytes);
    for (auto _ : state)
    {
        memcpy(destination.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_Texture2DUploadMemcpyFloor);

// A device without non-power-of-two support: the scaled and padded copies.
static void BM_Texture2DUploadScaledAndPadded(benchmark::State& state)
{
    UploadTexture(state, 2000, 0);
}
BENCHMARK(BM_Texture2DUploadScaledAndPadded)->Unit(benchmark::kMillisecond);

// The device's reload of every texture over 1,000 small textures.
static void BM_TextureReloadAll(benchmark::State& state)
{
    SetUpDevice(2);
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 1000; ++i)
        textures.push_back(NewTexture(16, 16));
    for (auto _ : state)
        Texture::ReloadAll(true, true, false);
    for (Texture2D* texture : textures)
        Destroy(texture);
}
BENCHMARK(BM_TextureReloadAll)->Unit(benchmark::kMicrosecond);
