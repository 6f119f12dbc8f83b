// Reading objects out of their files, on the calling thread or in batches on
// the loading thread, and handing them to the main thread.

#include <set>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManagerInternal.h"
#include "Runtime/Serialize/ScriptComponentHooks.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
const AwakeFromLoadMode kLoadedFromDisk = (AwakeFromLoadMode)3;

const char* const kRecursiveSerializationMessage =
    "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
    "classes may not load objects either eg. EditorGUIUtility.TextContent should be moved to OnEnable. See "
    "stacktrace.)";

// Looks up a registered object under the object creation lock. PreallocateObjectThreaded calls
// this while holding both manager mutexes, so the creation lock comes last in the order: take
// neither mutex while holding it.
Object* LiveObject(int instanceID)
{
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    return object;
}
}

// ---------------------------------------------------------------------------
// Creating and reading

Object* PersistentManager::ProduceObjectInternal(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                                         int instanceID, ObjectCreationMode mode)
{
    int classID;
    LocalSerializedObjectIdentifier script;
    MemLabelIdentifier label;
    if (!file.GetProduceData(identifier.localIdentifierInFile, classID, script, label))
        return nullptr;
    Object* object = Object::Produce(classID, instanceID, label, mode);
    if (object == nullptr)
    {
        ErrorString(Format("Could not produce class with ID %d.", classID));
        return nullptr;
    }

    if (script.localIdentifierInFile != 0 && Object::IsDerivedFromClassID(classID, ClassTraits_DizoDadurized::kClassID))
    {
        const int scriptID = LocalToInstanceID(identifier.serializedFileIndex, script);
        Object* scriptObject = nullptr;
        {
            // The script may have been produced by the same load and not be registered yet, so the
            // threaded map is searched before the live objects.
            Mutex::AutoLock integration(m_IntegrationMutex);
            ThreadedObjectMap::iterator found = m_ThreadedObjects->find(scriptID);
            if (found != m_ThreadedObjects->end())
                scriptObject = found->second.object;
        }
        if (scriptObject == nullptr)
            scriptObject = LiveObject(scriptID);
        // An object of another class counts as no script. The hook still runs then, with the
        // script's ID and a null pointer.
        if (scriptObject != nullptr && !scriptObject->IsDerivedFrom(ClassTraits_MonoScript::kClassID))
            scriptObject = nullptr;

        if (GetScriptComponentHooks().bindProducedBehaviour != nullptr)
            GetScriptComponentHooks().bindProducedBehaviour(*object, scriptID, scriptObject);
    }
    return object;
}

// Returns the one object that stands for instanceID during a load, producing it on the first
// request. With loadStarted false it is a placeholder for references to point at; a later call
// with true returns the same object, so those pointers stay valid, and marks its read as begun.
// Callers hold the main mutex.
Object* PersistentManager::CreateThreadActivationQueueEntry(SerializedFile& file,
                                                                    const SerializedObjectIdentifier& identifier,
                                                                    int instanceID, bool loadStarted)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    ThreadedObjectMap::iterator found = m_ThreadedObjects->find(instanceID);
    if (found != m_ThreadedObjects->end())
    {
        if (loadStarted)
            found->second.loadStarted = true;
        return found->second.object;
    }
    Object* object = ProduceObjectInternal(file, identifier, instanceID, kCreateObjectFromNonMainThread);
    if (object == nullptr)
        return nullptr;
    ThreadedAwakeData data;
    data.instanceID = instanceID;
    data.object = object;
    data.loadStarted = loadStarted;
    m_ThreadedObjects->insert(std::make_pair(instanceID, data));
    // The atomic count has to be stored after each change of the map's size, while the mutex is
    // still held, or it drifts from the map.
    m_ThreadedObjectCount.store((int)m_ThreadedObjects->size(), std::memory_order_release);
    return object;
}

