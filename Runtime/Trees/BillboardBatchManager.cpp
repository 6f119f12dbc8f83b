/*
 * Expands billboard instances into vertices and 16-bit indices in the device's dynamic buffer and
 * draws them with the asset's sizes and atlas rectangles as shader properties. A single billboard
 * is written on the calling thread; a batch is collected between BeginBatch and EndBatchAndSubmit,
 * grouped by asset, and written by geometry jobs. The batch and the shared geometry are
 * reference-counted, because jobs may outlive the submitting call. The manager, vertex format,
 * keyword and property names are created at start-up, or on first use if that comes earlier.
 */
#include "Runtime/TreeShading/BillboardBatchManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/TransformType.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Trees/BillboardAsset.h"

// The count starts at one for the submitting thread, and each job adds one. Jobs read the
// instances through this block, so the array must not grow once the first job is scheduled.
struct BillboardBatchManager::BillboardBatch
{
    std::atomic<int> refCount{1};
    dynamic_array<BillboardInstance> instances{kMemTempJobAlloc};
};

// The device receives the address of the header and the job casts it back to this type, which
// works only while the header sits at offset zero.
struct BillboardBatchManager::BillboardBatchJobData
{
    GeometryJobData header; // first: the device fills in the destinations
    const SharedBillboardData* data;
    BillboardBatch* batch;
    size_t groupStart; // the group's first instance in the batch
    size_t first;      // the job's range, counted from groupStart
    size_t last;
};

namespace
{
constexpr float kBillboardBatchTwoPi = 6.2831855f;
constexpr uint32_t kBillboardChannelMask =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
// Images past this many get no shader property of their own.
constexpr int kBillboardImageProperties = 16;

BillboardBatchManager* s_BillboardManager = nullptr;
MeshVertexFormat* s_BillboardVertexFormat = nullptr;
uint32_t s_BillboardVertexStride = 0;

Lumora::FastPropertyName s_BillboardInfoName;
Lumora::FastPropertyName s_BillboardSizeName;
Lumora::FastPropertyName s_BillboardTangentName;
Lumora::FastPropertyName s_BillboardNormalName;
Lumora::FastPropertyName s_BillboardCameraParamsName;
Lumora::FastPropertyName s_BillboardImageNames[kBillboardImageProperties];

void InternBillboardPropertyNames()
{
    // This name is initialised first and stands for the whole set.
    if (s_BillboardInfoName.IsValid())
        return;
    s_BillboardInfoName.Init("orvel_BillboardInfo");
    s_BillboardSizeName.Init("orvel_BillboardSize");
    s_BillboardTangentName.Init("orvel_BillboardTangent");
    s_BillboardNormalName.Init("orvel_BillboardNormal");
    s_BillboardCameraParamsName.Init("orvel_BillboardCameraParams");
    char name[48];
    for (int i = 0; i < kBillboardImageProperties; ++i)
    {
        std::snprintf(name, sizeof(name), "orvel_BillboardImageTexCoords%d", i);
        s_BillboardImageNames[i].Init(name);
    }
}

void FillBatchProperties(ShaderPropertySheet& sheet, const SharedBillboardData& data)
{
    InternBillboardPropertyNames();
    const size_t images = data.imageTexCoords.size();
    const size_t stored = std::min<size_t>(images, kBillboardImageProperties);
    sheet.ReservePropertyCount(stored + 2);
    // The info keeps the asset's own image count even beyond the sixteen properties.
    const float n = (float)images;
    // This factor turns an angle in radians into a number of image steps. With 8 images one step
    // is 2π/8, about 0.785, so the factor is about 1.273 and an angle of π comes to 4. The empty
    // case avoids dividing by zero.
    const float perImage = images == 0 ? 0.0f : 1.0f / (kBillboardBatchTwoPi / n);
    sheet.SetVector(s_BillboardInfoName.index, Vector4f(n, perImage, 0.0f, 0.0f), false);
    sheet.SetVector(s_BillboardSizeName.index, Vector4f(data.width, data.height, data.bottom, 0.0f), false);
    for (size_t i = 0; i < stored; ++i)
        sheet.SetVector(s_BillboardImageNames[i].index, data.imageTexCoords[i], false);
}

VertexDeclaration* GetBillboardVertexDeclaration()
{
    MeshVertexFormat* format = BillboardBatchManager::GetVertexFormat();
    return format != nullptr ? format->GetVertexDeclaration(kBillboardChannelMask) : nullptr;
}

void InitializeBillboardBatchManager(void*)
{
    BillboardBatchManager::StaticInitialize();
}

void CleanupBillboardBatchManager(void*)
{
    BillboardBatchManager::StaticCleanup();
}

RegisterRuntimeInitializeAndCleanup s_BillboardBatchManagerCallbacks(&InitializeBillboardBatchManager,
                                                                     &CleanupBillboardBatchManager, 1);
}

