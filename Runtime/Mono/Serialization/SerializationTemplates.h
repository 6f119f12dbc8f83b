#pragma once

// The command templates: the emitters that turn selected fields into
// commands (the same for every transfer kind) and the running templates with
// their members per kind. Included only by the files that instantiate them:
// the queues' own, and those of the modules above that answer
// gNativeValueClassHooks with commands of their value classes.

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/AABBTransfer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferFunctions/RectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BitFieldTransfer.h"
#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/Serialization/NativeValueClassHooks.h"
#include "Runtime/Mono/Serialization/SerializationFieldSelection.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedElementSize.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/Json/JSONRead.h"
#include "Runtime/Serialize/Json/JSONSerializeMath.h"
#include "Runtime/Serialize/Json/JSONSerializePPtr.h"
#include "Runtime/Serialize/Json/JSONWrite.h"


// Kinds.

template<class T>
struct ScriptTransferKind;
template<>
struct ScriptTransferKind<StreamedBinaryRead<false> >
{
    static constexpr TransferRequestSignature kSignature = {kRequestStreamedRead, 0};
};
template<>
struct ScriptTransferKind<StreamedBinaryRead<true> >
{
    static constexpr TransferRequestSignature kSignature = {kRequestStreamedReadSwapped, 0};
};
template<>
struct ScriptTransferKind<StreamedBinaryWrite<false> >
{
    static constexpr TransferRequestSignature kSignature = {kRequestStreamedWrite, 0};
};
template<>
struct ScriptTransferKind<SafeBinaryRead>
{
    static constexpr TransferRequestSignature kSignature = {kRequestSafeRead, 0};
};
template<>
struct ScriptTransferKind<ProxyTransfer>
{
    static constexpr TransferRequestSignature kSignature = {kRequestTypeTree, 0};
};
template<>
struct ScriptTransferKind<RemapPPtrTransfer>
{
    static constexpr TransferRequestSignature kSignature = {kRequestRemapPPtr, 1};
};

template<>
struct ScriptTransferKind<JSONWrite>
{
    static constexpr TransferRequestSignature kSignature = {kRequestJSONWrite, 0};
};
template<>
struct ScriptTransferKind<JSONRead>
{
    static constexpr TransferRequestSignature kSignature = {kRequestJSONRead, 0};
};

/// Every transfer kind that script queues are built for.
template<class... T>
struct ScriptTransferKindList
{
};
typedef ScriptTransferKindList<StreamedBinaryRead<false>, StreamedBinaryRead<true>, StreamedBinaryWrite<false>,
                               SafeBinaryRead, ProxyTransfer, RemapPPtrTransfer, JSONWrite, JSONRead>
    ScriptTransferKinds;

template<class T>
constexpr bool IsJSONScriptWrite()
{
    return std::is_same<T, JSONWrite>::value;
}
template<class T>
constexpr bool IsJSONScriptRead()
{
    return std::is_same<T, JSONRead>::value;
}
/// The JSON kinds find members by name: an absent member leaves its field as it was.
template<class T>
constexpr bool IsJSONScriptTransfer()
{
    return IsJSONScriptWrite<T>() || IsJSONScriptRead<T>();
}

template<class T>
constexpr bool IsStreamedScriptRead()
{
    return std::is_same<T, StreamedBinaryRead<false> >::value || std::is_same<T, StreamedBinaryRead<true> >::value;
}
template<class T>
constexpr bool IsStreamedScriptWrite()
{
    return std::is_same<T, StreamedBinaryWrite<false> >::value;
}
template<class T>
constexpr bool IsStreamedScriptTransfer()
{
    return IsStreamedScriptRead<T>() || IsStreamedScriptWrite<T>();
}

/// The temporary native vectors of collections.
template<class V>
using ScriptTempVector = std::vector<V, stl_allocator<V, kMemTempAlloc, 16> >;

/// Sizes the vector to exactly count elements.
template<class V, class A>
void resize_trimmed(std::vector<V, A>& vector, uint32_t count)
{
    const size_t size = vector.size();
    if (count == size)
        return;
    if (count < size || count != vector.capacity())
    {
        std::vector<V, A> trimmed(vector.get_allocator());
        trimmed.reserve(count);
        const size_t kept = count < size ? count : size;
        for (size_t i = 0; i < kept; ++i)
            trimmed.push_back(std::move(vector[i]));
        trimmed.resize(count);
        vector.swap(trimmed);
        return;
    }
    vector.resize(count);
}

// Values.

template<class V, class T>
void TransferScriptValue(V& value, const char* name, TransferMetaFlags flags, T& transfer)
{
    transfer.Transfer(value, name, flags);
}
template<class T>
void TransferScriptValue(ColorRGBAf& value, const char* /*name*/, TransferMetaFlags /*flags*/, T& transfer)
{
    transfer.Transfer(value.r, "r");
    transfer.Transfer(value.g, "g");
    transfer.Transfer(value.b, "b");
    transfer.Transfer(value.a, "a");
}

/// The colour's node under the type-tree kind carries 0x200000.
inline void TransferScriptValue(ColorRGBAf& value, const char* name, TransferMetaFlags flags, ProxyTransfer& transfer)
{
    transfer.BeginTransfer(name, "ColorRGBA", &value, (TransferMetaFlags)(flags | 0x200000));
    transfer.Transfer(value.r, "r");
    transfer.Transfer(value.g, "g");
    transfer.Transfer(value.b, "b");
    transfer.Transfer(value.a, "a");
    transfer.EndTransfer();
}

/// "PPtr<$" + the referenced class's name + ">".
std::string ScriptReferenceTypeName(MonoClass* referencedClass);

/// A reference to an engine object held in a script field, as the JSON kinds
/// transfer it: the reference form of PPtr<Object> (instance IDs under the
/// flags JsonUtility uses), read under the type name "PPtr<$" + the field's
/// class name + ">" (written into the buffer; "PPtr<$>" without one), which
/// is the type older member names are registered under.
struct MonoPPtr
{
    int instanceID;
    std::string* typeNameBuffer;
    MonoClass* klass;
};

template<>
struct JSONSerializeTraits<MonoPPtr>
{
    static const char* GetTypeString(const MonoPPtr& data)
    {
        if (data.typeNameBuffer == nullptr)
            return "PPtr<$>";
        *data.typeNameBuffer = ScriptReferenceTypeName(data.klass);
        return data.typeNameBuffer->c_str();
    }
    template<class TransferFunction>
    static void Transfer(MonoPPtr& data, TransferFunction& transfer)
    {
        PPtr<Object> reference;
        reference.SetInstanceID(data.instanceID);
        JSONSerializeTraits<PPtr<Object> >::Transfer(reference, transfer);
        data.instanceID = reference.GetInstanceID();
    }
};

