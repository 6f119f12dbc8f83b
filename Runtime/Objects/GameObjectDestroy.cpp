// Destroying objects, components and game-object hierarchies from code.

#include "Runtime/Objects/GameObjectUtility.h"

#include <utility>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/ComponentRequirements.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectScriptHooks.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
const char* const kDestroyedTwice =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kBeingActivated = "Cannot destroy GameObject while it is being activated or deactivated.";
const char* const kForeignChildEntries =
    "Transform hierarchy is broken: a child list names Transforms that are not its children. The entries were "
    "removed before destroying.";

/// Whether instanceID still names object (loaded on demand): script code run by a callback may have destroyed it.
bool StillAlive(int instanceID, const Object* object)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return instanceID != 0 && (Object*)reference == object;
}

/// Whether a walk down from gameObject has gone deeper than there are
/// Transforms: the child lists of damaged data loop (reported).
bool WalkedIntoALoop(Orvel::GameObject& gameObject, int depthLeft)
{
    if (depthLeft > 0)
        return false;
    if (Transform* transform = gameObject.QueryComponentTransform())
        transform->ReportHierarchyLoop();
    return true;
}

/// Takes out of each child list reachable from transform, through every
/// entry, the entries that do not point back: null, or a Transform whose
/// father is another. Only data damaged in memory has them (loading repairs
/// them away). Left in place, the destruction's walks would tell Transforms
/// outside the hierarchy that they are destroyed, and a list that loops back
/// into the hierarchy without being a father's would keep naming a Transform
/// once it is freed. Returns how many entries were taken out.
int DropEntriesNotPointingBack(Transform& transform, int depthLeft)
{
    // Deeper than there are Transforms: a loop of fathers, which the walks after this report.
    if (depthLeft <= 0)
        return 0;
    int dropped = 0;
    Transform::TransformComList& children = transform.m_Children;
    for (size_t i = 0; i < children.size();)
    {
        Transform* child = children[i];
        if (child != nullptr && child->m_Father == &transform)
        {
            dropped += DropEntriesNotPointingBack(*child, depthLeft - 1);
            ++i;
            continue;
        }
        children.erase(children.begin() + i, children.begin() + i + 1);
        ++dropped;
        // Its own lists may lead back into this hierarchy. (A walk that comes
        // back to this Transform cleans this list itself; i then still stands
        // at or past the entries left to look at.)
        if (child != nullptr)
            dropped += DropEntriesNotPointingBack(*child, depthLeft - 1);
    }
    return dropped;
}

/// Drops the damaged child entries reachable from transform before it and its descendants are destroyed.
void RepairChildListsBeforeDestroying(Transform& transform)
{
    if (DropEntriesNotPointingBack(transform, Transform::GetLiveTransformCount()) != 0)
        ErrorStringObject(kForeignChildEntries, transform.GetInstanceID());
}

/// Takes a surviving Transform out of its father for good: it becomes a root.
void DetachFromParent(Transform& transform)
{
    transform.RemoveFromParent(false);
    transform.m_Father = nullptr;
}

void PreDestroyRecursive(Orvel::GameObject& gameObject, int& counter, int depthLeft)
{
    if (WalkedIntoALoop(gameObject, depthLeft))
        return;
    if (gameObject.IsActivating())
    {
        ErrorStringObject(kBeingActivated, gameObject.GetInstanceID());
        return;
    }
    Orvel::GameObject::InvokeDestroyedCallback(&gameObject);
    gameObject.WillDestroyGameObject();
    counter += gameObject.GetComponentCount() + 1;
    if (Transform* transform = gameObject.QueryComponentTransform())
    {
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (Orvel::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                PreDestroyRecursive(*child, counter, depthLeft - 1);
        }
    }
}

/// Puts one object into the batch, committing a full batch and starting one of 256 first.
void AddToBatch(BatchDelete& batch, Object* object)
{
    if (object->IsPersistent())
    {
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
    }
    if (batch.objectCount == batch.reservedObjectCount)
    {
        CommitBatchDelete(batch);
        CreateBatchDelete(batch, kMaxBatchDeleteObjects);
    }
    batch.objects[batch.objectCount++] = object;
}

