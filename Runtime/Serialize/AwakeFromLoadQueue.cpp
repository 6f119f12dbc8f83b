#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <algorithm>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/ScriptComponentHooks.h"

namespace
{
/// The awake mode of objects loaded from files.
const AwakeFromLoadMode kPersistentManagerAwakeMode = (AwakeFromLoadMode)3;

/// The object of an item's instance ID: the live one, else loaded now; null
/// for 0 and for what cannot be had.
Object* ResolveInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}
}

AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabelIdentifier label) : m_Label(label)
{
    for (int i = 0; i < kMaxQueues; ++i)
        m_ItemArrays[i].set_memory_label(label);
}

AwakeFromLoadQueue::~AwakeFromLoadQueue()
{
    Clear();
}

void AwakeFromLoadQueue::FreeRoom()
{
    if (m_Room != nullptr)
        free_alloc_internal(m_Room, m_Label);
    m_Room = nullptr;
}

void AwakeFromLoadQueue::Reserve(unsigned count)
{
    // A queue made for one load or one clone reserves before it holds
    // anything: one block for the nine queues instead of nine. A queue that
    // outgrows its share moves into memory of its own.
    bool roomless = m_Room == nullptr && count > 0;
    for (int i = 1; i < kMaxQueues && roomless; ++i)
        roomless = m_ItemArrays[i].capacity() == 0;
    if (roomless)
    {
        const size_t queues = kMaxQueues - 1;
        m_Room = (Item*)malloc_internal(sizeof(Item) * queues * count, alignof(Item), m_Label, 0, __FILE__, __LINE__);
        if (m_Room != nullptr)
        {
            for (int i = 1; i < kMaxQueues; ++i)
            {
                m_ItemArrays[i].assign_external(m_Room + (size_t)(i - 1) * count, count);
                m_ItemArrays[i].clear();
            }
            return;
        }
    }
    for (int i = 1; i < kMaxQueues; ++i)
        m_ItemArrays[i].reserve(count);
}

void AwakeFromLoadQueue::MarkItemsRegistered()
{
    m_RegisteredAtRemovals = Object::GetIDMapRemovalCount();
    m_ItemsRegistered = true;
}

int AwakeFromLoadQueue::DetermineQueueIndex(ClassIDType classID, Object&)
{
    if (classID == ClassTraits_Animator::kClassID)
        return kAnimatorQueue;
    if (classID == ClassTraits_DizoDadurized::kClassID)
        return kScriptComponentQueue;
    if (classID == ClassTraits_TerrainData::kClassID)
        return kTerrainDataQueue;
    if (classID == ClassTraits_Rigidbody2D::kClassID || classID == ClassTraits_Rigidbody::kClassID)
        return kRigidbodyQueue;
    if (Object::IsDerivedFromClassID(classID, ClassTraits_Collider2D::kClassID))
        return kCollider2DQueue;
    if (classID == ClassTraits_GameObject::kClassID)
        return kGameObjectAndComponentQueue;
    if (classID == ClassTraits_Canvas::kClassID)
        return kCanvasQueue;
    if (classID == ClassTraits_RectTransform::kClassID)
        return kRectTransformQueue;
    if (Object::IsDerivedFromClassID(classID, ClassTraits_Component::kClassID))
        return kGameObjectAndComponentQueue;
    if (Object::IsDerivedFromClassID(classID, ClassTraits_GameManager::kClassID))
        return kManagersQueue;
    return kAssetQueue;
}

void AwakeFromLoadQueue::Add(Object& object, const TypeTree*, bool, AwakeFromLoadMode)
{
    Item item;
    item.object = &object;
    item.instanceID = object.GetInstanceID();
    item.classID = object.GetClassID();
    m_ItemArrays[DetermineQueueIndex(item.classID, object)].push_back(item);
    m_ItemsRegistered = false;
}

bool AwakeFromLoadQueue::IsInQueue(Object& object) const
{
    const ItemArray& items = m_ItemArrays[DetermineQueueIndex(object.GetClassID(), object)];
    const int instanceID = object.GetInstanceID();
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].instanceID == instanceID)
            return true;
    }
    return false;
}

void AwakeFromLoadQueue::RegisterObjectInstanceIDs()
{
    LockObjectCreation();
    for (int i = 0; i < kMaxQueues; ++i)
        RegisterObjectInstanceIDsInternal(m_ItemArrays[i].data(), (unsigned)m_ItemArrays[i].size());
    UnlockObjectCreation();
}

void AwakeFromLoadQueue::RegisterObjectInstanceIDsInternal(Item* items, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        if (items[i].object != nullptr)
            Object::RegisterInstanceIDNoLock(items[i].object);
    }
}

