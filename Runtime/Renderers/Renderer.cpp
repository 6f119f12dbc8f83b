/*
 * Keeps a renderer's scene entry, transform, bounds, materials and sorting key in step with its
 * game object. Becoming active or visible only queues the renderer on an intrusive list;
 * UpdateAllRenderersInternal later walks that list, and UpdateRenderer enters or leaves the scene
 * and refreshes the scene node. Moves and bounds changes set dirty flags that UpdateTransformInfo
 * acts on. The scene and LOD groups are reached through hook tables, and a scene handle of -1
 * means the renderer is not in the scene. Seldom-used fields sit in a block allocated on first
 * need.
 */
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererAnimationBinding.h"

#include <cmath>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Shaders/Material.h"

// Adding and removing are tested for null before the call, but the node, bounds and dirty hooks
// are called directly once a handle exists, so they must be installed together with addRenderer.
RendererSceneHooks gRendererSceneHooks;
// Both entries are tested for null before use; without indexAndMask a scene node gets index 0 and
// mask 0.
RendererLODGroupHooks gRendererLODGroupHooks;

/// The light-probe flag as stored: a "bool" whose byte is kept exactly as read.
struct LightProbeUsageByte
{
    uint8_t value;
};

template<>
struct SerializeTraits<LightProbeUsageByte>
{
    typedef LightProbeUsageByte value_type;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_bool; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 1; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data.value);
    }
};

namespace
{
// Shared by all renderers that have no usable transform of their own, so moving it would move
// every one of them.
Transform* gIdentityTransform = nullptr;
Orvel::GameObject* gIdentityGameObject = nullptr;

/// Supported-messages bit of OnWillRenderObject.
const int kSupportsWillRenderObject = 0x10;
/// Hide flags of the engine's own hidden objects.
const int kHiddenObjectFlags = 61;

void OnTransformChanged(void* receiver, int, MessageData& data)
{
    // A cast from void* adjusts nothing, so the receiver must be the address of the Renderer
    // itself and not of its BaseRenderer part.
    static_cast<Renderer*>(receiver)->TransformChanged((int)data.data);
}

void OnLayerChanged(void* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->LayerChanged();
}

/// The tag manager, null before the global managers are loaded.
TagManager* GetTagManagerIfLoaded()
{
    return static_cast<TagManager*>(GetManagerPtrFromContext(ManagerContext::kTagManager));
}

/// The sorting value of a layer ID; 0 (the default layer) without a tag manager.
int SortingLayerValue(int id)
{
    TagManager* tags = GetTagManagerIfLoaded();
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(id) : 0;
}

// Takes an object through the creation steps in order: produce, reset, then awake in the
// created-from-code mode.
Object* ProduceForIdentity(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return object;
}
}

// Renderers waiting for the next UpdateAllRenderersInternal. The function-local static is built on
// first use, so it does not depend on the initialisation order of other globals.
Renderer::RendererList& GetRenderersToUpdate()
{
    static Renderer::RendererList list;
    return list;
}

// Holds renderers that were queued while a walk was running; they wait here until a call passes
// takeNextFrameList as true.
Renderer::RendererList& GetNextFrameUpdateRenderers()
{
    static Renderer::RendererList list;
    return list;
}

// Without an animation interface nothing is created and both binding pointers stay as they were.
void InitializeRendererAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    gRendererBinding = ORVEL_NEW(RendererAnimationBinding, kMemAnimation)();
    gMaterialBinding = ORVEL_NEW(RendererMaterialAnimationBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(ClassTraits_Renderer::kClassID, 21, gRendererBinding);
    animation->RegisterIAnimationBinding(ClassTraits_Renderer::kClassID, 22, gMaterialBinding);
}

void CleanupRendererAnimationBindingInterface()
{
    ORVEL_DELETE(gRendererBinding, kMemAnimation);
    ORVEL_DELETE(gMaterialBinding, kMemAnimation);
    gRendererBinding = nullptr;
    gMaterialBinding = nullptr;
}

