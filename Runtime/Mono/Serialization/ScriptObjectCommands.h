#pragma once

// The running templates of nested objects of script fields, single and in
// collections, and of the collection fields themselves (arrays and lists), per
// transfer kind; the fewest bytes a nested object's commands take in a stream.

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptFieldValues.h"
#include "Runtime/Mono/Serialization/SerializationFieldSelection.h"
#include "Runtime/Mono/Serialization/ScriptTransferKinds.h"

// Objects.

/// The object in the owner's class field; a null field gets a new constructed
/// object of the field's class (stored when asked). The declared class drives
/// the nested commands.
GeneralMonoObject GetOrCreateObjectStoredInField(MonoClassField* field, const GeneralMonoObject& owner,
                                                 bool storeIfCreated);

/// The element range of a collection of nested objects.
struct ArrayOfManagedObjectsTransferer
{
    ArrayOfManagedObjectsTransferer(ArrayInfo& info, MonoClass* elementClass, const SerializationCommand* begin,
                                    const SerializationCommand* end);

    struct iterator
    {
        MonoArray* array;
        bool isValueType;
        int elementSize;
        int index;
        MonoClass* elementClass;
        GeneralMonoObject element;
        const SerializationCommand* commandsBegin;
        const SerializationCommand* commandsEnd;

        /// Prepares the element at index: in place for a struct; the object in
        /// the slot, or a new constructed one stored there, for a class.
        void SetupManagedObjectTransferer();
    };

    /// Sizes the array to count: a new array of exactly count elements when the count differs.
    void ResizeTo(int32_t count);
    iterator At(int index);

    ArrayInfo& arrayInfo;
    MonoClass* elementClass;
    bool isValueType;
    int elementSize;
    const SerializationCommand* commandsBegin;
    const SerializationCommand* commandsEnd;
};

/// A nested object and the commands of its class, as the JSON kinds transfer
/// it under a member name: the member becomes the current value and the
/// commands run against it.
struct ManagedObjectTransferer
{
    GeneralMonoObject object;
    const SerializationCommand* commandsBegin;
    const SerializationCommand* commandsEnd;
};

template<>
struct JSONSerializeTraits<ManagedObjectTransferer>
{
    static const char* GetTypeString(const ManagedObjectTransferer& data)
    {
        return data.object.klass != nullptr ? scripting_class_get_name(data.object.klass) : "Generic Mono";
    }
    template<class TransferFunction>
    static void Transfer(ManagedObjectTransferer& data, TransferFunction& transfer)
    {
        RunSerializationCommands(data.commandsBegin, data.commandsEnd, data.object, &transfer);
    }
};

/// The written form of a collection of nested objects: an array with one
/// entry per element whose commands write something.
struct JSONManagedObjectArray
{
    ArrayOfManagedObjectsTransferer* elements;
};

template<>
struct JSONSerializeTraits<JSONManagedObjectArray>
{
    static const char* GetTypeString(const JSONManagedObjectArray&) { return "vector"; }
    static void Transfer(JSONManagedObjectArray& data, JSONWrite& transfer)
    {
        transfer.GetNode()->SetArray();
        ArrayOfManagedObjectsTransferer& elements = *data.elements;
        const int32_t count = elements.arrayInfo.count < 0 ? 0 : elements.arrayInfo.count;
        for (int index = 0; index < count; ++index)
        {
            ArrayOfManagedObjectsTransferer::iterator element = elements.At(index);
            element.SetupManagedObjectTransferer();
            ManagedObjectTransferer nested = {element.element, element.commandsBegin, element.commandsEnd};
            transfer.Transfer(nested, "data");
        }
    }
};

/// Writes the collection under name (nothing under kSkipInTextTransfersFlag).
inline void TransferSTLStyleArray(JSONWrite& transfer, const char* name, ArrayOfManagedObjectsTransferer& data,
                                  TransferMetaFlags metaFlags)
{
    JSONManagedObjectArray array = {&data};
    transfer.Transfer(array, name, metaFlags);
}