void BillboardBatchManager::StaticInitialize()
{
    // Get may already have run this before the start-up callback, so an existing manager is kept.
    if (s_BillboardManager == nullptr)
        s_BillboardManager = ORVEL_NEW(BillboardBatchManager, kMemTerrain)();
    InternBillboardPropertyNames();
    GetVertexFormat();
    GetFaceCameraPositionKeyword();
}

void BillboardBatchManager::StaticCleanup()
{
    ORVEL_DELETE(s_BillboardManager, kMemTerrain);
    s_BillboardManager = nullptr;
    // The format belongs to the vertex-format manager, which may be emptied after this.
    s_BillboardVertexFormat = nullptr;
}

BillboardBatchManager& BillboardBatchManager::Get()
{
    if (s_BillboardManager == nullptr)
        StaticInitialize();
    return *s_BillboardManager;
}

// Unlike Get, this never creates the manager: it returns null before initialisation and after
// clean-up.
BillboardBatchManager* BillboardBatchManager::GetPtr()
{
    return s_BillboardManager;
}

MeshVertexFormat* BillboardBatchManager::GetVertexFormat()
{
    if (s_BillboardVertexFormat == nullptr)
    {
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        // With four values here a vertex is 3 + 2 + 4 = 9 floats, the 36 bytes of kVertexStride
        // and the nine floats that TransformBillboards writes. The three must change together.
        layout.channels[kShaderChannelTexCoord1].dimension = 4;
        VertexChannelsInfo info;
        // Clearing the whole structure gives channels outside the mask defined contents.
        std::memset(&info, 0, sizeof(info));
        s_BillboardVertexStride = BuildSingleStreamChannelInfo(kBillboardChannelMask, layout, info.channels);
        s_BillboardVertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(info);
    }
    return s_BillboardVertexFormat;
}

// With 4 vertices the limit is 65536 / 4 = 16384 instances, whose last vertex has index 65535. One
// vertex would allow 65536 and is capped at 65535. Above 65536 vertices the result is zero, which
// the caller must handle.
size_t BillboardBatchManager::MaxGroupInstances(size_t vertexCount)
{
    if (vertexCount == 0)
        return 65535;
    return std::min<size_t>(65535, 65536 / vertexCount);
}

// The output starts at the destinations even when first is not zero, so several jobs can each fill
// their own piece. The destinations need room for (last - first) times the vertex and index
// counts, and must not overlap the source arrays.
void BillboardBatchManager::TransformBillboards(uint8_t* vertices, uint16_t* indices, const SharedBillboardData& data,
                                                const BillboardInstance* instances, size_t first, size_t last)
{
    const size_t vertexCount = data.vertices.size();
    const size_t indexCount = data.indices.size();
    const Vector2f* __restrict source = data.vertices.data();
    const uint16_t* __restrict sourceIndices = data.indices.data();
    float* __restrict out = reinterpret_cast<float*>(vertices);
    uint16_t* __restrict outIndices = indices;
    for (size_t i = first; i < last; ++i)
    {
        // Read once: the destinations cannot alias the instance.
        const BillboardInstance instance = instances[i];
        for (size_t v = 0; v < vertexCount; ++v)
        {
            out[0] = instance.position.x;
            out[1] = instance.position.y;
            out[2] = instance.position.z;
            out[3] = source[v].x;
            out[4] = source[v].y;
            out[5] = instance.widthScale;
            out[6] = instance.heightScale;
            out[7] = instance.rotation;
            out[8] = instance.extra;
            out += 9;
        }
        // The base uses i, not i - first, because all jobs of a group share one vertex range. With
        // 4 vertices, instance 3 has base 12 and source index 2 becomes 14. The cast loses nothing
        // as long as the group respects MaxGroupInstances.
        const uint16_t base = (uint16_t)(i * vertexCount);
        for (size_t k = 0; k < indexCount; ++k)
            *outIndices++ = (uint16_t)(sourceIndices[k] + base);
    }
}