/// A reference's type-tree node: "m_FileID" (int) and "m_PathID" (SInt64).
void DescribeScriptReference(ProxyTransfer& transfer, const char* name, MonoClass* referencedClass,
                             TransferMetaFlags flags);

/// Describes one collection: a node named by the field of the given type,
/// "Array" with "size", and one element described by describeElement.
template<class Describe>
void DescribeScriptCollection(ProxyTransfer& transfer, const char* name, const char* typeName,
                              TransferMetaFlags flags, bool alignArray, Describe describeElement)
{
    transfer.BeginTransfer(name, typeName, nullptr, flags);
    int size = 0;
    transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferFlags);
    describeElement();
    transfer.EndArrayTransfer();
    if (alignArray)
        transfer.Align();
    transfer.EndTransfer();
}

/// A colour read by name: the "ColorRGBA" node and its four floats.
inline void TransferScriptValue(ColorRGBAf& value, const char* name, TransferMetaFlags flags, SafeBinaryRead& transfer)
{
    StyleTextColor color = {value};
    transfer.Transfer(color, name, flags);
}

/// The element type the readers by name keep a collection in.
template<class V>
struct SafeScriptElement
{
    typedef V type;
};
template<>
struct SafeScriptElement<ColorRGBAf>
{
    typedef ScriptColorValue type;
};

/// Looks up a field by name: 0 when it is not stored (nothing to end);
/// otherwise body runs when the stored type matches (or the check is
/// waived) and the field is ended. Returns the lookup's result.
template<class Body>
int ReadScriptFieldByName(SafeBinaryRead& transfer, const char* name, const char* typeName, bool skipTypeCheck,
                          Body body)
{
    SafeBinaryRead::ConversionFunction* converter = nullptr;
    const int found = transfer.BeginTransfer(name, typeName, &converter, skipTypeCheck);
    if (found == SafeBinaryRead::kNotFound)
        return found;
    if (found > 0)
        body();
    transfer.EndTransfer();
    return found;
}

/// The stored element count of the array node below the current one; -1 when
/// there is none or it is refused (reported), in which case nothing is read.
int BeginScriptArrayByName(SafeBinaryRead& transfer);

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

// Running templates.

template<class T>
void InvokeMethod(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    bool invoke = false;
    if constexpr (IsStreamedScriptWrite<T>())
        invoke = arguments.beforeSerialize;
    else if constexpr (IsStreamedScriptRead<T>() || std::is_same<T, SafeBinaryRead>::value)
        invoke = arguments.afterDeserialize;
    else if constexpr (std::is_same<T, RemapPPtrTransfer>::value)
        invoke = arguments.beforeSerialize || (arguments.afterDeserialize && info.GetTransfer<T>().ReadsBack());
    else if constexpr (IsJSONScriptWrite<T>())
        invoke = !arguments.afterDeserialize;
    else if constexpr (IsJSONScriptRead<T>())
        invoke = !arguments.beforeSerialize;
    if (!invoke || info.instance.data == nullptr)
        return;
    // A struct's method takes the unboxed value as its target.
    ScriptingInvocationNoArgs invocation(static_cast<MonoObject*>(info.instance.data), arguments.method);
    invocation.Invoke();
}

template<class V, class T, bool IsArray, bool Align>
void TransferBuiltinValue(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (IsJSONScriptTransfer<T>())
    {
        // Text has no alignment: both templates do the same.
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            V& value = *reinterpret_cast<V*>(info.instance.FieldAddress(field.fieldOffset));
            transfer.Transfer(value, field.fieldName, field.metaFlags);
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            ScriptTempVector<V> buffer;
            if constexpr (IsJSONScriptWrite<T>())
            {
                const int32_t count = array.count < 0 ? 0 : array.count;
                resize_trimmed(buffer, (uint32_t)count);
                if (count > 0)
                    std::memcpy(buffer.data(), scripting_array_element_ptr(array.array, 0, sizeof(V)),
                                (size_t)count * sizeof(V));
                transfer.Transfer(buffer, field.fieldName, field.metaFlags);
            }
            else
            {
                transfer.Transfer(buffer, field.fieldName, field.metaFlags);
                if (!transfer.DidReadLastProperty())
                    return;
                const int32_t count = (int32_t)buffer.size();
                if (array.count != count)
                {
                    array.array = scripting_array_new(field.elementClass, sizeof(V), (uint32_t)count);
                    array.count = count;
                }
                if (count > 0)
                    std::memcpy(scripting_array_element_ptr(array.array, 0, sizeof(V)), buffer.data(),
                                (size_t)count * sizeof(V));
            }
        }
    }
    else if constexpr (std::is_same<T, ProxyTransfer>::value)
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            V unused = V();
            V& value = info.instance.data != nullptr
                           ? *reinterpret_cast<V*>(info.instance.FieldAddress(field.fieldOffset))
                           : unused;
            TransferScriptValue(value, field.fieldName, field.metaFlags, transfer);
            if constexpr (Align)
                transfer.Align();
        }
        else
        {
            // Byte and boolean arrays align their "Array" too; the field node
            // aligns after every element type of 1 or 2 bytes.
            constexpr bool kAlignArray = std::is_same<V, unsigned char>::value;
            DescribeScriptCollection(transfer, field.fieldName, "vector", field.metaFlags, kAlignArray, [&] {
                V element = V();
                TransferScriptValue(element, "data", kNoTransferFlags, transfer);
            });
            if constexpr (sizeof(V) <= 2)
                transfer.Align();
        }
    }
    else if constexpr (std::is_same<T, SafeBinaryRead>::value)
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            V& value = *reinterpret_cast<V*>(info.instance.FieldAddress(field.fieldOffset));
            TransferScriptValue(value, field.fieldName, field.metaFlags, transfer);
        }
        else
        {
            typedef typename SafeScriptElement<V>::type Element;
            static_assert(sizeof(Element) == sizeof(V), "stored and managed elements have one layout");
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            ScriptTempVector<Element> buffer;
            bool isArray = true;
            const int found = ReadScriptFieldByName(transfer, field.fieldName, "vector", true, [&] {
                isArray = transfer.GetCurrentStackInfo().type.GetNode().m_IsArray != 0 ||
                          !transfer.GetCurrentStackInfo().type.Children().IsNull();
                if (isArray)
                    transfer.TransferSTLStyleArray(buffer);
            });
            if (found == SafeBinaryRead::kNotFound)
                return;
            // A stored field that is no array leaves an empty one.
            const int32_t count = (int32_t)buffer.size();
            if (array.count != count)
            {
                array.array = scripting_array_new(field.elementClass, sizeof(V), (uint32_t)count);
                array.count = count;
            }
            if (count > 0)
                std::memcpy(scripting_array_element_ptr(array.array, 0, sizeof(V)), buffer.data(),
                            (size_t)count * sizeof(V));
        }
    }
    else if constexpr (IsStreamedScriptTransfer<T>())
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            V& value = *reinterpret_cast<V*>(info.instance.FieldAddress(field.fieldOffset));
            TransferScriptValue(value, field.fieldName, field.metaFlags, transfer);
            if constexpr (Align)
                transfer.Align();
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            constexpr bool kBlock = !std::is_same<V, Matrix4x4f>::value && !T::IsSwapping();
            ScriptTempVector<V> buffer;
            if constexpr (IsStreamedScriptWrite<T>())
            {
                int32_t count = array.count < 0 ? 0 : array.count;
                resize_trimmed(buffer, (uint32_t)count);
                if (count > 0)
                    std::memcpy(buffer.data(), scripting_array_element_ptr(array.array, 0, sizeof(V)),
                                (size_t)count * sizeof(V));
                transfer.TransferBasicData(count);
                if constexpr (kBlock)
                {
                    if (count > 0)
                        transfer.GetCachedWriter().Write(buffer.data(), (size_t)count * sizeof(V));
                }
                else
                {
                    for (V& element : buffer)
                        TransferScriptValue(element, "data", kNoTransferFlags, transfer);
                }
            }
            else
            {
                const int32_t count = transfer.ReadCheckedCount(sizeof(V));
                resize_trimmed(buffer, (uint32_t)count);
                if constexpr (kBlock)
                {
                    transfer.ReadDirect(buffer.data(), (int)((size_t)count * sizeof(V)));
                }
                else
                {
                    for (V& element : buffer)
                        TransferScriptValue(element, "data", kNoTransferFlags, transfer);
                }
                if (array.count != count)
                {
                    array.array = scripting_array_new(field.elementClass, sizeof(V), (uint32_t)count);
                    array.count = count;
                }
                if (count > 0)
                    std::memcpy(scripting_array_element_ptr(array.array, 0, sizeof(V)), buffer.data(),
                                (size_t)count * sizeof(V));
            }
            if constexpr (sizeof(V) <= 2)
                transfer.Align();
        }
    }
    else
    {
        (void)arguments;
        (void)info;
    }
}

