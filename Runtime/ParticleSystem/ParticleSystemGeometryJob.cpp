/*
 * Turns the live particles of visible renderers into vertices on worker jobs, once per camera.
 * ScheduleJobs runs first: it packs what each renderer needs into a heap-allocated job, splits the
 * jobs into a billboard and a mesh batch and hands each batch to the device, which provides the
 * buffer memory. RenderJob then computes the render values, writes the vertices and frees its job.
 * Each job holds a reference on its particle store from scheduling until RenderJob has finished.
 * Renderers of one batch share a chunk handle and find their part by the offsets stored in them.
 */
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"

#include <algorithm>
#include <alloca.h>
#include <cstring>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Rendering/Camera.h"

// Render values

ParticleSystemParticlesTempData::ParticleSystemParticlesTempData(uint32_t count, bool needsSheetIndex)
    : particleCount(count)
{
    // No memory is taken for zero particles.
    if (count == 0)
        return;
    const size_t arrays = needsSheetIndex ? 3 : 2;
    // One block holds all arrays, each with 4 bytes per particle. For 10 particles the colors
    // start at 0, the sizes at 40 and the sheet indices at 80, 120 bytes in all.
    uint8_t* block = (uint8_t*)ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, arrays * count * 4, 16);
    color = reinterpret_cast<ColorRGBA32*>(block);
    size = reinterpret_cast<float*>(block + (size_t)count * 4);
    if (needsSheetIndex)
        sheetIndex = reinterpret_cast<float*>(block + (size_t)count * 8);
}

ParticleSystemParticlesTempData::~ParticleSystemParticlesTempData()
{
    // The color pointer is the start of the shared block, so this one call frees the sizes and
    // sheet indices as well.
    if (color != nullptr)
        ORVEL_FREE(kMemTempJobAlloc, color);
}

// Swaps all values of two particles together, so that the arrays keep describing the same particle
// at each index.
void ParticleSystemParticlesTempData::element_swap(size_t i, size_t j)
{
    std::swap(color[i], color[j]);
    std::swap(size[i], size[j]);
    if (sheetIndex != nullptr)
        std::swap(sheetIndex[i], sheetIndex[j]);
}

// Scheduling

void ParticleSystem::RendererCullingOutputReady(BaseRenderer** renderers, uint64_t count, const Camera* camera)
{
    if (camera == nullptr)
        return;
    // Comes first because ScheduleJobs reads the particle counts and stores.
    SyncJobs();
    ParticleSystemGeometryJob::ScheduleJobs(renderers, count, *camera);
}

namespace
{
// A temporary array of count elements: on the stack below 2000 bytes, else
// from "TempAlloc"; 16-byte aligned either way.
template<class T>
struct ParticleJobScratch
{
    T* data;
    void* heap;
};

// Rounds up to the next multiple of 16, so the block needs 15 spare bytes: 0x1009 becomes 0x1010.
template<class T>
T* AlignScratch(void* block)
{
    return reinterpret_cast<T*>(((uintptr_t)block + 15) & ~(uintptr_t)15);
}

inline bool ScratchOnStack(size_t bytes)
{
    return bytes + 15 <= 1999;
}

// Uses a division because a stride need not be a power of two: offset 100 with stride 48 gives
// 144. A stride of 0 would divide by zero and leaves the offset as it is.
uint32_t AlignUpTo(uint32_t offset, uint32_t stride)
{
    if (stride == 0)
        return offset;
    return (offset + stride - 1) / stride * stride;
}

ParticleSystemGeometryJob* NewGeometryJob()
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleSystemGeometryJob), 16);
    // The zeroes matter: a job whose particles stay null is recognized by RenderJob, and the null
    // color pointer turns the destructor it calls into a no-op.
    std::memset(memory, 0, sizeof(ParticleSystemGeometryJob));
    return static_cast<ParticleSystemGeometryJob*>(memory);
}

void FillInstruction(GeometryJobInstruction& instruction, UniqueSmallID fence, ParticleSystemGeometryJob* job,
                     uint32_t stride, uint32_t vertexCount, uint32_t indexCount)
{
    ClearGeometryJobInstruction(instruction);
    instruction.fence = fence;
    // RenderJob casts its data pointer to the whole job, so geometry has to stay the first member.
    instruction.data = &job->geometry;
    instruction.vertexStride = stride;
    instruction.vertexCount = vertexCount;
    instruction.indexCount = indexCount;
}

const uint32_t kMaxSharedQuadIndices = 6u * kMaxParticlesPerBillboardSlice;
}

