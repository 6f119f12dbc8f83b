// The device side of meshes: uploading vertex streams and indices into device
// buffers, the buffers and ranges a draw needs, and the shared vertex formats.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

// ----------------------------------------------------------------------------
// SharedMeshRenderingData

SharedMeshRenderingData::SharedMeshRenderingData()
    : ThreadSharedObject(kMemVertexData), m_GfxIndexBuffer(nullptr), m_GfxVertexStreams(), m_VertexFormat(nullptr),
      m_OwnsBuffers(true)
{
}

// Hands ownership over instead of sharing it: both objects hold the same buffer pointers, but the
// source may no longer delete them. The flag is copied before it is cleared, so a source that had
// already given its buffers away yields a copy that does not own them either.
SharedMeshRenderingData::SharedMeshRenderingData(SharedMeshRenderingData& source)
    : ThreadSharedObject(kMemVertexData), m_GfxIndexBuffer(source.m_GfxIndexBuffer),
      m_VertexFormat(source.m_VertexFormat), m_OwnsBuffers(source.m_OwnsBuffers)
{
    std::memcpy(m_GfxVertexStreams, source.m_GfxVertexStreams, sizeof(m_GfxVertexStreams));
    source.m_OwnsBuffers = false;
}

SharedMeshRenderingData::~SharedMeshRenderingData()
{
    // A copy that handed its buffers over must not delete them under the mesh.
    if (m_OwnsBuffers)
        Unload();
}

void SharedMeshRenderingData::UnloadIndexBuffer()
{
    // Without ownership or without a device the pointer is only forgotten. It ends null in every
    // case, so a repeated call does nothing.
    if (m_GfxIndexBuffer != nullptr && m_OwnsBuffers && IsGfxDevice())
        GetUncheckedGfxDevice().DeleteBuffer(m_GfxIndexBuffer);
    m_GfxIndexBuffer = nullptr;
}

void SharedMeshRenderingData::UnloadVertexStream(int stream)
{
    VertexStreamSource& source = m_GfxVertexStreams[stream];
    if (source.buffer != nullptr && m_OwnsBuffers && IsGfxDevice())
        GetUncheckedGfxDevice().DeleteBuffer(source.buffer);
    source.buffer = nullptr;
    source.stride = 0;
}

void SharedMeshRenderingData::Unload()
{
    UnloadIndexBuffer();
    for (int stream = 0; stream < 4; ++stream)
        UnloadVertexStream(stream);
    // The format belongs to MeshVertexFormatManager, so only the pointer is dropped.
    // GetMeshBuffers treats a null format as nothing to draw.
    m_VertexFormat = nullptr;
}

void SharedMeshRenderingData::CreateIndexBuffer()
{
    // One flag covers the index buffer and all vertex streams. It must be true here, or
    // UnloadIndexBuffer would forget the new buffer without deleting it. A device must exist;
    // CreateMesh checks that before it calls.
    m_OwnsBuffers = true;
    m_GfxIndexBuffer = GetUncheckedGfxDevice().CreateIndexBuffer();
}

size_t SharedMeshRenderingData::GetRuntimeMemorySize() const
{
    // Buffers count whether or not this object owns them, and empty slots count as zero: a
    // 1200-byte index buffer with one 3200-byte stream gives 4400.
    size_t bytes = m_GfxIndexBuffer != nullptr ? m_GfxIndexBuffer->GetBufferSize() : 0;
    for (const VertexStreamSource& source : m_GfxVertexStreams)
        bytes += source.buffer != nullptr ? source.buffer->GetBufferSize() : 0;
    return bytes;
}

// ----------------------------------------------------------------------------
// Draw helpers

int AppendVertexStreams(MeshBuffers& buffers, const SharedMeshRenderingData& data)
{
    int appended = 0;
    // Fills the slots after those already taken, four in total, and stops at the first stream
    // without a buffer. With three slots taken and two streams in data, one is appended and the
    // result is 1.
    for (int stream = 0; stream < 4 && buffers.vertexBufferCount < 4; ++stream)
    {
        if (data.m_GfxVertexStreams[stream].buffer == nullptr)
            break;
        buffers.vertexBuffers[buffers.vertexBufferCount++] = data.m_GfxVertexStreams[stream];
        ++appended;
    }
    return appended;
}

