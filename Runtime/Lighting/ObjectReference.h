#pragma once

// A reference by instance ID to an object of a class given by its class ID,
// held where a header names the class without its C++ type (the light's
// flare, the render settings' skybox material and reflection cubemaps).
// Serialized exactly as PPtr<Class>; resolving checks the class, so a
// reference to an object of another class resolves to nothing.

#include <string>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"

/// The object instanceID names when it is in memory or can be loaded and derives
/// from classID; null otherwise (and for 0).
Object* ResolveObjectOfClass(int instanceID, int classID);

template<int kClassID>
struct ObjectReference
{
    int m_InstanceID = 0;

    ObjectReference() {}
    explicit ObjectReference(int instanceID) : m_InstanceID(instanceID) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    Object* Resolve() const { return ResolveObjectOfClass(m_InstanceID, kClassID); }
    bool operator==(const ObjectReference& other) const { return m_InstanceID == other.m_InstanceID; }
};

template<int kClassID>
struct SerializeTraits<ObjectReference<kClassID> >
{
    typedef ObjectReference<kClassID> value_type;
    static const char* GetTypeString(const void* = nullptr)
    {
        static const std::string name = std::string("PPtr<") + ClassTraitsByID<kClassID>::kName + ">";
        return name.c_str();
    }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 12; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        TransferPPtrInstanceID(data.m_InstanceID, transfer);
    }
};

/// The object a PPtr names when it derives from T's class; null otherwise.
template<class T>
T* ResolveChecked(const PPtr<T>& reference)
{
    return static_cast<T*>(ResolveObjectOfClass(reference.GetInstanceID(), T::GetClassIDStatic()));
}
