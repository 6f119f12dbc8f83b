/*
 * Keeps the state that skinning works from: the cached mesh, the bones or the animator binding
 * that replaces them, blend-shape weights, local bounds and device resources. Loading, property
 * setters and messages all end in a few refresh methods, chiefly UpdateCachedMesh,
 * ClearCachedAnimatorBinding and UpdateVisibleSkinnedMeshQueue. The last one maintains
 * gActiveSkinnedMeshes, the shared list that the per-frame skinning pass walks. A pending matrix
 * job reads the cached bone indices through a raw pointer, so its fence has to be completed before
 * they are changed or freed.
 */
#include "Runtime/Meshes/SkinnedMeshRenderer.h"

#include "Runtime/Serialize/TransferFunctions/AABBTransfer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Core/Strings/Format.h"

SkinnedMeshRenderer::SkinnedMeshList gActiveSkinnedMeshes;

namespace
{
// A weight must exceed this to extend the range of weights handed to skinning.
const float kValidWeightEpsilon = 0.0001f;

// The receiver is read as an Object pointer first and then cast down, since a void pointer may
// only be cast back to the type it was made from.
SkinnedMeshRenderer* AsSkinned(void* receiver)
{
    return static_cast<SkinnedMeshRenderer*>(static_cast<Object*>(receiver));
}

void OnBecameVisible(void* receiver, int, MessageData&) { AsSkinned(receiver)->BecameVisible(); }
void OnBecameInvisible(void* receiver, int, MessageData&) { AsSkinned(receiver)->BecameInvisible(); }
void OnDidDeleteMesh(void* receiver, int, MessageData&) { AsSkinned(receiver)->DidDeleteMesh(); }
void OnDidModifyMesh(void* receiver, int, MessageData&) { AsSkinned(receiver)->DidModifyMesh(); }
}

// The blend-shape animation binding registers itself with the animation module.
void InitializeBlendShapeAnimationBindingInterface();
void CleanupBlendShapeAnimationBindingInterface();

// Both list nodes are given this renderer, which is how a walk over a list gets from node to
// renderer. m_DirtyAABB starts true, so the first transform update computes the bounds unless
// SetLocalAABB supplies them earlier.
SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererSkinnedMesh, label, mode)
    , m_GeometryJobFence(0)
    , m_CachedMesh(nullptr)
    , m_Bones(MemLabel(label))
    , m_CachedBoneIndices(MemLabel(label))
    , m_CachedRootBoneIndex(0)
    , m_CachedAnimator(nullptr)
    , m_CachedBlendShapeCount(0)
    , m_BlendShapeWeights(MemLabel(label))
    , m_AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
    , m_Quality(0)
    , m_UpdateWhenOffscreen(false)
    , m_DirtyAABB(true)
    , m_Visible(false)
    , m_SkinnedVertexBuffer(nullptr)
    , m_SkinnedVertices(MemLabel(label))
    , m_ChannelMask(0)
    , m_NeedsSkinning(false)
    , m_Cloth(nullptr)
    , m_GPUSkinPoseBuffer(nullptr)
    , m_MeshNode(this)
    , m_ActiveNode(this)
{
}

namespace
{
// What a device reset asks of every renderer (RecreateSkinnedMeshResources).
void UnloadSkinnedMeshFromGfxDevice(Object& renderer)
{
    // The downcast is unchecked and relies on the callback being handed skinned mesh renderers
    // only.
    static_cast<SkinnedMeshRenderer&>(renderer).UnloadFromGfxDevice();
}
void ReloadSkinnedMeshToGfxDevice(Object& renderer)
{
    static_cast<SkinnedMeshRenderer&>(renderer).ReloadToGfxDevice();
}
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    ClearCachedAnimatorBinding();
    // Checked again here because ClearCachedAnimatorBinding returns early when no animator is
    // bound and then leaves the fence as it is.
    if (!m_SkinMatricesFence.IsEmpty())
        CompleteFenceInternal(m_SkinMatricesFence);
    m_MeshNode.RemoveFromList();
    m_ActiveNode.RemoveFromList();
}

