#pragma once

// Fixtures and helpers for tests of game objects, components, messages,
// managers, behaviours and delayed calls.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

/// The object model as the engine's start-up leaves it: classes registered and
/// initialised, messages numbered, manager slots known, handler tables built.
inline void EnsureGameObjectModel()
{
    EnsureObjectModel();
    static bool initialized = false;
    if (initialized)
        return;
    Orvel::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvel::GameObject::InitializeMessageHandlers();
    initialized = true;
}

/// Rebuilds the message tables with only the handlers that registerHandlers
/// registers; without any (null), puts back the tables the engine's classes
/// built at start-up, as they were before the first rebuild, so that a test's
/// tables never outlive it.
inline void RebuildMessageTables(const std::function<void()>& registerHandlers)
{
    // The classes register their handlers once, as they start: the tables
    // built from them are kept aside at the first rebuild.
    static MessageHandler* engineTables = nullptr;
    if (engineTables == nullptr && Orvel::GameObject::GetMessageHandlerPtr() != nullptr)
        engineTables = new MessageHandler(Orvel::GameObject::GetMessageHandler());
    Orvel::GameObject::InitializeMessageIdentifiers();
    if (registerHandlers)
        registerHandlers();
    Orvel::GameObject::InitializeMessageHandlers();
    if (!registerHandlers && engineTables != nullptr)
        Orvel::GameObject::GetMessageHandler() = *engineTables;
}

/// Records every logged message with its mode and instance ID while it lives.
class LogRecorder
{
public:
    struct Entry
    {
        std::string text;
        int mode;
        int instanceID;
    };

    LogRecorder()
    {
        s_Current = this;
        RegisterLogToConsole(&LogRecorder::Hook);
    }
    ~LogRecorder()
    {
        UnregisterLogToConsole(&LogRecorder::Hook);
        s_Current = nullptr;
    }

    const std::vector<Entry>& entries() const { return m_Entries; }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const Entry& entry : m_Entries)
            result.push_back(entry.text);
        return result;
    }
    void clear() { m_Entries.clear(); }

private:
    static void Hook(const std::string& text, int, const char*, int, int mode, int instanceID, int, CppLogCallback)
    {
        if (s_Current == nullptr)
            return;
        // The hook sees the message followed by a line break and the (here empty) stack trace.
        std::string message = text;
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        s_Current->m_Entries.push_back(Entry{message, mode, instanceID});
    }

    std::vector<Entry> m_Entries;
    static inline LogRecorder* s_Current = nullptr;
};

/// What the journal components did, in order.
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

/// A component (class 2) that writes its awake, deactivate and destroy calls
/// into the journal under its tag, and asks for configurable message bits.
class JournalComponent : public Orvel::Component
{
public:
    explicit JournalComponent(const std::string& journalTag)
        : Orvel::Component(kMemBaseObject, kCreateObjectDefault), tag(journalTag)
    {
    }

    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Orvel::Component::AwakeFromLoad(mode);
        Journal().push_back("awake " + tag + " " + std::to_string((int)mode));
    }
    void Deactivate(Orvel::DeactivateOperation operation) override
    {
        Journal().push_back("deactivate " + tag + " " + std::to_string((int)operation));
        if (onDeactivate)
            onDeactivate();
    }
    void WillDestroyComponent() override { Journal().push_back("will destroy " + tag); }
    int CalculateSupportedMessages() override { return supportedMessages; }
    void SupportedMessagesDidChange(int mask) override
    {
        lastMask = mask;
        ++maskChanges;
    }

    std::string tag;
    int supportedMessages = 0;
    int lastMask = -1;
    int maskChanges = 0;
    std::function<void()> onDeactivate;
};

/// A fixture that destroys, after each test, the objects it made that are still alive.
class GameObjectTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureGameObjectModel(); }

    void SetUp() override { Journal().clear(); }

    void TearDown() override
    {
        // Game objects take their hierarchy and components with them. One the
        // test left half destroyed (told it will be destroyed) is refused by
        // the high-level destroy: its hierarchy is destroyed directly.
        for (int instanceID : m_GameObjects)
        {
            Object* object = Object::IDToPointer(instanceID);
            if (object == nullptr)
                continue;
            Orvel::GameObject* go = static_cast<Orvel::GameObject*>(object);
            if (go->IsDestroying())
                DestroyGameObjectHierarchy(*go);
            else
                DestroyObjectHighLevel(go, true);
        }
        for (int instanceID : m_Objects)
        {
            Object* object = Object::IDToPointer(instanceID);
            // A component taken off an active game object by the internal
            // primitives is still in its managers (a light in the light list):
            // the engine's destroy deactivates before it deletes.
            if (object != nullptr && object->IsDerivedFrom(ClassTraits_Component::kClassID))
            {
                Orvel::Component* component = static_cast<Orvel::Component*>(object);
                if (component->GetGameObjectPtr() == nullptr)
                    component->Deactivate(Orvel::kWillDestroySingleComponentDeactivate);
            }
            DestroySingleObject(object);
        }
        m_GameObjects.clear();
        m_Objects.clear();
    }

    /// A game object with a Transform, active or not.
    Orvel::GameObject& NewGameObject(const char* name, bool active = true)
    {
        Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, nullptr, nullptr);
        go->AwakeFromLoad(kDefaultAwakeFromLoad);
        if (active)
            go->Activate();
        m_GameObjects.push_back(go->GetInstanceID());
        return *go;
    }

    /// A game object named Go with a Transform and components of the classes
    /// given, added without checks.
    Orvel::GameObject& NewGameObjectWith(const std::vector<int>& classes)
    {
        Orvel::GameObject& go = NewGameObject("Go");
        for (int classID : classes)
            EXPECT_NE(nullptr, AddComponentUnchecked(go, classID, nullptr, nullptr)) << classID;
        return go;
    }

    /// A game object without any component.
    Orvel::GameObject& NewBareGameObject(const char* name)
    {
        Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        m_GameObjects.push_back(go->GetInstanceID());
        return *go;
    }

    /// An object of classID, destroyed after the test unless it is gone by then.
    template<class T = Object>
    T* NewObject(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

    /// A JournalComponent, detached.
    JournalComponent* NewJournalComponent(const std::string& tag)
    {
        JournalComponent* component = static_cast<JournalComponent*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(JournalComponent, kMemBaseObject)(tag)));
        m_Objects.push_back(component->GetInstanceID());
        return component;
    }

    /// Takes an object the test made itself into the clean-up (a game object
    /// with its hierarchy and components).
    void Track(Object* object)
    {
        // By its type, not its class ID: a test's recorder may report the game object's.
        if (dynamic_cast<Orvel::GameObject*>(object) != nullptr)
            m_GameObjects.push_back(object->GetInstanceID());
        else
            m_Objects.push_back(object->GetInstanceID());
    }

    /// Puts child under parent (appended to its children); no notification.
    static void Attach(Orvel::GameObject& child, Orvel::GameObject& parent)
    {
        Transform& childTransform = child.GetComponentTransform();
        Transform& parentTransform = parent.GetComponentTransform();
        childTransform.m_Father = &parentTransform;
        parentTransform.m_Children.push_back(&childTransform);
    }

    /// The game objects of a list of the game-object manager, front to back.
    static std::vector<Orvel::GameObject*> ListContents(Orvel::GameObjectList& list)
    {
        std::vector<Orvel::GameObject*> result;
        for (Orvel::GameObjectList::iterator it = list.begin(); it != list.end(); ++it)
            result.push_back(it->GetData());
        return result;
    }

private:
    std::vector<int> m_GameObjects;
    std::vector<int> m_Objects;
};