/// Reads the member name into the collection: a missing member changes
/// nothing; null leaves an empty array; an array sizes the managed array to
/// its length (a new array when the length differs) and fills each element
/// in turn; any other value logs "Unexpected node type." and keeps the array.
void TransferSTLStyleArray(JSONRead& transfer, const char* name, ArrayOfManagedObjectsTransferer& data,
                           TransferMetaFlags metaFlags);

/// The fewest bytes one nested object of the commands [begin, end) takes in
/// a stream (defined with the commands it looks for).
template<class T>
size_t MinimumStreamedSizeOfCommands(const SerializationCommand* begin, const SerializationCommand* end);

/// The count in the kind's way, then every element's nested commands.
template<class T>
void TransferSTLStyleArray(T& transfer, ArrayOfManagedObjectsTransferer& data, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    int32_t count = 0;
    if constexpr (IsStreamedScriptWrite<T>())
    {
        count = data.arrayInfo.count < 0 ? 0 : data.arrayInfo.count;
        transfer.TransferBasicData(count);
    }
    else if constexpr (std::is_same<T, RemapPPtrTransfer>::value)
    {
        count = data.arrayInfo.count < 0 ? 0 : data.arrayInfo.count;
    }
    else if constexpr (IsStreamedScriptRead<T>())
    {
        // Checked as container counts are, against the smallest stored size of
        // an element: at least one byte, as an element may read nothing at all.
        const size_t elementSize = MinimumStreamedSizeOfCommands<T>(data.commandsBegin, data.commandsEnd);
        count = transfer.ReadCheckedCount(elementSize > 0 ? elementSize : 1);
        data.ResizeTo(count);
    }
    else
    {
        return;
    }
    for (int index = 0; index < count; ++index)
    {
        ArrayOfManagedObjectsTransferer::iterator element = data.At(index);
        element.SetupManagedObjectTransferer();
        RunSerializationCommands(element.commandsBegin, element.commandsEnd, element.element, &transfer);
    }
}

/// The remap kind's meta flags pushed while it lives, when not 0; nothing for other kinds.
template<class T>
struct ScopedRemapMetaFlags
{
    ScopedRemapMetaFlags(T&, TransferMetaFlags) {}
};
template<>
struct ScopedRemapMetaFlags<RemapPPtrTransfer>
{
    ScopedRemapMetaFlags(RemapPPtrTransfer& transfer_, TransferMetaFlags flags)
        : transfer(transfer_), pushed(flags != kNoTransferFlags)
    {
        if (pushed)
            transfer.PushMetaFlag(flags);
    }
    ~ScopedRemapMetaFlags()
    {
        if (pushed)
            transfer.PopMetaFlag();
    }
    RemapPPtrTransfer& transfer;
    bool pushed;
};

