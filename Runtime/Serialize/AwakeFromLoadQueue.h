#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/ObjectTypes.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"

class Object;
class TypeTree;

/// A group of objects to awake once, in a fixed order of classes: managers,
/// terrain data, other assets, canvases, rect transforms, rigid bodies, 2D
/// colliders, game objects with the other components, animators, and script
/// components last in their scripts' execution order.
class AwakeFromLoadQueue
{
public:
    enum
    {
        kManagersQueue = 0,
        kTerrainDataQueue = 1,
        kAssetQueue = 2,
        kCanvasQueue = 3,
        kRectTransformQueue = 4,
        kRigidbodyQueue = 5,
        kCollider2DQueue = 6,
        kGameObjectAndComponentQueue = 7,
        kAnimatorQueue = 8,
        kScriptComponentQueue = 9,
        kMaxQueues = 10
    };

    /// One object to awake: 16 bytes.
    struct Item
    {
        Object* object;
        int instanceID;
        ClassIDType classID;
    };
    typedef dynamic_array<Item> ItemArray;

    explicit AwakeFromLoadQueue(MemLabelIdentifier label);
    ~AwakeFromLoadQueue();
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    /// Room for count items in each of queues 1 to 9; queue 0 grows on demand.
    /// A queue with no room yet takes it for all nine in one block.
    void Reserve(unsigned count);
    /// The caller's word that every object added so far is the one the
    /// instance-ID map holds under its ID: until an entry leaves the map (or
    /// another object is added), the awake takes the items' objects as they
    /// are instead of looking each one up again.
    void MarkItemsRegistered();
    /// Appends the object to the queue of its class; the type tree, the flag and
    /// the mode are accepted and not kept.
    void Add(Object& object, const TypeTree* oldType = nullptr, bool safeLoaded = false,
             AwakeFromLoadMode mode = kDefaultAwakeFromLoadInvalid);
    /// Whether the object's queue holds its instance ID.
    bool IsInQueue(Object& object) const;
    /// The queue of a class (the object is not consulted).
    static int DetermineQueueIndex(ClassIDType classID, Object& object);

    /// Under the creation mutex, enters every item's object in the instance-ID map, queue by queue.
    void RegisterObjectInstanceIDs();
    /// The same for one array, for a caller that holds the mutex.
    static void RegisterObjectInstanceIDsInternal(Item* items, unsigned count);

    /// For each queue in order: sorts the script components by execution order,
    /// optionally checks every object's consistency, then awakes every object with mode.
    void AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency);
    /// Every queue in order through PersistentManagerAwakeFromLoad(queue, 3).
    void PersistentManagerAwakeFromLoad();
    /// Sorts one queue by instance ID and awakes its objects with mode.
    void PersistentManagerAwakeFromLoad(int queueIndex, AwakeFromLoadMode mode);
    static void PersistentManagerAwakeSingleObject(Object& object, AwakeFromLoadMode mode);

    /// Awakes each item's object (looked up again by instance ID) in array order.
    static void InvokeAwakeFromLoad(Item* items, unsigned count, AwakeFromLoadMode mode);
    static void InvokePersistentManagerAwake(Item* items, unsigned count, AwakeFromLoadMode mode);
    /// CheckConsistency on each item's object in array order.
    static void InvokeCheckConsistency(Item* items, unsigned count);

    /// Frees one queue's storage.
    void ClearQueue(int queueIndex);
    void Clear();
    /// Deletes every queued object, none of them registered or awoken (the
    /// objects of a load that failed once they were read), and empties the queue.
    void UnloadAllObjects();
    /// Appends every item's instance ID, queue 0 first.
    void ExtractAllObjects(dynamic_array<PPtr<Object> >& out) const;

    const ItemArray& GetQueue(int queueIndex) const { return m_ItemArrays[queueIndex]; }

private:
    void FreeRoom();
    /// InvokeAwakeFromLoad of items whose objects were registered while the
    /// map's removal count was removals.
    static void InvokeAwakeFromLoadOfRegistered(Item* items, unsigned count, AwakeFromLoadMode mode, uint64_t removals);

    ItemArray m_ItemArrays[kMaxQueues];
    MemLabelIdentifier m_Label;
    /// The block lent to queues 1 to 9 by Reserve, if any.
    Item* m_Room = nullptr;
    /// The instance-ID map's removal count when MarkItemsRegistered was called.
    uint64_t m_RegisteredAtRemovals = 0;
    bool m_ItemsRegistered = false;
};

/// Ascending instance ID.
bool SortItemByInstanceID(const AwakeFromLoadQueue::Item& a, const AwakeFromLoadQueue::Item& b);
/// Ascending script execution order.
bool SortBehaviourByExecutionOrder(int lhsInstanceID, int rhsInstanceID);
/// Ascending script execution order, the larger instance ID first among equals.
bool SortBehaviourByExecutionOrderAndReverseInstanceID(int lhsInstanceID, int rhsInstanceID);
bool SortBehaviourItemByExecutionOrderAndReverseInstanceID(const AwakeFromLoadQueue::Item& a,
                                                          const AwakeFromLoadQueue::Item& b);
/// The execution order of a script component's script; 0 for anything else.
int GetScriptExecutionOrder(int instanceID);
