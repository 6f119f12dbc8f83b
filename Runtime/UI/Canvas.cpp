/*
 * Keeps canvases in a tree, turns the renderers below each into ordered instructions and batches,
 * and fits root canvases to the screen or a camera. A canvas with a parent and no sorting override
 * sits in that parent's nested list; other active canvases sit in the CanvasManager's list.
 * Transform and hierarchy messages lead to SyncTransformParent, which keeps the parent link and
 * the lists in agreement. Changes set dirty flags that UpdateBatches works off: rect transform,
 * order, renderers, batch jobs, then the nested canvases. Many getters answer from the root or the
 * nearest overriding canvas, so they depend on current parent links.
 */
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIJobs.h"

namespace
{
/// The meta flag of the stored camera reference.
const TransferMetaFlags kCameraMetaFlags = (TransferMetaFlags)2048;

/// A stored render mode outside the three becomes the nearest of them, with a
/// warning: any other value would leave the canvas on none of the render paths.
int ClampedStoredRenderMode(int mode, int instanceID)
{
    // A stored 7 is read as 2 and a stored -1 as 0; the values 0 to 2 pass through without a
    // message.
    const int clamped = std::clamp(mode, (int)UI::Canvas::kScreenSpaceOverlay, (int)UI::Canvas::kWorldSpace);
    if (clamped != mode)
    {
        const std::string message = "Canvas render mode " + std::to_string(mode) +
                                    " is not one of 0 (screen space overlay), 1 (screen space camera) and 2 (world "
                                    "space); it is read as " + std::to_string(clamped) + ".";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
    }
    return clamped;
}

void TransformChangedHandler(void* receiver, int, MessageData& data)
{
    // The receiver is an Object behind the void pointer, so it has to become an Object pointer
    // before the downcast. A direct cast to Canvas would skip any adjustment between the base and
    // the derived address.
    static_cast<UI::Canvas*>(static_cast<Object*>(receiver))->OnTransformChanged(data.GetInt());
}

void HierarchyChangedHandler(void* receiver, int, MessageData&)
{
    static_cast<UI::Canvas*>(static_cast<Object*>(receiver))->OnCanvasHierarchyChanged();
}

TagManager* GetTagManagerIfLoaded()
{
    // The result can be null, and the callers then fall back to layer 0, layer value 0 or an empty
    // name.
    return static_cast<TagManager*>(GetManagerPtrFromContext(ManagerContext::kTagManager));
}

/// An ID the tag manager does not know (or any but 0 without one) becomes 0.
int ValidSortingLayerID(int id)
{
    TagManager* tags = GetTagManagerIfLoaded();
    if (tags == nullptr)
        return 0;
    return tags->IsSortingLayerUniqueIDValid(id) ? id : 0;
}

UI::Canvas* FindCanvas(Orvel::GameObject& go)
{
    return static_cast<UI::Canvas*>(FindAncestorComponentExactTypeImpl(go, ClassTraits_Canvas::kClassID));
}

void EraseFirst(std::vector<UI::Canvas*>& list, UI::Canvas* canvas)
{
    // A canvas that is not listed leaves the list as it was. Erasing keeps the order of the
    // others, which is the order in which nested canvases are numbered and updated.
    std::vector<UI::Canvas*>::iterator it = std::find(list.begin(), list.end(), canvas);
    if (it != list.end())
        list.erase(it);
}

// A child that could not be loaded leaves an empty entry in its father's list (the
// player's loads run no consistency pass to drop it): the walks below skip it, as the
// transform's own broadcast does.

/// Marks the renderers below transform (not below another canvas) as moved by their canvas.
void MarkRenderersMovedByCanvas(Transform& transform, UI::Canvas& canvas)
{
    Orvel::GameObject* go = transform.GetGameObjectPtr();
    if (go != nullptr)
    {
        Object* other = go->QueryComponentExactTypeImplementation(ClassTraits_Canvas::kClassID);
        // The walk starts at the canvas's own GameObject, so finding that same canvas must not end
        // it. A different canvas ends the branch, and the renderers on and below it stay unmarked.
        if (other != nullptr && other != &canvas)
            return;
        if (UI::CanvasRenderer* renderer = static_cast<UI::CanvasRenderer*>(
                go->QueryComponentExactTypeImplementation(ClassTraits_CanvasRenderer::kClassID)))
            renderer->SetNextTransformChangedTriggeredByCanvas();
    }
    for (Transform* child : transform)
    {
        if (child != nullptr)
            MarkRenderersMovedByCanvas(*child, canvas);
    }
}
}

// A new canvas counts as a world-space root until SyncTransformParent finds a parent for it. The
// mesh bounds start dirty so that the first query computes them instead of returning the empty
// cache.
UI::Canvas::Canvas(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_RenderMode(kWorldSpace), m_Camera(), m_ProjectionMatrix(), m_ParentCanvas(nullptr),
      m_CanvasDepth(0.0f), m_ScaleFactor(1.0f), m_ReferencePixelsPerUnit(100.0f), m_PixelPerfect(false),
      m_OverridePixelPerfect(false), m_ReceivesEvents(true), m_PlaneDistance(100.0f), m_SortingLayerID(0),
      m_SortingOrder(0), m_TargetDisplay(0), m_OverrideSorting(false), m_CachedMeshBounds(),
      m_CachedMeshBoundsDirty(true), m_RectTransformDirty(false), m_CachedSortingLayerValue(0)
{
    // The canvas data gets at the fence of this canvas's own batches, so code about to change the
    // instructions can first wait for the jobs that read them. The pointer leads into this object
    // and holds only while the canvas stays at its address.
    m_CanvasData.readFence = &m_Batches.fence;
}

UI::Canvas::~Canvas()
{
    DestroyCanvasData(m_CanvasData);
}

void UI::Canvas::InitializeClass()
{
    // The handler reads the change mask with GetInt, so the message has to be registered with an
    // int parameter. The hierarchy message below carries no data.
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_Canvas::kClassID, kTransformChanged, &TransformChangedHandler,
                                              MessageData::kInt);
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_Canvas::kClassID, kCanvasHierarchyChanged,
                                              &HierarchyChangedHandler, 0);
    InitializeCanvasManager();
    // A reset of the device's dynamic resources takes the canvases' batches with it, so every
    // canvas has to drop them at that moment.
    GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks.Register(&UnloadAllCanvases);
}

