/*
 * Turns a script class into a flat list of commands, with one instantiation per transfer kind.
 * BuildSerializationCommandQueueFor walks the class and its bases and hands each accepted field to
 * EmitSerializationCommandsForField, which asks Helper for a command function. Nested objects, and
 * collections of them, have no such function: they recurse into BuildSerializationCommandQueueFor
 * with a builder of their own, whose commands are then placed directly behind the command that
 * owns them. The signature travels unchanged through the recursion, and a nonzero flag in it
 * leaves out fields whose command function cannot reference objects.
 */
#pragma once

// The emitters: the commands of a class's selected fields, the same for every
// transfer kind (the element types' command functions, nested objects and
// collections, the serialization callbacks), and the cache entry of a kind.

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/Serialization/NativeValueClassHooks.h"
#include "Runtime/Mono/Serialization/SerializationFieldSelection.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptObjectCommands.h"
#include "Runtime/Mono/Serialization/ScriptTransferKinds.h"

// Element types.

template<class T, class Info, bool IsArray>
struct Helper
{
    /// The command function for the field's type (or the collection's
    /// element type), or null; may add meta flags.
    static SerializationCommandFunction SerializationFunctionFor(const Info& info, StaticTransferFieldInfo& staticInfo,
                                                                 bool* canReferenceObjects)
    {
        // Info has to supply the element members only when IsArray is true: the branch not taken
        // is discarded at compile time, so TransferField_Info can do without them.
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
        // Type codes are tested before classes, so primitives and strings never reach the
        // comparisons below. Scalars narrower than four bytes take Transfer_Builtin_Align, the
        // wider ones Transfer_Builtin.
        switch (typeCode)
        {
        case kScriptingTypeBoolean:
            // A single JSON bool is true or false; collections carry bytes.
            if constexpr (IsJSONScriptTransfer<T>() && !IsArray)
                return &Transfer_Builtin_Align<bool, T, IsArray>;
            // Added to the flags the caller has already filled in; the JSON return above leaves
            // them untouched.
            staticInfo.metaFlags = (TransferMetaFlags)(staticInfo.metaFlags | 0x100);
            return &Transfer_Builtin_Align<unsigned char, T, IsArray>;
        case kScriptingTypeChar:
            // Char shares its command function with kScriptingTypeU2, so this flag has to be set
            // here to tell the two apart by their meta flags.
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
        // Past this point klass is not null, so a core class that is null can never match it by
        // accident.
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
        // Asked after the core classes and before enums and object references: a hook cannot
        // replace the command of a type listed above, but it can claim an enum or a subclass of
        // core.object. It may also set canReferenceObjects, which keeps its fields in queues whose
        // signature has the flag.
        if (gNativeValueClassHooks.commandFor != nullptr)
        {
            // The hook is a plain function pointer and cannot be instantiated per kind, so it
            // receives the kind as a value.
            const TransferRequestKind kind = (TransferRequestKind)ScriptTransferKind<T>::kSignature.kind;
            if (SerializationCommandFunction command =
                    gNativeValueClassHooks.commandFor(klass, core, kind, IsArray, canReferenceObjects))
                return command;
        }
        // An enum travels as its base type, and only int and byte are accepted. An enum based on
        // long, for example, logs the message and returns null, after which the caller adds no
        // command for it.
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
        // References to engine objects are split off here; any other class falls through to null
        // and is tried by the caller as a nested object.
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

// Must run before Helper::SerializationFunctionFor, which adds its meta flags to the result.
StaticTransferFieldInfo MakeStaticTransferFieldInfo(const TransferField_Info& info);
/// The callback of the class resolved on an instance made without its constructor; null when none.
ScriptingMethodMono ResolveSerializationCallback(MonoClass* klass, const ScriptingMethodMono& interfaceMethod,
                                                 const CoreScriptingClasses& core);

// Adds one command for the object followed by the commands of its class. The count covers all
// levels below: for an int and an inner object with one float, nested holds int, inner object
// (count 1) and float, so the outer count is 3.
template<class T>
void EmitSerializationCommandsForManagedObjectField(const TransferField_Info& info,
                                                    SerializationCommandQueueBuilder& builder)
{
    // Enums have to be turned away here: one with an unsupported base type got no function from
    // Helper, yet its value type code leads to this point.
    if (scripting_class_is_enum(info.fieldClass) || !CanTransferTypeAsNestedObject(info.fieldClass))
        return;
    // The nested builder starts with the parent's flag and hands it back below, so a report made
    // at any level of nested object fields is known to the fields that follow.
    SerializationCommandQueueBuilder nested(builder.depthLimitReported);
    // For a class with a field of its own type, depth is the one part of the request that changes
    // from level to level.
    const BuildSerializationCommandQueueArgs request = {info.fieldClass, info.fieldClass, info.coreClasses,
                                                        info.depth + 1, info.signature};
    BuildSerializationCommandQueueFor<T>(request, nested, false);
    if (nested.depthLimitReported)
        builder.depthLimitReported = true;
    // With the flag set, an object without commands is dropped. Otherwise its command is still
    // added with a count of 0, so the field keeps its place in the transfer.
    if (info.signature.flag != 0 && nested.commands.empty())
        return;
    SerializationCommand command = {};
    command.function = &Transfer_ManagedObject<T, false>;
    command.arguments.staticInfo = MakeStaticTransferFieldInfo(info);
    command.arguments.nestedCommandCount = (uint32_t)nested.commands.size();
    builder.Add(command);
    builder.Add(nested.commands);
}

// Completes the command prepared by EmitSerializationCommandsForLinearCollectionField. The
// element's commands are stored once, whatever the length of the collection, and are meant to be
// run for each element.
template<class T>
void EmitSerializationCommandsForLinearCollectionOfManagedOjbectsField(const TransferArrayField_Info& info,
                                                                       SerializationCommand& command,
                                                                       SerializationCommandQueueBuilder& builder)
{
    if (scripting_class_is_enum(info.elementClass) || !CanTransferTypeAsNestedObject(info.elementClass))
        return;
    SerializationCommandQueueBuilder nested(false);
    // Takes info.depth as it is, because the caller has already added one for the collection. A
    // collection field at depth 0 gives its element class depth 1, the same as a nested object
    // field there.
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
    // Only the element class is wanted, so the field is examined without an owning instance.
    LinearCollectionField collection(GeneralMonoObject::Managed(nullptr, nullptr), info.field);
    if (!collection.IsValid() || collection.GetElementClass() == nullptr)
        return;
    TransferArrayField_Info arrayInfo;
    // Copies the shared base part; the three assignments below then fill in or replace what
    // differs for an element.
    static_cast<TransferField_Info&>(arrayInfo) = info;
    arrayInfo.elementClass = collection.GetElementClass();
    arrayInfo.elementTypeCode = scripting_type_get_type(scripting_class_get_type(arrayInfo.elementClass));
    arrayInfo.depth = info.depth + 1;
    SerializationCommand command = {};
    command.function = &TransferField_LinearCollection<T>;
    command.arguments.staticInfo = MakeStaticTransferFieldInfo(info);
    // MakeStaticTransferFieldInfo sets the element members to the field's own class and type code;
    // for a collection they must name the element instead.
    command.arguments.staticInfo.elementClass = arrayInfo.elementClass;
    command.arguments.staticInfo.elementTypeCode = arrayInfo.elementTypeCode;
    bool canReferenceObjects = false;
    SerializationCommandFunction function = Helper<T, TransferArrayField_Info, true>::SerializationFunctionFor(
        arrayInfo, command.arguments.staticInfo, &canReferenceObjects);
    if (function != nullptr)
    {
        // In a queue with the flag, an array of int is dropped here, while an array of references
        // to engine objects stays.
        if (info.signature.flag != 0 && !canReferenceObjects)
            return;
        command.arguments.elementTransferFunction = function;
        builder.Add(command);
        return;
    }
    // An element that is itself an array has neither of these type codes, so it adds no command
    // here.
    if (arrayInfo.elementTypeCode == kScriptingTypeValueType || arrayInfo.elementTypeCode == kScriptingTypeClass)
        EmitSerializationCommandsForLinearCollectionOfManagedOjbectsField<T>(arrayInfo, command, builder);
}

template<class T>
void EmitSerializationCommandsForField(const TransferField_Info& info, SerializationCommandQueueBuilder& builder)
{
    // Collections have to branch off first, since the Helper call below looks at the field's own
    // class and not at its elements.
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
    // A field that has no function and neither of these type codes adds no command.
    if (info.fieldTypeCode == kScriptingTypeValueType || info.fieldTypeCode == kScriptingTypeClass)
        EmitSerializationCommandsForManagedObjectField<T>(info, builder);
}

// Does not look at the signature's flag, so callbacks enter the queue of every kind. A nested
// class with a callback therefore never counts as empty, even when none of its fields can
// reference objects.
template<class T>
void EmitSerializationCallback(MonoClass* klass, bool beforeSerialize, SerializationCommandQueueBuilder& builder,
                               const CoreScriptingClasses& core)
{
    const ScriptingMethodMono& interfaceMethod = beforeSerialize ? core.iSerializationCallbackReceiver_OnBeforeSerialize
                                                                 : core.iSerializationCallbackReceiver_OnAfterDeserialize;
    // Resolved while the queue is built, so running the command needs no lookup.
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

// The order of the commands is the order of the data, so reading and writing kinds must both come
// through here. For C derived from B derived from A, where the walk ends above A, the queue is:
// C's before callback, fields of A, of B, of C, then C's after callback.
template<class T>
void BuildSerializationCommandQueueFor(const BuildSerializationCommandQueueArgs& request,
                                       SerializationCommandQueueBuilder& builder, bool isBaseClass)
{
    const CoreScriptingClasses& core = *request.coreClasses;
    // Callbacks are added only for the most derived class: resolving them there already finds the
    // overriding method, and adding them for bases too would call it several times.
    if (!isBaseClass)
        EmitSerializationCallback<T>(request.klass, true, builder, core);
    MonoClass* parent = scripting_class_get_parent(request.klass);
    if (!IsSerializationBaseClassWalkEnd(parent, core))
    {
        // Only klass moves up to the parent; the rest of the request, including depth, stays,
        // since base fields belong to the same object.
        BuildSerializationCommandQueueArgs parentRequest = request;
        parentRequest.klass = parent;
        BuildSerializationCommandQueueFor<T>(parentRequest, builder, true);
    }
    std::vector<MonoClassField*> fields;
    scripting_class_get_fields(request.klass, fields);
    for (MonoClassField* field : fields)
    {
        TransferField_Info info;
        // A field that is turned down leaves no trace in the queue. The builder is passed along so
        // that the depth report can be recorded in it.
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
    // The builder is temporary: its commands are copied into the record before it goes out of
    // scope.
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
    // Has the parameters that BuildSerializationCacheFor passes to registered builders, so its
    // address can be given to RegisterSerializationCacheBuilder.
    AddSerializationCacheEntryFor<T>(klass, data, depthLimitReported);
}
