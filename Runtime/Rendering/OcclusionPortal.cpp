/*
 * Keeps one gate of the renderer scene's occlusion data in step with a component's open flag.
 * Loading and SetIsOpen both end in PushPortalState, which sends what CalculatePortalEnabled
 * returns. Deactivate bypasses that calculation and forces the gate open.
 */
#include "Runtime/Rendering/OcclusionPortal.h"

#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
const TransferMetaFlags kVectorNodeFlags = (TransferMetaFlags)0x200000;
}

OcclusionPortal::OcclusionPortal(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Center(0.0f, 0.0f, 0.0f)
    , m_Size(1.0f, 1.0f, 1.0f)
    , m_PortalIndex(-1)
    , m_Open(true)
{
}

bool OcclusionPortal::CalculatePortalEnabled() const
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return true;
    return m_Open;
}

void OcclusionPortal::PushPortalState()
{
    // The test must come before the cast, which would turn -1 into the index 4294967295.
    if (m_PortalIndex != -1)
        Orvel::GetRendererScene().SetOcclusionPortalEnabled((uint32_t)m_PortalIndex, CalculatePortalEnabled());
}

void OcclusionPortal::SetIsOpen(bool open)
{
    m_Open = open;
    PushPortalState();
}

void OcclusionPortal::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    PushPortalState();
}

void OcclusionPortal::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Sends true directly, so a closed portal opens whatever IsActive reports at this point.
    if (m_PortalIndex != -1)
        Orvel::GetRendererScene().SetOcclusionPortalEnabled((uint32_t)m_PortalIndex, true);
}

template<class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Open, "m_Open");
    // Pads after the bool so the vectors start aligned; moving this changes the binary layout.
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center", kVectorNodeFlags);
    transfer.Transfer(m_Size, "m_Size", kVectorNodeFlags);
}

IMPLEMENT_OBJECT_CLASS(OcclusionPortal, OcclusionPortal)
IMPLEMENT_OBJECT_SERIALIZE(OcclusionPortal)
