// Run-time instance IDs, the instance-ID map and the registry containers.

#include <cstdio>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/BaseObjectManager.h"
#include "Runtime/Objects/InstanceIDMap.h"

// The last run-time ID handed out. Starting below the map's reserved keys -1 and -2 and only
// moving down, it does not meet them.
int gLowestInstanceID = -10;

static const int kFirstInstanceIDAfterManagers = -10000;

// Constructed before any run-time initialiser runs, destroyed at process exit.
static Mutex gCreateObjectMutex;

InstanceIdToObjectPtrHashMap* Object::ms_IDToPointer = nullptr;
ClassRecordMap* BaseObjectManager::ms_ClassRecords = nullptr;
ClassNameMap* BaseObjectManager::ms_ClassNames = nullptr;
ClassBitSet* BaseObjectManager::ms_RegisteredClasses = nullptr;
ClassBitSet* BaseObjectManager::ms_DerivedFromBitMap = nullptr;

// Each container is made only if it is still null, so a repeated call changes nothing.
// InsertIntoIDMap relies on this when an object is registered before the map exists.
void BaseObjectManager::StaticInitialize(void*)
{
    if (Object::ms_IDToPointer == nullptr)
        Object::ms_IDToPointer = ORVEL_NEW(InstanceIdToObjectPtrHashMap, kMemBaseObject)();
    if (ms_ClassRecords == nullptr)
        ms_ClassRecords = ORVEL_NEW(ClassRecordMap, kMemBaseObject)();
    if (ms_ClassNames == nullptr)
        ms_ClassNames = ORVEL_NEW(ClassNameMap, kMemBaseObject)();
    if (ms_RegisteredClasses == nullptr)
        ms_RegisteredClasses = ORVEL_NEW(ClassBitSet, kMemBaseObject)(kMemBaseObject);
    if (ms_DerivedFromBitMap == nullptr)
        ms_DerivedFromBitMap = ORVEL_NEW(ClassBitSet, kMemBaseObject)(kMemBaseObject);
}

// The map holds plain pointers, so deleting it destroys no object. Setting each pointer back to
// null makes IDToPointer answer null afterwards and lets StaticInitialize build the containers
// again.
void BaseObjectManager::StaticDestroy(void*)
{
    ORVEL_DELETE(Object::ms_IDToPointer, kMemBaseObject);
    Object::ms_IDToPointer = nullptr;
    ORVEL_DELETE(ms_ClassRecords, kMemBaseObject);
    ms_ClassRecords = nullptr;
    ORVEL_DELETE(ms_ClassNames, kMemBaseObject);
    ms_ClassNames = nullptr;
    ORVEL_DELETE(ms_RegisteredClasses, kMemBaseObject);
    ms_RegisteredClasses = nullptr;
    ORVEL_DELETE(ms_DerivedFromBitMap, kMemBaseObject);
    ms_DerivedFromBitMap = nullptr;
    Object::ms_IsDerivedFromBitMap = nullptr;
    Object::ms_MaxClassID = 0;
}

static RegisterRuntimeInitializeAndCleanup s_BaseObjectManagerCallbacks(&BaseObjectManager::StaticInitialize,
                                                                        &BaseObjectManager::StaticDestroy, 0);

// Takes the same mutex as AllocateAndAssignInstanceID and RegisterInstanceID. A caller holding it
// uses the NoLock forms to register many objects under one lock.
void LockObjectCreation()
{
    gCreateObjectMutex.Lock();
}

void UnlockObjectCreation()
{
    gCreateObjectMutex.Unlock();
}

// Steps by two from -10, so the first ID is -12, then -14. The decrement is not atomic: callers on
// several threads must hold the creation lock, or two objects could get one ID.
int AllocateNextLowestInstanceID()
{
    gLowestInstanceID -= 2;
    return gLowestInstanceID;
}

void Object::InsertIntoIDMap(Object* object)
{
    const int instanceID = object->m_InstanceID;
    // The map marks empty and erased buckets with -1 and -2, so neither can be a key, and 0 stands
    // for no object.
    if (instanceID == 0 || InstanceIdToObjectPtrHashMap::IsReservedKey(instanceID))
    {
        char message[128];
        snprintf(message, sizeof(message), "An object cannot be registered under the instance ID %d.", instanceID);
        DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
        return;
    }
    if (ms_IDToPointer == nullptr)
        BaseObjectManager::StaticInitialize();
    // An existing entry for the ID is kept.
    ms_IDToPointer->insert(std::make_pair(instanceID, object));
}

Object* Object::CalculateCachedClassID(Object* object)
{
    // The virtual call gives the class of the finished object only after its constructors have
    // run, so this must not be called from a base constructor.
    object->SetCachedClassID(object->GetClassIDVirtualInternal());
    return object;
}

Object* Object::AllocateAndAssignInstanceID(Object* object)
{
    Mutex::AutoLock lock(gCreateObjectMutex);
    return AllocateAndAssignInstanceIDNoLock(object);
}

