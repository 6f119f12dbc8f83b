#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Serialize/TransferFlags.h"

class AwakeFromLoadQueue;
class TypeTree;
struct ThreadedObjectMap;
struct PersistentManagerRemapper;

/// Which of the two active name spaces a conversion uses: 0 while references
/// are read, 1 while they are written.
enum ActiveNameSpaceType
{
    kReadingNameSpace = 0,
    kWritingNameSpace = 1,
    kNameSpaceCount = 2
};

/// An object read on the loading thread and waiting to be integrated.
struct ThreadedAwakeData
{
    int instanceID = 0;
    const TypeTree* oldType = nullptr;
    Object* object = nullptr;
    bool checkConsistency = false;
    bool completedThreadAwake = false;
    bool loadStarted = false;
};

/// The process-wide owner of every open serialized file and of the mapping
/// between objects in files and live objects. Files are named by path; the
/// path's position in the path table is the file index. Objects are read on
/// demand on the calling thread, or in batches on the loading thread, where
/// they wait in the threaded-object map until the main thread integrates them.
///
/// Locks, always in this order: the main mutex, the integration mutex, the
/// object-creation lock.
class PathNamePersistentManager : public PersistentManager
{
public:
    /// One file index's stream entry.
    struct StreamNameSpace
    {
        SerializedFile* stream = nullptr;
        bool cachedStream = false;
        int64_t highestID = 0;
        std::vector<int64_t>* destroyedObjects = nullptr;
        int loadError = 0;
    };

    explicit PathNamePersistentManager(int cacheCount = 2);
    ~PathNamePersistentManager() override;

    /// The main mutex, for callers that run several calls as one step.
    void Lock();
    void Unlock();

    // PersistentManager

    Object* ReadObject(int instanceID, AwakeFromLoadMode mode) override;
    Object* PreallocateObjectThreaded(int instanceID) override;
    Object* GetPartiallyLoadedObject(int instanceID) override;
    bool IsObjectAvailable(int instanceID) override;
    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override;
    void LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& identifier,
                                                             int& instanceID) override;
    void InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID,
                                                             LocalSerializedObjectIdentifier& identifier) override;
    int GetInstanceIDFromPathAndFileID(const std::string& path, long long localFileID) override;
    void LoadObjectsThreaded(int* instanceIDs, int count, LoadProgress& progress) override;
    int LoadFileCompletely(const std::string& path) override;
    void DoneLoadingManagers() override;
    int InsertFileIdentifierInternal(const FileIdentifier& file, bool create) override;
    int InsertPathNameInternal(const std::string& path, bool create) override;
    std::string PathIDToPathNameInternal(int fileIndex) override;
    FileIdentifier PathIDToFileIdentifierInternal(int fileIndex) override;

    // Files and streams

    SerializedFile* GetSerializedFileInternal(const std::string& path);
    SerializedFile* GetSerializedFileInternal(int fileIndex);
    bool IsStreamLoaded(const std::string& path);
    bool LoadFileStream(const std::string& streamName, const std::string& filePath, TransferInstructionFlags flags,
                        size_t readOffset = 0, size_t readEndOffset = 0xFFFFFFFF);
    bool HasMemoryOrCachedSerializedFile(const std::string& path);
    void UnloadStream(const std::string& path, bool forgetDestroyedObjects = false);
    void UnloadStreams();
    void UnloadNonDirtyStreams();
    void UnloadMemoryStreams();
    void ResetHighestFileIDAtPath(const std::string& path);
    std::string GetLoadErrorMessageFromPath(const std::string& path);
    /// A non-empty target adds the pair unless the path (in any case) has one; an empty one removes it.
    void SetPathRemap(const std::string& path, const std::string& absolutePath);
    std::string RemapToAbsolutePath(const std::string& path);

    // Identifiers

    bool InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& identifier);
    int SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    int64_t GetLocalFileID(int instanceID);
    std::string GetPathName(int instanceID);
    int GetSerializedClassID(int instanceID);
    int GetClassIDFromPathAndFileID(const std::string& path, int64_t localID);
    bool IsObjectAvailableDontCheckActualFile(int instanceID);
    void GetAllFileIDs(const std::string& path, dynamic_array<int64_t>& out);
    void GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<int64_t>& outIDs,
                                          dynamic_array<int>& outClassIDs);
    void GetInstanceIDsAtPath(const std::string& path, std::set<int>& out);
    void GetInstanceIDsAtPath(const std::string& path, std::vector<int>& out);
    int CountInstanceIDsAtPath(const std::string& path);
    void GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& out);
    bool RemoveObjectsFromPath(const std::string& path);
    void SetActiveNameSpace(int fileIndex, ActiveNameSpaceType type) { m_ActiveNameSpace[type] = fileIndex; }
    void ClearActiveNameSpace(ActiveNameSpaceType type) { m_ActiveNameSpace[type] = -1; }
    int GetActiveNameSpace(ActiveNameSpaceType type) const { return m_ActiveNameSpace[type]; }
    int GetHighestInstanceID();
    /// The block of instance IDs of a whole-file load: local ID L of the file
    /// maps to first + 2 x L without map entries until the range is cleared.
    void SetPreallocatedRange(int fileIndex, int64_t largestLocalID);
    void ClearPreallocatedRange();

    // Loading

    Object* ReadObjectThreaded(int instanceID);
    int LoadFileCompletelyThreaded(const std::string& path, int64_t* localIDs, int* instanceIDs, int count,
                                   bool scene, LoadProgress& progress);
    bool ReloadFromDisk(Object& object);
    void CheckInstanceIDsLoaded(int* instanceIDs, int count);
    void LoadAndIntegrateAllPreallocatedObjects();
    bool HasPreallocatedObjects();

    // Integration

    bool HasThreadedObjectsToIntegrate() const { return m_ThreadedObjectCount.load(std::memory_order_acquire) != 0; }
    void IntegrateAllThreadedObjects();
    void ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue);
    void ExtractAwakeFromLoadQueue(const int* instanceIDs, int count, AwakeFromLoadQueue& queue);
    /// Appends every waiting instance ID to the queue, which takes dynamic_array<int>::push_back.
    void ExtractTimeSliceAwakeFromLoadQueue(dynamic_array<int>& instanceIDs);
    void LockIntegrationMutex() { m_IntegrationMutex.Lock(); }
    bool TryLockIntegrationMutex() { return m_IntegrationMutex.TryLock(); }
    void UnlockIntegrationMutex() { m_IntegrationMutex.Unlock(); }
    Object* IntegrateObjectAndUnlockIntegrationMutexInternal(int instanceID);
    void RegisterAndAwakeThreadedObjectAndUnlockIntegrationMutexInternal(const ThreadedAwakeData& data);
    Object* GetFromActivationQueue(int instanceID);
    void PostReadActivationQueue(int instanceID, const TypeTree* oldType, bool didTypeTreeChange);

    /// One process-wide callback (a set of instance IDs, a flag); stored, never called here.
    typedef void InOrderDeleteCallback(const std::set<int>& instanceIDs, bool flag);
    static void RegisterInOrderDeleteCallback(InOrderDeleteCallback* callback);

    /// Test access to a stream entry; null for an unknown index.
    const StreamNameSpace* GetStreamEntry(int fileIndex) const;

