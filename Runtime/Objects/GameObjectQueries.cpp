// Small queries over game objects and their hierarchies.

#include "Runtime/Objects/GameObjectUtility.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectScriptHooks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"

namespace
{
const unsigned int kMainCameraTag = 5;
const int kCameraClassID = 20;

template<class Visit>
void ForEachTagged(unsigned int tag, Visit visit)
{
    Orvel::GameObjectManager* manager = Orvel::GetGameObjectManagerPtr();
    if (manager == nullptr)
        return;
    for (Orvel::GameObjectList::iterator it = manager->m_TaggedNodes.begin(); it != manager->m_TaggedNodes.end(); ++it)
    {
        Orvel::GameObject* go = it->GetData();
        if ((unsigned int)go->GetTag() == tag && !visit(*go))
            return;
    }
}

Transform* TransformOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->IsDerivedFrom(ClassTraits_GameObject::kClassID))
        return static_cast<Orvel::GameObject*>(object)->QueryComponentTransform();
    if (object->IsDerivedFrom(ClassTraits_Component::kClassID))
    {
        Orvel::GameObject* go = static_cast<Orvel::Component*>(object)->GetGameObjectPtr();
        return go != nullptr ? go->QueryComponentTransform() : nullptr;
    }
    return nullptr;
}

void AppendComponents(Orvel::GameObject& go, int classID, bool exactType, dynamic_array<Orvel::Component*>& result)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        const int componentClassID = go.GetComponentClassIDAtIndex(i);
        if (exactType ? componentClassID == classID : Object::IsDerivedFromClassID(componentClassID, classID))
            result.push_back(go.GetComponentPtrAtIndex(i));
    }
}

template<class Visit>
void ForEachChildGameObject(Orvel::GameObject& go, Visit visit)
{
    Transform* transform = go.QueryComponentTransform();
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (Orvel::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            visit(*child);
    }
}

void GetComponentsInChildrenRecursive(Orvel::GameObject& go, bool includeInactive, int classID,
                                      dynamic_array<Orvel::Component*>& result)
{
    if (includeInactive || go.IsActive())
        AppendComponents(go, classID, false, result);
    ForEachChildGameObject(go, [&](Orvel::GameObject& child) {
        GetComponentsInChildrenRecursive(child, includeInactive, classID, result);
    });
}

template<bool exactType>
Orvel::Component* FindAncestor(Orvel::GameObject& go, int classID)
{
    for (Transform* transform = go.QueryComponentTransform(); transform != nullptr; transform = transform->GetParent())
    {
        Orvel::GameObject* each = transform->GetGameObjectPtr();
        if (each == nullptr)
            continue;
        Orvel::Component* found = exactType ? each->QueryComponentExactTypeImplementation(classID)
                                            : each->QueryComponentImplementation(classID);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

/// Whether a component of some game object may answer the message: an engine
/// class handles it, or a script class in use has its method.
bool SomeComponentMayAnswer(const MessageIdentifier& message)
{
    const MessageHandler* handler = Orvel::GameObject::GetMessageHandlerPtr();
    if (handler == nullptr || message.messageID < 0)
        return true;
    for (int classID = 0; classID < handler->GetClassCount(); ++classID)
    {
        if (classID != ClassTraits_DizoDadurized::kClassID && handler->HasMessageCallback(classID, message.messageID))
            return true;
    }
    return ScriptsMayAnswerMessage(message.messageID);
}
}

void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data)
{
    // Finding the game objects is a walk of every live object: a message that
    // nothing would answer (a quit that no script listens to, in a scene of a
    // hundred thousand objects) is not walked with.
    if (!SomeComponentMayAnswer(message))
        return;
    dynamic_array<int> instanceIDs(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassTraits_GameObject::kClassID, instanceIDs, false);
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        Orvel::GameObject::PrefetchAhead(instanceIDs.data(), instanceIDs.size(), i);
        Object* object = Object::IDToPointer(instanceIDs[i]);
        if (object == nullptr || !object->IsDerivedFrom(ClassTraits_GameObject::kClassID))
            continue;
        Orvel::GameObject& go = *static_cast<Orvel::GameObject*>(object);
        if (go.IsActive())
            go.SendMessageAny(message, data);
    }
}