// Fills an object that is already queued, then runs its threaded awake. oldType and changed pass
// from the read into the queue entry, where integration picks them up.
void PersistentManager::ReadAndActivate(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                                Object& object, bool persistent, bool clearNameSpaceBeforeAwake)
{
    SetActiveNameSpace(identifier.serializedFileIndex, kReadingNameSpace);
    const TypeTree* oldType = nullptr;
    bool changed = false;
    file.ReadObject(identifier.localIdentifierInFile, kCreateObjectFromNonMainThread, persistent, &oldType, &changed,
                    object);
    // ReadObject refuses to load while a reading namespace is active. Clearing it here lets the
    // threaded awake call ReadObject; with false the caller must clear it afterwards.
    if (clearNameSpaceBeforeAwake)
        ClearActiveNameSpace(kReadingNameSpace);
    PostReadActivationQueue(object.GetInstanceID(), oldType, changed);
}

Object* PersistentManager::ReadObjectThreaded(int instanceID)
{
    ScopedMainLock lock(m_Mutex);
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        ThreadedObjectMap::iterator found = m_ThreadedObjects->find(instanceID);
        // A started entry is returned even if its read is unfinished, which ends cycles: if
        // reading A leads back here for A, the second call gets A's pointer. A placeholder falls
        // through and is read now.
        if (found != m_ThreadedObjects->end() && found->second.loadStarted)
            return found->second.object;
    }
    SerializedObjectIdentifier identifier;
    SerializedFile* file = FindFileForInstanceID(instanceID, identifier);
    if (file == nullptr)
        return nullptr;
    Object* object = CreateThreadActivationQueueEntry(*file, identifier, instanceID, true);
    if (object == nullptr)
        return nullptr;
    ReadAndActivate(*file, identifier, *object, true, true);
    return object;
}

Object* PersistentManager::PreallocateObjectThreaded(int instanceID)
{
    // The callers are reads that hold the main mutex, which keeps the lock order.
    // A caller without it would take the main mutex second: take it first instead.
    const bool holdsMain = MainMutexDepthOnThisThread() > 0;
    if (!holdsMain)
    {
        DebugStringToFile("PreallocateObjectThreaded is called without the persistent manager's lock.", 0, __FILE__,
                          __LINE__, kLogModeError);
    }
    ScopedMainLock lock(m_Mutex);
    Mutex::AutoLock integration(m_IntegrationMutex);
    // Only an ID that is neither live nor queued gets a new placeholder. Its data is not read
    // here, so a chain of references does not nest reads.
    if (Object* live = LiveObject(instanceID))
        return live;
    ThreadedObjectMap::iterator found = m_ThreadedObjects->find(instanceID);
    if (found != m_ThreadedObjects->end())
        return found->second.object;
    SerializedObjectIdentifier identifier;
    SerializedFile* file = FindFileForInstanceID(instanceID, identifier);
    if (file == nullptr)
        return nullptr;
    return CreateThreadActivationQueueEntry(*file, identifier, instanceID, false);
}

// Tries the queue, then the live objects, then the file. The first step needs the integration
// mutex alone, so a finished object can be handed over while the loading thread holds the main
// mutex for a whole batch.
Object* PersistentManager::ReadObject(int instanceID, AwakeFromLoadMode mode)
{
    (void)mode;
    // The call on the next line unlocks this whatever it finds. It must be free before the main
    // mutex is taken, to keep the lock order.
    m_IntegrationMutex.Lock();
    if (Object* integrated = IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID))
        return integrated;

    ScopedMainLock lock(m_Mutex);
    // An object that is live already is never produced a second time.
    if (Object* live = LiveObject(instanceID))
        return live;
    // -1 means that no file is being read. Reads hold the main mutex, which this thread now has,
    // so another value means that this call comes from inside a read.
    if (m_ActiveNameSpace[kReadingNameSpace] != -1)
    {
        ErrorString(kRecursiveSerializationMessage);
        return nullptr;
    }
    Object* object = ReadObjectThreaded(instanceID);
    if (object != nullptr)
        LoadAndIntegrateRemaining();
    return object;
}

// Alternates reading and integrating until the queue is empty, because an awakened object can
// queue more. The caller must already hold the main mutex: the reads lock it again inside the
// integration mutex, which keeps the order only if this thread owns it. Both mutexes therefore
// have to be re-entrant.
void PersistentManager::LoadAndIntegrateRemaining()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    do
    {
        LoadRemainingPreallocatedObjectsInternal();
        IntegrateAllThreadedObjects();
    } while (!m_ThreadedObjects->empty());
}

