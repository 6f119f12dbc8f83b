// Billboard batches against a hand-written single-threaded loop that writes
// the same 36-byte vertices (position, 2D vertex, four per-instance values)
// and 16-bit indices of 10 000 instances of one four-vertex asset into a
// plain buffer: EndBatchAndSubmit with its geometry jobs (three workers) on
// the recording device, and TransformBillboards, the jobs' writer, on one
// thread. Ratios: BM_BillboardEndBatchAndSubmit / BM_BillboardHandWrittenLoop
// and BM_BillboardTransformBillboards / BM_BillboardHandWrittenLoop.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Benchmarks/OneBlockDynamicVBO.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Trees/BillboardAsset.h"
#include "Runtime/TreeShading/BillboardBatchManager.h"

namespace
{
// Four vertices each make 40000, so the highest index, 39999, still fits in 16 bits.
const int kBillboardBenchInstances = 10000;

/// Keeps one block of vertices and one of indices between frames.
class BillboardBenchVBO : public OneBlockDynamicVBO
{
public:
    std::vector<uint16_t> indexMemory;
    // The base class sets up the handle and its vertex block first, then the index pointer is
    // added. The pointer holds until a later call grows the vector; batches of equal size reuse
    // the same memory.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        OneBlockDynamicVBO::GetChunk(stride, vertexCount, indexCount, primitive, handle);
        indexMemory.resize(indexCount);
        handle->indexData = reinterpret_cast<uint8_t*>(indexMemory.data());
        return true;
    }
    // Empty, so the benchmark measures filling the chunk and not a draw.
    void DrawChunk(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                   const DrawParams*) override
    {
    }
};

class BillboardBenchDevice : public RecordingGfxDevice
{
public:
    // The benchmark casts the device's VBO back to BillboardBenchVBO, which is valid only because
    // this creates that type.
    DynamicVBO* CreateDynamicVBO() override { return ORVEL_NEW(BillboardBenchVBO, kMemGfxDevice)(); }
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override {}
};

// Returns an asset that the caller must Release. UpdateDrawable comes after the lists are filled,
// so it sees the complete quad.
SharedBillboardData* NewBenchQuad()
{
    SharedBillboardData* data = ORVEL_NEW(SharedBillboardData, kMemTerrain)(kMemTerrain);
    data->width = 1.0f;
    data->height = 2.0f;
    data->imageTexCoords.push_back(Vector4f(0, 0, 1, 1));
    for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
        data->vertices.push_back(v);
    // Two triangles that share the diagonal from vertex 0 to vertex 2.
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        data->indices.push_back(i);
    data->UpdateDrawable();
    return data;
}

// Each instance keeps a pointer to data, so the asset must outlive the returned vector.
std::vector<BillboardBatchManager::BillboardInstance> BenchInstances(const SharedBillboardData& data)
{
    std::vector<BillboardBatchManager::BillboardInstance> instances(kBillboardBenchInstances);
    // Lays the instances out on a 100 by 100 grid with slightly varied sizes and rotations.
    // Instance 1234 stands at x 34, z 12, with width scale 1.002 and rotation 6.06; rotations stay
    // below a full turn, at most 6.27.
    for (int i = 0; i < kBillboardBenchInstances; ++i)
        instances[i] = {&data, Vector3f((float)(i % 100), 0.0f, (float)(i / 100)), 1.0f + 0.001f * (float)(i % 7),
                        1.5f, 0.01f * (float)(i % 628), 0.5f};
    return instances;
}

// Three consecutive attributes, for the position, the 2D vertex and the four instance values: 3 +
// 2 + 4 floats, or 36 bytes.
ChannelAssigns BillboardBenchChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
    channels.Bind(kShaderChannelTexCoord0, (VertexComponent)(kVertexCompAttrib0 + 1));
    channels.Bind(kShaderChannelTexCoord1, (VertexComponent)(kVertexCompAttrib0 + 2));
    return channels;
}

