/*
 * Ties a component to the game object that holds it: name, active state and messages all go
 * through that object, and each of these paths tests the link first, because a component can be
 * detached. The game object keeps a list of its components as well, so the tie exists on both
 * sides; CheckConsistency compares the two and repairs the list from the component's link.
 */
#include "Runtime/Objects/Component.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/ImmediatePtrTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectImplement.h"

Orvel::Component::Component(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_GameObject(nullptr)
{
}

Orvel::Component::~Component()
{
}

void Orvel::Component::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
}

void Orvel::Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = m_GameObject;
    if (gameObject == nullptr)
        return;
    // -1 means the list lacks this component. Any other index ends the check here, so a listed
    // component is not added twice.
    if (gameObject->GetComponentIndex(this) != -1)
        return;
    ErrorStringObject(Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName()),
                      gameObject->GetInstanceID());
    gameObject->AddComponentInternal(this);
}

const char* Orvel::Component::GetName() const
{
    if (m_GameObject != nullptr)
        return m_GameObject->GetName();
    return GetClassName();
}

void Orvel::Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

int Orvel::Component::CalculateSupportedMessages()
{
    return 0;
}

void Orvel::Component::SupportedMessagesDidChange(int)
{
}

void Orvel::Component::WillDestroyComponent()
{
}

void Orvel::Component::Deactivate(DeactivateOperation)
{
}

bool Orvel::Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

void Orvel::Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, data);
}

void Orvel::Component::MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const
{
    MarkInstanceIDAsRoot(m_GameObject.GetInstanceID(), state);
}

template<class TransferFunction>
void Orvel::Component::Transfer(TransferFunction& transfer)
{
    // The base class transfers its data first, so the link comes after it. With kSkipObjectLinks
    // set the link is neither read nor written, and m_GameObject keeps the value it had.
    Super::Transfer(transfer);
    // Cloning and copying link game objects and components themselves.
    if ((transfer.GetFlags() & kSkipObjectLinks) == 0)
        transfer.Transfer(m_GameObject, "m_GameObject", kComponentLinkMetaFlags);
}

IMPLEMENT_OBJECT_CLASS(Orvel::Component, Component)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::Component)
