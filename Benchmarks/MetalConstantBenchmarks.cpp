/*
 * Measures the constant and pipeline work done for a draw, in two pairs of benchmarks whose item
 * rates can be compared. Helper types set up the device, its programs and an open render pass in
 * their constructors and undo that in their destructors. They have to be declared in the order
 * device, fragment program, vertex program, pass: the later ones use the earlier ones, and C++
 * destroys locals in reverse. The programs are set on the device before timing starts, so the
 * loops repeat per-draw work only.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RenderTargetBinding.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Tests/MetalProgramTestSupport.h"
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/PipelinesMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// The Metal device's per-draw constant work on the stand-in:
// - a draw's copy of its 512-byte constant block (what each draw costs), against
//   re-applying every parameter of the same program (32 vectors) through
//   ApplyGpuProgram (no pass open);
// - the pipeline key's build and its cache lookup with a warm cache followed by
//   BeforeDrawCall in an open render pass (the six built-in matrices written and
//   the constant blocks bound), against filling the same key bytes by hand and
//   copying six matrices into a buffer. The measured side fails when the
//   stand-in creates any Metal object in steady state.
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
        // Remembers whether this object initialised the map, so that the destructor leaves alone a
        // map that somebody else set up.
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
    // The first member, so it is constructed first and destroyed last, after the destructor's body
    // has deleted the device.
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
        // The length leaves out the literal's terminating zero.
        program->CreateFromLumoraSource(kMetalFragmentProgramType, kMetalBenchSource, sizeof(kMetalBenchSource) - 1);
        // Made once: every parameter name is interned, and names are few before start-up.
        static GpuProgramParameters* shared = nullptr;
        if (shared == nullptr)
        {
            shared = new GpuProgramParameters();
            shared->GetConstantBuffers().resize(1);
            // 16 * 32 = 512 bytes; vector i sits at 16 * i, so the last one starts at 496 and ends
            // exactly at the buffer's end.
            shared->GetConstantBuffers()[0].size = 16 * kMetalBenchVectors;
            for (int i = 0; i < kMetalBenchVectors; ++i)
                shared->AddVectorParam(16 * i, kShaderParamFloat, 4, "_BenchValue", 0, nullptr);
        }
        // Each program gets its own copy, so the shared description stays unchanged.
        params = *shared;
        // Appends one 32-bit word to the value buffer. memcpy is used because the bytes are a
        // plain uint8_t array with no promise of alignment.
        auto word = [this](uint32_t w) {
            const size_t at = values.size();
            values.resize(at + 4);
            std::memcpy(values.data() + at, &w, 4);
        };
        // The value buffer built from here is a marker word, then 32 entries of an index and four
        // floats, then three closing words: 4 + 32 * 20 + 12 = 656 bytes. ApplyGpuProgram reads it
        // beside params, so the indices have to match the order in which the parameters were
        // added.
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
        // The three arrays run in parallel, indexed by shader type: the fragment program, its
        // parameters and its values share slot 2, and the other stages stay null.
        GpuProgram* programs[kShaderTypeCount] = {nullptr, nullptr, program, nullptr, nullptr, nullptr};
        const GpuProgramParameters* list[kShaderTypeCount] = {nullptr, nullptr, &params, nullptr, nullptr, nullptr};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, nullptr, values.data(), nullptr, nullptr, nullptr};
        device.SetShadersThreadable(programs, list, buffers);
        this->device = &device;
    }
    // Uses the device, so this object has to be destroyed before the MetalBenchDevice that owns
    // it.
    ~MetalBenchProgram() { device->DestroyGpuProgram(program); }
    GfxDeviceMetal* device = nullptr;
    GpuProgramMetal* program = nullptr;
    GpuProgramParameters params;
    // Handed to the device as a raw pointer and used again by the re-apply benchmark, so it isn't
    // resized after construction.
    std::vector<uint8_t> values;
};

// Drops the flushed ranges recorded on the ring's buffers, which would otherwise pile up over a
// long run. Ring slots without a buffer are skipped.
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
        // The constructor of the program has already applied its values, so there is a previous
        // block to copy in the first iteration.
        ring.CopyPreviousBlockForNewDrawCall();
        benchmark::DoNotOptimize(ring.GetStageData(kShaderFragment));
        // True once in 4096 draws, as the mask covers the low 12 bits. The clearing is inside the
        // timed loop, but its cost is spread over those draws.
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
        // Walks all 32 vectors of the value buffer on each iteration, although the values don't
        // change; that is the work the block copy avoids.
        program.program->ApplyGpuProgram(program.params, program.values.data());
        benchmark::DoNotOptimize(bench.device->GetConstantBuffers().GetStageData(kShaderFragment));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MetalConstantReapplyPerDraw);


namespace
{
const char kMetalBenchVertexSource[] = "// orvel-metal-standin: transform position=0 clip=0\n"
                                       "vertex float4 xlatMtlMain(const device float4* v [[buffer(1)]]) { return v[0]; }\n";

/// A vertex program whose constants are the six built-in matrices (384 bytes),
/// set with the bench fragment program.
struct MetalBenchVertexProgram
{
    // Takes the fragment program because the device is given both stages in one call. This
    // replaces the set made by the fragment program's own constructor, where the vertex slot was
    // null.
    MetalBenchVertexProgram(GfxDeviceMetal& device, MetalBenchProgram& fragment) : device(&device)
    {
        program = metaltest::NewProgram(kMetalVertexProgramType, kMetalBenchVertexSource);
        metaltest::FillConstantBuffer(params, 6 * 64, {});
        for (int i = 0; i < kShaderInstanceMatrixCount; ++i)
        {
            // A 4 x 4 float matrix takes 64 bytes, so the six start at 0, 64, 128, 192, 256 and
            // 320 and fill the 384 bytes.
            params.GetBuiltinParams().mat[i].gpuIndex = 64 * i;
            params.GetBuiltinParams().mat[i].rows = 4;
            params.GetBuiltinParams().mat[i].cols = 4;
        }
        values = metaltest::ValueBuffer(params, {});
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program, fragment.program, nullptr, nullptr, nullptr};
        const GpuProgramParameters* list[kShaderTypeCount] = {nullptr, &params, &fragment.params, nullptr, nullptr, nullptr};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data(), fragment.values.data(), nullptr, nullptr, nullptr};
        device.SetShadersThreadable(programs, list, buffers);
    }
    ~MetalBenchVertexProgram() { device->DestroyGpuProgram(program); }
    GfxDeviceMetal* device = nullptr;
    GpuProgramMetal* program = nullptr;
    GpuProgramParameters params;
    std::vector<uint8_t> values;
};

// Holds the queue in a static because the shell callback below is a lambda without captures and
// can't reach a member. It returns a reference so that the pass can both set and clear it; only
// one MetalBenchPass can exist at a time.
MTLCommandQueue*& MetalBenchQueue()
{
    static MTLCommandQueue* queue = nullptr;
    return queue;
}

/// A render pass open on a 64 x 64 render texture (BGRA8 with depth and
/// stencil), in a frame's command buffer, as draws find the device.
struct MetalBenchPass
{
    explicit MetalBenchPass(GfxDeviceMetal& device) : device(&device)
    {
        MetalBenchQueue() = MetalStandIn::Device()->newCommandQueue();
        // Starts from the callbacks already installed and adds the queue to them, so the device
        // and bundle callbacks stay. MetalBenchDevice restores the saved set later.
        MetalShellCallbacks shell = GetMetalShellCallbacks();
        shell.getCommandQueue = [] { return MetalBenchQueue(); };
        SetMetalShellCallbacks(shell);
        color = device.CreateRenderColorSurface(device.CreateTextureID(), 64, 64, 1, 1, kTexDim2D, (RenderTextureFormat)0, 0);
        depth = device.CreateRenderDepthSurface(0, 64, 64, 1, kTexDim2D, (DepthBufferFormat)2, 0);
        Open();
    }
    ~MetalBenchPass()
    {
        // The open pass draws into the two surfaces and its command buffer comes from the queue,
        // so it is finished before any of them is released.
        Submit();
        device->DestroyRenderSurface(color);
        device->DestroyRenderSurface(depth);
        MTLReleaseAndNil(MetalBenchQueue());
    }
    // The order matters: the frame is started, then the targets are chosen, then the pass for them
    // is prepared. Draws may follow only after the last step.
    void Open()
    {
        metal::StartFrameRendering();
        GraphicsHelper::SetRenderTargets(*device, 1, &color, depth, 0, (CubemapFace)-1, 0);
        metal::PrepareRenderTargetIfNeeded();
    }
    /// Ends the pass and runs the command buffer to its completion, which marks
    /// the frame's constant buffers reusable.
    void Submit()
    {
        // Releases the objects autoreleased during this submit at its end, rather than holding
        // them until the bench device's pool goes.
        MTLAutoreleasePool pool;
        metal::FinishCurrentRenderTarget();
        // With no command buffer to end there is nothing to commit or wait for.
        if (MTLCommandBuffer* buffer = metal::PrepareEndFrame())
        {
            buffer->commit();
            buffer->waitUntilCompleted();
        }
    }
    /// A new pass in a new command buffer: the recorded commands would otherwise grow without end.
    void Restart()
    {
        Submit();
        // Comes after Submit, when the command buffer has completed, and before the new pass
        // starts recording.
        MetalBenchForgetFlushes(device->GetConstantBuffers());
        Open();
    }
    GfxDeviceMetal* device = nullptr;
    RenderSurfaceHandle color, depth;
};

const int kMetalBenchDrawsPerPass = 512;
} // namespace

static void BM_MetalPipelineKeyLookupAndBeforeDrawCall(benchmark::State& state)
{
    MetalBenchDevice bench;
    MetalBenchProgram fragment(*bench.device);
    MetalBenchVertexProgram vertex(*bench.device, fragment);
    MetalBenchPass pass(*bench.device);
    PipelinesMetal& pipelines = bench.device->GetPipelines();
    VertexChannelsInfo info = {};
    info.channels[0] = ChannelInfo{0, 0, 0, 3};
    const VertexDeclarationMetal* declaration =
        static_cast<const VertexDeclarationMetal*>(bench.device->GetVertexDeclaration(info));
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
    const ChannelInfo defaultAttribute = bench.device->GetDefaultAttributeChannel();
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    bench.device->SetWorldMatrix(world);

    // One draw's work. The key is built from nothing on each call, so the build is timed along
    // with the lookup and the binding of constants.
    auto draw = [&] {
        metal::PipeKey key;
        key.vertexProgram = vertex.program;
        key.fragmentProgram = fragment.program;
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
        bench.device->BeforeDrawCall();
    };
    // Warm: the pipeline made and every slot of the constant ring allocated (two
    // turns of the ring of 1024-byte blocks), the passes completed.
    const int warmDraws = 2 * ConstantBuffersMetal::kRingLength * (ConstantBuffersMetal::kBufferSize / 1024);
    // Counts from 1 so that the first restart follows draw 512; from 0 it would follow the very
    // first draw.
    for (int i = 1; i <= warmDraws; ++i)
    {
        draw();
        if (i % kMetalBenchDrawsPerPass == 0)
            pass.Restart();
    }
    // Starts the timed loop on an empty pass, so its first restart comes after a full 512 draws.
    pass.Restart();
    // Taken after the warm-up. The difference also covers objects made by restarts while the timer
    // is paused, so those have to reuse what they need as well.
    const uint64_t createdBefore = MetalStandIn::GetCounters().created;

    int64_t draws = 0;
    for (auto _ : state)
    {
        draw();
        if (++draws % kMetalBenchDrawsPerPass == 0)
        {
            state.PauseTiming();
            pass.Restart();
            state.ResumeTiming();
        }
    }
    const uint64_t created = MetalStandIn::GetCounters().created - createdBefore;
    state.counters["created"] = (double)created;
    if (created != 0)
        state.SkipWithError("the stand-in created Metal objects in steady state");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MetalPipelineKeyLookupAndBeforeDrawCall);

static void BM_MetalPipelineKeyAndMatricesByHand(benchmark::State& state)
{
    // The same key bytes at the same places, and the six built-in matrices
    // (already computed) copied into a constant block.
    const metal::PipeKey layout;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(&layout);
    // Gives a field's byte offset as the distance from the start of the sample key, so the copies
    // below land where the real key has its fields, even if their order changes.
    auto at = [base](const void* field) { return (size_t)(reinterpret_cast<const uint8_t*>(field) - base); };
    const size_t vertexAt = at(&layout.vertexProgram), fragmentAt = at(&layout.fragmentProgram),
                 declarationAt = at(&layout.declaration), channelsAt = at(&layout.channels), stridesAt = at(&layout.strides),
                 colorAt = at(&layout.colorFormats), depthAt = at(&layout.depthFormat), stencilAt = at(&layout.stencilFormat),
                 samplesAt = at(&layout.sampleCount), depthWriteAt = at(&layout.depthWrite),
                 stencilPresentAt = at(&layout.stencilPresent);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
    // Supplies three distinct addresses to use as pointer values; they are copied into the key and
    // never read through.
    const int pointees[3] = {1, 2, 3};
    const void* programs[3] = {&pointees[0], &pointees[1], &pointees[2]}; // the programs and the declaration
    const uint64_t formats[3] = {MTLPixelFormatBGRA8Unorm, MTLPixelFormatDepth32Float_Stencil8, MTLPixelFormatDepth32Float_Stencil8};
    const uint8_t stride = 12, one = 1;
    const int32_t samples = 1;
    float matrices[6][16];
    for (int m = 0; m < 6; ++m)
        for (int i = 0; i < 16; ++i)
            matrices[m][i] = (float)(m + i);
    std::vector<uint8_t> block(1024);
    for (auto _ : state)
    {
        uint8_t key[sizeof(metal::PipeKey)];
        // Clears the fields and padding that the copies below don't write, so the key's bytes are
        // the same on each iteration.
        std::memset(key, 0, sizeof(key));
        std::memcpy(key + vertexAt, &programs[0], sizeof(void*));
        std::memcpy(key + fragmentAt, &programs[1], sizeof(void*));
        std::memcpy(key + declarationAt, &programs[2], sizeof(void*));
        std::memcpy(key + channelsAt, &channels, sizeof(channels));
        std::memcpy(key + stridesAt, &stride, 1);
        std::memcpy(key + colorAt, &formats[0], 8);
        std::memcpy(key + depthAt, &formats[1], 8);
        std::memcpy(key + stencilAt, &formats[2], 8);
        std::memcpy(key + samplesAt, &samples, 4);
        std::memcpy(key + depthWriteAt, &one, 1);
        std::memcpy(key + stencilPresentAt, &one, 1);
        // Fills bytes 0 to 383 of the 1024-byte block, one matrix each 64 bytes.
        for (int m = 0; m < 6; ++m)
            std::memcpy(block.data() + 64 * m, matrices[m], 64);
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(block.data());
        // Makes the stores to the key and the block count as used, so the compiler can't remove or
        // merge them across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MetalPipelineKeyAndMatricesByHand);
