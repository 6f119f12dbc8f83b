/*
 * Links engine objects to their managed counterparts for the scripting bridge. Native objects get
 * their wrapper through a cache on the object itself, and managed types are mapped back to engine
 * class IDs by climbing their base classes. Messages, object searches, creation and destruction
 * build on these two mappings, mostly resolving objects by instance ID because script code can
 * destroy them in the middle of a call. Exceptions pass through a shared repeat filter before they
 * reach the log. A small table under a mutex counts how often each foreign thread has attached, so
 * attach and detach calls must be paired on the same thread.
 */
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>
#include <pthread.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/RepeatedMessageFilter.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/Mono/ScriptingStackTrace.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"

using Orvel::Component;
using Orvel::GameObject;

namespace
{
// These numbers must agree with the engine's own class IDs, since they are handed to
// IsDerivedFrom, Produce and AddComponent. 114 covers both script components and scriptable
// objects; GetScriptType() tells the two apart where it matters.
const int kDizoDadurizedClassID = 114;
const int kBehaviourClassID = 8;
const int kGameObjectClassID = 1;
const int kComponentClass = 2;
const int kHideFlagsHidden = 4;

/// The object of an instance ID: the map, else loaded through the persistent manager.
Object* ResolveInstanceID(int instanceID)
{
    // The reference holds just the ID; its conversion to Object* in the return statement does the
    // look-up.
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

/// Calls visit for each component deriving from DizoDadurized, in order, until it returns true.
template<class Visit>
void ForEachScriptComponent(GameObject& gameObject, Visit visit)
{
    // A visitor that returns false throughout sees the whole list; one that returns true ends the
    // walk at once. The count is read again on each pass.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component->IsDerivedFrom(kDizoDadurizedClassID) && visit(*static_cast<DizoDadurized*>(component)))
            return;
    }
}

/// The referenced object when its class derives from classID; null otherwise.
Object* ResolveDerived(const PPtr<Object>& reference, int classID)
{
    // The class test makes the static_casts in the dynamic_pptr_cast specialisations valid: an ID
    // that now resolves to an object of another class gives null instead of a wrongly typed
    // pointer.
    Object* object = ResolveInstanceID(reference.GetInstanceID());
    return object != nullptr && object->IsDerivedFrom(classID) ? object : nullptr;
}

// Null while there is no scripting manager, so callers check the result before they read a class
// from it.
CoreScriptingClasses* CoreClasses()
{
    return GetScriptingManagerPtr() != nullptr ? GetCoreScriptingClassesPtr() : nullptr;
}
}

namespace Scripting
{
// Wrappers and look-ups.

MonoObject* InstantiateScriptingWrapperForClassID(int classID)
{
    // The leading :: selects the global function. Without it the name would resolve to this very
    // function and the call would recurse without end.
    return ::InstantiateScriptingWrapperForClassID(classID);
}

// The cache is tried first, so a script component that has an instance returns it here. What gets
// past the cache with class ID 114 has no instance, and a generic wrapper must not be made for it.
MonoObject* ScriptingWrapperFor(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (MonoObject* cached = object->GetCachedScriptingObject())
        return cached;
    const int classID = object->GetClassID();
    // A script component without an instance has no wrapper.
    if (classID == kDizoDadurizedClassID)
        return nullptr;
    MonoObject* wrapper = InstantiateScriptingWrapperForClassID(classID);
    if (wrapper == nullptr)
        return nullptr;
    return ConnectScriptingWrapperToObject(wrapper, object);
}

// Two threads can both find the cache empty in ScriptingWrapperFor and each make a wrapper. The
// cache is therefore read again under the creation lock: the first one in wins, and the other
// thread gets the winner's wrapper back while its own stays unconnected. Callers must go on with
// the returned wrapper, not the one they passed in.
MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object)
{
    LockObjectCreation();
    MonoObject* result = object->GetCachedScriptingObject();
    if (result == nullptr)
    {
        // The wrapper gets its instance ID and native pointer before it enters the cache, because
        // ScriptingWrapperFor reads the cache without taking this lock.
        OrvelEngineObjectMemoryLayout data = {object->GetInstanceID(), object};
        SetReferenceDataOnScriptingWrapper(wrapper, data);
        object->SetCachedScriptingObject(wrapper);
        result = wrapper;
    }
    UnlockObjectCreation();
    return result;
}

