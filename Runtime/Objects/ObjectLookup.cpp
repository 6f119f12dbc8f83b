/*
 * Resolves instance IDs to objects, with the persistent manager as the source for those that
 * aren't live, and converts between instance IDs and file-local identifiers. Immediate reads share
 * one helper and so one awake mode, while the threaded and locked paths ask the manager for
 * preallocated or partially loaded objects instead.
 */
#include "Runtime/Objects/ObjectLookup.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"

static Object* ReadObject(int instanceID)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr ? manager->ReadObject(instanceID, kDefaultAwakeFromLoadInvalid) : nullptr;
}

bool IsObjectAvailable(int instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsObjectAvailable(instanceID);
}

Object* ReadObjectFromPersistentManager(int instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    return ReadObject(instanceID);
}

Object* PreallocateObjectFromPersistentManager(int instanceID, bool threaded)
{
    // The ID is passed on as it stands; the checks for 0, for a live object and for the sign
    // belong to the other path.
    if (threaded)
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        return manager != nullptr ? manager->PreallocateObjectThreaded(instanceID) : nullptr;
    }
    if (instanceID == 0)
        return nullptr;
    // Comes before the sign test so that a negative ID still finds an object that is live; only a
    // read from file needs a positive ID.
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    if (instanceID < 0)
        return nullptr;
    return ReadObject(instanceID);
}

Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int instanceID, bool lock)
{
    if (lock)
    {
        // Held for the map lookup only and released before the manager is asked, so the manager's
        // work doesn't run under the creation mutex.
        LockObjectCreation();
        Object* object = Object::IDToPointer(instanceID);
        UnlockObjectCreation();
        if (object != nullptr)
            return object;
        PersistentManager* manager = GetPersistentManagerPtr();
        return manager != nullptr ? manager->GetPartiallyLoadedObject(instanceID) : nullptr;
    }
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    if (instanceID > 0)
        return ReadObject(instanceID);
    return nullptr;
}

void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& identifier)
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
    {
        manager->InstanceIDToLocalSerializedObjectIdentifierInternal(instanceID, identifier);
        return;
    }
    identifier.localSerializedFileIndex = 0;
    identifier.localIdentifierInFile = 0;
}

void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID)
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
    {
        manager->LocalSerializedObjectIdentifierToInstanceIDInternal(identifier, instanceID);
        return;
    }
    instanceID = 0;
}
