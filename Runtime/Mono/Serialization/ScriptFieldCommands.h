/*
 * Moves one script field, or one array field, between a managed object and the transfer the
 * command was instantiated for. Each template picks its branch at compile time from the transfer
 * type: kinds that move collections whole go through TransferScriptCollection, ProxyTransfer only
 * has the field's shape described, and the others work on the field where it lies. A single field
 * is found from the instance plus the static field offset, while an array comes in the derived
 * command info. References, strings and native classes pass through a temporary native value,
 * which a reading command converts and stores back afterwards.
 */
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
#include "Runtime/Mono/Serialization/ScriptCollections.h"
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
    // The condition differs by kind. Streamed and by-name transfers need the matching flag to be
    // set, while the JSON kinds only need the opposite flag to be clear, so a method with neither
    // flag runs in both JSON directions and in no streamed one. Remapping runs the before
    // callback, and the after callback only if the transfer reads back. For ProxyTransfer invoke
    // stays false, as describing a type calls no script code.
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
    // Without instance data the call has no target, so even a callback that is due is skipped.
    if (!invoke || info.instance.data == nullptr)
        return;
    // A struct's method takes the unboxed value as its target.
    ScriptingInvocationNoArgs invocation(static_cast<MonoObject*>(info.instance.data), arguments.method);
    invocation.Invoke();
}

// The shared body of the two built-in commands below. Align counts only for single values, in the
// streamed kinds and in ProxyTransfer; arrays ignore it and go by sizeof(V). RemapPPtrTransfer
// ends in the empty last branch, since there is no reference to visit in these values.
template<class V, class T, bool IsArray, bool Align>
void TransferBuiltinValue(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (IsArray && IsScriptCollectionTransfer<T>())
    {
        // The count and the elements come first, the padding after them. Writer and reader share
        // this code, so both pad under the same condition; if they differed, the next field would
        // be read from a shifted position.
        TransferScriptCollection<ScriptBuiltinElements<V>, T>(arguments, info);
        // The field node aligns after every element type of 1 or 2 bytes.
        if constexpr (IsStreamedScriptTransfer<T>() && sizeof(V) <= 2)
            info.GetTransfer<T>().Align();
    }
    else if constexpr (IsJSONScriptTransfer<T>())
    {
        // Text has no alignment: both templates do the same.
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        // The reference is bound to the managed field's own bytes, so a JSON read assigns in place
        // and no store step follows.
        V& value = *reinterpret_cast<V*>(info.instance.FieldAddress(field.fieldOffset));
        info.GetTransfer<T>().Transfer(value, field.fieldName, field.metaFlags);
    }
    else if constexpr (std::is_same<T, ProxyTransfer>::value)
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!IsArray)
        {
            V unused = V();
            // A type can be described without an object. A default V then takes the field's place,
            // so that no address is worked out from a null instance.
            V& value = info.instance.data != nullptr
                           ? *reinterpret_cast<V*>(info.instance.FieldAddress(field.fieldOffset))
                           : unused;
            TransferScriptValue(value, field.fieldName, field.metaFlags, transfer);
            // Matches the padding of the streamed branch below; the described layout and the
            // written bytes must agree on it.
            if constexpr (Align)
                transfer.Align();
        }
        else
        {
            // Byte and boolean arrays align their "Array" too; the field node
            // aligns after every element type of 1 or 2 bytes.
            constexpr bool kAlignArray = std::is_same<V, unsigned char>::value;
            // One default element describes the whole collection, so neither the managed array nor
            // its count matters here. With V as unsigned char both the inner array and the field
            // node align, with a 2-byte V only the field node does, and with a 4-byte V neither
            // does.
            DescribeScriptCollection(transfer, field.fieldName, "vector", field.metaFlags, kAlignArray, [&] {
                V element = V();
                TransferScriptValue(element, "data", kNoTransferFlags, transfer);
            });
            if constexpr (sizeof(V) <= 2)
                transfer.Align();
        }
    }
    else if constexpr (std::is_same<T, SafeBinaryRead>::value || IsStreamedScriptTransfer<T>())
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        V& value = *reinterpret_cast<V*>(info.instance.FieldAddress(field.fieldOffset));
        TransferScriptValue(value, field.fieldName, field.metaFlags, transfer);
        // SafeBinaryRead is left out because it finds fields by name and does not depend on the
        // padding between them.
        if constexpr (Align && IsStreamedScriptTransfer<T>())
            transfer.Align();
    }
    else
    {
        (void)arguments;
        (void)info;
    }
}

