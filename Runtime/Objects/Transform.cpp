// The Transform class, its hierarchy (re-parenting, sibling order, lookups,
// scene roots) and change notification. The spatial state and the matrices
// are in TransformSpatial.cpp, serialization and consistency in
// TransformSerialization.cpp.

#include "Runtime/Objects/Transform.h"

#include <atomic>

#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Rect.h"

namespace
{
// Counted up in the constructor and down in the destructor, and used as the step limit of the
// hierarchy walks. Relaxed ordering is enough because no other data is published through the
// counter.
std::atomic<int> gLiveTransformCount(0);

const char* const kHierarchyChangeWhileActivating =
    "Cannot change GameObject hierarchy while activating or deactivating the parent.";
const char* const kHierarchyLoop =
    "Transform hierarchy is broken: its parent and child links form a loop. The walk stopped at this Transform.";

// The bits add up to 0x0b. The first notification of a new Transform therefore reports position,
// rotation and scale whatever mask it is given, and drops kChangedFromParent because something was
// pending.
const int kInitialPendingChangeMask = Transform::kChangedPosition | Transform::kChangedRotation | Transform::kChangedScale;

// A Transform without a game object counts as not being destroyed; SetParent tests for the missing
// game object of the moved Transform itself.
bool IsBeingDestroyed(const Transform* transform)
{
    const Orvel::GameObject* gameObject = transform->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsDestroying();
}

bool IsActivating(const Transform* transform)
{
    const Orvel::GameObject* gameObject = transform->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActivating();
}

// Accepts null, because SetParent passes both the old and the new father and either may be
// missing.
void SendChildrenChanged(Transform* transform)
{
    if (transform == nullptr)
        return;
    if (Orvel::GameObject* gameObject = transform->GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(kTransformChildrenChanged, data);
    }
}

/// Erases the first entry equal to child; nothing when there is none.
void EraseFirst(Transform::TransformComList& children, const Transform* child)
{
    for (Transform::iterator it = children.begin(); it != children.end(); ++it)
    {
        if (*it == child)
        {
            children.erase(it, it + 1);
            // Returns at once, as the iterator must not be used after the erase.
            return;
        }
    }
}
}

Transform::Transform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_WantsTransformChanged(0)
    , m_WorldMatrixCacheType(kNoScaleTransform)
    , m_WorldMatrixCacheValid(false)
    , m_HasChanged(true)
    , m_PendingChangeMask(kInitialPendingChangeMask)
    , m_LocalTransformType(kNoScaleTransform)
    , m_Children(MemLabel(label))
    , m_Father(nullptr)
    , m_SceneRootLink(this)
    , m_RootScene(nullptr)
{
    gLiveTransformCount.fetch_add(1, std::memory_order_relaxed);
}

Transform::~Transform()
{
    // A root destroyed without its clean-up must not stay in a scene's list.
    m_SceneRootLink.RemoveFromList();
    gLiveTransformCount.fetch_sub(1, std::memory_order_relaxed);
}

int Transform::GetLiveTransformCount()
{
    return gLiveTransformCount.load(std::memory_order_relaxed);
}

void Transform::ReportHierarchyLoop() const
{
    ErrorStringObject(kHierarchyLoop, GetInstanceID());
}

// ---------------------------------------------------------------------------
// Object and component overrides

void Transform::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    // Only a root can be in a scene's list; a child has nothing to unlink here.
    if (m_Father == nullptr)
        OrvelScene::RemoveRootFromScene(*this, false);
}

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode == kDefaultAwakeFromLoad)
    {
        SetCacheDirty();
        // The scale class follows from the loaded scale, so it is brought up to date before the
        // notification lets receivers ask for matrices.
        RecalculateTransformType();
        SendTransformChanged(kChangedRect | kChangedScale | kChangedRotation | kChangedPosition);
    }

    // A root that already belongs to a scene stays there, so waking it again does not move it to
    // the active scene.
    if (m_SceneRootLink.IsInList())
        return;
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    if (manager == nullptr)
        return;
    // The integrating scene takes precedence over the active one. With neither, the root stays
    // unlinked.
    OrvelScene* scene = manager->GetIntegratingScene();
    if (scene == nullptr)
        scene = manager->GetActiveScene();
    if (scene != nullptr && m_Father == nullptr)
        OrvelScene::AddRootToScene(*scene, *this);
}

