/*
 * Answers the managed Object, Component and GameObject calls: managed arguments are resolved to
 * native objects, the engine does the work, and the result goes back as a wrapper, a managed
 * string or a plain value. Component calls that need a live game object go through
 * GetGameObjectThrow, while most GameObject calls go through Self. Component searches mostly fill
 * a ScriptingGetComponentsArgs and leave the walk to one shared routine. The callbacks have
 * internal linkage, so the tables naming them must be expanded in this same file. The export
 * functions at the end hand those tables to registration; sCreatePrimitive is the one piece of
 * mutable state.
 */
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ScriptPrimitiveHook.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingGetComponents.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformPath.h"

using Orvel::Component;
using Orvel::GameObject;

namespace
{
// Picks the element type of the array that FindGameObjectsWithTag returns to scripts.
const int kGameObjectClassID = 1;

// Passes a C string, so the length is lost on the way: text holding a NUL byte reaches the script
// only up to that byte.
MonoString* NewString(const std::string& text)
{
    return scripting_string_new(text.c_str());
}

/// The transform of a game object: its cached wrapper, else a new one.
MonoObject* TransformWrapper(GameObject& gameObject)
{
    // A game object without a transform is a normal case here and gives null rather than an
    // exception.
    Transform* transform = gameObject.QueryComponentTransform();
    if (transform == nullptr)
        return nullptr;
    // Reusing the cached wrapper skips the call to Wrap when the script has already seen this
    // transform.
    if (MonoObject* cached = transform->GetCachedScriptingObject())
        return cached;
    return Wrap(transform);
}

/// The result goes to the managed reference 8 bytes before the slot, and is returned.
MonoObject* StoreFastPathResult(void* slot, MonoObject* result)
{
    // The cast to char* makes the subtraction count bytes: a slot at 0x1010 writes to 0x1008.
    // Subtracting 8 from a MonoObject** would move back 64 bytes on a 64-bit build.
    MonoObject** target = reinterpret_cast<MonoObject**>(static_cast<char*>(slot) - 8);
    *target = result;
    return result;
}

// OrvelEngine.Object

MonoObject* Object_CUSTOM_Internal_CloneSingle(MonoObject* data)
{
    // Resolves the managed wrapper to its native object, clones that, and wraps the clone, so the
    // script receives a different object from the one it passed in.
    return Wrap(CloneObject(ReadOnlyScriptingObjectOfType<Object>(data).GetReference()));
}

// Same path as the single clone, but the position and rotation go into the instantiation itself
// instead of being set on the finished copy.
MonoObject* Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f& position,
                                                                   const Quaternionf& rotation)
{
    return Wrap(InstantiateObject(ReadOnlyScriptingObjectOfType<Object>(data).GetReference(), position, rotation));
}

// Works from the instance ID stored in the wrapper and does not resolve the native pointer here,
// which suits a destruction that may happen only after the delay.
void Object_CUSTOM_Destroy(MonoObject* object, float delay)
{
    PPtr<Object> reference;
    // The PPtr carries just the ID, so it can be handed on without holding a raw pointer to the
    // object.
    reference.SetInstanceID(ReadOnlyScriptingObjectOfType<Object>(object).GetInstanceIDFromWrapper());
    Scripting::DestroyObjectFromScripting(reference, delay);
}

// Unlike the delayed form, this resolves the pointer at once. There is no null test here, so a
// null pointer is passed on to the destroy routine as it is.
void Object_CUSTOM_DestroyImmediate(MonoObject* object, bool allowDestroyingAssets)
{
    Scripting::DestroyObjectFromScriptingImmediate(ReadOnlyScriptingObjectOfType<Object>(object).GetPtr(),
                                                   allowDestroyingAssets);
}

// Differs from the IncludingAssets call only in the search mode: this one asks for active scene
// objects, the other for assets.
MonoArray* Object_CUSTOM_FindObjectsOfType(MonoObject* type)
{
    return Scripting::FindObjectsOfType(type, Scripting::kFindActiveSceneObjects);
}

MonoArray* Object_CUSTOM_FindObjectsOfTypeIncludingAssets(MonoObject* type)
{
    return Scripting::FindObjectsOfType(type, Scripting::kFindAssets);
}