void UI::Canvas::CleanupClass()
{
    // Undoes InitializeClass in reverse order: the device callback goes before the canvas manager
    // does.
    GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks.Unregister(&UnloadAllCanvases);
    CleanupCanvasManager();
}

void UI::UnloadAllCanvases()
{
    dynamic_array<Object*> canvases(kMemTempAlloc);
    // The search goes by type because the manager's list does not hold nested canvases without a
    // sorting override, and those have batches of their own.
    Object::FindObjectsOfType(ClassTraits_Canvas::kClassID, canvases, false);
    for (Object* object : canvases)
        static_cast<Canvas*>(object)->UnloadFromGfxDevice();
}

void UI::Canvas::UnloadFromGfxDevice()
{
    m_Batches.Destroy();
    // The instructions are still there but the batches built from them are gone, so the canvas is
    // marked for a new build.
    MarkDirty();
}

void UI::Canvas::MainThreadCleanup()
{
    ClearCanvasData(m_CanvasData);
    m_Batches.Destroy();
    Super::MainThreadCleanup();
}

// ---------------------------------------------------------------------------
// Relations

UI::Canvas* UI::Canvas::GetRootCanvas()
{
    // Ends at the canvas without a parent, so the result is never null. The loop relies on parent
    // links that follow the transform tree and therefore form no circle.
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

UI::Canvas* UI::Canvas::GetOrderOverrideCanvas()
{
    Canvas* canvas = this;
    // Stops at the first canvas that overrides sorting, this one included, or else at the root. If
    // A overrides with order 5 and B is nested below A without an override, B sorts with 5.
    while (!canvas->m_OverrideSorting && canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

UI::Canvas::RenderMode UI::Canvas::GetRenderMode()
{
    Canvas* root = GetRootCanvas();
    if (root->m_RenderMode == kScreenSpaceCamera)
    {
        // Camera mode without a camera acts as overlay, though the stored mode stays as it is.
        // Code that gets kScreenSpaceCamera from here can therefore count on the root having a
        // camera.
        Camera* camera = root->m_Camera;
        if (camera == nullptr)
            return kScreenSpaceOverlay;
    }
    return (RenderMode)root->m_RenderMode;
}

int UI::Canvas::GetTargetDisplay()
{
    return GetRootCanvas()->m_TargetDisplay;
}

bool UI::Canvas::GetPixelPerfect()
{
    // The nearest canvas with the override flag decides, starting with this one. If none has it,
    // the root's value holds even though the root does not claim to override.
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
    {
        if (canvas->m_OverridePixelPerfect)
            return canvas->m_PixelPerfect;
    }
    return GetRootCanvas()->m_PixelPerfect;
}

int UI::Canvas::GetSortingLayerID()
{
    return GetOrderOverrideCanvas()->m_SortingLayerID;
}

int UI::Canvas::GetSortingOrder()
{
    return GetOrderOverrideCanvas()->m_SortingOrder;
}

std::string UI::Canvas::GetSortingLayerName() const
{
    TagManager* tags = GetTagManagerIfLoaded();
    return tags != nullptr ? std::string(tags->GetSortingLayerNameFromUniqueID(m_SortingLayerID).c_str())
                           : std::string();
}

PPtr<Camera> UI::Canvas::GetCamera()
{
    return GetRootCanvas()->m_Camera;
}

float UI::Canvas::GetScaleFactor()
{
    return GetRootCanvas()->m_ScaleFactor;
}

float UI::Canvas::GetReferencePixelsPerUnit()
{
    return GetRootCanvas()->m_ReferencePixelsPerUnit;
}

void UI::Canvas::UpdateCachedSortingLayerValue()
{
    TagManager* tags = GetTagManagerIfLoaded();
    // CompareCanvasDepth reads this copy instead of asking the tag manager during a sort, so it
    // has to be refreshed whenever the layer ID changes.
    m_CachedSortingLayerValue = (int16_t)(tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(m_SortingLayerID) : 0);
}

void UI::Canvas::UpdateRootWorldToLocal()
{
    // The matrix comes from the root, not from this canvas, so the whole tree shares one space. It
    // is a copy and goes stale when the root link or a transform changes, hence the calls after
    // each such change.
    Canvas* root = GetRootCanvas();
    Orvel::GameObject* go = root->GetGameObjectPtr();
    if (go != nullptr && go->QueryComponentTransform() != nullptr)
        m_CanvasData.rootWorldToLocal = go->GetComponentTransform().GetWorldToLocalMatrix();
    else
        m_CanvasData.rootWorldToLocal.SetIdentity();
}

bool UI::Canvas::IsActiveAndEnabled() const
{
    // Being enabled is the same as being added to the manager in the sense of the base class; a
    // canvas in a parent's nested list counts as well.
    return IsAddedToManager();
}

void UI::Canvas::BroadcastToHierarchy(const MessageIdentifier& message)
{
    Orvel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || go->QueryComponentTransform() == nullptr)
        return;
    MessageData data;
    go->GetComponentTransform().BroadcastMessageAny(message, data);
}

// ---------------------------------------------------------------------------
// Life and membership

void UI::Canvas::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    MarkDirty();
    if ((mode == 0 || mode == 4) && IsActiveAndEnabled())
    {
        // The flag only asks for the fit; UpdateBatches does the work and clears it.
        m_RectTransformDirty = true;
        BroadcastToHierarchy(kOnRectTransformDimensionsChange);
    }
    // The mode is tested bit by bit here, while the test above wants exactly 0 or 4. Mode 0 has
    // none of these bits and leaves the cached layer value alone.
    if ((mode & (1 | 4 | 8)) != 0)
        UpdateCachedSortingLayerValue();
}

void UI::Canvas::AddToManager()
{
    DebugAssertMainThread();
    // The canvas enters the manager's list as if it were a root, since its parent is not known
    // yet. The hierarchy message then lets SyncTransformParent find the parent and move the canvas
    // into the nested list, so the matrix and the parent's dirty mark have to come after the
    // message.
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddCanvas(this);
    BroadcastToHierarchy(kCanvasHierarchyChanged);
    UpdateRootWorldToLocal();
    MarkDirty();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkDirty();
}

void UI::Canvas::RemoveFromManager()
{
    DebugAssertMainThread();
    // The test mirrors the rule by which canvases are listed: a parent and no override means the
    // nested list, anything else the manager's list.
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
    {
        EraseFirst(m_ParentCanvas->m_NestedCanvases, this);
        m_ParentCanvas->m_CanvasData.dirtyFlags |= CanvasData::kOrderDirty;
    }
    else if (CanvasManager* manager = GetCanvasManager())
    {
        manager->RemoveCanvas(this);
    }
    BroadcastToHierarchy(kCanvasHierarchyChanged);
    // The link is dropped only now because leaving the nested list above needs it. Canvases below
    // look for a new parent on the message just sent.
    m_ParentCanvas = nullptr;
    DestroyCanvasData(m_CanvasData);
}

void UI::Canvas::JoinNestedList()
{
    // Needs a parent. The new entry goes to the end, and the order flag makes the parent's next
    // UpdateBatchOrder give it a placeholder and sort it into place.
    m_ParentCanvas->m_NestedCanvases.push_back(this);
    m_ParentCanvas->m_CanvasData.dirtyFlags |= CanvasData::kOrderDirty;
}

void UI::Canvas::LeaveNestedList()
{
    // Works on the parent that the link names at this moment, so it has to run before the link is
    // changed.
    EraseFirst(m_ParentCanvas->m_NestedCanvases, this);
    m_ParentCanvas->m_CanvasData.dirtyFlags |= CanvasData::kOrderDirty;
}

void UI::Canvas::OnTransformChanged(int mask)
{
    if (!IsActiveAndEnabled())
        return;
    if ((mask & Transform::kChangedParent) != 0)
        SyncTransformParent();
    // Runs after the parent sync, so a move that also changes the sibling order marks the new
    // parent, whose order it now affects.
    if ((mask & Transform::kChangedSiblingOrder) != 0 && m_ParentCanvas != nullptr)
        m_ParentCanvas->m_CanvasData.dirtyFlags |= CanvasData::kOrderDirty;
    if (Orvel::GameObject* go = GetGameObjectPtr())
        MarkRenderersMovedByCanvas(go->GetComponentTransform(), *this);
    UpdateRootWorldToLocal();
    // Instructions are placed relative to the root, so moving the root itself leaves its batches
    // as they are. A nested canvas moves against the root and has to be rebuilt.
    if (m_ParentCanvas != nullptr)
        MarkDirty();
}

void UI::Canvas::OnCanvasHierarchyChanged()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->MarkAllCanvasesDirty();
    // An inactive canvas belongs to no list, so it must not take a parent here; AddToManager sends
    // this message again once it is enabled.
    if (IsActiveAndEnabled())
        SyncTransformParent();
}

