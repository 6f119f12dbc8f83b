/*
 * Keeps the command queues of script classes and runs them over instances. TransferScriptingObject
 * forwards to TransferScriptingObjectImpl, which takes a queue from the class's record through
 * FindCommandsInCache or builds a temporary one, and then passes it to RunSerializationCommands. A
 * record is built whole on first use, with five built-in kinds plus those of the registered
 * builders, and is published by a single atomic exchange. The rest supports the commands while
 * they run: creating missing objects, walking arrays of managed objects, converting strings, and
 * describing or reading particular formats.
 */
#include <algorithm>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Serialization/SerializationTemplates.h"

// No hook by default, in which case Helper goes straight on to enums and object references.
NativeValueClassHooks gNativeValueClassHooks = {nullptr};

// Queue records.

SerializationCommandQueueBuilder::SerializationCommandQueueBuilder()
    : commands(kMemDynamicArray), depthLimitReported(false)
{
}

// Starting with true marks the depth limit as already reported by an enclosing or earlier build.
SerializationCommandQueueBuilder::SerializationCommandQueueBuilder(bool depthLimitReported_)
    : commands(kMemDynamicArray), depthLimitReported(depthLimitReported_)
{
}

// The argument must not be this builder's own array, because push_back may move the storage the
// loop is reading.
void SerializationCommandQueueBuilder::Add(const SerializationCommandArray& more)
{
    for (const SerializationCommand& command : more)
        commands.push_back(command);
}

// Entries are valid only below count, so a new record matches no signature, whatever its entries
// hold.
CachedSerializationData::CachedSerializationData() : count(0)
{
    for (Entry& entry : entries)
    {
        entry.signature.kind = 0;
        entry.signature.flag = 0;
    }
}

// Runs the range in order against one instance. The pointers refer to the caller's queue, which
// must stay alive and unchanged until this returns.
void RunSerializationCommands(const SerializationCommand* begin, const SerializationCommand* end,
                              const GeneralMonoObject& instance, void* transfer)
{
    RuntimeSerializationCommandInfo info;
    info.instance = instance;
    info.commandsBegin = begin;
    info.commandsNext = begin;
    info.commandsEnd = end;
    info.totalCommands = (uint32_t)(end - begin);
    info.remainingCommands = info.totalCommands;
    info.transfer = transfer;
    while (info.commandsNext != info.commandsEnd)
    {
        const SerializationCommand* command = info.commandsNext;
        // Advanced before the call, so a command function sees commandsNext at its first nested
        // command. The loop reads the position back from info, so nested commands a function has
        // stepped over are not run again here.
        info.commandsNext = command + 1;
        // Counts what lies behind the current command: in a queue of 4, the first command sees 3
        // and the last sees 0.
        info.remainingCommands = (uint32_t)(info.commandsEnd - info.commandsNext);
        command->function(command->arguments, info);
    }
}

// The builder registry: registration order, without duplicates.

namespace
{
typedef std::vector<SerializationCacheBuilder, stl_allocator<SerializationCacheBuilder, kMemSerialization, 16> >
    SerializationCacheBuilders;
RuntimeStatic<SerializationCacheBuilders> gSerializationCacheBuilders(kMemSerialization, true,
                                                                      "SerializationCacheBuilders", 0);
}

// A builder registered twice would run twice per class and use up a second entry that lookup never
// reaches, as it stops at the first match. Registration affects only records built afterwards;
// those already published are not extended.
void RegisterSerializationCacheBuilder(SerializationCacheBuilder builder)
{
    SerializationCacheBuilders& builders = *gSerializationCacheBuilders.Get();
    if (std::find(builders.begin(), builders.end(), builder) == builders.end())
        builders.push_back(builder);
}

void UnregisterSerializationCacheBuilder(SerializationCacheBuilder builder)
{
    SerializationCacheBuilders& builders = *gSerializationCacheBuilders.Get();
    // Removing a builder that is not registered changes nothing.
    builders.erase(std::remove(builders.begin(), builders.end(), builder), builders.end());
}

// The cache.

