/*
 * Runs jobs that write vertices and indices into device memory and hands that memory back once
 * their fence is put. Scheduling obtains the memory, records in the fence's task what must be
 * handed back, and starts the jobs. Putting the fence waits for them and only then ends the buffer
 * writes or releases the chunk. Tasks live in a table that grows but does not shrink. A separate
 * cache at the end keeps one vertex declaration per channel layout.
 */
#include "Runtime/GfxDevice/GeometryJobTasks.h"

#include <map>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"

namespace
{
enum
{
    kReservedTasks = 128,
    kJobsPerKick = 64,
    kStackPairBytes = 1985
};

uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b)
{
    // Euclid's algorithm: 12 and 16 go through (16, 12), (12, 4) and (4, 0), which gives 4.
    while (b != 0)
    {
        uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

uint64_t AlignUp(uint64_t value, uint32_t alignment)
{
    // Alignments need not be powers of two: 60 aligned to 16 is 75 / 16 * 16 = 64. Zero would
    // divide by zero, so it leaves the value as it is.
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

/// The buffer the mapping device knows: a threaded client's wrapper stands for
/// the real buffer the render thread made for it (null until made).
GfxBuffer* GeometryJobDeviceBuffer(GfxBuffer* buffer, bool buffersAreWrappers)
{
    if (buffer == nullptr || !buffersAreWrappers)
        return buffer;
    return static_cast<ThreadedBuffer*>(buffer)->realBuffer;
}
}

GeometryJobTasks::GeometryJobTasks() : m_Tasks(kMemGfxDevice) {}

GeometryJobTasks::~GeometryJobTasks()
{
    // Jobs still running write into memory they were handed; wait for them.
    for (GeometryJobTask& task : m_Tasks)
        CompleteFenceInternal(task.fence);
}

// The reference holds only until a later call grows the table and moves the tasks, so it is
// fetched again for each instruction.
GeometryJobTasks::GeometryJobTask& GeometryJobTasks::TaskFor(uint32_t fence)
{
    const uint32_t index = fence & 0x00FFFFFFu;
    if (m_Tasks.capacity() < kReservedTasks)
        m_Tasks.reserve(kReservedTasks);
    if (index >= m_Tasks.size())
    {
        m_Tasks.resize_initialized(index + 1); // new tasks are all zero, their fences empty
    }
    return m_Tasks[index];
}

void GeometryJobTasks::ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc* function,
                                            const GeometryJobInstruction* instructions, uint32_t count,
                                            bool buffersAreWrappers)
{
    // The task keeps the device's own buffers: the fence ends the writes on them.
    JobBatchDispatcher dispatcher(kJobPriorityNormal, kJobsPerKick);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        GeometryJobTask& task = TaskFor(instruction.fence);
        GeometryJobData* data = instruction.data;
        if (instruction.vertexBuffer != nullptr)
        {
            GfxBuffer* buffer = GeometryJobDeviceBuffer(instruction.vertexBuffer, buffersAreWrappers);
            void* p = buffer != nullptr
                          ? device.BeginBufferWrite(buffer, instruction.vertexWriteOffset, instruction.vertexWriteSize)
                          : nullptr;
            // Only a mapping that succeeded is recorded, so that PutGeometryJobFence does not end
            // a write that never began.
            if (p != nullptr)
            {
                task.vertexBuffer = buffer;
                task.vertexWriteSize = instruction.vertexWriteSize;
            }
            // After a failed mapping the job still runs and finds null here. An instruction
            // without a vertex buffer leaves both fields as the caller set them.
            data->vertexData = p;
            data->vertexCount = instruction.vertexWriteSize;
        }
        if (instruction.indexBuffer != nullptr)
        {
            GfxBuffer* buffer = GeometryJobDeviceBuffer(instruction.indexBuffer, buffersAreWrappers);
            void* p = buffer != nullptr
                          ? device.BeginBufferWrite(buffer, instruction.indexWriteOffset, instruction.indexWriteSize)
                          : nullptr;
            if (p != nullptr)
            {
                task.indexBuffer = buffer;
                task.indexWriteSize = instruction.indexWriteSize;
            }
            data->indexData = p;
            data->indexCount = instruction.indexWriteSize;
        }
        dispatcher.ScheduleJobDependsInternal(task.fence, function, data, instruction.dependsOn);
    }
}