void UI::Canvas::SyncTransformParent()
{
    // The walk goes by the transforms' GameObjects, never by a canvas's own GameObject
    // link: damaged data can leave a canvas in a GameObject's component list whose link
    // is empty, and the search goes on above the GameObject the canvas was found on.
    Canvas* newParent = nullptr;
    Orvel::GameObject* own = GetGameObjectPtr();
    // The search starts one level above, so a canvas cannot become its own parent.
    Transform* search = own != nullptr && own->QueryComponentTransform() != nullptr
                            ? own->GetComponentTransform().GetParent()
                            : nullptr;
    for (; search != nullptr && search->GetGameObjectPtr() != nullptr; search = search->GetParent())
    {
        Canvas* candidate = static_cast<Canvas*>(
            search->GetGameObject().QueryComponentExactTypeImplementation(ClassTraits_Canvas::kClassID));
        // Inactive canvases are passed over. With A active, B disabled below it and C below B, the
        // parent of C is A.
        if (candidate != nullptr && candidate->IsActiveAndEnabled())
        {
            newParent = candidate;
            break;
        }
    }
    // An unchanged parent leaves the lists and flags alone, so repeated hierarchy messages cost no
    // more than the walk.
    if (newParent == m_ParentCanvas)
        return;

    Canvas* oldParent = m_ParentCanvas;
    // The cached bounds of a canvas include those nested in it. The old chain has to lose this
    // canvas's bounds and the new chain has to gain them, so both are marked all the way up.
    if (oldParent != nullptr)
    {
        m_CachedMeshBoundsDirty = true;
        for (Canvas* canvas = oldParent; canvas != nullptr; canvas = canvas->m_ParentCanvas)
            canvas->m_CachedMeshBoundsDirty = true;
    }
    for (Canvas* canvas = newParent; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_CachedMeshBoundsDirty = true;

    CanvasManager* manager = GetCanvasManager();
    // The old list is left while m_ParentCanvas still names the old parent, since LeaveNestedList
    // reads that link.
    if (oldParent != nullptr && !m_OverrideSorting)
        LeaveNestedList();
    else if (manager != nullptr)
        manager->RemoveCanvas(this);

    m_ParentCanvas = newParent;
    // A canvas that overrides sorting stays with the manager under any parent: it was taken out
    // above and is added again here with its new link in place.
    if (newParent != nullptr && !m_OverrideSorting)
        JoinNestedList();
    else if (manager != nullptr)
        manager->AddCanvas(this);

    UpdateRootWorldToLocal();
    if (m_ParentCanvas != nullptr)
        MarkDirty();
}

void UI::Canvas::SetOverrideSorting(bool value)
{
    // A root has no parent order to override, so for it the call changes nothing, not even the
    // stored flag.
    if (m_ParentCanvas == nullptr || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    CanvasManager* manager = GetCanvasManager();
    // The flag decides which list a canvas belongs to, so both change together. A canvas in both
    // lists, or in neither, would be updated twice or not at all.
    if (value)
    {
        LeaveNestedList();
        if (manager != nullptr)
            manager->AddCanvas(this);
    }
    else
    {
        JoinNestedList();
        if (manager != nullptr)
            manager->RemoveCanvas(this);
    }
    BroadcastToHierarchy(kCanvasHierarchyChanged);
    UpdateRootWorldToLocal();
    MarkDirty();
}

void UI::Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // UpdateCanvasRectTransform divides by the scale factor, so zero and negative values are
    // raised to 0.001.
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001f);
    CanvasManager* manager = GetCanvasManager();
    if (m_ParentCanvas != nullptr)
    {
        std::vector<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
        // Loading writes m_OverrideSorting without going through SetOverrideSorting, so flag and
        // list can disagree here. The flag wins, and the canvas is moved to the list that fits it.
        const bool listed = std::find(nested.begin(), nested.end(), this) != nested.end();
        if (m_OverrideSorting && listed)
        {
            LeaveNestedList();
            if (manager != nullptr)
                manager->AddCanvas(this);
        }
        else if (!m_OverrideSorting && !listed)
        {
            JoinNestedList();
            if (manager != nullptr)
                manager->RemoveCanvas(this);
        }
    }
    // A load can also bring a new sorting order, which for an overlay canvas asks for the same new
    // sort as in SetSortingOrder.
    if (GetRenderMode() == kScreenSpaceOverlay && manager != nullptr)
        manager->SortList();
    Orvel::GameObject* go = GetGameObjectPtr();
    // On a plain transform GetCanvasRectTransform returns null and the canvas could not be fitted
    // to the screen or camera, so a missing RectTransform is added.
    if (go != nullptr && go->QueryComponentExactTypeImplementation(ClassTraits_RectTransform::kClassID) == nullptr)
        AddComponentUnchecked(*go, ClassTraits_RectTransform::kClassID, nullptr, nullptr);
    BroadcastToHierarchy(kCanvasHierarchyChanged);
    MarkDirty();
}

