/*
 * Implements the game object: its component list, the messages sent about changes to it, and the
 * working out and spreading of the active state. Two caches sit beside the list, the transform
 * found in it and the union of messages its components want, and functions that edit the list must
 * bring them up to date. Activity is worked out from the own flag and the parents, then kept in
 * m_IsActiveCached. The activation pass compares that old answer with a new one, deactivates
 * components at once and queues those to awake until the whole subtree is settled. Active objects
 * are also linked into one of the two lists of the global manager.
 */
#include "Runtime/Objects/GameObject.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ComponentRequirements.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/ImmediatePtrTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CacheWrap/CachedReader.h"

namespace
{
// Null until InitializeClass runs and again after StaticDestroy, so code that may run outside that
// span has to test it, as UpdateActiveGONode does.
Orvel::GameObjectManager* gGameObjectManager = nullptr;
void (*gDestroyedCallback)(Orvel::GameObject*) = nullptr;
void (*gSetGONameCallback)(Orvel::GameObject*) = nullptr;

// Compares for the two exact classes, not for derivation. It needs only the class ID stored in the
// pair, so the component itself is not touched.
bool IsTransformClass(ClassIDType classID)
{
    return classID == ClassTraits_Transform::kClassID || classID == ClassTraits_RectTransform::kClassID;
}
}

// ---------------------------------------------------------------------------
// The game-object manager

void Orvel::GameObjectManager::StaticInitialize()
{
    if (gGameObjectManager == nullptr)
        gGameObjectManager = ORVEL_NEW(GameObjectManager, kMemBaseObject)();
}

void Orvel::GameObjectManager::StaticDestroy()
{
    // A second call, or one without a manager, does nothing. The nodes live inside the game
    // objects and may outlast the lists, which is why unlinking has to come before the delete.
    if (gGameObjectManager == nullptr)
        return;
    // Unlink what is still linked so that no game object keeps pointers into the lists.
    for (GameObjectList* list : {&gGameObjectManager->m_TaggedNodes, &gGameObjectManager->m_ActiveNodes})
        list->UnlinkAllAtTeardown(AreSceneObjectsLeftToProcessExit());
    ORVEL_DELETE(gGameObjectManager, kMemBaseObject);
    gGameObjectManager = nullptr;
}

Orvel::GameObjectManager* Orvel::GetGameObjectManagerPtr()
{
    return gGameObjectManager;
}

Orvel::GameObjectManager& Orvel::GetGameObjectManager()
{
    return *gGameObjectManager;
}

// ---------------------------------------------------------------------------
// Construction and properties

Orvel::GameObject::GameObject(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Component(MemLabel(label))
    , m_CachedTransform(nullptr)
    , m_Layer(0)
    , m_Tag(0)
    , m_IsActive(0)
    , m_IsActiveCached(kActiveUnknown)
    , m_IsDestroying(0)
    , m_IsActivating(0)
    , m_TransformChangedReceivers(0)
    , m_TransformChangedReceiversState(kReceiversUnknown)
    , m_SupportedMessages(0)
    , m_ActiveGONode(this)
{
}

// A copy of a game object fills one small block of the heap's buckets.
static_assert(sizeof(Orvel::GameObject) <= 128, "a game object outgrows its 128-byte block");

Orvel::GameObject::~GameObject()
{
    // Repeats the unlinking of MainThreadCleanup, so that the list never keeps a node whose game
    // object is gone, even when that cleanup did not run.
    m_ActiveGONode.RemoveFromList();
}

void Orvel::GameObject::MainThreadCleanup()
{
    m_ActiveGONode.RemoveFromList();
    Super::MainThreadCleanup();
}

void Orvel::GameObject::InitializeClass()
{
    GameObjectManager::StaticInitialize();
}

void Orvel::GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void Orvel::GameObject::SetName(const char* name)
{
    m_Name.assign(name, GetMemoryLabel());
    if (gSetGONameCallback != nullptr)
        gSetGONameCallback(this);
}

void Orvel::GameObject::SetName(const ConstantString& name)
{
    m_Name.assign(name);
    if (gSetGONameCallback != nullptr)
        gSetGONameCallback(this);
}

void Orvel::GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    // Empty entries are possible in the list, so each pointer is tested before use, here and in
    // the other walks that call into components.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].second)
            component->SetHideFlags(flags);
    }
}