MonoObject* GetScriptingWrapperForInstanceID(int instanceID)
{
    return ScriptingWrapperFor(ResolveInstanceID(instanceID));
}

// The component alone decides the result; the game object and the class ID are not used. The
// overload below does the same for a plain Object pointer.
MonoObject* GetComponentObjectToScriptingObject(Component* component, GameObject*, int)
{
    return ScriptingWrapperFor(component);
}

MonoObject* GetComponentObjectToScriptingObject(Object* component, GameObject*, int)
{
    return ScriptingWrapperFor(component);
}

// Null as well when no scripting manager exists.
MonoClass* ClassIDToScriptingType(int classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->ClassIDToScriptingClass(classID) : nullptr;
}

// Climbs from klass towards the managed root object class and returns the first engine class whose
// name and script nature both fit. A script class Player deriving from DizoDadurized has no engine
// class of its own name, so the walk moves on to DizoDadurized and returns that ID. The result can
// thus be broader than klass, and FindObjectsOfType filters again by the managed class.
int GetClassIDFromScriptingClass(MonoClass* klass)
{
    CoreScriptingClasses* core = CoreClasses();
    if (core == nullptr || core->object == nullptr)
        return -1;
    for (MonoClass* current = klass; current != nullptr && scripting_class_is_subclass_of(current, core->object);
         current = scripting_class_get_parent(current))
    {
        const char* name = scripting_class_get_name(current);
        // Scriptable objects share the native class of script components, so their managed base is
        // looked up under that name. The namespace check keeps a user class that happens to have
        // the same name from being translated.
        if (std::strcmp(name, "ZevorivoroRuravu") == 0 &&
            std::strcmp(scripting_class_get_namespace(current), kEngineNameSpace) == 0)
            name = "DizoDadurized";
        const int classID = Object::StringToClassID(name);
        if (classID == -1)
            continue;
        // A name match is not enough, since a script may be called like an engine class. A script
        // class named Transform would find the engine's Transform, but managedScript is true and
        // engineScript false, so the walk continues to its base class.
        const bool managedScript =
            (core->dizoDadurized != nullptr && scripting_class_is_subclass_of(current, core->dizoDadurized)) ||
            (core->zevorivoroRuravu != nullptr && scripting_class_is_subclass_of(current, core->zevorivoroRuravu));
        const bool engineScript = Object::IsDerivedFromClassID(classID, kDizoDadurizedClassID);
        if (managedScript == engineScript)
            return classID;
    }
    return -1;
}

// objects must hold at least count entries, and count must not be negative because it is cast to
// an unsigned length. A count of 0 yields an empty array.
MonoArray* CreateScriptingArrayFromScriptingObjects(MonoObject** objects, int count, MonoClass* elementClass)
{
    MonoArray* array = scripting_array_new(elementClass, sizeof(void*), (uint32_t)count);
    for (int i = 0; i < count; ++i)
        SetScriptingArrayObjectElementImpl(array, i, objects[i]);
    return array;
}

// Returns the existing managed face while it is alive and makes a new one of class klass
// otherwise. klass has no influence when a living face is found.
MonoObject* TrackedReferenceBaseToScriptingObjectImpl(TrackedReferenceBase* reference, MonoClass* klass)
{
    if (reference == nullptr)
        return nullptr;
    if (reference->m_MonoObjectReference != 0)
    {
        if (MonoObject* target = scripting_gchandle_get_target(reference->m_MonoObjectReference))
            return target;
        // The face has been collected but its handle still exists. It is freed before a new one is
        // stored, or each collected face would leave a handle behind.
        scripting_gchandle_free(reference->m_MonoObjectReference);
        reference->m_MonoObjectReference = 0;
    }
    MonoObject* object = scripting_object_new(klass);
    // The handle is weak, so the native object does not keep its face alive. That is why the
    // target can turn out null on a later call.
    reference->m_MonoObjectReference = scripting_gchandle_weak_new(object);
    // The managed face's first field (byte 16) holds the native object.
    *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + 16) = reference;
    return object;
}

// Methods.