Renderer::Renderer(RendererType type, MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , BaseRenderer(type)
    , m_SceneHandle(-1)
    , m_LocalBoundsIgnoreTransform(false)
    , m_LocalBoundsMayBeStale(true)
    , m_Enabled(true)
    , m_Visible(true)
    , m_SortingLayerID(0)
    , m_Materials(MemLabel(label))
    , m_SortingOrder(0)
    , m_SortingLayer(0)
    , m_Rare(nullptr)
    , m_RenderersListNode(this)
{
    // The array is aimed at the one-element storage inside the renderer and then shrunk to zero,
    // so a new renderer has no materials yet but already has a slot behind the array.
    m_Materials.assign_external(&m_FirstMaterial, 1);
    m_Materials.resize_uninitialized(0);
    m_ReflectionProbeUsage = 1;
    m_UseLightProbes = 1;
}

Renderer::~Renderer()
{
    ORVEL_DELETE(m_Rare, GetMemoryLabel());
    // Normally deactivation took the renderer out already; the scene must never keep a destroyed renderer.
    if (m_SceneHandle != -1 && gRendererSceneHooks.removeRenderer != nullptr)
    {
        SceneNode& node = gRendererSceneHooks.rendererNode(m_SceneHandle);
        // Cleared before the removal hook runs, because the derived parts of this object are
        // already destroyed and must not be reached through the node. RemoveFromScene is not used
        // here, since it can send messages and events.
        if (node.renderer == static_cast<BaseRenderer*>(this))
            node.renderer = nullptr;
        gRendererSceneHooks.removeRenderer(m_SceneHandle);
    }
    ClearCustomProperties();
    // The list node is a member of the renderer, so leaving it linked would make its neighbours
    // point into freed memory.
    m_RenderersListNode.RemoveFromList();
}

void Renderer::InitializeClass()
{
    const int classID = ClassTraits_Renderer::kClassID;
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformChanged, &OnTransformChanged, 100000);
    Orvel::GameObject::RegisterMessageHandler(classID, kLayerChanged, &OnLayerChanged, 0);
    InitializeRendererAnimationBindingInterface();
}

void Renderer::PostInitializeClass()
{
    // Makes repeated calls harmless; GetIdentityTransform may have run this earlier.
    if (gIdentityTransform != nullptr)
        return;
    gIdentityGameObject = static_cast<Orvel::GameObject*>(ProduceForIdentity(Orvel::GameObject::GetClassIDStatic()));
    gIdentityTransform = static_cast<Transform*>(ProduceForIdentity(ClassTraits_Transform::kClassID));
    gIdentityGameObject->AddComponentInternal(gIdentityTransform);
    gIdentityGameObject->SetHideFlags(kHiddenObjectFlags);
}

void Renderer::CleanupClass()
{
    // The hidden game object goes with every other object when the objects are cleaned up.
    gIdentityGameObject = nullptr;
    gIdentityTransform = nullptr;
    CleanupRendererAnimationBindingInterface();
}

Transform* Renderer::GetIdentityTransform()
{
    // Code that draws before the class set-up (tests) still gets a transform.
    if (gIdentityTransform == nullptr)
        PostInitializeClass();
    // The pointer is valid only until CleanupClass; a call after that builds a new pair of
    // objects.
    return gIdentityTransform;
}

// One function serves reading and writing, so the order of the calls, the names and the Align
// steps together define the stored layout. Changing any of them changes what existing data is read
// as.
template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHiddenFieldFlag);
    transfer.Align();
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Align();
    const TransferMetaFlags lightmapFlags = (TransferMetaFlags)0x800001;
    // The vector's own node carries 0x200000 besides the field's flags.
    const TransferMetaFlags vectorFlags = (TransferMetaFlags)(0x800001 | 0x200000);
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", lightmapFlags);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", lightmapFlags);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", vectorFlags);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", vectorFlags);
    transfer.Transfer(m_Materials, "m_Materials");
    {
        // A renderer without the block stores an empty list and no root.
        RareFields standIn(GetMemoryLabel());
        RareFields& rare = m_Rare != nullptr ? *m_Rare : standIn;
        transfer.Transfer(rare.subsetIndices, "m_SubsetIndices", kHiddenFieldFlag);
        transfer.Transfer(rare.staticBatchRoot, "m_StaticBatchRoot", kHiddenFieldFlag);
        if (&rare == &standIn)
            AdoptRareFields(standIn);
    }
    // Stored as one byte: 1 stays 1, anything else is written as 0; a read keeps the byte as read.
    m_UseLightProbes = m_UseLightProbes == 1 ? 1 : 0;
    LightProbeUsageByte useLightProbes{ (uint8_t)m_UseLightProbes };
    transfer.Transfer(useLightProbes, "m_UseLightProbes");
    if (transfer.IsReading())
        m_UseLightProbes = useLightProbes.value;
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHiddenFieldFlag);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHiddenFieldFlag);
    transfer.Align();
}

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded slots or sub-mesh indices reach the local bounds at the next move at the latest.
    m_LocalBoundsMayBeStale = true;
    // The transfer writes m_Enabled directly, bypassing SetEnabled, so the scene state is worked
    // out again here.
    if ((mode & kDidLoadFromDisk) == 0)
        SetVisible(m_Visible);
    // m_SortingLayer is not serialized; it is a cached value looked up from the stored layer ID.
    if ((mode & (kDidLoadFromDisk | kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)) != 0)
        m_SortingLayer = (int16_t)SortingLayerValue(m_SortingLayerID);
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
    {
        if (!m_RenderersListNode.IsInList())
            PushToUpdateList();
    }
    else
    {
        m_RenderersListNode.RemoveFromList();
    }
    // Runs in every mode, since a transfer may have changed the sorting order even when the layer
    // lookup was skipped.
    SetupSortingOverride();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded data may hold a different number of sub-set indices than materials; this evens them
    // out.
    HealSubsetIndices();
}

