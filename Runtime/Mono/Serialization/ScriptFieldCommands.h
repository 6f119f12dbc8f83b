#pragma once

// The running templates of the commands of single fields and collections of
// them, per transfer kind: the serialization callbacks, the built-in value
// types, strings, references to engine objects and native value classes.

#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Serialization/ScriptFieldValues.h"
#include "Runtime/Mono/Serialization/SerializationFieldSelection.h"
#include "Runtime/Mono/Serialization/ScriptTransferKinds.h"
#include "Runtime/Serialize/TransferFunctions/AABBTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BitFieldTransfer.h"
#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedElementSize.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Serialize/Json/JSONSerializeMath.h"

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