MonoString* Object_Get_Custom_PropName(MonoObject* self)
{
    return NewString(ReadOnlyScriptingObjectOfType<Object>(self)->GetName());
}

void Object_Set_Custom_PropName(MonoObject* self, MonoString* value)
{
    Object& object = ReadOnlyScriptingObjectOfType<Object>(self).GetReference();
    // The temporary UTF-8 string lives until the end of this statement, so its character pointer
    // stays valid for the whole SetName call.
    object.SetName(ICallString(value).AsUTF8().c_str());
}

int Object_Get_Custom_PropHideFlags(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Object>(self)->GetHideFlags();
}

void Object_Set_Custom_PropHideFlags(MonoObject* self, int value)
{
    // The flags are passed through as a plain int, with no masking or range check at this level.
    ReadOnlyScriptingObjectOfType<Object>(self)->SetHideFlags(value);
}

void Object_CUSTOM_DontDestroyOnLoad(MonoObject* target)
{
    Object* object = ReadOnlyScriptingObjectOfType<Object>(target).GetPtr();
    // A null target is ignored silently; the scene manager takes a reference, so the test has to
    // come before the dereference.
    if (object != nullptr)
        GetSceneManager().DontDestroyOnLoad(*object);
}

MonoString* Object_CUSTOM_ToString(MonoObject* object)
{
    // The pointer is passed on without a null test, so the text for a missing object is decided by
    // OrvelObjectToString.
    return NewString(OrvelObjectToString(ReadOnlyScriptingObjectOfType<Object>(object).GetPtr()));
}

bool Object_CUSTOM_DoesObjectWithInstanceIDExist(int instanceID)
{
    // ID 0 is answered without taking the lock or asking for a lookup.
    if (instanceID == 0)
        return false;
    // The pointer lookup runs under the object creation lock. After unlocking, the pointer is only
    // compared with null and not dereferenced.
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    // An object already in memory settles the answer; otherwise IsObjectAvailable is asked, so an
    // ID that is not loaded can still count as existing.
    return object != nullptr || IsObjectAvailable(instanceID);
}

// OrvelEngine.Component

GameObject& GetGameObjectThrow(MonoObject* self)
{
    // Shared by the Component calls that cannot work without a game object. The dereference at the
    // end depends on the raise not returning to this function.
    GameObject* gameObject = ReadOnlyScriptingObjectOfType<Component>(self)->GetGameObjectPtr();
    if (gameObject == nullptr)
        Scripting::RaiseMonoException("The component is not attached to any game object!");
    return *gameObject;
}

MonoObject* Component_Get_Custom_PropTransform(MonoObject* self)
{
    // A detached component raises, while an attached one whose game object lacks a transform
    // yields null.
    return TransformWrapper(GetGameObjectThrow(self));
}

MonoObject* Component_Get_Custom_PropGameObject(MonoObject* self)
{
    // Does not use GetGameObjectThrow: the pointer goes to Wrap unchecked, so being detached does
    // not raise the exception here.
    return Wrap(ReadOnlyScriptingObjectOfType<Component>(self)->GetGameObjectPtr());
}

MonoObject* Component_CUSTOM_GetComponentFastPath(MonoObject* self, MonoObject* type, void* slot)
{
    Component* component = ReadOnlyScriptingObjectOfType<Component>(self).GetPtr();
    // The target reference is set to null before raising, so it holds no stale value when the
    // exception leaves. The raise must not return, since component is dereferenced next.
    if (component == nullptr)
    {
        StoreFastPathResult(slot, nullptr);
        Scripting::RaiseNullExceptionObject(self);
    }
    return StoreFastPathResult(slot,
                               ScriptingGetComponentsOfTypeFromGameObjectFastPath(component->GetGameObjectPtr(), type));
}

MonoObject* Component_CUSTOM_GetComponent(MonoObject* self, MonoString* type)
{
    // Looks the component up by its type name rather than by a managed type object.
    return Scripting::GetScriptingWrapperOfComponentOfGameObject(GetGameObjectThrow(self), ICallString(type).AsUTF8());
}

