#pragma once

// The one road for adding components, creating game objects and destroying
// objects from code, and the small queries over game objects that many
// subsystems share. Adding refusals are sentences written into an optional
// error string; destroying refusals are logged.

#include <cstdarg>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/ObjectTypes.h"

class Object;
class MonoScript;
class MessageIdentifier;
class Transform;
struct ICallString;
struct MessageData;
namespace Orvel
{
class Component;
class GameObject;
}

// ---------------------------------------------------------------------------
// Adding components and creating game objects.

/// One entry of a collection: an engine class and, for a script component, its class.
struct AddComponentData
{
    int classID;
    MonoClass* scriptClass;
};

/// Collects the components that adding (classID, scriptClass) implies, checked
/// against the requirement tables and the script rules. addList ends with the
/// requested class and holds every requirement before the class needing it.
bool CollectComponentsWithoutAdding(Orvel::GameObject& go, int classID, MonoClass* scriptClass,
                                    dynamic_array<AddComponentData>& addList,
                                    dynamic_array<AddComponentData>& collected, std::string* error);

/// Adds the component with every requirement it implies; null when refused.
/// A script component is class 114 with the script's class.
Orvel::Component* AddComponent(Orvel::GameObject& go, int classID, MonoClass* scriptClass, std::string* error);
/// Adds by engine class name (an "OrvelEngine." prefix is dropped) or by script class name.
Orvel::Component* AddComponent(Orvel::GameObject& go, const char* name, std::string* error);
/// Adds each name up to a null pointer, logging each failure.
void AddComponents(Orvel::GameObject& go, const char* first, ...);
void AddComponentsFromVAList(Orvel::GameObject& go, const char* first, va_list rest);

/// Creates and attaches one component without the collection checks, and
/// awakes it once when it is complete (mode 4, with 8 when the game object is
/// active); null when it cannot be made or script code destroyed it.
Orvel::Component* AddComponentUnchecked(Orvel::GameObject& go, int classID, MonoScript* script, std::string* error);
Orvel::Component* AddComponentUnchecked(Orvel::GameObject& go, int classID, MonoClass* scriptClass,
                                        std::string* error);
/// Without error text, so that a null literal picks a form.
inline Orvel::Component* AddComponentUnchecked(Orvel::GameObject& go, int classID, std::nullptr_t, std::string* error)
{
    return AddComponentUnchecked(go, classID, static_cast<MonoClass*>(nullptr), error);
}

/// False when a component derived from classID is there and classID allows one,
/// or when a component conflicts with classID.
bool CanAddComponent(Orvel::GameObject& go, int classID);
/// Whether adding would succeed and add a Transform or RectTransform.
bool WillAddComponentChangeTransform(Orvel::GameObject& go, int classID, MonoClass* scriptClass);
/// True for a class that is not abstract; else lists the classes that could stand in.
bool CheckForAbstractClass(Orvel::GameObject& go, ClassIDType classID, std::string* error);
// The script rules themselves (CanAddScript, GetParentTypeDisallowingMultipleInclusion,
// IsComponentSubclassOfMonoClass) belong to the scripting runtime: Runtime/Mono/ScriptComponentRules.h.

/// A new active game object with the components of the names that follow, ended by a null pointer.
Orvel::GameObject& CreateGameObject(const std::string& name, const char* first, ...);
Orvel::GameObject& CreateGameObjectWithVAList(const std::string& name, const char* first, va_list rest);
Orvel::GameObject& CreateGameObjectWithHideFlags(const std::string& name, bool active, int hideFlags,
                                                 const char* first, ...);
/// Reset, name, awake (mode 4) and activate an existing game object.
void ActivateGameObject(Orvel::GameObject& go, const std::string& name);
/// The same without activation.
void SetNameAndResetGameObject(Orvel::GameObject& go, const std::string& name);
/// A stand-alone object (no game object), typically a script object.
Object* CreateZevorivoroRuravuUnchecked(int classID, MonoScript* script, std::string* error);

// ---------------------------------------------------------------------------
// Destroying.

/// Destroys the object now, or logs why not. forceDestroy skips the
/// dependency check of components. Null is ignored.
void DestroyObjectHighLevel(Object* object, bool forceDestroy = false);
/// CanReplaceComponent with no replacement class.
bool CanRemoveComponent(Orvel::Component& component, std::string* error);
/// Whether the component may go, a component of replacementClassID (-1: none)
/// taking its place. On refusal error holds the reason, else it is emptied.
bool CanReplaceComponent(Orvel::Component& component, int replacementClassID, std::string* error);
/// Destroys the game object and all its descendants.
void DestroyGameObjectHierarchy(Orvel::GameObject& go);
/// Detaches the transform from its parent and destroys its children's game objects.
void DestroyTransformComponentAndChildHierarchy(Transform& transform);
/// Deletes the game object and its components at once, without notification.
void UnloadGameObjectAndComponents(Orvel::GameObject& go);
/// The same for the whole hierarchy, children first.
void UnloadGameObjectHierarchy(Orvel::GameObject& go);

// ---------------------------------------------------------------------------
// Queries.

/// Sends the message to every active game object.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data);
/// The first active game object with the tag; tag 0 finds nothing.
Orvel::GameObject* FindGameObjectWithTag(unsigned int tag);
void FindGameObjectsWithTag(unsigned int tag, dynamic_array<Orvel::GameObject*>& result);
/// The first enabled Camera on an active game object tagged "MainCamera".
Orvel::Component* FindMainCamera();
/// Reset, SmartReset, then AwakeFromLoad with mode 0.
void SmartResetObject(Object& object);
/// The component of a class, or for class 114 of a script.
Orvel::Component* GetComponentWithScript(Orvel::GameObject& go, int classID, MonoScript* script);
void GetComponentsInChildren(Orvel::GameObject& go, bool includeInactive, int classID,
                             dynamic_array<Orvel::Component*>& result);
/// exactType false: components derived from classID; true: of exactly classID.
template<bool exactType>
void GetComponentsInChildrenImpl(Orvel::GameObject& go, int classID, dynamic_array<Orvel::Component*>& result);
/// The nearest component of the class on go or above it.
Orvel::Component* FindAncestorComponentImpl(Orvel::GameObject& go, int classID);
Orvel::Component* FindAncestorComponentExactTypeImpl(Orvel::GameObject& go, int classID);
/// The tag of a script string; raises a managed exception for a null or unknown
/// name and then does not return.
unsigned int ExtractTagThrowing(ICallString name);
/// "Name (OrvelEngine.Class)"; "null" for null.
std::string OrvelObjectToString(Object* object);
/// "Root/.../Name" for a game object or component; "" otherwise.
std::string GetSceneHierarchyPath(Object* object);
/// "Scene hierarchy path \"Root/.../Name\""; "" for an empty path.
std::string GetSceneHierarchyPathDescriptive(Object* object);