void Orvel::GameObject::SetLayer(int layer)
{
    if (layer < 0 || layer > 31)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = (uint32_t)layer;
    MessageData data;
    SendMessageToEveryComponent(kLayerChanged, data);
}

void Orvel::GameObject::SetTag(unsigned int tag)
{
    // The tag is kept in 16 bits, so callers must stay within 0 to 65535: 65536 would be stored as
    // 0, which means untagged.
    m_Tag = (uint16_t)tag;
    // An inactive game object is in neither list, so there is nothing to move. It is linked by its
    // new tag when it becomes active.
    if (IsActive())
        UpdateActiveGONode();
    MessageData data;
    SendMessageToEveryComponent(kLayerChanged, data);
}

void Orvel::GameObject::CopyProperties(GameObject& dst)
{
    dst.m_Layer = m_Layer;
    dst.m_Tag = m_Tag;
    dst.m_IsActive = m_IsActive;
    dst.m_Name.assign(m_Name.c_str(), dst.GetMemoryLabel());
    // The copied flag may differ from the old one and dst has parents of its own, so its activity
    // must be worked out afresh at the next IsActive.
    dst.m_IsActiveCached = kActiveUnknown;
}

void Orvel::GameObject::MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const
{
    // Works with instance IDs alone, so no component pointer is followed here.
    for (size_t i = 0; i < m_Component.size(); ++i)
        MarkInstanceIDAsRoot(m_Component[i].second.GetInstanceID(), state);
}

void Orvel::GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // UpdateActiveGONode asks IsActive, so loading normally leaves the activity cache known, and a
    // later activation pass then has an old state to compare with.
    Super::AwakeFromLoad(mode);
    SetSupportedMessagesDirty();
    UpdateActiveGONode();
    if (gSetGONameCallback != nullptr)
        gSetGONameCallback(this);
}

void Orvel::GameObject::RegisterDestroyedCallback(void (*callback)(GameObject*))
{
    gDestroyedCallback = callback;
}

void Orvel::GameObject::InvokeDestroyedCallback(GameObject* gameObject)
{
    if (gDestroyedCallback != nullptr)
        gDestroyedCallback(gameObject);
}

void Orvel::GameObject::RegisterSetGONameCallback(void (*callback)(GameObject*))
{
    gSetGONameCallback = callback;
}

void Orvel::GameObject::WillDestroyGameObject()
{
    // Set before the components are told: a message mask recomputed from inside
    // WillDestroyComponent then comes out as 0.
    m_IsDestroying = 1;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].second)
            component->WillDestroyComponent();
    }
}

// ---------------------------------------------------------------------------
// Component list

void Orvel::GameObject::AddComponentInternal(Component* component)
{
    if (component == nullptr)
        return;
    // The order matters: the pair is in the list and the component attached before it awakes, so
    // it can find its game object and its neighbours. The mask comes last, since what a component
    // asks for may depend on its awake.
    m_Component.push_back(ComponentPair(component->GetClassID(), component));
    ComponentListChangedInternal();
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    component->AwakeFromLoad(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
    SetSupportedMessagesDirty();
}

void Orvel::GameObject::AddComponentInternal(GameObject& gameObject, Component& component)
{
    gameObject.m_Component.push_back(ComponentPair(component.GetClassID(), &component));
    gameObject.ComponentListChangedInternal();
    component.SetGameObjectInternal(&gameObject);
}

void Orvel::GameObject::RemoveComponentFromGameObjectInternal(Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // Nothing changes when the component has no game object or is not in that object's list. The
    // caches are refreshed straight after the erase, as the removed component may have been the
    // cached transform.
    const int index = gameObject->GetComponentIndex(&component);
    if (index == -1)
        return;
    gameObject->m_Component.erase(gameObject->m_Component.begin() + index);
    gameObject->ComponentListChangedInternal();
    component.SetGameObjectInternal(nullptr);
}

void Orvel::GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || (size_t)index >= m_Component.size())
        return;
    // Read before the erase, which destroys the pair. The message goes out once the component has
    // left the list, so only the remaining ones receive it; for an empty entry it carries null.
    Component* removed = m_Component[index].second;
    m_Component.erase(m_Component.begin() + index);
    ComponentListChangedInternal();
    if (removed != nullptr)
        removed->SetGameObjectInternal(nullptr);

    MessageData data;
    data.SetData(removed, ClassTraits_Component::kClassID);
    SendMessageToEveryComponent(kDidRemoveComponent, data);
    SetSupportedMessagesDirty();
}

