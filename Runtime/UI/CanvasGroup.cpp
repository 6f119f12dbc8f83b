/*
 * Keeps one alpha and three flags for a UI subtree and tells that subtree whenever they may have
 * changed. Setters, enabling, disabling, loading and the two transform messages registered at
 * class start all end in SendCanvasGroupChanged, which broadcasts from the group's own transform
 * downwards. Nothing is pushed with the message, so receivers have to read the group again.
 */
#include "Runtime/UI/CanvasGroup.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"

namespace
{
/// The meta flag each of the four stored fields carries.
const TransferMetaFlags kGroupFieldMetaFlags = (TransferMetaFlags)2048;

void SendChangedHandler(void* receiver, int, MessageData&)
{
    static_cast<UI::CanvasGroup*>(static_cast<Object*>(receiver))->SendCanvasGroupChanged();
}

/// Into [0, 1]; a NaN becomes 0, so that the alpha is always a usable factor.
float Clamp01(float value)
{
    // The negated test is what catches NaN: every comparison with NaN is false, so a plain value <
    // 0 would let it through, and std::min would then return it.
    if (!(value >= 0.0f))
        return 0.0f;
    return std::min(value, 1.0f);
}
}

UI::CanvasGroup::CanvasGroup(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Alpha(1.0f), m_Interactable(true), m_BlocksRaycasts(true), m_IgnoreParentGroups(false)
{
}

UI::CanvasGroup::~CanvasGroup()
{
}

void UI::CanvasGroup::InitializeClass()
{
    const int classID = ClassTraits_CanvasGroup::kClassID;
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformParentChanged, &SendChangedHandler, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformChildrenChanged, &SendChangedHandler, 0);
}

void UI::CanvasGroup::SendCanvasGroupChanged()
{
    Orvel::GameObject* go = GetGameObjectPtr();
    // An inactive game object gets no broadcast, so changes made meanwhile are stored silently.
    if (go == nullptr || !go->IsActive())
        return;
    MessageData data;
    go->GetComponentTransform().BroadcastMessageAny(kCanvasGroupChanged, data);
}

void UI::CanvasGroup::AddToManager()
{
    SendCanvasGroupChanged();
}

void UI::CanvasGroup::RemoveFromManager()
{
    SendCanvasGroupChanged();
}

void UI::CanvasGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Skipped only when bits 1 and 4 are both set: mode 5 sends nothing, while modes 0, 1 and 4
    // each broadcast.
    if ((mode & 1) == 0 || (mode & 4) == 0)
        SendCanvasGroupChanged();
}

void UI::CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded data bypasses SetAlpha, so the range is enforced here as well.
    m_Alpha = Clamp01(m_Alpha);
}

void UI::CanvasGroup::SetAlpha(float alpha)
{
    // With 1 stored, passing 1.5 gets past this test, is stored as 1 again and still broadcasts.
    if (alpha == m_Alpha)
        return;
    m_Alpha = Clamp01(alpha);
    SendCanvasGroupChanged();
}

void UI::CanvasGroup::SetInteractable(bool value)
{
    if (value == m_Interactable)
        return;
    m_Interactable = value;
    SendCanvasGroupChanged();
}

void UI::CanvasGroup::SetBlocksRaycasts(bool value)
{
    if (value == m_BlocksRaycasts)
        return;
    m_BlocksRaycasts = value;
    SendCanvasGroupChanged();
}

void UI::CanvasGroup::SetIgnoreParentGroups(bool value)
{
    if (value == m_IgnoreParentGroups)
        return;
    m_IgnoreParentGroups = value;
    SendCanvasGroupChanged();
}

template<class TransferFunction>
void UI::CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The four fields hold no object references, so a remapping pass has nothing to visit here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_Alpha, "m_Alpha", kGroupFieldMetaFlags);
        transfer.Transfer(m_Interactable, "m_Interactable", kGroupFieldMetaFlags);
        transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts", kGroupFieldMetaFlags);
        transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups", kGroupFieldMetaFlags);
        // Three bools in a row can leave the stream unaligned for whatever follows.
        transfer.Align();
    }
}

IMPLEMENT_OBJECT_CLASS(UI::CanvasGroup, CanvasGroup)
IMPLEMENT_OBJECT_SERIALIZE(UI::CanvasGroup)