DrawBuffersRange GetSubMeshDrawRange(const SubMesh& subMesh, bool stripsAsTriangles)
{
    DrawBuffersRange range = subMesh.GetDrawBuffersRange();
    // The flag chooses which topology is redirected to its triangle list: strips when it is set,
    // quads when it is not. Any other combination keeps the sub-mesh's own range. The triangle
    // fields refer to the converted indices that CreateMesh uploads behind the original ones.
    if ((stripsAsTriangles && subMesh.topology == kPrimitiveTriangleStrip) ||
        (!stripsAsTriangles && subMesh.topology == kPrimitiveQuads))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = subMesh.trianglesFirstByte;
        range.indexCount = subMesh.trianglesIndexCount;
    }
    return range;
}

bool IsTessellationActive(const GfxDevice& device)
{
    return device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
}

// ----------------------------------------------------------------------------
// MeshVertexFormatManager

namespace
{
RuntimeStatic<MeshVertexFormatManager> s_MeshVertexFormatManager(kMemDefault, true, "MeshVertexFormatManager");
}

namespace
{
// A plain function, because the warm-up hook stores a function pointer; its address also lets the
// destructor recognise its own hook.
MeshVertexFormat* DefaultFormatOfManager(uint32_t channelMask)
{
    return GetMeshVertexFormatManager().GetDefault(channelMask);
}
}

// The shader variant warm-up draws its triangle in a format of this manager,
// so that the device declarations it makes are the meshes' and are dropped
// with them.
MeshVertexFormatManager::MeshVertexFormatManager() : m_FormatCount(0)
{
    SetWarmupVertexFormatFunction(&DefaultFormatOfManager);
}

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    // Clears the hook only if it is still this one, so a function installed later by someone else
    // survives.
    if (GetWarmupVertexFormatFunction() == &DefaultFormatOfManager)
        SetWarmupVertexFormatFunction(nullptr);
    for (auto& entry : m_Formats)
        ORVEL_DELETE(entry.second, kMemGeometry);
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelsInfo& channels)
{
    auto found = m_Formats.find(channels);
    if (found != m_Formats.end())
        return found->second;
    // Incremented before use, so the first format gets number 1. Equal channel layouts share one
    // format, which the manager owns until its destructor; callers keep the bare pointer and must
    // not delete it.
    ++m_FormatCount;
    MeshVertexFormat* format = ORVEL_NEW(MeshVertexFormat, kMemGeometry)((int)m_FormatCount, channels, false);
    m_Formats.emplace(channels, format);
    return format;
}

MeshVertexFormat* MeshVertexFormatManager::GetDefault(uint32_t channelMask)
{
    // Zeroed first, because the whole structure serves as the map key and a channel the builder
    // leaves alone must still have a definite value.
    VertexChannelsInfo channels = {};
    BuildSingleStreamChannelInfo(channelMask, VertexLayouts::kVertexChannelsDefault, channels.channels);
    return GetMeshVertexFormat(channels);
}

void MeshVertexFormatManager::ReleaseAll()
{
    // Only the device declarations go. The format objects stay in the map, so the m_VertexFormat
    // pointers held by meshes remain valid.
    for (auto& entry : m_Formats)
        entry.second->ReleaseDeclarations();
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    return *s_MeshVertexFormatManager;
}

// ----------------------------------------------------------------------------
// Mesh

namespace
{
// What a device reset asks of every mesh (RecreateSkinnedMeshResources).
void UnloadMeshFromGfxDevice(Object& mesh)
{
    static_cast<Mesh&>(mesh).UnloadFromGfxDevice();
}
void ReloadMeshToGfxDevice(Object& mesh)
{
    static_cast<Mesh&>(mesh).ReloadToGfxDevice();
}
void RegisterMeshDeviceResetCallbacks(void*)
{
    SetMeshResourcesCallbacks(&UnloadMeshFromGfxDevice, &ReloadMeshToGfxDevice);
}
void ClearMeshDeviceResetCallbacks(void*)
{
    SetMeshResourcesCallbacks(nullptr, nullptr);
}
// A static object, so the two callbacks are set at runtime initialisation and reset to null at
// cleanup without an explicit call from the mesh code.
RegisterRuntimeInitializeAndCleanup s_MeshDeviceResetRegistration(&RegisterMeshDeviceResetCallbacks,
                                                                   &ClearMeshDeviceResetCallbacks);
} // namespace

