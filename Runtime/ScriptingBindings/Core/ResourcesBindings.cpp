// The internal calls of Resources (the game's named resources, looked up by
// path and managed type), of TextAsset and of RuntimeUndo.

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Core/ResourcesLookup.h"
#include "Runtime/Mono/ScriptingBuiltinResource.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Serialize/LoadOperation.h"

namespace
{
// OrvelEngine.Resources

MonoArray* Resources_CUSTOM_FindObjectsOfTypeAll(MonoObject* type)
{
    return Scripting::FindObjectsOfType(type, Scripting::kFindAnything);
}

// Gives the first entry at the path that answers for the type: an object of that class or a
// subclass, or a game object's first matching component. The result is null when none does.
MonoObject* Resources_CUSTOM_Load(MonoString* path, MonoObject* systemTypeInstance)
{
    Scripting::RaiseIfNull(systemTypeInstance);
    return LoadResourceForScripting(ICallString(path).AsUTF8(), systemTypeInstance);
}

MonoObject* Resources_CUSTOM_LoadAsync(MonoString* path, MonoObject* type)
{
    // Backslashes become slashes here, so "ui\icon" is asked for as "ui/icon"; Load leaves that
    // step to LoadResourceForScripting.
    AsyncOperation* operation = LoadResourceOperation::LoadResource(NormalizedResourcePath(ICallString(path).AsUTF8()));
    MonoObject* request = scripting_object_new(GetCoreScriptingClasses().resourceRequest);
    // The request carries the native operation as a bare pointer in its IntPtr field.
    ScriptingObjectWithIntPtrField<AsyncOperation>(request).SetPtr(operation);
    // The path as the script gave it: the request's asset is loaded from it again.
    MonoSetObjectField(request, "m_Path", path);
    // Both fields are found by name, so renaming m_Path or m_Type in the managed class means
    // changing it here too.
    MonoSetObjectField(request, "m_Type", type);
    return request;
}

MonoArray* Resources_CUSTOM_LoadAll(MonoString* path, MonoObject* systemTypeInstance)
{
    if (path == nullptr)
        Scripting::RaiseArgumentException("Input path is null.");
    Scripting::RaiseIfNull(systemTypeInstance);
    // A managed array cannot grow, so the matches are gathered first and their number sets its
    // length. Instance IDs are kept meanwhile, not managed references. With no match, scripts get
    // an array of length zero, not null.
    dynamic_array<int> found;
    LoadAllResourcesForScripting(ICallString(path).AsUTF8(), systemTypeInstance, found);
    // The elements are typed as the class for ID 0, whatever type was asked for, so the caller has
    // to cast them.
    MonoClass* objectClass = GetScriptingManager().ClassIDToScriptingClass(0);
    MonoArray* array = scripting_array_new(objectClass, sizeof(MonoObject*), (uint32_t)found.size());
    // The setref form tells the garbage collector of each stored reference; a plain write could
    // leave it unaware.
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, Wrap(PPtrForInstanceID<Object>(found[i])));
    return array;
}

MonoObject* Resources_CUSTOM_GetBuiltinResource(MonoObject* type, MonoString* path)
{
    Scripting::RaiseIfNull(type);
    return GetScriptingBuiltinResource(type, ICallString(path).AsUTF8());
}

void Resources_CUSTOM_UnloadAsset(MonoObject* assetToUnload)
{
    Scripting::UnloadAssetFromScripting(ReadOnlyScriptingObjectOfType<Object>(assetToUnload).GetPtr());
}

// Returns as soon as the operation is made; scripts follow its progress through the managed object
// that holds the pointer.
MonoObject* Resources_CUSTOM_UnloadUnusedAssets()
{
    AsyncOperation* operation = CreateUnloadUnusedAssetsOperation(true);
    MonoObject* managed = scripting_object_new(GetCoreScriptingClasses().asyncOperation);
    ScriptingObjectWithIntPtrField<AsyncOperation>(managed).SetPtr(operation);
    return managed;
}

// OrvelEngine.TextAsset

MonoString* TextAsset_Get_Custom_PropText(MonoObject* self)
{
    // A zero byte ends the text; the bytes go on past it.
    const TextAssetString& script = Self<TextAsset>(self).GetScript();
    return scripting_string_new(script.c_str());
}

// Gives the full length, zero bytes included: for the bytes a, b, 0, c this has four elements,
// while the text is "ab". Each read makes a new array, so a script's edits do not reach the asset.
MonoArray* TextAsset_Get_Custom_PropBytes(MonoObject* self)
{
    const TextAssetString& script = Self<TextAsset>(self).GetScript();
    uint8_t* bytes = nullptr;
    MonoArray* array =
        CreateScriptingArray<uint8_t>(GetScriptingManager().GetCommonClasses().systemByte, (uint32_t)script.size(), bytes);
    // With an empty asset there is nothing to copy, and memcpy needs valid pointers even for a
    // size of zero.
    if (!script.empty())
        memcpy(bytes, script.data(), script.size());
    return array;
}

// OrvelEngine.RuntimeUndo: undo is kept by the editor only.

void RuntimeUndo_CUSTOM_SetTransformParent(MonoObject*, MonoObject*, MonoString*)
{
}

// No argument is read, so null ones do no harm.
void RuntimeUndo_CUSTOM_RecordObject(MonoObject*, MonoString*)
{
}

void RuntimeUndo_CUSTOM_RecordObjects(MonoArray*, MonoString*)
{
}
}

void ExportResourcesBindings()
{
// This file includes the registration header once per table, so the header must not guard against
// repeats, and the macro has to be undefined before its next definition.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/ResourcesBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportTextAssetBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/TextAssetBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportRuntimeUndoBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/RuntimeUndoBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
