#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/PipelinesMetal.h"

// The Metal device's per-draw constant work on the stand-in, no pass open:
// - a draw's copy of its 512-byte constant block (what each draw costs), against
//   re-applying every parameter of the same program (32 vectors) through
//   ApplyGpuProgram;
// - the pipeline key's build and its cache lookup with a warm cache, against
//   filling the same key bytes by hand and copying six matrices into a buffer.
namespace
{
const char kMetalBenchSource[] = "// orvel-metal-standin: constant color=0\n"
                                 "fragment float4 xlatMtlMain(constant float4& c [[buffer(0)]]) { return c; }\n";
const int kMetalBenchVectors = 32;

struct MetalBenchDevice
{
    MetalBenchDevice()
    {
        saved = GetMetalShellCallbacks();
        MetalShellCallbacks shell = {};
        shell.getMetalDevice = [] { return MetalStandIn::Device(); };
        shell.getMetalBundle = [] { return MTLFrameworkBundle(); };
        SetMetalShellCallbacks(shell);
        MetalStandIn::SetDeviceEnabled(true);
        ownsIdMap = !TextureIdMap::IsInitialized();
        if (ownsIdMap)
            TextureIdMap::Initialize();
        device = new GfxDeviceMetal(MetalStandIn::Device());
    }
    ~MetalBenchDevice()
    {
        delete device;
        if (ownsIdMap)
            TextureIdMap::Cleanup();
        MetalStandIn::SetDeviceEnabled(false);
        SetMetalShellCallbacks(saved);
    }
    MTLAutoreleasePool pool;
    MetalShellCallbacks saved;
    bool ownsIdMap = false;
    GfxDeviceMetal* device = nullptr;
};

/// A fragment program whose 32 vector values fill a 512-byte constant buffer, and its value buffer.
struct MetalBenchProgram
{
    explicit MetalBenchProgram(GfxDeviceMetal& device)
    {
        program = ORVEL_NEW(GpuProgramMetal, kMemGfxDevice)();
        program->CreateFromLumoraSource(kMetalFragmentProgramType, kMetalBenchSource, sizeof(kMetalBenchSource) - 1);
        // Made once: every parameter name is interned, and names are few before start-up.
        static GpuProgramParameters* shared = nullptr;
        if (shared == nullptr)
        {
            shared = new GpuProgramParameters();
            shared->GetConstantBuffers().resize(1);
            shared->GetConstantBuffers()[0].size = 16 * kMetalBenchVectors;
            for (int i = 0; i < kMetalBenchVectors; ++i)
                shared->AddVectorParam(16 * i, kShaderParamFloat, 4, "_BenchValue", 0, nullptr);
        }
        params = *shared;
        auto word = [this](uint32_t w) {
            const size_t at = values.size();
            values.resize(at + 4);
            std::memcpy(values.data() + at, &w, 4);
        };
        word(0xFFFFFFFFu);
        for (int i = 0; i < kMetalBenchVectors; ++i)
        {
            word((uint32_t)i);
            const float value[4] = {(float)i, 1.0f, 2.0f, 3.0f};
            values.insert(values.end(), (const uint8_t*)value, (const uint8_t*)value + 16);
        }
        word(0xFFFFFFFFu);
        word(0);
        word(0xFFFFFFFFu);
        GpuProgram* programs[kShaderTypeCount] = {nullptr, nullptr, program, nullptr, nullptr, nullptr};
        const GpuProgramParameters* list[kShaderTypeCount] = {nullptr, nullptr, &params, nullptr, nullptr, nullptr};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, nullptr, values.data(), nullptr, nullptr, nullptr};
        device.SetShadersThreadable(programs, list, buffers);
        this->device = &device;
    }
    ~MetalBenchProgram() { device->DestroyGpuProgram(program); }
    GfxDeviceMetal* device = nullptr;
    GpuProgramMetal* program = nullptr;
    GpuProgramParameters params;
    std::vector<uint8_t> values;
};

void MetalBenchForgetFlushes(ConstantBuffersMetal& ring)
{
    for (int i = 0; i < ConstantBuffersMetal::kRingLength; ++i)
        if (MTLBuffer* buffer = ring.GetBuffer(i))
            buffer->modifiedRanges.clear();
}
} // namespace

static void BM_MetalConstantBlockCopyPerDraw(benchmark::State& state)
{
    MetalBenchDevice bench;
    MetalBenchProgram program(*bench.device);
    ConstantBuffersMetal& ring = bench.device->GetConstantBuffers();
    int64_t draws = 0;
    for (auto _ : state)
    {
        ring.CopyPreviousBlockForNewDrawCall();
        benchmark::DoNotOptimize(ring.GetStageData(kShaderFragment));
        if ((++draws & 4095) == 0)
            MetalBenchForgetFlushes(ring);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MetalConstantBlockCopyPerDraw);

static void BM_MetalConstantReapplyPerDraw(benchmark::State& state)
{
    MetalBenchDevice bench;
    MetalBenchProgram program(*bench.device);
    for (auto _ : state)
    {
        program.program->ApplyGpuProgram(program.params, program.values.data());
        benchmark::DoNotOptimize(bench.device->GetConstantBuffers().GetStageData(kShaderFragment));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MetalConstantReapplyPerDraw);

static void BM_MetalPipelineKeyAndLookup(benchmark::State& state)
{
    MetalBenchDevice bench;
    MetalBenchProgram program(*bench.device);
    PipelinesMetal& pipelines = bench.device->GetPipelines();
    VertexChannelsInfo info = {};
    info.channels[0] = ChannelInfo{0, 0, 0, 3};
    const VertexDeclarationMetal* declaration =
        static_cast<const VertexDeclarationMetal*>(bench.device->GetVertexDeclaration(info));
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
    const ChannelInfo defaultAttribute = bench.device->GetDefaultAttributeChannel();
    for (auto _ : state)
    {
        metal::PipeKey key;
        key.fragmentProgram = program.program;
        key.declaration = declaration;
        key.channels = channels;
        key.strides[0] = 12;
        key.colorFormats[0] = MTLPixelFormatBGRA8Unorm;
        key.depthFormat = MTLPixelFormatDepth32Float_Stencil8;
        key.stencilFormat = MTLPixelFormatDepth32Float_Stencil8;
        key.sampleCount = 1;
        key.depthWrite = 1;
        key.stencilPresent = 1;
        benchmark::DoNotOptimize(pipelines.GetPipeline(key, defaultAttribute));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MetalPipelineKeyAndLookup);

static void BM_MetalPipelineKeyByHand(benchmark::State& state)
{
    const ChannelAssigns channels;
    float matrices[6][16];
    for (int m = 0; m < 6; ++m)
        for (int i = 0; i < 16; ++i)
            matrices[m][i] = (float)(m + i);
    std::vector<uint8_t> block(512);
    for (auto _ : state)
    {
        uint8_t key[sizeof(metal::PipeKey)];
        std::memset(key, 0, sizeof(key));
        const void* pointer = &channels;
        std::memcpy(key, &pointer, sizeof(pointer));
        std::memcpy(key + 32, &channels, sizeof(channels));
        key[sizeof(key) - 4] = 1;
        for (int m = 0; m < 6; ++m)
            std::memcpy(block.data() + 64 * m, matrices[m], 64);
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MetalPipelineKeyByHand);