// The variant without padding after a single value. For arrays it does the same as
// Transfer_Builtin_Align, because the array branches never look at Align.
template<class V, class T, bool IsArray>
void Transfer_Builtin(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    TransferBuiltinValue<V, T, IsArray, false>(arguments, info);
}

// The variant that pads after a single value. A field's type description and its streamed data
// must use the same variant, or the two layouts drift apart.
template<class V, class T, bool IsArray>
void Transfer_Builtin_Align(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    TransferBuiltinValue<V, T, IsArray, true>(arguments, info);
}

// The managed string is converted to and from a temporary UTF-8 string, so the transfer never
// works on managed memory. A remapping transfer does nothing here, as text holds no object
// references.
template<class T, bool IsArray>
void Transfer_String(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (IsArray && IsScriptCollectionTransfer<T>())
    {
        TransferScriptCollection<ScriptStringElements, T>(arguments, info);
    }
    else if constexpr (IsJSONScriptTransfer<T>() || IsStreamedScriptTransfer<T>())
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        char* address = info.instance.FieldAddress(field.fieldOffset);
        OrvelStr text;
        // Only the writing kinds load the managed string; a reader starts from empty text.
        if constexpr (IsJSONScriptWrite<T>() || IsStreamedScriptWrite<T>())
            text = UTF8FromScriptingString(reinterpret_cast<MonoString*>(LoadScriptingObjectReference(address)));
        transfer.Transfer(text, field.fieldName, field.metaFlags);
        if constexpr (IsJSONScriptRead<T>() || IsStreamedScriptRead<T>())
        {
            // When the JSON text lacks the field, the managed reference must stay as it is.
            // Storing without this check would replace the present string with an empty one.
            if (ScriptValueWasRead(transfer))
                StoreScriptingObjectReference(address, ScriptingStringFromUTF8(text));
        }
    }
    else if constexpr (std::is_same<T, ProxyTransfer>::value)
    {
        OrvelStr text;
        // The empty local string only supplies the type to describe, so no instance is needed.
        DescribeScriptField<IsArray>(info.GetTransfer<T>(), arguments.staticInfo, text);
    }
    else if constexpr (std::is_same<T, SafeBinaryRead>::value)
    {
        // Another stored type makes the string empty.
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        OrvelStr text;
        const int found = ReadScriptFieldByName(transfer, field.fieldName, "string", false,
                                                [&] { SerializeTraits<OrvelStr>::Transfer(text, transfer); });
        // Only a field that is not stored at all keeps its managed string. If a number is stored
        // under the same name, text is still empty at this point and the empty string is assigned.
        if (found != SafeBinaryRead::kNotFound)
            StoreScriptingObjectReference(info.instance.FieldAddress(field.fieldOffset), ScriptingStringFromUTF8(text));
    }
    else
    {
        (void)arguments;
        (void)info;
    }
}