void Mesh::DeleteGpuSkinSourceBuffers()
{
    // Iterates by reference so that the assignment clears the member itself; a copy would leave a
    // dangling pointer in the array.
    for (GfxBuffer*& buffer : m_GpuSkinSourceBuffers)
    {
        if (buffer != nullptr && IsGfxDevice())
            GetUncheckedGfxDevice().DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

SharedMeshRenderingData* Mesh::AcquireSharedMeshRenderingData() const
{
    // The caller owes a Release for this reference. While it is held, the count is above 1 and the
    // next CreateMesh moves the mesh to a new block instead of changing this one.
    m_SharedRenderingData->AddRef();
    return m_SharedRenderingData;
}

void Mesh::UnshareMeshRenderingData()
{
    // A count of 1 means that the mesh is the sole holder and may change the block in place.
    if (m_SharedRenderingData->GetRefCount() == 1)
        return;
    SharedMeshRenderingData* copy =
        new (kMemVertexData, 16, __FILE__, __LINE__) SharedMeshRenderingData(*m_SharedRenderingData);
    // The old copy's buffers now belong to the new one: the old must not delete them.
    m_SharedRenderingData->Release();
    m_SharedRenderingData = copy;
}

void Mesh::CreateMesh()
{
    // Without a device there is nothing to upload into: the dirty bits stay.
    if (!IsGfxDevice())
        return;
    // The snapshot decides what is uploaded in this call; the dirty bits in the member are cleared
    // only at the end.
    const uint8_t state = m_StateFlags;
    SharedMeshData* payload = AcquireSharedMeshData();
    GfxDevice& device = GetUncheckedGfxDevice();
    // Must precede the reference below, since it may replace m_SharedRenderingData. Another holder
    // of the old block then keeps the pointers, strides and format it was given while the new
    // block is filled.
    UnshareMeshRenderingData();
    SharedMeshRenderingData& rendering = *m_SharedRenderingData;
    const GfxBufferMode mode = (state & kDynamic) ? kGfxBufferModeDynamic : kGfxBufferModeImmutable;
    const GfxBufferLabel label = (state & kInternalMesh) ? kGfxBufferLabelInternal : kGfxBufferLabelDefault;

    if (state & kVerticesDirty)
    {
        const VertexData& vertices = payload->m_VertexData;
        DeleteGpuSkinSourceBuffers();
        for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        {
            const StreamInfo& info = vertices.GetStream(stream);
            // A stream without channels, vertices or bytes loses any buffer left from an earlier
            // upload, so a mesh that shrinks from two streams to one does not go on drawing with
            // the second.
            if (info.channelMask == 0 || vertices.GetVertexCount() < 1 || vertices.GetDataPtr() == nullptr)
            {
                rendering.UnloadVertexStream(stream);
                continue;
            }
            VertexStreamSource& source = rendering.m_GfxVertexStreams[stream];
            if (source.buffer == nullptr)
            {
                source.buffer = device.CreateVertexBuffer();
                rendering.m_OwnsBuffers = true;
            }
            // Each stream is a contiguous block within the vertex data: 100 vertices with a stride
            // of 32 upload 3200 bytes, starting at the stream's offset. An existing buffer is
            // reused.
            device.UpdateBuffer(source.buffer, mode, label, (size_t)vertices.GetVertexCount() * info.stride,
                                vertices.GetDataPtr() + info.offset, 1);
            device.SetBufferName(source.buffer, GetName());
            source.stride = info.stride;
        }
        VertexChannelsInfo channels;
        std::memcpy(channels.channels, vertices.GetChannels(), sizeof(channels.channels));
        rendering.m_VertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(channels);
    }

    if (state & kIndicesDirty)
    {
        const dynamic_array<uint8_t>& indexBytes = payload->m_IndexBuffer;
        // Indices are 16 bits wide, so fewer than two bytes hold no index at all.
        if (indexBytes.size() < 2)
            rendering.UnloadIndexBuffer();
        else
        {
            if (rendering.m_GfxIndexBuffer == nullptr)
                rendering.CreateIndexBuffer();
            bool convert = false;
            for (const SubMesh& subMesh : payload->m_SubMeshes)
                convert |= subMesh.topology == kPrimitiveQuads || subMesh.topology == kPrimitiveTriangleStrip;
            if (convert)
            {
                // Strips and quads also get their triangle-list forms, after every sub-mesh's own indices.
                dynamic_array<uint16_t> indices(kMemTempAlloc);
                // The conversion works on a scratch copy, which leaves the payload's index bytes
                // as they were.
                indices.resize_uninitialized(indexBytes.size() / 2);
                std::memcpy(indices.data(), indexBytes.data(), indices.size() * 2);
                ConvertSubMeshesToTriangles(payload->m_SubMeshes, indices);
                // The size is taken after the conversion, which lengthens the array. A single quad
                // has 4 indices, or 8 bytes; its two triangles add 6 more, so 20 bytes are
                // uploaded.
                device.UpdateBuffer(rendering.m_GfxIndexBuffer, mode, label, indices.size() * 2, indices.data(), 0);
            }
            else
                device.UpdateBuffer(rendering.m_GfxIndexBuffer, mode, label, indexBytes.size(), indexBytes.data(), 1);
            device.SetBufferName(rendering.m_GfxIndexBuffer, GetName());
        }
    }

    // Gives back the payload acquired at the top, through the device, once nothing below reads it.
    device.ReleaseSharedMeshData(payload);
    // Cleared last: the early return without a device never gets here, so a later call still
    // uploads.
    m_StateFlags &= (uint8_t)~(kVerticesDirty | kIndicesDirty);
    DeleteGpuSkinSourceBuffers();
}

bool Mesh::GetMeshBuffers(MeshBuffers& buffers, uint32_t channelMask, Mesh* additional, bool appendOnly)
{
    // Uploads late, at the first draw that needs it, but only if the CPU vertices are kept. For a
    // mesh whose bytes were dropped, CreateMesh would find no data and unload its vertex streams.
    if ((m_IsReadable || m_KeepVertices) && (m_StateFlags & (kVerticesDirty | kIndicesDirty)))
        CreateMesh();
    const SharedMeshRenderingData& rendering = *m_SharedRenderingData;
    if (rendering.m_VertexFormat == nullptr || GetVertexData().GetVertexCount() == 0 || !IsGfxDevice())
    {
        // A refusal resets the whole structure, including what the caller had gathered, even when
        // appendOnly is set.
        buffers = MeshBuffers();
        return false;
    }
    // With appendOnly the caller's index buffer, earlier streams and declaration stay, and this
    // mesh's streams follow them.
    if (!appendOnly)
    {
        buffers.indexBuffer = rendering.m_GfxIndexBuffer;
        buffers.vertexBufferCount = 0;
    }
    AppendVertexStreams(buffers, rendering);
    uint32_t available = GetVertexData().GetChannelMask();
    const MeshVertexFormat* additionalFormat = nullptr;
    if (additional != nullptr && additional != this)
    {
        if ((additional->m_IsReadable || additional->m_KeepVertices) &&
            (additional->m_StateFlags & (kVerticesDirty | kIndicesDirty)))
            additional->CreateMesh();
        const SharedMeshRenderingData& extra = *additional->m_SharedRenderingData;
        // The additional mesh counts only if at least one of its streams found a slot. Otherwise
        // neither its channels nor its format enter the declaration, which would describe data
        // that is not bound.
        if (extra.m_VertexFormat != nullptr && AppendVertexStreams(buffers, extra) > 0)
        {
            available |= additional->GetVertexData().GetChannelMask();
            additionalFormat = extra.m_VertexFormat;
        }
    }
    if (!appendOnly)
    {
        // Comes after both meshes have been appended, because the available mask must already
        // include the additional mesh's channels before defaults are chosen for the requested
        // ones.
        AddDefaultStreamsToMeshBuffers(GetUncheckedGfxDevice(), buffers, GetVertexData().GetVertexCount(), channelMask,
                                       available);
        buffers.vertexDecl = rendering.m_VertexFormat->GetVertexDeclaration(channelMask, additionalFormat);
    }
    return buffers.indexBuffer != nullptr || buffers.vertexBufferCount > 0;
}

DrawBuffersRange Mesh::GetSubMeshDrawBuffersRange(int submesh, bool stripsAsTriangles) const
{
    return GetSubMeshDrawRange(GetSubMeshFast((unsigned)submesh), stripsAsTriangles);
}

void Mesh::GetVertexBufferData(VertexBufferData& out) const
{
    ::GetVertexBufferData(GetSharedData(), out, 0);
}

bool Mesh::IsSuitableSizeForDynamicBatching() const
{
    // The limit applies to each sub-mesh and not to their sum: two of 200 vertices pass, a single
    // one of 301 fails, and a mesh without sub-meshes passes.
    for (const SubMesh& subMesh : GetSharedData().m_SubMeshes)
    {
        if (subMesh.vertexCount > 300)
            return false;
    }
    return true;
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    // One-way: passing false does not make an unreadable mesh readable again.
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCache();
    // Must run before the dirty test, because a format conversion sets kVerticesDirty and the
    // converted bytes then have to be uploaded.
    UpdateVertexFormat();
    if (m_StateFlags & (kVerticesDirty | kIndicesDirty))
        CreateMesh();
    // An unreadable mesh keeps only what drawing and bounds need; a skinned one
    // keeps everything, because CPU skinning and the bone bounds read it. Nor
    // is anything dropped before the device holds its copy (no device yet):
    // a mesh made at run time would be lost.
    if (m_IsReadable || !m_SharedData->m_Skin.empty() || (m_StateFlags & (kVerticesDirty | kIndicesDirty)))
        return;
    // Vertices and indices are dropped independently, each unless its own keep flag is set.
    SharedMeshData& data = GetWritableSharedData();
    if (!m_KeepVertices)
        data.m_VertexData.Deallocate();
    if (!m_KeepIndices)
        data.m_IndexBuffer.clear_dealloc();
}

void Mesh::ReloadToGfxDevice()
{
    // Set before either path below, so that whatever upload follows covers both vertices and
    // indices.
    m_StateFlags |= kVerticesDirty | kIndicesDirty;
    if (!m_IsReadable && GetVertexData().GetDataPtr() == nullptr)
    {
        // The CPU copy is gone: the file holds the only one. When it cannot be
        // read (the persistent manager says why) the mesh stays undrawn.
        PersistentManager* manager = GetPersistentManagerPtr();
        if (manager == nullptr || !manager->ReloadFromDisk(*this))
        {
            if (manager == nullptr)
                ErrorStringObject("Trying to reload asset from disk that is not stored on disk", GetInstanceID());
            // Also clears the vertex format, without which GetMeshBuffers returns false.
            m_SharedRenderingData->Unload();
            DeleteGpuSkinSourceBuffers();
        }
    }
    else
        AwakeFromLoad(kDefaultAwakeFromLoad);
    SwizzleVertexColorsIfNeeded(true);
}

void Mesh::UpdateVertexFormat()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const VertexData& vertices = GetVertexData();
    // A local copy: the loop edits the wanted layout while the mesh keeps its present one until
    // Resize.
    VertexChannelsLayout layout = vertices.GetChannelsLayout();
    uint32_t convert = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        ChannelFormatDimension& entry = layout.channels[channel];
        if (entry.dimension == 0)
            continue;
        if ((entry.format == kChannelFormatByte && !caps.gles.hasByteVertex) ||
            (entry.format == kChannelFormatFloat16 && !caps.gles.hasHalfVertex))
        {
            entry.format = kChannelFormatFloat;
            // One bit per converted channel: if channels 0 and 3 change, the mask is 1 + 8 = 9.
            // Zero means that the device takes every format as stored, and the method returns
            // without touching the data.
            convert |= 1u << channel;
            // A normal is three floats whatever its stored dimension.
            if (channel == kShaderChannelNormal)
                entry.dimension = 3;
        }
    }
    // Without its bytes a dropped copy has nothing to convert: its reload from
    // the file passes through here again.
    if (convert == 0 || (vertices.GetDataPtr() == nullptr && vertices.GetVertexCount() != 0))
        return;
    SharedMeshData& data = GetWritableSharedData();
    // The vertex count stays the same; the mask and the edited layout tell Resize what changes.
    data.m_VertexData.Resize(vertices.GetVertexCount(), convert, 0, CalculateStreamsLayout(), layout);
    // The device's copy no longer matches the converted bytes.
    m_StateFlags |= kVerticesDirty;
    SwizzleVertexColorsIfNeeded(true);
}

void Mesh::UnloadFromGfxDevice()
{
    // The buffers go but the CPU data stays untouched. Marking both parts dirty below makes the
    // next CreateMesh fill new buffers.
    if (m_SharedRenderingData != nullptr)
        m_SharedRenderingData->Unload();
    DeleteGpuSkinSourceBuffers();
    m_StateFlags |= kVerticesDirty | kIndicesDirty;
}