// Reads placeholders in rounds, since a read can add new ones. If A refers to B and only A waits
// at first, round one reads A and queues B, round two reads B, and round three finds nothing and
// returns.
void PersistentManager::LoadRemainingPreallocatedObjectsInternal()
{
    // An object that cannot be read stays preallocated: each is tried once.
    std::set<int> attempted;
    for (;;)
    {
        // The IDs are copied out first: a read can insert into the map, which would invalidate the
        // iterator of a running loop.
        std::vector<int> waiting;
        waiting.reserve(100);
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            for (const ThreadedObjectMap::value_type& entry : *m_ThreadedObjects)
            {
                if (!entry.second.loadStarted && attempted.count(entry.first) == 0)
                    waiting.push_back(entry.first);
            }
        }
        if (waiting.empty())
            return;
        for (int instanceID : waiting)
        {
            attempted.insert(instanceID);
            ReadObjectThreaded(instanceID);
        }
    }
}

// Reads the given objects into the queue without integrating them. IDs that are 0, have no file or
// cannot be produced are skipped, yet still reported as processed.
void PersistentManager::LoadObjectsThreaded(int* instanceIDs, int count, LoadProgress& progress)
{
    if (count <= 0)
        return;
    ScopedMainLock lock(m_Mutex);
    // CheckInstanceIDsLoaded overwrites entries with 0, so it works on a copy and the caller's
    // array keeps its values.
    std::vector<int> ids(instanceIDs, instanceIDs + count);
    CheckInstanceIDsLoaded(ids.data(), count);
    for (int instanceID : ids)
    {
        progress.ItemProcessed();
        if (instanceID == 0)
            continue;
        SerializedObjectIdentifier identifier;
        SerializedFile* file = FindFileForInstanceID(instanceID, identifier);
        if (file == nullptr)
            continue;
        Object* object = CreateThreadActivationQueueEntry(*file, identifier, instanceID, true);
        if (object == nullptr)
            continue;
        ReadAndActivate(*file, identifier, *object, true, false);
        ClearActiveNameSpace(kReadingNameSpace);
        progress.InvokeCallbacks(*object);
    }
    LoadRemainingPreallocatedObjectsInternal();
}

// Reads a whole file, or count chosen objects of it, into the queue. Returns 1 if the file has no
// stream, otherwise 0, even when single objects were skipped. Scene objects are read as not
// persistent.
int PersistentManager::LoadFileCompletelyThreaded(const std::string& path, int64_t* localIDs, int* instanceIDs,
                                                          int count, bool scene, LoadProgress& progress)
{
    ScopedMainLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, true);
    StreamNameSpace* entry = GetStreamNameSpaceInternal(fileIndex);
    if (entry == nullptr || entry->stream == nullptr)
        return 1;
    SerializedFile& file = *entry->stream;
    // The file stays open while it is read, whatever the reads register.
    file.Retain();

    dynamic_array<int64_t> allIDs(kMemTempAlloc);
    dynamic_array<int> allInstanceIDs(kMemTempAlloc);
    // With -1 the caller's arrays are not used and may be null, as in LoadFileCompletely. Both
    // pointers move to local arrays that live until the return.
    if (count == -1)
    {
        GetAllFileIDs(path, allIDs);
        count = (int)allIDs.size();
        progress.totalItems += (float)count;
        allInstanceIDs.resize_initialized((size_t)count, 0);
        localIDs = allIDs.data();
        instanceIDs = allInstanceIDs.data();
    }

    if (!scene)
    {
        for (int i = 0; i < count; ++i)
            instanceIDs[i] = AllocateInstanceID(SerializedObjectIdentifier(fileIndex, localIDs[i]));
        // The loop below skips IDs set to 0 here. That includes placeholders, which
        // LoadRemainingPreallocatedObjectsInternal reads afterwards.
        CheckInstanceIDsLoaded(instanceIDs, count);
    }
    else
    {
        int64_t largest = 0;
        for (int i = 0; i < count; ++i)
            largest = std::max(largest, localIDs[i]);
        // Must come before rangeFirst is used. Instance IDs then follow from the local IDs in
        // steps of two: with rangeFirst 1000, local IDs 1, 2 and 5 become 1002, 1004 and 1010.
        SetPreallocatedRange(fileIndex, largest);
        for (int i = 0; i < count; ++i)
            instanceIDs[i] = m_Remapper->rangeFirst + 2 * (int)localIDs[i];
    }

    SetActiveNameSpace(fileIndex, kReadingNameSpace);
    for (int i = 0; i < count; ++i)
    {
        progress.ItemProcessed();
        if (instanceIDs[i] == 0)
            continue;
        const SerializedObjectIdentifier identifier(fileIndex, localIDs[i]);
        Object* object = CreateThreadActivationQueueEntry(file, identifier, instanceIDs[i], true);
        if (object == nullptr)
            continue;
        ReadAndActivate(file, identifier, *object, !scene, false);
        progress.InvokeCallbacks(*object);
    }
    ClearActiveNameSpace(kReadingNameSpace);
    LoadRemainingPreallocatedObjectsInternal();
    if (scene)
        ClearPreallocatedRange();
    // Balances the Retain above. A new early return between the two would have to release the file
    // as well.
    file.Release();
    return 0;
}