// References travel as instance IDs, not as pointers. The wrapper gives its ID, the transfer moves
// or changes it, and TransferPPtrToMonoObject turns the result back into a wrapper, using the
// field's element class.
template<class T, bool IsArray>
void Transfer_OrvelEngineObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (IsArray && IsScriptCollectionTransfer<T>())
    {
        TransferScriptCollection<ScriptReferenceElements, T>(arguments, info);
    }
    else if constexpr (IsJSONScriptTransfer<T>())
    {
        // Instance IDs, written in the reference form; read ones are resolved
        // to the live object's wrapper, or null.
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        char* address = info.instance.FieldAddress(field.fieldOffset);
        std::string typeName;
        // The reference keeps a pointer to typeName, so the string has to live until the transfer
        // is over. The ID starts at 0 and is replaced before a write.
        MonoPPtr reference = {0, &typeName, field.elementClass};
        if constexpr (IsJSONScriptWrite<T>())
        {
            reference.instanceID = Scripting::GetInstanceIDFromScriptingWrapper(LoadScriptingObjectReference(address));
            transfer.Transfer(reference, field.fieldName, field.metaFlags);
        }
        else
        {
            transfer.Transfer(reference, field.fieldName, field.metaFlags);
            // Without this check a property missing from the text would overwrite the field with
            // the result of resolving the initial ID 0. It has to follow its own Transfer
            // directly, because it reports on the last property only.
            if (transfer.DidReadLastProperty())
                StoreScriptingObjectReference(address, TransferPPtrToMonoObject(reference.instanceID,
                                                                                field.elementClass, nullptr,
                                                                                transfer.GetFlags()));
        }
    }
    else if constexpr (std::is_same<T, ProxyTransfer>::value)
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        // The description is made from the element class alone, so it works without an instance
        // and without a referenced object.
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
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        const std::pair<bool, MonoObject*> read =
            ReadScriptReferenceByName(info.GetTransfer<T>(), field.fieldName, field.elementClass);
        // The flag decides, not the pointer: read.second is null both for a field that is not
        // stored and for a stored null reference. Testing the pointer would keep the old object
        // where null was stored.
        if (read.first)
            StoreScriptingObjectReference(info.instance.FieldAddress(field.fieldOffset), read.second);
    }
    else if constexpr (std::is_same<T, RemapPPtrTransfer>::value)
    {
        // Visited with the field's meta flags; the field (or element) then
        // holds the object of the resulting reference in every case.
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        // This check comes before the array branch as well, so a collection is not visited either
        // when there is no instance.
        if (info.instance.data == nullptr)
            return;
        // One visit, for a field or for one element. If the wrapper has ID 12 and the transfer
        // changes it to 40, the caller stores the wrapper of object 40, or null when there is no
        // live one. Elements are passed with the array field's own name and flags.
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
            // The elements are replaced in the existing array, whose length stays the same; a
            // count of zero or less visits nothing.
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
        char* address = info.instance.FieldAddress(field.fieldOffset);
        PPtr<Object> reference;
        if constexpr (IsStreamedScriptWrite<T>())
            reference.SetInstanceID(Scripting::GetInstanceIDFromScriptingWrapper(LoadScriptingObjectReference(address)));
        transfer.Transfer(reference, field.fieldName, field.metaFlags);
        // There is no was-read check as in the JSON branch: the result is stored every time, so a
        // reference that resolves to null clears the field.
        if constexpr (IsStreamedScriptRead<T>())
            StoreScriptingObjectReference(address, TransferPPtrToMonoObject(reference.GetInstanceID(),
                                                                            field.elementClass, nullptr,
                                                                            transfer.GetFlags()));
    }
    else
    {
        (void)arguments;
        (void)info;
    }
}

/// A native value read for a wrapper field: into the field's wrapper, made and
/// stored first when the field is null, then the class's callback.
template<class Converter, class V>
void StoreScriptNativeValue(char* address, const StaticTransferFieldInfo& field, const V& native)
{
    MonoObject* wrapper = LoadScriptingObjectReference(address);
    // An existing wrapper is filled in place and not replaced, so other script references to the
    // same object see the new value too.
    if (wrapper == nullptr)
    {
        wrapper = NewConstructedScriptingObject(field.elementClass);
        StoreScriptingObjectReference(address, wrapper);
    }
    Converter::NativeToScripting(native, wrapper);
    // Runs last, so that the class's callback sees the wrapper with its new value.
    ClassSpecificAfterDeserializeCallback<Converter>::Invoke(wrapper);
}

/// A wrapper field's native value to write: a null field is written as a new
/// wrapper's value, and the field stays null.
template<class Converter, class V>
void LoadScriptNativeValue(const char* address, const StaticTransferFieldInfo& field, V& native)
{
    MonoObject* wrapper = LoadScriptingObjectReference(address);
    // Null is therefore not kept across a write and a read: the new wrapper's value is what gets
    // written, and reading it back gives the field a wrapper.
    if (wrapper == nullptr)
        wrapper = NewConstructedScriptingObject(field.elementClass);
    Converter::ScriptingToNative(wrapper, &native);
}

