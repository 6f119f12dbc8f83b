#pragma once

// Collections of script fields (arrays and lists of values, strings, engine
// object references and native value classes) as the kinds that move them
// whole move them: through a temporary native vector of their elements, which
// the kind transfers as one value (JSON), looks up by name (the safe read) or
// streams element by element after their count. Writing fills the vector from
// the managed array. Reading fills the vector, then stores it back: the managed
// array sized to the elements read (a new array when the count differs), each
// element converted into it (a missing wrapper made first), then the elements'
// after-load callbacks, once all are in place, in index order. The element
// types below say how one element travels; the loop is written once, here.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Serialization/ScriptFieldValues.h"
#include "Runtime/Mono/Serialization/ScriptTransferKinds.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedElementSize.h"

/// The kinds that move a collection whole through a native vector; the type
/// tree's and the remapping kinds visit its elements where they are.
template<class T>
constexpr bool IsScriptCollectionTransfer()
{
    return IsJSONScriptTransfer<T>() || IsStreamedScriptTransfer<T>() || std::is_same<T, SafeBinaryRead>::value;
}

/// What every element type shares: a streamed element is transferred as
/// "data", a collection found by name is a "vector" node, the managed array
/// holds references, and nothing runs after an element is stored.
struct ScriptCollectionElements
{
    /// Copied between the managed array and the vector as bytes (values).
    static constexpr bool kBytewise = false;
    static constexpr size_t kManagedElementSize = sizeof(void*);

    template<class Buffer, class T>
    static void TransferStreamed(Buffer& buffer, T& transfer)
    {
        for (auto& element : buffer)
            transfer.Transfer(element, "data");
    }
    /// The lookup's result (SafeBinaryRead::kNotFound: the field is not stored).
    template<class Buffer>
    static int ReadByName(SafeBinaryRead& transfer, const StaticTransferFieldInfo& field, Buffer& buffer)
    {
        return ReadScriptFieldByName(transfer, field.fieldName, "vector", true,
                                     [&] { transfer.TransferSTLStyleArray(buffer); });
    }
    static void AfterStore(MonoArray*, int32_t) {}
};

/// The engine's value types and numbers: copied as bytes, and streamed as one
/// block where their bytes are their stored form (not swapped, no matrix).
template<class V>
struct ScriptBuiltinElements : ScriptCollectionElements
{
    /// The readers by name keep colours in their stored form (same layout).
    template<class T>
    using Native = typename std::conditional<std::is_same<T, SafeBinaryRead>::value,
                                             typename SafeScriptElement<V>::type, V>::type;
    static_assert(sizeof(typename SafeScriptElement<V>::type) == sizeof(V),
                  "stored and managed elements have one layout");
    static constexpr bool kBytewise = true;
    static constexpr size_t kManagedElementSize = sizeof(V);

    template<class T>
    static size_t MinimumStreamedSize(T&)
    {
        return sizeof(V);
    }
    template<class Buffer, class T>
    static void TransferStreamed(Buffer& buffer, T& transfer)
    {
        constexpr bool kBlock = !std::is_same<V, Matrix4x4f>::value && !T::IsSwapping();
        if constexpr (kBlock && IsStreamedScriptWrite<T>())
        {
            if (!buffer.empty())
                transfer.GetCachedWriter().Write(buffer.data(), buffer.size() * sizeof(V));
        }
        else if constexpr (kBlock)
        {
            transfer.ReadDirect(buffer.data(), (int)(buffer.size() * sizeof(V)));
        }
        else
        {
            for (V& element : buffer)
                TransferScriptValue(element, "data", kNoTransferFlags, transfer);
        }
    }
    /// A stored field that is no array leaves an empty one.
    template<class Buffer>
    static int ReadByName(SafeBinaryRead& transfer, const StaticTransferFieldInfo& field, Buffer& buffer)
    {
        return ReadScriptFieldByName(transfer, field.fieldName, "vector", true, [&] {
            const bool isArray = transfer.GetCurrentStackInfo().type.GetNode().m_IsArray != 0 ||
                                 !transfer.GetCurrentStackInfo().type.Children().IsNull();
            if (isArray)
                transfer.TransferSTLStyleArray(buffer);
        });
    }
};

/// Strings: UTF-8 in the vector, managed strings in the array.
struct ScriptStringElements : ScriptCollectionElements
{
    template<class T>
    using Native = OrvelStr;

