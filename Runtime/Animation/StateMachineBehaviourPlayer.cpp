/*
 * Turns state machine messages into script method calls on the behaviours attached to a state or
 * state machine. The two Fire entry points pack the arguments and a key of path hash and layer,
 * then hand both to FireBehaviour. That finds the key's range in the controller's description and
 * follows each position to a behaviour index, an instance ID and finally the object to invoke.
 * Callbacks run script code that can change the controller, so its state is checked again before
 * each behaviour. An exception is logged and the remaining behaviours still run.
 */
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"

#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Objects/PPtr.h"

namespace
{
/// The script method slot of a message; -1 for a value that names no message.
int BehaviourMethodSlot(uint32_t message)
{
    // These numbers are what DizoDadurized::GetMethod takes, so they must stay in step with the
    // order of its method slots.
    switch (message)
    {
        case kinetra::statemachine::kOnStateEnter: return 21;
        case kinetra::statemachine::kOnStateExit: return 22;
        case kinetra::statemachine::kOnStateUpdate: return 23;
        case kinetra::statemachine::kOnStateMove: return 24;
        case kinetra::statemachine::kOnStateIK: return 25;
        case kinetra::statemachine::kOnStateMachineEnter: return 26;
        case kinetra::statemachine::kOnStateMachineExit: return 27;
        default: return -1;
    }
}

/// Copies a pack so that the copy's by-value arguments point at its own values.
void CopyBehaviourArguments(const ScriptingArguments& source, ScriptingArguments& destination)
{
    // Plain assignment leaves by-value arguments pointing into source.values. The loop redirects
    // exactly those to the copy's own storage; pointers to anything else stay shared with source.
    destination = source;
    for (int i = 0; i < source.count; ++i)
    {
        if (source.arguments[i] == &source.values[i])
            destination.arguments[i] = &destination.values[i];
    }
}

MonoObject* BehaviourOwnerScriptObject(Object* owner)
{
    return owner != nullptr ? Scripting::ScriptingWrapperFor(owner) : nullptr;
}
}

// True when at least one behaviour ran without throwing. All the behaviours called receive the
// address of the caller's info, not a copy made here.
bool StateMachineBehaviourPlayer::FireStateBehaviour(AnimatorStateInfo& info, int layerIndex,
                                                     kinetra::statemachine::StateMachineMessage message)
{
    ScriptingArguments arguments;
    arguments.AddObject(BehaviourOwnerScriptObject(m_Owner));
    arguments.AddStruct(&info);
    arguments.AddInt(layerIndex);
    // The cast keeps the bits of a negative hash: -1 becomes 0xFFFFFFFF, the unsigned form the
    // lookup key uses.
    StateKey key((uint32_t)info.fullPathHash, layerIndex);
    return FireBehaviour(key, arguments, message, true);
}

void StateMachineBehaviourPlayer::FireStateMachineBehaviour(int stateMachinePathHash, int layerIndex,
                                                            kinetra::statemachine::StateMachineMessage message)
{
    // The pack holds only the owner and the path hash; the layer index serves the lookup alone.
    // Whether a behaviour ran is not reported to the caller.
    ScriptingArguments arguments;
    arguments.AddObject(BehaviourOwnerScriptObject(m_Owner));
    arguments.AddInt(stateMachinePathHash);
    StateKey key((uint32_t)stateMachinePathHash, layerIndex);
    FireBehaviour(key, arguments, message, false);
}

StateRange StateMachineBehaviourPlayer::FindStateBehavioursRange(const StateKey& key) const
{
    const StateMachineBehaviourVectorDescription* description =
        m_Sender != nullptr ? m_Sender->GetStateMachineBehaviourVectorDescription() : nullptr;
    return description != nullptr ? description->GetRange(key.m_StateID, key.m_LayerIndex) : StateRange();
}

// Returns false without a sender, a description or behaviours for the key, and also when every
// behaviour was skipped or threw.
bool StateMachineBehaviourPlayer::FireBehaviour(StateKey& key, ScriptingArguments& arguments,
                                                kinetra::statemachine::StateMachineMessage message, bool isStateMessage)
{
    if (m_Sender == nullptr)
        return false;
    const StateMachineBehaviourVectorDescription* description = m_Sender->GetStateMachineBehaviourVectorDescription();
    if (description == nullptr)
        return false;
    const StateRange range = description->GetRange(key.m_StateID, key.m_LayerIndex);
    if (range.m_Count == 0)
        return false;

    const int methodSlot = BehaviourMethodSlot((uint32_t)message);
    // One more than the pack holds: a state message carries owner, info and layer, so 4; a state
    // machine message carries owner and hash, so 3.
    const int extraArgumentCount = isStateMessage ? 4 : 3;
    bool anySucceeded = false;
    // Summed in 64 bits so that a large start plus count cannot wrap round. A start of 4 and a
    // count of 3 visit positions 4, 5 and 6.
    const uint64_t end = (uint64_t)range.m_StartIndex + range.m_Count;
    for (uint64_t position = range.m_StartIndex; position < end; ++position)
    {
        // A callback may have removed the controller: the lists below are gone then.
        if (!m_Sender->IsInitialized())
            break;
        const dynamic_array<uint32_t>& indices = description->m_StateMachineBehaviourIndices;
        // Positions only grow, so the first one past the table ends the loop, whereas a bad
        // behaviour index below skips just that entry.
        if (position >= indices.size())
            break;
        const dynamic_array<int>& behaviours = m_Sender->GetStateMachineBehaviours();
        const uint32_t behaviourIndex = indices[(size_t)position];
        if (behaviourIndex >= behaviours.size())
            continue;
        const int instanceID = behaviours[behaviourIndex];
        if (instanceID == 0)
            continue;

        PPtr<DizoDadurized> reference;
        reference.SetInstanceID(instanceID);
        DizoDadurized* behaviour = reference;
        // The ID may no longer resolve, or the object may lack its script instance or script
        // cache; either way there is nothing to call.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || behaviour->GetScriptCache() == nullptr)
            continue;

        // Tested before GetMethod so that -1 is never used as a slot. Being inside the loop, the
        // warning appears once for each usable behaviour, and not at all for an empty range.
        if (methodSlot < 0)
        {
            const std::string text = Format("Unknow Message ID: %x", (unsigned)message);
            DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogModeWarning,
                              m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
            continue;
        }
        const ScriptingMethodMono& method = behaviour->GetMethod(methodSlot);
        // A behaviour without this method is passed over and does not count as a success.
        if (method.IsNull())
            continue;

        // The extra argument belongs to this call only: the next behaviour may declare fewer parameters.
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        CopyBehaviourArguments(arguments, invocation.arguments);
        // A method declaring exactly one parameter more than the pack also receives the script
        // instance of the controller playable. It goes into this invocation's copy, leaving the
        // shared pack at its original count.
        if (scripting_method_get_argument_count(method) == extraArgumentCount)
            invocation.arguments.AddObject(Playable::GetScriptInstance(m_ControllerPlayable));
        // With logging off in the invocation, the exception comes back through the out parameter
        // and is logged below against the behaviour's instance ID.
        invocation.logException = false;
        invocation.objectInstanceIDContextForException = instanceID;
        MonoObject* exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
            Scripting::LogException(reinterpret_cast<MonoException*>(exception), instanceID, std::string());
        else
            anySucceeded = true;
    }
    return anySucceeded;
}
