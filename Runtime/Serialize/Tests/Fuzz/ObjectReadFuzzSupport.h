#pragma once

// The object model as fuzz entries start it, reading an object's stored bytes
// the two ways they exercise (the streamed reader, no type tree, or the safe
// reader over the object's tree), and writing them with the streamed writer.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectModelStartup.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

namespace FuzzEntrySupport
{
/// The entry's start-up (quiet logging), then the object model as the tests
/// start it (EnsureObjectModel: the run-time initialisers and the program's
/// classes, once per process) and the manager context.
inline void InitializeObjectModelFuzzEntry()
{
    InitializeFuzzEntry();
    EnsureObjectModel();
    ManagerContextInitializeClasses();
}

/// Destroys an object the entry made, under the object-creation lock.
inline void DestroyObject(Object* object)
{
    LockObjectCreation();
    delete_object_internal(object);
    UnlockObjectCreation();
}

/// Reads bytes into object with the streamed reader, or else the safe reader over tree.
inline void ReadObject(Object& object, bool streamed, const TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    if (streamed)
    {
        StreamedBinaryRead<false> transfer;
        transfer.SetMemoryLabel(kMemBaseObject);
        transfer.GetCachedReader().InitRead(source, 0, bytes.size());
        object.VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
        return;
    }
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemBaseObject);
    reader.InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    reader.End();
}

/// The object's bytes as the streamed writer stores them (seeds and round trips).
inline dynamic_array<uint8_t> WriteStreamed(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    object.VirtualRedirectTransfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}
}
