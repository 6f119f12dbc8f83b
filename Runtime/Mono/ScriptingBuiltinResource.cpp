/*
 * Finds a built-in resource for a script by turning the managed type into a native class ID,
 * looking the resource up by ID and path, and checking the found wrapper's class against the
 * requested type.
 */
#include "Runtime/Mono/ScriptingBuiltinResource.h"

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"

MonoObject* GetScriptingBuiltinResource(MonoObject* type, const std::string& path)
{
    if (path.empty())
        Scripting::RaiseArgumentException("Invalid path");
    MonoClass* requested = scripting_class_from_systemtypeinstance(type);
    const int classID = Scripting::GetClassIDFromScriptingClass(requested);
    Object* resource = GetBuiltinResourceManager().GetResource(classID, path);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(resource);
    // The subclass test below needs both classes, so a missing resource or a type without a class
    // ends here.
    if (wrapper == nullptr || requested == nullptr)
        return nullptr;
    return scripting_class_is_subclass_of(scripting_object_get_class(wrapper), requested) ? wrapper : nullptr;
}
