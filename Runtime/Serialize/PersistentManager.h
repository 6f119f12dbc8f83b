#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/ObjectTypes.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Serialize/TransferFlags.h"

class AwakeFromLoadQueue;
class Object;
class SerializedFile;
class TypeTree;
struct FileIdentifier;
struct LoadProgress;
struct PersistentManagerRemapper;
struct ThreadedObjectMap;

/// What MakeObjectUnpersistent does with the object's record in its file.
enum UnpersistMode
{
    kDontDestroyFromFile = 0,
    kDestroyFromFile = 1
};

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
class PersistentManager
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
        /// An object of the open file holds a reference no writer makes (a
        /// file index outside the file's external references); it is named
        /// once when found, and cleared when the stream is released.
        bool damagedReference = false;
    };

    explicit PersistentManager(int cacheCount = 2);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    /// The main mutex, for callers that run several calls as one step.
    void Lock();
    void Unlock();

    // What the object model calls (virtual, so that tests can stand in for files).

    /// A waiting object integrated, or the object read from its file and
    /// awoken, with everything its read left waiting; null when it cannot be
    /// loaded or when asked from inside a read. The mode is not used: loaded
    /// objects awake with mode 3.
    virtual Object* ReadObject(int instanceID, AwakeFromLoadMode mode);
    /// For reads on the loading thread: the live or waiting object, else one
    /// created now and queued to be read; null when the file cannot give it.
    virtual Object* PreallocateObjectThreaded(int instanceID);
    /// The object the loading thread completed and nobody integrated yet, or null.
    virtual Object* GetPartiallyLoadedObject(int instanceID);
    /// Mapped, its file opens and lists it, not destroyed, and its class can be created.
    virtual bool IsObjectAvailable(int instanceID);
    /// Forgets the ID's file mapping and clears the live object's persistent
    /// bit; kDestroyFromFile also records the local ID as destroyed in its file.
    virtual void MakeObjectUnpersistent(int instanceID, UnpersistMode mode);
    /// A reference of the file being read (active name space 0) to instance ID; local ID 0 gives 0.
    virtual void LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& identifier,
                                                                     int& instanceID);
    /// Instance ID to a reference of the file being written (active name space 1); 0 gives (0, 0).
    virtual void InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID,
                                                                     LocalSerializedObjectIdentifier& identifier);
    /// The instance ID of an object of a file, allocated when new; 0 for an empty path.
    virtual int GetInstanceIDFromPathAndFileID(const std::string& path, long long localFileID);
    /// Reads the listed objects into the threaded-object map (the loading thread's batch).
    virtual void LoadObjectsThreaded(int* instanceIDs, int count, LoadProgress& progress);
    /// Reads and integrates every object of a file; 0 on success, 1 when the file is not available.
    virtual int LoadFileCompletely(const std::string& path);
    /// Raises the instance-ID counter to 10000 when it is 9999 or lower, then
    /// calls Object::DoneLoadingManagers.
    virtual void DoneLoadingManagers();

    // The path table behind file indices, kept by the concrete manager.

    /// The file index of an external file reference (registered when create), or -1.
    virtual int InsertFileIdentifierInternal(const FileIdentifier& file, bool create) = 0;
    /// The file index of a path (registered when create), or -1.
    virtual int InsertPathNameInternal(const std::string& path, bool create) = 0;
    /// The path of a file index; empty for an unknown index.
    virtual std::string PathIDToPathNameInternal(int fileIndex) = 0;
    /// A file reference naming the file index's path, with zero GUID and type.
    virtual FileIdentifier PathIDToFileIdentifierInternal(int fileIndex) = 0;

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
    /// Whether an object read from the open file of the path held a reference
    /// outside the file's external references (the file is damaged).
    bool HasDamagedReferences(const std::string& path);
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

    /// Whether objects wait in the threaded-object map; takes no lock.
    bool HasThreadedObjectsToIntegrate() const { return m_ThreadedObjectCount.load(std::memory_order_acquire) != 0; }
    void IntegrateAllThreadedObjects();
    void ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue);
    void ExtractAwakeFromLoadQueue(const int* instanceIDs, int count, AwakeFromLoadQueue& queue);
    /// Appends the instance ID of every waiting object, for integration in time
    /// slices; the map stays as it is.
    void ExtractTimeSliceAwakeFromLoadQueue(dynamic_array<int>& instanceIDs);
    void LockIntegrationMutex() { m_IntegrationMutex.Lock(); }
    bool TryLockIntegrationMutex() { return m_IntegrationMutex.TryLock(); }
    void UnlockIntegrationMutex() { m_IntegrationMutex.Unlock(); }
    /// With the integration mutex held: a completed waiting object is removed,
    /// registered, the mutex unlocked and the object awoken with mode 3 and
    /// returned; otherwise the mutex is unlocked and the answer is null.
    Object* IntegrateObjectAndUnlockIntegrationMutexInternal(int instanceID);
    void RegisterAndAwakeThreadedObjectAndUnlockIntegrationMutexInternal(const ThreadedAwakeData& data);
    Object* GetFromActivationQueue(int instanceID);
    void PostReadActivationQueue(int instanceID, const TypeTree* oldType, bool didTypeTreeChange);

    /// One process-wide callback (a set of instance IDs, a flag); stored, never called here.
    typedef void InOrderDeleteCallback(const std::set<int>& instanceIDs, bool flag);
    static void RegisterInOrderDeleteCallback(InOrderDeleteCallback* callback);

    /// Test access to a stream entry; null for an unknown index.
    const StreamNameSpace* GetStreamEntry(int fileIndex) const;

protected:
    /// A stream entry and two empty name-space tables for a newly registered path.
    void AddStreamEntry();

    Mutex m_Mutex;

private:
    StreamNameSpace* GetStreamNameSpaceInternal(int fileIndex);
    void PostLoadStreamNameSpace(StreamNameSpace& entry, int fileIndex);
    void ClearNameSpaceTables(int fileIndex);
    void ReleaseStream(StreamNameSpace& entry);
    int LocalToInstanceID(int fileIndex, const LocalSerializedObjectIdentifier& identifier);
    /// Names the file once when a reference's local file index is outside its external references.
    void ReportReferencePastExternals(int fileIndex, int localFileIndex);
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

    Mutex m_IntegrationMutex;
    Mutex m_MemoryStreamMutex;
    int m_CacheCount;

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

/// The process-wide persistent manager; it must exist.
PersistentManager& GetPersistentManager();
/// The process-wide persistent manager, or null while none is installed.
PersistentManager* GetPersistentManagerPtr();
/// Installs the process-wide persistent manager (null removes it); the caller keeps ownership.
void SetPersistentManager(PersistentManager* manager);
/// The class ID of a live object, else the one stored in its file when the
/// registry can create it; -1 otherwise.
int GetClassIDWithoutLoadingObject(int instanceID);
