// Fuzz entry of the serialized-file reader: the input is a whole serialized
// file, opened from memory (header, metadata, type trees, object table,
// script types, externals); when it opens, every object of a class from a
// fixed set is created and read from it, by the streamed or the safe reader
// as its stored layout asks. Property: no crash, hang or sanitizer report.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/TypeTree.h"


// The script-side classes the files hold: TextAsset, DizoDadurized, MonoScript.
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterReadClasses, 49, 114, 115)

namespace
{
bool Quiet(LogType, const char*, va_list)
{
    return false;
}

bool Initialize()
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(Quiet);
    SetStackTraceLogType(kStackTraceLogNone);
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterObjectModelClasses();
    RegisterReadClasses();
    Object::InitializeAllClasses();
    InitializeStdConverters();
    return true;
}

/// The classes whose objects are read: assets and a script component that
/// need no managers to exist.
bool IsReadClass(int classID)
{
    return classID == 18 || classID == 49 || classID == 114 || classID == 115;
}

void ReadEveryObject(SerializedFile& file)
{
    dynamic_array<int64_t> ids(kMemTempAlloc);
    file.GetAllFileIDsUnchecked(ids);
    for (int64_t id : ids)
    {
        int classID;
        LocalSerializedObjectIdentifier script;
        MemLabelIdentifier label;
        if (!file.GetProduceData(id, classID, script, label) || !IsReadClass(classID))
            continue;
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        const TypeTree* oldType = nullptr;
        bool changed = false;
        file.ReadObject(id, kCreateObjectDefault, false, &oldType, &changed, *object);
        LockObjectCreation();
        delete_object_internal(object);
        UnlockObjectCreation();
    }
}
}

#ifdef ORVEL_UBSAN_SUPPRESSIONS
// Undefined behaviour stops the fuzzer, except what the suppression file lists.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ORVEL_UBSAN_SUPPRESSIONS;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size);
    if (size != 0)
        memcpy(bytes.data(), data, size);
    for (TransferInstructionFlags flags : {kNoTransferInstructionFlags, kBuiltinResourceFile})
    {
        MemoryCacheReader* reader = ORVEL_NEW(MemoryCacheReader, kMemFile)(bytes);
        SerializedFile* file = ORVEL_NEW(SerializedFile, kMemSerialization)();
        ResourceImageGroup images;
        if (file->InitializeReadFromSource(reader, images, flags) == 0)
            ReadEveryObject(*file);
        file->Release();
    }
    return 0;
}
