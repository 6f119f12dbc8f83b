// The sprite renderer's batched draw of 8,000 quad sprites (geometry jobs on
// all workers, on four, on one, and on none: the calling thread alone, the one
// thread the loop has), against a hand-written single-threaded loop that
// writes the same vertices (position by the world matrix, colour, texture
// coordinate) and 16-bit indices into a plain buffer. Drawn on a recording
// device whose dynamic buffer keeps one block of vertices and one of indices
// between frames, as the loop keeps its buffers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "Benchmarks/OneBlockDynamicVBO.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Player/RegisterAllClasses.h"

namespace
{
const int kSprites = 8000;

void EnsureSpriteClasses()
{
    static bool initialized = false;
    if (initialized)
        return;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    if (Object::ClassIDToRTTI(ClassTraits_SpriteRenderer::kClassID) == nullptr)
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
    initialized = true;
}

/// Keeps one block of vertices and one of indices between frames; draws nothing.
class SpriteBenchVBO : public OneBlockDynamicVBO
{
public:
    std::vector<uint16_t> indexMemory;
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        OneBlockDynamicVBO::GetChunk(stride, vertexCount, indexCount, primitive, handle);
        indexMemory.resize(indexCount);
        handle->indexData = reinterpret_cast<uint8_t*>(indexMemory.data());
        return true;
    }
    void DrawChunk(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                   const DrawParams*) override
    {
    }
};

class SpriteBenchDevice : public RecordingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return ORVEL_NEW(SpriteBenchVBO, kMemGfxDevice)(); }
};

/// One quad sprite drawn by 8,000 renderers, each at its own place.
struct SpriteCrowd
{
    Sprite* sprite;
    std::vector<SpriteRenderer*> renderers;
    std::vector<BatchInstanceData> instances;
    ChannelAssigns channels;

    SpriteCrowd()
    {
        EnsureSpriteClasses();
        sprite = static_cast<Sprite*>(
            Object::Produce(ClassTraits_Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        sprite->Initialize(nullptr, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 32.0f, 0, kSpriteMeshTypeFullRect,
                           Vector4f(0, 0, 0, 0), false);
        // Texture coordinates as a sprite of a 64 x 64 texture would have them.
        for (SpriteVertex& v : sprite->GetRenderData().GetSharedData().vertices)
            v.uv = Vector2f(v.pos.x * 0.5f + 0.25f, v.pos.y * 0.5f + 0.25f);
        instances.resize(kSprites);
        for (int i = 0; i < kSprites; ++i)
        {
            SpriteRenderer* renderer = static_cast<SpriteRenderer*>(
                Object::Produce(ClassTraits_SpriteRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            renderer->m_Sprite = PPtr<Sprite>(sprite);
            renderer->SetColor(ColorRGBAf((float)(i & 255) / 255.0f, 0.5f, 0.25f, 1.0f));
            renderers.push_back(renderer);
            BatchInstanceData& instance = instances[i];
            instance.xform = Matrix4x4f();
            instance.xform.Get(0, 0) = 0.5f + (float)(i % 7) * 0.1f;
            instance.xform.Get(1, 1) = 0.5f;
            instance.xform.Get(0, 3) = (float)(i % 100);
            instance.xform.Get(1, 3) = (float)(i / 100);
            instance.renderer = renderer;
            instance.nodeIndex = -1;
            instance.subsetIndex = 0;
            instance.transformType = 2;
        }
        channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
        channels.Bind(kShaderChannelTexCoord0, (VertexComponent)(kVertexCompAttrib0 + 1));
    }
    ~SpriteCrowd()
    {
        for (SpriteRenderer* renderer : renderers)
            DestroySingleObject(renderer);
        DestroySingleObject(sprite);
    }
};

/// Arg: worker threads of the job queue (0: all processors but the calling thread's; -1: none, so
/// that the calling thread writes every job, as on a machine of one processor).
void BM_SpriteRenderMultiple8000(benchmark::State& state)
{
    unsigned workers = state.range(0) < 0 ? 0u : (unsigned)state.range(0);
    if (state.range(0) == 0)
        workers = std::max(1u, std::thread::hardware_concurrency() - 1);
    const bool ownQueue = !JobQueueCreated();
    if (ownQueue)
        CreateJobQueueWithWorkerCountForTests(workers);
    {
        SpriteBenchDevice* device = new SpriteBenchDevice();
        SetRealGfxDevice(device);
        SetGfxDevice(device);
        {
            SpriteCrowd crowd;
            const RenderMultipleMeshData data = {crowd.instances.data(), (uint32_t)crowd.instances.size(), true};
            for (auto _ : state)
            {
                crowd.renderers[0]->RenderMultiple(data, crowd.channels);
                benchmark::ClobberMemory();
            }
            state.SetItemsProcessed(state.iterations() * (int64_t)kSprites);
            state.counters["workers"] = (double)GetJobQueueThreadCount();
        }
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete device;
    }
    if (ownQueue)
        DestroyJobQueue();
}
BENCHMARK(BM_SpriteRenderMultiple8000)->Arg(0)->Arg(4)->Arg(1)->Arg(-1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The baseline: the same vertices and indices written by one plain loop.
void BM_SpriteVerticesPlainLoop8000(benchmark::State& state)
{
    SpriteCrowd crowd;
    const SharedSpriteRenderData& geometry = crowd.sprite->GetRenderData().GetSharedData();
    const size_t vertexCount = geometry.vertices.size(), indexCount = geometry.indices.size();
    std::vector<uint8_t> vertices(kSprites * vertexCount * 24);
    std::vector<uint16_t> indices(kSprites * indexCount);
    for (auto _ : state)
    {
        uint8_t* out = vertices.data();
        uint16_t* outIndex = indices.data();
        uint32_t base = 0;
        for (int s = 0; s < kSprites; ++s)
        {
            const Matrix4x4f& m = crowd.instances[s].xform;
            const ColorRGBA32 colour = SpriteRenderer::GetDeviceColor(crowd.renderers[s]->GetColor());
            for (const SpriteVertex& v : geometry.vertices)
            {
                const Vector3f p = m.MultiplyPoint3(v.pos);
                std::memcpy(out, &p, 12);
                std::memcpy(out + 12, &colour, 4);
                std::memcpy(out + 16, &v.uv, 8);
                out += 24;
            }
            for (uint16_t index : geometry.indices)
                *outIndex++ = (uint16_t)(index + base);
            base += (uint32_t)vertexCount;
            if (base + vertexCount > 32767)
                base = 0;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kSprites);
}
BENCHMARK(BM_SpriteVerticesPlainLoop8000)->Unit(benchmark::kMicrosecond)->UseRealTime();
}