template<class V, class T, bool IsArray>
void Transfer_Builtin(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    TransferBuiltinValue<V, T, IsArray, false>(arguments, info);
}

template<class V, class T, bool IsArray>
void Transfer_Builtin_Align(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    TransferBuiltinValue<V, T, IsArray, true>(arguments, info);
}

/// A managed string of the text up to its first NUL; the empty string when the runtime makes none.
MonoString* ScriptingStringFromUTF8(const OrvelStr& text);
/// The string as UTF-8; empty for null.
OrvelStr UTF8FromScriptingString(MonoString* string);

template<class T, bool IsArray>
void Transfer_String(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (IsJSONScriptTransfer<T>())
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            char* address = info.instance.FieldAddress(field.fieldOffset);
            OrvelStr text;
            if constexpr (IsJSONScriptWrite<T>())
            {
                text = UTF8FromScriptingString(reinterpret_cast<MonoString*>(LoadScriptingObjectReference(address)));
                transfer.Transfer(text, field.fieldName, field.metaFlags);
            }
            else
            {
                transfer.Transfer(text, field.fieldName, field.metaFlags);
                if (transfer.DidReadLastProperty())
                    StoreScriptingObjectReference(address, ScriptingStringFromUTF8(text));
            }
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            ScriptTempVector<OrvelStr> buffer;
            if constexpr (IsJSONScriptWrite<T>())
            {
                const int32_t count = array.count < 0 ? 0 : array.count;
                resize_trimmed(buffer, (uint32_t)count);
                for (int32_t i = 0; i < count; ++i)
                    buffer[i] = UTF8FromScriptingString(
                        reinterpret_cast<MonoString*>(*Scripting::GetScriptingArrayObjectElementImpl(array.array, i)));
                transfer.Transfer(buffer, field.fieldName, field.metaFlags);
            }
            else
            {
                transfer.Transfer(buffer, field.fieldName, field.metaFlags);
                if (!transfer.DidReadLastProperty())
                    return;
                const int32_t count = (int32_t)buffer.size();
                if (array.count != count)
                {
                    array.array = scripting_array_new(field.elementClass, sizeof(void*), (uint32_t)count);
                    array.count = count;
                }
                for (int32_t i = 0; i < count; ++i)
                    Scripting::SetScriptingArrayStringElementImpl(array.array, i, ScriptingStringFromUTF8(buffer[i]));
            }
        }
    }
    else if constexpr (std::is_same<T, ProxyTransfer>::value)
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        OrvelStr text;
        if constexpr (!IsArray)
            transfer.Transfer(text, field.fieldName, field.metaFlags);
        else
            DescribeScriptCollection(transfer, field.fieldName, "vector", field.metaFlags, false,
                                     [&] { transfer.Transfer(text, "data"); });
    }
    else if constexpr (std::is_same<T, SafeBinaryRead>::value)
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            // Another stored type makes the string empty.
            OrvelStr text;
            const int found = ReadScriptFieldByName(transfer, field.fieldName, "string", false,
                                                    [&] { SerializeTraits<OrvelStr>::Transfer(text, transfer); });
            if (found != SafeBinaryRead::kNotFound)
                StoreScriptingObjectReference(info.instance.FieldAddress(field.fieldOffset), ScriptingStringFromUTF8(text));
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            ScriptTempVector<OrvelStr> buffer;
            const int found = ReadScriptFieldByName(transfer, field.fieldName, "vector", true,
                                                    [&] { transfer.TransferSTLStyleArray(buffer); });
            if (found == SafeBinaryRead::kNotFound)
                return;
            const int32_t count = (int32_t)buffer.size();
            if (array.count != count)
            {
                array.array = scripting_array_new(field.elementClass, sizeof(void*), (uint32_t)count);
                array.count = count;
            }
            for (int32_t i = 0; i < count; ++i)
                Scripting::SetScriptingArrayStringElementImpl(array.array, i, ScriptingStringFromUTF8(buffer[i]));
        }
    }
    else if constexpr (IsStreamedScriptTransfer<T>())
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            char* address = info.instance.FieldAddress(field.fieldOffset);
            OrvelStr text;
            if constexpr (IsStreamedScriptWrite<T>())
                text = UTF8FromScriptingString(reinterpret_cast<MonoString*>(LoadScriptingObjectReference(address)));
            transfer.Transfer(text, field.fieldName, field.metaFlags);
            if constexpr (IsStreamedScriptRead<T>())
                StoreScriptingObjectReference(address, ScriptingStringFromUTF8(text));
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            ScriptTempVector<OrvelStr> buffer;
            if constexpr (IsStreamedScriptWrite<T>())
            {
                int32_t count = array.count < 0 ? 0 : array.count;
                resize_trimmed(buffer, (uint32_t)count);
                for (int32_t i = 0; i < count; ++i)
                    buffer[i] = UTF8FromScriptingString(
                        reinterpret_cast<MonoString*>(*Scripting::GetScriptingArrayObjectElementImpl(array.array, i)));
                transfer.TransferBasicData(count);
                for (OrvelStr& element : buffer)
                    transfer.Transfer(element, "data");
            }
            else
            {
                const int32_t count = transfer.ReadCheckedCount(4);
                resize_trimmed(buffer, (uint32_t)count);
                for (OrvelStr& element : buffer)
                    transfer.Transfer(element, "data");
                if (array.count != count)
                {
                    array.array = scripting_array_new(field.elementClass, sizeof(void*), (uint32_t)count);
                    array.count = count;
                }
                for (int32_t i = 0; i < count; ++i)
                    Scripting::SetScriptingArrayStringElementImpl(array.array, i, ScriptingStringFromUTF8(buffer[i]));
            }
        }
    }
    else
    {
        (void)arguments;
        (void)info;
    }
}