void BillboardBatchManager::DrawSingleBillboard(const ChannelAssigns& channels, const SharedBillboardData& data,
                                                float widthScale, float heightScale, float rotation,
                                                float extra) const
{
    // Written so that a scale that is not a number draws nothing too.
    if (!(widthScale > 0.0f) || !(heightScale > 0.0f) || !data.IsDrawable())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = (uint32_t)data.vertices.size();
    const uint32_t indexCount = (uint32_t)data.indices.size();
    DynamicVBOChunkHandle handle;
    // Without a chunk there is nowhere to write, and the billboard is skipped.
    if (!vbo.GetChunk(kVertexStride, vertexCount, indexCount, kPrimitiveTriangles, &handle))
        return;
    // The position stays zero because the current world matrix places a single billboard.
    BillboardInstance instance = {&data, Vector3f(0.0f, 0.0f, 0.0f), widthScale, heightScale, rotation, extra};
    TransformBillboards(handle.vertexData, reinterpret_cast<uint16_t*>(handle.indexData), data, &instance, 0,
                        1);
    // Writing is finished here, before the chunk is drawn; both counts are passed in full as every
    // element was filled.
    vbo.ReleaseChunk(handle, vertexCount, indexCount);
    ShaderPropertySheet sheet(kMemTempAlloc);
    FillBatchProperties(sheet, data);
    device.SetShaderPropertiesCopied(sheet);
    vbo.DrawChunk(handle, channels, kBillboardChannelMask, GetBillboardVertexDeclaration(), nullptr);
}

void BillboardBatchManager::BeginBatch(size_t capacity)
{
    m_Batch = ORVEL_NEW(BillboardBatch, kMemTempJobAlloc)();
    // The capacity is only a reservation; further instances make the array grow.
    m_Batch->instances.reserve(capacity);
}

// Only the pointer to the data is stored, so the caller must keep the data alive and unchanged
// until EndBatchAndSubmit takes references for the jobs. Undrawable data is refused here, so the
// submission need not check again.
void BillboardBatchManager::AddBatchInstance(const SharedBillboardData& data, const Vector3f& position,
                                             float widthScale, float heightScale, float rotation, float extra)
{
    if (m_Batch == nullptr || !(widthScale > 0.0f) || !(heightScale > 0.0f) || !data.IsDrawable())
        return;
    BillboardInstance instance = {&data, position, widthScale, heightScale, rotation, extra};
    m_Batch->instances.push_back(instance);
}

void BillboardBatchManager::ReleaseBatch(BillboardBatch* batch)
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder. The
    // acquire-release order makes the other holders' accesses complete before the deletion.
    if (batch->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ORVEL_DELETE(batch, kMemTempJobAlloc);
}

void BillboardBatchManager::BillboardBatchJob(void* jobData)
{
    BillboardBatchJobData* job = static_cast<BillboardBatchJobData*>(jobData);
    // Without destinations nothing is written, but the job must still give back its references
    // below.
    if (job->header.vertexData != nullptr && job->header.indexData != nullptr)
    {
        // The destinations start at the job's first instance; vertex bases count from the group's start.
        TransformBillboards(static_cast<uint8_t*>(job->header.vertexData), static_cast<uint16_t*>(job->header.indexData),
                            *job->data, job->batch->instances.data() + job->groupStart, job->first, job->last);
    }
    // Both references go back only after the last read of the geometry and instances, and the job
    // block goes last because it holds the two pointers.
    job->data->Release();
    ReleaseBatch(job->batch);
    ORVEL_DELETE(job, kMemTempJobAlloc);
}