// Connects the class to the message system, the serializer and the device reset. The reset
// callbacks registered last are taken back first in CleanupClass.
void SkinnedMeshRenderer::InitializeClass()
{
    const int classID = ClassTraits_SkinnedMeshRenderer::kClassID;
    Orvel::GameObject::RegisterMessageHandler(classID, kBecameVisible, &OnBecameVisible, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kBecameInvisible, &OnBecameInvisible, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidDeleteMesh, &OnDidDeleteMesh, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidModifyMesh, &OnDidModifyMesh, 0);
    // Data saved with the field name m_LodMesh is read into m_Mesh.
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    InitializeBlendShapeAnimationBindingInterface();
    SetSkinnedMeshResourcesCallbacks(&UnloadSkinnedMeshFromGfxDevice, &ReloadSkinnedMeshToGfxDevice);
}

void SkinnedMeshRenderer::CleanupClass()
{
    SetSkinnedMeshResourcesCallbacks(nullptr, nullptr);
    CleanupBlendShapeAnimationBindingInterface();
}

// The order of these calls and the places of Align shape the serialized data, so moving, adding or
// dropping one changes how existing data is read. The Align calls follow bools and an array, whose
// sizes may end off a boundary.
template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", (TransferMetaFlags)2048);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", (TransferMetaFlags)2048);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", (TransferMetaFlags)1);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", (TransferMetaFlags)1);
    transfer.Align();
}

// Loading writes m_Mesh directly, without SetMesh, so everything derived from it is rebuilt here:
// the cached pointer, the blend-shape count and the mesh's user list entry. The pose buffer is
// created only if there is a device and none exists yet.
void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_GPUSkinPoseBuffer == nullptr && IsGfxDevice())
        m_GPUSkinPoseBuffer = GetGfxDevice().CreateGPUSkinPoseBuffer();
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
    UpdateVisibleSkinnedMeshQueue(IsActive());
    TransformChanged(43);
}

// Device resources are released here, as the destructor does not touch them. The animator binding
// goes first, which also waits for its matrix job.
void SkinnedMeshRenderer::MainThreadCleanup()
{
    ClearCachedAnimatorBinding();
    m_MeshNode.RemoveFromList();
    m_ActiveNode.RemoveFromList();
    UnloadFromGfxDevice();
    Super::MainThreadCleanup();
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SkinnedMeshRenderer::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // The node is taken out directly, without a look at the visibility flag, so an inactive
    // renderer is not skinned in the frame pass. The dropped animator binding is made again when
    // skinning next needs it.
    m_ActiveNode.RemoveFromList();
    ClearCachedAnimatorBinding();
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    const bool active = IsActive();
    // Only bounds that follow bones or another transform need the manager state and a transform
    // change on each update; otherwise the renderer's own transform changes are enough.
    if (m_Enabled && active && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        UpdateManagerState(true);
        TransformChanged(11);
    }
    UpdateVisibleSkinnedMeshQueue(active);
    Super::UpdateRenderer();
}

// ---------------------------------------------------------------------------
// Mesh and bones

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh.GetInstanceID() != 0 ? static_cast<Mesh*>(m_Mesh) : nullptr;
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = GetMesh();
    // The work in this block depends on the mesh pointer changing: new bounds, a new entry in the
    // mesh's user list and fresh cloth data.
    if (mesh != m_CachedMesh)
    {
        m_CachedMesh = mesh;
        BoundsChanged();
        m_TransformDirty = true;
        // The node leaves the former mesh's list before it joins the new one, so that it is a user
        // of one mesh at a time. With no new mesh it stays unlinked.
        m_MeshNode.RemoveFromList();
        if (mesh != nullptr)
            mesh->AddObjectUser(m_MeshNode);
        if (m_Cloth != nullptr)
            UpdateClothData();
    }
    // Refreshed even when the pointer is unchanged, since the same mesh object may hold other
    // blend shapes or bones by now. The animator binding is derived from the mesh's bone name
    // hashes and is dropped for the same reason.
    m_CachedBlendShapeCount = mesh != nullptr ? (uint32_t)mesh->GetBlendShapeData().channels.size() : 0u;
    ClearCachedAnimatorBinding();
}