void GeometryJobTasks::ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFunc* function,
                                                      const GeometryJobInstruction* instructions, uint32_t count,
                                                      GfxPrimitiveType primitiveType,
                                                      DynamicVBOChunkHandle* outHandle)
{
    // The first instruction is read below to find the fence, so an empty batch has to leave here,
    // with outHandle untouched.
    if (count == 0)
        return;
    Job stackJobs[kStackPairBytes / sizeof(Job)];
    Job* jobs = stackJobs;
    // If a Job takes 16 bytes, the stack array holds 124 of them, and a batch of 125 (2000 bytes)
    // goes to the heap.
    if (count * sizeof(Job) >= kStackPairBytes)
        jobs = (Job*)ORVEL_MALLOC(kMemTempAlloc, count * sizeof(Job));

    uint32_t stride = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t s = instructions[i].vertexStride;
        // Least common multiple of the nonzero strides, divided before it is multiplied to keep
        // the intermediate value small: 12 and 16 give 12 / 4 * 16 = 48.
        if (s != 0)
            stride = stride == 0 ? s : stride / GreatestCommonDivisor(stride, s) * s;
    }
    uint64_t bytes = 0;
    uint64_t indexTotal = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each block starts at a multiple of its own stride. Five vertices of 12 bytes end at 60;
        // three of 16 bytes then start at 64 and end at 112.
        bytes = AlignUp(bytes, instructions[i].vertexStride) +
                (uint64_t)instructions[i].vertexCount * instructions[i].vertexStride;
        indexTotal += instructions[i].indexCount;
    }
    // Rounded up to whole vertices of the common stride: 112 bytes at stride 48 need 3 vertices,
    // or 144 bytes.
    const uint64_t vertexTotal = stride == 0 ? 0 : (bytes + stride - 1) / stride;

    GeometryJobTask& first = TaskFor(instructions[0].fence);
    bool haveChunk = false;
    // The sums are 64 bits wide so that a total beyond GetChunk's 32-bit counts is noticed here.
    // The jobs then get null pointers instead of a chunk sized from a wrapped count.
    if ((vertexTotal != 0 || indexTotal != 0) && vertexTotal <= 0xFFFFFFFFu && indexTotal <= 0xFFFFFFFFu)
    {
        device.GetDynamicVBO().GetChunk(stride, (uint32_t)vertexTotal, (uint32_t)indexTotal, primitiveType, outHandle);
        m_DynamicChunk = *outHandle;
        haveChunk = outHandle->vertexData != nullptr || outHandle->indexData != nullptr;
        if (haveChunk)
        {
            // Nonzero counts mark this task as the one whose fence releases the chunk.
            first.reservedVertices = (uint32_t)vertexTotal;
            first.reservedIndices = (uint32_t)indexTotal;
        }
    }

    uint64_t offset = 0;
    uint64_t indexPosition = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        GeometryJobData* data = instruction.data;
        data->vertexData = nullptr;
        data->indexData = nullptr;
        if (haveChunk)
        {
            // This has to repeat the alignment of the sizing pass, or the blocks would not match
            // the bytes reserved for them.
            offset = AlignUp(offset, instruction.vertexStride);
            if (instruction.vertexCount != 0 && outHandle->vertexData != nullptr)
                data->vertexData = outHandle->vertexData + offset;
            // Indices are 16 bits wide and packed without gaps, so the byte offset is twice the
            // index position.
            if (instruction.indexCount != 0 && outHandle->indexData != nullptr)
                data->indexData = outHandle->indexData + 2 * indexPosition;
            offset += (uint64_t)instruction.vertexCount * instruction.vertexStride;
            indexPosition += instruction.indexCount;
        }
        data->vertexCount = instruction.vertexCount;
        data->indexCount = instruction.indexCount;
        jobs[i].function = function;
        // The job gets the caller's own data, not a copy, so that data has to stay alive until the
        // first fence is put.
        jobs[i].userData = data;
    }
    ScheduleDifferentJobsConcurrent(first.fence, jobs, (int)count, kJobPriorityNormal);
    if (jobs != stackJobs)
        ORVEL_FREE(kMemTempAlloc, jobs);
}