void BM_BillboardEndBatchAndSubmit(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    // A queue made here is ours to stop: the next benchmark of the run may want another worker count.
    const bool ownQueue = !JobQueueCreated();
    // A queue that already exists is used with whatever worker count it has; only a new one gets
    // three.
    if (ownQueue)
        CreateJobQueueWithWorkerCountForTests(3);
    BillboardBenchDevice device;
    // Set before the batch manager is initialised and cleared after its cleanup, since the device
    // is a local object that ends with this function.
    SetGfxDevice(&device);
    BillboardBatchManager::StaticInitialize();
    SharedBillboardData* data = NewBenchQuad();
    const std::vector<BillboardBatchManager::BillboardInstance> instances = BenchInstances(*data);
    const ChannelAssigns channels = BillboardBenchChannels();
    BillboardBatchManager& manager = BillboardBatchManager::Get();
    for (auto _ : state)
    {
        // Filling the batch is left out of the time, so the result covers the submit with its
        // geometry jobs and not the copying of instances.
        state.PauseTiming();
        manager.BeginBatch(instances.size());
        for (const BillboardBatchManager::BillboardInstance& b : instances)
            manager.AddBatchInstance(*b.data, b.position, b.widthScale, b.heightScale, b.rotation, b.extra);
        state.ResumeTiming();
        // The device's fence waits for the jobs before the draw.
        manager.EndBatchAndSubmit(channels);
    }
    BillboardBenchVBO& vbo = static_cast<BillboardBenchVBO&>(device.GetDynamicVBO());
    benchmark::DoNotOptimize(vbo.memory.data());
    state.SetItemsProcessed(state.iterations() * kBillboardBenchInstances);
    // Released only after the last submit, because the batched instances refer to the asset.
    data->Release();
    BillboardBatchManager::StaticCleanup();
    SetGfxDevice(nullptr);
    if (ownQueue)
        DestroyJobQueue();
}

void BM_BillboardTransformBillboards(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    SharedBillboardData* data = NewBenchQuad();
    const std::vector<BillboardBatchManager::BillboardInstance> instances = BenchInstances(*data);
    // Sized once outside the loop, 1440000 bytes of vertices and 60000 indices, so no allocation
    // is timed.
    std::vector<uint8_t> vertices((size_t)kBillboardBenchInstances * 4 * BillboardBatchManager::kVertexStride);
    std::vector<uint16_t> indices((size_t)kBillboardBenchInstances * 6);
    for (auto _ : state)
    {
        // The range from 0 to the full count converts all instances in one call on this thread.
        BillboardBatchManager::TransformBillboards(vertices.data(), indices.data(), *data, instances.data(), 0,
                                                   instances.size());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kBillboardBenchInstances);
    data->Release();
}

/// The same records written by hand: nine floats per vertex, the asset's indices offset per instance.
void BM_BillboardHandWrittenLoop(benchmark::State& state)
{
    const float quad[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
    struct Plain
    {
        float x, y, z, w, h, r, e;
    };
    std::vector<Plain> plain(kBillboardBenchInstances);
    // The same values as BenchInstances, without the asset pointer. Change both together, or the
    // ratios compare different work.
    for (int i = 0; i < kBillboardBenchInstances; ++i)
        plain[i] = {(float)(i % 100), 0.0f, (float)(i / 100), 1.0f + 0.001f * (float)(i % 7), 1.5f,
                    0.01f * (float)(i % 628), 0.5f};
    std::vector<float> vertices((size_t)kBillboardBenchInstances * 4 * 9);
    std::vector<uint16_t> indices((size_t)kBillboardBenchInstances * 6);
    for (auto _ : state)
    {
        float* v = vertices.data();
        uint16_t* index = indices.data();
        for (int i = 0; i < kBillboardBenchInstances; ++i)
        {
            const Plain& p = plain[i];
            for (int k = 0; k < 4; ++k)
            {
                v[0] = p.x;
                v[1] = p.y;
                v[2] = p.z;
                v[3] = quad[k][0];
                v[4] = quad[k][1];
                v[5] = p.w;
                v[6] = p.h;
                v[7] = p.r;
                v[8] = p.e;
                v += 9;
            }
            // The last instance has base 39996, and adding its highest quad index, 3, gives 39999.
            const uint16_t base = (uint16_t)(i * 4);
            for (int k = 0; k < 6; ++k)
                *index++ = (uint16_t)(quadIndices[k] + base);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kBillboardBenchInstances);
}
}

// Real time, because the geometry jobs run on worker threads that the main thread's CPU time
// leaves out. The two single-threaded benchmarks below can use the default.
BENCHMARK(BM_BillboardEndBatchAndSubmit)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BillboardTransformBillboards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BillboardHandWrittenLoop)->Unit(benchmark::kMicrosecond);