void Component_CUSTOM_GetComponentsForListInternal(MonoObject* self, MonoObject* searchType, MonoObject* resultList)
{
    ScriptingGetComponentsArgs args;
    // The game object pointer is passed as found, without the exception that GetGameObjectThrow
    // would raise for a detached component.
    args.gameObject = ReadOnlyScriptingObjectOfType<Component>(self)->GetGameObjectPtr();
    args.systemTypeInstance = searchType;
    // Results are delivered through this managed list, which is why the search's return value is
    // dropped.
    args.resultList = resultList;
    args.includeInactive = true;
    ScriptingGetComponentsOfTypeFromGameObject(args);
}

bool Component_CUSTOM_CompareTag(MonoObject* self, MonoString* tag)
{
    // Resolving the game object first means a detached component raises before the tag string is
    // looked at.
    GameObject& gameObject = GetGameObjectThrow(self);
    // Tags are compared as numbers, not as text. The cast brings the game object's tag to the
    // unsigned type that the other side is compared in.
    return ExtractTagThrowing(ICallString(tag)) == (unsigned int)gameObject.GetTag();
}

// The unnamed last int is ignored, here and in the other message calls, so passing 0 or 1 there
// makes no difference.
void Component_CUSTOM_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    Scripting::SendScriptingMessageUpwards(GetGameObjectThrow(self), ICallString(methodName).AsUTF8().c_str(), value);
}

void Component_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    Scripting::SendScriptingMessage(GetGameObjectThrow(self), ICallString(methodName).AsUTF8().c_str(), value);
}

void Component_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    Scripting::BroadcastScriptingMessage(GetGameObjectThrow(self), ICallString(methodName).AsUTF8().c_str(), value);
}

// OrvelEngine.GameObject

GameObject& Self(MonoObject* self)
{
    // The single place where GameObject calls turn a managed self into a reference. Those that
    // need their own null handling, such as the fast path, use GetPtr instead.
    return ReadOnlyScriptingObjectOfType<GameObject>(self).GetReference();
}

// Null until SetScriptCreatePrimitiveHook installs a function; CreatePrimitive returns null to the
// script until then.
ScriptCreatePrimitiveFunc sCreatePrimitive = nullptr;

MonoObject* GameObject_CUSTOM_CreatePrimitive(int type)
{
    return sCreatePrimitive != nullptr ? Wrap(sCreatePrimitive(type)) : nullptr;
}