void Orvel::GameObject::SetComponentAtIndexInternal(PPtr<Component> reference, int index)
{
    if (index < 0 || (size_t)index >= m_Component.size())
        return;
    Component* component = reference;
    // An empty reference keeps its place in the list with class ID 0, so the indices of the other
    // components do not shift.
    m_Component[index].first = component != nullptr ? component->GetClassID() : 0;
    m_Component[index].second = component;
    ComponentListChangedInternal();
}

void Orvel::GameObject::SwapComponents(int a, int b)
{
    if (a < 0 || b < 0 || (size_t)a >= m_Component.size() || (size_t)b >= m_Component.size())
        return;
    std::swap(m_Component[a], m_Component[b]);
    ComponentListChangedInternal();
    // Switching a behaviour off and on is what makes it register again. The one now at a goes
    // first, then the one now at b; disabled behaviours and other components are left alone.
    for (int index : {a, b})
    {
        Component* component = m_Component[index].second;
        if (component == nullptr || !component->IsDerivedFrom(ClassTraits_Behaviour::kClassID))
            continue;
        Behaviour* behaviour = static_cast<Behaviour*>(component);
        if (behaviour->GetEnabled())
        {
            behaviour->SetEnabled(false);
            behaviour->SetEnabled(true);
        }
    }
}

int Orvel::GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].second == component)
            return (int)i;
    }
    return -1;
}

int Orvel::GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    // Counts by the stored class IDs, so an entry counts even when its pointer is empty.
    for (size_t i = 0; i < m_Component.size(); ++i)
        count += Object::IsDerivedFromClassID(m_Component[i].first, classID) ? 1 : 0;
    return count;
}

Orvel::Component* Orvel::GameObject::QueryComponentExactTypeImplementation(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].first == classID)
            return m_Component[i].second;
    }
    return nullptr;
}

Orvel::Component* Orvel::GameObject::QueryComponentImplementation(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // List order decides between several matches: asking for a base class gives the earliest
        // entry of any class derived from it.
        if (Object::IsDerivedFromClassID(m_Component[i].first, classID))
            return m_Component[i].second;
    }
    return nullptr;
}

namespace
{
Orvel::GameObject* LiveGameObject(const int* ids, size_t count, size_t index)
{
    // Lets the look-ahead run past the end of the IDs without tests at the caller. An ID without a
    // live object, or of another class, also gives null, and that stage is simply skipped.
    if (index >= count)
        return nullptr;
    Object* object = Object::IDToPointer(ids[index]);
    return object != nullptr && object->IsDerivedFrom(ClassTraits_GameObject::kClassID)
               ? static_cast<Orvel::GameObject*>(object)
               : nullptr;
}
}

void Orvel::GameObject::PrefetchAhead(const int* ids, size_t count, size_t index)
{
    // The stages follow each other: what a stage reads, an earlier one asked for.
    Object::PrefetchAhead(ids, count, index);
    // With index 10 this asks for the component list of entry 14, the next stage reads the list of
    // entry 12, and the last reads the components of entry 11. Entry 14 thus has its list
    // requested at step 10, its components at step 12 and their wrappers at step 13.
    if (const GameObject* go = LiveGameObject(ids, count, index + 4))
        __builtin_prefetch(go->m_Component.data());
    if (const GameObject* go = LiveGameObject(ids, count, index + 2))
    {
        for (size_t i = 0; i < go->m_Component.size(); ++i)
        {
            const char* component = reinterpret_cast<const char*>(go->m_Component[i].second.GetPtr());
            __builtin_prefetch(component);
            __builtin_prefetch(component + 64);
        }
    }
    if (const GameObject* go = LiveGameObject(ids, count, index + 1))
    {
        __builtin_prefetch(go->GetCachedScriptingObject());
        for (size_t i = 0; i < go->m_Component.size(); ++i)
        {
            // The wrapper's address is read out of the component, so here the pointer is followed
            // and an empty entry must be tested for.
            if (const Component* component = go->m_Component[i].second.GetPtr())
                __builtin_prefetch(component->GetCachedScriptingObject());
        }
    }
}

