#pragma once

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectLookup.h"

/// A reference to an object by instance ID. Dereferencing gives null for ID 0,
/// the live object of the ID, or else the object loaded on demand by the
/// persistent manager (so the ID of a destroyed run-time object gives null).
/// The object's class is not checked.
template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    operator T*() const { return static_cast<T*>(Resolve()); }
    T* operator->() const { return static_cast<T*>(Resolve()); }
    T& operator*() const { return *static_cast<T*>(Resolve()); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

private:
    Object* Resolve() const
    {
        if (m_InstanceID == 0)
            return nullptr;
        if (Object* object = Object::IDToPointer(m_InstanceID))
            return object;
        return ReadObjectFromPersistentManager(m_InstanceID);
    }

    int m_InstanceID;
};
