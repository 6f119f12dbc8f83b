/*
 * Serves object requests from m_Loadable instead of from files. ReadObject and
 * PreallocateObjectThreaded note the call, return the live object if the instance ID has one, and
 * otherwise go through Load, which differs between them only in the creation mode. Identifier
 * conversions treat the local identifier and the instance ID as the same number, so a test can
 * predict each result without a mapping table. Tests fill m_Loadable and partiallyLoaded first,
 * run the code under test, then inspect the call vectors.
 */
#pragma once

// A persistent manager for tests: no files, only a table of the instance IDs
// it can "load" (with their class IDs) and a record of every call. It installs
// itself as the process-wide persistent manager for its lifetime.
//
// Header only: include it from tests that link the object model.

#include <map>
#include <utility>
#include <vector>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"

class PersistentManagerDouble : public PersistentManager
{
public:
    // The previous manager is read in the initializer list, before the body replaces it. Nested
    // instances therefore have to be destroyed in reverse order, or an outer pointer is restored
    // too early.
    PersistentManagerDouble() : m_Previous(GetPersistentManagerPtr()) { SetPersistentManager(this); }
    ~PersistentManagerDouble() override { SetPersistentManager(m_Previous); }

    /// Makes instanceID loadable as an object of classID.
    void AddLoadableObject(int instanceID, int classID) { m_Loadable[instanceID] = classID; }

    Object* ReadObject(int instanceID, AwakeFromLoadMode mode) override
    {
        // Recorded before the live lookup, so a request for an object already in memory counts as
        // well. The mode is only recorded; it does not affect what is returned.
        readObjectCalls.push_back(std::make_pair(instanceID, (int)mode));
        if (Object* live = Object::IDToPointer(instanceID))
            return live;
        return Load(instanceID, kCreateObjectDefault);
    }

    Object* PreallocateObjectThreaded(int instanceID) override
    {
        preallocateCalls.push_back(instanceID);
        if (Object* live = Object::IDToPointer(instanceID))
            return live;
        return Load(instanceID, kCreateObjectFromNonMainThread);
    }

    Object* GetPartiallyLoadedObject(int instanceID) override
    {
        partiallyLoadedCalls.push_back(instanceID);
        // Finds only what a test put into the map by hand; PreallocateObjectThreaded adds nothing
        // to it.
        std::map<int, Object*>::iterator found = partiallyLoaded.find(instanceID);
        return found != partiallyLoaded.end() ? found->second : nullptr;
    }

    bool IsObjectAvailable(int instanceID) override
    {
        isAvailableCalls.push_back(instanceID);
        return m_Loadable.count(instanceID) != 0;
    }

    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override
    {
        unpersistCalls.push_back(std::make_pair(instanceID, (int)mode));
        // From here on IsObjectAvailable answers false and Load gives null for this ID, whatever
        // the mode. A live object stays in memory and only loses its persistent flag.
        m_Loadable.erase(instanceID);
        if (Object* live = Object::IDToPointer(instanceID))
            live->SetIsPersistent(false);
    }

    void LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& identifier,
                                                             int& instanceID) override
    {
        // The file index is ignored: index 1 with local identifier 42 gives instance ID 42, the
        // inverse of the method below.
        instanceID = (int)identifier.localIdentifierInFile;
    }

    void InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID,
                                                             LocalSerializedObjectIdentifier& identifier) override
    {
        identifier.localSerializedFileIndex = instanceID != 0 ? 1 : 0;
        identifier.localIdentifierInFile = instanceID;
    }

    int GetInstanceIDFromPathAndFileID(const std::string& path, long long localFileID) override
    {
        // The path is only tested for being empty, so local ID 5 gives instance ID 5 in two
        // different paths.
        return path.empty() ? 0 : (int)localFileID;
    }

    void LoadObjectsThreaded(int* instanceIDs, int count, LoadProgress&) override
    {
        // Each entry passes through ReadObject and so appears in readObjectCalls; the progress is
        // left untouched.
        for (int i = 0; i < count; ++i)
            ReadObject(instanceIDs[i], kDefaultAwakeFromLoadInvalid);
    }

    int LoadFileCompletely(const std::string&) override { return 0; }

    void DoneLoadingManagers() override
    {
        // Raises the value to at least 10000: 9999 becomes 10000, while 10001 stays.
        if (highestInstanceID <= 9999)
            highestInstanceID = 10000;
        Object::DoneLoadingManagers();
    }

    // No path table: no file has an index.
    int InsertFileIdentifierInternal(const FileIdentifier&, bool) override { return -1; }
    int InsertPathNameInternal(const std::string&, bool) override { return -1; }
    std::string PathIDToPathNameInternal(int) override { return std::string(); }
    FileIdentifier PathIDToFileIdentifierInternal(int) override { return FileIdentifier(); }

    std::vector<std::pair<int, int> > readObjectCalls;
    std::vector<int> preallocateCalls;
    std::vector<int> partiallyLoadedCalls;
    std::vector<int> isAvailableCalls;
    std::vector<std::pair<int, int> > unpersistCalls;
    /// Objects the "loading thread" produced but did not integrate.
    std::map<int, Object*> partiallyLoaded;
    int highestInstanceID = 0;

private:
    Object* Load(int instanceID, ObjectCreationMode mode)
    {
        std::map<int, int>::iterator found = m_Loadable.find(instanceID);
        // Zero and negative IDs give null even when they were added as loadable.
        if (instanceID <= 0 || found == m_Loadable.end())
            return nullptr;
        Object* object = Object::Produce(found->second, instanceID, kMemBaseObject, mode);
        if (object != nullptr)
            object->SetIsPersistent(true);
        return object;
    }

    PersistentManager* m_Previous;
    std::map<int, int> m_Loadable;
};
