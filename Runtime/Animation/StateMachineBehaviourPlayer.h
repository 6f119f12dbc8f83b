#pragma once

// Delivers state machine messages to the behaviours attached to states and
// sub-state machines. The controller playable is its sender.

#include <cstdint>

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
    /// Whether the controller has any state machine behaviour.
    virtual bool HasStateMachineBehaviour() const = 0;
};

class StateMachineBehaviourPlayer
{
public:
    explicit StateMachineBehaviourPlayer(IStateMachineBehaviourSender* sender) : m_Sender(sender) {}
    virtual ~StateMachineBehaviourPlayer() {}

    IStateMachineBehaviourSender* GetSender() const { return m_Sender; }
    bool IsSenderEnabled() const { return m_Sender != nullptr && m_Sender->IsInitialized(); }
    bool SenderHasStateMachineBehaviour() const { return m_Sender != nullptr && m_Sender->HasStateMachineBehaviour(); }

    /// Calls the behaviours of the sub-state machine with that path id on that layer. The script call itself is
    /// made by the scripting side; until it is built nothing is called.
    virtual void FireStateMachineBehaviour(int stateMachinePathHash, int layerIndex,
                                           kinetra::statemachine::StateMachineMessage message);

private:
    IStateMachineBehaviourSender* m_Sender;
};