// Walks the renderers once, gives each one with something to draw a job and a place in the shared
// buffer, and then schedules both batches. Every entry must be a ParticleSystemRenderer, as the
// cast is not checked.
void ParticleSystemGeometryJob::ScheduleJobs(BaseRenderer** renderers, uint64_t count, const Camera& camera)
{
    const size_t n = (size_t)count;
    // One more entry than renderers, for the shared quad index job added after the loop.
    const size_t billboardBytes = (n + 1) * sizeof(GeometryJobInstruction);
    const size_t meshBytes = n * sizeof(GeometryJobInstruction);
    const size_t billboardHandleBytes = (n + 1) * sizeof(DynamicVBOChunkHandle*);
    const size_t meshHandleBytes = n * sizeof(DynamicVBOChunkHandle*);
    void* blocks[4];
    bool onHeap[4];
    const size_t sizes[4] = { billboardBytes, meshBytes, billboardHandleBytes, meshHandleBytes };
    for (int b = 0; b < 4; ++b)
    {
        onHeap[b] = !ScratchOnStack(sizes[b]);
        // The alloca call has to stay in this function, since stack memory taken in a helper would
        // be gone on return. Both ways add 15 bytes for AlignScratch.
        blocks[b] = onHeap[b] ? ORVEL_MALLOC_ALIGNED(kMemTempAlloc, sizes[b] + 15, 16) : alloca(sizes[b] + 15);
    }
    GeometryJobInstruction* billboardJobs = AlignScratch<GeometryJobInstruction>(blocks[0]);
    GeometryJobInstruction* meshJobs = AlignScratch<GeometryJobInstruction>(blocks[1]);
    DynamicVBOChunkHandle** billboardHandles = AlignScratch<DynamicVBOChunkHandle*>(blocks[2]);
    DynamicVBOChunkHandle** meshHandles = AlignScratch<DynamicVBOChunkHandle*>(blocks[3]);

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const UniqueSmallID billboardFence = device.CreateGeometryJobFence();
    const UniqueSmallID meshFence = device.CreateGeometryJobFence();
    const float farPlaneWidth = camera.CalculateFarPlaneWorldSpaceLength();
    const int32_t cameraID = camera.GetInstanceID();

    uint32_t billboardCount = 0, meshCount = 0;
    uint32_t billboardOffset = 0, meshVertexOffset = 0, meshIndexOffset = 0;
    uint32_t largestBillboardCount = 0;
    for (size_t r = 0; r < n; ++r)
    {
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(renderers[r]);
        ParticleSystem* system = GetRendererParticleSystem(renderer);
        // The geometry built for this camera is still in the buffer, so the renderer keeps its
        // chunk and offsets.
        if (vbo.IsHandleValid(renderer.GetGeometryChunk()) && renderer.GetGeometryCamera() == cameraID)
            continue;
        const uint32_t particleCount = system != nullptr ? (uint32_t)system->GetParticleCount() : 0;
        // Recorded before the checks below, so a renderer that gets no job still holds its current
        // count.
        renderer.SetGeometryParticleCount(particleCount);
        renderer.SetGeometryCamera(cameraID);

        const ParticleSystemRendererData& settings = renderer.GetData();
        const bool meshMode = settings.renderMode == kParticleRenderModeMesh;
        if (meshMode && (settings.cachedMesh[0] == nullptr ||
                         settings.cachedMesh[0]->GetVertexData().GetVertexCount() == 0))
        {
            renderer.GetGeometryMeshData().meshCount = 0;
            continue;
        }
        if (particleCount == 0)
            continue;

        ParticleSystemGeometryJob* job = NewGeometryJob();
        // Constructed by hand in raw memory; RenderJob calls the matching destructor before it
        // frees the job.
        new (&job->renderValues) ParticleSystemParticlesTempData(particleCount, system->GetUVModule().enabled);
        job->particles = &system->GetParticles();
        job->modules = system->GetNonIncrementalModules();
        // Keeps the store alive while the job runs. RenderJob gives the reference back through
        // ReleaseParticles.
        job->particles->AddRef(1);

        renderer.PrepareForRender(*system, camera, farPlaneWidth, job->particles, job->renderData);
        // A copy, so the job does not read the renderer's settings while the main thread may
        // change them.
        job->settings = settings;
        // A mesh count of 0 is what sends a job to DrawParticles in RenderJob.
        job->meshData.meshCount = 0;

        if (meshMode)
        {
            renderer.PrepareForMeshRender(job->meshData, *system);
            const uint32_t stride = job->meshData.vertexStride;
            const int batches = job->meshData.batchCount;
            // The batch ends are running totals, so the last one is the count for the whole job.
            const uint32_t vertices = batches > 0 ? job->meshData.batchEndVertex[batches - 1] : 0;
            const uint32_t indices = batches > 0 ? job->meshData.batchEndIndex[batches - 1] : 0;
            // Mesh strides can differ between renderers, and the offset must be a whole number of
            // this renderer's vertices.
            meshVertexOffset = AlignUpTo(meshVertexOffset, stride);
            FillInstruction(meshJobs[meshCount], meshFence, job, stride, vertices, indices);
            renderer.SetGeometry(meshVertexOffset, meshIndexOffset, job->renderData.localToWorld);
            renderer.GetGeometryMeshData() = job->meshData;
            meshHandles[meshCount++] = &renderer.GetGeometryChunk();
            meshVertexOffset += stride * vertices;
            // Indices are 16 bits wide, hence 2 bytes each.
            meshIndexOffset += 2 * indices;
        }
        else
        {
            largestBillboardCount = std::max(largestBillboardCount, particleCount);
            // Four vertices per particle and no indices of its own: 100 particles take 400
            // vertices.
            FillInstruction(billboardJobs[billboardCount], billboardFence, job, kParticleVertexStride,
                            4 * particleCount, 0);
            renderer.SetGeometry(billboardOffset, 0, job->renderData.localToWorld);
            billboardHandles[billboardCount++] = &renderer.GetGeometryChunk();
            billboardOffset += kParticleBillboardBytesPerParticle * particleCount;
        }
    }

    const bool nativeQuads = GetGraphicsCaps().hasNativeQuad;
    // Without native quads, one index list serves all billboard renderers, so it is sized for the
    // largest of them, up to one slice. A largest count of 250 needs 1500 indices.
    if (billboardCount > 0 && !nativeQuads)
    {
        ParticleSystemGeometryJob* job = NewGeometryJob();
        const uint32_t indexCount = std::min(6u * largestBillboardCount, kMaxSharedQuadIndices);
        FillInstruction(billboardJobs[billboardCount], billboardFence, job, 1, 0, indexCount);
        // No renderer belongs to this job; the null entry is skipped when the handles are given
        // out.
        billboardHandles[billboardCount++] = nullptr;
    }

    bool scheduled = false;
    if (meshCount > 0)
    {
        DynamicVBOChunkHandle handle;
        device.ScheduleDynamicVBOGeometryJobsInternal(&ParticleSystemGeometryJob::RenderJob, meshJobs, meshCount,
                                                      kPrimitiveTriangles, &handle);
        for (uint32_t j = 0; j < meshCount; ++j)
            *meshHandles[j] = handle;
        device.PutGeometryJobFence(meshFence);
        scheduled = true;
    }
    if (billboardCount > 0)
    {
        DynamicVBOChunkHandle handle;
        device.ScheduleDynamicVBOGeometryJobsInternal(&ParticleSystemGeometryJob::RenderJob, billboardJobs,
                                                      billboardCount,
                                                      nativeQuads ? kPrimitiveQuads : kPrimitiveTriangles, &handle);
        for (uint32_t j = 0; j < billboardCount; ++j)
            if (billboardHandles[j] != nullptr)
                *billboardHandles[j] = handle;
        device.PutGeometryJobFence(billboardFence);
        scheduled = true;
    }
    // One CPU fence after both batches covers all jobs scheduled here.
    if (scheduled)
        ParticleSystem::OnGeometryJobsScheduled(device.InsertCPUFence());

    for (int b = 0; b < 4; ++b)
        if (onHeap[b])
            ORVEL_FREE(kMemTempAlloc, blocks[b]);
}

