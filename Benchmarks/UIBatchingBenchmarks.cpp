// The canvas batching pipeline: the depth-grid sort against a plain std::sort
// of the same entries (the grid's cost), the geometry job's output rate
// against a memcpy of the same output size, and a whole canvas rebuild of
// 5,000 quads with one and with four workers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/UI/UIBatchSorting.h"
#include "Runtime/UI/UIJobs.h"

namespace
{
// The flag makes repeated calls cheap. The registry is asked as well, because other benchmarks in
// the same program may have registered the classes already, and that must not happen twice.
void EnsureClasses()
{
    static bool initialized = false;
    if (initialized)
        return;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    if (Object::ClassIDToRTTI(ClassTraits_Mesh::kClassID) == nullptr)
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
    initialized = true;
}

std::vector<UI::RenderableUIInstruction> RandomRenderables(int count)
{
    // The fixed seed makes both sort benchmarks draw the same list, which their comparison relies
    // on.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(0.0f, 1920.0f);
    std::uniform_real_distribution<float> size(4.0f, 200.0f);
    std::uniform_int_distribution<int> state(0, 3);
    std::vector<UI::RenderableUIInstruction> list(count);
    for (int i = 0; i < count; ++i)
    {
        UI::RenderableUIInstruction& r = list[i]; // value-initialised by the vector
        const float x = position(random), y = position(random);
        UI::CalculateRectMinMax(x, y, x + size(random), y + size(random), r.rectMin, r.rectMax);
        // Both bounds are included, so there are four materials and four textures, at most 16
        // combinations to group.
        r.material = state(random);
        r.textureID = (TextureID)state(random);
        // Equals the position in the list; the std::sort benchmark uses it to find the instruction
        // again after sorting.
        r.orderIndex = i;
        r.isFlat = true;
        r.isValid = true;
    }
    return list;
}

void BM_UISortForBatching(benchmark::State& state)
{
    const std::vector<UI::RenderableUIInstruction> in = RandomRenderables(10000);
    std::vector<UI::RenderableUIInstruction> out(in.size());
    for (auto _ : state)
    {
        UI::SortForBatching(in.data(), (int)in.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)in.size());
}
BENCHMARK(BM_UISortForBatching)->Unit(benchmark::kMicrosecond);

void BM_UIStdSortSameEntries(benchmark::State& state)
{
    const std::vector<UI::RenderableUIInstruction> in = RandomRenderables(10000);
    std::vector<UI::DepthSortEntry> entries;
    for (const auto& r : in)
        entries.push_back(UI::DepthSortEntry{r.orderIndex, 0, r.material, (uint32_t)r.textureID});
    std::vector<UI::RenderableUIInstruction> out(in.size());
    for (auto _ : state)
    {
        // A new copy per iteration, since sorting in place would hand later iterations sorted
        // input. The copy is part of the measured time.
        std::vector<UI::DepthSortEntry> sorted = entries;
        std::sort(sorted.begin(), sorted.end());
        // Gathers the full instructions in sorted order, so that the output has the same form as
        // that of SortForBatching.
        for (size_t j = 0; j < sorted.size(); ++j)
            out[j] = in[sorted[j].index];
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)in.size());
}
BENCHMARK(BM_UIStdSortSameEntries)->Unit(benchmark::kMicrosecond);