template<class T, bool IsArray>
void Transfer_OrvelEngineObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (IsJSONScriptTransfer<T>())
    {
        // Instance IDs, written in the reference form; read ones are resolved
        // to the live object's wrapper, or null.
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            char* address = info.instance.FieldAddress(field.fieldOffset);
            std::string typeName;
            MonoPPtr reference = {0, &typeName, field.elementClass};
            if constexpr (IsJSONScriptWrite<T>())
            {
                reference.instanceID = Scripting::GetInstanceIDFromScriptingWrapper(LoadScriptingObjectReference(address));
                transfer.Transfer(reference, field.fieldName, field.metaFlags);
            }
            else
            {
                transfer.Transfer(reference, field.fieldName, field.metaFlags);
                if (transfer.DidReadLastProperty())
                    StoreScriptingObjectReference(address, TransferPPtrToMonoObject(reference.instanceID,
                                                                                    field.elementClass, nullptr,
                                                                                    transfer.GetFlags()));
            }
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            ScriptTempVector<MonoPPtr> buffer;
            if constexpr (IsJSONScriptWrite<T>())
            {
                const int32_t count = array.count < 0 ? 0 : array.count;
                resize_trimmed(buffer, (uint32_t)count);
                for (int32_t i = 0; i < count; ++i)
                    buffer[i] = MonoPPtr{Scripting::GetInstanceIDFromScriptingWrapper(
                                             *Scripting::GetScriptingArrayObjectElementImpl(array.array, i)),
                                         nullptr, field.elementClass};
                transfer.Transfer(buffer, field.fieldName, field.metaFlags);
            }
            else
            {
                // The elements the reader makes have no name buffer: "PPtr<$>".
                transfer.Transfer(buffer, field.fieldName, field.metaFlags);
                if (!transfer.DidReadLastProperty())
                    return;
                const int32_t count = (int32_t)buffer.size();
                if (array.count != count)
                {
                    array.array = scripting_array_new(field.elementClass, sizeof(void*), (uint32_t)count);
                    array.count = count;
                }
                for (int32_t i = 0; i < count; ++i)
                    Scripting::SetScriptingArrayObjectElementImpl(
                        array.array, i,
                        TransferPPtrToMonoObject(buffer[i].instanceID, field.elementClass, nullptr,
                                                 transfer.GetFlags()));
            }
        }
    }
    else if constexpr (std::is_same<T, ProxyTransfer>::value)
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
            DescribeScriptReference(transfer, field.fieldName, field.elementClass, field.metaFlags);
        else
            DescribeScriptCollection(transfer, field.fieldName, "vector", field.metaFlags, false, [&] {
                DescribeScriptReference(transfer, "data", field.elementClass, kNoTransferFlags);
            });
    }
    else if constexpr (std::is_same<T, SafeBinaryRead>::value)
    {
        // Matched by name alone; a reference without readable children is null.
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        auto readReference = [&](const char* name) {
            int instanceID = 0;
            const int found = ReadScriptFieldByName(transfer, name, "PPtr<$>", true,
                                                    [&] { TransferPPtrInstanceID(instanceID, transfer); });
            return found == SafeBinaryRead::kNotFound
                       ? std::make_pair(false, (MonoObject*)nullptr)
                       : std::make_pair(true, TransferPPtrToMonoObject(instanceID, field.elementClass, nullptr,
                                                                       transfer.GetFlags()));
        };
        if constexpr (!IsArray)
        {
            const std::pair<bool, MonoObject*> read = readReference(field.fieldName);
            if (read.first)
                StoreScriptingObjectReference(info.instance.FieldAddress(field.fieldOffset), read.second);
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            ScriptTempVector<MonoObject*> objects;
            const int found = ReadScriptFieldByName(transfer, field.fieldName, "vector", true, [&] {
                const int count = BeginScriptArrayByName(transfer);
                if (count < 0)
                    return;
                for (int i = 0; i < count; ++i)
                    objects.push_back(readReference("data").second);
                transfer.EndArrayTransfer();
            });
            if (found == SafeBinaryRead::kNotFound)
                return;
            const int32_t count = (int32_t)objects.size();
            if (array.count != count)
            {
                array.array = scripting_array_new(field.elementClass, sizeof(void*), (uint32_t)count);
                array.count = count;
            }
            for (int32_t i = 0; i < count; ++i)
                Scripting::SetScriptingArrayObjectElementImpl(array.array, i, objects[i]);
        }
    }
    else if constexpr (std::is_same<T, RemapPPtrTransfer>::value)
    {
        // Visited with the field's meta flags; the field (or element) then
        // holds the object of the resulting reference in every case.
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if (info.instance.data == nullptr)
            return;
        auto remap = [&](MonoObject* wrapper) {
            PPtr<Object> reference;
            reference.SetInstanceID(Scripting::GetInstanceIDFromScriptingWrapper(wrapper));
            transfer.Transfer(reference, field.fieldName, field.metaFlags);
            return TransferPPtrToMonoObject(reference.GetInstanceID(), field.elementClass, nullptr, transfer.GetFlags());
        };
        if constexpr (!IsArray)
        {
            char* address = info.instance.FieldAddress(field.fieldOffset);
            StoreScriptingObjectReference(address, remap(LoadScriptingObjectReference(address)));
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            for (int32_t i = 0; i < array.count; ++i)
                Scripting::SetScriptingArrayObjectElementImpl(
                    array.array, i, remap(*Scripting::GetScriptingArrayObjectElementImpl(array.array, i)));
        }
    }
    else if constexpr (IsStreamedScriptTransfer<T>())
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            char* address = info.instance.FieldAddress(field.fieldOffset);
            PPtr<Object> reference;
            if constexpr (IsStreamedScriptWrite<T>())
                reference.SetInstanceID(Scripting::GetInstanceIDFromScriptingWrapper(LoadScriptingObjectReference(address)));
            transfer.Transfer(reference, field.fieldName, field.metaFlags);
            if constexpr (IsStreamedScriptRead<T>())
                StoreScriptingObjectReference(address, TransferPPtrToMonoObject(reference.GetInstanceID(),
                                                                                field.elementClass, nullptr,
                                                                                transfer.GetFlags()));
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            ScriptTempVector<PPtr<Object>> buffer;
            if constexpr (IsStreamedScriptWrite<T>())
            {
                int32_t count = array.count < 0 ? 0 : array.count;
                resize_trimmed(buffer, (uint32_t)count);
                for (int32_t i = 0; i < count; ++i)
                    buffer[i].SetInstanceID(Scripting::GetInstanceIDFromScriptingWrapper(
                        *Scripting::GetScriptingArrayObjectElementImpl(array.array, i)));
                transfer.TransferBasicData(count);
                for (PPtr<Object>& element : buffer)
                    transfer.Transfer(element, "data");
            }
            else
            {
                const int32_t count = transfer.ReadCheckedCount(12);
                resize_trimmed(buffer, (uint32_t)count);
                for (PPtr<Object>& element : buffer)
                    transfer.Transfer(element, "data");
                if (array.count != count)
                {
                    array.array = scripting_array_new(field.elementClass, sizeof(void*), (uint32_t)count);
                    array.count = count;
                }
                for (int32_t i = 0; i < count; ++i)
                    Scripting::SetScriptingArrayObjectElementImpl(
                        array.array, i,
                        TransferPPtrToMonoObject(buffer[i].GetInstanceID(), field.elementClass, nullptr,
                                                 transfer.GetFlags()));
            }
        }
    }
    else
    {
        (void)arguments;
        (void)info;
    }
}

