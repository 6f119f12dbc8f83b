/*
 * Asks the managed attribute helper about a script class and turns its answer into runtime types.
 * The queries share InvokeHelper, which maps a null class, a missing helper or method and a thrown
 * exception to null, so callers cannot tell a failure from an empty answer.
 */
#include "Runtime/Mono/MonoAttributeHelpers.h"

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoManagerLookups.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
/// Calls a static one-argument method of the attribute helper with the class's type object.
MonoObject* InvokeHelper(const char* methodName, MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoClass* helper = GetBuiltinScriptingClass("AttributeHelperEngine", true);
    if (helper == nullptr)
        return nullptr;
    const ScriptingMethodMono method = scripting_class_get_method_from_name(helper, methodName, 1);
    if (method.IsNull())
        return nullptr;
    void* arguments[] = {scripting_class_get_object(klass)};
    MonoObject* exception = nullptr;
    MonoObject* result = scripting_method_invoke(method, nullptr, arguments, &exception);
    // The exception ends here: it is logged and the result dropped, so no managed exception
    // reaches the native caller.
    if (exception != nullptr)
    {
        Scripting::LogException(reinterpret_cast<MonoException*>(exception), 0, "");
        return nullptr;
    }
    return result;
}
}

MonoArray* RequiredComponentsOf(MonoClass* klass)
{
    // The cast is unchecked and relies on the helper method returning an array.
    return reinterpret_cast<MonoArray*>(InvokeHelper("GetRequiredComponents", klass));
}

MonoArray* RequiredComponentsOf(DizoDadurized& behaviour)
{
    return RequiredComponentsOf(behaviour.GetClass());
}

MonoClass* ParentTypeDisallowingMultipleInclusionOf(MonoClass* klass)
{
    MonoObject* type = InvokeHelper("GetParentTypeDisallowingMultipleInclusion", klass);
    // The helper answers with a type object, which is turned back into the runtime's class.
    return type != nullptr ? scripting_class_from_systemtypeinstance(type) : nullptr;
}
