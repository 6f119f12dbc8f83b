// The temporary render-texture pool against creating and destroying a render
// texture of the same description, the surface map's look-up against
// std::unordered_map, and the allocations of a compute dispatch.

#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Textures/ComputeShader.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
/// A device that answers the render-target and compute calls without recording them.
class QuietDevice : public RecordingGfxDevice
{
public:
    // Written by the dispatch override and read by the allocation benchmark right after the call.
    int liveAllocationsAtDispatch = 0;

    void SetTextureParams(TextureID, TextureDimension, TextureFilterMode, TextureWrapMode, int, float, bool,
                          TextureColorSpace, ShadowSamplingMode) override
    {
    }
    // The empty bodies add nothing to the base class's list of calls, so a long run does not grow
    // it and recording costs no time.
    void SetRenderTargets(const GfxRenderTargetSetup&) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
    void SetSurfaceFlags(RenderSurfaceHandle, unsigned, unsigned) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return RenderSurfaceHandle(); }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return RenderSurfaceHandle(); }
    int GetActiveRenderTargetCount() override { return 0; }
    // The count is taken while the dispatch is still in progress. Memory that the caller allocates
    // for the call and frees on return would not show in a count taken afterwards.
    void DispatchComputeProgram(void*, unsigned, unsigned, unsigned) override
    {
        liveAllocationsAtDispatch = LiveAllocations();
    }

    // Sums the live allocations of every registered allocator and skips empty slots. It is a
    // snapshot: a block allocated and freed again between two calls leaves no trace in it.
    static int LiveAllocations()
    {
        int count = 0;
        MemoryManager& manager = GetMemoryManager();
        for (int i = 0; i < manager.GetAllocatorCount(); ++i)
            if (BaseAllocator* allocator = manager.GetAllocatorAtIndex(i))
                count += allocator->GetNumberOfAllocations();
        return count;
    }
};

// The device and the class set-up are made once, on the first call, and the device is kept for the
// rest of the process. Installing it and filling in the capabilities happen on every call, so a
// benchmark that ran in between and changed either does not affect the next one.
QuietDevice& SetUpDevice()
{
    static QuietDevice* device = nullptr;
    EnsureObjectModelForBenchmarks();
    if (device == nullptr)
    {
        device = new QuietDevice();
        Texture::InitializeClass();
        RenderTextureMap::Initialize();
    }
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.maxRenderTextureSize = 4096;
    gGraphicsCaps.npotRenderTextureSupport = 2;
    // The reference is needed: a plain bool would change a copy and leave the table as it was.
    for (bool& format : gGraphicsCaps.supportsRenderTextureFormat)
        format = true;
    gGraphicsCaps.hasComputeShaders = true;
    return *device;
}

void TempBufferCycle(benchmark::State& state)
{
    SetUpDevice();
    RenderBufferManager& pool = GetRenderBufferManager();
    // One untimed round puts a matching texture into the pool, so the first timed iteration does
    // not pay for creating it. Its arguments must stay the same as those in the loop, or the
    // warm-up prepares a different texture.
    pool.ReleaseTempBuffer(pool.GetTempBuffer(256, 256, kDepthFormat24, kRTFormatColor32, 0, kRTReadWriteLinear, 1));
    for (auto _ : state)
    {
        RenderTexture* texture = pool.GetTempBuffer(256, 256, kDepthFormat24, kRTFormatColor32, 0, kRTReadWriteLinear, 1);
        benchmark::DoNotOptimize(texture);
        // Returning the texture in each iteration keeps it available to the next request;
        // otherwise every request would need another one.
        pool.ReleaseTempBuffer(texture);
    }
    // The pool is global, so its textures are dropped here and don't carry over into later
    // benchmarks.
    pool.Cleanup();
}
BENCHMARK(TempBufferCycle);