void DestroyGameObjectRecursive(Orvel::GameObject& gameObject, BatchDelete& batch, int depthLeft)
{
    if (WalkedIntoALoop(gameObject, depthLeft))
        return;
    Transform* transform = gameObject.QueryComponentTransform();
    if (gameObject.IsActivating())
    {
        if (transform != nullptr)
            DetachFromParent(*transform);
        ErrorStringObject(kBeingActivated, gameObject.GetInstanceID());
        return;
    }
    if (transform != nullptr)
    {
        // In child order. Each child leaves the list before it is handed over, so
        // that no Transform is cleaned up while its father still lists it.
        while (transform->GetChildrenCount() != 0)
        {
            Transform* child = transform->m_Children[0];
            if (child == nullptr || child->m_Father != transform)
            {
                // An entry of damaged data that is not this Transform's child: dropped, not destroyed.
                transform->m_Children.erase(transform->m_Children.begin(), transform->m_Children.begin() + 1);
                continue;
            }
            Orvel::GameObject* childObject = child->GetGameObjectPtr();
            DetachFromParent(*child);
            if (childObject != nullptr)
                DestroyGameObjectRecursive(*childObject, batch, depthLeft - 1);
        }
    }
    // The list is taken over, not copied: the game object is left with an empty one.
    Orvel::GameObject::Container components(std::move(gameObject.GetComponentContainerInternal()));
    for (size_t i = 0; i < components.size(); ++i)
    {
        if (Orvel::Component* component = components[i].second)
            AddToBatch(batch, component);
    }
    AddToBatch(batch, &gameObject);
}

/// The second pass over the game objects of gameObjects under one batch of count objects.
void DestroyInBatches(Orvel::GameObject* const* gameObjects, size_t gameObjectCount, int count)
{
    if (count == 0)
        return;
    BatchDelete batch;
    CreateBatchDelete(batch, count);
    for (size_t i = 0; i < gameObjectCount; ++i)
        DestroyGameObjectRecursive(*gameObjects[i], batch, Transform::GetLiveTransformCount());
    CommitBatchDelete(batch);
}

std::string ComponentDisplayName(Orvel::Component& component)
{
    if (component.GetClassID() == ClassTraits_DizoDadurized::kClassID)
        return GetScriptClassNameOf(GetComponentManagedClass(component)) + " (Script)";
    return component.GetClassName();
}

void AppendDependent(std::string& dependents, bool& found, const std::string& name)
{
    if (found)
        dependents += ", ";
    dependents += name;
    found = true;
}

/// Whether a component of go other than the two given has a managed class equal to or derived from required.
bool AnotherComponentMeets(Orvel::GameObject& go, const Orvel::Component* a, const Orvel::Component* b,
                           MonoClass* required)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Orvel::Component* other = go.GetComponentPtrAtIndex(i);
        if (other == nullptr || other == a || other == b)
            continue;
        if (IsManagedSubclassOf(GetComponentManagedClass(*other), required))
            return true;
    }
    return false;
}

void DestroyComponentHighLevel(Orvel::Component& component, bool forceDestroy)
{
    if (component.GetClassID() == ClassTraits_DizoDadurized::kClassID && IsScriptComponentDestroying(component))
    {
        ErrorString(kDestroyedTwice);
        return;
    }
    Orvel::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        DestroySingleObject(&component);
        return;
    }
    const int instanceID = component.GetInstanceID();
    if (GetDisableImmediateDestruction())
    {
        ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          instanceID);
        return;
    }
    if (gameObject->IsDestroying())
    {
        ErrorString(kDestroyedTwice);
        return;
    }
    if (gameObject->IsActivating())
    {
        ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                          gameObject->GetInstanceID());
        return;
    }
    if (!forceDestroy)
    {
        std::string error;
        if (!CanReplaceComponent(component, -1, &error))
        {
            ErrorStringObject(error, instanceID);
            return;
        }
    }
    if (component.GetClassID() == ClassTraits_RectTransform::kClassID)
    {
        ErrorStringObject(Format("Can't destroy RectTransform component of '%s'. If you want to destroy the game "
                                 "object, please call 'Destroy' on the game object instead. Destroying the "
                                 "RectTransform component is not allowed.",
                                 gameObject->GetName()),
                          instanceID);
        return;
    }
    if (gameObject->IsActive())
    {
        component.Deactivate(Orvel::kWillDestroySingleComponentDeactivate);
        if (!StillAlive(instanceID, &component))
            return;
    }
    component.WillDestroyComponent();
    if (!StillAlive(instanceID, &component))
        return;
    const int index = gameObject->GetComponentIndex(&component);
    if (index == -1)
        ErrorString("Component Removing internal failure");
    else
        gameObject->RemoveComponentAtIndex(index);
    DestroySingleObject(&component);
}

