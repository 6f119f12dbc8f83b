#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class GfxBuffer;
/// A job that writes the vertices and indices of one geometry-job instruction.
typedef void GeometryJobFunc(void* jobData);

/// What a geometry job writes: a null pointer means nothing to write there.
struct GeometryJobData
{
    void* vertexData;
    void* indexData;
    uint32_t vertexCount; ///< vertex count (dynamic-buffer form) or vertex write size
    uint32_t indexCount;  ///< index count (dynamic-buffer form) or index write size
};

/// One geometry job as its caller describes it.
struct GeometryJobInstruction
{
    uint32_t fence; ///< the fence ID; its low 24 bits index the task table
    GeometryJobData* data;
    JobFence dependsOn;
    uint32_t vertexStride;
    uint32_t vertexCount;
    uint32_t indexCount;
    GfxBuffer* vertexBuffer;
    uint32_t vertexWriteOffset;
    uint32_t vertexWriteSize;
    GfxBuffer* indexBuffer;
    uint32_t indexWriteOffset;
    uint32_t indexWriteSize;
};
static_assert(sizeof(GeometryJobInstruction) == 80, "a geometry-job instruction is 80 bytes");
static_assert(std::is_trivially_copyable<GeometryJobInstruction>::value, "a geometry-job instruction is copied bytewise");

/// Makes every byte of instruction zero, padding included: no fence, no
/// data, no buffers. The threaded device copies instructions into its command
/// stream byte for byte, and value-initialisation would leave the padding
/// (after the fence ID and inside the job fence) unspecified.
inline void ClearGeometryJobInstruction(GeometryJobInstruction& instruction)
{
    // Only bytes here: the type is trivially copyable (above), and all-zero
    // bytes are what its job fence's constructor makes too.
    std::memset(static_cast<void*>(&instruction), 0, sizeof(instruction));
}

/// The device's geometry jobs: renderers generate vertices and indices on job
/// workers straight into device buffers (or a dynamic-buffer chunk) behind a
/// fence, which is put before the draw that uses the data.
class GeometryJobTasks
{
public:
    GeometryJobTasks();
    ~GeometryJobTasks();

    /// Maps each instruction's buffers and starts its job into its fence's task.
    /// With buffersAreWrappers the buffers are the threaded client's wrappers
    /// and device is the real device: their real buffers are mapped and ended.
    void ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                              uint32_t count, bool buffersAreWrappers);
    /// Reserves one dynamic-buffer chunk for all instructions (vertex blocks
    /// aligned to their own strides) and starts the jobs into the first fence.
    void ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFunc* function,
                                        const GeometryJobInstruction* instructions, uint32_t count,
                                        GfxPrimitiveType primitiveType, DynamicVBOChunkHandle* outHandle);
    /// Waits for and finishes the jobs of one fence (its 24-bit index), also when
    /// they were given nothing to write into; a fence never scheduled does nothing.
    void PutGeometryJobFence(GfxDevice& device, uint32_t fenceIndex);
    /// Puts every fence of the table.
    void EndGeometryJobFrame(GfxDevice& device);
    /// Orders instructions largest vertex count first.
    static bool CompareJobs(const GeometryJobInstruction& a, const GeometryJobInstruction& b);

    uint32_t GetPutFenceCount() const { return m_PutFenceCount; }
    uint32_t GetLastPutFenceIndex() const { return m_LastPutFenceIndex; }
    uint32_t GetEndedFrameCount() const { return m_EndedFrameCount; }
    const DynamicVBOChunkHandle& GetChunkHandle() const { return m_DynamicChunk; }

private:
    struct GeometryJobTask
    {
        GfxBuffer* vertexBuffer;
        GfxBuffer* indexBuffer;
        uint32_t vertexWriteSize;
        uint32_t indexWriteSize;
        JobFence fence;
        uint32_t reservedVertices;
        uint32_t reservedIndices;
    };
    GeometryJobTask& TaskFor(uint32_t fence);

    dynamic_array<GeometryJobTask> m_Tasks;
    DynamicVBOChunkHandle m_DynamicChunk;
    uint32_t m_PutFenceCount = 0;
    uint32_t m_LastPutFenceIndex = 0;
    uint32_t m_EndedFrameCount = 0;
};

class VertexDeclaration;
struct VertexChannelsInfo;

/// One device vertex declaration per distinct channel layout; each back end
/// derives its own and makes its declarations.
class VertexDeclarationCache
{
public:
    VertexDeclarationCache();
    virtual ~VertexDeclarationCache();
    /// The declaration of the layout, created on first request.
    VertexDeclaration* GetVertexDecl(const VertexChannelsInfo& channels);
    /// Destroys every cached declaration in layout order.
    void Clear();
    size_t GetCount() const;

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    struct Map;
    Map* m_Map;
};
