#pragma once

// Vertex and index buffers of the GL core device. Their contents live in a
// data buffer from the buffer manager, which is swapped for another instead of
// being overwritten while the GPU may still read it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/gles/DataBufferGLES.h"

/// Buffer kinds of DrawBufferGLES.
struct IndexBufferKindGLES
{
    static const GfxBufferTarget kTarget = kGfxBufferTargetIndex;
};
struct VertexBufferKindGLES
{
    static const GfxBufferTarget kTarget = kGfxBufferTargetVertex;
};

/// Usage of an index buffer by mode: 4 + mode for modes 0 to 2, else dynamic (5).
struct IndexBufferUsageMapperGLES
{
    static const DataBufferGLES::BufferUsage kInitial = DataBufferGLES::kStaticIndex;
    static DataBufferGLES::BufferUsage Usage(int mode)
    {
        return mode >= 0 && mode <= 2 ? (DataBufferGLES::BufferUsage)(4 + mode) : DataBufferGLES::kDynamicIndex;
    }
};
/// Usage of a vertex buffer by mode: the mode itself for modes 0 to 3, else dynamic (1).
struct VertexBufferUsageMapperGLES
{
    static const DataBufferGLES::BufferUsage kInitial = DataBufferGLES::kStaticVertex;
    static DataBufferGLES::BufferUsage Usage(int mode)
    {
        return mode >= 0 && mode <= 3 ? (DataBufferGLES::BufferUsage)mode : DataBufferGLES::kDynamicVertex;
    }
};

template<class Kind, class UsageMapper>
class DrawBufferGLES : public GfxBuffer
{
public:
    /// The buffer modes treated apart: a static buffer frees its staging copy
    /// after each write, a circular one is written in successive ranges.
    static constexpr GfxBufferMode kModeStatic = kGfxBufferModeImmutable;
    static constexpr GfxBufferMode kModeCircular = static_cast<GfxBufferMode>(2);

    DrawBufferGLES();
    ~DrawBufferGLES() override;

    void Update(GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data);
    void* BeginWrite(size_t offset, size_t size);
    void EndWrite(size_t bytesWritten);

    DataBufferGLES* GetDataBuffer() const { return m_DataBuffer; }
    DataBufferGLES::BufferUsage GetUsage() const { return m_Usage; }
    size_t GetStagingSize() const { return m_Staging.size(); }
    /// Keeps the data buffer when it holds size bytes and the GPU is done with
    /// it, else takes another; the copy-class usage gets its storage for size
    /// bytes either way. Writes that bypass the buffer (transform feedback) call it first.
    void EnsureBuffer(size_t size);

private:
    void ReleaseDataBuffer();

    DataBufferGLES* m_DataBuffer;
    DataBufferGLES::BufferUsage m_Usage;
    dynamic_array<uint8_t> m_Staging;
    bool m_Mapped;
    uint64_t m_WriteOffset;
};

typedef DrawBufferGLES<IndexBufferKindGLES, IndexBufferUsageMapperGLES> IndexBufferGLES;
typedef DrawBufferGLES<VertexBufferKindGLES, VertexBufferUsageMapperGLES> VertexBufferGLES;

/// The data buffer behind a device buffer of either kind, or null.
DataBufferGLES* GetDataBufferGLES(const GfxBuffer* buffer);

/// A vertex declaration: the channel layout it was made from.
class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsInfo& channels) : channels(channels) {}
    VertexChannelsInfo channels;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

class TFMethod;
class Matrix4x4f;

/// The bone matrices of transform-feedback skinning, in the storage method
/// that takes their count (TransformFeedbackSkinningGLES.h).
class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    TransformFeedbackSkinPoseBuffer() : m_BoneCount(0), m_Method(nullptr) {}
    /// The bone count, a multiple of 8.
    virtual int GetBoneCount() const { return m_BoneCount; }
    virtual ~TransformFeedbackSkinPoseBuffer();

    /// Stores count matrices (the count rounded up to a multiple of 8 is the
    /// bone count), first choosing a method when the current one does not take
    /// that count; with no method for it nothing is stored.
    void Update(const Matrix4x4f* matrices, int count);
    /// Null before the first Update and while no method takes the bone count.
    TFMethod* GetMethod() const { return m_Method; }

private:
    int32_t m_BoneCount;
    TFMethod* m_Method;
};

class ChannelAssigns;
/// Points the GL vertex attributes at the streams of a draw and disables the unused ones.
void SetVertexStateGLES(const ChannelAssigns& channels, const VertexDeclarationGLES* declaration, const VertexStreamSource* streams,
                        uint32_t firstVertex, uint64_t streamCount, uint64_t defaultVertexCount);