// ---------------------------------------------------------------------------
// Setters

void UI::Canvas::SetRenderMode(RenderMode mode)
{
    // A nested canvas passes the change on to its root, whose mode GetRenderMode reports for the
    // whole tree. The comparison uses the stored mode, so setting overlay on a root in camera mode
    // without a camera still counts as a change.
    Canvas* root = GetRootCanvas();
    if (root->m_RenderMode == mode)
        return;
    root->m_RenderMode = mode;
    // Sorting layers play no part among overlay canvases: SetSortingLayerID refuses them and
    // CompareCanvasDepth skips them. The root goes back to the default layer, and the cached value
    // has to follow the ID.
    if (mode == kScreenSpaceOverlay)
    {
        TagManager* tags = GetTagManagerIfLoaded();
        const int id = tags != nullptr ? tags->GetSortingLayerUniqueIDFromName(OrvelStr("Default")) : 0;
        root->m_SortingLayerID = ValidSortingLayerID(id);
        root->UpdateCachedSortingLayerValue();
    }
    root->UpdateCanvasRectTransform(true);
}

void UI::Canvas::SetCamera(PPtr<Camera> camera)
{
    Canvas* root = GetRootCanvas();
    if (root->m_Camera != camera)
        root->m_Camera = camera;
}

void UI::Canvas::SetTargetDisplay(int display)
{
    // Only a root acting as overlay takes a display; for any other canvas the call has no effect.
    if (m_ParentCanvas == nullptr && GetRenderMode() == kScreenSpaceOverlay)
        m_TargetDisplay = (int8_t)display;
}

void UI::Canvas::SetPixelPerfect(bool value)
{
    if (value == m_PixelPerfect)
        return;
    m_PixelPerfect = value;
    BroadcastToHierarchy(kOnRectTransformDimensionsChange);
}

void UI::Canvas::SetScaleFactor(float value)
{
    // std::max returns a NaN first argument unchanged, so the floor below would not catch it. It
    // has to be refused before it gets into the rect's size and scale.
    if (std::isnan(value))
        return;
    Canvas* root = GetRootCanvas();
    // Zero and negative values become 0.0001, because the canvas size is divided by this factor.
    value = std::max(value, 0.0001f);
    if (value == root->m_ScaleFactor)
        return;
    root->m_ScaleFactor = value;
    // The rect is fitted before the message goes out, so receivers that ask for the canvas size
    // already get the new one.
    root->UpdateCanvasRectTransform(true);
    root->BroadcastToHierarchy(kOnRectTransformDimensionsChange);
}

void UI::Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas* root = GetRootCanvas();
    // A NaN fails the comparison and is stored as it is.
    if (value < 0.0001f)
        value = 0.0001f;
    if (value == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = value;
    root->BroadcastToHierarchy(kOnRectTransformDimensionsChange);
}

void UI::Canvas::SetPlaneDistance(float distance)
{
    m_PlaneDistance = distance;
    // A nested canvas keeps the value, but only a root is placed at this distance from the camera,
    // so there is nothing to sort or rebuild.
    if (m_ParentCanvas != nullptr)
        return;
    if (CanvasManager* manager = GetCanvasManager())
        manager->SortList();
    MarkDirty();
}

void UI::Canvas::SetSortingLayerID(int id)
{
    if (GetRenderMode() == kScreenSpaceOverlay)
        return;
    // GetSortingLayerID of such a canvas answers from the overriding canvas or root above it, so
    // its own ID is left alone.
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    // Replacing an unknown ID comes before the comparison, so an unknown ID on a canvas already on
    // layer 0 changes nothing.
    id = ValidSortingLayerID(id);
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    UpdateCachedSortingLayerValue();
}