void GeometryJobTasks::PutGeometryJobFence(GfxDevice& device, uint32_t fenceIndex)
{
    ++m_PutFenceCount;
    m_LastPutFenceIndex = fenceIndex;
    if (fenceIndex >= m_Tasks.size())
        return;
    GeometryJobTask& task = m_Tasks[fenceIndex];
    // The jobs are waited for whatever they were given: a chunk that could not
    // be had or a buffer that could not be mapped leaves them null pointers to
    // write through, yet they still run and let go of what their data holds,
    // which the caller reuses or frees once the fence is put. (A fence that
    // was never scheduled is empty and costs nothing to complete.)
    CompleteFenceInternal(task.fence);
    if (task.vertexBuffer == nullptr && task.indexBuffer == nullptr)
    {
        if (task.reservedVertices == 0 && task.reservedIndices == 0)
            return;
        if (m_DynamicChunk.IsValid())
        {
            device.GetDynamicVBO().ReleaseChunk(m_DynamicChunk, task.reservedVertices, task.reservedIndices);
            m_DynamicChunk = DynamicVBOChunkHandle();
        }
        task.reservedVertices = task.reservedIndices = 0;
        return;
    }
    if (task.vertexBuffer != nullptr)
        device.EndBufferWrite(task.vertexBuffer, task.vertexWriteSize);
    if (task.indexBuffer != nullptr)
        device.EndBufferWrite(task.indexBuffer, task.indexWriteSize);
    // Forgetting the buffers keeps a later put of the same slot, such as the one from
    // EndGeometryJobFrame, from ending the write twice.
    task.vertexBuffer = task.indexBuffer = nullptr;
}

void GeometryJobTasks::EndGeometryJobFrame(GfxDevice& device)
{
    ++m_EndedFrameCount;
    // Each slot goes through the normal put, so the put count rises by the size of the table.
    for (uint32_t i = 0; i < m_Tasks.size(); ++i)
        PutGeometryJobFence(device, i);
}

bool GeometryJobTasks::CompareJobs(const GeometryJobInstruction& a, const GeometryJobInstruction& b)
{
    // The comparison is strict because sorting needs equal counts to give false both ways round.
    return a.data->vertexCount > b.data->vertexCount;
}

struct VertexDeclarationCache::Map
{
    std::map<VertexChannelsInfo, VertexDeclaration*> declarations;
};

VertexDeclarationCache::VertexDeclarationCache() : m_Map(ORVEL_NEW(Map, kMemGfxDevice)()) {}

VertexDeclarationCache::~VertexDeclarationCache()
{
    // Derived caches call Clear in their destructors, while their hooks still exist.
    ORVEL_DELETE(m_Map, kMemGfxDevice);
}

VertexDeclaration* VertexDeclarationCache::GetVertexDecl(const VertexChannelsInfo& channels)
{
    auto found = m_Map->declarations.find(channels);
    if (found != m_Map->declarations.end())
        return found->second;
    // Whatever the hook returns is stored, null included, so it runs once per layout until Clear.
    VertexDeclaration* declaration = CreateVertexDeclaration(channels);
    m_Map->declarations.emplace(channels, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    for (auto& entry : m_Map->declarations)
        DestroyVertexDeclaration(entry.second);
    m_Map->declarations.clear();
}

size_t VertexDeclarationCache::GetCount() const
{
    return m_Map->declarations.size();
}