// Reads and integrates on the calling thread. Integration also runs after a failed read and takes
// whatever else is queued.
int PersistentManager::LoadFileCompletely(const std::string& path)
{
    ScopedMainLock lock(m_Mutex);
    LoadProgress progress;
    const int result = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, progress);
    IntegrateAllThreadedObjects();
    return result;
}

// Reads the stored data again into the existing object, so pointers to it stay valid. It gets no
// entry in the threaded map, so both awake steps are called directly.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    ScopedMainLock lock(m_Mutex);
    const int instanceID = object.GetInstanceID();
    SerializedObjectIdentifier identifier;
    if (!LookupInstanceID(instanceID, identifier))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", instanceID);
        return false;
    }
    SerializedFile* file = FindFileForInstanceID(instanceID, identifier);
    if (file == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", instanceID);
        return false;
    }
    SetActiveNameSpace(identifier.serializedFileIndex, kReadingNameSpace);
    file->ReadObject(identifier.localIdentifierInFile, kCreateObjectFromNonMainThread, true, nullptr, nullptr, object);
    object.AwakeFromLoadThreaded();
    // Cleared before the main-thread awake, so that AwakeFromLoad may load objects through
    // ReadObject.
    ClearActiveNameSpace(kReadingNameSpace);
    object.AwakeFromLoad(kLoadedFromDisk);
    LoadAndIntegrateRemaining();
    return true;
}

// Sets queued IDs to 0 in place, then passes the array on for the check against the live objects.
// If only 12 is queued, the first step turns 10, 12, 14 into 10, 0, 14.
void PersistentManager::CheckInstanceIDsLoaded(int* instanceIDs, int count)
{
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        for (int i = 0; i < count; ++i)
        {
            if (instanceIDs[i] != 0 && m_ThreadedObjects->find(instanceIDs[i]) != m_ThreadedObjects->end())
                instanceIDs[i] = 0;
        }
    }
    LockObjectCreation();
    Object::CheckInstanceIDsLoaded(instanceIDs, count);
    UnlockObjectCreation();
}

void PersistentManager::LoadAndIntegrateAllPreallocatedObjects()
{
    // The main mutex first: the reads below take it, and the order is main, then integration.
    ScopedMainLock lock(m_Mutex);
    LoadAndIntegrateRemaining();
}

