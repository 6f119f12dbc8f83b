// Batched drawing of mesh lists: runs of one static batch become one draw of
// index ranges; small meshes are transformed on the CPU into one dynamic
// vertex-buffer chunk; the rest is drawn singly.

#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Renderers/ObjectMatrix.h"
#include "Runtime/Renderers/RenderNodeQueue.h"

namespace
{
// Bits tested in a transform type: the mirrored bit keeps a mesh out of dynamic batches, the
// non-uniform bit asks for inverse-transpose normals.
const int kMirroredTransform = 4;
const int kNonUniformScaleTransform = 2;
// Limits for one sub-mesh: at most 300 vertices, and at most 900 for vertices times wanted
// channels. With 3 channels 300 vertices still fit, with 6 only 150.
const uint32_t kMaxDynamicBatchSubMeshVertices = 300;
const uint32_t kMaxDynamicBatchVertexChannels = 900;
// Limits for a whole batch, checked against the running totals before a further sub-mesh is added.
const uint32_t kMaxDynamicBatchVertices = 65535;
const uint32_t kMaxDynamicBatchIndices = 32000;
/// Ranges kept on the stack: their size plus alignment slack stays within 1,999 bytes.
const uint32_t kStackRangeCount = (1999 - 15) / sizeof(DrawBuffersRange);




/// A sub-mesh's 16-bit indices in the payload, null when they are not all
/// there or the payload has no vertex bytes to transform.
const uint16_t* SubMeshIndices(const SharedMeshData& data, const SubMesh& subMesh)
{
    // Two bytes per index, widened to size_t before the sum so that 64-bit targets do not wrap:
    // firstByte 12 with 6 indices ends at byte 24, so the buffer must hold at least 24 bytes.
    const size_t end = (size_t)subMesh.firstByte + (size_t)subMesh.indexCount * 2;
    if (data.m_IndexBuffer.empty() || end > data.m_IndexBuffer.size() || data.m_VertexData.GetDataPtr() == nullptr)
        return nullptr;
    return reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data() + subMesh.firstByte);
}

/// The shader's channels with colour and texture coordinates (bits 2 to 6) made contiguous.
uint32_t WantedChannels(uint32_t sourceMask)
{
    // With none of bits 2 to 6 set there is no gap to fill, and the two scans below would find no
    // bit to stop at.
    const uint32_t varying = sourceMask & 0x7C;
    if (varying == 0)
        return sourceMask;
    // Example: mask 0x29 has bits 0, 3 and 5. The scans stop at low 3 and high 5, bit 4 is filled
    // in, and the result is 0x39.
    int low = 2, high = 6;
    while (!(varying & (1u << low)))
        ++low;
    while (!(varying & (1u << high)))
        --high;
    uint32_t wanted = sourceMask;
    for (int bit = low; bit <= high; ++bit)
        wanted |= 1u << bit;
    return wanted;
}

int CountBits(uint32_t mask)
{
    // Each step clears the lowest set bit, so the loop runs once per set bit: 0x39 goes to 0x38,
    // 0x30, 0x20 and 0, which counts 4.
    int count = 0;
    for (; mask != 0; mask &= mask - 1)
        ++count;
    return count;
}

bool IsMeshOrIntermediate(int rendererType)
{
    return rendererType == kRendererMesh || rendererType >= kRendererIntermediate;
}

/// What one record draws, in either form.
struct Entry
{
    // The two mesh pointers are set only in the list form and the two node pointers only in the
    // queue form. The fields from shared on are filled in both, so the batching tests need not ask
    // which form is running.
    Mesh* mesh = nullptr;
    Mesh* additional = nullptr;
    const RenderNodeQueue::Node* node = nullptr;
    const MeshRenderingData* nodeData = nullptr;
    const SharedMeshData* shared = nullptr;
    bool hasAdditional = false;
    // 0 means no static batch; Run then considers the record for a dynamic one.
    uint32_t staticBatchIndex = 0;
    int rendererType = 0;
    int transformType = 0;
};