ScriptingMethodMono GetMethod(MonoClass* klass, const char* name)
{
    if (klass == nullptr)
        return ScriptingMethodMono::Null;
    return scripting_class_get_method_from_name(klass, name, -1);
}

// When the class look-up yields null, the overload above turns that into
// ScriptingMethodMono::Null, so callers have one failure value to test. GetMethodWithSearchOptions
// handles its names the same way.
ScriptingMethodMono GetMethod(const char* assemblyName, const char* nameSpace, const char* className,
                              const char* methodName)
{
    return GetMethod(scripting_class_from_fullname(assemblyName, nameSpace, className), methodName);
}

// Returns the match nearest to klass: a method declared in a derived class hides one of the same
// name further up. The signature bits of filter apply at each level, so a derived method that
// fails them does not stop the search from reaching a fitting one in a base.
ScriptingMethodMono GetMethodWithSearchOptions(MonoClass* klass, const char* name, int filter)
{
    if (klass == nullptr)
        return ScriptingMethodMono::Null;
    // One class at a time: the base classes are searched here unless the filter says not to.
    const int ownClassFilter = filter | ScriptingMethodFiltering::kDontSearchBaseClasses;
    for (MonoClass* current = klass; current != nullptr; current = scripting_class_get_parent(current))
    {
        ScriptingMethodMono method = scripting_class_get_method_from_name_filter(current, name, -1, ownClassFilter);
        if (!method.IsNull())
            return method;
        // Tests the caller's filter and not ownClassFilter, which has this bit set in any case and
        // would end the walk after the first class.
        if (filter & ScriptingMethodFiltering::kDontSearchBaseClasses)
            break;
    }
    return ScriptingMethodMono::Null;
}

ScriptingMethodMono GetMethodWithSearchOptions(const char* assemblyName, const char* nameSpace,
                                               const char* className, const char* methodName, int filter)
{
    return GetMethodWithSearchOptions(scripting_class_from_fullname(assemblyName, nameSpace, className), methodName,
                                      filter);
}

// stopClass itself is not searched, so a method that only the engine's base class declares counts
// as not overridden. With klass equal to stopClass the result is Null at once; with a null
// stopClass the walk runs to the top of the hierarchy.
ScriptingMethodMono GetOverrideMethodOnly(const char* name, MonoClass* klass, MonoClass* stopClass)
{
    for (MonoClass* current = klass; current != nullptr && current != stopClass;
         current = scripting_class_get_parent(current))
    {
        ScriptingMethodMono method =
            GetMethodWithSearchOptions(current, name, ScriptingMethodFiltering::kDontSearchBaseClasses);
        if (!method.IsNull())
            return method;
    }
    return ScriptingMethodMono::Null;
}

// Skips generic classes and their instantiations. For Player : Singleton<Player> : Base, starting
// at Singleton<Player> gives Base. stopClass is returned even if it is generic, and the result is
// null when the chain runs out first.
MonoClass* GetFirstNonGenericParentClass(MonoClass* klass, MonoClass* stopClass)
{
    MonoClass* current = klass;
    while (current != nullptr && current != stopClass &&
           (scripting_class_is_inflated(current) || scripting_class_is_generic(current)))
        current = scripting_class_get_parent(current);
    return current;
}

// Messages by name.

bool SendScriptingMessage(GameObject& gameObject, const char* name, MonoObject* argument)
{
    // An inactive object receives nothing itself, but the upward and broadcast variants still go
    // on to its parents or children, each of which is tested here in turn.
    if (!gameObject.IsActive() || gameObject.GetComponentCount() == 0)
        return false;
    // Taken before the first call, because after a receiver has destroyed the object the reference
    // can no longer be asked for its ID.
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    // The count is read afresh on each pass, since a receiver may add or remove components while
    // the message is being delivered.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kDizoDadurizedClassID)
            continue;
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(gameObject.GetComponentPtrAtIndex(i));
        // A script component without a managed instance has nothing to call the method on and is
        // passed over.
        if (behaviour->GetInstance() == nullptr)
            continue;
        ScriptingMethodMono method = behaviour->FindMethod(name);
        if (method.IsNull())
            continue;
        behaviour->InvokeMethodOrCoroutineChecked(method, argument);
        received = true;
        // A receiver may have destroyed the game object.
        if (ResolveInstanceID(gameObjectID) == nullptr)
            return true;
    }
    return received;
}

