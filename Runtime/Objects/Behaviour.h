#pragma once

#include <cstdint>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/LinkedList.h"

class ReportScriptingObjectsTransfer;

/// A component that can be enabled and is ticked by the update managers
/// (class 8, abstract). A subclass embeds one ListNode<Behaviour> per manager
/// it takes part in and registers them in AddToManager.
class Behaviour : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    Behaviour(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Behaviour() override;

    /// Registers or unregisters the behaviour for its game object's activity.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Unregisters the behaviour when it is registered.
    void Deactivate(Orvel::DeactivateOperation operation) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    /// Stores the switch and registers or unregisters the behaviour when its game object is active.
    virtual void SetEnabled(bool enabled);
    /// Registers the subclass's list nodes with the managers it needs.
    virtual void AddToManager() = 0;
    /// Unregisters them.
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    /// Whether the behaviour is registered with its managers (active and enabled).
    bool IsAddedToManager() const { return m_AddedToManagers != 0; }
    /// Registers or unregisters the behaviour as if its game object's activity were active.
    void UpdateEnabledState(bool active);

    /// Creates the four update managers.
    static void InitializeClass();
    /// Deletes the four update managers.
    static void CleanupClass();

private:
    uint8_t m_Enabled;
    uint8_t m_AddedToManagers;
};

typedef ListNode<Behaviour> BehaviourListNode;

/// A behaviour holds no scripting object of its own: it reports nothing.
template<>
void Behaviour::Transfer(ReportScriptingObjectsTransfer& transfer);