/// Walks a list and draws it; queue is null for the list form.
class MultipleMeshRenderer
{
public:
    MultipleMeshRenderer(const RenderNodeQueue* queue, const RenderMultipleMeshData& data,
                         const ChannelAssigns& channels, bool shared)
        : m_Queue(queue), m_Data(data), m_Channels(channels), m_Shared(shared), m_Device(GetGfxDevice()),
          m_SourceMask(channels.GetSourceMap()), m_Wanted(WantedChannels(m_SourceMask)),
          m_ChannelCount((uint32_t)CountBits(m_Wanted))
    {
    }

    void Run();

private:
    /// The renderer type and the mesh of record i; false when it draws no mesh
    /// (types 2 to 9 are never drawn here).
    bool Resolve(uint32_t i, Entry& entry) const;
    bool GetBuffers(const Entry& entry, MeshBuffers& buffers) const;
    const ShaderPropertySheet* FirstProperties() const;
    void ApplyProperties(const ShaderPropertySheet& properties, bool shared) const;
    void DrawSingle(uint32_t i) const;
    void DrawStatic(uint32_t first, uint32_t count, const Entry& entry, const MeshBuffers& buffers) const;
    void DrawDynamic(uint32_t first, uint32_t end, const Entry& firstEntry, uint32_t available, GfxPrimitiveType topology,
                     uint32_t vertexTotal, uint32_t indexTotal) const;

    const RenderNodeQueue* m_Queue;
    // References to the caller's objects, not copies. Both entry points build the renderer as a
    // temporary and run it at once, so it does not outlive them.
    const RenderMultipleMeshData& m_Data;
    const ChannelAssigns& m_Channels;
    bool m_Shared;
    GfxDevice& m_Device;
    // The order of these three matters, as members are initialised in declaration order: the
    // wanted mask is computed from the source mask, and the count from the wanted mask.
    uint32_t m_SourceMask;
    uint32_t m_Wanted;
    uint32_t m_ChannelCount;
};

// After false the entry may be partly filled and must not be used. True guarantees shared data
// with at least one sub-mesh, which the callers rely on when they index m_SubMeshes with a clamped
// index.
bool MultipleMeshRenderer::Resolve(uint32_t i, Entry& entry) const
{
    const BatchInstanceData& instance = m_Data.instances[i];
    entry = Entry();
    if (m_Queue != nullptr)
    {
        if (instance.nodeIndex < 0 || (uint32_t)instance.nodeIndex >= m_Queue->GetNodeCount())
            return false;
        const RenderNodeQueue::Node& node = m_Queue->GetNode((uint32_t)instance.nodeIndex);
        entry.node = &node;
        entry.rendererType = (int)node.rendererType;
        entry.transformType = (int)node.transformType;
        entry.staticBatchIndex = node.staticBatchIndex;
        // A negative offset means the node has no mesh data, so it is tested before the offset is
        // cast and used to fetch that data.
        if (!IsMeshOrIntermediate(entry.rendererType) || node.customDataOffset < 0)
            return false;
        entry.nodeData = m_Queue->GetData<MeshRenderingData>((uint32_t)node.customDataOffset);
        entry.shared = entry.nodeData->sharedData;
        entry.hasAdditional = entry.nodeData->additionalSharedData != nullptr;
    }
    else
    {
        BaseRenderer* renderer = instance.renderer;
        if (renderer == nullptr)
            return false;
        entry.rendererType = renderer->GetRendererType();
        entry.transformType = instance.transformType;
        if (entry.rendererType == kRendererMesh)
        {
            MeshRenderer& meshRenderer = static_cast<MeshRenderer&>(*renderer);
            entry.mesh = meshRenderer.GetMeshUsedForRendering();
            entry.additional = meshRenderer.GetAdditionalVertexStreams();
            entry.staticBatchIndex = (uint32_t)meshRenderer.GetMeshStaticBatchIndex();
        }
        else if (entry.rendererType >= kRendererIntermediate)
            entry.mesh = static_cast<IntermediateRenderer&>(*renderer).GetMesh();
        else
            return false;
        entry.hasAdditional = entry.additional != nullptr;
        entry.shared = entry.mesh != nullptr ? &entry.mesh->GetSharedData() : nullptr;
    }
    return entry.shared != nullptr && !entry.shared->m_SubMeshes.empty();
}