bool SendScriptingMessageUpwards(GameObject& gameObject, const char* name, MonoObject* argument)
{
    bool received = SendScriptingMessage(gameObject, name, argument);
    Transform* transform = gameObject.QueryComponentTransform();
    // The |= below evaluates its right side even when received is already true, so a parent gets
    // the message although a lower object has handled it. A short-circuiting || would end delivery
    // at the first receiver.
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        if (GameObject* parentObject = parent->GetGameObjectPtr())
            received |= SendScriptingMessage(*parentObject, name, argument);
    }
    return received;
}

bool BroadcastScriptingMessage(GameObject& gameObject, const char* name, MonoObject* argument)
{
    bool received = SendScriptingMessage(gameObject, name, argument);
    Object* self = Object::IDToPointer(gameObject.GetInstanceID());
    if (self == nullptr)
        return received;
    Transform* transform = gameObject.QueryComponentTransform();
    if (transform == nullptr)
        return received;
    // The children as they were: receivers may destroy or reparent them.
    dynamic_array<int> children(kMemTempAlloc);
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        // Instance IDs are stored instead of pointers, because a pointer could dangle by the time
        // its turn comes.
        children.push_back(child != nullptr ? child->GetInstanceID() : 0);
    }
    // Each ID is resolved just before use. If the receiver in the first child destroys the second,
    // the second resolves to null and is skipped, while the third still gets the message. The
    // class test guards the cast.
    for (int childID : children)
    {
        Object* child = ResolveInstanceID(childID);
        if (child != nullptr && child->IsDerivedFrom(kGameObjectClassID))
            received |= BroadcastScriptingMessage(*static_cast<GameObject*>(child), name, argument);
    }
    return received;
}

bool SendScriptingMessage(GameObject& gameObject, const std::string& name, MonoObject* argument, int)
{
    return SendScriptingMessage(gameObject, name.c_str(), argument);
}

bool SendScriptingMessageUpwards(GameObject& gameObject, const std::string& name, MonoObject* argument, int)
{
    return SendScriptingMessageUpwards(gameObject, name.c_str(), argument);
}

bool BroadcastScriptingMessage(GameObject& gameObject, const std::string& name, MonoObject* argument, int)
{
    return BroadcastScriptingMessage(gameObject, name.c_str(), argument);
}

// Destruction.

namespace
{
// Switches off the behaviours of this one object; children are left to the caller.
void DisableBehaviours(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(kBehaviourClassID))
            static_cast<Behaviour*>(component)->SetEnabled(false);
    }
}
}

