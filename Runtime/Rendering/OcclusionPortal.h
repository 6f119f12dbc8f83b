#pragma once

// A doorway of the occlusion data (class 41): scripts open and close it, and
// its state goes to the tome's gate of the same portal.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"

class OcclusionPortal : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(OcclusionPortal, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    OcclusionPortal(MemLabelIdentifier label, ObjectCreationMode mode);

    /// The component's own, then pushes the state as SetIsOpen does.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Opens the gate (a portal on an inactive game object lets sight through).
    void Deactivate(Orvel::DeactivateOperation operation) override;

    /// True without a game object or with an inactive one; otherwise m_Open.
    bool CalculatePortalEnabled() const;
    void SetIsOpen(bool open);
    bool GetIsOpen() const { return m_Open; }

    int GetPortalIndex() const { return m_PortalIndex; }
    /// Set by the occlusion module when it sets up the gates (-1: not in the tome).
    void SetPortalIndex(int index) { m_PortalIndex = index; }

    Vector3f m_Center;
    Vector3f m_Size;

private:
    void PushPortalState();

    int m_PortalIndex;
    bool m_Open;
};