void Renderer::SmartReset()
{
    Super::SmartReset();
    // Leaves exactly one slot; if the slot had to be added, it is a null reference.
    SetMaterialCount(1);
}

void Renderer::MainThreadCleanup()
{
    m_RenderersListNode.RemoveFromList();
    // The group has to be told before the pointer is cleared below, as that pointer is the only
    // way to it.
    if (m_Rare != nullptr && m_Rare->lodGroup != nullptr && gRendererLODGroupHooks.forgetRenderer != nullptr)
        gRendererLODGroupHooks.forgetRenderer(*m_Rare->lodGroup, this);
    if (m_Rare != nullptr)
        m_Rare->lodGroup = nullptr;
    Super::MainThreadCleanup();
}

void Renderer::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    RemoveFromScene();
    // Comes after the scene removal so that a push made by an invisibility callback is undone too.
    m_RenderersListNode.RemoveFromList();
}

void Renderer::SupportedMessagesDidChange(int mask)
{
    Super::SupportedMessagesDidChange(mask);
    // Nothing is lost outside the scene: UpdateSceneHandle works out the same flag when the
    // renderer enters.
    if (!IsInScene())
        return;
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    gRendererSceneHooks.rendererNode(m_SceneHandle).needsWillRenderObject =
        gameObject != nullptr && (gameObject->GetSupportedMessages() & kSupportsWillRenderObject) != 0;
}

// Visibility.

void Renderer::RendererBecameVisible()
{
    // Set before the callbacks so they see the new state. The event precedes the message here;
    // RendererBecameInvisible uses the reverse order.
    m_IsVisibleInScene = true;
    InvokeEvent(0);
    if (GetGameObjectPtr() != nullptr)
    {
        MessageData data;
        SendMessageAny(kBecameVisible, data);
    }
}

void Renderer::RendererBecameInvisible()
{
    m_IsVisibleInScene = false;
    if (GetGameObjectPtr() != nullptr)
    {
        MessageData data;
        SendMessageAny(kBecameInvisible, data);
    }
    InvokeEvent(1);
}

int Renderer::GetLayer() const
{
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetLayer() : 0;
}

// Update lists and the scene.

void Renderer::PushToUpdateList()
{
    // Must insert at the head: the walk in UpdateAllRenderersInternal has already passed that
    // point, whereas a node added at the tail could be visited in the same walk.
    GetRenderersToUpdate().push_front(m_RenderersListNode);
}

void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (m_Enabled && visible && gameObject != nullptr)
    {
        const bool active = gameObject->IsActive();
        // Active and in the scene, or inactive and outside it, is already settled. Active but
        // outside only queues the renderer; the scene entry is made by a later UpdateRenderer.
        // Inactive but still in the scene falls through to the removal below.
        if (active == IsInScene())
            return;
        if (active)
        {
            if (!m_RenderersListNode.IsInList())
                PushToUpdateList();
            return;
        }
    }
    else if (!IsInScene())
    {
        // A renderer that is queued but not yet in the scene stays queued here; UpdateRenderer
        // checks the same conditions again and will not add it.
        return;
    }
    RemoveFromScene();
    m_RenderersListNode.RemoveFromList();
    InvokeEvent(1);
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Enabled and visible are kept apart, so disabling and enabling again restores whatever
    // visibility was last set.
    SetVisible(m_Visible);
}