void AddSerializationCacheEntry(CachedSerializationData& data, const TransferRequestSignature& signature,
                                const SerializationCommandQueueBuilder& builder)
{
    // A full record logs and drops the queue. The kind still works: the lookup returns null and
    // TransferScriptingObjectImpl builds a queue for each call.
    if (data.count >= CachedSerializationData::kMaxEntries)
    {
        DebugStringToFile("A script class's serialization record holds no more queues.", 0, __FILE__, __LINE__, 1);
        return;
    }
    CachedSerializationData::Entry& entry = data.entries[data.count++];
    entry.signature = signature;
    // Set before the assignment, so that the copied commands are allocated under this label.
    entry.commands.set_memory_label(kMemDynamicArray);
    entry.commands.assign(builder.commands.begin(), builder.commands.end());
}

// The caller owns the returned record and releases it with DeleteCachedSerializationData, which
// uses the same memory label.
CachedSerializationData* BuildSerializationCacheFor(MonoClass* klass, bool& depthLimitReported)
{
    CachedSerializationData* data = ORVEL_NEW_ALIGNED(CachedSerializationData, kMemMono, 16);
    // These five take the first entries, so kMaxEntries has to cover them as well as one for each
    // registered builder. The byte-swapped read is left out on purpose of lookup:
    // TransferScriptingObjectImpl never searches the cache for it.
    AddSerializationCacheEntryFor<StreamedBinaryRead<false> >(klass, *data, depthLimitReported);
    AddSerializationCacheEntryFor<StreamedBinaryWrite<false> >(klass, *data, depthLimitReported);
    AddSerializationCacheEntryFor<ProxyTransfer>(klass, *data, depthLimitReported);
    AddSerializationCacheEntryFor<RemapPPtrTransfer>(klass, *data, depthLimitReported);
    AddSerializationCacheEntryFor<SafeBinaryRead>(klass, *data, depthLimitReported);
    // A copy: a builder may not change the registry while it runs.
    const SerializationCacheBuilders builders = *gSerializationCacheBuilders.Get();
    for (SerializationCacheBuilder builder : builders)
        builder(klass, *data, depthLimitReported);
    return data;
}

void DeleteCachedSerializationData(CachedSerializationData* data)
{
    if (data == nullptr)
        return;
    // Goes over all entries and not just those below count; unused ones are simply empty. The
    // command storage is released before the record itself.
    for (CachedSerializationData::Entry& entry : data->entries)
        entry.commands.clear_dealloc();
    ORVEL_DELETE(data, kMemMono);
}