void DestroyGameObjectHighLevel(Orvel::GameObject& gameObject)
{
    if (GetDisableImmediateDestruction())
    {
        ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsDestroying())
    {
        ErrorString(kDestroyedTwice);
        return;
    }
    Transform* transform = gameObject.QueryComponentTransform();
    Orvel::GameObject* parent =
        transform != nullptr && transform->GetParent() != nullptr ? transform->GetParent()->GetGameObjectPtr() : nullptr;
    if (gameObject.IsActivating() || (parent != nullptr && parent->IsActivating()))
    {
        ErrorStringObject(kBeingActivated, gameObject.GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}

/// Deletes the game object's components and then the game object at once; the caller holds the creation lock.
void DeleteGameObjectAndComponents(Orvel::GameObject& go)
{
    Orvel::GameObject::Container components = go.GetComponentContainer();
    go.GetComponentContainerInternal().clear();
    for (size_t i = 0; i < components.size(); ++i)
    {
        if (Orvel::Component* component = components[i].second)
            delete_object_internal(component);
    }
    delete_object_internal(&go);
}

void UnloadGameObjectHierarchyRecursive(Orvel::GameObject& go, int depthLeft)
{
    if (WalkedIntoALoop(go, depthLeft))
        return;
    if (Transform* transform = go.QueryComponentTransform())
    {
        // The children are deleted before their father, whose list they are taken out of first.
        Transform::TransformComList children = transform->m_Children;
        transform->m_Children.clear();
        for (Transform* child : children)
        {
            if (child == nullptr || child->m_Father != transform)
                continue;
            child->m_Father = nullptr;
            if (Orvel::GameObject* childObject = child->GetGameObjectPtr())
                UnloadGameObjectHierarchyRecursive(*childObject, depthLeft - 1);
        }
    }
    DeleteGameObjectAndComponents(go);
}
}

void DestroyObjectHighLevel(Object* object, bool forceDestroy)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom(ClassTraits_Component::kClassID))
    {
        DestroyComponentHighLevel(*static_cast<Orvel::Component*>(object), forceDestroy);
        return;
    }
    if (object->IsDerivedFrom(ClassTraits_GameObject::kClassID))
    {
        DestroyGameObjectHighLevel(*static_cast<Orvel::GameObject*>(object));
        return;
    }
    if (object->IsDerivedFrom(ClassTraits_AssetBundle::kClassID))
    {
        ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                          "AssetBundle.",
                          object->GetInstanceID());
        return;
    }
    DestroySingleObject(object);
}

bool CanRemoveComponent(Orvel::Component& component, std::string* error)
{
    return CanReplaceComponent(component, -1, error);
}

