#pragma once

// The fixtures and helpers of the game object consistency tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include "Runtime/Objects/Tests/ComponentClassIDs.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
using Orvel::Component;
using Orvel::GameObject;
using UI::RectTransform;

class GameObjectConsistencyTest : public GameObjectTest
{
protected:
    /// A transform of classID with a recognisable position, not on any game object.
    Transform* NewTransform(int classID, float x)
    {
        Transform* transform = NewObject<Transform>(classID);
        transform->Reset();
        transform->m_LocalPosition = Vector3f(x, x + 1.0f, x + 2.0f);
        transform->m_LocalScale = Vector3f(x, x, x);
        transform->m_PendingChangeMask = 0;
        return transform;
    }

    /// A game object whose list is exactly components, linked without awakening anything.
    GameObject& GameObjectWith(std::initializer_list<Component*> components)
    {
        GameObject& go = NewBareGameObject("Go");
        for (Component* component : components)
            GameObject::AddComponentInternal(go, *component);
        return go;
    }
};

}