void Renderer::UpdateManagerState(bool wanted)
{
    if (m_RenderersListNode.IsInList() == wanted)
        return;
    if (wanted)
        PushToUpdateList();
    else
        m_RenderersListNode.RemoveFromList();
}

void Renderer::UpdateRenderer()
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    // The conditions are judged now, not when the renderer was queued, so a renderer disabled in
    // between is taken out instead of added.
    if (m_Enabled && m_Visible && gameObject != nullptr && gameObject->IsActive())
    {
        // Adding comes first because UpdateSceneHandle does nothing without a handle.
        AddToScene();
        UpdateSceneHandle();
    }
    else
    {
        RemoveFromScene();
    }
}

void Renderer::UpdateAllRenderersInternal(bool takeNextFrameList)
{
    RendererList& toUpdate = GetRenderersToUpdate();
    RendererList& nextFrame = GetNextFrameUpdateRenderers();
    if (takeNextFrameList)
        toUpdate.append(nextFrame);

    // Renderers pushed during the walk land at the head, behind it.
    RendererListNode* root = &toUpdate.root();
    // The list is circular and its root carries no renderer, so reaching the root again ends the
    // walk. With A and B queued, if updating A pushes C, the walk goes on to B and stops, leaving
    // only C in the list.
    for (RendererListNode* node = static_cast<RendererListNode*>(root->GetNext()); node != root;)
    {
        RendererListNode* next = static_cast<RendererListNode*>(node->GetNext());
        // Unlinked before the update so that UpdateRenderer may queue this same renderer again.
        node->RemoveFromList();
        node->GetData()->UpdateRenderer();
        node = next;
    }
    // What is left was pushed during the walk; moving it here keeps a renderer that requeues
    // itself from looping forever.
    nextFrame.append(toUpdate);
}

void Renderer::AddToScene()
{
    // The handle test prevents a second entry for the same renderer. Without the hook the handle
    // stays -1 and the other scene methods do nothing.
    if (m_SceneHandle == -1 && gRendererSceneHooks.addRenderer != nullptr)
        m_SceneHandle = gRendererSceneHooks.addRenderer(*this);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    const bool wasVisible = m_IsVisibleInScene;
    if (gRendererSceneHooks.removeRenderer != nullptr)
        gRendererSceneHooks.removeRenderer(m_SceneHandle);
    // Reset before the notification, so callbacks find the renderer outside the scene and a nested
    // RemoveFromScene returns at once.
    m_SceneHandle = -1;
    if (wasVisible)
        RendererBecameInvisible();
}

void Renderer::UpdateSceneHandle()
{
    if (!IsInScene())
        return;
    // Writes the world box straight into the scene's own storage, which is why the node's dirty
    // mark can be cleared just after.
    GetWorldAABB(gRendererSceneHooks.rendererAABB(m_SceneHandle));
    SceneNode& node = gRendererSceneHooks.rendererNode(m_SceneHandle);
    node.dirtyBounds = 0;
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    node.needsWillRenderObject =
        gameObject != nullptr && (gameObject->GetSupportedMessages() & kSupportsWillRenderObject) != 0;
    node.layer = (uint32_t)GetLayer();
    UpdateLODGroup();
}

void Renderer::UpdateLODGroup()
{
    if (!IsInScene())
        return;
    SceneNode& node = gRendererSceneHooks.rendererNode(m_SceneHandle);
    uint32_t index = 0, mask = 0;
    // Without a group or a hook both values stay 0, which also wipes the entries of a group the
    // renderer has left.
    if (GetLODGroup() != nullptr && gRendererLODGroupHooks.indexAndMask != nullptr)
        gRendererLODGroupHooks.indexAndMask(*GetLODGroup(), *this, &index, &mask);
    node.lodGroupManagerIndex = 0;
    node.lodGroupIndex = (uint16_t)index;
    node.lodIndexMask = mask;
}

void Renderer::LayerChanged()
{
    // Outside the scene the change can be ignored, because UpdateSceneHandle copies the layer on
    // entry.
    if (IsInScene())
        gRendererSceneHooks.rendererNode(m_SceneHandle).layer = (uint32_t)GetLayer();
}

// Placement and bounds.