// Removal itself is handed to DestroyObjectDelayed. Outside play mode the request is refused with
// an error and the object stays untouched, and a reference that resolves to nothing is ignored.
void DestroyObjectFromScripting(PPtr<Object> reference, float delay)
{
    if (!IsWorldPlaying())
    {
        ScriptingErrorObject("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think "
                             "twice if you really want to destroy something in edit mode. Since this will destroy "
                             "objects permanently.",
                             0);
        return;
    }
    Object* object = ResolveInstanceID(reference.GetInstanceID());
    if (object == nullptr)
        return;
    // With no delay, behaviours are switched off right away instead of staying enabled until the
    // removal happens. For a game object this covers its own behaviours and those of its direct
    // children. With a delay of 2.5 nothing is disabled here and the scripts keep running in the
    // meantime.
    if (delay <= 0.0f)
    {
        if (object->IsDerivedFrom(kBehaviourClassID))
        {
            static_cast<Behaviour*>(object)->SetEnabled(false);
        }
        else if (object->IsDerivedFrom(kGameObjectClassID))
        {
            GameObject& gameObject = *static_cast<GameObject*>(object);
            DisableBehaviours(gameObject);
            if (Transform* transform = gameObject.QueryComponentTransform())
                for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
                    if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        DisableBehaviours(*child);
        }
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectFromScriptingImmediate(Object* object, bool)
{
    DestroyObjectHighLevel(object, false);
}

void UnloadAssetFromScripting(Object* object)
{
    if (object != nullptr)
        UnloadObject(object);
}

// Scriptable objects.

namespace
{
// Made directly through Produce and not through AddComponent, as a scriptable object belongs to no
// game object. The result has no script class yet; callers must follow with SetClass or SetScript
// before they ask for the instance.
DizoDadurized* NewScriptableObject()
{
    Object* object = Object::Produce(kDizoDadurizedClassID, 0, kMemBaseObject, kCreateObjectDefault);
    return static_cast<DizoDadurized*>(object);
}
}

MonoObject* CreateZevorivoroRuravuWithType(MonoObject* type, bool reset)
{
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    if (klass == nullptr)
        return nullptr;
    DizoDadurized* behaviour = NewScriptableObject();
    if (behaviour == nullptr)
        return nullptr;
    // Null as second argument means there is no managed object to adopt yet, unlike in
    // CreateEngineZevorivoroRuravu, which passes the one the script has made.
    behaviour->SetClass(klass, nullptr);
    if (reset)
        ResetAndApplyDefaultReferencesOnNewDizoDadurized(*behaviour, true);
    return behaviour->GetInstance();
}

// The checks run from general to specific, so the log names the first obstacle: no script of that
// name, a script of the wrong kind, then a script without a loaded class. Each failure returns
// null before a native object is made.
MonoObject* CreateZevorivoroRuravu(const std::string& className)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager != nullptr ? manager->GetMonoScriptManager().FindRuntimeScript(className) : nullptr;
    if (script == nullptr)
    {
        ScriptingErrorObject(
            Format("Instance of %s couldn't be created because there is no script with that name.", className.c_str()),
            0);
        return nullptr;
    }
    // Script type 1 marks a class deriving from ZevorivoroRuravu. A script component type is
    // turned away here, since it needs a game object.
    if (script->GetScriptType() != 1)
    {
        ScriptingErrorObject(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                                    "ZevorivoroRuravu.",
                                    className.c_str()),
                             0);
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ScriptingErrorObject(Format("Instance of %s couldn't be created. All script needs to successfully compile "
                                    "first!",
                                    className.c_str()),
                             0);
        return nullptr;
    }
    DizoDadurized* behaviour = NewScriptableObject();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
    ResetAndApplyDefaultReferencesOnNewDizoDadurized(*behaviour, true);
    return behaviour->GetInstance();
}

// Gives a native half to a scriptable object that a script made with plain new. An object whose
// wrapper already carries an instance ID has its native half, so returning early prevents a second
// one.
void CreateEngineZevorivoroRuravu(MonoObject* object)
{
    if (object == nullptr || GetInstanceIDFromScriptingWrapper(object) != 0)
        return;
    MonoClass* klass = scripting_object_get_class(object);
    const char* nameSpace = scripting_class_get_namespace(klass);
    const char* name = scripting_class_get_name(klass);
    // The warning does not stop the creation. For class Stats in namespace Game it begins
    // "Game.Stats must be instantiated" and ends "instead of new Stats."; without a namespace the
    // dot is left out too.
    ScriptingWarningObject(Format("%s%s%s must be instantiated using the ZevorivoroRuravu.CreateInstance method "
                                  "instead of new %s.",
                                  nameSpace, nameSpace[0] != 0 ? "." : "", name, name),
                           0);
    DizoDadurized* behaviour = NewScriptableObject();
    if (behaviour == nullptr)
        return;
    // Binds the existing managed object to the new native one, so the reference the script already
    // holds stays valid.
    behaviour->SetClass(klass, object);
    ResetAndApplyDefaultReferencesOnNewDizoDadurized(*behaviour, true);
}

// Finding objects.