MonoObject* GameObject_CUSTOM_GetComponent(MonoObject* self, MonoObject* type)
{
    // Fields that are not assigned keep whatever the struct starts with. Here getOnlyOne asks for
    // one component, and inactive ones count.
    ScriptingGetComponentsArgs args;
    args.gameObject = &Self(self);
    args.systemTypeInstance = type;
    args.getOnlyOne = true;
    args.includeInactive = true;
    args.useSearchTypeAsArrayReturnType = true;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

MonoObject* GameObject_CUSTOM_GetComponentFastPath(MonoObject* self, MonoObject* type, void* slot)
{
    GameObject* gameObject = ReadOnlyScriptingObjectOfType<GameObject>(self).GetPtr();
    if (gameObject == nullptr)
    {
        // Same order as in the Component fast path: clear the reference, then raise, and rely on
        // the raise not returning.
        StoreFastPathResult(slot, nullptr);
        Scripting::RaiseNullExceptionObject(self);
    }
    return StoreFastPathResult(slot, ScriptingGetComponentsOfTypeFromGameObjectFastPath(gameObject, type));
}

MonoObject* GameObject_CUSTOM_GetComponentByName(MonoObject* self, MonoString* type)
{
    return Scripting::GetScriptingWrapperOfComponentOfGameObject(Self(self), ICallString(type).AsUTF8());
}

MonoObject* GameObject_CUSTOM_GetComponentInChildren(MonoObject* self, MonoObject* type, bool includeInactive)
{
    ScriptingGetComponentsArgs args;
    args.gameObject = &Self(self);
    args.systemTypeInstance = type;
    // Recursive with reverse left unset is the search through children; the caller decides whether
    // inactive objects count.
    args.recursive = true;
    args.getOnlyOne = true;
    args.includeInactive = includeInactive;
    args.useSearchTypeAsArrayReturnType = true;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

MonoObject* GameObject_CUSTOM_GetComponentInParent(MonoObject* self, MonoObject* type)
{
    ScriptingGetComponentsArgs args;
    args.gameObject = &Self(self);
    args.systemTypeInstance = type;
    args.recursive = true;
    args.getOnlyOne = true;
    // Combined with recursive, this turns the search towards the parents. It is the main
    // difference from the children search, and includeInactive is not set here.
    args.reverse = 1;
    args.useSearchTypeAsArrayReturnType = true;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

MonoObject* GameObject_CUSTOM_GetComponentsInternal(MonoObject* self, MonoObject* type,
                                                    bool useSearchTypeAsArrayReturnType, bool recursive,
                                                    bool includeInactive, bool reverse, MonoObject* resultList)
{
    ScriptingGetComponentsArgs args;
    args.gameObject = &Self(self);
    args.systemTypeInstance = type;
    args.resultList = resultList;
    args.recursive = recursive;
    args.includeInactive = includeInactive;
    // The field is numeric, so the flag is mapped explicitly: true becomes 1, the same value the
    // parent search uses.
    args.reverse = reverse ? 1 : 0;
    args.useSearchTypeAsArrayReturnType = useSearchTypeAsArrayReturnType;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

MonoObject* GameObject_Get_Custom_PropTransform(MonoObject* self)
{
    // Shares TransformWrapper with the Component property, so both take the cached wrapper when
    // there is one.
    return TransformWrapper(Self(self));
}

int GameObject_Get_Custom_PropLayer(MonoObject* self)
{
    return Self(self).GetLayer();
}

void GameObject_Set_Custom_PropLayer(MonoObject* self, int value)
{
    Self(self).SetLayer(value);
}

bool GameObject_Get_Custom_PropActive(MonoObject* self)
{
    // Reads IsActive, while the setter below changes the object's own flag with SetSelfActive. The
    // matching read of that flag is the ActiveSelf property.
    return Self(self).IsActive();
}

void GameObject_Set_Custom_PropActive(MonoObject* self, bool value)
{
    Self(self).SetSelfActive(value);
}

bool GameObject_Get_Custom_PropActiveSelf(MonoObject* self)
{
    return Self(self).IsSelfActive();
}

void GameObject_CUSTOM_SetActiveRecursively(MonoObject* self, bool state)
{
    Self(self).SetActiveRecursivelyDeprecated(state);
}

bool GameObject_Get_Custom_PropIsStatic(MonoObject* self)
{
    return Self(self).GetIsStaticDeprecated();
}

void GameObject_Set_Custom_PropIsStatic(MonoObject* self, bool value)
{
    Self(self).SetIsStaticDeprecated(value);
}

bool GameObject_Get_Custom_PropIsStaticBatchable(MonoObject* self)
{
    return Self(self).IsStaticBatchable();
}

MonoString* GameObject_Get_Custom_PropTag(MonoObject* self)
{
    const std::string& tag = GetTagManager().TagToString(Self(self).GetTag());
    // An empty name from the tag manager means the number has no tag text, and the script gets an
    // exception instead of an empty string.
    if (tag.empty())
        Scripting::RaiseMonoException("GameObject has undefined tag!");
    return NewString(tag);
}

void GameObject_Set_Custom_PropTag(MonoObject* self, MonoString* value)
{
    // The game object is resolved before the tag text is converted, which fixes the order in which
    // failures show up.
    GameObject& gameObject = Self(self);
    gameObject.SetTag(ExtractTagThrowing(ICallString(value)));
}

bool GameObject_CUSTOM_CompareTag(MonoObject* self, MonoString* tag)
{
    GameObject& gameObject = Self(self);
    return ExtractTagThrowing(ICallString(tag)) == (unsigned int)gameObject.GetTag();
}

MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(MonoString* tag)
{
    return Wrap(FindGameObjectWithTag(ExtractTagThrowing(ICallString(tag))));
}

MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(MonoString* tag)
{
    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTag(ExtractTagThrowing(ICallString(tag)), found);
    dynamic_array<MonoObject*> wrappers(kMemTempAlloc);
    // One slot per match is reserved up front, so three matches cause no regrowth while the loop
    // adds three wrappers.
    wrappers.reserve(found.size());
    for (GameObject* gameObject : found)
        wrappers.push_back(Wrap(gameObject));
    // The element type is set from the class ID, not from the contents, so a search without
    // matches still yields a typed array of length 0.
    return Scripting::CreateScriptingArrayFromScriptingObjects(wrappers.data(), (int)wrappers.size(),
                                                               Scripting::ClassIDToScriptingType(kGameObjectClassID));
}

void GameObject_CUSTOM_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    Scripting::SendScriptingMessageUpwards(Self(self), ICallString(methodName).AsUTF8().c_str(), value);
}

void GameObject_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    Scripting::SendScriptingMessage(Self(self), ICallString(methodName).AsUTF8().c_str(), value);
}

void GameObject_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    Scripting::BroadcastScriptingMessage(Self(self), ICallString(methodName).AsUTF8().c_str(), value);
}

MonoObject* GameObject_CUSTOM_AddComponentInternal(MonoObject* self, MonoString* className)
{
    GameObject& gameObject = Self(self);
    // Adds by class name; the call below does the same from a managed type object.
    return MonoAddComponent(gameObject, ICallString(className).AsUTF8().c_str());
}

MonoObject* GameObject_CUSTOM_Internal_AddComponentWithType(MonoObject* self, MonoObject* componentType)
{
    return MonoAddComponentWithType(Self(self), componentType);
}

void GameObject_CUSTOM_Internal_CreateGameObject(MonoObject* mono, MonoString* name)
{
    // A null name is passed on as null, not as an empty string. The converted text is a temporary
    // that lives until this statement ends, which covers the call.
    GameObject* gameObject = MonoCreateGameObject(name != nullptr ? ICallString(name).AsUTF8().c_str() : nullptr);
    // The managed object already exists when this runs, so the new native object is connected to
    // it and no second wrapper is made.
    Scripting::ConnectScriptingWrapperToObject(mono, gameObject);
}

MonoObject* GameObject_CUSTOM_Find(MonoString* name)
{
    // The argument is treated as a path and only active transforms are searched, so an inactive
    // object is not found and the script gets null.
    Transform* transform = FindActiveTransformWithPath(ICallString(name).AsUTF8().c_str());
    return transform != nullptr ? Wrap(transform->GetGameObjectPtr()) : nullptr;
}

void GameObject_CUSTOM_INTERNAL_get_scene(MonoObject* self, int* value)
{
    Transform* transform = Self(self).QueryComponentTransform();
    // Handle 0 stands for both missing cases: no transform, or a transform without a scene.
    OrvelScene* scene = transform != nullptr ? transform->GetScene() : nullptr;
    *value = scene != nullptr ? scene->GetHandle() : 0;
}
}

// The group name becomes part of the generated identifiers, such as
// kOrvelEngineGameObject_IcallCount, so renaming it means changing the uses below too.
#define ORVEL_ICALL_GROUP OrvelEngineGameObject
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/GameObjectBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Adding or removing a table entry without updating this number stops the build.
static_assert(kOrvelEngineGameObject_IcallCount == 32, "32 internal calls");

void ExportOrvelEngineObjectBindings()
{
// The included header expands the table inside this function body, unlike the GameObject group,
// whose arrays are built at file scope.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/ObjectBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportOrvelEngineComponentBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/ComponentBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportOrvelEngineGameObjectBindings()
{
    // Names and functions are passed as parallel arrays, so entry i of one must belong to entry i
    // of the other.
    RegisterInternalCallTable(s_OrvelEngineGameObject_IcallNames, s_OrvelEngineGameObject_IcallFuncs,
                              kOrvelEngineGameObject_IcallCount);
}

void SetScriptCreatePrimitiveHook(ScriptCreatePrimitiveFunc function)
{
    // The latest call wins, and passing null brings back the state in which CreatePrimitive
    // returns null.
    sCreatePrimitive = function;
}