void Renderer::BoundsChanged()
{
    // Makes the next UpdateTransformInfo recompute the local box, not just carry the old one to
    // world space.
    m_BoundsDirty = true;
    if (IsInScene())
        gRendererSceneHooks.setDirtyAABB(m_SceneHandle);
}

void Renderer::TransformChanged(int)
{
    m_TransformDirty = true;
    // The world bounds are refreshed from the transform-dirty flag alone (the
    // local bounds transformed by the new world matrix); recomputing local
    // bounds that do not depend on the transform would give the same box.
    if (!m_LocalBoundsIgnoreTransform || m_LocalBoundsMayBeStale)
    {
        // The short path needs local bounds that ignore the transform and that were recomputed
        // since the last change of materials or load. BoundsChanged also notifies the scene, hence
        // the return.
        BoundsChanged();
        return;
    }
    if (IsInScene())
        gRendererSceneHooks.setDirtyAABB(m_SceneHandle);
}

Transform& Renderer::GetTransform()
{
    // Sub-set indices mark a renderer as part of a static batch, which is placed by the batch root
    // and not by the renderer's own transform. A non-zero count also implies that m_Rare exists.
    if (GetSubsetIndexCount() != 0)
    {
        if (m_Rare->staticBatchRoot.GetInstanceID() == 0)
            return *GetIdentityTransform();
        Transform* root = m_Rare->staticBatchRoot;
        // A root that is assigned but no longer resolves to an object is treated like no root.
        return root != nullptr ? *root : *GetIdentityTransform();
    }
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? *transform : *GetIdentityTransform();
}

