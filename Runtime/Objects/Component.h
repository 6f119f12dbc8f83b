#pragma once

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ImmediatePtr.h"

class MessageIdentifier;
struct MessageData;
class GarbageCollectorThreadState;

namespace Orvel
{
class GameObject;

/// Why a component is deactivated.
enum DeactivateOperation
{
    /// The game object stops being active.
    kNormalDeactivate = 0,
    /// This single component is about to be destroyed.
    kWillDestroySingleComponentDeactivate = 1,
    /// The component's game object is about to be destroyed.
    kWillDestroyGameObjectDeactivate = 2
};

/// The base of everything a game object holds (class 2): it knows its game
/// object, takes its name from it and forwards messages to its siblings.
class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    Component(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Component() override;

    /// Does nothing.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Re-adds the component to a game object whose list lacks it (reported).
    void CheckConsistency() override;
    /// The game object's name; the class name while detached.
    const char* GetName() const override;
    /// Renames the game object; ignored while detached.
    void SetName(const char* name) override;

    /// The supported-message bits this component wants (see GameObject.h); 0 by default.
    virtual int CalculateSupportedMessages();
    /// Told the game object's new supported-message mask; nothing by default.
    virtual void SupportedMessagesDidChange(int mask);
    /// Called when the game object is about to be destroyed; nothing by default.
    virtual void WillDestroyComponent();
    /// Called when the game object stops being active; nothing by default.
    virtual void Deactivate(DeactivateOperation operation);

    /// The game object, or null while detached.
    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    /// Whether the component has a game object and that game object is active.
    bool IsActive() const;
    /// Attaches or detaches the component; the game object's list is not touched.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    /// Sends the message to every component of the game object whose class
    /// handles it, in list order (components added by a handler get it too).
    /// Nothing while detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    /// Enters the game object (0 while detached) as a root of the unused-asset collection.
    void MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const;

private:
    ImmediatePtr<GameObject> m_GameObject;
};
}
