#pragma once

// Delivers state machine messages to the behaviours attached to states and
// sub-state machines: the sender (the controller playable) gives the list of
// behaviour objects in use and the index from (state, layer) to the entries of
// that list; each behaviour of the key's range gets the script method of the
// message, with the controller playable as an extra last argument when its
// method declares one.

#include <cstdint>

#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class AnimatorControllerPlayable;
class Object;
struct ScriptingArguments;

namespace kinetra
{
namespace statemachine
{
enum StateMachineMessage : uint32_t;
}
}

/// The source of the behaviour list of a state machine player.
class IStateMachineBehaviourSender
{
public:
    virtual ~IStateMachineBehaviourSender() {}
    /// Whether the sender is still set up (a behaviour callback may tear it down).
    virtual bool IsInitialized() const = 0;
    /// Whether the sender uses any state machine behaviour.
    virtual bool HasStateMachineBehaviour() const = 0;
    /// The instance IDs of the behaviour objects in use (0 where none), index-aligned with the controller's list.
    virtual const dynamic_array<int>& GetStateMachineBehaviours() const = 0;
    /// The index from (state, layer) to behaviour indices; null when the sender has no controller.
    virtual const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const = 0;
};

class StateMachineBehaviourPlayer
{
public:
    explicit StateMachineBehaviourPlayer(IStateMachineBehaviourSender* sender)
        : m_Owner(nullptr), m_ControllerPlayable(nullptr), m_Sender(sender) {}
    virtual ~StateMachineBehaviourPlayer() {}

    /// The object the scripts receive first (the Animator) and the playable passed to the methods that take it.
    void SetOwner(Object* owner, AnimatorControllerPlayable* controllerPlayable)
    {
        m_Owner = owner;
        m_ControllerPlayable = controllerPlayable;
    }
    Object* GetOwner() const { return m_Owner; }
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }

    IStateMachineBehaviourSender* GetSender() const { return m_Sender; }
    bool IsSenderEnabled() const { return m_Sender != nullptr && m_Sender->IsInitialized(); }
    bool SenderHasStateMachineBehaviour() const { return m_Sender != nullptr && m_Sender->HasStateMachineBehaviour(); }

    /// Calls the behaviours of the state (info's full path hash) on the layer with (owner, info, layer).
    virtual bool FireStateBehaviour(AnimatorStateInfo& info, int layerIndex,
                                    kinetra::statemachine::StateMachineMessage message);
    /// Calls the behaviours of the sub-state machine with that path hash on the layer with (owner, path hash).
    virtual void FireStateMachineBehaviour(int stateMachinePathHash, int layerIndex,
                                           kinetra::statemachine::StateMachineMessage message);

    /// The key's range (exact match on state and layer); empty when it has none.
    StateRange FindStateBehavioursRange(const StateKey& key) const;
    /// Calls the message's method on each behaviour of the key's range; true when some call ran without an
    /// exception.
    bool FireBehaviour(StateKey& key, ScriptingArguments& arguments, kinetra::statemachine::StateMachineMessage message,
                       bool isStateMessage);

private:
    Object* m_Owner;
    AnimatorControllerPlayable* m_ControllerPlayable;
    IStateMachineBehaviourSender* m_Sender;
};