// A temporary V stands between the wrapper and the transfer, with Converter copying in both
// directions. The template parameters start with T and then V, the reverse of the built-in
// commands, which matters when an instantiation is spelled out.
template<class T, class V, bool IsArray>
void Transfer_SimpleNativeClass(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    typedef Converter_SimpleNativeClass<V> Converter;
    if constexpr (IsArray && IsScriptCollectionTransfer<T>())
    {
        TransferScriptCollection<ScriptNativeClassElements<V>, T>(arguments, info);
    }
    else if constexpr (IsJSONScriptTransfer<T>() || IsStreamedScriptTransfer<T>())
    {
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        char* address = info.instance.FieldAddress(field.fieldOffset);
        V native;
        if constexpr (IsJSONScriptWrite<T>() || IsStreamedScriptWrite<T>())
        {
            LoadScriptNativeValue<Converter>(address, field, native);
            transfer.Transfer(native, field.fieldName, field.metaFlags);
        }
        else
        {
            // The native value starts as a default V and is not loaded from the wrapper. Whatever
            // the transfer leaves unset thus reaches the object as V's default, not as its earlier
            // value.
            transfer.Transfer(native, field.fieldName, field.metaFlags);
            if (ScriptValueWasRead(transfer))
                StoreScriptNativeValue<Converter>(address, field, native);
        }
    }
    else if constexpr (std::is_same<T, ProxyTransfer>::value)
    {
        V native;
        // A default V is enough to describe the class, so neither a wrapper nor an instance is
        // touched.
        DescribeScriptField<IsArray>(info.GetTransfer<T>(), arguments.staticInfo, native);
    }
    else if constexpr (std::is_same<T, SafeBinaryRead>::value)
    {
        // Found by name: always replaced, missing children keeping defaults.
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        V native;
        const int found = ReadScriptFieldByName(transfer, field.fieldName, SerializeTraits<V>::GetTypeString(), true,
                                                [&] { SerializeTraits<V>::Transfer(native, transfer); });
        // If the field is not stored, no wrapper is made and no callback runs, so a null field
        // stays null.
        if (found != SafeBinaryRead::kNotFound)
            StoreScriptNativeValue<Converter>(info.instance.FieldAddress(field.fieldOffset), field, native);
    }
    else if constexpr (std::is_same<T, RemapPPtrTransfer>::value)
    {
        // To native, visit its references, back, then the class's callback.
        T& transfer = info.GetTransfer<T>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if (info.instance.data == nullptr)
            return;
        // The native value is a copy, so changed references reach the script object only through
        // NativeToScripting. The callback must come after that step, or it would see the old
        // state.
        auto remap = [&](MonoObject* wrapper) {
            V native;
            Converter::ScriptingToNative(wrapper, &native);
            transfer.Transfer(native, field.fieldName, field.metaFlags);
            Converter::NativeToScripting(native, wrapper);
            ClassSpecificAfterDeserializeCallback<Converter>::Invoke(wrapper);
        };
        if constexpr (!IsArray)
        {
            // A null wrapper has no references to visit and stays null; unlike in writing, no new
            // one is made for it.
            MonoObject* wrapper = LoadScriptingObjectReference(info.instance.FieldAddress(field.fieldOffset));
            if (wrapper != nullptr)
                remap(wrapper);
        }
        else
        {
            // Wrappers are changed in place, so the array slots are not assigned again as they are
            // for engine object references. Null elements are skipped.
            ArrayInfo& array = static_cast<ArrayRuntimeSerializationCommandInfo&>(info).arrayInfo;
            for (int32_t i = 0; i < array.count; ++i)
            {
                MonoObject* wrapper = *Scripting::GetScriptingArrayObjectElementImpl(array.array, i);
                if (wrapper != nullptr)
                    remap(wrapper);
            }
        }
    }
    else
    {
        (void)arguments;
        (void)info;
    }
}

// Maps a run-time kind to a compile-time instantiation. The unnamed list parameter is there only
// so that T... can be deduced from it. The fold goes through the kinds in order and keeps the
// earlier result unless the current one matches: in a list of three with the second one requested,
// command is null, then the second's function, and stays so.
template<class V, class... T>
SerializationCommandFunction SimpleNativeClassCommandOfKind(TransferRequestKind kind, bool isArray,
                                                            ScriptTransferKindList<T...>)
{
    // Stays null when no listed kind matches, which tells the caller that there is no command.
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
    // The kinds come from ScriptTransferKinds, so a kind added to that list is covered here
    // without a change, provided Transfer_SimpleNativeClass compiles for it.
    return SimpleNativeClassCommandOfKind<V>(kind, isArray, ScriptTransferKinds());
}