Transform* Orvel::GameObject::FindTransformInList() const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (IsTransformClass(m_Component[i].first))
            return static_cast<Transform*>(m_Component[i].second.GetPtr());
    }
    return nullptr;
}

Transform* Orvel::GameObject::QueryComponentTransform() const
{
    // The first transform-class entry of the list, as the search would find it.
    Transform* cached = m_CachedTransform;
    // The marker means the list was handed out for direct editing, so every query searches until
    // ComponentListChangedInternal is called. A null cache is different: it is a known answer,
    // that there is no transform.
    if (cached == TransformNotCached())
        return FindTransformInList();
    // Fails in debug builds when a function changed the list and forgot to refresh the cache.
    DebugAssert(cached == FindTransformInList());
    return cached;
}

Orvel::Component* Orvel::GameObject::FindConflictingComponentPtr(int classID) const
{
    const ComponentClassSet& conflicts = FindConflictingComponents(classID);
    if (conflicts.empty())
        return nullptr;
    // Components form the outer loop so that the answer is the first conflicting one in list
    // order, whatever the order of the conflict set.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        for (int conflicting : conflicts)
        {
            if (Object::IsDerivedFromClassID(m_Component[i].first, conflicting))
                return m_Component[i].second;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Supported messages

int Orvel::GameObject::GetSupportedMessagesRecalculate()
{
    // Built up from zero, so wishes of removed components disappear. Components asking for 8 and
    // for 8 | 64 give 72. While the object is being destroyed the mask stays 0.
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].second)
            m_SupportedMessages |= (uint32_t)component->CalculateSupportedMessages();
    }
    return (int)m_SupportedMessages;
}

void Orvel::GameObject::SetSupportedMessagesDirty()
{
    // The old mask must be saved before the recalculation overwrites it. Going from 8 to 72 tells
    // every component, while a recalculation that gives 8 again tells none.
    const uint32_t oldMask = m_SupportedMessages;
    GetSupportedMessagesRecalculate();
    if (oldMask == m_SupportedMessages || m_Component.empty())
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].second)
            component->SupportedMessagesDidChange((int)m_SupportedMessages);
    }
}

// ---------------------------------------------------------------------------
// Activity

bool Orvel::GameObject::WorkOutIsActive() const
{
    const bool selfActive = m_IsActive != 0 && !IsPersistent();
    // This provisional answer is stored before any parent is asked. Should the parents form a
    // loop, the recursion comes back to an object whose cache is already known and stops there.
    m_IsActiveCached = selfActive ? 1 : 0;

    Transform* transform = QueryComponentTransform();
    if (transform == nullptr || transform->GetParent() == nullptr)
        return selfActive;
    GameObject* parent = transform->GetParent()->GetGameObjectPtr();
    if (parent == nullptr)
        return selfActive;
    if (!selfActive)
    {
        m_IsActiveCached = 0;
        return false;
    }
    // Asking the parent works out and caches the whole chain above. With own flags 1 here, 1 in
    // the parent and 0 in the grandparent, all three end up cached as 0.
    const bool active = parent->IsActive();
    m_IsActiveCached = active ? 1 : 0;
    return active;
}