// Call only after Resolve returned true: the list form dereferences the mesh without a test, and a
// true result implies a mesh, since shared was taken from it.
bool MultipleMeshRenderer::GetBuffers(const Entry& entry, MeshBuffers& buffers) const
{
    if (entry.nodeData != nullptr)
        return entry.nodeData->ExtractMeshBuffers(m_SourceMask, buffers);
    return entry.mesh->GetMeshBuffers(buffers, m_SourceMask, entry.additional);
}

// The sheet of the first record stands for the whole list: Run applies it before its loop. Null
// when the list is empty, when the first record has no valid node or renderer, or when it carries
// no sheet.
const ShaderPropertySheet* MultipleMeshRenderer::FirstProperties() const
{
    if (m_Data.count == 0)
        return nullptr;
    const BatchInstanceData& first = m_Data.instances[0];
    if (m_Queue != nullptr)
    {
        if (first.nodeIndex < 0 || (uint32_t)first.nodeIndex >= m_Queue->GetNodeCount())
            return nullptr;
        return m_Queue->GetNode((uint32_t)first.nodeIndex).customProperties;
    }
    return first.renderer != nullptr ? first.renderer->m_CustomProperties : nullptr;
}

void MultipleMeshRenderer::ApplyProperties(const ShaderPropertySheet& properties, bool shared) const
{
    if (shared)
        m_Device.SetShaderPropertiesShared(properties);
    else
        m_Device.SetShaderPropertiesCopied(properties);
}

// Resolves the record anew, since callers pass only its index; one that does not resolve is
// skipped without a draw.
void MultipleMeshRenderer::DrawSingle(uint32_t i) const
{
    const BatchInstanceData& instance = m_Data.instances[i];
    Entry entry;
    if (!Resolve(i, entry))
        return;
    if (m_Queue != nullptr)
    {
        // In the queue form the node's own sheet is applied first and its callback then does the
        // drawing. A node without a callback draws nothing.
        if (entry.node->customProperties != nullptr)
            ApplyProperties(*entry.node->customProperties, m_Shared);
        if (entry.node->drawCallback != nullptr)
            entry.node->drawCallback(*m_Queue, (uint32_t)instance.nodeIndex, m_Channels, instance.subsetIndex);
        return;
    }
    MeshBuffers buffers;
    if (!GetBuffers(entry, buffers))
        return;
    // The list form sets the first record's sheet again before each single draw, copied whatever
    // m_Shared says.
    if (const ShaderPropertySheet* properties = FirstProperties())
        m_Device.SetShaderPropertiesCopied(*properties);
    SetupObjectMatrix(instance.xform, instance.transformType);
    DrawUtil::DrawMeshBuffersRaw(buffers, *entry.mesh, m_Channels, instance.subsetIndex);
}

// Draws count records from first on in one call. The first record's buffers serve them all, which
// holds because Run extends a run only while the index buffer stays the same.
void MultipleMeshRenderer::DrawStatic(uint32_t first, uint32_t count, const Entry& entry,
                                      const MeshBuffers& buffers) const
{
    if (m_Queue != nullptr)
        RenderStaticBatchCmdDrawRanges(*m_Queue, (uint32_t)m_Data.instances[first].nodeIndex, *entry.nodeData,
                                       *entry.shared, buffers, m_Data.instances + first, count, m_Channels);
    else
        RenderStaticBatchDrawRanges(*entry.mesh, buffers, m_Data.instances + first, count, m_Channels);
}