void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform> >& bones)
{
    // Assigning the list to itself would read from the storage being overwritten, so that case is
    // skipped.
    if (&bones != &m_Bones)
        m_Bones.assign(bones.begin(), bones.end());
    // A non-empty list takes the place of animator-driven bones, so the binding is dropped. An
    // empty list leaves the binding as it is.
    if (!m_Bones.empty())
        ClearCachedAnimatorBinding();
}

void SkinnedMeshRenderer::Setup(Mesh* mesh, const dynamic_array<PPtr<Transform> >& bones)
{
    if (&bones != &m_Bones)
        m_Bones.assign(bones.begin(), bones.end());
    m_Mesh = PPtr<Mesh>(mesh);
    // This also clears the animator binding, so unlike SetBones nothing more is needed when the
    // bone list is empty.
    UpdateCachedMesh();
}

Transform& SkinnedMeshRenderer::GetActualRootBone()
{
    // An ID of 0 means no root bone was set and skips the lookup. A nonzero ID that resolves to
    // null falls back to the renderer's own transform as well.
    Transform* root = m_RootBone.GetInstanceID() != 0 ? static_cast<Transform*>(m_RootBone) : nullptr;
    return root != nullptr ? *root : GetTransform();
}

Transform& SkinnedMeshRenderer::GetActualRootBoneFromAnyThread()
{
    return GetActualRootBone();
}

int SkinnedMeshRenderer::GetBindposeCount() const
{
    return m_CachedMesh != nullptr ? (int)m_CachedMesh->GetSharedData().m_BindPose.size() : 0;
}

// A quality of 0 defers to the quality settings, and 4 is used when there are none. The result is
// not limited to the counts skinning supports; callers pass it through SanitizedBonesPerVertex.
int SkinnedMeshRenderer::GetBonesPerVertexCount() const
{
    if (m_Quality != 0)
        return m_Quality;
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().blendWeights : 4;
}

void SkinnedMeshRenderer::ClearCachedAnimatorBinding()
{
    if (m_CachedAnimator == nullptr)
        return;
    // The callback is removed while the animator pointer is still held. The fence is completed
    // before the indices are freed, because the matrix task holds their raw address.
    m_CachedAnimator->RemoveEvent(&AnimatorModifiedCallback, this);
    if (!m_SkinMatricesFence.IsEmpty())
        CompleteFenceInternal(m_SkinMatricesFence);
    m_CachedBoneIndices.clear_dealloc();
    m_CachedRootBoneIndex = 0;
    m_CachedAnimator = nullptr;
}

// ---------------------------------------------------------------------------
// Blend-shape weights

