/*
 * Draws individual terrain trees in three forms: mesh trees with their own materials, LOD-group
 * trees borrowing a mesh renderer's data, and billboards. A shared base keeps transform and bounds
 * and can queue a mesh as a render node. Construction captures the tree's fixed data, an update
 * step then sets shadows or wind, and the draw calls read the result. Drawing applies the custom
 * property sheet before the geometry, so updates must precede it. Owner, materials and mesh are
 * held by pointer or reference and must outlive the renderer.
 */
#include "Runtime/Terrain/TreeIntermediateRenderer.h"

#include <cmath>

#include "Runtime/Core/Allocator/ForwardLinearAllocator.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/ObjectMatrix.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Trees/BillboardAsset.h"
#include "Runtime/TreeShading/BillboardBatchManager.h"

namespace
{
// Fits RenderMultipleMeshes to the three-parameter node callback by fixing its last flag to false,
// the value LegacyTreeInstanceRenderer::RenderMultiple also passes.
void DrawSeveralTreeMeshNodes(const RenderNodeQueue& queue, const RenderMultipleMeshData& data,
                              const ChannelAssigns& channels)
{
    RenderMultipleMeshes(queue, data, channels, false);
}
}

// Starts null and operator new uses it unchecked, so it must be set before the first renderer is
// created with new.
ForwardLinearAllocator* TreeIntermediateRenderer::s_Allocator = nullptr;

TreeIntermediateRenderer::TreeIntermediateRenderer(int kind_, TreeRenderer& owner_, int instanceIndex_, Mesh* mesh_)
    : kind(kind_), owner(owner_), instanceIndex(instanceIndex_), mesh(mesh_)
{
}

void* TreeIntermediateRenderer::operator new(size_t size)
{
    return s_Allocator->allocate(size, 4);
}

int TreeIntermediateRenderer::GetLayer() const
{
    // A negative layer from the owner falls back to 0: -1 gives 0, while 8 stays 8.
    const int layer = owner.GetLayer();
    return layer < 0 ? 0 : layer;
}

AABB TreeIntermediateRenderer::UpdateTransform(const Matrix4x4f& matrix, const AABB& localBounds)
{
    // Matrix, transform type and both boxes are written together because the type and the world
    // box derive from the matrix; changing one alone would leave stale bounds.
    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.transformType = (uint32_t)ComputeTransformType(matrix, Vector3f::epsilon);
    m_TransformInfo.localAABB = localBounds;
    TransformAABB(localBounds, matrix, m_TransformInfo.worldAABB);
    return m_TransformInfo.worldAABB;
}

int TreeIntermediateRenderer::AddMeshRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag)
{
    // Leaving before anything is queued means a tree without a mesh never produces a half-filled
    // node; callers must expect -1.
    if (mesh == nullptr)
        return -1;
    const int index = BaseRenderer::FlattenToRenderQueue(queue, *this, callerValue1, callerValue2, tag);
    // The mesh data lives in the queue's own storage, and the node records its offset rather than
    // a pointer.
    const uint32_t offset = queue.ReserveBytes(sizeof(MeshRenderingData));
    RenderNodeQueue::Node& node = queue.GetNode((uint32_t)index);
    node.meshSmallID = mesh->GetMeshID();
    node.customDataOffset = (int32_t)offset;
    queue.GetData<MeshRenderingData>(offset)->Init(*mesh, nullptr, mesh->GetInstanceID(), nullptr);
    node.drawCallback = &DrawUtil::DrawMeshRawFromNodeQueue;
    node.drawSeveralCallback = &DrawSeveralTreeMeshNodes;
    // Paired with the MeshRenderingData initialised above: whoever changes what the node carries
    // must keep the draw and cleanup callbacks matching it.
    node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
    return index;
}

// ---------------------------------------------------------------------------
// Mesh trees

LegacyTreeInstanceRenderer::LegacyTreeInstanceRenderer(TreeRenderer& owner_, int instanceIndex_, Mesh* mesh_,
                                                       const dynamic_array<Orvel::Material*>* materials_,
                                                       const Matrix4x4f& matrix, const AABB& localBounds)
    : TreeIntermediateRenderer(kLegacy, owner_, instanceIndex_, mesh_), materials(materials_)
{
    // The material reference stays empty because materials are served through GetMaterial from the
    // borrowed array. Shadows start switched on until Update says otherwise.
    Initialize(matrix, localBounds, PPtr<Orvel::Material>(), 0, kShadowCastingOn, true);
    // The owner writes the per-tree values into the own sheet each frame.
    SetCustomProperties(GetWritableSharedProperties());
}

void LegacyTreeInstanceRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (mesh == nullptr)
        return;
    // The sheet is handed over as a copy because the owner rewrites it each frame; the other two
    // renderers pass theirs as shared.
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderPropertiesCopied(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *mesh, subsetIndex, mesh->GetInstanceID(), nullptr);
}

void LegacyTreeInstanceRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    // False because every tree has its own sheet, so one tree's values must not stand for the
    // whole group.
    RenderMultipleMeshes(data, channels, false);
}

int LegacyTreeInstanceRenderer::GetMaterialCount() const
{
    // A missing list counts as zero materials, which keeps a loop bounded by this count away from
    // the dereference in GetMaterial.
    return materials != nullptr ? (int)materials->size() : 0;
}

PPtr<Orvel::Material> LegacyTreeInstanceRenderer::GetMaterial(int index) const
{
    // The list must exist and index must be below GetMaterialCount(); neither is checked here. A
    // null entry yields a reference with instance ID 0.
    Orvel::Material* material = (*materials)[(size_t)index];
    PPtr<Orvel::Material> reference;
    reference.SetInstanceID(material != nullptr ? material->GetInstanceID() : 0);
    return reference;
}

void LegacyTreeInstanceRenderer::Update(bool fullyFadedIn)
{
    // A tree that is still fading neither casts nor receives shadows; both switch on together once
    // the fade is complete.
    SetShadowCastingMode(fullyFadedIn ? kShadowCastingOn : kShadowCastingOff);
    SetReceiveShadows(fullyFadedIn);
}

// ---------------------------------------------------------------------------
// LOD-group trees

LODTreeInstanceRenderer::LODTreeInstanceRenderer(TreeRenderer& owner_, int instanceIndex_, MeshRenderer& source,
                                                 const Matrix4x4f& matrix, int windDataIndex_)
    : TreeIntermediateRenderer(kLODMesh, owner_, instanceIndex_, nullptr),
      materials(&source.GetMaterialArray()),
      windDataIndex(windDataIndex_),
      windActive(false),
      windDisabled(false)
{
    SetReflectionProbeUsage(source.GetReflectionProbeUsage());
    SetLightProbeUsage(source.GetLightProbeUsage());
    // The mesh must be found before Initialize, which needs its bounds. Without a filter or mesh
    // the box is a point at the origin and Render draws nothing.
    MeshFilter* filter = source.GetGameObject().QueryComponent<MeshFilter>();
    mesh = filter != nullptr ? (Mesh*)filter->GetSharedMesh() : nullptr;
    AABB localBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    if (mesh != nullptr)
        localBounds = mesh->GetLocalAABB();
    Initialize(matrix, localBounds, PPtr<Orvel::Material>(), 0, (ShadowCastingMode)source.GetShadowCastingMode(),
               source.GetReceiveShadows());
    // Only the first material decides, once, for the whole renderer: with qualities 0 and 3 in
    // slots 0 and 1, wind is disabled. The tests run in this order so that a null material or
    // absent property is never read.
    Orvel::Material* first = materials->empty() ? nullptr : (Orvel::Material*)(*materials)[0];
    windDisabled = first == nullptr || !first->HasProperty(Tree::GetWindQualityPropertyName()) ||
                   first->GetFloat(Tree::GetWindQualityPropertyName()) == 0.0f;
}

void LODTreeInstanceRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderPropertiesShared(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *mesh, subsetIndex, mesh->GetInstanceID(), nullptr);
}

void LODTreeInstanceRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    // The wind sheet is shared by every renderer of the tree.
    RenderMultipleMeshes(data, channels, true);
}

void LODTreeInstanceRenderer::UpdateWind()
{
    // Index -1 asks for the no-wind result. The returned sheet is set in either case, so it
    // replaces the one from the previous update.
    const TreeRenderer::WindQuery wind = owner.ComputeWindProperties(windDisabled ? -1 : windDataIndex, false);
    SetCustomProperties(wind.properties);
    windActive = wind.active;
}

// ---------------------------------------------------------------------------
// Billboards of LOD-group trees