bool CanReplaceComponent(Orvel::Component& component, int replacementClassID, std::string* error)
{
    Orvel::GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr || go->GetComponentIndex(&component) == -1)
        return false;
    const int classID = component.GetClassID();
    if (classID == ClassTraits_Transform::kClassID)
    {
        if (error != nullptr)
            *error = Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please "
                            "call 'Destroy' on the game object instead. Destroying the transform component is not "
                            "allowed.",
                            go->GetName());
        return false;
    }

    const bool isScript = classID == ClassTraits_DizoDadurized::kClassID;
    MonoClass* componentClass = GetComponentManagedClass(component);
    MonoClass* componentScriptClass = isScript ? componentClass : nullptr;
    MonoClass* replacementClass = replacementClassID != -1 ? GetManagedClassOfClassID(replacementClassID) : nullptr;

    std::string dependents;
    bool found = false;
    int sameKind = 0;
    dynamic_array<MonoClass*> requiredClasses(kMemTempAlloc);
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Orvel::Component* dependent = go->GetComponentPtrAtIndex(i);
        if (dependent == nullptr)
            continue;
        const int dependentClassID = go->GetComponentClassIDAtIndex(i);
        if (FindRequiredComponentsForComponent(dependentClassID).count(classID) != 0)
            AppendDependent(dependents, found, dependent->GetClassName());

        if (dependentClassID != ClassTraits_DizoDadurized::kClassID)
        {
            if (dependentClassID == classID)
                ++sameKind;
            continue;
        }
        MonoClass* dependentScriptClass = GetComponentManagedClass(*dependent);
        if (dependentScriptClass == nullptr)
            continue;
        requiredClasses.clear();
        GetRequiredClassesOfScript(dependentScriptClass, requiredClasses);
        for (MonoClass* required : requiredClasses)
        {
            if (required == nullptr || !IsManagedSubclassOf(componentClass, required))
                continue;
            if (AnotherComponentMeets(*go, &component, dependent, required))
                continue;
            if (replacementClass != nullptr && IsManagedSubclassOf(replacementClass, required))
                continue;
            AppendDependent(dependents, found, GetScriptClassNameOf(dependentScriptClass) + " (Script)");
        }
        if (dependentScriptClass == componentScriptClass)
            ++sameKind;
    }

    if (found && sameKind < 2)
    {
        if (error != nullptr)
            *error = Format("Can't remove %s because %s depends on it", ComponentDisplayName(component).c_str(),
                            dependents.c_str());
        return false;
    }
    if (error != nullptr)
        error->clear();
    return true;
}

void DestroyGameObjectHierarchy(Orvel::GameObject& go)
{
    if (Transform* transform = go.QueryComponentTransform())
        RepairChildListsBeforeDestroying(*transform);
    go.Deactivate(Orvel::kWillDestroyGameObjectDeactivate);
    int counter = 0;
    PreDestroyRecursive(go, counter, Transform::GetLiveTransformCount());
    if (Transform* transform = go.QueryComponentTransform())
        transform->RemoveFromParent(false);
    Orvel::GameObject* top = &go;
    DestroyInBatches(&top, 1, counter);
}

void DestroyTransformComponentAndChildHierarchy(Transform& transform)
{
    RepairChildListsBeforeDestroying(transform);
    if (transform.GetChildrenCount() == 0)
    {
        transform.RemoveFromParent(false);
        return;
    }
    dynamic_array<Orvel::GameObject*> children(kMemTempAlloc);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Orvel::GameObject* child = transform.GetChild(i).GetGameObjectPtr())
            children.push_back(child);
    }
    int counter = 0;
    for (Orvel::GameObject* child : children)
    {
        child->Deactivate(Orvel::kWillDestroyGameObjectDeactivate);
        PreDestroyRecursive(*child, counter, Transform::GetLiveTransformCount());
    }
    transform.RemoveFromParent(false);
    // Each child leaves the list as it is handed over.
    for (Orvel::GameObject* child : children)
    {
        if (Transform* childTransform = child->QueryComponentTransform())
        {
            if (childTransform->m_Father == &transform)
                DetachFromParent(*childTransform);
        }
    }
    DestroyInBatches(children.data(), children.size(), counter);
}

void UnloadGameObjectAndComponents(Orvel::GameObject& go)
{
    LockObjectCreation();
    DeleteGameObjectAndComponents(go);
    UnlockObjectCreation();
}

void UnloadGameObjectHierarchy(Orvel::GameObject& go)
{
    LockObjectCreation();
    UnloadGameObjectHierarchyRecursive(go, Transform::GetLiveTransformCount());
    UnlockObjectCreation();
}
