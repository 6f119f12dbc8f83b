#pragma once

#include "Runtime/Objects/Behaviour.h"

namespace UI
{
/// An alpha and two event flags for a whole subtree of canvas UI elements
/// (class 225). Every change that can alter what the subtree inherits sends
/// kCanvasGroupChanged to it. Counts for the alpha walk only while enabled.
class CanvasGroup : public Behaviour
{
    DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    CanvasGroup(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CanvasGroup() override;

    /// The re-parenting and children-changed handlers.
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Clamps the alpha to [0, 1].
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    /// Compares with the stored alpha before clamping the new one.
    void SetAlpha(float alpha);
    void SetInteractable(bool value);
    void SetBlocksRaycasts(bool value);
    void SetIgnoreParentGroups(bool value);
    /// Broadcasts kCanvasGroupChanged below the group's transform while its game object is active.
    void SendCanvasGroupChanged();

    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};
}
