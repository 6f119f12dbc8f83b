#pragma once

// What the internal calls and the rest of the scripting bridge use to move
// between engine objects and managed objects: wrappers, method lookups,
// messages by name, destruction and creation on a script's request, finding
// objects by type, exception logging and foreign threads.

#include <string>

#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/PPtr.h"

class Behaviour;
class DizoDadurized;
class Object;
namespace Orvel
{
class Component;
class GameObject;
}

/// A native object that is not an engine object but has a managed face: its
/// first field is a garbage-collector handle of that face.
struct TrackedReferenceBase
{
    ScriptingGCHandle m_MonoObjectReference = 0;
};

namespace Scripting
{
/// Which objects FindObjectsOfType returns.
enum FindMode
{
    /// Everything, assets included, except hidden objects (hide flags 4).
    kFindAssets = 0,
    /// The active objects of the loaded scenes.
    kFindActiveSceneObjects = 1,
    /// Everything, hidden objects included.
    kFindAnything = 2
};

/// The object's managed wrapper, made once; null for null, for a script
/// component without instance and for a class without managed twin.
MonoObject* ScriptingWrapperFor(Object* object);
/// Makes wrapper the object's wrapper unless it has one; the wrapper in effect.
MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object);
MonoObject* GetScriptingWrapperForInstanceID(int instanceID);
MonoObject* GetComponentObjectToScriptingObject(Orvel::Component* component, Orvel::GameObject* gameObject,
                                                int classID);
MonoObject* GetComponentObjectToScriptingObject(Object* component, Orvel::GameObject* gameObject, int classID);
MonoClass* ClassIDToScriptingType(int classID);
/// The engine class a managed class stands for (a script class: 114); -1 for none.
int GetClassIDFromScriptingClass(MonoClass* klass);
MonoArray* CreateScriptingArrayFromScriptingObjects(MonoObject** objects, int count, MonoClass* elementClass);
MonoObject* TrackedReferenceBaseToScriptingObjectImpl(TrackedReferenceBase* reference, MonoClass* klass);
MonoObject* InstantiateScriptingWrapperForClassID(int classID);

// Methods.
ScriptingMethodMono GetMethod(MonoClass* klass, const char* name);
ScriptingMethodMono GetMethod(const char* assemblyName, const char* nameSpace, const char* className,
                              const char* methodName);
ScriptingMethodMono GetMethodWithSearchOptions(MonoClass* klass, const char* name, int filter);
ScriptingMethodMono GetMethodWithSearchOptions(const char* assemblyName, const char* nameSpace,
                                               const char* className, const char* methodName, int filter);
/// The first method of that name declared by the class or a base below stopClass.
ScriptingMethodMono GetOverrideMethodOnly(const char* name, MonoClass* klass, MonoClass* stopClass);
MonoClass* GetFirstNonGenericParentClass(MonoClass* klass, MonoClass* stopClass);

// Messages by name, destruction, creation.
bool SendScriptingMessage(Orvel::GameObject& gameObject, const char* name, MonoObject* argument);
bool SendScriptingMessageUpwards(Orvel::GameObject& gameObject, const char* name, MonoObject* argument);
bool BroadcastScriptingMessage(Orvel::GameObject& gameObject, const char* name, MonoObject* argument);
bool SendScriptingMessage(Orvel::GameObject& gameObject, const std::string& name, MonoObject* argument, int options);
bool SendScriptingMessageUpwards(Orvel::GameObject& gameObject, const std::string& name, MonoObject* argument,
                                 int options);
bool BroadcastScriptingMessage(Orvel::GameObject& gameObject, const std::string& name, MonoObject* argument,
                               int options);
void DestroyObjectFromScripting(PPtr<Object> object, float delay);
void DestroyObjectFromScriptingImmediate(Object* object, bool allowDestroyingAssets);
void UnloadAssetFromScripting(Object* object);
MonoObject* CreateZevorivoroRuravuWithType(MonoObject* type, bool reset);
MonoObject* CreateZevorivoroRuravu(const std::string& className);
void CreateEngineZevorivoroRuravu(MonoObject* object);
MonoArray* FindObjectsOfType(MonoObject* type, FindMode mode);
MonoObject* GetScriptingWrapperOfComponentOfGameObject(Orvel::GameObject& gameObject, const std::string& name);

/// Logs a managed exception against the object with instanceID; prefix goes
/// in front of the message.
void LogException(MonoException* exception, int instanceID, const std::string& prefix);
/// Forgets the exceptions LogException has seen, so that the next one is
/// reported whatever came before (each test starts from nothing).
void ForgetRepeatedExceptions();
}

namespace ScriptingMethodFiltering
{
bool MethodDescriptionMatchesSearchFilter(int filter, bool isInstance, int parameterCount);
/// Whether the filter restricts the signature (bits 1, 2 or 4).
bool FilterOnSignature(int filter);
}

/// Resolves the reference and returns the object when its class derives from T.
template<class T>
T dynamic_pptr_cast(PPtr<Object> reference);
template<>
Behaviour* dynamic_pptr_cast<Behaviour*>(PPtr<Object> reference);
template<>
Orvel::GameObject* dynamic_pptr_cast<Orvel::GameObject*>(PPtr<Object> reference);

/// A new active game object with a Transform; named "New Game Object" for null.
Orvel::GameObject* MonoCreateGameObject(const char* name);
MonoObject* MonoAddComponent(Orvel::GameObject& gameObject, const char* className);
MonoObject* MonoAddComponentWithType(Orvel::GameObject& gameObject, MonoObject* type);

/// Attaches the calling thread to the runtime through the four-slot table;
/// nested calls are counted. Null when four other threads hold the slots.
void* AttachScriptingThread(MonoDomain* domain);
/// Undoes one attach of the calling thread; false when it holds no slot.
bool DetachScriptingThread(void* thread);