/// A nested object (single form) or a collection of them (IsArray).
template<class T, bool IsArray>
void Transfer_ManagedObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    const SerializationCommand* nestedBegin = info.commandsNext;
    const SerializationCommand* nestedEnd = nestedBegin + arguments.nestedCommandCount;
    info.commandsNext = nestedEnd;
    info.remainingCommands = (uint32_t)(info.commandsEnd - nestedEnd);
    const StaticTransferFieldInfo& field = arguments.staticInfo;
    if constexpr (!IsArray)
    {
        GeneralMonoObject nested;
        if (info.instance.data != nullptr)
        {
            if (field.elementTypeCode == kScriptingTypeValueType)
                nested = GeneralMonoObject::Unboxed(info.instance.FieldAddress(field.fieldOffset), field.fieldClass);
            else
                nested = GetOrCreateObjectStoredInField(field.field, info.instance, true);
        }
        else if (field.elementTypeCode == kScriptingTypeValueType)
        {
            nested = GeneralMonoObject::Managed(nullptr, field.fieldClass);
        }
        else
        {
            nested = GeneralMonoObject::Managed(scripting_object_new(field.fieldClass), field.fieldClass);
        }
        if constexpr (std::is_same<T, ProxyTransfer>::value)
        {
            T& transfer = info.GetTransfer<T>();
            transfer.BeginTransfer(field.fieldName, field.classNameOfFieldType, nullptr, field.metaFlags);
            RunSerializationCommands(nestedBegin, nestedEnd, nested, info.transfer);
            transfer.EndTransfer();
            return;
        }
        if constexpr (std::is_same<T, SafeBinaryRead>::value)
        {
            // The nested object exists (a null class field got one) before the lookup.
            ReadScriptFieldByName(info.GetTransfer<T>(), field.fieldName, field.classNameOfFieldType, true,
                                  [&] { RunSerializationCommands(nestedBegin, nestedEnd, nested, info.transfer); });
            return;
        }
        if constexpr (IsJSONScriptTransfer<T>())
        {
            // Written only when a command writes something; read only when the member is there.
            ManagedObjectTransferer transferer = {nested, nestedBegin, nestedEnd};
            info.GetTransfer<T>().Transfer(transferer, field.fieldName, field.metaFlags);
            return;
        }
        ScopedRemapMetaFlags<T> flags(info.GetTransfer<T>(), field.metaFlags);
        RunSerializationCommands(nestedBegin, nestedEnd, nested, info.transfer);
    }
    else
    {
        if constexpr (std::is_same<T, ProxyTransfer>::value)
        {
            // Typed by the element class; its commands describe one element.
            T& transfer = info.GetTransfer<T>();
            const char* elementName = arguments.elementClassName != nullptr ? arguments.elementClassName : "Generic Mono";
            GeneralMonoObject element = GeneralMonoObject::Managed(nullptr, field.elementClass);
            if (!scripting_class_is_valuetype(field.elementClass))
                element.data = scripting_object_new(field.elementClass);
            DescribeScriptCollection(transfer, field.fieldName, elementName, field.metaFlags, false, [&] {
                transfer.BeginTransfer("data", elementName, nullptr, kNoTransferFlags);
                RunSerializationCommands(nestedBegin, nestedEnd, element, info.transfer);
                transfer.EndTransfer();
            });
            return;
        }
        ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
        ArrayOfManagedObjectsTransferer transferer(array, field.elementClass, nestedBegin, nestedEnd);
        if constexpr (IsJSONScriptTransfer<T>())
        {
            TransferSTLStyleArray(info.GetTransfer<T>(), field.fieldName, transferer, field.metaFlags);
            return;
        }
        if constexpr (std::is_same<T, SafeBinaryRead>::value)
        {
            T& transfer = info.GetTransfer<T>();
            const char* elementName = arguments.elementClassName != nullptr ? arguments.elementClassName : "Generic Mono";
            ReadScriptFieldByName(transfer, field.fieldName, elementName, true, [&] {
                const int count = BeginScriptArrayByName(transfer);
                if (count < 0)
                {
                    transferer.ResizeTo(0);
                    return;
                }
                transferer.ResizeTo(count);
                for (int index = 0; index < count; ++index)
                {
                    ArrayOfManagedObjectsTransferer::iterator element = transferer.At(index);
                    element.SetupManagedObjectTransferer();
                    ReadScriptFieldByName(transfer, "data", elementName, true, [&] {
                        RunSerializationCommands(element.commandsBegin, element.commandsEnd, element.element,
                                                 info.transfer);
                    });
                }
                transfer.EndArrayTransfer();
            });
            return;
        }
        ScopedRemapMetaFlags<T> flags(info.GetTransfer<T>(), field.metaFlags);
        TransferSTLStyleArray(info.GetTransfer<T>(), transferer, field.metaFlags);
    }
}