void AwakeFromLoadQueue::AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency)
{
    for (int i = 0; i < kMaxQueues; ++i)
    {
        ItemArray& items = m_ItemArrays[i];
        // Most queues are empty (a deactivation queues nothing at all).
        if (items.empty())
            continue;
        if (i == kScriptComponentQueue)
            std::sort(items.begin(), items.end(), SortBehaviourItemByExecutionOrderAndReverseInstanceID);
        if (checkConsistency)
            InvokeCheckConsistency(items.data(), (unsigned)items.size());
        if (m_ItemsRegistered)
            InvokeAwakeFromLoadOfRegistered(items.data(), (unsigned)items.size(), mode, m_RegisteredAtRemovals);
        else
            InvokeAwakeFromLoad(items.data(), (unsigned)items.size(), mode);
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad()
{
    for (int i = 0; i < kMaxQueues; ++i)
        PersistentManagerAwakeFromLoad(i, kPersistentManagerAwakeMode);
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad(int queueIndex, AwakeFromLoadMode mode)
{
    if (queueIndex < 0 || queueIndex >= kMaxQueues)
        return;
    ItemArray& items = m_ItemArrays[queueIndex];
    std::sort(items.begin(), items.end(), SortItemByInstanceID);
    InvokePersistentManagerAwake(items.data(), (unsigned)items.size(), mode);
}

void AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(Object& object, AwakeFromLoadMode mode)
{
    object.AwakeFromLoad(mode);
}

void AwakeFromLoadQueue::InvokeAwakeFromLoad(Item* items, unsigned count, AwakeFromLoadMode mode)
{
    for (unsigned i = 0; i < count; ++i)
    {
        if (Object* object = ResolveInstanceID(items[i].instanceID))
            object->AwakeFromLoad(mode);
    }
}

void AwakeFromLoadQueue::InvokeAwakeFromLoadOfRegistered(Item* items, unsigned count, AwakeFromLoadMode mode,
                                                         uint64_t removals)
{
    for (unsigned i = 0; i < count; ++i)
    {
        // An awake may destroy objects further on: from then on each is looked up.
        Object* object = Object::GetIDMapRemovalCount() == removals ? items[i].object
                                                                    : ResolveInstanceID(items[i].instanceID);
        if (object != nullptr)
            object->AwakeFromLoad(mode);
    }
}

void AwakeFromLoadQueue::InvokePersistentManagerAwake(Item* items, unsigned count, AwakeFromLoadMode mode)
{
    for (unsigned i = 0; i < count; ++i)
    {
        if (Object* object = ResolveInstanceID(items[i].instanceID))
            PersistentManagerAwakeSingleObject(*object, mode);
    }
}

void AwakeFromLoadQueue::InvokeCheckConsistency(Item* items, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        if (Object* object = ResolveInstanceID(items[i].instanceID))
            object->CheckConsistency();
    }
}

void AwakeFromLoadQueue::ClearQueue(int queueIndex)
{
    if (queueIndex >= 0 && queueIndex < kMaxQueues)
        m_ItemArrays[queueIndex].clear_dealloc();
}

void AwakeFromLoadQueue::Clear()
{
    for (int i = 0; i < kMaxQueues; ++i)
        m_ItemArrays[i].clear_dealloc();
    FreeRoom();
    m_ItemsRegistered = false;
}

void AwakeFromLoadQueue::UnloadAllObjects()
{
    for (int i = 0; i < kMaxQueues; ++i)
    {
        for (size_t j = 0; j < m_ItemArrays[i].size(); ++j)
            UnloadObject(m_ItemArrays[i][j].object);
    }
    Clear();
}

void AwakeFromLoadQueue::ExtractAllObjects(dynamic_array<PPtr<Object> >& out) const
{
    size_t total = out.size();
    for (int i = 0; i < kMaxQueues; ++i)
        total += m_ItemArrays[i].size();
    out.reserve(total);
    for (int i = 0; i < kMaxQueues; ++i)
    {
        for (size_t j = 0; j < m_ItemArrays[i].size(); ++j)
        {
            PPtr<Object> reference;
            reference.SetInstanceID(m_ItemArrays[i][j].instanceID);
            out.push_back(reference);
        }
    }
}

int GetScriptExecutionOrder(int instanceID)
{
    const ScriptComponentHooks& hooks = GetScriptComponentHooks();
    if (hooks.scriptInstanceIDOf == nullptr || hooks.executionOrderOf == nullptr)
        return 0;
    Object* object = ResolveInstanceID(instanceID);
    if (object == nullptr || !object->IsDerivedFrom(ClassTraits_DizoDadurized::kClassID))
        return 0;
    const int scriptID = hooks.scriptInstanceIDOf(*object);
    if (scriptID == 0)
        return 0;
    Object* script = ResolveInstanceID(scriptID);
    if (script == nullptr || !script->IsDerivedFrom(ClassTraits_MonoScript::kClassID))
        return 0;
    return hooks.executionOrderOf(*script);
}

bool SortItemByInstanceID(const AwakeFromLoadQueue::Item& a, const AwakeFromLoadQueue::Item& b)
{
    return a.instanceID < b.instanceID;
}

bool SortBehaviourByExecutionOrder(int lhsInstanceID, int rhsInstanceID)
{
    return GetScriptExecutionOrder(lhsInstanceID) < GetScriptExecutionOrder(rhsInstanceID);
}

bool SortBehaviourByExecutionOrderAndReverseInstanceID(int lhsInstanceID, int rhsInstanceID)
{
    const int lhsOrder = GetScriptExecutionOrder(lhsInstanceID);
    const int rhsOrder = GetScriptExecutionOrder(rhsInstanceID);
    if (lhsOrder != rhsOrder)
        return lhsOrder < rhsOrder;
    return lhsInstanceID > rhsInstanceID;
}

bool SortBehaviourItemByExecutionOrderAndReverseInstanceID(const AwakeFromLoadQueue::Item& a,
                                                          const AwakeFromLoadQueue::Item& b)
{
    return SortBehaviourByExecutionOrderAndReverseInstanceID(a.instanceID, b.instanceID);
}
