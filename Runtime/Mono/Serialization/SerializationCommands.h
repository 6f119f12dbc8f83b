#pragma once

// Script objects have no hand-written Transfer: for each script class and each
// kind of transfer a flat queue of commands is built once (a command is a
// transfer function and its precomputed arguments) and run against an instance
// whenever it is read, written, described or visited for references. Queues
// live in the class's script cache, keyed by a two-byte request signature.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingObjectHeader.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Serialize/TransferFlags.h"

struct CoreScriptingClasses;
class MonoScriptCache;
struct SerializationCommand;
struct SerializationCommandArguments;
struct RuntimeSerializationCommandInfo;

/// Which transfer a queue serves.
enum TransferRequestKind
{
    kRequestStreamedRead = 1,
    kRequestStreamedReadSwapped = 2,
    kRequestStreamedWrite = 3,
    kRequestSafeRead = 5,
    kRequestTypeTree = 6,
    kRequestRemapPPtr = 7,
    kRequestJSONWrite = 8,
    kRequestJSONRead = 9
};

/// The key of a queue: the transfer kind and the references-only flag (1 for
/// the remap queue, which keeps only commands that can reach references).
struct TransferRequestSignature
{
    uint8_t kind;
    uint8_t flag;

    bool operator==(const TransferRequestSignature& other) const { return kind == other.kind && flag == other.flag; }
    bool operator!=(const TransferRequestSignature& other) const { return !(*this == other); }
};

/// The scripting runtime's type codes the commands look at.
enum ScriptingTypeCode
{
    kScriptingTypeBoolean = 2,
    kScriptingTypeChar = 3,
    kScriptingTypeI1 = 4,
    kScriptingTypeU1 = 5,
    kScriptingTypeI2 = 6,
    kScriptingTypeU2 = 7,
    kScriptingTypeI4 = 8,
    kScriptingTypeU4 = 9,
    kScriptingTypeI8 = 10,
    kScriptingTypeU8 = 11,
    kScriptingTypeR4 = 12,
    kScriptingTypeR8 = 13,
    kScriptingTypeString = 14,
    kScriptingTypeValueType = 17,
    kScriptingTypeClass = 18,
    kScriptingTypeSZArray = 29
};


typedef void (*SerializationCommandFunction)(const SerializationCommandArguments& arguments,
                                             RuntimeSerializationCommandInfo& info);

/// The leading part of every command's arguments.
struct StaticTransferFieldInfo
{
    MonoClassField* field;
    const char* fieldName;
    const char* classNameOfFieldType;
    MonoClass* fieldClass;
    int fieldTypeCode;
    int fieldOffset;
    TransferMetaFlags metaFlags;
    MonoClass* elementClass;
    int elementTypeCode;
};

/// One record shape for every command; each function reads what it needs.
/// Plain data: copied bytewise, owning nothing.
struct SerializationCommandArguments
{
    StaticTransferFieldInfo staticInfo;
    const char* elementClassName;
    SerializationCommandFunction elementTransferFunction;
    uint32_t nestedCommandCount;
    ScriptingMethodMono method;
    uint8_t methodFlag;
    bool beforeSerialize;
    bool afterDeserialize;
};

struct SerializationCommand
{
    SerializationCommandFunction function;
    SerializationCommandArguments arguments;
};

typedef dynamic_array<SerializationCommand> SerializationCommandArray;

/// What one queue is built into.
struct SerializationCommandQueueBuilder
{
    SerializationCommandQueueBuilder();
    explicit SerializationCommandQueueBuilder(bool depthLimitReported);

    /// Appends the commands one by one.
    void Add(const SerializationCommandArray& more);
    void Add(const SerializationCommand& command) { commands.push_back(command); }

    SerializationCommandArray commands;
    /// Set once the depth-limit error was logged during this build.
    bool depthLimitReported;
};

/// The request for one queue or one class level of it.
struct BuildSerializationCommandQueueArgs
{
    MonoClass* klass;
    MonoClass* scriptClass;
    const CoreScriptingClasses* coreClasses;
    int depth;
    TransferRequestSignature signature;
};

/// The cache record of one script class: immutable once published.
struct CachedSerializationData
{
    enum
    {
        kMaxEntries = 9
    };
    struct Entry
    {
        TransferRequestSignature signature;
        SerializationCommandArray commands;
    };

    CachedSerializationData();

    int32_t count;
    Entry entries[kMaxEntries];
};

/// An instance to transfer: a managed object, or (flag clear) the unboxed
/// data of a value type inside its owner. Null data: no instance.
struct GeneralMonoObject
{
    bool isManagedObject;
    void* data;
    MonoClass* klass;

    static GeneralMonoObject Managed(void* object, MonoClass* klass)
    {
        GeneralMonoObject result = {true, object, klass};
        return result;
    }
    static GeneralMonoObject Unboxed(void* value, MonoClass* klass)
    {
        GeneralMonoObject result = {false, value, klass};
        return result;
    }
    /// The address of the field at a runtime-reported offset.
    char* FieldAddress(int offset) const
    {
        return static_cast<char*>(data) + (isManagedObject ? offset : offset - kScriptingObjectHeaderSize);
    }
};

/// A managed array and its element count (-1 when there is no array).
struct ArrayInfo
{
    MonoArray* array;
    int32_t count;
};

/// What every command function gets: the instance, the cursor over the
/// commands of its level and the transfer.
struct RuntimeSerializationCommandInfo
{
    GeneralMonoObject instance;
    const SerializationCommand* commandsBegin;
    const SerializationCommand* commandsNext;
    const SerializationCommand* commandsEnd;
    uint32_t remainingCommands;
    uint32_t totalCommands;
    void* transfer;

    template<class T>
    T& GetTransfer() const
    {
        return *static_cast<T*>(transfer);
    }
};

/// The record a collection's element function gets.
struct ArrayRuntimeSerializationCommandInfo : RuntimeSerializationCommandInfo
{
    ArrayInfo arrayInfo;
};

/// Runs the commands [begin, end) on the instance with the transfer.
void RunSerializationCommands(const SerializationCommand* begin, const SerializationCommand* end,
                              const GeneralMonoObject& instance, void* transfer);

/// The cached commands of the signature, building and publishing the class's
/// record on first use; null without a cache or an entry.
const SerializationCommandArray* FindCommandsInCache(const MonoScriptCache* cache,
                                                     const TransferRequestSignature& signature,
                                                     bool& depthLimitReported);
/// A new, unpublished record for the class.
CachedSerializationData* BuildSerializationCacheFor(MonoClass* klass, bool& depthLimitReported);
/// Frees every entry and the record; null frees nothing.
void DeleteCachedSerializationData(CachedSerializationData* data);

/// Adds one entry (signature and a copy of the builder's commands, sized
/// exactly) to a record that is being built; refused beyond nine.
void AddSerializationCacheEntry(CachedSerializationData& data, const TransferRequestSignature& signature,
                                const SerializationCommandQueueBuilder& builder);

typedef void (*SerializationCacheBuilder)(MonoClass* klass, CachedSerializationData& data,
                                          bool& depthLimitReported);
/// Builders called, in registration order, for every record built after they were registered.
void RegisterSerializationCacheBuilder(SerializationCacheBuilder builder);
void UnregisterSerializationCacheBuilder(SerializationCacheBuilder builder);

/// The cache builder of transfer kind T (the JSON module registers those of
/// JSONRead and JSONWrite): adds T's queue for the class to the record.
template<class T>
void WriteQueueForTransferFunctionIntoCache2(MonoClass* klass, CachedSerializationData& data, bool& depthLimitReported);