private:
    StreamNameSpace* GetStreamNameSpaceInternal(int fileIndex);
    void PostLoadStreamNameSpace(StreamNameSpace& entry, int fileIndex);
    void ClearNameSpaceTables(int fileIndex);
    void ReleaseStream(StreamNameSpace& entry);
    int LocalToInstanceID(int fileIndex, const LocalSerializedObjectIdentifier& identifier);
    int AllocateInstanceID(const SerializedObjectIdentifier& identifier);
    bool LookupInstanceID(int instanceID, SerializedObjectIdentifier& identifier) const;
    void RemoveMapping(int instanceID);
    bool IsDestroyed(const StreamNameSpace& entry, int64_t localID) const;
    /// The file of an instance ID when it opens and lists the object and the object is not destroyed.
    SerializedFile* FindFileForInstanceID(int instanceID, SerializedObjectIdentifier& identifier);
    Object* ProduceObjectInternal(SerializedFile& file, const SerializedObjectIdentifier& identifier, int instanceID,
                                  ObjectCreationMode mode);
    /// Finds or makes the entry (under the integration mutex) and marks its load started.
    Object* CreateThreadActivationQueueEntry(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                             int instanceID, bool loadStarted);
    void ReadAndActivate(SerializedFile& file, const SerializedObjectIdentifier& identifier, Object& object,
                         bool persistent, bool clearNameSpaceBeforeAwake);
    void LoadRemainingPreallocatedObjectsInternal();
    void LoadAndIntegrateRemaining();

    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_MemoryStreamMutex;
    int m_CacheCount;

    std::map<std::string, int> m_PathToIndex;
    std::vector<std::string> m_Paths;
    std::vector<StreamNameSpace> m_Streams;
    std::vector<std::vector<std::pair<int, int> > > m_LocalToGlobal;
    std::vector<std::vector<std::pair<int, int> > > m_GlobalToLocal;
    PersistentManagerRemapper* m_Remapper;
    int m_ActiveNameSpace[kNameSpaceCount];
    std::vector<std::pair<std::string, std::string> > m_PathRemaps;
    std::set<std::string> m_MemoryStreams;

    ThreadedObjectMap* m_ThreadedObjects;
    std::atomic<int> m_ThreadedObjectCount;
};

/// Creates the process-wide manager (label Manager, cache count 2) and installs it.
void InitPathNamePersistentManager();
/// Destroys the process-wide manager, uninstalls it and closes the reader's files.
void CleanupPersistentManager();
/// The installed manager when it is the file-backed one, else null.
PathNamePersistentManager* GetPathNamePersistentManagerPtr();
/// The class ID of a live object, else the one stored in its file when the
/// registry can create it; -1 otherwise.
int GetClassIDWithoutLoadingObject(int instanceID);