// Draws the records from first up to, but not including, end as one batch. The totals are the sums
// Run gathered over the same records and are passed on when the batch is opened, so they must
// cover whatever is added to it.
void MultipleMeshRenderer::DrawDynamic(uint32_t first, uint32_t end, const Entry& firstEntry, uint32_t available,
                                       GfxPrimitiveType topology, uint32_t vertexTotal, uint32_t indexTotal) const
{
    // Channels the shader reads and the device requires but the meshes lack: source mask 0x0B with
    // 0x09 available leaves 0x02 if that bit is required. The mask selects the default flags here
    // and also goes into the vertex layout below.
    const uint32_t missing = ~available & m_SourceMask & GetGraphicsCaps().requiredShaderChannels;
    uint32_t defaultFlags = 0;
    if (missing & (1u << kShaderChannelNormal))
        defaultFlags |= kGfxTransformDefaultNormal;
    if (missing & (1u << kShaderChannelColor))
        defaultFlags |= kGfxTransformDefaultColor;
    if (missing & (1u << kShaderChannelTexCoord0))
        defaultFlags |= kGfxTransformDefaultTexCoord;
    if (missing & (1u << kShaderChannelTangent))
        defaultFlags |= kGfxTransformDefaultTangent;

    // The batch is opened by the first record that can be drawn and closed only if it was opened,
    // so begin and end stay paired even when all records are skipped.
    bool begun = false;
    for (uint32_t i = first; i < end; ++i)
    {
        Entry entry;
        if (!Resolve(i, entry))
            continue;
        const BatchInstanceData& instance = m_Data.instances[i];
        const SharedMeshData& shared = *entry.shared;
        const SubMesh& subMesh = shared.m_SubMeshes[ClampSubMeshIndex(shared.m_SubMeshes.size(), instance.subsetIndex)];
        VertexBufferData vertices;
        GetVertexBufferData(shared, vertices, 0);
        const uint16_t* indices = SubMeshIndices(shared, subMesh);
        // Run tests only the totals for zero, so an empty sub-mesh among filled ones can get this
        // far and is passed over.
        if (indices == nullptr || subMesh.vertexCount == 0 || subMesh.indexCount == 0)
            continue;
        if (!begun)
        {
            // The layout comes from the first record and serves the whole batch, so it is built
            // only once.
            VertexChannelsInfo layout = {};
            const uint32_t stride = BuildSingleStreamChannelInfo(
                available, firstEntry.shared->m_VertexData.GetChannelsLayout(), missing,
                VertexLayouts::kVertexChannelsDefault, layout.channels);
            VertexDeclaration* declaration =
                GetMeshVertexFormatManager().GetMeshVertexFormat(layout)->GetVertexDeclaration(m_SourceMask);
            m_Device.BeginDynamicBatching(m_Channels, available, stride, declaration, vertexTotal, indexTotal,
                                          topology);
            begun = true;
        }
        // Starts from the shared defaults for each record, so that one record's scale does not
        // affect the next.
        uint32_t flags = defaultFlags;
        // A plain transform would tilt normals under uneven scale. With scale (2, 1, 1), the
        // surface direction (1, -1, 0) becomes (2, -1, 0); the inverse transpose turns the normal
        // (1, 1, 0) into (0.5, 1, 0), whose dot product with it is still 0.
        if ((entry.transformType & kNonUniformScaleTransform) && (m_SourceMask & (1u << kShaderChannelNormal)))
            flags |= kGfxTransformNormalsInverseTranspose;
        m_Device.DynamicBatchMesh(instance.xform, vertices, subMesh.firstVertex, subMesh.vertexCount, indices,
                                  subMesh.indexCount, flags);
        // The device may read the payload until it is done with the batch.
        shared.AddRef();
        m_Device.ReleaseSharedMeshData(&shared);
    }
    // Each record's matrix went in with its own vertices, so the finished batch has no scale left
    // to account for.
    if (begun)
        m_Device.EndDynamicBatching(kNoScaleTransform);
}