template<class T>
void TransferField_LinearCollection(const SerializationCommandArguments& arguments,
                                    RuntimeSerializationCommandInfo& info)
{
    LinearCollectionField collection(info.instance, arguments.staticInfo.field);
    ArrayRuntimeSerializationCommandInfo record;
    static_cast<RuntimeSerializationCommandInfo&>(record) = info;
    record.arrayInfo.array = nullptr;
    record.arrayInfo.count = -1;
    if (info.instance.data != nullptr)
        record.arrayInfo = collection.GetArray();
    if constexpr (IsStreamedScriptWrite<T>() || IsJSONScriptWrite<T>() || std::is_same<T, RemapPPtrTransfer>::value)
    {
        if (record.arrayInfo.array == nullptr)
        {
            record.arrayInfo.array = scripting_array_new(collection.GetElementClass(),
                                                         scripting_class_array_element_size(collection.GetElementClass()), 0);
            record.arrayInfo.count = 0;
        }
    }
    arguments.elementTransferFunction(arguments, record);
    info.commandsNext = record.commandsNext;
    info.remainingCommands = record.remainingCommands;
    bool store = false;
    if constexpr (IsStreamedScriptRead<T>() || IsJSONScriptRead<T>() || std::is_same<T, SafeBinaryRead>::value)
        store = true;
    else if constexpr (std::is_same<T, RemapPPtrTransfer>::value)
        store = info.GetTransfer<T>().ReadsBack();
    if (store && record.arrayInfo.count != -1 && info.instance.data != nullptr)
        collection.SetArray(record.arrayInfo);
}

namespace SerializationTemplatesDetail
{
/// The stored size of a value of the first type whose command function f is, or 0.
template<class T>
size_t BuiltinSize(SerializationCommandFunction)
{
    return 0;
}
template<class T, class V, class... More>
size_t BuiltinSize(SerializationCommandFunction f)
{
    // The value is stored as its bytes: all of them are fields, none padding.
    static_assert(std::is_trivially_copyable<V>::value, "a value stored as its bytes");
    if (f == &Transfer_Builtin<V, T, false> || f == &Transfer_Builtin_Align<V, T, false>)
        return sizeof(V);
    return BuiltinSize<T, More...>(f);
}
}

template<class T>
size_t MinimumStreamedSizeOfCommands(const SerializationCommand* begin, const SerializationCommand* end)
{
    static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16 &&
                      sizeof(Quaternionf) == 16 && sizeof(Rectf) == 16 && sizeof(Matrix4x4f) == 64 &&
                      sizeof(AABB) == 24 && sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4 &&
                      sizeof(BitField) == 4,
                  "the value types are stored as their fields, without padding");
    // A lower bound: a field whose stored size is not known here (a native
    // class of a module above) counts nothing, and alignment is not counted.
    size_t size = 0;
    for (const SerializationCommand* command = begin; command < end; ++command)
    {
        const SerializationCommandFunction f = command->function;
        if (f == &TransferField_LinearCollection<T>)
        {
            size += 4; // the count; the elements may be none
            if (command->arguments.elementTransferFunction == &Transfer_ManagedObject<T, true>)
                command += std::min<size_t>(command->arguments.nestedCommandCount, (size_t)(end - command - 1));
        }
        else if (f == &Transfer_String<T, false>)
        {
            size += 4;
        }
        else if (f == &Transfer_OrvelEngineObject<T, false>)
        {
            size += 4 + 8; // file and path IDs
        }
        else
        {
            // A nested object's own command reads nothing: its fields follow it.
            size += SerializationTemplatesDetail::BuiltinSize<T, unsigned char, signed char, unsigned short, short, int,
                                                              unsigned int, long long, unsigned long long, float, double,
                                                              Vector2f, Vector3f, Vector4f, Rectf, Quaternionf,
                                                              Matrix4x4f, AABB, ColorRGBAf, ColorRGBA32, BitField>(f);
        }
    }
    return size;
}
