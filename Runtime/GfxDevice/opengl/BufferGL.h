#pragma once

// Vertex and index buffers of the legacy GL device and its vertex input: GL
// buffer objects for static and streamed data, plain system memory for the
// per-frame dynamic geometry (drawn from client memory), and client arrays
// with a record per slot so that unchanged arrays are not specified again.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"

class ChannelAssigns;
class GfxDeviceGL;

/// What the device last bound and specified for vertex input.
struct VertexInputStateGL
{
    struct AttributeRecord
    {
        uint32_t buffer;
        uint32_t componentCount; ///< 0 in a zeroed record: differs from every array
        uint32_t type;
        uint32_t stride;
        uint64_t pointer;
    };

    uint32_t elementArrayBuffer = ~0u; ///< all ones: unset
    uint32_t arrayBuffer = ~0u;
    uint8_t enabled[kVertexCompCount] = {};
    AttributeRecord records[kVertexCompCount] = {};
};

namespace legacyGL
{
void BindArrayBuffer(VertexInputStateGL& state, uint32_t name);
void BindElementArrayBuffer(VertexInputStateGL& state, uint32_t name);
/// Both bindings to 0, then both records unset.
void UnbindVertexBuffers(VertexInputStateGL& state);
/// Disables every enabled array whose slot is not in keepMask (texture
/// coordinates and attributes up to the caps' counts; slot 3 never).
void DisableVertexAttribs(VertexInputStateGL& state, uint32_t keepMask);
/// Every array disabled and every record forgotten.
void InvalidateVertexAttribs(VertexInputStateGL& state);
/// Points the arrays the channels need at the streams (the base vertex applied to every pointer).
void BindDefaultVertexArray(VertexInputStateGL& state, const ChannelAssigns& channels, const VertexChannelsInfo& declaration,
                            const VertexStreamSource* streams, uint32_t baseVertex, int streamCount);
/// GL component types by vertex channel format (0 for formats outside the table).
uint32_t VertexChannelFormatGL(int format);
} // namespace legacyGL

/// A vertex or index buffer: a GL buffer (mode 0 static, others streamed) or,
/// in mode 4, a copy in system memory and no GL buffer at all.
class GLBuffer : public GfxBuffer
{
public:
    GLBuffer(GfxDeviceGL& device, GfxBufferTarget target);
    ~GLBuffer() override;

    void UpdateBuffer(int mode, GfxBufferLabel label, size_t size, const void* data);
    /// New GL storage of that size (the system-memory copy goes).
    void UpdateGLBuffer(size_t size, const void* data);
    /// A size of 0 maps the whole buffer (offset 0). Null without storage.
    void* Map(size_t offset, size_t size);
    void Unmap();

    uint32_t GetGLName() const { return m_Name; }
    /// The system-memory contents (null when the buffer lives in GL).
    const uint8_t* GetSystemMemory() const { return m_SystemMemory.empty() ? nullptr : m_SystemMemory.data(); }
    bool HasStorage() const { return m_Name != 0 || !m_SystemMemory.empty(); }
    bool IsMapped() const { return m_MappedSize != 0; }
    bool DiscardsOnMap() const { return m_DiscardOnMap; }
    uint32_t GetGLTarget() const;

private:
    void BindForUpdate();

    GfxDeviceGL& m_Device;
    uint32_t m_Name = 0;
    std::vector<uint8_t> m_SystemMemory;
    uint32_t m_MappedOffset = 0;
    uint32_t m_MappedSize = 0;
    bool m_DiscardOnMap = false;
};

/// A copy of the channel layout it was made for.
class VertexDeclarationGL : public VertexDeclaration
{
public:
    explicit VertexDeclarationGL(const VertexChannelsInfo& info) : channels(info) {}
    VertexChannelsInfo channels;
};

class VertexDeclarationCacheGL : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGL() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