// An object that is read but not yet integrated does not count; only one whose read has not begun
// does.
bool PersistentManager::HasPreallocatedObjects()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    for (const ThreadedObjectMap::value_type& entry : *m_ThreadedObjects)
    {
        if (!entry.second.loadStarted)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Integration

void PersistentManager::IntegrateAllThreadedObjects()
{
    // The map is emptied into a local queue before anything awakens, so objects loaded during the
    // awake form a new batch. The whole batch is registered first, so an object awakened early can
    // find the later ones.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ExtractAwakeFromLoadQueue(queue);
    queue.RegisterObjectInstanceIDs();
    queue.PersistentManagerAwakeFromLoad();
}

void PersistentManager::ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    queue.Reserve((unsigned)m_ThreadedObjects->size());
    for (const ThreadedObjectMap::value_type& entry : *m_ThreadedObjects)
        queue.Add(*entry.second.object, entry.second.oldType, entry.second.checkConsistency);
    m_ThreadedObjects->clear();
    m_ThreadedObjectCount.store(0, std::memory_order_release);
}

// Takes only the listed objects. Missing IDs are skipped, and one listed twice is added once,
// because its entry is gone at the second lookup.
void PersistentManager::ExtractAwakeFromLoadQueue(const int* instanceIDs, int count, AwakeFromLoadQueue& queue)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    queue.Reserve((unsigned)(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
    {
        ThreadedObjectMap::iterator found = m_ThreadedObjects->find(instanceIDs[i]);
        if (found == m_ThreadedObjects->end())
            continue;
        queue.Add(*found->second.object, found->second.oldType, found->second.checkConsistency);
        m_ThreadedObjects->erase(found);
    }
    m_ThreadedObjectCount.store((int)m_ThreadedObjects->size(), std::memory_order_release);
}

// Appends the queued IDs in hash order, not load order. The entries stay in the map, and the
// array's earlier contents are kept.
void PersistentManager::ExtractTimeSliceAwakeFromLoadQueue(dynamic_array<int>& instanceIDs)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    for (const ThreadedObjectMap::value_type& entry : *m_ThreadedObjects)
        instanceIDs.push_back(entry.first);
}

// The caller has locked the integration mutex, and both paths release it. An entry whose threaded
// awake is not complete stays queued and gives null.
Object* PersistentManager::IntegrateObjectAndUnlockIntegrationMutexInternal(int instanceID)
{
    ThreadedObjectMap::iterator found = m_ThreadedObjects->find(instanceID);
    if (found == m_ThreadedObjects->end() || !found->second.completedThreadAwake)
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    const ThreadedAwakeData data = found->second;
    m_ThreadedObjects->erase(found);
    m_ThreadedObjectCount.store((int)m_ThreadedObjects->size(), std::memory_order_release);
    RegisterAndAwakeThreadedObjectAndUnlockIntegrationMutexInternal(data);
    return data.object;
}

void PersistentManager::RegisterAndAwakeThreadedObjectAndUnlockIntegrationMutexInternal(
    const ThreadedAwakeData& data)
{
    // Registered before the unlock, so another thread finds the object either in the map or among
    // the live ones. The awake follows the unlock because it may load objects and so take the main
    // mutex, which must not come second.
    Object::RegisterInstanceID(data.object);
    m_IntegrationMutex.Unlock();
    data.object->AwakeFromLoad(kLoadedFromDisk);
}

// A placeholder or an object still being read gives null here, while GetFromActivationQueue
// returns its pointer.
Object* PersistentManager::GetPartiallyLoadedObject(int instanceID)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    ThreadedObjectMap::iterator found = m_ThreadedObjects->find(instanceID);
    return found != m_ThreadedObjects->end() && found->second.completedThreadAwake ? found->second.object : nullptr;
}

Object* PersistentManager::GetFromActivationQueue(int instanceID)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    ThreadedObjectMap::iterator found = m_ThreadedObjects->find(instanceID);
    return found != m_ThreadedObjects->end() ? found->second.object : nullptr;
}

void PersistentManager::PostReadActivationQueue(int instanceID, const TypeTree* oldType, bool didTypeTreeChange)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    ThreadedObjectMap::iterator found = m_ThreadedObjects->find(instanceID);
    if (found == m_ThreadedObjects->end())
        return;
    found->second.object->AwakeFromLoadThreaded();
    found->second.oldType = oldType;
    found->second.checkConsistency = didTypeTreeChange;
    // Set once the threaded awake has run: from here on ReadObject may take the object out of the
    // queue and integrate it.
    found->second.completedThreadAwake = true;
}