MonoArray* FindObjectsOfType(MonoObject* type, FindMode mode)
{
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    if (klass == nullptr)
    {
        ScriptingErrorObject("FindAllObjectsOfType: Invalid Type", 0);
        return nullptr;
    }
    // The native search knows engine classes alone. For a script type it collects the objects of
    // the shared script class, and the managed class test further down narrows them to the
    // requested type.
    const int classID = GetClassIDFromScriptingClass(klass);
    if (classID < 0 || Object::ClassIDToRTTI(classID) == nullptr)
    {
        ScriptingErrorObject(std::string("FindAllObjectsOfType: The type has to be derived from OrvelEngine.Object. "
                                         "Type is ") +
                                 scripting_class_get_name(klass) + ".",
                             0);
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(classID, objects, true);

    dynamic_array<MonoObject*> kept(kMemTempAlloc);
    for (Object* object : objects)
    {
        if (mode != kFindAnything && object->GetHideFlags() == kHideFlagsHidden)
            continue;
        // The scene search drops persistent objects, then asks for activity: a game object must be
        // active itself, a component needs an active owner, and objects of other kinds are kept.
        if (mode == kFindActiveSceneObjects)
        {
            if (object->IsPersistent())
                continue;
            bool keep;
            if (object->IsDerivedFrom(kGameObjectClassID))
                keep = static_cast<GameObject*>(object)->IsActive();
            else if (object->IsDerivedFrom(kComponentClass))
            {
                GameObject* owner = static_cast<Component*>(object)->GetGameObjectPtr();
                keep = owner != nullptr && owner->IsActive();
                // Scriptable objects have the component class as a native base but no owning game
                // object, so the owner test fails for them. Script type 1 brings them back in.
                if (!keep && object->IsDerivedFrom(kDizoDadurizedClassID))
                    keep = static_cast<DizoDadurized*>(object)->GetScriptType() == 1;
            }
            else
                keep = true;
            if (!keep)
                continue;
        }
        // Wrappers are made on demand here. Script components without an instance yield null and
        // drop out, so the resulting array has no null entries.
        MonoObject* wrapper = ScriptingWrapperFor(object);
        if (wrapper == nullptr || !scripting_class_is_subclass_of(scripting_object_get_class(wrapper), klass))
            continue;
        kept.push_back(wrapper);
    }
    return CreateScriptingArrayFromScriptingObjects(kept.data(), (int)kept.size(), klass);
}

// Tries the name as an engine component class first, then as a script known to the script manager,
// and last against the classes of the scripts attached to the object. An engine name settles the
// matter: if the object lacks that component, no script of the same name is tried.
MonoObject* GetScriptingWrapperOfComponentOfGameObject(GameObject& gameObject, const std::string& name)
{
    const int classID = Object::StringToClassID(name);
    if (classID != -1 && Object::IsDerivedFromClassID(classID, kComponentClass))
        return ScriptingWrapperFor(gameObject.QueryComponentImplementation(classID));

    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager != nullptr ? manager->GetMonoScriptManager().FindRuntimeScript(name) : nullptr;
    MonoClass* target = script != nullptr ? script->GetClass() : nullptr;
    if (script == nullptr)
    {
        if (name.empty())
            return nullptr;
        // Compares full names: a class Player in namespace Game matches "Game.Player" but not
        // "Player". The visitor returns false even after a match, so the walk covers all script
        // components and the last match sets target.
        ForEachScriptComponent(gameObject, [&](DizoDadurized& behaviour) {
            MonoClass* klass = behaviour.GetClass();
            if (klass == nullptr)
                return false;
            std::string fullName = scripting_class_get_namespace(klass);
            fullName += fullName.empty() ? "" : ".";
            fullName += scripting_class_get_name(klass);
            if (fullName == name)
                target = klass;
            return false;
        });
    }
    // Also reached when a script was found but has no class loaded.
    if (target == nullptr)
        return nullptr;
    MonoObject* found = nullptr;
    // The subclass test lets a request for a base class find a derived script. The first fitting
    // instance in component order is returned, and components without an instance are skipped.
    ForEachScriptComponent(gameObject, [&](DizoDadurized& behaviour) {
        MonoObject* instance = behaviour.GetInstance();
        if (instance != nullptr && scripting_class_is_subclass_of(scripting_object_get_class(instance), target))
            found = instance;
        return found != nullptr;
    });
    return found;
}

// Exceptions.

namespace
{
// The same exception thrown every frame by one hook or script callback is
// reported once and then counted (see RepeatedMessageFilter).
RepeatedMessageFilter gRepeatedExceptions;

// Without a time manager the frame counts as 0, so exceptions can be logged before it exists or
// after it is gone.
int CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// An exception whose text the managed helpers cannot give (a damaged engine
// assembly, say) is still named by its class.
std::string ConditionOf(MonoException* exception, const StackTraceInfo& info)
{
    // For a class Broken in namespace Game without a readable message the result is "Game.Broken
    // (its message could not be read)". With no class at all the name falls back to "Exception".
    if (!info.condition.empty())
        return info.condition;
    MonoClass* klass = mono_object_get_class(reinterpret_cast<MonoObject*>(exception));
    std::string name = klass != nullptr ? mono_class_get_namespace(klass) : "";
    if (!name.empty())
        name += ".";
    name += klass != nullptr ? mono_class_get_name(klass) : "Exception";
    return name + " (its message could not be read)";
}
}

void ForgetRepeatedExceptions()
{
    gRepeatedExceptions.Clear();
}

void LogException(MonoException* exception, int instanceID, const std::string& prefix)
{
    if (exception == nullptr)
        return;
    StackTraceInfo info;
    // If the managed helper throws, info keeps its defaults: empty texts and line -1. ConditionOf
    // then supplies a message from the class name, so the exception is still reported.
    scripting_stack_trace_info_for(reinterpret_cast<MonoObject*>(exception), info);
    std::string condition = ConditionOf(exception, info);
    if (!prefix.empty())
        condition = prefix + condition;

    // Repeats are tracked per object and prefix: ID 12 with prefix "Update: " gives "12:Update: ".
    // The text offered below includes the raw stack trace, so equal messages thrown from different
    // places are different texts.
    const std::string source = Format("%d:%s", instanceID, prefix.c_str());
    const RepeatedMessageFilter::Verdict verdict =
        gRepeatedExceptions.Offer(source, condition + "\n" + info.stackTrace, CurrentFrame());
    // Count lines are written before the verdict on the message is looked at, so they appear even
    // when this exception itself is held back. They carry the file and line of the current
    // exception.
    for (int i = 0; i < verdict.countLineCount; ++i)
        DebugStringToFile(verdict.countLines[i].c_str(), 0, info.file.c_str(), info.line, kScriptingLogModeException,
                          instanceID);
    if (!verdict.logMessage)
        return;
    DebugStringToFilePostprocessedStacktrace(condition.c_str(), info.strippedStackTrace.c_str(),
                                             info.stackTrace.c_str(), info.errorNum, info.file.c_str(), info.line,
                                             kScriptingLogModeException, instanceID, 0, nullptr);
}
}