void UI::Canvas::SetSortingLayerName(const std::string& name)
{
    TagManager* tags = GetTagManagerIfLoaded();
    SetSortingLayerID(tags != nullptr ? tags->GetSortingLayerUniqueIDFromName(OrvelStr(name.c_str())) : 0);
}

void UI::Canvas::SetSortingOrder(int order)
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    m_SortingOrder = (int16_t)order;
    if (GetRenderMode() == kScreenSpaceOverlay)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->SortList();
    }
}

// ---------------------------------------------------------------------------
// Alpha, gathering, event indexes, batches

float UI::CalculateNestedAlpha(Transform* start, const Transform* stop, float parentAlpha)
{
    // Multiplies the enabled groups from start up to, but not including, stop. Groups of 0.5 and
    // 0.8 under a parent alpha of 0.5 give 0.2.
    float product = 1.0f;
    for (Transform* transform = start; transform != nullptr && transform != stop; transform = transform->GetParent())
    {
        Orvel::GameObject* go = transform->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        CanvasGroup* group =
            static_cast<CanvasGroup*>(go->QueryComponentExactTypeImplementation(ClassTraits_CanvasGroup::kClassID));
        if (group == nullptr || !group->GetEnabled())
            continue;
        product *= group->m_Alpha;
        // The group's own alpha still counts, but everything above it and the parent canvas's
        // alpha are left out. If the inner group of 0.5 ignores its parents, the result is 0.5.
        if (group->m_IgnoreParentGroups)
            return product;
    }
    return product * parentAlpha;
}

float UI::Canvas::CalculateCanvasAlpha()
{
    Orvel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return 1.0f;
    const Transform* stop = nullptr;
    float parentAlpha = 1.0f;
    // The walk stops short of the parent canvas's transform, because groups on that GameObject are
    // already part of the parent's own alpha and would otherwise count twice.
    if (m_ParentCanvas != nullptr)
    {
        stop = m_ParentCanvas->GetGameObject().QueryComponentTransform();
        parentAlpha = m_ParentCanvas->CalculateCanvasAlpha();
    }
    return CalculateNestedAlpha(go->QueryComponentTransform(), stop, parentAlpha);
}

void UI::SetNestedCanvasInstruction(Canvas& nested, UIInstruction& instruction)
{
    instruction.isNestedCanvas = true;
    Transform& transform = nested.GetGameObject().GetComponentTransform();
    Matrix4x4f localToWorld;
    transform.CalculateTransformMatrix(localToWorld);
    // Local to world and then world to root puts the nested canvas into the root's space. This
    // reads the nested canvas's own copy of the root matrix, which has to be current.
    MultiplyMatrices3x4(nested.GetCanvasData().rootWorldToLocal, localToWorld, instruction.transform);
    Rectf rect(0.0f, 0.0f, 0.0f, 0.0f);
    // Only a RectTransform has a rect; with a plain transform the placeholder keeps a zero-sized
    // one at the origin. A rect at (-50, -25) of size 100 × 50 gives bounds from (-50, -25, 0) to
    // (50, 25, 0).
    if (transform.GetClassID() == ClassTraits_RectTransform::kClassID)
        rect = static_cast<RectTransform&>(transform).GetRect();
    instruction.localBounds = MinMaxAABB(Vector3f(rect.x, rect.y, 0.0f),
                                         Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f));
    MinMaxAABB box;
    // A turned canvas is represented by the upright box around its transformed bounds, of which
    // only x and y are kept.
    TransformAABBSlow(instruction.localBounds, instruction.transform, box);
    CalculateRectMinMax(box.m_Min.x, box.m_Min.y, box.m_Max.x, box.m_Max.y, instruction.rectMin, instruction.rectMax);
}

namespace
{
void AddChildRenderersToCanvas(Transform& transform, UI::Canvas& canvas, int& counter)
{
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.begin()[i])
            UI::AddRenderersToCanvas(*child, canvas, counter);
    }
}
}

void UI::AddRenderersToCanvas(Transform& transform, Canvas& canvas, int& counter)
{
    Orvel::GameObject* go = transform.GetGameObjectPtr();
    CanvasRenderer* renderer = go != nullptr ? static_cast<CanvasRenderer*>(go->QueryComponentExactTypeImplementation(
                                                   ClassTraits_CanvasRenderer::kClassID))
                                             : nullptr;
    // An object without a renderer is only passed through, even when it carries a nested canvas.
    // The first renderer met below that canvas then brings in the placeholder.
    if (renderer == nullptr)
    {
        AddChildRenderersToCanvas(transform, canvas, counter);
        return;
    }
    Canvas* nearest = FindCanvas(*go);
    if (nearest == &canvas || nearest == nullptr)
    {
        // The main instruction comes before the children and the pop instruction after them, so
        // the pair encloses the subtree. A renderer P with a pop and children A and B gives P, A,
        // B, pop P.
        renderer->AttachToCanvas(&canvas, CanvasRenderer::kInstructionMain);
        AddChildRenderersToCanvas(transform, canvas, counter);
        if (renderer->m_HasPopInstruction)
            renderer->AttachToCanvas(&canvas, CanvasRenderer::kInstructionPop);
        return;
    }
    // The renderer belongs to a nested canvas: one placeholder per nested canvas.
    Canvas* nested = nearest;
    // The nearest canvas can lie several levels down, but this canvas holds a placeholder only for
    // its direct child. With N1 nested here and N2 nested in N1, a renderer of N2 climbs to N1.
    while (nested->m_ParentCanvas != nullptr && nested->m_ParentCanvas != &canvas)
        nested = nested->m_ParentCanvas;
    // A depth of -1 is set by UpdateBatchOrder and means not placed yet. Further renderers of the
    // same nested canvas find 0 or more and add nothing.
    if (nested->m_CanvasDepth == -1.0f)
    {
        CanvasData& data = canvas.GetCanvasData();
        // Running batch jobs may still read the instructions, and push_back can move them to new
        // memory, so the readers have to finish first.
        data.CompleteReaders();
        data.instructions.push_back(UIInstruction());
        SetNestedCanvasInstruction(*nested, data.instructions.back());
        // The counter advances once per placeholder, so nested canvases get depths 0, 1, 2 in the
        // order the walk meets them.
        nested->m_CanvasDepth = (float)counter;
        ++counter;
    }
}