BillboardTreeInstanceRenderer::BillboardTreeInstanceRenderer(TreeRenderer& owner_, int instanceIndex_,
                                                             int windDataIndex_, bool blendLightProbes)
    : TreeIntermediateRenderer(kBillboard, owner_, instanceIndex_, nullptr),
      billboard(nullptr),
      windDataIndex(windDataIndex_),
      width(0.0f),
      height(0.0f),
      rotation(0.0f),
      windTime(0.0f),
      windDisabled(true)
{
    SetLightProbeUsage(blendLightProbes ? 1 : 0);
    // Both indices are used unchecked, so the instance and its prototype must exist in the owner's
    // database.
    const TreeInstance& tree = owner_.GetDatabase()->GetInstances()[(size_t)instanceIndex_];
    const TreeDatabase::Prototype& prototype = owner_.GetDatabase()->GetPrototypes()[(size_t)tree.index];
    // The size is copied once: widthScale 1.5 on a prefab with x scale 2 gives width 3. Later
    // edits to the instance do not reach this renderer.
    width = tree.widthScale * prototype.scale.x;
    height = tree.heightScale * prototype.scale.y;
    rotation = tree.rotation;
}

void BillboardTreeInstanceRenderer::RenderInstance(const ChannelAssigns& channels) const
{
    // No position is passed on, so the object matrix must already be set when this runs. The
    // billboard is null after construction, and nothing is drawn until it is assigned.
    if (billboard == nullptr || billboard->GetSharedData() == nullptr)
        return;
    BillboardBatchManager::Get().DrawSingleBillboard(channels, *billboard->GetSharedData(), width, height, rotation,
                                                     windTime);
}

void BillboardTreeInstanceRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderPropertiesShared(*m_CustomProperties);
    RenderInstance(channels);
}

void BillboardTreeInstanceRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    // Must come first, since the next step reads instances[0].
    if (data.count == 0)
        return;
    const BillboardTreeInstanceRenderer* first =
        static_cast<const BillboardTreeInstanceRenderer*>(data.instances[0].renderer);
    // The first renderer's sheet serves the whole group, so grouped billboards need equivalent
    // properties. The casts also require every instance to be a billboard renderer.
    if (first->m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderPropertiesShared(*first->m_CustomProperties);
    BillboardBatchManager& manager = BillboardBatchManager::Get();
    if (data.allowDynamicBatching)
    {
        // The batch is opened for the full count, though entries without billboard data are
        // skipped: 10 instances with 2 empty ones add 8.
        manager.BeginBatch(data.count);
        for (uint32_t i = 0; i < data.count; ++i)
        {
            const BillboardTreeInstanceRenderer& item =
                *static_cast<const BillboardTreeInstanceRenderer*>(data.instances[i].renderer);
            if (item.billboard == nullptr || item.billboard->GetSharedData() == nullptr)
                continue;
            // Only the position is taken from the matrix; size and rotation come from the values
            // stored at construction.
            manager.AddBatchInstance(*item.billboard->GetSharedData(), data.instances[i].xform.GetPosition(),
                                     item.width, item.height, item.rotation, item.windTime);
        }
        manager.EndBatchAndSubmit(channels);
        return;
    }
    for (uint32_t i = 0; i < data.count; ++i)
    {
        // Each unbatched draw needs its own matrix first. RenderInstance is called instead of
        // Render because the sheet is already applied.
        SetupObjectMatrix(data.instances[i].xform, data.instances[i].transformType);
        static_cast<const BillboardTreeInstanceRenderer*>(data.instances[i].renderer)->RenderInstance(channels);
    }
}

void BillboardTreeInstanceRenderer::UpdateWind()
{
    // The quality is read again on each call, so material changes take effect here, unlike in the
    // LOD mesh renderer. A missing material or property leaves the index at -1.
    Orvel::Material* material = m_Material;
    const int quality = Tree::GetWindQualityPropertyName();
    int index = -1;
    if (material == nullptr || !material->HasProperty(quality))
    {
        windDisabled = true;
    }
    else
    {
        const float value = material->GetFloat(quality);
        // A NaN quality compares unequal to 0: it counts as wind.
        windDisabled = value == 0.0f;
        index = windDisabled ? -1 : windDataIndex;
    }
    const TreeRenderer::WindQuery wind = owner.ComputeWindProperties(index, true);
    SetCustomProperties(wind.properties);
    // The time is kept per renderer and passed with each billboard, so trees drawn under one sheet
    // can still differ in it.
    windTime = wind.time;
}