Object* Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    // The ID has to be set first, because InsertIntoIDMap reads it from the object as the key.
    object->m_InstanceID = AllocateNextLowestInstanceID();
    CalculateCachedClassID(object);
    InsertIntoIDMap(object);
    // New IDs are handed out one after the other, and the map's buckets for
    // neighbouring IDs lie far apart: start loading the bucket that the insert
    // of an object a few creations ahead reads first (cloning a large group
    // otherwise waits for memory on every insert).
    if (ms_IDToPointer != nullptr)
    {
        const int kCreationsAhead = 4;
        // After -100 was handed out this is -108, the ID four creations later. The unsigned
        // subtraction wraps to a positive number near the lowest int instead of overflowing, and
        // the test below then skips it.
        const int ahead = (int)((unsigned)gLowestInstanceID - 2u * kCreationsAhead);
        if (ahead < 0 && !InstanceIdToObjectPtrHashMap::IsReservedKey(ahead))
            ms_IDToPointer->PrefetchLookUp(ahead);
    }
    return object;
}

void Object::RegisterInstanceID(Object* object)
{
    Mutex::AutoLock lock(gCreateObjectMutex);
    InsertIntoIDMap(object);
}

// The caller holds the creation lock and has already set the object's instance ID.
void Object::RegisterInstanceIDNoLock(Object* object)
{
    CalculateCachedClassID(object);
    InsertIntoIDMap(object);
}

void Object::DoneLoadingManagers()
{
    // A counter at -250 jumps to -10000, so the next ID is -10002. One already at -10000 or lower
    // stays, since raising it would hand out used IDs again.
    if (gLowestInstanceID >= kFirstInstanceIDAfterManagers + 1)
        gLowestInstanceID = kFirstInstanceIDAfterManagers;
}

// Takes no lock: an insert on another thread could replace the table during the search, so callers
// must rule that out.
Object* Object::IDToPointer(int instanceID)
{
    if (ms_IDToPointer == nullptr || InstanceIdToObjectPtrHashMap::IsReservedKey(instanceID))
        return nullptr;
    InstanceIdToObjectPtrHashMap::const_iterator found = ms_IDToPointer->find(instanceID);
    return found != ms_IDToPointer->end() ? found->second : nullptr;
}

uint64_t Object::GetIDMapRemovalCount()
{
    return InstanceIdToObjectPtrHashMap::RemovalCount();
}

// Meant to be called for each index of a walk over ids. The bucket is requested 16 entries ahead
// and the object 8 ahead, when its bucket has had eight steps to arrive. With 20 IDs, index 0
// touches entries 16 and 8, while index 4 touches only entry 12.
void Object::PrefetchAhead(const int* ids, size_t count, size_t index)
{
    if (ms_IDToPointer == nullptr)
        return;
    if (index + 16 < count && !InstanceIdToObjectPtrHashMap::IsReservedKey(ids[index + 16]))
        ms_IDToPointer->PrefetchLookUp(ids[index + 16]);
    if (index + 8 < count)
    {
        if (const Object* object = IDToPointer(ids[index + 8]))
        {
            __builtin_prefetch(object);
            __builtin_prefetch(reinterpret_cast<const char*>(object) + 64);
        }
    }
}

void Object::PrefetchForDestruction(Object* const* objects, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // The object itself is read here for its ID, so every non-null pointer must still refer to
        // a live object.
        const Object* object = objects[i];
        if (object == nullptr)
            continue;
        if (ms_IDToPointer != nullptr && !InstanceIdToObjectPtrHashMap::IsReservedKey(object->m_InstanceID))
            ms_IDToPointer->PrefetchLookUp(object->m_InstanceID);
        if (object->m_CachedScriptingObject != nullptr)
            __builtin_prefetch(object->m_CachedScriptingObject);
    }
}

void Object::CompactIDMap()
{
    InstanceIdToObjectPtrHashMap* map = ms_IDToPointer;
    // Only a table grown past 131072 buckets is rebuilt, and only when fewer than 65535 entries
    // remain, so that they fit the first size without growing again. With 262144 buckets, 70000
    // entries stay put and 20000 are moved.
    if (map == nullptr || map->bucket_count() <= InstanceIdToObjectPtrHashMap::kInitialBucketCount ||
        map->size() >= InstanceIdToObjectPtrHashMap::kInitialBucketCount / 2 - 1)
        return;
    InstanceIdToObjectPtrHashMap compact;
    for (InstanceIdToObjectPtrHashMap::const_iterator it = map->begin(); it != map->end(); ++it)
        compact.insert(*it);
    // The old table goes to the local map and is freed on return. Iterators and bucket positions
    // taken earlier are invalid from here on.
    map->swap(compact);
}

// Zeroes the IDs that already have an object and leaves the rest in their places, so the array
// keeps its length and order.
void Object::CheckInstanceIDsLoaded(int* ids, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (IDToPointer(ids[i]) != nullptr)
            ids[i] = 0;
    }
}
