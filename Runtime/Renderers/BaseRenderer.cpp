/*
 * Hands out a renderer's cached placement and bounds, and flattens a renderer into one node of a
 * render queue. The getters go through RefreshIfDirty, which calls the derived class's
 * UpdateTransformInfo when a dirty flag is set. FlattenToRenderQueue gets the placement the same
 * way, copies the settings into the node, then reserves room for material records and subset
 * indices in the queue and stores their offsets in the node. The probe lookup is a single function
 * pointer shared by all renderers, and it may be null.
 */
#include "Runtime/Renderers/BaseRenderer.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"

namespace
{
FindProbeFromAnchorFunc* s_FindProbeFromAnchor = nullptr;
}

void SetFindProbeFromAnchorFunc(FindProbeFromAnchorFunc* function)
{
    s_FindProbeFromAnchor = function;
}

FindProbeFromAnchorFunc* GetFindProbeFromAnchorFunc()
{
    return s_FindProbeFromAnchor;
}

// Both dirty flags start set, so the first read of placement or bounds calls UpdateTransformInfo.
// The sorting key 0x80008000 stands for layer value 0 and order 0, each stored with 0x8000 added.
BaseRenderer::BaseRenderer(RendererType type)
    : m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f)
    , m_LightmapTilingOffsetDynamic(1.0f, 1.0f, 0.0f, 0.0f)
    , m_LightmapIndex(kNoLightmap)
    , m_LightmapIndexDynamic(kNoLightmap)
    , m_RendererType((uint8_t)type)
    , m_CastShadows(1)
    , m_ReceiveShadows(1)
    , m_IsVisibleInScene(false)
    , m_ReflectionProbeUsage(0)
    , m_CustomProperties(nullptr)
    , m_UseLightProbes(0)
    , m_LightProbeIndex(-1)
    , m_SortingKey(0x80008000u)
    , m_TransformDirty(true)
    , m_BoundsDirty(true)
{
}

int BaseRenderer::AddAsRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag)
{
    return FlattenToRenderQueue(queue, *this, callerValue1, callerValue2, tag);
}

void BaseRenderer::RenderMultiple(const RenderMultipleMeshData&, const ChannelAssigns&)
{
}