/// Copies between a managed wrapper and the native value it owns through its first field.
template<class V>
struct Converter_SimpleNativeClass
{
    static V* NativeOf(MonoObject* wrapper)
    {
        return wrapper == nullptr ? nullptr
                                  : *reinterpret_cast<V**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize);
    }
    /// The wrapper's value into native (left as it is for a null wrapper or value).
    static void ScriptingToNative(MonoObject*& wrapper, V* native)
    {
        if (const V* value = NativeOf(wrapper))
            *native = *value;
    }
    /// The native value into the wrapper's own value.
    static void NativeToScripting(const V& native, MonoObject*& wrapper)
    {
        if (V* value = NativeOf(wrapper))
        {
            *value = native;
            if constexpr (std::is_same<V, AnimationCurveTpl<float> >::value)
                value->InvalidateCache();
        }
    }
};

/// A new wrapper of the class with its constructor run (an exception is logged).
MonoObject* NewConstructedScriptingObject(MonoClass* klass);

/// What a class needs after it was filled from stored data: nothing, unless
/// the module that owns the value specialises this (the GUI style calls its
/// "InternalOnAfterDeserialize") where it instantiates the class's commands.
template<class Converter>
struct ClassSpecificAfterDeserializeCallback
{
    static void Invoke(MonoObject* /*wrapper*/) {}
};

