#include "Runtime/Objects/GameObjectUtility.h"

#include <cstdarg>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"

namespace
{
const char* const kDestroyedTwice =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kBeingActivated = "Cannot destroy GameObject while it is being activated or deactivated.";

/// Whether instanceID still names object: script code run by a callback may have destroyed it.
bool StillAlive(int instanceID, const Object* object)
{
    return instanceID != 0 && Object::IDToPointer(instanceID) == object;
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

void PreDestroyRecursive(Orvel::GameObject& gameObject, int depthLeft)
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
    if (Transform* transform = gameObject.QueryComponentTransform())
    {
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (Orvel::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                PreDestroyRecursive(*child, depthLeft - 1);
        }
    }
}

void DetachFromParent(Transform& transform)
{
    if (transform.m_Father != nullptr)
        transform.m_Father->ClearChild(&transform);
    transform.m_Father = nullptr;
}

void DestroyGameObjectRecursive(Orvel::GameObject& gameObject, int depthLeft)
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
        // In child order; each child leaves the list as it goes.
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
                DestroyGameObjectRecursive(*childObject, depthLeft - 1);
        }
    }
    Orvel::GameObject::Container components = gameObject.GetComponentContainer();
    gameObject.GetComponentContainerInternal().clear();
    for (size_t i = 0; i < components.size(); ++i)
    {
        if (Orvel::Component* component = components[i].second)
        {
            component->SetGameObjectInternal(nullptr);
            DestroySingleObject(component);
        }
    }
    DestroySingleObject(&gameObject);
}
}

Orvel::Component* AddComponentUnchecked(Orvel::GameObject& gameObject, int classID, MonoClass*, std::string* error)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr || !object->IsDerivedFrom(ClassTraits_Component::kClassID))
    {
        if (object != nullptr)
            DestroySingleObject(object);
        if (error != nullptr)
            *error = Format("Can't add component because class '%s' can't be added to a GameObject.",
                            Object::ClassIDToString(classID));
        return nullptr;
    }
    Orvel::Component* component = static_cast<Orvel::Component*>(object);
    component->Reset();
    gameObject.AddComponentInternal(component);
    return component;
}

Orvel::GameObject& CreateGameObject(const std::string& name, const char* componentClassName, ...)
{
    Orvel::GameObject* gameObject = static_cast<Orvel::GameObject*>(
        Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name.c_str());

    va_list names;
    va_start(names, componentClassName);
    for (const char* className = componentClassName; className != nullptr; className = va_arg(names, const char*))
        AddComponentUnchecked(*gameObject, Object::StringToClassID(className), nullptr, nullptr);
    va_end(names);

    gameObject->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    gameObject->Activate();
    return *gameObject;
}

void DestroyGameObjectHierarchy(Orvel::GameObject& gameObject)
{
    gameObject.Deactivate(Orvel::kWillDestroyGameObjectDeactivate);
    PreDestroyRecursive(gameObject, Transform::GetLiveTransformCount());
    if (Transform* transform = gameObject.QueryComponentTransform())
        DetachFromParent(*transform);
    DestroyGameObjectRecursive(gameObject, Transform::GetLiveTransformCount());
}

void DestroyObjectHighLevel(Object* object, bool forceDestroy)
{
    if (object == nullptr)
        return;

    if (object->IsDerivedFrom(ClassTraits_GameObject::kClassID))
    {
        Orvel::GameObject& gameObject = *static_cast<Orvel::GameObject*>(object);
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
        return;
    }

    if (object->IsDerivedFrom(ClassTraits_Component::kClassID))
    {
        Orvel::Component& component = *static_cast<Orvel::Component*>(object);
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
        if (!forceDestroy && component.GetClassID() == ClassTraits_Transform::kClassID)
        {
            ErrorStringObject(Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                                     "please call 'Destroy' on the game object instead. Destroying the transform "
                                     "component is not allowed.",
                                     gameObject->GetName()),
                              instanceID);
            return;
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
