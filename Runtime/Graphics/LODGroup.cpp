/*
 * Ties the renderers of several detail levels to one LODGroupManager entry and keeps the two in
 * step with the group's settings and transform. Create claims the renderers and Unregister lets
 * them go; activation, loading and several setters go through these two, while fade changes and
 * moves write to the entry in place. The methods share m_LODGroupManagerIndex: -1 is unregistered,
 * 0 is registered without an entry because the group is disabled, and other values name the entry.
 * The free functions at the end fit the group's reference point and size to its renderers and
 * force a level.
 */
#include "Runtime/Graphics/LODGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
const char* const kForceOutOfRange = "SetLODs: Attempting to force a LOD outside the number available LODs";

void HandleTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<LODGroup*>(receiver)->OnTransformChanged(data.GetInt());
}

// Looks the reference up as a plain Object and checks the class before casting, so an ID that
// names some other kind of object gives null instead of a bad cast. ID 0 returns null without a
// lookup.
Renderer* ResolveRenderer(const PPtr<Renderer>& reference)
{
    if (reference.GetInstanceID() == 0)
        return nullptr;
    PPtr<Object> any;
    any.SetInstanceID(reference.GetInstanceID());
    Object* object = any;
    return object != nullptr && object->IsDerivedFrom(ClassTraits_Renderer::kClassID) ? static_cast<Renderer*>(object)
                                                                                        : nullptr;
}
}

template<class TransferFunction>
void LODGroup::LODRenderer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
}

template<class TransferFunction>
void LODGroup::LOD::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
    transfer.Transfer(renderers, "renderers");
}

// Layout of a level in data of version 1 and below, where each level had its own fade mode.
// TransferLODs reads it and UpgradeFrom50Asset turns it into the current form.
template<class TransferFunction>
void LODGroup::LODStruct50::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(fadeMode, "fadeMode");
    transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
    transfer.Transfer(renderers, "renderers");
}

LODGroup::LODGroup(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_LocalReferencePoint(0.0f, 0.0f, 0.0f)
    , m_Size(1.0f)
    , m_FadeMode(kFadeModeNone)
    , m_AnimateCrossFading(false)
    , m_LODGroupManagerIndex(-1)
    , m_Enabled(true)
    , m_CachedRenderers(kMemDynamicArray)
{
}

LODGroup::~LODGroup()
{
    Unregister();
}

// The hooks give renderer code a way to ask for its index and mask and to drop itself from the
// group's cache. The transform handler is registered for an int payload, which
// HandleTransformChanged reads as the change mask.
void LODGroup::InitializeClass()
{
    gRendererLODGroupHooks.indexAndMask = [](const LODGroup& group, const Renderer& renderer, uint32_t* index,
                                             uint32_t* mask) { group.GetLODGroupIndexAndMask(renderer, index, mask); };
    gRendererLODGroupHooks.forgetRenderer = [](LODGroup& group, Renderer* renderer) {
        group.RemoveFromCachedRenderers(renderer);
    };
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_LODGroup::kClassID, kTransformChanged,
                                              &HandleTransformChanged, MessageData::kInt);
}

template<class TransferFunction>
void LODGroup::TransferLODs(TransferFunction& transfer)
{
    // Old levels are converted only when reading through SafeBinaryRead; every other transfer type
    // uses the current layout. The early return keeps m_LODs from being transferred a second time
    // over the converted levels.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            std::vector<LODStruct50> old;
            transfer.Transfer(old, "m_LODs");
            UpgradeFrom50Asset(old);
            return;
        }
    }
    transfer.Transfer(m_LODs, "m_LODs");
}

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint", (TransferMetaFlags)0x200000);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_FadeMode, "m_FadeMode");
    transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
    transfer.Align();
    // Has to follow m_FadeMode: for old data the upgrade sets the group's fade mode from the
    // levels, and a later transfer of the field could overwrite it.
    TransferLODs(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", (TransferMetaFlags)1);
    transfer.Align();
}