bool UI::CompareCanvasDepth(Canvas* a, Canvas* b)
{
    if (a->GetRenderMode() != Canvas::kScreenSpaceOverlay)
    {
        if (a->m_CachedSortingLayerValue != b->m_CachedSortingLayerValue)
            return a->m_CachedSortingLayerValue < b->m_CachedSortingLayerValue;
    }
    const int orderA = a->GetSortingOrder();
    const int orderB = b->GetSortingOrder();
    if (orderA != orderB)
        return orderA < orderB;
    // A canvas without a placeholder sorts last. Testing a first makes two such canvases compare
    // as equal, which the strict ordering needed by the sort demands.
    if (a->m_CanvasDepth == -1.0f)
        return false;
    if (b->m_CanvasDepth == -1.0f)
        return true;
    return a->m_CanvasDepth < b->m_CanvasDepth;
}

void UI::Canvas::UpdateBatchOrder()
{
    if ((m_CanvasData.dirtyFlags & CanvasData::kOrderDirty) == 0)
        return;
    // The instructions start from nothing, so every nested canvas has to count as unplaced again.
    // A depth left from the last build would keep its placeholder out of the new list.
    ClearCanvasData(m_CanvasData);
    for (Canvas* nested : m_NestedCanvases)
        nested->m_CanvasDepth = -1.0f;
    int counter = 0;
    if (Orvel::GameObject* go = GetGameObjectPtr())
        AddRenderersToCanvas(go->GetComponentTransform(), *this, counter);
    // A stable sort keeps canvases that compare equal in their former order, so unplaced ones do
    // not change places between builds. The event indexes follow this order and are numbered
    // afterwards.
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &CompareCanvasDepth);
    UpdateEventIndexes();
    // The order is settled, but new instructions always need new batches, so the flag for those
    // ends up set whatever it was before.
    m_CanvasData.dirtyFlags &= (uint8_t)~(CanvasData::kOrderDirty | CanvasData::kBatchesDirty);
    m_CanvasData.dirtyFlags |= CanvasData::kBatchesDirty;
}

void UI::Canvas::UpdateEventIndexes()
{
    int counter = 0;
    // Numbering starts at the overriding canvas or root, so all canvases sorted together share one
    // unbroken run of event indexes.
    GetOrderOverrideCanvas()->UpdateEventIndexesRecursive(counter);
}

void UI::Canvas::UpdateEventIndexesRecursive(int& counter)
{
    size_t nextNested = 0;
    int position = 0;
    // Position counts the instructions passed so far, and a gap before a handle's instruction
    // index stands for nested placeholders. With A at 0, a nested canvas at 1 and B at 2, A gets
    // 0, the nested canvas's handles come next and B follows. This needs the nested list in
    // placeholder order.
    for (CanvasHandle* handle : m_CanvasData.handles)
    {
        if (handle != nullptr)
        {
            while (position < handle->instructionIndex && nextNested < m_NestedCanvases.size())
            {
                m_NestedCanvases[nextNested++]->UpdateEventIndexesRecursive(counter);
                ++position;
            }
            handle->eventIndex = counter++;
        }
        ++position;
    }
    // Nested canvases behind the last handle, and those without a placeholder, are numbered at the
    // end.
    while (nextNested < m_NestedCanvases.size())
        m_NestedCanvases[nextNested++]->UpdateEventIndexesRecursive(counter);
}

void UI::Canvas::UpdateBatches(bool force)
{
    bool nestedForce = false;
    // A new fit changes the space the nested canvases live in, so the force is handed down to
    // them. The flag is cleared only after the fit.
    if (force || m_RectTransformDirty)
    {
        UpdateCanvasRectTransform(true);
        m_RectTransformDirty = false;
        nestedForce = true;
    }
    const float alpha = CalculateCanvasAlpha();
    // Rebuilding the instructions has to come first, because it sets the batches flag tested below
    // and the jobs read the finished list.
    UpdateBatchOrder();
    if (CanvasManager* manager = GetCanvasManager())
        manager->UpdateDirtyRenderers(this);
    if ((m_CanvasData.dirtyFlags & CanvasData::kBatchesDirty) != 0)
    {
        // The last run's jobs end here; its geometry fence is put once (a run
        // that schedules nothing keeps no stale ID for the drawing to put again).
        CompleteBatchJobs();
        // A fully transparent canvas hands over no instructions, so its batches come out empty
        // instead of being drawn invisibly.
        const int count = alpha > 0.0f ? (int)m_CanvasData.instructions.size() : 0;
        ScheduleUIJobsForInstructions(m_Batches, count, m_CanvasData.instructions.data(), alpha,
                                      m_CanvasData.potentialVertexCount, m_CanvasData.potentialIndexCount,
                                      GetRenderMode() != kWorldSpace);
        m_CanvasData.dirtyFlags &= (uint8_t)~CanvasData::kBatchesDirty;
        // Ancestors include this canvas in their cached bounds, so new batches make the caches
        // stale all the way to the root.
        for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
            canvas->m_CachedMeshBoundsDirty = true;
    }
    // A nested canvas may leave the list while it updates.
    std::vector<Canvas*> nested = m_NestedCanvases;
    for (Canvas* canvas : nested)
        canvas->UpdateBatches(nestedForce);
}