// Each pass takes the run of records that starts at i, draws it as a static batch, singly or as a
// dynamic batch, and moves i past it. Records are thus handled in list order, and only neighbours
// are joined: one that does not fit ends the run even if later ones would match.
void MultipleMeshRenderer::Run()
{
    if (const ShaderPropertySheet* properties = FirstProperties())
        ApplyProperties(*properties, m_Shared);

    const uint32_t count = m_Data.count;
    uint32_t i = 0;
    while (i < count)
    {
        Entry entry;
        MeshBuffers buffers;
        // A record that cannot be drawn ends any run before it and is stepped over here on the
        // next pass.
        if (!Resolve(i, entry) || !GetBuffers(entry, buffers))
        {
            ++i;
            continue;
        }
        const BatchInstanceData& instance = m_Data.instances[i];
        const SubMesh& subMesh =
            entry.shared->m_SubMeshes[ClampSubMeshIndex(entry.shared->m_SubMeshes.size(), instance.subsetIndex)];
        const GfxPrimitiveType topology = subMesh.topology;
        const bool strip = topology == kPrimitiveTriangleStrip;
        const uint32_t firstChannels = entry.shared->m_VertexData.GetChannelMask();
        // Strips need spare indices to be joined, so the first counts 1 extra and each later one
        // 3: strips of 10 and 8 indices count 11 + 11 = 22. Other topologies count their indices
        // exactly.
        uint32_t indexTotal = subMesh.indexCount + (strip ? 1 : 0);

        // Tested ahead of the dynamic case, so a record with a static batch index never reaches
        // the code for dynamic batches.
        if (entry.staticBatchIndex != 0)
        {
            uint32_t end = i + 1;
            for (; end < count; ++end)
            {
                Entry next;
                if (!Resolve(end, next) || next.staticBatchIndex != entry.staticBatchIndex)
                    break;
                const SubMesh& nextSubMesh =
                    next.shared->m_SubMeshes[ClampSubMeshIndex(next.shared->m_SubMeshes.size(), m_Data.instances[end].subsetIndex)];
                if (nextSubMesh.topology != topology)
                    break;
                // One draw call takes a single index buffer, so a record with another one cannot
                // join.
                MeshBuffers nextBuffers;
                if (!GetBuffers(next, nextBuffers) || nextBuffers.indexBuffer != buffers.indexBuffer)
                    break;
                // The XOR leaves the channels that only one of the two meshes has. Masks 0x0B and
                // 0x1B differ in 0x10, which ends the run only if the shader reads that channel.
                if ((next.shared->m_VertexData.GetChannelMask() ^ firstChannels) & m_SourceMask)
                    break;
                const uint32_t added = nextSubMesh.indexCount + (strip ? 3 : 0);
                // The limit stops growth only. The first record is taken whatever its size, so end
                // is at least i + 1 and the outer loop moves on.
                if (indexTotal + added > (uint32_t)GfxDevice::GetMaxStaticBatchIndices())
                    break;
                indexTotal += added;
            }
            // Index ranges need an index buffer; without one the records of the run are drawn one
            // by one. A run of a single record with a buffer still goes through DrawStatic.
            if (buffers.indexBuffer != nullptr)
                DrawStatic(i, end - i, entry, buffers);
            else
            {
                for (uint32_t k = i; k < end; ++k)
                    DrawSingle(k);
            }
            i = end;
            continue;
        }

        // A batch's vertices are written from their positions: a mesh without
        // them (vertex data whose stored channels could not be read) is drawn
        // singly, where its absent channels read default streams.
        const bool candidate = m_Data.allowDynamicBatching && buffers.indexBuffer != nullptr &&
                               (firstChannels & (1u << kShaderChannelVertex)) != 0 &&
                               SubMeshIndices(*entry.shared, subMesh) != nullptr &&
                               subMesh.vertexCount <= kMaxDynamicBatchSubMeshVertices &&
                               subMesh.vertexCount * m_ChannelCount <= kMaxDynamicBatchVertexChannels &&
                               !entry.hasAdditional && topology != kPrimitiveLineStrip &&
                               indexTotal <= kMaxDynamicBatchIndices - 1 && !(entry.transformType & kMirroredTransform);
        // Example with 4 wanted channels: 225 vertices give 900 and may start a batch, 226 give
        // 904 and are drawn singly.
        if (!candidate)
        {
            DrawSingle(i);
            ++i;
            continue;
        }

        // Masked with the wanted channels, not just those the shader reads, so the channels filled
        // in between have to match across the batch as well.
        const uint32_t available = firstChannels & m_Wanted;
        const ChannelInfo* firstLayout = entry.shared->m_VertexData.GetChannels();
        uint32_t vertexTotal = subMesh.vertexCount;
        uint32_t end = i + 1;
        // The tests below hold each further record to the conditions the first one met, or compare
        // it with the first. A record that fails is not lost: it starts the next pass.
        for (; end < count; ++end)
        {
            Entry next;
            if (!Resolve(end, next))
                break;
            // Stopping at a record of a static batch lets the next pass start a static run with
            // it.
            if ((next.transformType & kMirroredTransform) || next.hasAdditional || next.staticBatchIndex != 0)
                break;
            const SubMesh& nextSubMesh =
                next.shared->m_SubMeshes[ClampSubMeshIndex(next.shared->m_SubMeshes.size(), m_Data.instances[end].subsetIndex)];
            // Equal topology also keeps line strips out, since the first record has passed that
            // test.
            if (nextSubMesh.topology != topology || SubMeshIndices(*next.shared, nextSubMesh) == nullptr)
                break;
            if (nextSubMesh.vertexCount > kMaxDynamicBatchSubMeshVertices ||
                nextSubMesh.vertexCount * m_ChannelCount > kMaxDynamicBatchVertexChannels)
                break;
            const uint32_t addedIndices = nextSubMesh.indexCount + (strip ? 3 : 0);
            // Checked before the totals grow: at 65400 vertices a sub-mesh of 135 still fits,
            // giving 65535, while one of 136 ends the run.
            if (vertexTotal + nextSubMesh.vertexCount > kMaxDynamicBatchVertices ||
                indexTotal + addedIndices > kMaxDynamicBatchIndices)
                break;
            MeshBuffers nextBuffers;
            if (!GetBuffers(next, nextBuffers) || nextBuffers.indexBuffer == nullptr)
                break;
            const ChannelInfo* nextLayout = next.shared->m_VertexData.GetChannels();
            bool sameFormats = true;
            // The whole batch uses the first record's layout, so a wanted colour or texture
            // coordinate channel stored in another format or dimension cannot be mixed in.
            // Channels that are not wanted may differ.
            for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
            {
                if ((m_Wanted & (1u << channel)) && (nextLayout[channel].format != firstLayout[channel].format ||
                                                     nextLayout[channel].dimension != firstLayout[channel].dimension))
                    sameFormats = false;
            }
            const uint32_t nextChannels = next.shared->m_VertexData.GetChannelMask();
            // The wanted channels must match exactly, as one available mask describes the whole
            // batch. With 0x1D wanted and 0x0D in the first mesh, a mesh with 0x1D ends the run,
            // while one with 0x2D may join because bit 5 is not wanted.
            if (!sameFormats || (nextChannels & m_Wanted) != available || !(nextChannels & (1u << kShaderChannelVertex)))
                break;
            vertexTotal += nextSubMesh.vertexCount;
            indexTotal += addedIndices;
        }

        // A run with no vertices or no indices in total is stepped over without a draw. A run of
        // one is drawn singly, from the mesh's own buffers, which spares transforming its
        // vertices.
        if (vertexTotal != 0 && indexTotal != 0)
        {
            if (end - i == 1)
                DrawSingle(i);
            else
                DrawDynamic(i, end, entry, available, topology, vertexTotal, indexTotal);
        }
        i = end;
    }
}