void BaseRenderer::RefreshIfDirty()
{
    // One update serves both flags: a change of bounds alone also recomputes the placement, and
    // afterwards both are cleared together.
    if (!m_TransformDirty && !m_BoundsDirty)
        return;
    UpdateTransformInfo();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void BaseRenderer::GetWorldAABB(AABB& result)
{
    RefreshIfDirty();
    result = m_TransformInfo.worldAABB;
}

void BaseRenderer::GetLocalAABB(AABB& result)
{
    RefreshIfDirty();
    result = m_TransformInfo.localAABB;
}

// Returns a reference to the cache itself, so a later refresh changes what the caller sees; the
// AABB getters copy instead.
const TransformInfo& BaseRenderer::GetTransformInfo()
{
    RefreshIfDirty();
    return m_TransformInfo;
}

int BaseRenderer::GetLightmapIndexInt(LightmapType type) const
{
    const uint16_t index = type == kStaticLightmap ? m_LightmapIndex : m_LightmapIndexDynamic;
    return index == kNoLightmap ? -1 : (int)index;
}

void BaseRenderer::SetLightmapIndexIntNoDirty(int index, LightmapType type)
{
    uint16_t& stored = type == kStaticLightmap ? m_LightmapIndex : m_LightmapIndexDynamic;
    if (index == -1)
    {
        stored = kNoLightmap;
        return;
    }
    // The unsigned cast lets one comparison catch both ends: -2 becomes 4294967294 and is refused
    // like 65536. The value 65535 passes, but equals kNoLightmap and so reads back as -1.
    if ((unsigned)index >= 65536u)
    {
        ErrorString(Format("Lightmap index must be less than %d", (int)kNoLightmap));
        stored = kNoLightmap;
        return;
    }
    stored = (uint16_t)index;
}

void BaseRenderer::SetLightmapSTNoDirty(const Vector4f& scaleOffset, LightmapType type)
{
    (type == kStaticLightmap ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic) = scaleOffset;
}

int BaseRenderer::FlattenToRenderQueue(RenderNodeQueue& queue, BaseRenderer& renderer, int callerValue1,
                                       int callerValue2, int tag)
{
    const uint32_t nodeIndex = queue.AddNode();
    // Refreshes the cache if it is dirty before anything is copied, so the node gets current
    // matrices and bounds.
    const TransformInfo& info = renderer.GetTransformInfo();

    const int materialCount = renderer.GetMaterialCount();
    {
        RenderNodeQueue::Node& node = queue.GetNode(nodeIndex);
        node.callerValue1 = callerValue1;
        node.callerValue2 = callerValue2;
        node.rendererType = renderer.m_RendererType;
        node.renderer = &renderer;
        node.materialCount = materialCount;
        node.worldMatrix = info.worldMatrix;
        node.transformType = info.transformType;
        node.lightmapST[kStaticLightmap] = renderer.m_LightmapTilingOffset;
        node.lightmapST[kDynamicLightmap] = renderer.m_LightmapTilingOffsetDynamic;
        node.lightmapIndex[kStaticLightmap] = renderer.m_LightmapIndex;
        node.lightmapIndex[kDynamicLightmap] = renderer.m_LightmapIndexDynamic;
        node.reflectionProbeUsage = renderer.m_ReflectionProbeUsage;
        node.worldAABB = info.worldAABB;
        node.customPropertiesHash = renderer.m_CustomProperties != nullptr ? renderer.m_CustomProperties->GetHash() : 0;
        node.meshSmallID = 0;
        node.staticBatchIndex = 0;

        uint64_t probeID;
        int32_t probeIndex;
        Transform* anchor = renderer.m_ProbeAnchor;
        // The lookup gets the world bounds just stored in the node. The two outputs are read only
        // when it returns true; otherwise the node gets all bits set and -1, the values for no
        // anchor probe.
        if (s_FindProbeFromAnchor != nullptr && s_FindProbeFromAnchor(anchor, node.worldAABB, probeID, probeIndex))
        {
            node.anchorProbeID = probeID;
            node.anchorProbeIndex = probeIndex;
        }
        else
        {
            node.anchorProbeID = ~(uint64_t)0;
            node.anchorProbeIndex = -1;
        }

        uint8_t flags = 0;
        if (renderer.AllowsBatching())
            flags |= RenderNodeQueue::kNodeAllowsBatching;
        // Only mode 2 sets this flag; modes 0, 1 and 3 leave it clear and look the same in the
        // node.
        if (renderer.m_CastShadows == 2)
            flags |= RenderNodeQueue::kNodeCastShadowsMode2;
        if (renderer.m_ReceiveShadows != 0)
            flags |= RenderNodeQueue::kNodeReceiveShadows;
        node.flags = flags;
        node.nodeKind = 0;
    }

    // The byte buffer may move while reserving: the node is looked up again after.
    const size_t count = materialCount > 0 ? (size_t)materialCount : 0;
    // Both blocks are reserved before either pointer is taken, because the second reservation may
    // move the buffer and leave a pointer into the first block dangling. Offsets stay valid across
    // such a move.
    const uint32_t materialsOffset = queue.ReserveBytes(sizeof(RenderNodeQueue::MaterialRecord) * count);
    const uint32_t subsetOffset = queue.ReserveBytes(sizeof(uint32_t) * count);
    RenderNodeQueue::MaterialRecord* materials = queue.GetData<RenderNodeQueue::MaterialRecord>(materialsOffset);
    uint32_t* subsets = queue.GetData<uint32_t>(subsetOffset);
    for (size_t i = 0; i < count; ++i)
    {
        Orvel::Material* material = renderer.GetMaterial((int)i);
        if (material != nullptr)
        {
            materials[i].sharedData = material->AcquireSharedMaterialData();
            materials[i].overrideTag = material->GetOverrideTag(tag);
        }
        else
        {
            // An empty material slot still gets a filled record, with the default material's data
            // and override tag -1, so record i keeps matching subset index i.
            materials[i].sharedData = Orvel::Material::GetDefault()->AcquireSharedMaterialData();
            materials[i].overrideTag = -1;
        }
        subsets[i] = (uint32_t)renderer.GetSubsetIndex((int)i);
    }

    RenderNodeQueue::Node& node = queue.GetNode(nodeIndex);
    node.materialsOffset = materialsOffset;
    node.subsetIndicesOffset = subsetOffset;
    node.customDataOffset = -1;
    node.drawCallback = nullptr;
    node.drawSeveralCallback = nullptr;
    node.cleanupCallback = nullptr;
    if (ShaderPropertySheet* sheet = renderer.m_CustomProperties)
    {
        node.customPropertiesHash = sheet->GetHash();
        // The node takes its own reference, so the sheet outlives a release by the renderer. The
        // raised count also makes IntermediateRenderer::UnshareProperties copy the sheet instead
        // of writing to the one that is queued.
        sheet->AddRef();
        node.customProperties = sheet;
    }
    else
    {
        node.customProperties = nullptr;
    }
    return (int)nodeIndex;
}