// The job

void ParticleSystemGeometryJob::RenderJob(void* data)
{
    ParticleSystemGeometryJob* job = static_cast<ParticleSystemGeometryJob*>(data);
    void* vertices = job->geometry.vertexData;
    uint16_t* indices = static_cast<uint16_t*>(job->geometry.indexData);
    // Indices without vertices mark the shared quad index job.
    if (vertices == nullptr && indices != nullptr)
    {
        // The shared quad index list: triangles 0-1-2 and 0-2-3 of each quad.
        const uint32_t count = job->geometry.indexCount;
        // Stops before a quad that would not fit whole. For q = 2 the indices are 8, 9, 10, 8, 10,
        // 11.
        for (uint32_t q = 0; 6 * q + 6 <= count; ++q)
        {
            uint16_t* out = indices + 6 * q;
            const uint16_t base = (uint16_t)(4 * q);
            out[0] = base;
            out[1] = (uint16_t)(base + 1);
            out[2] = (uint16_t)(base + 2);
            out[3] = base;
            out[4] = (uint16_t)(base + 2);
            out[5] = (uint16_t)(base + 3);
        }
    }
    else if (vertices != nullptr && job->particles != nullptr)
    {
        // Has to run before drawing, which reads the render values prepared here.
        ParticleSystemRenderer::PrepareForRenderThreaded(job->modules, job->renderValues, job->particles,
                                                         job->renderData, job->settings);
        if (job->meshData.meshCount == 0)
            DrawParticles(job->renderData, job->settings, *job->particles, job->renderValues,
                          static_cast<ParticleSystemVertex*>(vertices));
        else
            DrawParticleMeshes(job->renderData, job->meshData, job->settings, *job->particles, job->renderValues,
                               static_cast<uint8_t*>(vertices), indices);
    }

    // Done even when no vertex memory was provided, as the references were taken at scheduling
    // time.
    if (job->particles != nullptr)
    {
        for (int k = 0; k < job->meshData.meshCount; ++k)
            if (job->meshData.meshes[k].meshData != nullptr)
                job->meshData.meshes[k].meshData->Release();
        ParticleSystem::ReleaseParticles(job->particles, job->modules);
    }
    job->renderValues.~ParticleSystemParticlesTempData();
    ORVEL_FREE(kMemTempJobAlloc, job);
}
