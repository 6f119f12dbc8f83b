/*
 * Converts between managed objects and JSON text for scripts. Each entry point first filters null,
 * empty or unsupported input, then hands over to JSONUtility. Both reading calls meet in
 * FromJsonShared, which either fills an existing object or creates one, and turns a parse error
 * into a managed argument exception.
 */
#include <cstring>
#include <string>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/Serialization/JSONUtility.h"

namespace
{
/// Whether the object is an engine object other than a script component.
bool IsEngineObjectOtherThanScript(MonoObject* object)
{
    // The object must not be null; both callers test that first. While the core object class is
    // not set, the answer is false for every object.
    MonoClass* klass = scripting_object_get_class(object);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    return core.object != nullptr && scripting_class_is_subclass_of(klass, core.object) &&
           Scripting::GetClassIDFromScriptingClass(klass) != 114;
}

/// The reading calls' common part. The error is copied into a fixed buffer
/// and every native string released before raising.
MonoObject* FromJsonShared(ICallString& json, MonoObject* object, MonoClass* klass)
{
    // The buffer outlives the inner scope that destroys the strings, and an empty first byte means
    // that no error occurred.
    char message[1024];
    message[0] = '\0';
    {
        const std::string utf8 = json.AsUTF8();
        OrvelStr text(utf8.data(), utf8.size());
        OrvelStr error;
        // A given object is overwritten in place and klass is not used; only a null object leads
        // to a new instance of klass.
        if (object != nullptr)
            JSONUtility::DeserializeObjectOverwriting(text, object, error);
        else
            object = JSONUtility::DeserializeObject(text, klass, error);
        if (!error.empty())
        {
            // Keeps at most 1023 bytes so that the terminator fits: a 2000-byte error is cut to
            // 1023, a 40-byte one is copied whole.
            const size_t length = error.size() < sizeof(message) - 1 ? error.size() : sizeof(message) - 1;
            std::memcpy(message, error.data(), length);
            message[length] = '\0';
        }
    }
    // The text goes in as an argument, not as the format, so percent signs quoted from the JSON
    // are not interpreted.
    if (message[0] != '\0')
        Scripting::RaiseArgumentException("%s", message);
    return object;
}

MonoString* JsonUtility_CUSTOM_ToJson(MonoObject* object, unsigned char prettyPrint)
{
    // Must come first, because the engine type test reads the object's class.
    if (object == nullptr)
        return scripting_string_new("");
    if (IsEngineObjectOtherThanScript(object))
        Scripting::RaiseArgumentException("JsonUtility.ToJson does not support engine types.");
    OrvelStr text;
    JSONUtility::SerializeObject(object, text, prettyPrint != 0);
    return MonoStringNewLength(text.data(), (int)text.size());
}

MonoObject* JsonUtility_CUSTOM_FromJson(MonoString* jsonString, MonoObject* type)
{
    ICallString json(jsonString);
    // Null or empty text returns before the type is examined, so a null type raises only when
    // there is text to parse.
    if (json.IsNull() || json.Length() == 0)
        return nullptr;
    if (type == nullptr)
        Scripting::RaiseArgumentNullException("type");
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Stricter than the overwriting call: script components are refused too, since every subclass
    // of the engine object class is. The null test on klass has to stay first, as the other tests
    // read the class.
    if (klass == nullptr || scripting_class_is_abstract(klass) ||
        (core.object != nullptr && scripting_class_is_subclass_of(klass, core.object)))
        Scripting::RaiseArgumentException("Cannot deserialize JSON to new instances of type '%s.'",
                                          klass != nullptr ? scripting_class_get_name(klass) : "");
    return FromJsonShared(json, nullptr, klass);
}

void JsonUtility_CUSTOM_FromJsonOverwrite(MonoString* jsonString, MonoObject* objectToOverwrite)
{
    ICallString json(jsonString);
    if (json.IsNull() || json.Length() == 0)
        return;
    if (objectToOverwrite == nullptr)
        Scripting::RaiseArgumentNullException("objectToOverwrite");
    if (IsEngineObjectOtherThanScript(objectToOverwrite))
        Scripting::RaiseArgumentException("Engine types cannot be overwritten from JSON outside of the Editor.");
    FromJsonShared(json, objectToOverwrite, scripting_object_get_class(objectToOverwrite));
}
}

void ExportJsonUtilityBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/JsonUtilityBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