void BillboardBatchManager::EndBatchAndSubmit(const ChannelAssigns& channels)
{
    BillboardBatch* batch = m_Batch;
    // The batch is detached at once, so the manager has no open batch whichever way this function
    // returns.
    m_Batch = nullptr;
    if (batch == nullptr)
        return;
    dynamic_array<BillboardInstance>& instances = batch->instances;
    const size_t count = instances.size();
    if (count == 0)
    {
        ReleaseBatch(batch);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Batch positions are written into each vertex, so no further world transform may apply.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, kNoScaleTransform);
    VertexDeclaration* declaration = GetBillboardVertexDeclaration();
    dynamic_array<GeometryJobInstruction> instructions(kMemTempAlloc);

    // Each pass draws one group and starts the next behind it. Assets A B A B are reordered to A A
    // B B and take two draws. An asset with more instances than the limit takes several.
    for (size_t start = 0; start < count;)
    {
        const SharedBillboardData* data = instances[start].data;
        const size_t vertexCount = data->vertices.size();
        const size_t indexCount = data->indices.size();
        const size_t limit = MaxGroupInstances(vertexCount);
        // Gather the group in place: later instances of the same data move up, keeping their order.
        size_t end = start + 1;
        // Swaps touch only slots behind the current group, so jobs of earlier groups can already
        // be reading theirs. If the limit is zero the loop does not run and the group is the
        // single instance at start, whose index base is zero.
        for (size_t i = end; i < count && end - start < limit; ++i)
        {
            if (instances[i].data != data)
                continue;
            if (i != end)
                std::swap(instances[i], instances[end]);
            ++end;
        }
        const size_t k = end - start;
        // One job serves up to 1023 instances; from 1024 on there is one per full 512. For 1601
        // instances that is 3 jobs of 533, 533 and 535, the last taking the remainder.
        const size_t jobs = std::max<size_t>(1, k >> 9);
        const size_t perJob = k / jobs;
        // All jobs of the group share this one fence.
        const UniqueSmallID fence = device.CreateGeometryJobFence();
        instructions.resize_uninitialized(jobs);
        for (size_t j = 0; j < jobs; ++j)
        {
            const size_t first = j * perJob;
            const size_t last = j + 1 == jobs ? k : first + perJob;
            BillboardBatchJobData* job = ORVEL_NEW(BillboardBatchJobData, kMemTempJobAlloc)();
            // Zeroed destinations let the job recognise that it was given no memory.
            std::memset(&job->header, 0, sizeof(job->header));
            // Both references are taken before scheduling, since a job may run and release them
            // before this function goes on.
            data->AddRef();
            // Relaxed order is enough for the increment: this thread still holds its own
            // reference, so the count cannot reach zero meanwhile.
            batch->refCount.fetch_add(1, std::memory_order_relaxed);
            job->data = data;
            job->batch = batch;
            job->groupStart = start;
            job->first = first;
            job->last = last;
            GeometryJobInstruction& instruction = instructions[j];
            // The array is resized without initialisation and reused between groups, so old fields
            // must be cleared before the new ones are set.
            ClearGeometryJobInstruction(instruction);
            instruction.fence = fence;
            instruction.data = &job->header;
            instruction.vertexStride = kVertexStride;
            instruction.vertexCount = (uint32_t)(vertexCount * (last - first));
            instruction.indexCount = (uint32_t)(indexCount * (last - first));
        }
        DynamicVBOChunkHandle handle;
        device.ScheduleDynamicVBOGeometryJobsInternal(&BillboardBatchJob, instructions.data(), (uint32_t)jobs,
                                                      kPrimitiveTriangles, &handle);
        device.PutGeometryJobFence(fence);

        ShaderPropertySheet sheet(kMemTempAlloc);
        FillBatchProperties(sheet, *data);
        device.SetShaderPropertiesCopied(sheet);
        // One draw covers the output of all the group's jobs, hence the totals over k instances
        // rather than per job.
        DynamicVBO::DrawParams params;
        params.stride = kVertexStride;
        params.firstVertex = 0;
        params.vertexCount = (uint32_t)(vertexCount * k);
        params.firstIndex = 0;
        params.indexCount = (uint32_t)(indexCount * k);
        device.GetDynamicVBO().DrawChunk(handle, channels, kBillboardChannelMask, declaration, &params);
        start = end;
    }
    // This drops the submitter's own reference. Jobs may still be running, and whoever releases
    // last frees the batch.
    ReleaseBatch(batch);
}

// Puts the camera values into the sheet itself, instead of the built-in values that
// SetBillboardShaderProps writes, so the sheet is complete without that call.
void BillboardBatchManager::MakeTempProperties(ShaderPropertySheet& sheet, const Camera& camera,
                                               const SharedBillboardData& data)
{
    sheet.Clear();
    // This also initialises the property names whose indices are used below.
    FillBatchProperties(sheet, data);
    Vector3f tangent, normal;
    float angle;
    CalculateBillboardProperties(camera.GetWorldToCameraMatrix(), tangent, normal, angle);
    const Vector3f position = camera.GetCameraToWorldMatrix().GetPosition();
    sheet.SetVector(s_BillboardTangentName.index, Vector4f(tangent.x, tangent.y, tangent.z, 0.0f), false);
    sheet.SetVector(s_BillboardNormalName.index, Vector4f(normal.x, normal.y, normal.z, 0.0f), false);
    sheet.SetVector(s_BillboardCameraParamsName.index, Vector4f(position.x, position.y, position.z, angle), false);
    // The hash comes last so that it covers all the values set above.
    sheet.ComputeHash();
}