bool Orvel::GameObject::IsActiveIgnoreImplicitPrefab() const
{
    const GameObject* gameObject = this;
    // More steps than there are Transforms: the parents of damaged data loop.
    int stepsLeft = Transform::GetLiveTransformCount();
    // Each move to a parent uses up one step. With three live transforms, a proper chain needs at
    // most two moves; a loop tries a fourth, which brings the count to -1 and is reported as
    // inactive. A parent transform without a game object ends the walk as active.
    while (gameObject != nullptr)
    {
        if (gameObject->m_IsActive == 0)
            return false;
        Transform* transform = gameObject->QueryComponentTransform();
        if (transform == nullptr || transform->GetParent() == nullptr)
            return true;
        if (--stepsLeft < 0)
        {
            transform->ReportHierarchyLoop();
            return false;
        }
        gameObject = transform->GetParent()->GetGameObjectPtr();
    }
    return true;
}

void Orvel::GameObject::UpdateActiveGONode()
{
    // Unlinking comes first in every case: a node may be in one list only, and an object that
    // turns out inactive must be in none. Linking again puts it at the end of its list.
    m_ActiveGONode.RemoveFromList();
    if (gGameObjectManager == nullptr || !IsActive())
        return;
    if (m_Tag != 0)
        gGameObjectManager->m_TaggedNodes.push_back(m_ActiveGONode);
    else
        gGameObjectManager->m_ActiveNodes.push_back(m_ActiveGONode);
}

void Orvel::GameObject::ActivateAwakeRecursively(DeactivateOperation operation)
{
    // Components awake only after the pass has finished. By then every state in the subtree is
    // settled and the m_IsActivating flags are cleared, so an awaking component may itself
    // activate or deactivate objects.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ActivateAwakeRecursivelyInternal(operation, queue);
    queue.AwakeFromLoad(kActivateAwakeFromLoad, false);
}

void Orvel::GameObject::ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue)
{
    // Catches a nested pass over the same object, such as one started by a component while it is
    // being deactivated.
    if (m_IsActivating)
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_IsActivating = 1;

    bool changed;
    bool active;
    // The cache is dropped so that IsActive works from the current flag and parent. A child with
    // flag 1 under a parent just switched off goes from cached 1 to 0 and counts as changed. With
    // no earlier answer to compare, the state is taken as changed.
    if (m_IsActiveCached != kActiveUnknown)
    {
        const bool wasActive = m_IsActiveCached != 0;
        m_IsActiveCached = kActiveUnknown;
        active = IsActive();
        changed = active != wasActive;
    }
    else
    {
        active = IsActive();
        changed = true;
    }

    // Children are visited even when this object did not change, since their own flags may have.
    // They come after this object's state is worked out, because they ask for it, but before its
    // components, so children's components are queued or deactivated first.
    if (Transform* transform = QueryComponentTransform())
    {
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                child->ActivateAwakeRecursivelyInternal(operation, queue);
        }
    }

    if (!changed)
    {
        // The flag has to be cleared on this early exit too, or every later pass over the object
        // would be refused.
        m_IsActivating = 0;
        return;
    }

    if (active)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].second;
            if (component == nullptr)
                continue;
            component->SetGameObjectInternal(this);
            queue.Add(*component, nullptr, false, kDefaultAwakeFromLoadInvalid);
        }
        // The object is linked before its queued components awake, so a search through the lists
        // from one of them can already find it.
        UpdateActiveGONode();
    }
    else
    {
        // During these calls IsActive already answers false, while the node stays linked until the
        // loop is over.
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            if (Component* component = m_Component[i].second)
                component->Deactivate(operation);
        }
        m_ActiveGONode.RemoveFromList();
    }

    m_IsActivating = 0;
}

void Orvel::GameObject::Activate()
{
    // Besides the early exit, this call makes sure the cache is known for the pass. Under an
    // inactive parent the flag becomes 1, but the state goes from 0 to 0, so none of this object's
    // components awake.
    if (IsActive())
        return;
    m_IsActive = 1;
    ActivateAwakeRecursively(kNormalDeactivate);
}

void Orvel::GameObject::Deactivate(DeactivateOperation operation)
{
    if (!IsActive())
    {
        // An inactive object has nothing to deactivate, but the flag must still be cleared, or it
        // would become active together with its parent.
        m_IsActive = 0;
        return;
    }
    m_IsActive = 0;
    ActivateAwakeRecursively(operation);
}