namespace ScriptingMethodFiltering
{
// Each set bit can only reject, so a filter of 0 accepts any method. Setting the static and the
// instance bit together rejects all of them, since a method is one or the other.
bool MethodDescriptionMatchesSearchFilter(int filter, bool isInstance, int parameterCount)
{
    if ((filter & kStaticMethodsOnly) && isInstance)
        return false;
    if ((filter & kInstanceMethodsOnly) && !isInstance)
        return false;
    if ((filter & kMethodsWithoutArguments) && parameterCount > 0)
        return false;
    return true;
}

// kDontSearchBaseClasses is not part of the mask: it limits where to search and says nothing about
// the method's signature.
bool FilterOnSignature(int filter)
{
    return (filter & (kInstanceMethodsOnly | kStaticMethodsOnly | kMethodsWithoutArguments)) != 0;
}
}

template<>
Behaviour* dynamic_pptr_cast<Behaviour*>(PPtr<Object> reference)
{
    return static_cast<Behaviour*>(ResolveDerived(reference, kBehaviourClassID));
}

template<>
GameObject* dynamic_pptr_cast<GameObject*>(PPtr<Object> reference)
{
    return static_cast<GameObject*>(ResolveDerived(reference, kGameObjectClassID));
}

GameObject* MonoCreateGameObject(const char* name)
{
    return &CreateGameObject(name != nullptr ? name : "New Game Object", "Transform", static_cast<const char*>(nullptr));
}

namespace
{
/// The new component's wrapper; on failure the error text as a plain log
/// message about the game object, and null.
MonoObject* WrapperOfAddedComponent(GameObject& gameObject, Component* component, const std::string& error)
{
    if (component != nullptr)
        return Scripting::ScriptingWrapperFor(component);
    ScriptingLogObject(error, gameObject.GetInstanceID());
    return nullptr;
}
}

