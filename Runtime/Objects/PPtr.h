#pragma once

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectLookup.h"

#include <type_traits>

/// A reference to an object by instance ID. Dereferencing gives null for ID 0,
/// the live object of the ID, or else the object loaded on demand by the
/// persistent manager (so the ID of a destroyed run-time object gives null).
/// An object that is neither of class T nor derived from it gives null: an ID
/// read from a file may name any object, and must never be used as another class.
template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    operator T*() const { return CheckedResolve(); }
    T* operator->() const { return CheckedResolve(); }
    T& operator*() const { return *CheckedResolve(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

private:
    T* CheckedResolve() const
    {
        Object* object = Resolve();
        if constexpr (!std::is_same_v<T, Object>)
        {
            if (object != nullptr && !object->IsDerivedFrom(T::GetClassIDStatic()))
                return nullptr;
        }
        return static_cast<T*>(object);
    }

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
