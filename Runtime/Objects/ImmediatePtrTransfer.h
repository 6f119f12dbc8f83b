#pragma once

// The serialized form of ImmediatePtr: the two fields of a PPtr ("m_FileID"
// and "m_PathID"), read back into a pointer.

#include "Runtime/Objects/ImmediatePtr.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

template<class T>
struct SerializeTraits<ImmediatePtr<T> >
{
    typedef ImmediatePtr<T> value_type;
    static const char* GetTypeString(const void* = nullptr) { return GetPPtrTypeString<T>(); }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 12; }

    /// Writing: the file-local pair under kFileLocalReferences, else the instance
    /// ID (0 for null) and 0. Reading: the pointer becomes the preallocated
    /// object of the ID read; an object of another class reads as null. The
    /// loading thread's preallocation serves only a file-local pair: without
    /// kFileLocalReferences the ID is an instance ID of this process.
    /// Remapping: the object's instance ID goes to the functor and, with read
    /// back, the pointer becomes the preallocated object of the answer.
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            data.SetPtr(CheckedCast(transfer.RemapObjectPointer(data.GetPtr())));
        }
        else
        {
            int instanceID = data.GetInstanceID();
            Object* object = TransferPPtrInstanceID(instanceID, transfer, true);
            if constexpr (TransferFunction::IsReading())
                data.SetPtr(CheckedCast(object));
        }
    }

private:
    static T* CheckedCast(Object* object)
    {
        if (object == nullptr || !object->IsDerivedFrom(T::GetClassIDStatic()))
            return nullptr;
        return static_cast<T*>(object);
    }
};