    template<class T>
    static size_t MinimumStreamedSize(T&)
    {
        return 4; // the length
    }
    static void Load(MonoArray* array, int32_t index, const StaticTransferFieldInfo&, OrvelStr& text)
    {
        text = UTF8FromScriptingString(reinterpret_cast<MonoString*>(*Scripting::GetScriptingArrayObjectElementImpl(array, index)));
    }
    template<class T>
    static void Store(MonoArray* array, int32_t index, const OrvelStr& text, const StaticTransferFieldInfo&, T&)
    {
        Scripting::SetScriptingArrayStringElementImpl(array, index, ScriptingStringFromUTF8(text));
    }
};

/// A reference stored by name (type "PPtr<$>", matched by name alone): the
/// wrapper of its object, null for a reference without readable children;
/// first false when the field is not stored.
inline std::pair<bool, MonoObject*> ReadScriptReferenceByName(SafeBinaryRead& transfer, const char* name,
                                                              MonoClass* referencedClass)
{
    int instanceID = 0;
    const int found = ReadScriptFieldByName(transfer, name, "PPtr<$>", true,
                                            [&] { TransferPPtrInstanceID(instanceID, transfer); });
    if (found == SafeBinaryRead::kNotFound)
        return std::make_pair(false, (MonoObject*)nullptr);
    return std::make_pair(true, TransferPPtrToMonoObject(instanceID, referencedClass, nullptr, transfer.GetFlags()));
}

/// References to engine objects: instance IDs in the vector (the JSON kinds'
/// reference form, a stream's file and path IDs), resolved to the live
/// object's wrapper, or null, when stored; the readers by name resolve each as
/// they read it.
struct ScriptReferenceElements : ScriptCollectionElements
{
    template<class T>
    using Native = typename std::conditional<
        IsJSONScriptTransfer<T>(), MonoPPtr,
        typename std::conditional<std::is_same<T, SafeBinaryRead>::value, MonoObject*, PPtr<Object> >::type>::type;

    template<class T>
    static size_t MinimumStreamedSize(T&)
    {
        return 12; // file and path IDs
    }
    /// The elements the JSON reader makes have no name buffer: "PPtr<$>".
    static void Load(MonoArray* array, int32_t index, const StaticTransferFieldInfo& field, MonoPPtr& reference)
    {
        reference = MonoPPtr{Scripting::GetInstanceIDFromScriptingWrapper(
                                 *Scripting::GetScriptingArrayObjectElementImpl(array, index)),
                             nullptr, field.elementClass};
    }
    static void Load(MonoArray* array, int32_t index, const StaticTransferFieldInfo&, PPtr<Object>& reference)
    {
        reference.SetInstanceID(
            Scripting::GetInstanceIDFromScriptingWrapper(*Scripting::GetScriptingArrayObjectElementImpl(array, index)));
    }
    template<class Native, class T>
    static void Store(MonoArray* array, int32_t index, const Native& element, const StaticTransferFieldInfo& field,
                      T& transfer)
    {
        MonoObject* object;
        if constexpr (std::is_same<Native, MonoObject*>::value)
            object = element;
        else if constexpr (std::is_same<Native, MonoPPtr>::value)
            object = TransferPPtrToMonoObject(element.instanceID, field.elementClass, nullptr, transfer.GetFlags());
        else
            object = TransferPPtrToMonoObject(element.GetInstanceID(), field.elementClass, nullptr, transfer.GetFlags());
        Scripting::SetScriptingArrayObjectElementImpl(array, index, object);
    }
    template<class Buffer>
    static int ReadByName(SafeBinaryRead& transfer, const StaticTransferFieldInfo& field, Buffer& objects)
    {
        return ReadScriptFieldByName(transfer, field.fieldName, "vector", true, [&] {
            const int count = BeginScriptArrayByName(transfer);
            if (count < 0)
                return;
            for (int i = 0; i < count; ++i)
                objects.push_back(ReadScriptReferenceByName(transfer, "data", field.elementClass).second);
            transfer.EndArrayTransfer();
        });
    }
};

/// Native value classes (curves, gradients, the modules' classes): their
/// native values in the vector; a stored element fills its wrapper, made when
/// the array holds none, and the class's callback follows.
template<class V>
struct ScriptNativeClassElements : ScriptCollectionElements
{
    typedef Converter_SimpleNativeClass<V> Converter;
    template<class T>
    using Native = V;