template<class T, class V, bool IsArray>
void Transfer_SimpleNativeClass(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    typedef Converter_SimpleNativeClass<V> Converter;
    if constexpr (IsJSONScriptTransfer<T>())
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            char* address = info.instance.FieldAddress(field.fieldOffset);
            MonoObject* wrapper = LoadScriptingObjectReference(address);
            V native;
            if constexpr (IsJSONScriptWrite<T>())
            {
                // A null field is written as a new wrapper's value; the field stays null.
                if (wrapper == nullptr)
                    wrapper = NewConstructedScriptingObject(field.elementClass);
                Converter::ScriptingToNative(wrapper, &native);
                transfer.Transfer(native, field.fieldName, field.metaFlags);
            }
            else
            {
                transfer.Transfer(native, field.fieldName, field.metaFlags);
                if (!transfer.DidReadLastProperty())
                    return;
                if (wrapper == nullptr)
                {
                    wrapper = NewConstructedScriptingObject(field.elementClass);
                    StoreScriptingObjectReference(address, wrapper);
                }
                Converter::NativeToScripting(native, wrapper);
                ClassSpecificAfterDeserializeCallback<Converter>::Invoke(wrapper);
            }
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            ScriptTempVector<V> buffer;
            if constexpr (IsJSONScriptWrite<T>())
            {
                const int32_t count = array.count < 0 ? 0 : array.count;
                resize_trimmed(buffer, (uint32_t)count);
                for (int32_t i = 0; i < count; ++i)
                {
                    MonoObject* element = *Scripting::GetScriptingArrayObjectElementImpl(array.array, i);
                    Converter::ScriptingToNative(element, &buffer[i]);
                }
                transfer.Transfer(buffer, field.fieldName, field.metaFlags);
            }
            else
            {
                transfer.Transfer(buffer, field.fieldName, field.metaFlags);
                if (!transfer.DidReadLastProperty())
                    return;
                const int32_t count = (int32_t)buffer.size();
                if (array.count != count)
                {
                    array.array = scripting_array_new(field.elementClass, sizeof(void*), (uint32_t)count);
                    array.count = count;
                }
                for (int32_t i = 0; i < count; ++i)
                {
                    MonoObject* element = *Scripting::GetScriptingArrayObjectElementImpl(array.array, i);
                    if (element == nullptr)
                    {
                        element = NewConstructedScriptingObject(field.elementClass);
                        Scripting::SetScriptingArrayObjectElementImpl(array.array, i, element);
                    }
                    Converter::NativeToScripting(buffer[i], element);
                }
                for (int32_t i = 0; i < count; ++i)
                    ClassSpecificAfterDeserializeCallback<Converter>::Invoke(
                        *Scripting::GetScriptingArrayObjectElementImpl(array.array, i));
            }
        }
    }
    else if constexpr (std::is_same<T, ProxyTransfer>::value)
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        V native;
        if constexpr (!IsArray)
            transfer.Transfer(native, field.fieldName, field.metaFlags);
        else
            DescribeScriptCollection(transfer, field.fieldName, "vector", field.metaFlags, false,
                                     [&] { transfer.Transfer(native, "data"); });
    }
    else if constexpr (std::is_same<T, SafeBinaryRead>::value)
    {
        // Found by name: always replaced, missing children keeping defaults.
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            V native;
            const int found = ReadScriptFieldByName(transfer, field.fieldName, SerializeTraits<V>::GetTypeString(), true,
                                                    [&] { SerializeTraits<V>::Transfer(native, transfer); });
            if (found == SafeBinaryRead::kNotFound)
                return;
            char* address = info.instance.FieldAddress(field.fieldOffset);
            MonoObject* wrapper = LoadScriptingObjectReference(address);
            if (wrapper == nullptr)
            {
                wrapper = NewConstructedScriptingObject(field.elementClass);
                StoreScriptingObjectReference(address, wrapper);
            }
            Converter::NativeToScripting(native, wrapper);
            ClassSpecificAfterDeserializeCallback<Converter>::Invoke(wrapper);
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            ScriptTempVector<V> buffer;
            const int found = ReadScriptFieldByName(transfer, field.fieldName, "vector", true,
                                                    [&] { transfer.TransferSTLStyleArray(buffer); });
            if (found == SafeBinaryRead::kNotFound)
                return;
            const int32_t count = (int32_t)buffer.size();
            if (array.count != count)
            {
                array.array = scripting_array_new(field.elementClass, sizeof(void*), (uint32_t)count);
                array.count = count;
            }
            for (int32_t i = 0; i < count; ++i)
            {
                MonoObject* element = *Scripting::GetScriptingArrayObjectElementImpl(array.array, i);
                if (element == nullptr)
                {
                    element = NewConstructedScriptingObject(field.elementClass);
                    Scripting::SetScriptingArrayObjectElementImpl(array.array, i, element);
                }
                Converter::NativeToScripting(buffer[i], element);
            }
            for (int32_t i = 0; i < count; ++i)
                ClassSpecificAfterDeserializeCallback<Converter>::Invoke(
                    *Scripting::GetScriptingArrayObjectElementImpl(array.array, i));
        }
    }
    else if constexpr (std::is_same<T, RemapPPtrTransfer>::value)
    {
        // To native, visit its references, back, then the class's callback.
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if (info.instance.data == nullptr)
            return;
        auto remap = [&](MonoObject* wrapper) {
            V native;
            Converter::ScriptingToNative(wrapper, &native);
            transfer.Transfer(native, field.fieldName, field.metaFlags);
            Converter::NativeToScripting(native, wrapper);
            ClassSpecificAfterDeserializeCallback<Converter>::Invoke(wrapper);
        };
        if constexpr (!IsArray)
        {
            MonoObject* wrapper = LoadScriptingObjectReference(info.instance.FieldAddress(field.fieldOffset));
            if (wrapper != nullptr)
                remap(wrapper);
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            for (int32_t i = 0; i < array.count; ++i)
            {
                MonoObject* wrapper = *Scripting::GetScriptingArrayObjectElementImpl(array.array, i);
                if (wrapper != nullptr)
                    remap(wrapper);
            }
        }
    }
    else if constexpr (IsStreamedScriptTransfer<T>())
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            char* address = info.instance.FieldAddress(field.fieldOffset);
            MonoObject* wrapper = LoadScriptingObjectReference(address);
            V native;
            if constexpr (IsStreamedScriptWrite<T>())
            {
                // A null field is written as a new wrapper's value; the field stays null.
                if (wrapper == nullptr)
                    wrapper = NewConstructedScriptingObject(field.elementClass);
                Converter::ScriptingToNative(wrapper, &native);
                transfer.Transfer(native, field.fieldName, field.metaFlags);
            }
            else
            {
                transfer.Transfer(native, field.fieldName, field.metaFlags);
                if (wrapper == nullptr)
                {
                    wrapper = NewConstructedScriptingObject(field.elementClass);
                    StoreScriptingObjectReference(address, wrapper);
                }
                Converter::NativeToScripting(native, wrapper);
                ClassSpecificAfterDeserializeCallback<Converter>::Invoke(wrapper);
            }
        }
        else
        {
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            ScriptTempVector<V> buffer;
            if constexpr (IsStreamedScriptWrite<T>())
            {
                int32_t count = array.count < 0 ? 0 : array.count;
                resize_trimmed(buffer, (uint32_t)count);
                for (int32_t i = 0; i < count; ++i)
                {
                    MonoObject* element = *Scripting::GetScriptingArrayObjectElementImpl(array.array, i);
                    Converter::ScriptingToNative(element, &buffer[i]);
                }
                transfer.TransferBasicData(count);
                for (V& element : buffer)
                    transfer.Transfer(element, "data");
            }
            else
            {
                const int32_t count =
                    transfer.ReadCheckedCount(GetMinimumStreamedElementSize<V>(transfer.GetFlags()));
                resize_trimmed(buffer, (uint32_t)count);
                for (V& element : buffer)
                    transfer.Transfer(element, "data");
                if (array.count != count)
                {
                    array.array = scripting_array_new(field.elementClass, sizeof(void*), (uint32_t)count);
                    array.count = count;
                }
                for (int32_t i = 0; i < count; ++i)
                {
                    MonoObject* element = *Scripting::GetScriptingArrayObjectElementImpl(array.array, i);
                    if (element == nullptr)
                    {
                        element = NewConstructedScriptingObject(field.elementClass);
                        Scripting::SetScriptingArrayObjectElementImpl(array.array, i, element);
                    }
                    Converter::NativeToScripting(buffer[i], element);
                }
                // Styles are told once all of them are in place, in index order.
                for (int32_t i = 0; i < count; ++i)
                    ClassSpecificAfterDeserializeCallback<Converter>::Invoke(
                        *Scripting::GetScriptingArrayObjectElementImpl(array.array, i));
            }
        }
    }
    else
    {
        (void)arguments;
        (void)info;
    }
}

template<class V, class... T>
SerializationCommandFunction SimpleNativeClassCommandOfKind(TransferRequestKind kind, bool isArray,
                                                            ScriptTransferKindList<T...>)
{
    SerializationCommandFunction command = nullptr;
    ((command = ScriptTransferKind<T>::kSignature.kind == kind
                    ? (isArray ? &Transfer_SimpleNativeClass<T, V, true> : &Transfer_SimpleNativeClass<T, V, false>)
                    : command),
     ...);
    return command;
}