int Transform::CalculateSupportedMessages()
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->WillHandleMessage(kTransformChanged))
        return Orvel::kSupportsTransformChanged;
    return 0;
}

void Transform::SupportedMessagesDidChange(int mask)
{
    Super::SupportedMessagesDidChange(mask);
    // Remembered here so that a notification need not ask the game object each time. The field has
    // eight bits, so the flag must lie within the low byte of the mask.
    m_WantsTransformChanged = (uint8_t)(mask & Orvel::kSupportsTransformChanged);
}

// ---------------------------------------------------------------------------
// Hierarchy

bool Transform::SetParent(Transform* father, SetParentOption options)
{
    // All refusals come before the first message and the first change to a list, so a false result
    // leaves the hierarchy as it was and nobody has been notified.
    Transform* oldFather = m_Father;
    if (father == oldFather)
        return true;

    // Only a Transform of a game object takes part in the hierarchy.
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->IsDestroying())
        return false;
    if (father != nullptr && IsBeingDestroyed(father))
        return false;

    if ((oldFather != nullptr && IsActivating(oldFather)) || (father != nullptr && IsActivating(father)))
    {
        ErrorStringObject(kHierarchyChangeWhileActivating, GetInstanceID());
        return false;
    }

    // Under itself or one of its descendants would make a loop.
    if (father != nullptr && IsChildOrSameTransform(father, this))
        return false;

    const bool silently = (options & kParentSilently) != 0;
    const bool keepWorldPose = (options & kKeepWorldPose) != 0;
    // Sent while the old links still hold and before the pose is read, so a pose changed by a
    // receiver is the one that is kept.
    if (!silently)
        SendBeforeParentingChanged();

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    if (keepWorldPose)
    {
        // World values come from walking the father chain, so they have to be read before the
        // links change. With plain rotations and scales, a child at local x 1 under a father at x
        // 10 reads 11 here, and gets local x 11 when it becomes a root.
        GetPositionAndRotation(worldPosition, worldRotation);
        worldRotationAndScale = GetWorldRotationAndScale();
    }
    // The exact class is compared, which is what allows the static cast. The rectangle read below
    // is written back only when the world pose is kept and messages are sent.
    UI::RectTransform* rectTransform =
        GetClassID() == ClassTraits_RectTransform::kClassID ? static_cast<UI::RectTransform*>(this) : nullptr;
    Rectf worldRect;
    if (rectTransform != nullptr)
        rectTransform->GetWorldSpace(worldPosition, worldRect);

    // Both child lists and m_Father change with no message in between, so no receiver sees this
    // Transform in one father's list while m_Father names another.
    if (oldFather != nullptr)
        EraseFirst(oldFather->m_Children, this);
    if (father != nullptr)
        father->m_Children.push_back(ImmediatePtr<Transform>(this));
    m_Father = father;

    if (!silently)
    {
        if (keepWorldPose)
        {
            // These setters do not notify but leave their changes pending. The single notification
            // below merges them with kChangedParent, so receivers hear of the move once, after the
            // whole pose is restored.
            SetPositionAndRotationSafeWithoutNotification(worldPosition, worldRotation);
            SetWorldRotationAndScaleWithoutNotification(worldRotationAndScale);
            if (rectTransform != nullptr)
                rectTransform->SetWorldSpace(worldPosition, worldRect);
            SendTransformChanged(kChangedParent);
        }
        else
        {
            // The local values stay the same under a different father, so all the world values may
            // have changed.
            SendTransformChanged(kChangedParent | kChangedScale | kChangedRotation | kChangedPosition);
        }
        SendChildrenChanged(oldFather);
        SendChildrenChanged(father);
    }

    // The two fathers differ at this point, so a missing old father means that there is a new one
    // and this Transform stops being a root.
    if (oldFather == nullptr)
    {
        OrvelScene::RemoveRootFromScene(*this, true);
    }
    else if (father == nullptr)
    {
        // A new root joins the active scene, not the scene of its former root.
        RuntimeSceneManager* manager = GetSceneManagerPtr();
        OrvelScene* scene = manager != nullptr ? manager->GetActiveScene() : nullptr;
        // m_Father is tested again because a receiver of the messages above may have given this
        // Transform another father in the meantime.
        if (scene != nullptr && m_Father == nullptr)
            OrvelScene::AddRootToScene(*scene, *this);
    }

    // Needed even after the notification, since receivers may have filled the caches again by
    // reading matrices. On the silent path this is the only step that marks them stale.
    SetCacheDirty();
    return true;
}