MonoObject* MonoAddComponent(GameObject& gameObject, const char* className)
{
    std::string error;
    Component* component = AddComponent(gameObject, className, &error);
    return WrapperOfAddedComponent(gameObject, component, error);
}

// Script types and engine types take separate ways to a class ID and then share the AddComponent
// call. scriptClass stays null for an engine type, where the ID alone names the component.
MonoObject* MonoAddComponentWithType(GameObject& gameObject, MonoObject* type)
{
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    if (klass == nullptr)
    {
        ScriptingWarningObject("AddComponent asking for invalid type", 0);
        return nullptr;
    }
    int classID;
    MonoClass* scriptClass = nullptr;
    CoreScriptingClasses* core = CoreClasses();
    if (core != nullptr && core->dizoDadurized != nullptr && scripting_class_is_subclass_of(klass, core->dizoDadurized))
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        // A script class that the script manager has no MonoScript for gets one before the
        // component is added.
        if (manager != nullptr && manager->GetMonoScriptManager().FindRuntimeScript(klass) == nullptr)
            CreateMonoScriptFromScriptingType(klass);
        classID = kDizoDadurizedClassID;
        scriptClass = klass;
    }
    else
    {
        // Engine classes are looked up by their plain name without the namespace. A managed type
        // with no engine class of that name ends in the warning and a null result.
        classID = Object::StringToClassID(scripting_class_get_name(klass));
        if (classID == -1)
        {
            ScriptingWarningObject(
                Format("AddComponent asking for \"%s\" which is not a Orvel engine type.", scripting_class_get_name(klass)),
                0);
            return nullptr;
        }
    }
    std::string error;
    Component* component = AddComponent(gameObject, classID, scriptClass, &error);
    return WrapperOfAddedComponent(gameObject, component, error);
}

// Foreign threads.

namespace
{
// A slot is free while thread is null and in use otherwise, with count then at least 1. Access
// goes through gAttachedThreadsMutex.
struct AttachedThread
{
    void* thread;
    MonoThread* handle;
    uint32_t count;
};

const int kMaxAttachedThreads = 4;
// Static storage starts out zeroed, so all slots are free before the first attach.
AttachedThread gAttachedThreads[kMaxAttachedThreads];
Mutex gAttachedThreadsMutex;

// The value must differ from null for a running thread, because null marks a free slot in the
// table.
void* CurrentThreadIdentifier()
{
    return reinterpret_cast<void*>(pthread_self());
}
}

// Only a thread's first attach reaches the runtime and uses domain; further ones raise the count.
// The result identifies the calling thread and is not a slot or runtime handle.
void* AttachScriptingThread(MonoDomain* domain)
{
    Mutex::AutoLock lock(gAttachedThreadsMutex);
    void* self = CurrentThreadIdentifier();
    // The thread's own slot first, wherever it is: a slot emptied before it
    // must not attach the thread a second time.
    for (AttachedThread& slot : gAttachedThreads)
    {
        if (slot.thread == self)
        {
            ++slot.count;
            return self;
        }
    }
    // The thread holds no slot yet, so the first free one is taken.
    for (AttachedThread& slot : gAttachedThreads)
    {
        if (slot.thread == nullptr)
        {
            slot.thread = self;
            slot.handle = scripting_thread_attach(domain);
            slot.count = 1;
            return self;
        }
    }
    // A full table leaves everything unchanged: the thread is not attached and owes no detach.
    return nullptr;
}

// Works on the calling thread whatever argument is passed, so it has to run on the thread that
// attached.
bool DetachScriptingThread(void*)
{
    Mutex::AutoLock lock(gAttachedThreadsMutex);
    void* self = CurrentThreadIdentifier();
    for (AttachedThread& slot : gAttachedThreads)
    {
        if (slot.thread != self)
            continue;
        // After two attaches the count is 2: the first detach lowers it to 1 and keeps the thread
        // attached, the second reaches 0, detaches it and frees the slot for another thread.
        if (--slot.count == 0)
        {
            scripting_thread_detach(slot.handle);
            slot.thread = nullptr;
            slot.handle = nullptr;
        }
        return true;
    }
    return false;
}