void CreateAndDestroyRenderTexture(benchmark::State& state)
{
    SetUpDevice();
    for (auto _ : state)
    {
        RenderTexture* texture =
            static_cast<RenderTexture*>(Object::Produce(84, 0, kMemBaseObject, kCreateObjectDefault));
        // The size is set before the object is awakened and created, so that Create works with 256
        // by 256.
        texture->SetWidth(256);
        texture->SetHeight(256);
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        texture->Create();
        DestroySingleObject(texture);
    }
}
BENCHMARK(CreateAndDestroyRenderTexture);

const int kSurfaceCount = 1000;

void RenderTextureMapQuery(benchmark::State& state)
{
    SetUpDevice();
    // The addresses of the elements are the map's keys, so the vector must not be resized while
    // they are registered.
    std::vector<RenderSurfaceBase> surfaces(kSurfaceCount);
    // A made-up address that the benchmark stores and gets back but never dereferences.
    RenderTexture* const marker = reinterpret_cast<RenderTexture*>(0x1000);
    for (RenderSurfaceBase& surface : surfaces)
        RenderTextureMap::Update(&surface, marker);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(RenderTextureMap::Query(&surfaces[i]));
        // Wraps from 999 to 0 with a comparison, which avoids a division inside the timed loop.
        // The other look-up benchmark steps in the same way.
        i = i + 1 == surfaces.size() ? 0 : i + 1;
    }
    // The map outlives this function, so without the removal it would keep keys that point into
    // freed memory.
    for (RenderSurfaceBase& surface : surfaces)
        RenderTextureMap::Remove(&surface);
}
BENCHMARK(RenderTextureMapQuery);

void UnorderedMapQuery(benchmark::State& state)
{
    std::vector<RenderSurfaceBase> surfaces(kSurfaceCount);
    std::unordered_map<const RenderSurfaceBase*, RenderTexture*> map;
    RenderTexture* const marker = reinterpret_cast<RenderTexture*>(0x1000);
    for (RenderSurfaceBase& surface : surfaces)
        map[&surface] = marker;
    size_t i = 0;
    for (auto _ : state)
    {
        // find leaves the map unchanged, whereas operator[] would insert an entry for a missing
        // key.
        auto found = map.find(&surfaces[i]);
        benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second);
        i = i + 1 == surfaces.size() ? 0 : i + 1;
    }
}
BENCHMARK(UnorderedMapQuery);

/// Live allocations at the device's dispatch less those before the call: 0 when the dispatch allocates nothing.
void DispatchComputeShaderAllocations(benchmark::State& state)
{
    QuietDevice& device = SetUpDevice();
    Lumora::CommonPropertyNames::StaticInitialize();
    ComputeShader* shader = static_cast<ComputeShader*>(Object::Produce(72, 0, kMemBaseObject, kCreateObjectDefault));
    // The description is built from the inside out, buffer into kernel and kernel into variant,
    // because push_back stores a copy: a change made to a local after it was added would not reach
    // the shader.
    ComputeShaderVariant variant;
    variant.targetRenderer = device.GetRenderer();
    ComputeShaderKernel kernel;
    kernel.name = Lumora::GetFastPropertyIndexByName("BenchKernel");
    ComputeShaderResource buffer;
    buffer.name = Lumora::GetFastPropertyIndexByName("_BenchBuffer");
    kernel.outBuffers.push_back(buffer);
    variant.kernels.push_back(kernel);
    ComputeShaderCB cb;
    cb.name = Lumora::GetFastPropertyIndexByName("_BenchCB");
    cb.byteSize = 64;
    variant.constantBuffers.push_back(cb);
    shader->GetVariants().push_back(variant);
    // Called once the variants are in place, so that the shader wakes up with its kernel, buffer
    // and constant buffer.
    shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    long long extra = 0;
    for (auto _ : state)
    {
        const int before = QuietDevice::LiveAllocations();
        shader->DispatchComputeShader(0, 8, 8, 1);
        // Adds up over all iterations, so the counter is a total: one live allocation per dispatch
        // would show as 1,000 after 1,000 iterations.
        extra += device.liveAllocationsAtDispatch - before;
    }
    state.counters["allocations"] = (double)extra;
    DestroySingleObject(shader);
}
BENCHMARK(DispatchComputeShaderAllocations);
}