Matrix4x4f Renderer::GetLocalToWorldMatrix()
{
    return GetTransform().GetLocalToWorldMatrix();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix()
{
    return GetTransform().GetWorldToLocalMatrix();
}

void Renderer::UpdateTransformInfo()
{
    // The order matters: the matrix is brought up to date first, then the local box, and the world
    // box is derived from both. The two dirty flags are read here but not cleared.
    Transform& transform = GetTransform();
    if (m_TransformDirty)
        m_TransformInfo.transformType = (uint32_t)transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    if (m_BoundsDirty)
    {
        UpdateLocalAABB();
        // From here on a plain move can take the short path in TransformChanged.
        m_LocalBoundsMayBeStale = false;
    }
    TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

void Renderer::SetLocalAABB(const AABB& bounds)
{
    m_TransformInfo.localAABB = bounds;
    BoundsChanged();
}

// Materials.

void Renderer::SetMaterialCount(int count)
{
    if (count < 0)
        count = 0;
    if ((size_t)count == m_Materials.size())
        return;
    m_Materials.resize_initialized(count, PPtr<Orvel::Material>());
    // Needs the new material count, so it follows the resize. It may return without touching the
    // bounds, so they are marked changed separately.
    HealSubsetIndices();
    BoundsChanged();
}

void Renderer::SetMaterialArray(const dynamic_array<PPtr<Orvel::Material> >& materials,
                                const dynamic_array<uint32_t>& subsetIndices)
{
    // The caller may pass this renderer's own array, which then needs no copy.
    if (&materials != &m_Materials)
        m_Materials = materials;
    // An empty list does not justify allocating the block, but when a block exists the empty list
    // must still replace the old indices.
    if (m_Rare != nullptr || !subsetIndices.empty())
    {
        dynamic_array<uint32_t>& subsets = GetRareFields().subsetIndices;
        if (&subsetIndices != &subsets)
            subsets = subsetIndices;
    }
    m_LocalBoundsMayBeStale = true;
}

Orvel::Material* Renderer::GetAndAssignInstantiatedMaterial(int index, bool allowInEditMode)
{
    Orvel::Material* source = nullptr;
    if (index < GetMaterialCount() && m_Materials[index].GetInstanceID() != 0)
        source = m_Materials[index];
    Orvel::Material* instance = Orvel::Material::GetInstantiatedMaterial(source, *this, allowInEditMode);
    // Getting the source back means nothing needs storing. Two nulls also compare equal, so that
    // case is excluded and goes on to fill the slot.
    if (instance == source && source != nullptr)
        return source;
    // Grows the list but never shrinks it. For index 3 and one existing slot the count becomes 4,
    // with slots 1 and 2 left null.
    SetMaterialCount(std::max(GetMaterialCount(), index + 1));
    m_Materials[index] = instance;
    return instance;
}

void Renderer::HealSubsetIndices()
{
    // An empty list means the renderer is not batched, and must stay empty.
    if (GetSubsetIndexCount() == 0 || GetSubsetIndexCount() == m_Materials.size())
        return;
    dynamic_array<uint32_t>& subsets = m_Rare->subsetIndices;
    const size_t old = subsets.size();
    subsets.resize_uninitialized(m_Materials.size());
    // Surviving entries are kept and new ones map to their own position: {5, 6} with four
    // materials becomes {5, 6, 2, 3}.
    for (size_t i = old; i < subsets.size(); ++i)
        subsets[i] = (uint32_t)i;
    BoundsChanged();
}

void Renderer::SetSubsetIndex(int index, int subsetIndex)
{
    dynamic_array<uint32_t>& subsets = GetRareFields().subsetIndices;
    // The first call starts from the identity mapping, so with three materials setting index 1 to
    // 7 gives {0, 7, 2}. An index outside the list changes no entry, though the list has been
    // created by then.
    if (subsets.empty())
    {
        subsets.resize_uninitialized(m_Materials.size());
        for (size_t i = 0; i < subsets.size(); ++i)
            subsets[i] = (uint32_t)i;
    }
    if (index >= 0 && (size_t)index < subsets.size())
        subsets[index] = (uint32_t)subsetIndex;
    BoundsChanged();
}

void Renderer::ClearSubsetIndices()
{
    // With the indices gone, GetTransform returns to the game object's own transform.
    if (m_Rare != nullptr)
        m_Rare->subsetIndices.clear_dealloc();
    BoundsChanged();
}

const dynamic_array<uint32_t>& Renderer::GetSubsetIndices() const
{
    // A shared empty list lets callers iterate without a null check and avoids allocating the
    // block for a mere query.
    static const dynamic_array<uint32_t> kNone;
    return m_Rare != nullptr ? m_Rare->subsetIndices : kNone;
}

void Renderer::SetLODGroup(LODGroup* group)
{
    // Clearing a group that was never set must not allocate the block. The scene node learns of
    // the new group only at the next UpdateLODGroup.
    if (group != nullptr || m_Rare != nullptr)
        GetRareFields().lodGroup = group;
}

void Renderer::SetStaticBatchRoot(PPtr<Transform> root)
{
    if (root.GetInstanceID() != 0 || m_Rare != nullptr)
        GetRareFields().staticBatchRoot = root;
}

Renderer::RareFields& Renderer::GetRareFields()
{
    // Allocates on first use, so callers with nothing to store should test m_Rare first. The
    // destructor frees the block.
    if (m_Rare == nullptr)
        m_Rare = ORVEL_NEW(RareFields, GetMemoryLabel())(GetMemoryLabel());
    return *m_Rare;
}

void Renderer::AdoptRareFields(RareFields& read)
{
    // Never overwrites an existing block, and an empty one is not worth allocating.
    if (m_Rare != nullptr || read.IsEmpty())
        return;
    RareFields& rare = GetRareFields();
    rare.subsetIndices = read.subsetIndices;
    rare.staticBatchRoot = read.staticBatchRoot;
    rare.additionalVertexStreams = read.additionalVertexStreams;
    rare.lodGroup = read.lodGroup;
}

// Per-renderer shader properties.

ShaderPropertySheet& Renderer::GetCustomPropertiesRememberToUpdateHash()
{
    // Copy on write: a count of 1 means only this renderer holds the sheet. Otherwise another
    // holder, such as a render node, may still be using it, so the edit goes to a private copy.
    if (m_CustomProperties != nullptr && m_CustomProperties->GetRefCount() == 1)
        return *m_CustomProperties;
    ShaderPropertySheet* sheet = m_CustomProperties != nullptr
                                     ? ORVEL_NEW(ShaderPropertySheet, kMemShader)(GetMemoryLabel(), *m_CustomProperties)
                                     : ORVEL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    // Released only after the copy above has read from it.
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    m_CustomProperties = sheet;
    return *sheet;
}

void Renderer::CopyCustomPropertiesFrom(const ShaderPropertySheet* source)
{
    if (source == nullptr)
    {
        ClearCustomProperties();
        return;
    }
    // Equal hashes are taken as equal contents, so whoever edits a sheet must keep its hash
    // current or a later copy may be skipped.
    if (m_CustomProperties != nullptr && m_CustomProperties->GetHash() == source->GetHash())
        return;
    GetCustomPropertiesRememberToUpdateHash().CopyFrom(*source);
}

void Renderer::ClearCustomProperties()
{
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    m_CustomProperties = nullptr;
}

// Lightmaps and probes.

void Renderer::SetLightmapIndexInt(int index, LightmapType type)
{
    SetLightmapIndexIntNoDirty(index, type);
}

void Renderer::SetLightmapST(const Vector4f& scaleOffset, LightmapType type)
{
    const Vector4f& stored = GetLightmapST(type);
    // An exact match returns early, which also avoids repeating the warning below for a value that
    // does not change.
    if (scaleOffset.x == stored.x && scaleOffset.y == stored.y && scaleOffset.z == stored.z &&
        scaleOffset.w == stored.w)
        return;
    if (GetSubsetIndexCount() != 0)
    {
        const Orvel::GameObject* gameObject = GetGameObjectPtr();
        DebugStringToFile(Format("The renderer %s is a part of a static batch. Setting the lightmap scale and offset "
                                 "will not affect the rendering. The scale and offset is already burnt into the "
                                 "lightmapping UVs in the static batch.",
                                 gameObject != nullptr ? gameObject->GetName() : "")
                              .c_str(),
                          0, __FILE__, __LINE__, 512, GetInstanceID());
    }
    // The value is stored even for a batched renderer, after the warning.
    SetLightmapSTNoDirty(scaleOffset, type);
}

Vector3f Renderer::GetLightProbeInterpolationPosition()
{
    if (m_ProbeAnchor.GetInstanceID() != 0)
    {
        // An anchor can be assigned while its object no longer exists; the bounds centre is used
        // then.
        if (Transform* anchor = m_ProbeAnchor)
            return anchor->GetPosition();
    }
    AABB bounds;
    GetWorldAABB(bounds);
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    // The extent is tested as well, so a box with an infinite extent yields the origin even if its
    // centre is finite.
    if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(e.x) && std::isfinite(e.y) &&
        std::isfinite(e.z))
        return c;
    return Vector3f(0.0f, 0.0f, 0.0f);
}

// Sorting.

uint32_t Renderer::CalculateSortingKey(int16_t layerValue, int16_t order)
{
    // Packs the layer into the high half and the order into the low half, each shifted so that
    // signed values compare correctly as unsigned. Layer 0 with order 0 gives 0x80008000; layer -1
    // with order 5 gives 0x7FFF8005, which sorts lower. The layer therefore outweighs any order.
    return (((uint32_t)(uint16_t)layerValue << 16) ^ 0x80000000u) | (uint32_t)((int32_t)order + 0x8000);
}

void Renderer::SetupSortingOverride()
{
    // The key is cached, so this must follow every change to m_SortingLayer or m_SortingOrder.
    m_SortingKey = CalculateSortingKey(m_SortingLayer, m_SortingOrder);
}

void Renderer::SetSortingLayerID(int id)
{
    if (id == m_SortingLayerID)
        return;
    TagManager* tags = GetTagManagerIfLoaded();
    // Without a tag manager only ID 0, the default layer, is accepted. A rejected ID leaves the
    // current layer in place.
    if (tags == nullptr ? id != 0 : !tags->IsSortingLayerUniqueIDValid(id))
    {
        ErrorString("Invalid layer id. Please use the unique id of the layer (which is not the same as its index in "
                    "the list).");
        return;
    }
    m_SortingLayerID = id;
    m_SortingLayer = (int16_t)SortingLayerValue(id);
    SetupSortingOverride();
}

void Renderer::SetSortingLayerName(const std::string& name)
{
    TagManager* tags = GetTagManagerIfLoaded();
    // Without a tag manager any name selects the default layer.
    SetSortingLayerID(tags != nullptr ? tags->GetSortingLayerUniqueIDFromName(OrvelStr(name.c_str())) : 0);
}

std::string Renderer::GetSortingLayerName() const
{
    TagManager* tags = GetTagManagerIfLoaded();
    return tags != nullptr ? std::string(tags->GetSortingLayerNameFromUniqueID(m_SortingLayerID).c_str())
                           : std::string();
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    // The order fills the low 16 bits of the key: -32768 becomes 0 and 32767 becomes 0xFFFF.
    SetupSortingOverride();
}

IMPLEMENT_OBJECT_CLASS(Renderer, Renderer)
IMPLEMENT_OBJECT_SERIALIZE(Renderer)
