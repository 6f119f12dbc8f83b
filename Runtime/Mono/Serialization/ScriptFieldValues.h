#pragma once

// The values of script fields as the kinds transfer them: the engine's value
// types and colours, references to engine objects (MonoPPtr), a collection's
// type-tree node, the look-up of a field by name, strings, and the wrappers of
// native value classes with their after-load callbacks.

#include <string>

#include "Runtime/Math/Color.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Serialization/ScriptTransferKinds.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"
#include "Runtime/Serialize/Json/JSONSerializePPtr.h"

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

/// The type tree of a field the kinds transfer as one value: its node, or for
/// a collection the "vector" node with one element.
template<bool IsArray, class V>
void DescribeScriptField(ProxyTransfer& transfer, const StaticTransferFieldInfo& field, V& value)
{
    if constexpr (!IsArray)
        transfer.Transfer(value, field.fieldName, field.metaFlags);
    else
        DescribeScriptCollection(transfer, field.fieldName, "vector", field.metaFlags, false,
                                 [&] { transfer.Transfer(value, "data"); });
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

/// A managed string of the text up to its first NUL; the empty string when the runtime makes none.
MonoString* ScriptingStringFromUTF8(const OrvelStr& text);
/// The string as UTF-8; empty for null.
OrvelStr UTF8FromScriptingString(MonoString* string);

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