void Transform::RemoveFromParent(bool sendMessages)
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    const bool notify = sendMessages && GetGameObjectPtr() != nullptr;
    if (notify)
        SendBeforeParentingChanged();

    // The last child is tried first, so taking children away from the back needs no search.
    TransformComList& siblings = father->m_Children;
    if (!siblings.empty() && siblings.back() == this)
        siblings.pop_back();
    else
        EraseFirst(siblings, this);

    if (notify)
    {
        // m_Father still names the old father here, so receivers that read world values still get
        // them through it.
        SendTransformChanged(kChangedParent);
        SendChildrenChanged(father);
    }
}

void Transform::SendBeforeParentingChanged()
{
    SendBeforeParentingChangedRecursive(GetLiveTransformCount());
}

void Transform::SendBeforeParentingChangedRecursive(int depthLeft)
{
    // The limit starts at the number of live Transforms and drops by one per level. With three
    // alive, a chain of three arrives with 3, 2 and 1; a fourth level arrives with 0, which only a
    // loop can cause.
    if (depthLeft <= 0)
    {
        ReportHierarchyLoop();
        return;
    }
    if (Orvel::GameObject* gameObject = GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(kBeforeTransformParentChanged, data);
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i])
            child->SendBeforeParentingChangedRecursive(depthLeft - 1);
    }
}

void Transform::SetSiblingIndexInternal(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    TransformComList& siblings = m_Father->m_Children;
    const size_t wanted = (size_t)(unsigned)index;
    if (wanted < siblings.size() && siblings[wanted] == this)
        return;

    // The target is clamped against the size that still includes this Transform, because the last
    // place after the erase is that size minus one. In [A, B, C, D], moving B to 2 erases it to
    // [A, C, D] and inserts it to give [A, C, B, D]; index 9 or -1 becomes 3 and puts B last.
    size_t target = 0;
    if (!siblings.empty())
    {
        // Compared as unsigned: a negative index counts as past the end.
        target = wanted < siblings.size() - 1 ? wanted : siblings.size() - 1;
        EraseFirst(siblings, this);
    }
    if (target > siblings.size())
        target = siblings.size();
    siblings.insert(siblings.begin() + target, ImmediatePtr<Transform>(this));

    if (notify)
        SendTransformChanged(kChangedSiblingOrder);
}

void Transform::MoveAfter(const Transform* sibling)
{
    if (sibling == nullptr)
    {
        if (m_Father == nullptr)
            return;
        TransformComList& siblings = m_Father->m_Children;
        // Already in front: nothing moves and no message is sent.
        if (!siblings.empty() && siblings[0] == this)
            return;
        EraseFirst(siblings, this);
        siblings.insert(siblings.begin(), ImmediatePtr<Transform>(this));
    }
    else
    {
        // Refuses this Transform itself and its descendants, none of which can be the sibling it
        // is to follow.
        if (IsChildOrSameTransform(sibling, this))
            return;
        if (m_Father == nullptr || m_Father->m_Children.size() < 2)
            return;
        TransformComList& siblings = m_Father->m_Children;
        EraseFirst(siblings, this);
        // The place is looked up after the erase, which shifts the entries. In [A, B, C], moving A
        // behind B leaves [B, C], finds the place at 1 and gives [B, A, C]. A sibling that is not
        // in the list leaves the place at the end.
        iterator place = siblings.end();
        for (iterator it = siblings.begin(); it != siblings.end(); ++it)
        {
            if (*it == sibling)
            {
                place = it + 1;
                break;
            }
        }
        siblings.insert(place, ImmediatePtr<Transform>(this));
    }
    SendTransformChanged(kChangedSiblingOrder);
}