// The group has a single fade mode, so the first level decides it: old modes 2, 1, 0 give
// kFadeModeCrossFade. Any first value but 1 or 2 leaves m_FadeMode as it was, and an empty list
// changes nothing.
void LODGroup::UpgradeFrom50Asset(const std::vector<LODStruct50>& lods)
{
    if (lods.empty())
        return;
    m_LODs.resize(lods.size());
    for (size_t i = 0; i < lods.size(); ++i)
    {
        m_LODs[i].screenRelativeHeight = lods[i].screenRelativeHeight;
        m_LODs[i].fadeTransitionWidth = lods[i].fadeTransitionWidth;
        m_LODs[i].renderers = lods[i].renderers;
    }
    if (lods[0].fadeMode == 1)
        m_FadeMode = kFadeModeSpeedTree;
    else if (lods[0].fadeMode == 2)
        m_FadeMode = kFadeModeCrossFade;
}

void LODGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The group registers only when it has a game object and that object is active.
    UpdateEnabledState(GetGameObjectPtr() != nullptr && GetGameObject().IsActive());
    SyncLODGroupManager();
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Levels beyond the maximum are cut from the end of the list, so the first ones survive.
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
}

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = 1.0f;
    m_LODs.clear();
}

void LODGroup::SmartReset()
{
    Super::SmartReset();
    // The defaults are appended, so exactly three levels result only if the list is empty at this
    // point. Heights fall from one level to the next.
    const float heights[3] = { 0.6f, 0.3f, 0.1f };
    for (float height : heights)
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        m_LODs.push_back(lod);
    }
}

void LODGroup::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Unregister();
}

void LODGroup::MainThreadCleanup()
{
    // Once this has run, the Unregister in the destructor finds index -1 and returns at once.
    Unregister();
    Super::MainThreadCleanup();
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    if (GetGameObjectPtr() == nullptr)
        return m_LocalReferencePoint;
    return GetGameObject().GetComponentTransform().TransformPoint(m_LocalReferencePoint);
}