    template<class T>
    static size_t MinimumStreamedSize(T& transfer)
    {
        return GetMinimumStreamedElementSize<V>(transfer.GetFlags());
    }
    static void Load(MonoArray* array, int32_t index, const StaticTransferFieldInfo&, V& native)
    {
        MonoObject* element = *Scripting::GetScriptingArrayObjectElementImpl(array, index);
        Converter::ScriptingToNative(element, &native);
    }
    template<class T>
    static void Store(MonoArray* array, int32_t index, const V& native, const StaticTransferFieldInfo& field, T&)
    {
        MonoObject* element = *Scripting::GetScriptingArrayObjectElementImpl(array, index);
        if (element == nullptr)
        {
            element = NewConstructedScriptingObject(field.elementClass);
            Scripting::SetScriptingArrayObjectElementImpl(array, index, element);
        }
        Converter::NativeToScripting(native, element);
    }
    static void AfterStore(MonoArray* array, int32_t index)
    {
        ClassSpecificAfterDeserializeCallback<Converter>::Invoke(*Scripting::GetScriptingArrayObjectElementImpl(array, index));
    }
};

/// The vector from the managed array's elements (none for a negative count).
template<class Elements, class Buffer>
void LoadScriptCollection(const ArrayInfo& array, const StaticTransferFieldInfo& field, Buffer& buffer)
{
    const int32_t count = array.count < 0 ? 0 : array.count;
    resize_trimmed(buffer, (uint32_t)count);
    if constexpr (Elements::kBytewise)
    {
        if (count > 0)
            std::memcpy(buffer.data(), scripting_array_element_ptr(array.array, 0, Elements::kManagedElementSize),
                        (size_t)count * Elements::kManagedElementSize);
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
            Elements::Load(array.array, i, field, buffer[i]);
    }
}

/// The vector back into the managed array: sized to the vector (a new array
/// when the count differs), each element converted in index order, then the
/// elements' callbacks.
template<class Elements, class Buffer, class T>
void StoreScriptCollection(ArrayInfo& array, const StaticTransferFieldInfo& field, const Buffer& buffer, T& transfer)
{
    const int32_t count = (int32_t)buffer.size();
    if (array.count != count)
    {
        array.array = scripting_array_new(field.elementClass, Elements::kManagedElementSize, (uint32_t)count);
        array.count = count;
    }
    if constexpr (Elements::kBytewise)
    {
        if (count > 0)
            std::memcpy(scripting_array_element_ptr(array.array, 0, Elements::kManagedElementSize), buffer.data(),
                        (size_t)count * Elements::kManagedElementSize);
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
            Elements::Store(array.array, i, buffer[i], field, transfer);
        for (int32_t i = 0; i < count; ++i)
            Elements::AfterStore(array.array, i);
    }
}

/// A collection field's command for a kind that moves it whole
/// (IsScriptCollectionTransfer): written from the managed array, or read and
/// stored back into it; a field the JSON reader or the reader by name does not
/// find leaves the array as it was.
template<class Elements, class T>
void TransferScriptCollection(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    static_assert(IsScriptCollectionTransfer<T>(), "the type tree and remapping visit elements in place");
    T& transfer = info.GetTransfer<T>();
    const StaticTransferFieldInfo& field = arguments.staticInfo;
    ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
    ScriptTempVector<typename Elements::template Native<T> > buffer;
    if constexpr (IsJSONScriptWrite<T>())
    {
        LoadScriptCollection<Elements>(array, field, buffer);
        transfer.Transfer(buffer, field.fieldName, field.metaFlags);
    }
    else if constexpr (IsStreamedScriptWrite<T>())
    {
        LoadScriptCollection<Elements>(array, field, buffer);
        int32_t count = (int32_t)buffer.size();
        transfer.TransferBasicData(count);
        Elements::TransferStreamed(buffer, transfer);
    }
    else
    {
        if constexpr (IsJSONScriptRead<T>())
        {
            transfer.Transfer(buffer, field.fieldName, field.metaFlags);
            if (!ScriptValueWasRead(transfer))
                return;
        }
        else if constexpr (std::is_same<T, SafeBinaryRead>::value)
        {
            if (Elements::ReadByName(transfer, field, buffer) == SafeBinaryRead::kNotFound)
                return;
        }
        else
        {
            const int32_t count = transfer.ReadCheckedCount(Elements::MinimumStreamedSize(transfer));
            resize_trimmed(buffer, (uint32_t)count);
            Elements::TransferStreamed(buffer, transfer);
        }
        StoreScriptCollection<Elements>(array, field, buffer, transfer);
    }
}