Transform* Transform::FindPreviousSibling()
{
    if (m_Father == nullptr)
        return nullptr;
    const TransformComList& siblings = m_Father->m_Children;
    // Written as i + 1 < size, because size - 1 would wrap around to a huge number for an empty
    // list.
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
    {
        if (siblings[i + 1] == this)
            return siblings[i];
    }
    return nullptr;
}

int Transform::GetOrder() const
{
    if (m_Father == nullptr)
        return 0;
    const TransformComList& siblings = m_Father->m_Children;
    size_t i = 0;
    // When this Transform is not in the list, as after RemoveFromParent, which keeps m_Father, the
    // result is the number of siblings.
    while (i < siblings.size() && siblings[i] != this)
        ++i;
    return (int)i;
}

Transform::iterator Transform::Find(const Transform* child)
{
    iterator it = m_Children.begin();
    for (; it != m_Children.end(); ++it)
    {
        if (*it == child)
            break;
    }
    return it;
}

void Transform::ClearChild(Transform* child)
{
    EraseFirst(m_Children, child);
}

void Transform::ClearChildrenParentPointer()
{
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        // A child that already names another father keeps it. The child list itself is not
        // changed.
        if (child != nullptr && child->m_Father == this)
            child->m_Father = nullptr;
    }
}

Transform* Transform::GetRoot()
{
    Transform* root = this;
    int stepsLeft = GetLiveTransformCount();
    while (root->m_Father != nullptr)
    {
        // On a loop the walk stops and returns the Transform it has reached, never null, so
        // GetScene can use the result directly.
        if (--stepsLeft < 0)
        {
            ReportHierarchyLoop();
            break;
        }
        root = root->m_Father;
    }
    return root;
}

OrvelScene* Transform::GetScene()
{
    // A linked root answers without a walk. Any other Transform takes the answer from its topmost
    // ancestor, because only roots are linked into scenes.
    if (m_SceneRootLink.IsInList())
        return m_RootScene;
    return GetRoot()->m_RootScene;
}

void Transform::SetCacheDirty()
{
    SetCacheDirtyRecursive(GetLiveTransformCount());
}

void Transform::SetCacheDirtyRecursive(int depthLeft)
{
    if (depthLeft <= 0)
    {
        ReportHierarchyLoop();
        return;
    }
    // Sends no messages, unlike SendTransformChanged. The walk goes on below a Transform that is
    // already stale, so a valid cache further down is reached too.
    m_WorldMatrixCacheValid = false;
    m_HasChanged = true;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i])
            child->SetCacheDirtyRecursive(depthLeft - 1);
    }
}

bool IsChildOrSameTransform(const Transform* t, const Transform* ancestor)
{
    // Walks up from t, so the cost depends on the depth of t and not on the size of the subtree
    // under ancestor. A null t gives false.
    int stepsLeft = Transform::GetLiveTransformCount();
    for (const Transform* walk = t; walk != nullptr; walk = walk->m_Father)
    {
        if (walk == ancestor)
            return true;
        if (--stepsLeft < 0)
        {
            t->ReportHierarchyLoop();
            // A loop above t: treat it as related, so that nothing joins it.
            return true;
        }
    }
    return false;
}

bool IsChildOrSameTransform(const Transform& t, const Transform& ancestor)
{
    return IsChildOrSameTransform(&t, &ancestor);
}

int GetTransformDepth(const Transform& t)
{
    int depth = 0;
    const int limit = Transform::GetLiveTransformCount();
    for (const Transform* father = t.m_Father; father != nullptr; father = father->m_Father)
    {
        // A loop ends the count at the number of live Transforms, so callers still get a finite
        // depth.
        if (depth >= limit)
        {
            t.ReportHierarchyLoop();
            break;
        }
        ++depth;
    }
    return depth;
}

// ---------------------------------------------------------------------------
// Change notification