// Uses the largest axis by absolute value, so mirrored objects keep a positive scale: (-3, 1, 2)
// gives 3. Without a game object the scale is 1.
float LODGroup::GetWorldSpaceScale() const
{
    if (GetGameObjectPtr() == nullptr)
        return 1.0f;
    const Vector3f scale = GetGameObject().GetComponentTransform().GetWorldScaleLossy();
    return std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

// Does not look for an earlier registration, so callers run Unregister first; otherwise the old
// entry's index would be overwritten and lost. Without a manager the group stays unregistered.
void LODGroup::Create()
{
    LODGroupManager* manager = GetLODGroupManagerPtr();
    if (manager == nullptr)
        return;
    // The index must be set before the renderers are registered, because their scene nodes are
    // given it there. A disabled group gets 0 and still claims its renderers.
    m_LODGroupManagerIndex = m_Enabled ? manager->AddLODGroup(*this, GetWorldReferencePoint(), GetWorldSpaceSize()) : 0;
    RegisterCachedRenderers();
}

// Can be called repeatedly, as -1 ends it early. Index 0 has no manager entry to remove, and the
// manager may already be gone, but the renderers are released in both cases.
void LODGroup::Unregister()
{
    if (m_LODGroupManagerIndex == -1)
        return;
    ClearCachedRenderers();
    LODGroupManager* manager = GetLODGroupManagerPtr();
    if (m_LODGroupManagerIndex != 0 && manager != nullptr)
        manager->RemoveLODGroup(m_LODGroupManagerIndex);
    m_LODGroupManagerIndex = -1;
}

// Registers from scratch whatever the state was before. m_Enabled is not tested here but in
// Create, which uses it to choose between a real entry and index 0.
void LODGroup::UpdateEnabledState(bool active)
{
    Unregister();
    if (active)
        Create();
}

// Registers the group again so that a changed level list reaches both the manager and the
// renderers. An unregistered group is left alone; its new values are picked up by the next Create.
void LODGroup::SyncLODGroupManager()
{
    if (m_LODGroupManagerIndex == -1)
        return;
    Unregister();
    Create();
}

// Updates the entry in place, keeping the index and the claimed renderers. That is enough for
// settings that do not change which renderers belong to which level.
void LODGroup::RefillManagerEntry()
{
    if (m_LODGroupManagerIndex == -1)
        return;
    if (LODGroupManager* manager = GetLODGroupManagerPtr())
        manager->UpdateLODGroupParameters(m_LODGroupManagerIndex, *this, GetWorldReferencePoint(),
                                          GetWorldSpaceSize());
}

// The scene nodes hold the index too, so each claimed renderer is updated after the new value is
// stored.
void LODGroup::NotifyLODGroupManagerIndexChange(int newIndex)
{
    m_LODGroupManagerIndex = newIndex;
    for (Renderer* renderer : m_CachedRenderers)
        renderer->UpdateLODGroup();
}

void LODGroup::RegisterCachedRenderers()
{
    for (size_t i = 0; i < m_LODs.size(); ++i)
    {
        for (const LODRenderer& entry : m_LODs[i].renderers)
        {
            Renderer* renderer = ResolveRenderer(entry.renderer);
            if (renderer == nullptr)
                continue;
            // The first group to claim a renderer keeps it, and a later group logs the clash and
            // skips it. A renderer named in several levels of this group is already owned by it
            // the second time, so it enters the cache just once.
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                m_CachedRenderers.push_back(renderer);
            }
            else if (owner != this)
            {
                DebugStringToFile(Format("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                         renderer->GetName(), GetName(), owner->GetName())
                                      .c_str(),
                                  0, __FILE__, __LINE__, 512, renderer->GetInstanceID());
                continue;
            }
            // The scene node gets this group's index and the OR of the LOD bits naming the renderer.
            renderer->UpdateLODGroup();
        }
    }
}

void LODGroup::ClearCachedRenderers()
{
    for (Renderer* renderer : m_CachedRenderers)
    {
        // The owner is cleared before the update so that the renderer no longer refers to this
        // group when its scene node is refreshed.
        renderer->SetLODGroup(nullptr);
        renderer->UpdateLODGroup();
    }
    m_CachedRenderers.clear();
}

void LODGroup::RemoveFromCachedRenderers(Renderer* renderer)
{
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
    {
        if (m_CachedRenderers[i] != renderer)
            continue;
        // The last element fills the gap, so order is not kept: removing A from A, B, C leaves C,
        // B. Stopping at the first match is enough because a renderer is cached once.
        m_CachedRenderers[i] = m_CachedRenderers.back();
        m_CachedRenderers.pop_back();
        return;
    }
}

// Sets one bit for each level that names the renderer: levels 0 and 2 give 1 | 4 = 5, and a
// renderer in no level gives 0. IDs are compared without resolving the references, and the limit
// of 32 keeps the shift within the mask.
void LODGroup::GetLODGroupIndexAndMask(const Renderer& renderer, uint32_t* outIndex, uint32_t* outMask) const
{
    const int instanceID = renderer.GetInstanceID();
    uint32_t mask = 0;
    for (size_t i = 0; i < m_LODs.size() && i < 32; ++i)
        for (const LODRenderer& entry : m_LODs[i].renderers)
            if (entry.renderer.GetInstanceID() == instanceID)
                mask |= 1u << i;
    *outIndex = (uint32_t)m_LODGroupManagerIndex;
    *outMask = mask;
}

void LODGroup::OnTransformChanged(int changeMask)
{
    if (m_LODGroupManagerIndex == -1)
        return;
    LODGroupManager* manager = GetLODGroupManagerPtr();
    if (manager == nullptr)
        return;
    // With bit 8 set the whole entry is written again, world size included; any other change only
    // moves the reference point.
    if ((changeMask & 8) != 0)
        RefillManagerEntry();
    else
        manager->GetEntry(m_LODGroupManagerIndex).worldReferencePoint = GetWorldReferencePoint();
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    SyncLODGroupManager();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    SyncLODGroupManager();
}

void LODGroup::SetLODArray(const std::vector<LOD>& lods)
{
    m_LODs = lods;
    SyncLODGroupManager();
}

void LODGroup::SetFadeMode(LODFadeMode mode)
{
    if (m_FadeMode == (int)mode)
        return;
    m_FadeMode = mode;
    RefillManagerEntry();
}

void LODGroup::SetAnimateCrossFading(bool animate)
{
    if (m_AnimateCrossFading == animate)
        return;
    m_AnimateCrossFading = animate;
    RefillManagerEntry();
}

void LODGroup::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    UpdateEnabledState(GetGameObjectPtr() != nullptr && GetGameObject().IsActive());
}