Orvel::GameObject* FindGameObjectWithTag(unsigned int tag)
{
    Orvel::GameObject* found = nullptr;
    ForEachTagged(tag, [&found](Orvel::GameObject& go) {
        found = &go;
        return false;
    });
    return found;
}

void FindGameObjectsWithTag(unsigned int tag, dynamic_array<Orvel::GameObject*>& result)
{
    ForEachTagged(tag, [&result](Orvel::GameObject& go) {
        result.push_back(&go);
        return true;
    });
}

Orvel::Component* FindMainCamera()
{
    dynamic_array<Orvel::GameObject*> candidates(kMemTempAlloc);
    FindGameObjectsWithTag(kMainCameraTag, candidates);
    for (Orvel::GameObject* go : candidates)
    {
        Orvel::Component* camera = go->QueryComponentExactTypeImplementation(kCameraClassID);
        if (camera != nullptr && camera->IsDerivedFrom(ClassTraits_Behaviour::kClassID) &&
            static_cast<Behaviour*>(camera)->GetEnabled())
            return camera;
    }
    return nullptr;
}

void SmartResetObject(Object& object)
{
    object.Reset();
    object.SmartReset();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
}

Orvel::Component* GetComponentWithScript(Orvel::GameObject& go, int classID, MonoScript* script)
{
    if (classID != ClassTraits_DizoDadurized::kClassID)
        return go.QueryComponentImplementation(classID);
    MonoClass* scriptClass = GetClassOfScript(script);
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(go.GetComponentClassIDAtIndex(i), ClassTraits_DizoDadurized::kClassID))
            continue;
        Orvel::Component* component = go.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->GetCachedScriptingObject() != nullptr &&
            IsManagedSubclassOf(GetComponentManagedClass(*component), scriptClass))
            return component;
    }
    return nullptr;
}

void GetComponentsInChildren(Orvel::GameObject& go, bool includeInactive, int classID,
                             dynamic_array<Orvel::Component*>& result)
{
    GetComponentsInChildrenRecursive(go, includeInactive, classID, result);
}

template<bool exactType>
void GetComponentsInChildrenImpl(Orvel::GameObject& go, int classID, dynamic_array<Orvel::Component*>& result)
{
    AppendComponents(go, classID, exactType, result);
    ForEachChildGameObject(go, [&](Orvel::GameObject& child) { GetComponentsInChildrenImpl<exactType>(child, classID, result); });
}

template void GetComponentsInChildrenImpl<false>(Orvel::GameObject&, int, dynamic_array<Orvel::Component*>&);
template void GetComponentsInChildrenImpl<true>(Orvel::GameObject&, int, dynamic_array<Orvel::Component*>&);

Orvel::Component* FindAncestorComponentImpl(Orvel::GameObject& go, int classID)
{
    return FindAncestor<false>(go, classID);
}

Orvel::Component* FindAncestorComponentExactTypeImpl(Orvel::GameObject& go, int classID)
{
    return FindAncestor<true>(go, classID);
}

unsigned int ExtractTagThrowing(ICallString name)
{
    if (name.IsNull())
        Scripting::RaiseNullException("Tag: tag name is null.");
    const std::string text = name.AsUTF8();
    const unsigned int tag = GetTagManager().StringToTag(text);
    if (tag == 0xFFFFFFFFu)
        Scripting::RaiseMonoException("Tag: %s is not defined.", text.c_str());
    return tag;
}

std::string OrvelObjectToString(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    if (object->GetClassID() == ClassTraits_DizoDadurized::kClassID)
        type = GetScriptComponentFullClassName(*object);
    else
        type = Format("OrvelEngine.%s", object->GetClassName());
    return Format("%s (%s)", object->GetName(), type.c_str());
}

std::string GetSceneHierarchyPath(Object* object)
{
    std::string path;
    for (Transform* transform = TransformOf(object); transform != nullptr; transform = transform->GetParent())
    {
        Orvel::GameObject* go = transform->GetGameObjectPtr();
        const std::string name = go != nullptr ? go->GetName() : transform->GetName();
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

std::string GetSceneHierarchyPathDescriptive(Object* object)
{
    const std::string path = GetSceneHierarchyPath(object);
    if (path.empty())
        return path;
    return "Scene hierarchy path \"" + path + "\"";
}
