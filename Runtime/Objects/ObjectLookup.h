#pragma once

// Lookups from instance ID to object that fall back to the persistent manager
// for objects that are not loaded yet. Without a persistent manager nothing
// can be loaded: the fallbacks answer null, false or 0.

class Object;
struct LocalSerializedObjectIdentifier;

/// True when a live object has the ID, else whether the persistent manager could load it.
bool IsObjectAvailable(int instanceID);
/// Null for IDs of 0 or less; else the persistent manager's ReadObject (default awake mode).
Object* ReadObjectFromPersistentManager(int instanceID);
/// threaded: the persistent manager's object for the loading thread. Otherwise
/// null for 0, the live object, null for a negative ID, else the object read now.
Object* PreallocateObjectFromPersistentManager(int instanceID, bool threaded);
/// lock: under the creation mutex, the live object or else the persistent
/// manager's partially loaded one. Otherwise: null for 0, the live object, the
/// object read now for a positive ID, else null.
Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int instanceID, bool lock);

/// The (file index, local ID) pair of an instance ID in the file being written.
void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& identifier);
/// The instance ID of a file-local reference of the file being read.
void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID);