// Returns a pointer into the record, so the result is valid only as long as the record is. Null
// means there is no cache or no queue of this signature. The first call for a class builds the
// queues of all cached kinds, not just the one asked for.
const SerializationCommandArray* FindCommandsInCache(const MonoScriptCache* cache,
                                                     const TransferRequestSignature& signature,
                                                     bool& depthLimitReported)
{
    if (cache == nullptr)
        return nullptr;
    // Published once with a full barrier; readers see null or a complete record.
    CachedSerializationData** slot = &const_cast<MonoScriptCache*>(cache)->serializationData;
    CachedSerializationData* data = __atomic_load_n(slot, __ATOMIC_SEQ_CST);
    while (data == nullptr)
    {
        // Built without holding a lock, so two threads may build the same record at once; the
        // exchange below decides which one is kept.
        CachedSerializationData* built = BuildSerializationCacheFor(cache->klass, depthLimitReported);
        CachedSerializationData* expected = nullptr;
        // Succeeds only while the slot is still null. The record is complete by then, and nothing
        // in this function changes it afterwards.
        if (__atomic_compare_exchange_n(slot, &expected, built, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        {
            data = built;
            break;
        }
        // Another thread published first. This copy was never visible to anyone else, so it can be
        // deleted at once and the published one loaded instead.
        DeleteCachedSerializationData(built);
        data = __atomic_load_n(slot, __ATOMIC_SEQ_CST);
    }
    for (int32_t i = 0; i < data->count; ++i)
    {
        if (data->entries[i].signature == signature)
            return &data->entries[i].commands;
    }
    return nullptr;
}

// The entry.

template<class T>
void TransferScriptingObjectImpl(T& transfer, MonoObject* instance, MonoClass* klass, const MonoScriptCache* cache)
{
    const TransferRequestSignature signature = ScriptTransferKind<T>::kSignature;
    bool depthLimitReported = false;
    // The swapped read has no cached queue, so searching for it would only build a record and then
    // miss.
    const SerializationCommandArray* commands =
        signature.kind == kRequestStreamedReadSwapped ? nullptr : FindCommandsInCache(cache, signature, depthLimitReported);
    // Declared outside the branch because commands may point into it until the run below has
    // finished.
    SerializationCommandQueueBuilder temporary(false);
    if (commands == nullptr)
    {
        // Starts at depth 0 with the class in both places, just as AddSerializationCacheEntryFor
        // does, so a temporary queue is built by the same rules as a cached one.
        const BuildSerializationCommandQueueArgs request = {klass, klass, &GetCoreScriptingClasses(), 0, signature};
        BuildSerializationCommandQueueFor<T>(request, temporary, false);
        commands = &temporary.commands;
    }
    RunSerializationCommands(commands->begin(), commands->end(), GeneralMonoObject::Managed(instance, klass),
                             &transfer);
}

// This and the specializations below only forward, which keeps the templates and their
// instantiations for each kind in this source file.
template<>
void TransferScriptingObject<StreamedBinaryRead<false> >(StreamedBinaryRead<false>& transfer, MonoObject* instance,
                                                        MonoClass* klass, const MonoScriptCache* cache)
{
    TransferScriptingObjectImpl(transfer, instance, klass, cache);
}
// Builds its queue anew on every call, as this kind is kept out of the cache.
template<>
void TransferScriptingObject<StreamedBinaryRead<true> >(StreamedBinaryRead<true>& transfer, MonoObject* instance,
                                                       MonoClass* klass, const MonoScriptCache* cache)
{
    TransferScriptingObjectImpl(transfer, instance, klass, cache);
}
template<>
void TransferScriptingObject<StreamedBinaryWrite<false> >(StreamedBinaryWrite<false>& transfer, MonoObject* instance,
                                                         MonoClass* klass, const MonoScriptCache* cache)
{
    TransferScriptingObjectImpl(transfer, instance, klass, cache);
}
template<>
void TransferScriptingObject<SafeBinaryRead>(SafeBinaryRead& transfer, MonoObject* instance, MonoClass* klass,
                                             const MonoScriptCache* cache)
{
    TransferScriptingObjectImpl(transfer, instance, klass, cache);
}
template<>
void TransferScriptingObject<ProxyTransfer>(ProxyTransfer& transfer, MonoObject* instance, MonoClass* klass,
                                            const MonoScriptCache* cache)
{
    TransferScriptingObjectImpl(transfer, instance, klass, cache);
}
template<>
void TransferScriptingObject<RemapPPtrTransfer>(RemapPPtrTransfer& transfer, MonoObject* instance, MonoClass* klass,
                                                const MonoScriptCache* cache)
{
    TransferScriptingObjectImpl(transfer, instance, klass, cache);
}

// The JSON kinds find a cached queue only if a builder for them was registered before the class's
// record was built; otherwise the queue is built per call.
template<>
void TransferScriptingObject<JSONWrite>(JSONWrite& transfer, MonoObject* instance, MonoClass* klass,
                                        const MonoScriptCache* cache)
{
    TransferScriptingObjectImpl(transfer, instance, klass, cache);
}
template<>
void TransferScriptingObject<JSONRead>(JSONRead& transfer, MonoObject* instance, MonoClass* klass,
                                       const MonoScriptCache* cache)
{
    TransferScriptingObjectImpl(transfer, instance, klass, cache);
}

// Instantiated explicitly because nothing here calls them: BuildSerializationCacheFor reaches the
// JSON kinds only through the registry.
template void WriteQueueForTransferFunctionIntoCache2<JSONWrite>(MonoClass*, CachedSerializationData&, bool&);
template void WriteQueueForTransferFunctionIntoCache2<JSONRead>(MonoClass*, CachedSerializationData&, bool&);

// Helpers of the templates.

StaticTransferFieldInfo MakeStaticTransferFieldInfo(const TransferField_Info& info)
{
    StaticTransferFieldInfo result;
    result.field = info.field;
    result.fieldName = info.fieldName;
    // A null class gives an empty name instead of a null pointer.
    result.classNameOfFieldType = info.fieldClass != nullptr ? scripting_class_get_name(info.fieldClass) : "";
    result.fieldClass = info.fieldClass;
    result.fieldTypeCode = info.fieldTypeCode;
    result.fieldOffset = scripting_field_get_offset(info.field);
    result.metaFlags = info.metaFlags;
    // Right for a single field; the emitter for collections overwrites both element members.
    result.elementClass = info.fieldClass;
    result.elementTypeCode = info.fieldTypeCode;
    return result;
}

ScriptingMethodMono ResolveSerializationCallback(MonoClass* klass, const ScriptingMethodMono& interfaceMethod,
                                                 const CoreScriptingClasses& core)
{
    // A class that does not implement the interface ends here, before an object is allocated for
    // it.
    if (klass == nullptr || interfaceMethod.IsNull() || core.iSerializationCallbackReceiver == nullptr ||
        !scripting_class_is_subclass_of(klass, core.iSerializationCallbackReceiver))
        return ScriptingMethodMono::Null;
    MonoObject* probe = scripting_object_new(klass);
    if (probe == nullptr)
        return ScriptingMethodMono::Null;
    // The lookup needs an object because it is virtual: it finds the method that the class itself
    // uses for the interface, including one inherited or overridden.
    return scripting_object_get_virtual_method(probe, interfaceMethod);
}

bool IsSerializationBaseClassWalkEnd(MonoClass* parent, const CoreScriptingClasses& core)
{
    return parent == nullptr || parent == core.dizoDadurized || parent == core.zevorivoroRuravu ||
           parent == core.object;
}

// Without storeIfCreated the owner stays as it was: its field remains null and the new object is
// known only to the caller.
GeneralMonoObject GetOrCreateObjectStoredInField(MonoClassField* field, const GeneralMonoObject& owner,
                                                 bool storeIfCreated)
{
    if (owner.data == nullptr)
        return GeneralMonoObject::Managed(nullptr, nullptr);
    MonoClass* fieldClass = scripting_class_from_type(scripting_field_get_type(field));
    char* address = owner.FieldAddress(scripting_field_get_offset(field));
    MonoObject* object = LoadScriptingObjectReference(address);
    if (object == nullptr)
    {
        object = NewConstructedScriptingObject(fieldClass);
        if (storeIfCreated)
            StoreScriptingObjectReference(address, object);
    }
    // Pairs the object with the field's declared class, even if the object is of a derived class,
    // to match commands that were built from the declared class.
    return GeneralMonoObject::Managed(object, fieldClass);
}

// Only describes the array and the commands of one element; no element is touched until
// SetupManagedObjectTransferer.
ArrayOfManagedObjectsTransferer::ArrayOfManagedObjectsTransferer(ArrayInfo& info, MonoClass* elementClass_,
                                                                 const SerializationCommand* begin,
                                                                 const SerializationCommand* end)
    : arrayInfo(info),
      elementClass(elementClass_),
      isValueType(scripting_class_is_valuetype(elementClass_)),
      elementSize(scripting_class_array_element_size(elementClass_)),
      commandsBegin(begin),
      commandsEnd(end)
{
}

// With an equal count the array stays, and its elements are reused. Otherwise a new array replaces
// it and nothing is copied over: going from 3 to 4 elements yields 4 fresh ones, not 3 old and 1
// new.
void ArrayOfManagedObjectsTransferer::ResizeTo(int32_t count)
{
    if (arrayInfo.count == count)
        return;
    arrayInfo.array = scripting_array_new(elementClass, elementSize, (uint32_t)count);
    arrayInfo.count = count;
}

// Copies the current array pointer, so it must be called after ResizeTo. The index is not checked,
// and element holds no object until SetupManagedObjectTransferer has run.
ArrayOfManagedObjectsTransferer::iterator ArrayOfManagedObjectsTransferer::At(int index)
{
    iterator result;
    result.array = arrayInfo.array;
    result.isValueType = isValueType;
    result.elementSize = elementSize;
    result.index = index;
    result.elementClass = elementClass;
    result.element = GeneralMonoObject::Managed(nullptr, elementClass);
    result.commandsBegin = commandsBegin;
    result.commandsEnd = commandsEnd;
    return result;
}

void ArrayOfManagedObjectsTransferer::iterator::SetupManagedObjectTransferer()
{
    if (isValueType)
    {
        // Points into the array itself, so what the commands write lands in the element without
        // being copied back.
        element = GeneralMonoObject::Unboxed(scripting_array_element_ptr(array, index, elementSize), elementClass);
        return;
    }
    MonoObject* object = *Scripting::GetScriptingArrayObjectElementImpl(array, index);
    // Commands need an object to work on, so an empty slot is filled with a new one, which stays
    // in the array.
    if (object == nullptr)
    {
        object = NewConstructedScriptingObject(elementClass);
        Scripting::SetScriptingArrayObjectElementImpl(array, index, object);
    }
    element = GeneralMonoObject::Managed(object, elementClass);
}

MonoString* ScriptingStringFromUTF8(const OrvelStr& text)
{
    MonoString* string = scripting_string_new(text.c_str());
    // A failed conversion becomes an empty string, so the caller does not have to handle that
    // null.
    return string != nullptr ? string : scripting_string_new("");
}

OrvelStr UTF8FromScriptingString(MonoString* string)
{
    const std::string text = scripting_cpp_string_for(string);
    // Passes the size along, so the length does not depend on a terminator.
    return OrvelStr(text.data(), text.size());
}

// Allocation alone does not run the constructor; the second call does that. The object is returned
// whatever comes of it.
MonoObject* NewConstructedScriptingObject(MonoClass* klass)
{
    MonoObject* object = scripting_object_new(klass);
    Scripting::RuntimeObjectInitLogException(object);
    return object;
}

// A class named Foo gives PPtr<$Foo>, and a null class gives PPtr<$>.
std::string ScriptReferenceTypeName(MonoClass* referencedClass)
{
    // Never cut, however long the class name.
    const char* name = referencedClass != nullptr ? scripting_class_get_name(referencedClass) : "";
    return std::string("PPtr<$") + name + ">";
}

// Describes a reference as a 32-bit and a 64-bit member. The zeros serve only to supply those
// types, and the type name is held in a local so that it outlives the whole description.
void DescribeScriptReference(ProxyTransfer& transfer, const char* name, MonoClass* referencedClass,
                             TransferMetaFlags flags)
{
    const std::string typeName = ScriptReferenceTypeName(referencedClass);
    transfer.BeginTransfer(name, typeName.c_str(), nullptr, flags);
    int32_t fileID = 0;
    int64_t pathID = 0;
    transfer.Transfer(fileID, "m_FileID", kHiddenFieldFlag);
    transfer.Transfer(pathID, "m_PathID", kHiddenFieldFlag);
    transfer.EndTransfer();
}

// On 0 or more the array has been opened and the caller must end it, even when it is empty. On -1
// there is nothing left to close.
int BeginScriptArrayByName(SafeBinaryRead& transfer)
{
    int size = 0;
    if (!transfer.BeginArrayTransfer("Array", "Array", size))
        return -1;
    // Checked before the size is handed out, so the caller does not allocate for a count that was
    // turned down.
    if (!transfer.CheckStoredArrayCount(size))
    {
        transfer.EndArrayTransfer();
        return -1;
    }
    return size;
}

// An absent member or one of the wrong type leaves the array alone, while null empties it. With 3
// elements present, a JSON array of 2 replaces them with 2 new ones, and one of 3 updates the
// existing ones.
void TransferSTLStyleArray(JSONRead& transfer, const char* name, ArrayOfManagedObjectsTransferer& data,
                           TransferMetaFlags metaFlags)
{
    if (metaFlags & kSkipInTextTransfersFlag)
        return;
    const JSONValue* member = JSONRead::GetValueForKey(transfer.GetCurrentNode(), name);
    if (member == nullptr)
        return;
    if (member->IsNull())
    {
        data.ResizeTo(0);
        return;
    }
    if (!member->IsArray())
    {
        DebugStringToFile("Unexpected node type.", 0, __FILE__, __LINE__, 1);
        return;
    }
    const int32_t count = (int32_t)member->Size();
    data.ResizeTo(count);
    // The member becomes the current value with a cursor of its own, so each
    // element is taken in turn, whatever collections the elements hold.
    transfer.BeginMetaGroup(name);
    for (int index = 0; index < count; ++index)
    {
        ArrayOfManagedObjectsTransferer::iterator element = data.At(index);
        // Has to come before element.element is read below, since At leaves it without an object.
        element.SetupManagedObjectTransferer();
        ManagedObjectTransferer nested = {element.element, element.commandsBegin, element.commandsEnd};
        transfer.Transfer(nested, "data", metaFlags);
    }
    transfer.EndMetaGroup();
}