MinMaxAABB UI::Canvas::EncapsulateChildrenMeshBounds()
{
    if (!m_CachedMeshBoundsDirty)
        return m_CachedMeshBounds;
    // Starts from this canvas's own batches and widens the box by each nested canvas, which fills
    // its own cache on the way. Canvases that override sorting are not in the nested list and do
    // not count here.
    MinMaxAABB bounds = m_Batches.bounds;
    for (Canvas* nested : m_NestedCanvases)
    {
        const MinMaxAABB child = nested->EncapsulateChildrenMeshBounds();
        bounds.m_Min = Vector3f(std::min(bounds.m_Min.x, child.m_Min.x), std::min(bounds.m_Min.y, child.m_Min.y),
                                std::min(bounds.m_Min.z, child.m_Min.z));
        bounds.m_Max = Vector3f(std::max(bounds.m_Max.x, child.m_Max.x), std::max(bounds.m_Max.y, child.m_Max.y),
                                std::max(bounds.m_Max.z, child.m_Max.z));
    }
    m_CachedMeshBounds = bounds;
    m_CachedMeshBoundsDirty = false;
    return m_CachedMeshBounds;
}

namespace
{
/// |a - b| < max(1e-6 × max(|a|, |b|), 8e-5).
bool RectFieldApproximately(float a, float b)
{
    // The fixed 8e-5 rules up to a magnitude of 80; above that the tolerance grows with the value.
    // Around 1000, fields closer than 0.001 count as equal.
    return std::fabs(a - b) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8e-5f);
}

bool RectFieldApproximately(const Vector2f& a, const Vector2f& b)
{
    return RectFieldApproximately(a.x, b.x) && RectFieldApproximately(a.y, b.y);
}

/// Writes value into field unless approximately equal; true when written.
bool SetRectField(UI::RectTransform& rect, Vector2f& field, const Vector2f& value)
{
    // Skipping nearly equal values keeps the regular updates from dirtying the rect over rounding
    // differences. A real write always has to be followed by DirtyRect.
    if (RectFieldApproximately(field, value))
        return false;
    field = value;
    rect.DirtyRect();
    return true;
}

Vector2f ScreenSize()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? Vector2f((float)screen->GetWidth(), (float)screen->GetHeight()) : Vector2f(0, 0);
}

bool QuaternionsIdentical(const Quaternionf& a, const Quaternionf& b)
{
    // Compares the components exactly. A quaternion and its negation describe the same rotation
    // but count as different here, which costs one extra write.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
}