void Orvel::GameObject::SetSelfActive(bool state)
{
    if (state)
    {
        if (IsActive())
            return;
        m_IsActive = 1;
        ActivateAwakeRecursively(kNormalDeactivate);
        return;
    }
    // Same rule as in Deactivate: when a parent already keeps the object inactive, only the own
    // flag changes.
    if (!IsActive())
    {
        m_IsActive = 0;
        return;
    }
    m_IsActive = 0;
    ActivateAwakeRecursively(kNormalDeactivate);
}

void Orvel::GameObject::MarkActiveRecursively(bool state)
{
    MarkActiveRecursively(state, Transform::GetLiveTransformCount());
}

void Orvel::GameObject::MarkActiveRecursively(bool state, int depthLeft)
{
    Transform* transform = QueryComponentTransform();
    // The depth starts at the number of live transforms. With three of them, the levels are
    // entered with 3, 2 and 1 left; a fourth level gets 0, which only a loop can cause.
    if (transform != nullptr && depthLeft <= 0)
    {
        // Deeper than there are Transforms: the children of damaged data loop.
        transform->ReportHierarchyLoop();
        return;
    }
    if (transform != nullptr)
    {
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* childTransform = transform->m_Children[i];
            if (GameObject* child = childTransform != nullptr ? childTransform->GetGameObjectPtr() : nullptr)
                child->MarkActiveRecursively(state, depthLeft - 1);
        }
    }
    // The cached activity is left alone on purpose of the comparison: a following activation pass
    // needs the old state to see what changed.
    m_IsActive = state ? 1 : 0;
}

void Orvel::GameObject::SetActiveRecursivelyDeprecated(bool state)
{
    // All flags are set before the single pass, so each object changes state at most once and all
    // awaking components share one queue.
    MarkActiveRecursively(state);
    ActivateAwakeRecursively(kNormalDeactivate);
}

void Orvel::GameObject::TransformParentHasChanged()
{
    // With an unknown cache no pass is needed, as the next IsActive works from the new parent
    // anyway.
    if (m_IsActiveCached != kActiveUnknown)
        ActivateAwakeRecursively(kNormalDeactivate);
}

template<class TransferFunction>
void Orvel::GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);

    // Cloning and copying link game objects and components themselves.
    if ((transfer.GetFlags() & kSkipObjectLinks) == 0)
    {
        transfer.Transfer(m_Component, "m_Component", kComponentLinkMetaFlags);
        if constexpr (TransferFunction::IsReading())
        {
            // The missing-field test concerns the field transferred last, so it must stay ahead of
            // any other transfer. Unreadable entries are removed before
            // ComponentListChangedInternal, so that the cached transform comes from the repaired
            // list.
            const std::string file = transfer.GetCachedReader().GetSerializedFilePathName();
            // Every stored form of a game object holds its list: data without
            // one was damaged, and the object would play on with no transform.
            if (!DidReadLastField(transfer))
                ErrorStringObject(Format("The stored game object holds no component list: it is read without "
                                         "components (file \"%s\")",
                                         file.c_str()),
                                  GetInstanceID());
            RemoveUnreadComponents(file);
            ComponentListChangedInternal();
        }
    }
    transfer.Transfer(m_Layer, "m_Layer");
    TransferConstantString(m_Name, "m_Name", kNoTransferFlags, kMemString, transfer);
    transfer.Transfer(m_Tag, "m_Tag");
    // The member is a byte, while the stored field is a bool, so the value passes through a local
    // and is copied back only when reading.
    bool isActive = m_IsActive != 0;
    transfer.Transfer(isActive, "m_IsActive");
    if constexpr (TransferFunction::IsReading())
    {
        // For a persistent object the flag does not make IsActive true, since WorkOutIsActive
        // excludes persistence. It still matters to CopyProperties and
        // IsActiveIgnoreImplicitPrefab, which use the flag alone.
        m_IsActive = isActive ? 1 : 0;
        // Up to version 3 persistent game objects had no active flag of their own.
        if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
            m_IsActive = 1;
    }
}

IMPLEMENT_OBJECT_CLASS(Orvel::GameObject, GameObject)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::GameObject)
