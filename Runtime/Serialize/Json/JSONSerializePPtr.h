#pragma once

// The JSON form of an object reference: "m_FileID" (int) and "m_PathID"
// (SInt64), both with meta flag 1.

#include <cstdint>

#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/Json/JSONSerializeTraits.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Serialize/TransferFlags.h"

/// With kFileLocalReferences the pair is the file-local identifier, converted to
/// and from the instance ID; without it "m_FileID" is the instance ID and
/// "m_PathID" is written as 0 and ignored on reading (an absent "m_FileID" then
/// keeps the instance ID). The instance ID read is not resolved to an object.
template<>
struct JSONSerializeTraits<PPtr<Object> >
{
    static const char* GetTypeString(const PPtr<Object>&) { return "PPtr<Object>"; }
    template<class TransferFunction>
    static void Transfer(PPtr<Object>& data, TransferFunction& transfer)
    {
        const bool fileLocal = (transfer.GetFlags() & kFileLocalReferences) != 0;
        if constexpr (TransferFunction::IsWriting())
        {
            int fileID = data.GetInstanceID();
            int64_t pathID = 0;
            if (fileLocal)
            {
                LocalSerializedObjectIdentifier identifier;
                InstanceIDToLocalSerializedObjectIdentifier(data.GetInstanceID(), identifier);
                fileID = identifier.localSerializedFileIndex;
                pathID = identifier.localIdentifierInFile;
            }
            transfer.Transfer(fileID, "m_FileID", kHiddenFieldFlag);
            transfer.Transfer(pathID, "m_PathID", kHiddenFieldFlag);
        }
        else if (fileLocal)
        {
            LocalSerializedObjectIdentifier identifier;
            transfer.Transfer(identifier.localSerializedFileIndex, "m_FileID", kHiddenFieldFlag);
            transfer.Transfer(identifier.localIdentifierInFile, "m_PathID", kHiddenFieldFlag);
            int instanceID = 0;
            LocalSerializedObjectIdentifierToInstanceID(identifier, instanceID);
            data.SetInstanceID(instanceID);
        }
        else
        {
            int instanceID = data.GetInstanceID();
            int64_t pathID = 0;
            transfer.Transfer(instanceID, "m_FileID", kHiddenFieldFlag);
            transfer.Transfer(pathID, "m_PathID", kHiddenFieldFlag);
            data.SetInstanceID(instanceID);
        }
    }
};