// Collects the renderers' boxes in the group's local space. If nothing contributes, bounds stays
// as Init left it, which CalculateLODGroupBoundingBox tests for.
void GetLODGroupAABB(MinMaxAABB& bounds, LODGroup& group)
{
    bounds.Init();
    if (group.GetGameObjectPtr() == nullptr)
        return;
    const Matrix4x4f worldToLocal = group.GetGameObject().GetComponentTransform().GetWorldToLocalMatrix();
    for (const LODGroup::LOD& lod : group.GetLODs())
    {
        for (const LODGroup::LODRenderer& entry : lod.renderers)
        {
            Renderer* renderer = ResolveRenderer(entry.renderer);
            if (renderer == nullptr || renderer->GetGameObjectPtr() == nullptr)
                continue;
            AABB local;
            if (!CalculateLocalAABB(renderer->GetGameObject(), local))
                continue;
            // Goes from renderer space to world space and on into group space. With the group at x
            // = 10 and an unrotated, unscaled renderer at x = 12, a box from -1 to 1 on x becomes
            // 1 to 3.
            Matrix4x4f toGroup = worldToLocal;
            toGroup *= renderer->GetGameObject().GetComponentTransform().GetLocalToWorldMatrix();
            AABB inGroup;
            TransformAABBSlow(local, toGroup, inGroup);
            bounds.Encapsulate(inGroup.CalculateMin());
            bounds.Encapsulate(inGroup.CalculateMax());
        }
    }
}

void CalculateLODGroupBoundingBox(LODGroup& group)
{
    MinMaxAABB bounds;
    GetLODGroupAABB(bounds, group);
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f& min = bounds.GetMin();
    const Vector3f& max = bounds.GetMax();
    // Infinite corners mean that no renderer gave a box, so the group falls back to its default
    // point and size instead of computing with infinities.
    if ((min.x == inf && min.y == inf && min.z == inf) || (max.x == -inf && max.y == -inf && max.z == -inf))
    {
        group.SetLocalReferencePoint(Vector3f(0.0f, 0.0f, 0.0f));
        group.SetSize(1.0f);
        return;
    }
    // Size is the longest edge: corners (-1, 0, -2) and (3, 2, 2) give edges 4, 2, 4, so the size
    // is 4 around the centre (1, 1, 0). Both setters register an active group again.
    const Vector3f size = max - min;
    group.SetLocalReferencePoint(bounds.GetCenter());
    group.SetSize(std::max(size.x, std::max(size.y, size.z)));
}

// Index 2 stores the mask 1 << 2 = 4, and a negative index stores 0, which takes the forcing off.
// An unregistered group or an absent manager is reported with the same message as an index past
// the last level.
void ForceLODLevel(const LODGroup& group, int index)
{
    LODGroupManager* manager = GetLODGroupManagerPtr();
    const int entry = group.GetLODGroupManagerIndex();
    if (index >= group.GetLODCount() || entry == -1 || manager == nullptr)
    {
        DebugStringToFile(kForceOutOfRange, 0, __FILE__, __LINE__, 512, group.GetInstanceID());
        return;
    }
    manager->GetEntry(entry).forceLODMask = index < 0 ? 0u : 1u << index;
}

IMPLEMENT_OBJECT_CLASS(LODGroup, LODGroup)
IMPLEMENT_OBJECT_SERIALIZE(LODGroup)