// One level of the notification: this Transform's flags and its game
// object's messages. Returns the mask its children are told.
__attribute__((always_inline)) inline int Transform::NotifyOwnGameObject(int mask)
{
    // For example, a father moved with mask 0x01 tells its children 0x101. A child with nothing
    // pending reports 0x101; one with 0x02 pending reports 0x03 and tells its own children 0x103.
    // Position is always added for the children, because a father's rotation or scale also moves
    // them in the world.
    const int pending = m_PendingChangeMask;
    const int combined = mask | pending;
    const int childMask = combined | kChangedFromParent | kChangedPosition;
    // A Transform that had changes of its own does not report them as coming from its parent.
    const int ownMask = pending != 0 ? combined & ~kChangedFromParent : combined;
    // Cleared before any message goes out, so a change that a receiver records during the messages
    // stays pending for the next notification instead of being lost.
    m_PendingChangeMask = 0;
    // Marked stale before the messages, so a receiver that reads the world matrix gets it
    // recomputed. A descendant's cache is marked only when the walk reaches that descendant.
    m_WorldMatrixCacheValid = false;
    m_HasChanged = true;

    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if ((m_WantsTransformChanged != 0 || (ownMask & kChangedParent) != 0) && gameObject != nullptr)
    {
        if (m_WantsTransformChanged != 0)
        {
            MessageData data;
            data.SetData(ownMask);
            gameObject->SendTransformChangedMessage(data);
        }
        // The mask for the children keeps the parent bit, so re-parenting a Transform also sends
        // kTransformParentChanged to the game objects of its descendants.
        if ((ownMask & (kChangedParent | kChangedSiblingOrder)) != 0)
        {
            gameObject->TransformParentHasChanged();
            MessageData data;
            gameObject->SendMessageAny(kTransformParentChanged, data);
        }
    }
    return childMask;
}

void Transform::SendTransformChangedToChildren(int childMask, int depthLeft)
{
    // The walk keeps to the children there were when it started.
    const size_t count = m_Children.size();
    // The second test is needed because a receiver may remove children during the walk, which
    // would leave the saved count beyond the end.
    for (size_t i = 0; i < count && i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i])
            child->SendTransformChangedRecursive(childMask, depthLeft - 1);
    }
}

void Transform::SendTransformChanged(int mask)
{
    // The first level in line: most moved Transforms have no children, and
    // their notification then costs no frame of the recursion. The children
    // are counted after the messages, as at every level below.
    const int depthLeft = GetLiveTransformCount();
    if (depthLeft <= 0)
    {
        ReportHierarchyLoop();
        return;
    }
    const int childMask = NotifyOwnGameObject(mask);
    if (!m_Children.empty())
        SendTransformChangedToChildren(childMask, depthLeft);
}

void Transform::SendTransformChangedRecursive(int mask, int depthLeft)
{
    if (depthLeft <= 0)
    {
        ReportHierarchyLoop();
        return;
    }
    const int childMask = NotifyOwnGameObject(mask);
    SendTransformChangedToChildren(childMask, depthLeft);
}

void Transform::SendTransformChangedToModifiedTransforms()
{
    SendTransformChangedToModifiedTransformsRecursive(GetLiveTransformCount());
}

void Transform::SendTransformChangedToModifiedTransformsRecursive(int depthLeft)
{
    if (depthLeft <= 0)
    {
        ReportHierarchyLoop();
        return;
    }
    // SendTransformChanged already covers the whole subtree, so the search stops here. If B has
    // 0x01 pending and its child C has 0x02, B reports 0x01 and C reports 0x03, once each;
    // searching on below B would find nothing new.
    if (m_PendingChangeMask != 0)
    {
        SendTransformChanged(m_PendingChangeMask);
        return;
    }
    const size_t count = m_Children.size();
    for (size_t i = 0; i < count && i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i])
            child->SendTransformChangedToModifiedTransformsRecursive(depthLeft - 1);
    }
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    BroadcastMessageAnyRecursive(message, data, GetLiveTransformCount());
}

void Transform::BroadcastMessageAnyRecursive(const MessageIdentifier& message, MessageData& data, int depthLeft)
{
    if (depthLeft <= 0)
    {
        ReportHierarchyLoop();
        return;
    }
    // The father's game object hears the message before its children, and the same data object is
    // passed along the whole walk.
    if (Orvel::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessageAny(message, data);
    // The count is read again after every child: a receiver may change the list.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i])
            child->BroadcastMessageAnyRecursive(message, data, depthLeft - 1);
    }
}

IMPLEMENT_OBJECT_CLASS(Transform, Transform)