/// A quad payload with every canvas channel.
SharedMeshData* NewQuadPayload()
{
    // The caller holds a reference to the returned payload and gives it up with Release.
    SharedMeshData* data = ORVEL_NEW(SharedMeshData, kMemVertexData)(kMemVertexData);
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                          (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTangent);
    data->m_VertexData.Resize(4, mask, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    const uint16_t indices[] = {0, 1, 2, 2, 3, 0};
    // The index buffer is sized in bytes: six 16-bit indices take 12.
    data->m_IndexBuffer.resize_uninitialized(sizeof(indices));
    std::memcpy(data->m_IndexBuffer.data(), indices, sizeof(indices));
    return data;
}

const int kQuads = 5000;

struct GeometryRun
{
    // The run's own reference, held until the destructor; it keeps the payload alive between
    // iterations while instructions take and lose theirs.
    SharedMeshData* payload = NewQuadPayload();
    std::vector<uint8_t> vertices = std::vector<uint8_t>((size_t)kQuads * 4 * UI::kUIVertexStride);
    std::vector<uint16_t> indices = std::vector<uint16_t>((size_t)kQuads * 6);
    ~GeometryRun() { payload->Release(); }

    // Builds a complete new input per call, because the benchmark hands it to the job and does not
    // free it afterwards. This set-up is timed along with the job.
    UI::UIGeometryJobData* Make()
    {
        auto* shared = (UI::BatchJobSharedData*)ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(UI::BatchJobSharedData), 16);
        // Zeroes the fields that are not assigned below.
        std::memset(shared, 0, sizeof(*shared));
        shared->renderableCount = kQuads;
        shared->geometryInstructions = (UI::TransformGeometryInstruction*)ORVEL_MALLOC_ALIGNED(
            kMemTempJobAlloc, sizeof(UI::TransformGeometryInstruction) * kQuads, 16);
        for (int i = 0; i < kQuads; ++i)
        {
            // The block is raw memory, so each instruction is constructed in place before its
            // fields are set.
            UI::TransformGeometryInstruction& t = *new (&shared->geometryInstructions[i]) UI::TransformGeometryInstruction();
            t.meshData = payload;
            // One reference per instruction, 5,000 on top of the run's own. Without it, the job's
            // releases would use up the reference the run still needs.
            payload->AddRef();
            t.vertexCount = 4;
            t.indexCount = 6;
            t.transform.SetIdentity();
            t.color[0] = t.color[1] = t.color[2] = t.color[3] = 1;
            // Integer division starts a new base vertex every 10,000 quads, or 40,000 vertices,
            // which keeps indices relative to it within 16 bits. With 5,000 quads it stays 0.
            t.subBatchBaseVertex = (uint32_t)(i / 10000) * 40000;
            t.isValid = true;
        }
        auto* data = new (ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(UI::UIGeometryJobData), 16)) UI::UIGeometryJobData();
        // The job writes into the run's own vectors, so the run must outlive it.
        data->vertexData = vertices.data();
        data->indexData = indices.data();
        data->shared = shared;
        return data;
    }
};

void BM_UIGeometryJob(benchmark::State& state)
{
    GeometryRun run;
    for (auto _ : state)
    {
        UI::UIGeometryJob(run.Make());
        benchmark::DoNotOptimize(run.vertices.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(run.vertices.size() + run.indices.size() * 2));
}
BENCHMARK(BM_UIGeometryJob)->Unit(benchmark::kMicrosecond);

void BM_UIGeometryOutputMemcpy(benchmark::State& state)
{
    // Four vertices and 12 bytes of indices (6 * 2) per quad, the same total that the geometry
    // benchmark reports, so the two byte rates compare directly.
    std::vector<uint8_t> source((size_t)kQuads * (4 * UI::kUIVertexStride + 12), 1);
    std::vector<uint8_t> target(source.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)source.size());
}
BENCHMARK(BM_UIGeometryOutputMemcpy)->Unit(benchmark::kMicrosecond);

/// Generation, sort and batch preparation of 5,000 quads (no device: the
/// geometry job only releases the references), with state.range(0) workers.
void BM_UICanvasRebuild(benchmark::State& state)
{
    // A queue that is already up is used as it is and left running; the worker count applies only
    // to a queue made here.
    const bool ownQueue = !JobQueueCreated();
    if (ownQueue)
        CreateJobQueueWithWorkerCountForTests((unsigned)state.range(0));
    EnsureClasses();
    // Any live object stands for the material.
    Object* material = Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SharedMeshData* payload = NewQuadPayload();
    std::vector<UI::UIInstruction> instructions(kQuads);
    for (int i = 0; i < kQuads; ++i)
    {
        UI::UIInstruction& instruction = instructions[i];
        instruction.subMeshCount = 1;
        instruction.materials[0] = material->GetInstanceID();
        instruction.subMeshes[0].vertexCount = 4;
        instruction.subMeshes[0].indexCount = 6;
        instruction.meshData = payload;
        // A grid of 100 columns and 50 rows with a pitch of 20. Quads are 16 wide, so they do not
        // overlap: i = 250 spans 1000 to 1016 in x and 40 to 56 in y.
        const float x = (float)(i % 100) * 20.0f, y = (float)(i / 100) * 20.0f;
        UI::CalculateRectMinMax(x, y, x + 16, y + 16, instruction.rectMin, instruction.rectMax);
    }
    UI::Batches batches;
    for (auto _ : state)
    {
        UI::ScheduleUIJobsForInstructions(batches, kQuads, instructions.data(), 1.0f, kQuads * 4, kQuads * 6, true);
        // Waits for the scheduled jobs, so that the iteration covers their work and the batches
        // are not reused while jobs still run.
        CompleteFenceInternal(batches.fence);
    }
    batches.Destroy();
    payload->Release();
    DestroySingleObject(material);
    // Taking down the queue made here lets the next run create one with its own worker count.
    if (ownQueue)
        DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kQuads);
}
// Real time is used because the work is spread over worker threads, which the main thread's CPU
// time would not include.
BENCHMARK(BM_UICanvasRebuild)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();
}
