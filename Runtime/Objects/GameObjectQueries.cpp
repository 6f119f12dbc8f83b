// Small queries over game objects and their hierarchies.

#include "Runtime/Objects/GameObjectUtility.h"

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectScriptHooks.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/InstanceIDMapParts.h"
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

/// A game object the walk found: its ID and its address then.
struct FoundGameObject
{
    int instanceID;
    Orvel::GameObject* gameObject;
};

/// What the delivery of message reads, for the game objects a few places
/// after index, one stage each: the object, its component list and the
/// components whose class has the message's bit. Of the many game objects
/// none of whose components answers, that is all a delivery reads. Every
/// found game object must be alive.
void PrefetchReceiversAhead(const MessageIdentifier& message, const FoundGameObject* found, size_t count, size_t index)
{
    // A function whose only effect is to prefetch is taken by the optimiser
    // for one without any, and its calls are dropped: the empty volatile
    // statement, which is said to read the list, keeps them.
    __asm__ __volatile__("" : : "r"(found));
    if (index + 8 < count)
    {
        const char* go = reinterpret_cast<const char*>(found[index + 8].gameObject);
        __builtin_prefetch(go);
        __builtin_prefetch(go + 64);
    }
    if (index + 4 < count)
        __builtin_prefetch(found[index + 4].gameObject->GetComponentContainer().data());
    const MessageHandler* handler = Orvel::GameObject::GetMessageHandlerPtr();
    if (index + 2 < count && handler != nullptr)
    {
        const MessageHandler::MessageRow row = handler->GetMessageRow(message.messageID);
        for (const Orvel::GameObject::ComponentPair& pair : found[index + 2].gameObject->GetComponentContainer())
        {
            if (!row.Has(pair.first))
                continue;
            const char* component = reinterpret_cast<const char*>(pair.second.GetPtr());
            __builtin_prefetch(component);
            __builtin_prefetch(component + 64);
        }
    }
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
    // The game objects in the map's order, each with its address, found in
    // parts at once in a large scene: while no entry has left the map since (a
    // receiver may destroy objects), each is still the object its ID names,
    // and the walk neither looks its ID up again nor reads ahead of itself
    // from a destroyed one.
    dynamic_array<FoundGameObject> found[kMaxMappedObjectParts];
    unsigned parts = 0;
    if (InstanceIdToObjectPtrHashMap* map = Object::ms_IDToPointer)
    {
        auto walkPart = [map, &found](unsigned part, size_t first, size_t last) {
            dynamic_array<FoundGameObject>& into = found[part];
            ForEachMappedObjectInBuckets(*map, first, last, [&into](int instanceID, Object* object) {
                if (object->IsDerivedFrom(ClassTraits_GameObject::kClassID))
                    into.push_back(FoundGameObject{instanceID, static_cast<Orvel::GameObject*>(object)});
                return true;
            });
        };
        parts = WalkMappedObjectsInParts(*map, walkPart);
    }
    const uint64_t removals = Object::GetIDMapRemovalCount();
    for (unsigned part = 0; part < parts; ++part)
    {
        const dynamic_array<FoundGameObject>& gameObjects = found[part];
        for (size_t i = 0; i < gameObjects.size(); ++i)
        {
            Object* object = nullptr;
            if (Object::GetIDMapRemovalCount() == removals)
            {
                PrefetchReceiversAhead(message, gameObjects.data(), gameObjects.size(), i);
                object = gameObjects[i].gameObject;
            }
            else
            {
                object = Object::IDToPointer(gameObjects[i].instanceID);
                if (object == nullptr || !object->IsDerivedFrom(ClassTraits_GameObject::kClassID))
                    continue;
            }
            Orvel::GameObject& go = *static_cast<Orvel::GameObject*>(object);
            if (go.IsActive())
                go.SendMessageAny(message, data);
        }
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