float SkinnedMeshRenderer::GetBlendShapeWeight(unsigned index) const
{
    // The array and the mesh's channel count can differ, for instance after a change of mesh, so
    // an index must lie below both. Anything else reads as 0.
    const size_t count = std::min<size_t>(m_BlendShapeWeights.size(), m_CachedBlendShapeCount);
    return index < count ? m_BlendShapeWeights[index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(unsigned index, float weight)
{
    if (index >= m_CachedBlendShapeCount)
    {
        ErrorString(Format("Array index (%d) is out of bounds (size=%d)", (int)index, (int)m_CachedBlendShapeCount));
        return;
    }
    // The array grows straight to the full channel count: with 5 channels, 2 stored weights and
    // index 3, it becomes 5 long and entries 2 and 4 are 0.
    if (index >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize_initialized(m_CachedBlendShapeCount, 0.0f);
    m_BlendShapeWeights[index] = weight;
}

int SkinnedMeshRenderer::GetValidBlendShapeWeightCount() const
{
    // Scans from the end, so zeros between used weights stay inside the range: weights 30, 0, 50,
    // 0 on four channels give 3. Skinning copies that many weights from the start of the array.
    const size_t count = std::min<size_t>(m_BlendShapeWeights.size(), m_CachedBlendShapeCount);
    for (size_t i = count; i > 0; --i)
        if (m_BlendShapeWeights[i - 1] > kValidWeightEpsilon)
            return (int)i;
    return 0;
}

// ---------------------------------------------------------------------------
// Bounds, visibility and the active list

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    // The manager state and the bounds both depend on this flag, so both are refreshed at once.
    UpdateManagerState(IsActive());
    BoundsChanged();
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& bounds)
{
    m_AABB = bounds;
    m_DirtyAABB = false;
}

void SkinnedMeshRenderer::BecameVisible()
{
    m_Visible = true;
    // Bounds that follow the bones or a separate root may be out of date after a time unseen, so
    // the transform information is marked for an update.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        m_TransformDirty = true;
    UpdateVisibleSkinnedMeshQueue(IsActive());
    // Makes the next draw skin at once if the frame pass has not prepared this renderer by then;
    // preparing a pass clears the flag.
    m_NeedsSkinning = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_Visible = false;
    UpdateVisibleSkinnedMeshQueue(IsActive());
}

void SkinnedMeshRenderer::UpdateVisibleSkinnedMeshQueue(bool active)
{
    const bool wanted = m_Visible && m_Enabled && active;
    // Comparing with the present membership makes repeated calls harmless: a listed renderer is
    // not added twice and keeps its place in the order.
    if (wanted == m_ActiveNode.IsInList())
        return;
    if (wanted)
        gActiveSkinnedMeshes.push_back(m_ActiveNode);
    else
        m_ActiveNode.RemoveFromList();
}

// ---------------------------------------------------------------------------
// Device resources and mesh messages

void SkinnedMeshRenderer::UnloadFromGfxDevice()
{
    // Without a device there is nothing to hand the resources back to, so the pointers and the
    // fence are only forgotten.
    if (!IsGfxDevice())
    {
        m_SkinnedVertexBuffer = nullptr;
        m_GPUSkinPoseBuffer = nullptr;
        m_GeometryJobFence = 0;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The geometry job writes into the skinned vertex buffer, so its fence is dealt with before
    // that buffer is deleted.
    if (m_GeometryJobFence != 0)
    {
        device.PutGeometryJobFence(m_GeometryJobFence);
        m_GeometryJobFence = 0;
    }
    if (m_SkinnedVertexBuffer != nullptr)
        device.DeleteBuffer(m_SkinnedVertexBuffer);
    if (m_GPUSkinPoseBuffer != nullptr)
        device.DeleteGPUSkinPoseBuffer(m_GPUSkinPoseBuffer);
    m_SkinnedVertexBuffer = nullptr;
    m_GPUSkinPoseBuffer = nullptr;
}

void SkinnedMeshRenderer::ReloadToGfxDevice()
{
    // Only the pose buffer is created again. The skinned vertex buffer is made on demand when a
    // pass is prepared.
    if (m_GPUSkinPoseBuffer == nullptr && IsGfxDevice())
        m_GPUSkinPoseBuffer = GetGfxDevice().CreateGPUSkinPoseBuffer();
}

void SkinnedMeshRenderer::DidDeleteMesh()
{
    // The raw pointer would dangle once the mesh is gone. With a null mesh and a count of 0,
    // preparation gives no record and weight reads give 0.
    m_CachedMesh = nullptr;
    m_CachedBlendShapeCount = 0;
}

IMPLEMENT_OBJECT_CLASS(SkinnedMeshRenderer, SkinnedMeshRenderer)
IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)
