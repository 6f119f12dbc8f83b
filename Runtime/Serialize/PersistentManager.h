#pragma once

#include <string>

#include "Runtime/Serialize/AwakeFromLoadMode.h"

class Object;
struct FileIdentifier;
struct LocalSerializedObjectIdentifier;
struct LoadProgress;

/// What MakeObjectUnpersistent does with the object's record in its file.
enum UnpersistMode
{
    kDontDestroyFromFile = 0,
    kDestroyFromFile = 1
};

/// The owner of the serialized files and of the mapping between objects in
/// files and live objects. The object model reaches it only through these
/// operations; the file-backed manager implements them.
class PersistentManager
{
public:
    virtual ~PersistentManager() {}

    /// The object of a positive instance ID: integrated when the loading thread
    /// produced it already, else read from its file and awoken; null when it
    /// cannot be loaded.
    virtual Object* ReadObject(int instanceID, AwakeFromLoadMode mode) = 0;
    /// For the loading thread: the live object, or the one already produced for
    /// activation, or a newly produced one queued to be read; null otherwise.
    virtual Object* PreallocateObjectThreaded(int instanceID) = 0;
    /// The object the loading thread produced but did not integrate yet, or null.
    virtual Object* GetPartiallyLoadedObject(int instanceID) = 0;
    /// Whether the ID maps to an object that its file can provide.
    virtual bool IsObjectAvailable(int instanceID) = 0;
    /// Forgets the ID's file mapping and clears the loaded object's persistent
    /// bit; kDestroyFromFile also destroys the object's record in its file.
    virtual void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) = 0;
    /// File-local reference of the file being read to instance ID; (0, 0) gives 0.
    virtual void LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& identifier,
                                                                     int& instanceID) = 0;
    /// Instance ID to the file-local reference of the file being written; 0 gives (0, 0).
    virtual void InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID,
                                                                     LocalSerializedObjectIdentifier& identifier) = 0;
    /// The instance ID of an object of a file, allocated when new; 0 for an empty or unknown path.
    virtual int GetInstanceIDFromPathAndFileID(const std::string& path, long long localFileID) = 0;
    /// Loads the listed objects now.
    virtual void LoadObjectsThreaded(int* instanceIDs, int count, LoadProgress& progress) = 0;
    /// Loads every object of a file; 0 on success.
    virtual int LoadFileCompletely(const std::string& path) = 0;
    /// Raises the positive instance-ID counter to 10000 when it is 9999 or
    /// lower, then calls Object::DoneLoadingManagers.
    virtual void DoneLoadingManagers() = 0;

    // The path table behind file indices.

    /// The file index of an external file reference (registered when create), or -1.
    virtual int InsertFileIdentifierInternal(const FileIdentifier& file, bool create) = 0;
    /// The file index of a path (registered when create), or -1.
    virtual int InsertPathNameInternal(const std::string& path, bool create) = 0;
    /// The path of a file index; empty for an unknown index.
    virtual std::string PathIDToPathNameInternal(int fileIndex) = 0;
    /// A file reference naming the file index's path, with zero GUID and type.
    virtual FileIdentifier PathIDToFileIdentifierInternal(int fileIndex) = 0;
};

/// The process-wide persistent manager; it must exist.
PersistentManager& GetPersistentManager();
/// The process-wide persistent manager, or null while none is installed.
PersistentManager* GetPersistentManagerPtr();
/// Installs the process-wide persistent manager (null removes it); the caller keeps ownership.
void SetPersistentManager(PersistentManager* manager);