UI::RectTransform* UI::Canvas::GetCanvasRectTransform()
{
    Orvel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    Transform* transform = go->QueryComponentTransform();
    // A GameObject can carry a plain transform, so the type is checked before the cast and callers
    // have to expect null.
    if (transform == nullptr || !transform->IsDerivedFrom(ClassTraits_RectTransform::kClassID))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

void UI::Canvas::UpdateCanvasRectTransform(bool alignWithCamera)
{
    RectTransform* rect = GetCanvasRectTransform();
    // This goes by the stored mode, so a root in camera mode without a camera is driven too, and
    // is then laid out as overlay by the effective mode read further down.
    const bool drives = (m_RenderMode == kScreenSpaceOverlay || m_RenderMode == kScreenSpaceCamera) &&
                        m_ParentCanvas == nullptr && rect != nullptr;
    if (!drives)
    {
        // The rect is released only if this canvas is the one driving it; another driver keeps its
        // hold.
        if (rect != nullptr && rect->GetDrivenByObject() == PPtr<Object>(this))
            rect->SetDrivenByObject(PPtr<Object>());
    }
    else
    {
        rect->SetDrivenByObject(PPtr<Object>(this));
        // A mask of -1 has every bit set, so all properties count as driven by the canvas.
        rect->SetDrivenProperties(-1);
        // With both anchors in one point the size delta is the full size of the rect, and with the
        // pivot in its middle the anchored position is its centre. The values written below rely
        // on this.
        const Vector2f zero(0, 0), half(0.5f, 0.5f);
        if (!RectFieldApproximately(rect->m_AnchorMin, zero))
        {
            rect->m_AnchorMin = zero;
            rect->DirtyRect();
        }
        if (!RectFieldApproximately(rect->m_AnchorMax, zero))
        {
            rect->m_AnchorMax = zero;
            rect->DirtyRect();
        }
        if (!RectFieldApproximately(rect->m_Pivot, half))
        {
            rect->m_Pivot = half;
            rect->DirtyRect();
        }

        const RenderMode mode = GetRenderMode();
        Vector2f size = ScreenSize();
        float scale = m_ScaleFactor;
        if (mode == kScreenSpaceCamera)
        {
            // The camera cannot be null here: GetRenderMode gives camera mode only when the root
            // has one, and a canvas that drives its rect is the root.
            Camera* camera = m_Camera;
            const Rectf pixels = camera->GetCameraRect(true);
            size = Vector2f(pixels.width, pixels.height);
            float perPixel = 1.0f;
            // A camera rect of zero height would lead to a division by zero, so one unit per pixel
            // stays in force.
            if (size.y != 0.0f)
            {
                // The orthographic size is half the visible height: a size of 5 over 1000 pixels
                // gives 0.01 units per pixel.
                if (camera->GetOrthographic())
                    perPixel = 2.0f * camera->GetOrthographicSize() / size.y;
                else
                {
                    // Half the vertical field of view in radians. For 60 degrees the tangent is
                    // about 0.577, so a plane distance of 100 shows a height of about 115.5, or
                    // 0.1155 units per pixel over 1000 pixels.
                    const float theta = camera->GetFov() * 0.5f / 360.0f * 2.0f * (float)M_PI;
                    const float height = (float)(2.0 * (double)m_PlaneDistance * std::tan((double)theta));
                    perPixel = height / size.y;
                }
            }
            scale = perPixel * m_ScaleFactor;
        }
        // The size shrinks as the scale grows, so the canvas still fills the screen. A 1920 × 1080
        // overlay with factor 2 becomes 960 × 540 at scale 2.
        SetRectField(*rect, rect->m_SizeDelta, Vector2f(size.x / m_ScaleFactor, size.y / m_ScaleFactor));

        // The setters below send no notification; the mask gathers what changed so that a single
        // message covers it all.
        int mask = 0;
        const Vector3f scale3(scale, scale, scale);
        if (!(rect->GetLocalScale() == scale3))
        {
            rect->SetLocalScaleOnCompareWithoutNotification(scale3);
            mask = Transform::kChangedScale;
        }
        if (mode == kScreenSpaceOverlay)
        {
            // One unit is one pixel in overlay mode, so on a 1920 × 1080 screen the centre lies at
            // (960, 540) and the rect's corner at the origin.
            SetRectField(*rect, rect->m_AnchoredPosition, Vector2f(size.x * 0.5f, size.y * 0.5f));
            const Quaternionf identity(0, 0, 0, 1);
            if (!QuaternionsIdentical(rect->GetRotation(), identity))
            {
                rect->SetRotationWithoutNotification(identity);
                mask |= Transform::kChangedRotation;
            }
        }
        else if (alignWithCamera)
            AlignCanvasRectTransformWithCamera(mask);
        if (mask != 0)
            rect->SendTransformChanged(mask);
    }
    // The copy keeps the loop going if the messages sent meanwhile change the nested list. Nested
    // canvases fail the drive test because of their parent; the call releases a rect they drove
    // while still a root.
    std::vector<Canvas*> nested = m_NestedCanvases;
    for (Canvas* canvas : nested)
        canvas->UpdateCanvasRectTransform(true);
}

void UI::Canvas::AlignCanvasRectTransformWithCamera(int& mask)
{
    if (GetRenderMode() != kScreenSpaceCamera || m_ParentCanvas != nullptr)
        return;
    RectTransform* rect = GetCanvasRectTransform();
    Camera* camera = m_Camera;
    if (rect == nullptr || camera == nullptr || camera->GetGameObjectPtr() == nullptr)
        return;
    Transform* cameraTransformPtr = camera->GetGameObjectPtr()->QueryComponentTransform();
    if (cameraTransformPtr == nullptr)
        return;
    Transform& cameraTransform = *cameraTransformPtr;
    // If the camera hangs on the canvas or below it, moving the canvas would move the camera as
    // well, and each update would push both further away.
    for (Transform* t = &cameraTransform; t != nullptr; t = t->GetParent())
        if (t == rect)
            return;
    const Vector3f cameraPosition = cameraTransform.GetPosition();
    const Quaternionf rotation = cameraTransform.GetRotation();
    Matrix4x4f turn;
    // The matrix holds the rotation alone, so it turns the forward offset without moving it. An
    // unturned camera at (0, 0, -10) with plane distance 100 puts the canvas at (0, 0, 90).
    turn.SetTR(Vector3f(0, 0, 0), rotation);
    const Vector3f target = cameraPosition + turn.MultiplyVector3(Vector3f(0, 0, m_PlaneDistance));
    const Vector3f position = rect->GetPosition();
    if (!(position == target))
    {
        rect->SetPositionWithoutNotification(target);
        mask |= Transform::kChangedPosition;
    }
    if (!QuaternionsIdentical(rect->GetRotation(), rotation))
    {
        rect->SetRotationWithoutNotification(rotation);
        mask |= Transform::kChangedRotation;
    }
}

void UI::Canvas::AlignCanvasRectTransformWithCamera()
{
    // The overload above only collects the change bits. Called on its own, the alignment has to
    // send the message itself, and only if something moved.
    int mask = 0;
    AlignCanvasRectTransformWithCamera(mask);
    if (mask != 0)
        if (RectTransform* rect = GetCanvasRectTransform())
            rect->SendTransformChanged(mask);
}

const Matrix4x4f& UI::Canvas::GetProjectionMatrix()
{
    const Vector2f screen = ScreenSize();
    Matrix4x4f ortho;
    // World units map one to one to screen pixels, which matches the placement of an overlay root
    // around half the screen size.
    ortho.SetOrtho(0.0f, screen.x, 0.0f, screen.y, -1000.0f, 1000.0f);
    Matrix4x4f rootToWorld;
    rootToWorld.SetIdentity();
    Orvel::GameObject* go = GetRootCanvas()->GetGameObjectPtr();
    if (go != nullptr && go->QueryComponentTransform() != nullptr)
        rootToWorld = go->GetComponentTransform().GetLocalToWorldMatrix();
    // The root's matrix is applied first and the projection second, so the result takes points in
    // the root's space. It is kept in a member, and the returned reference shows new contents
    // after the next call.
    MultiplyMatrices4x4(&ortho, &rootToWorld, &m_ProjectionMatrix);
    return m_ProjectionMatrix;
}

Rectf UI::Canvas::GetPixelRect()
{
    if (GetRenderMode() == kScreenSpaceCamera)
    {
        // Only the root's camera counts, so a nested canvas asks its way up. In the other modes
        // the rect is the whole screen.
        if (m_ParentCanvas != nullptr)
            return m_ParentCanvas->GetPixelRect();
        if (Camera* camera = m_Camera)
            return camera->GetCameraRect(true);
    }
    const Vector2f screen = ScreenSize();
    return Rectf(0.0f, 0.0f, screen.x, screen.y);
}

// ---------------------------------------------------------------------------
// Serialization

template<class TransferFunction>
void UI::Canvas::Transfer(TransferFunction& transfer)
{
    // The scale factor and the reference pixels per unit are not among the stored fields, so a
    // loaded canvas begins with the constructor's values for them.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    // Only reading can bring in a mode outside the range. It is corrected at once, before anything
    // can take the number for a RenderMode.
    if constexpr (TransferFunction::IsReading())
        m_RenderMode = ClampedStoredRenderMode(m_RenderMode, GetInstanceID());
    transfer.Transfer(m_Camera, "m_Camera", kCameraMetaFlags);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    // The flags above take a byte each, and the alignment sets where the layer ID begins. The
    // order of these calls is part of the stored layout.
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
}

IMPLEMENT_OBJECT_CLASS(UI::Canvas, Canvas)
IMPLEMENT_OBJECT_SERIALIZE(UI::Canvas)
