#pragma once

#include "Runtime/Objects/BaseObject.h"

/// A reference to an object held as a plain pointer: following it costs no
/// instance-ID lookup. Component lists and a component's link to its game
/// object use it; in files it has the form of a PPtr. The holder keeps the
/// pointer valid: destroying the object does not clear it.
template<class T>
class ImmediatePtr
{
public:
    ImmediatePtr() : m_Ptr(nullptr) {}
    ImmediatePtr(T* object) : m_Ptr(object) {}

    T* GetPtr() const { return m_Ptr; }
    void SetPtr(T* object) { m_Ptr = object; }
    /// The instance ID of the object, 0 for null.
    int GetInstanceID() const { return m_Ptr != nullptr ? m_Ptr->GetInstanceID() : 0; }

    operator T*() const { return m_Ptr; }
    T* operator->() const { return m_Ptr; }
    T& operator*() const { return *m_Ptr; }
    ImmediatePtr& operator=(T* object)
    {
        m_Ptr = object;
        return *this;
    }

private:
    T* m_Ptr;
};