/// Fills ranges (on the stack when few) and calls draw with them.
template<class FillRange, class Draw>
void WithRanges(uint32_t count, FillRange fill, Draw draw)
{
    // If a range took 32 bytes, 1984 / 32 = 62 of them would fit here. The heap array gets its
    // elements only for a larger count, and both arrays end with this call, so draw must not keep
    // the pointer.
    alignas(16) DrawBuffersRange stackRanges[kStackRangeCount];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    if (count > kStackRangeCount)
    {
        heapRanges.resize_uninitialized(count);
        ranges = heapRanges.data();
    }
    // Calls fill once per index, in rising order and before draw, so a caller may gather totals
    // inside fill.
    for (uint32_t i = 0; i < count; ++i)
        ranges[i] = fill(i);
    draw(ranges);
}
}

void RenderMultipleMeshes(const RenderMultipleMeshData& data, const ChannelAssigns& channels, bool shared)
{
    MultipleMeshRenderer(nullptr, data, channels, shared).Run();
}

void RenderMultipleMeshes(const RenderNodeQueue& queue, const RenderMultipleMeshData& data,
                          const ChannelAssigns& channels, bool shared)
{
    MultipleMeshRenderer(&queue, data, channels, shared).Run();
}

void RenderStaticBatchDrawRanges(Mesh& mesh, const MeshBuffers& buffers, const BatchInstanceData* instances,
                                 uint32_t count, const ChannelAssigns& channels)
{
    // Has to come before instances[0] is read, and clamping a sub-mesh index needs at least one
    // sub-mesh.
    if (count == 0 || mesh.GetSubMeshCount() == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // The combined vertices are in world space already.
    device.SetWorldMatrixAndType(instances[0].xform, kNoScaleTransform);
    const bool tessellation = IsTessellationActive(device);
    // Both totals grow inside the fill callback, which captures them by reference, so they are
    // complete only once WithRanges has returned. That is why the statistics are added last.
    uint32_t primitives = 0, vertices = 0;
    WithRanges(
        count,
        [&](uint32_t i) {
            const DrawBuffersRange range =
                mesh.GetSubMeshDrawBuffersRange((int)ClampSubMeshIndex(mesh.GetSubMeshCount(), instances[i].subsetIndex),
                                                tessellation);
            primitives += GetPrimitiveCount(range.topology, range.indexCount);
            vertices += range.vertexCount;
            return range;
        },
        [&](const DrawBuffersRange* ranges) {
            device.DrawBuffers(buffers.indexBuffer, buffers.vertexBuffers, buffers.vertexBufferCount, ranges,
                               (int)count, buffers.vertexDecl, channels);
        });
    device.AddStaticBatchStats((int)primitives, (int)vertices, (int)count);
}

// Counterpart for the queue form: it takes the matrix from the node and the ranges from the shared
// data, needs no Mesh, and adds no statistics of its own.
void RenderStaticBatchCmdDrawRanges(const RenderNodeQueue& queue, uint32_t nodeIndex, const MeshRenderingData&,
                                    const SharedMeshData& sharedData, const MeshBuffers& buffers,
                                    const BatchInstanceData* instances, uint32_t count, const ChannelAssigns& channels)
{
    if (count == 0 || sharedData.m_SubMeshes.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    // The node index is not checked here. DrawStatic passes that of a record whose index Resolve
    // has already tested against the node count.
    device.SetWorldMatrixAndType(queue.GetNode(nodeIndex).worldMatrix, kNoScaleTransform);
    const bool tessellation = IsTessellationActive(device);
    WithRanges(
        count,
        [&](uint32_t i) {
            return GetSubMeshDrawRange(sharedData.m_SubMeshes[ClampSubMeshIndex(sharedData.m_SubMeshes.size(), instances[i].subsetIndex)],
                                tessellation);
        },
        [&](const DrawBuffersRange* ranges) {
            device.DrawBuffers(buffers.indexBuffer, buffers.vertexBuffers, buffers.vertexBufferCount, ranges,
                               (int)count, buffers.vertexDecl, channels);
        });
}

// Fills a description of the vertex data without copying the vertices: out.data points at the
// payload's own bytes, so out may be used only while that payload lives. The unnamed last argument
// has no effect.
void GetVertexBufferData(const SharedMeshData& data, VertexBufferData& out, int)
{
    const VertexData& vertices = data.m_VertexData;
    // Clearing first also sets streamCount to 0, which remains when no stream holds a channel.
    std::memset(&out, 0, sizeof(out));
    std::memcpy(out.channels.channels, vertices.GetChannels(), sizeof(out.channels.channels));
    out.data = vertices.GetDataPtr();
    out.vertexCount = vertices.GetVertexCount();
    out.size = vertices.GetDataSize();
    out.channelMask = vertices.GetChannelMask();
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        out.streamOffsets[stream] = vertices.GetStream(stream).offset;
        out.streamStrides[stream] = vertices.GetStream(stream).stride;
        // Ends as the index of the last stream in use plus one, so gaps are counted: streams 0 and
        // 2 in use give 3.
        if (vertices.GetStream(stream).channelMask != 0)
            out.streamCount = (uint32_t)stream + 1;
    }
    // The single stride is that of stream 0, even when further streams are in use; their strides
    // are in streamStrides.
    out.stride = out.streamStrides[0];
}
