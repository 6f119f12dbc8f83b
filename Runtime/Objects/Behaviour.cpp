/*
 * Keeps a behaviour's registration with its managers in step with two conditions: the m_Enabled
 * switch and the activity of its game object. Loading and SetEnabled both pass the current
 * activity to UpdateEnabledState, which compares the wanted state with m_AddedToManagers and calls
 * the subclass's AddToManager or RemoveFromManager only on a change. Deactivate unregisters
 * directly.
 */
#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"

Behaviour::Behaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Enabled(1), m_AddedToManagers(0)
{
}

Behaviour::~Behaviour()
{
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActive());
}

void Behaviour::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (!m_AddedToManagers)
        return;
    // Cleared before the virtual call, so code reached from it already sees the behaviour as
    // unregistered.
    m_AddedToManagers = 0;
    RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == (m_Enabled != 0))
        return;
    m_Enabled = enabled ? 1 : 0;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    UpdateEnabledState(gameObject != nullptr && gameObject->IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    if (active)
    {
        // Enabled 1 with added 0 registers, 0 with 1 unregisters; equal values leave nothing to
        // do, which keeps repeated calls from registering twice.
        if ((m_Enabled != 0) == (m_AddedToManagers != 0))
            return;
        if (m_Enabled)
        {
            m_AddedToManagers = 1;
            AddToManager();
        }
        else
        {
            m_AddedToManagers = 0;
            RemoveFromManager();
        }
        return;
    }
    if (m_AddedToManagers)
    {
        m_AddedToManagers = 0;
        RemoveFromManager();
    }
}

void Behaviour::InitializeClass()
{
    CreateInstanceBehaviourManager();
    CreateInstanceFixedBehaviourManager();
    CreateInstanceLateBehaviourManager();
    CreateInstanceUpdateManager();
}

void Behaviour::CleanupClass()
{
    ReleaseInstanceBehaviourManager();
    ReleaseInstanceFixedBehaviourManager();
    ReleaseInstanceLateBehaviourManager();
    ReleaseInstanceUpdateManager();
}

namespace
{
const TransferMetaFlags kEnabledMetaFlags = (TransferMetaFlags)0x101;
}

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Of the two flags only the switch is transferred; m_AddedToManagers is runtime state that
    // AwakeFromLoad brings up to date.
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    transfer.Align();
}

template<>
void Behaviour::Transfer(ReportScriptingObjectsTransfer&)
{
}

IMPLEMENT_OBJECT_CLASS(Behaviour, Behaviour)
IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
