#pragma once

// The serialized form of object references: "m_FileID" (int) and "m_PathID"
// (SInt64), both with meta flag 0x1, under a node of type "PPtr<Class>".

#include <cstdint>
#include <string>

#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

/// The registered name of an object class, "Object" for the root class.
template<class T>
const char* GetObjectClassNameStatic()
{
    constexpr int classID = T::GetClassIDStatic();
    if constexpr (classID == 0)
        return "Object";
    else
        return ClassTraitsByID<classID>::kName;
}

/// "PPtr<" + the class name + ">".
template<class T>
const char* GetPPtrTypeString()
{
    static const std::string name = std::string("PPtr<") + GetObjectClassNameStatic<T>() + ">";
    return name.c_str();
}

/// Transfers one reference held as an instance ID, 12 bytes when streamed (no
/// padding), without resolving it. Writing: the file-local pair under
/// kFileLocalReferences, else the ID as m_FileID and 0. Reading: the ID back
/// from either form; the object is neither produced nor loaded. Remapping: the
/// functor's answer, kept with read back. Other kinds: the two fields.
/// Returns whether the ID was read.
template<class TransferFunction>
bool TransferPPtrInstanceIDUnresolved(int& instanceID, TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        const int newInstanceID = transfer.RemapInstanceID(instanceID);
        if (transfer.ReadsBack())
            instanceID = newInstanceID;
        return false;
    }
    else
    {
        const bool fileLocal = (transfer.GetFlags() & kFileLocalReferences) != 0;
        // Read file-locally, absent fields count as 0; otherwise an absent
        // m_FileID leaves the reference as it was.
        int32_t fileID = fileLocal ? 0 : instanceID;
        int64_t pathID = 0;
        if constexpr (TransferFunction::IsWriting())
        {
            if (fileLocal)
            {
                LocalSerializedObjectIdentifier identifier;
                InstanceIDToLocalSerializedObjectIdentifier(instanceID, identifier);
                fileID = identifier.localSerializedFileIndex;
                pathID = identifier.localIdentifierInFile;
            }
            else
            {
                fileID = instanceID;
            }
        }
        transfer.Transfer(fileID, "m_FileID", kHiddenFieldFlag);
        transfer.Transfer(pathID, "m_PathID", kHiddenFieldFlag);
        if constexpr (TransferFunction::IsReading())
        {
            if (fileLocal)
            {
                LocalSerializedObjectIdentifier identifier;
                identifier.localSerializedFileIndex = fileID;
                identifier.localIdentifierInFile = pathID;
                LocalSerializedObjectIdentifierToInstanceID(identifier, instanceID);
            }
            else
            {
                instanceID = fileID;
            }
            return true;
        }
        return false;
    }
}

/// TransferPPtrInstanceIDUnresolved, then a read ID is resolved through the
/// persistent manager's preallocation (in the loading thread's mode under
/// kLoadingThreadRead) and the resolved object is returned. With
/// threadedOnlyWhenFileLocal the loading thread's mode is used only for a
/// file-local pair.
template<class TransferFunction>
Object* TransferPPtrInstanceID(int& instanceID, TransferFunction& transfer, bool threadedOnlyWhenFileLocal = false)
{
    if (!TransferPPtrInstanceIDUnresolved(instanceID, transfer))
        return nullptr;
    const bool fileLocal = (transfer.GetFlags() & kFileLocalReferences) != 0;
    const bool loadingThread = (transfer.GetFlags() & kLoadingThreadRead) != 0;
    const bool threaded = loadingThread && (fileLocal || !threadedOnlyWhenFileLocal);
    return PreallocateObjectFromPersistentManager(instanceID, threaded);
}

template<class T>
struct SerializeTraits<PPtr<T> >
{
    typedef PPtr<T> value_type;
    static const char* GetTypeString(const void* = nullptr) { return GetPPtrTypeString<T>(); }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 12; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        int instanceID = data.GetInstanceID();
        TransferPPtrInstanceID(instanceID, transfer);
        data.SetInstanceID(instanceID);
    }
};