/// The command of a wrapper field (or collection) of V for the kind, null for
/// a kind that has no queue: what a module answers gNativeValueClassHooks with
/// for its own value classes.
template<class V>
SerializationCommandFunction SimpleNativeClassCommandFor(TransferRequestKind kind, bool isArray)
{
    return SimpleNativeClassCommandOfKind<V>(kind, isArray, ScriptTransferKinds());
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

// Element types.

template<class T, class Info, bool IsArray>
struct Helper
{
    /// The command function for the field's type (or the collection's
    /// element type), or null; may add meta flags.
    static SerializationCommandFunction SerializationFunctionFor(const Info& info, StaticTransferFieldInfo& staticInfo,
                                                                 bool* canReferenceObjects)
    {
        MonoClass* klass;
        int typeCode;
        if constexpr (IsArray)
        {
            klass = info.elementClass;
            typeCode = info.elementTypeCode;
        }
        else
        {
            klass = info.fieldClass;
            typeCode = info.fieldTypeCode;
        }
        *canReferenceObjects = false;
        switch (typeCode)
        {
        case kScriptingTypeBoolean:
            // A single JSON bool is true or false; collections carry bytes.
            if constexpr (IsJSONScriptTransfer<T>() && !IsArray)
                return &Transfer_Builtin_Align<bool, T, IsArray>;
            staticInfo.metaFlags = (TransferMetaFlags)(staticInfo.metaFlags | 0x100);
            return &Transfer_Builtin_Align<unsigned char, T, IsArray>;
        case kScriptingTypeChar:
            staticInfo.metaFlags = (TransferMetaFlags)(staticInfo.metaFlags | 0x2000000);
            return &Transfer_Builtin_Align<unsigned short, T, IsArray>;
        case kScriptingTypeI1: return &Transfer_Builtin_Align<signed char, T, IsArray>;
        case kScriptingTypeU1: return &Transfer_Builtin_Align<unsigned char, T, IsArray>;
        case kScriptingTypeI2: return &Transfer_Builtin_Align<short, T, IsArray>;
        case kScriptingTypeU2: return &Transfer_Builtin_Align<unsigned short, T, IsArray>;
        case kScriptingTypeI4: return &Transfer_Builtin<int, T, IsArray>;
        case kScriptingTypeU4: return &Transfer_Builtin<unsigned int, T, IsArray>;
        case kScriptingTypeI8: return &Transfer_Builtin<long long, T, IsArray>;
        case kScriptingTypeU8: return &Transfer_Builtin<unsigned long long, T, IsArray>;
        case kScriptingTypeR4: return &Transfer_Builtin<float, T, IsArray>;
        case kScriptingTypeR8: return &Transfer_Builtin<double, T, IsArray>;
        case kScriptingTypeString: return &Transfer_String<T, IsArray>;
        default: break;
        }
        if (klass == nullptr)
            return nullptr;
        const CoreScriptingClasses& core = *info.coreClasses;
        if (klass == core.vector3)
            return &Transfer_Builtin<Vector3f, T, IsArray>;
        if (klass == core.vector2)
            return &Transfer_Builtin<Vector2f, T, IsArray>;
        if (klass == core.vector4)
            return &Transfer_Builtin<Vector4f, T, IsArray>;
        if (klass == core.rect)
            return &Transfer_Builtin<Rectf, T, IsArray>;
        if (klass == core.quaternion)
            return &Transfer_Builtin<Quaternionf, T, IsArray>;
        if (klass == core.matrix4x4)
            return &Transfer_Builtin<Matrix4x4f, T, IsArray>;
        if (klass == core.bounds)
            return &Transfer_Builtin<AABB, T, IsArray>;
        if (klass == core.color)
            return &Transfer_Builtin<ColorRGBAf, T, IsArray>;
        if (klass == core.color32)
            return &Transfer_Builtin<ColorRGBA32, T, IsArray>;
        if (klass == core.layerMask)
            return &Transfer_Builtin<BitField, T, IsArray>;
        if (klass == core.animationCurve)
            return &Transfer_SimpleNativeClass<T, AnimationCurveTpl<float>, IsArray>;
        if (klass == core.gradient)
            return &Transfer_SimpleNativeClass<T, GradientNEW, IsArray>;
        if (gNativeValueClassHooks.commandFor != nullptr)
        {
            const TransferRequestKind kind = (TransferRequestKind)ScriptTransferKind<T>::kSignature.kind;
            if (SerializationCommandFunction command =
                    gNativeValueClassHooks.commandFor(klass, core, kind, IsArray, canReferenceObjects))
                return command;
        }
        if (scripting_class_is_enum(klass))
        {
            const int baseType = scripting_type_get_type(scripting_class_enum_basetype(klass));
            if (baseType == kScriptingTypeI4)
                return &Transfer_Builtin<int, T, IsArray>;
            if (baseType == kScriptingTypeU1)
                return &Transfer_Builtin_Align<unsigned char, T, IsArray>;
            const std::string message = Scripting::ErrorMessageForUnsupportedEnumField(info.field);
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
            return nullptr;
        }
        if (typeCode == kScriptingTypeClass && core.object != nullptr && scripting_class_is_subclass_of(klass, core.object))
        {
            *canReferenceObjects = true;
            return &Transfer_OrvelEngineObject<T, IsArray>;
        }
        return nullptr;
    }
};

// Emitters.

template<class T>
void BuildSerializationCommandQueueFor(const BuildSerializationCommandQueueArgs& request,
                                       SerializationCommandQueueBuilder& builder, bool isBaseClass);

StaticTransferFieldInfo MakeStaticTransferFieldInfo(const TransferField_Info& info);
/// The callback of the class resolved on an instance made without its constructor; null when none.
ScriptingMethodMono ResolveSerializationCallback(MonoClass* klass, const ScriptingMethodMono& interfaceMethod,
                                                 const CoreScriptingClasses& core);

template<class T>
void EmitSerializationCommandsForManagedObjectField(const TransferField_Info& info,
                                                    SerializationCommandQueueBuilder& builder)
{
    if (scripting_class_is_enum(info.fieldClass) || !CanTransferTypeAsNestedObject(info.fieldClass))
        return;
    SerializationCommandQueueBuilder nested(builder.depthLimitReported);
    const BuildSerializationCommandQueueArgs request = {info.fieldClass, info.fieldClass, info.coreClasses,
                                                        info.depth + 1, info.signature};
    BuildSerializationCommandQueueFor<T>(request, nested, false);
    if (nested.depthLimitReported)
        builder.depthLimitReported = true;
    if (info.signature.flag != 0 && nested.commands.empty())
        return;
    SerializationCommand command = {};
    command.function = &Transfer_ManagedObject<T, false>;
    command.arguments.staticInfo = MakeStaticTransferFieldInfo(info);
    command.arguments.nestedCommandCount = (uint32_t)nested.commands.size();
    builder.Add(command);
    builder.Add(nested.commands);
}

template<class T>
void EmitSerializationCommandsForLinearCollectionOfManagedOjbectsField(const TransferArrayField_Info& info,
                                                                       SerializationCommand& command,
                                                                       SerializationCommandQueueBuilder& builder)
{
    if (scripting_class_is_enum(info.elementClass) || !CanTransferTypeAsNestedObject(info.elementClass))
        return;
    SerializationCommandQueueBuilder nested(false);
    const BuildSerializationCommandQueueArgs request = {info.elementClass, info.elementClass, info.coreClasses,
                                                        info.depth, info.signature};
    BuildSerializationCommandQueueFor<T>(request, nested, false);
    if (info.signature.flag != 0 && nested.commands.empty())
        return;
    command.arguments.elementTransferFunction = &Transfer_ManagedObject<T, true>;
    command.arguments.nestedCommandCount = (uint32_t)nested.commands.size();
    command.arguments.elementClassName = scripting_class_get_name(info.elementClass);
    builder.Add(command);
    builder.Add(nested.commands);
}

template<class T>
void EmitSerializationCommandsForLinearCollectionField(const TransferField_Info& info,
                                                       SerializationCommandQueueBuilder& builder)
{
    LinearCollectionField collection(GeneralMonoObject::Managed(nullptr, nullptr), info.field);
    if (!collection.IsValid() || collection.GetElementClass() == nullptr)
        return;
    TransferArrayField_Info arrayInfo;
    static_cast<TransferField_Info&>(arrayInfo) = info;
    arrayInfo.elementClass = collection.GetElementClass();
    arrayInfo.elementTypeCode = scripting_type_get_type(scripting_class_get_type(arrayInfo.elementClass));
    arrayInfo.depth = info.depth + 1;
    SerializationCommand command = {};
    command.function = &TransferField_LinearCollection<T>;
    command.arguments.staticInfo = MakeStaticTransferFieldInfo(info);
    command.arguments.staticInfo.elementClass = arrayInfo.elementClass;
    command.arguments.staticInfo.elementTypeCode = arrayInfo.elementTypeCode;
    bool canReferenceObjects = false;
    SerializationCommandFunction function = Helper<T, TransferArrayField_Info, true>::SerializationFunctionFor(
        arrayInfo, command.arguments.staticInfo, &canReferenceObjects);
    if (function != nullptr)
    {
        if (info.signature.flag != 0 && !canReferenceObjects)
            return;
        command.arguments.elementTransferFunction = function;
        builder.Add(command);
        return;
    }
    if (arrayInfo.elementTypeCode == kScriptingTypeValueType || arrayInfo.elementTypeCode == kScriptingTypeClass)
        EmitSerializationCommandsForLinearCollectionOfManagedOjbectsField<T>(arrayInfo, command, builder);
}

template<class T>
void EmitSerializationCommandsForField(const TransferField_Info& info, SerializationCommandQueueBuilder& builder)
{
    if (IsLinearCollection(info.fieldClass))
    {
        EmitSerializationCommandsForLinearCollectionField<T>(info, builder);
        return;
    }
    SerializationCommand command = {};
    command.arguments.staticInfo = MakeStaticTransferFieldInfo(info);
    bool canReferenceObjects = false;
    SerializationCommandFunction function = Helper<T, TransferField_Info, false>::SerializationFunctionFor(
        info, command.arguments.staticInfo, &canReferenceObjects);
    if (function != nullptr)
    {
        if (info.signature.flag != 0 && !canReferenceObjects)
            return;
        command.function = function;
        builder.Add(command);
        return;
    }
    if (info.fieldTypeCode == kScriptingTypeValueType || info.fieldTypeCode == kScriptingTypeClass)
        EmitSerializationCommandsForManagedObjectField<T>(info, builder);
}

template<class T>
void EmitSerializationCallback(MonoClass* klass, bool beforeSerialize, SerializationCommandQueueBuilder& builder,
                               const CoreScriptingClasses& core)
{
    const ScriptingMethodMono& interfaceMethod = beforeSerialize ? core.iSerializationCallbackReceiver_OnBeforeSerialize
                                                                 : core.iSerializationCallbackReceiver_OnAfterDeserialize;
    const ScriptingMethodMono method = ResolveSerializationCallback(klass, interfaceMethod, core);
    if (method.IsNull())
        return;
    SerializationCommand command = {};
    command.function = &InvokeMethod<T>;
    command.arguments.method = method;
    command.arguments.methodFlag = method.isInstance ? 1 : 0;
    command.arguments.beforeSerialize = beforeSerialize;
    command.arguments.afterDeserialize = !beforeSerialize;
    builder.Add(command);
}

/// Whether the walk over base classes stops at this class.
bool IsSerializationBaseClassWalkEnd(MonoClass* parent, const CoreScriptingClasses& core);

template<class T>
void BuildSerializationCommandQueueFor(const BuildSerializationCommandQueueArgs& request,
                                       SerializationCommandQueueBuilder& builder, bool isBaseClass)
{
    const CoreScriptingClasses& core = *request.coreClasses;
    if (!isBaseClass)
        EmitSerializationCallback<T>(request.klass, true, builder, core);
    MonoClass* parent = scripting_class_get_parent(request.klass);
    if (!IsSerializationBaseClassWalkEnd(parent, core))
    {
        BuildSerializationCommandQueueArgs parentRequest = request;
        parentRequest.klass = parent;
        BuildSerializationCommandQueueFor<T>(parentRequest, builder, true);
    }
    std::vector<MonoClassField*> fields;
    scripting_class_get_fields(request.klass, fields);
    for (MonoClassField* field : fields)
    {
        TransferField_Info info;
        if (InitializeTransferFieldFromScriptingField(info, field, request.klass, request, builder))
            EmitSerializationCommandsForField<T>(info, builder);
    }
    if (!isBaseClass)
        EmitSerializationCallback<T>(request.klass, false, builder, core);
}

/// Builds the queue of the kind for the class into the record (the flag carried in and out).
template<class T>
void AddSerializationCacheEntryFor(MonoClass* klass, CachedSerializationData& data, bool& depthLimitReported)
{
    SerializationCommandQueueBuilder builder(depthLimitReported);
    const BuildSerializationCommandQueueArgs request = {klass, klass, &GetCoreScriptingClasses(), 0,
                                                        ScriptTransferKind<T>::kSignature};
    BuildSerializationCommandQueueFor<T>(request, builder, false);
    AddSerializationCacheEntry(data, request.signature, builder);
    if (builder.depthLimitReported)
        depthLimitReported = true;
}

/// The cache builder of a kind: adds the kind's queue for the class to its record.
template<class T>
void WriteQueueForTransferFunctionIntoCache2(MonoClass* klass, CachedSerializationData& data, bool& depthLimitReported)
{
    AddSerializationCacheEntryFor<T>(klass, data, depthLimitReported);
}
