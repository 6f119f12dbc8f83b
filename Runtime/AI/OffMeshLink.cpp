/*
 * Keeps one connection in the navigation mesh in step with a pair of transforms. Registration only
 * marks a rebuild as pending; UpdateMovedPositions later carries it out, or rebuilds because an
 * end has moved. Each rebuild removes the old connection before adding a new one, then records the
 * positions that later movement is measured from. Cost and activation are changed on the live
 * connection, while area, direction and end points are given when it is created and so need a
 * rebuild.
 */
#include "Runtime/AI/OffMeshLink.h"

#include <limits>

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// As a recorded end point, infinity lies further than the radius from every finite position, so
// HasEndpointsMoved is true for a link with both transforms until its first attempt to connect.
const float kOffMeshLinkInfinity = std::numeric_limits<float>::infinity();
} // namespace

OffMeshLink::OffMeshLink(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_AreaIndex(0)
    , m_CostOverride(-1.0f)
    , m_BiDirectional(true)
    , m_Activated(true)
    , m_AutoUpdatePositions(false)
    , m_ShouldUpdate(false)
    , m_ManagerHandle(-1)
    , m_Connection(0)
    , m_ConnectedStart(kOffMeshLinkInfinity, kOffMeshLinkInfinity, kOffMeshLinkInfinity)
    , m_ConnectedEnd(kOffMeshLinkInfinity, kOffMeshLinkInfinity, kOffMeshLinkInfinity)
    , m_Radius(0.5f)
{
}

OffMeshLink::~OffMeshLink() = default;

void OffMeshLink::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Rebuild();
}

void OffMeshLink::AddToManager()
{
    // A second call while registered would give the link another entry and lose the handle of the
    // first.
    if (m_ManagerHandle != -1)
        return;
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    manager->RegisterOffMeshLink(*this, m_ManagerHandle);
    // The connection is not made here; the next UpdateMovedPositions makes it.
    m_ShouldUpdate = true;
}

void OffMeshLink::RemoveFromManager()
{
    // The connection goes first and regardless of the handle, because AwakeFromLoad can create one
    // for a link that was never registered.
    RemoveConnection();
    if (m_ManagerHandle != -1)
    {
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterOffMeshLink(m_ManagerHandle);
        m_ManagerHandle = -1;
    }
}

void OffMeshLink::RemoveConnection()
{
    if (m_Connection == 0)
        return;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RemoveOffMeshConnection(m_Connection);
    // Cleared even when the manager is gone, so that a stale reference is never used with a later
    // mesh.
    m_Connection = 0;
}

void OffMeshLink::OnNavMeshCleanup()
{
    RemoveConnection();
}

void OffMeshLink::Rebuild()
{
    // Without an active game object and the component enabled a pending rebuild stays pending.
    if (!IsActive() || !GetEnabled())
        return;
    RemoveConnection();
    AddConnection();
    // Without a mesh there was nothing to connect to: the rebuild stays pending
    // until there is one, so a link awoken before its data (a data set that
    // comes with a scene loaded later, beside the link's own) still connects.
    NavMeshManager* manager = GetNavMeshManager();
    // With a mesh present, a failed attempt is not left pending: missing transforms or a refused
    // connection would otherwise be retried on every update.
    m_ShouldUpdate = m_Connection == 0 && (manager == nullptr || manager->GetInternalNavMesh() == nullptr);
}

void OffMeshLink::UpdatePositions()
{
    Rebuild();
}

void OffMeshLink::UpdateMovedPositions()
{
    // The pending flag is tested first and works without automatic updates; the distance test is
    // reached only when they are on.
    if (!m_ShouldUpdate && (!m_AutoUpdatePositions || !HasEndpointsMoved()))
        return;
    Rebuild();
}

void OffMeshLink::AddConnection()
{
    Transform* end = m_End;
    if (end == nullptr)
        return;
    Transform* start = m_Start;
    if (start == nullptr)
        return;
    // Area 1 never gets a connection. As Rebuild has already removed the old one, changing an
    // active link to this area disconnects it.
    if (m_AreaIndex == 1)
        return;
    const Vector3f startPosition = start->GetPosition();
    const Vector3f endPosition = end->GetPosition();
    NavMeshManager* manager = GetNavMeshManager();
    const dtPolygonRef ref =
        manager != nullptr ? manager->AddOffMeshConnection(startPosition, endPosition, GetInstanceID(), m_BiDirectional,
                                                           (unsigned char)m_AreaIndex)
                           : 0;
    m_Connection = ref;
    // The attempted positions are recorded on failure too. With automatic updates the link then
    // tries again once an end moves beyond the radius, not on every call. A non-zero reference
    // also proves that manager is not null for the calls below.
    if (ref == 0)
    {
        m_ConnectedStart = startPosition;
        m_ConnectedEnd = endPosition;
        return;
    }
    manager->SetOffMeshConnectionCostOverride(ref, m_CostOverride);
    manager->SetOffMeshConnectionActive(ref, m_Activated);
    // Reads back the end points and radius held for the connection, which become the reference for
    // HasEndpointsMoved.
    manager->GetOffMeshConnection(ref, m_ConnectedStart, m_ConnectedEnd, m_Radius);
}

bool OffMeshLink::HasEndpointsMoved() const
{
    Transform* start = m_Start;
    Transform* end = m_End;
    if (start == nullptr || end == nullptr)
        return false;
    // Comparing squares avoids a square root: with radius 0.5 the limit is 0.25, so a move of 0.4
    // (0.16) is ignored and one of 0.6 (0.36) counts.
    const float radius2 = m_Radius * m_Radius;
    if (SqrMagnitude(start->GetPosition() - m_ConnectedStart) > radius2)
        return true;
    return SqrMagnitude(end->GetPosition() - m_ConnectedEnd) > radius2;
}

bool OffMeshLink::GetOccupied() const
{
    NavMeshManager* manager = GetNavMeshManager();
    return m_Connection != 0 && manager != nullptr && manager->IsOffMeshConnectionOccupied(m_Connection);
}

void OffMeshLink::SetCostOverride(float cost)
{
    if (cost == m_CostOverride)
        return;
    m_CostOverride = cost;
    // Without a connection storing the value is enough, since AddConnection applies it to the next
    // one.
    if (m_Connection != 0)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->SetOffMeshConnectionCostOverride(m_Connection, cost);
}

void OffMeshLink::SetActivated(bool activated)
{
    if (activated == m_Activated)
        return;
    m_Activated = activated;
    if (m_Connection != 0)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->SetOffMeshConnectionActive(m_Connection, activated);
}

void OffMeshLink::SetArea(unsigned int area)
{
    if (area == m_AreaIndex)
        return;
    m_AreaIndex = area;
    // The area is passed only when a connection is created, so a new one has to be made. On an
    // inactive or disabled link Rebuild returns early and just the stored value changes.
    Rebuild();
}

void OffMeshLink::SetStartTransform(Transform* transform)
{
    // Does not rebuild. The new transform is used at the next rebuild, which automatic updates
    // trigger if it lies beyond the radius from the recorded start.
    m_Start = transform;
}

void OffMeshLink::SetEndTransform(Transform* transform)
{
    m_End = transform;
}

template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // A pass that remaps references has to visit just the two object references, so the plain
    // values are skipped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_End, "m_End");
        return;
    }
    else
    {
        // Data up to version 2 stores the area under another name; reading it by the current name
        // would lose it.
        if (transfer.IsVersionSmallerOrEqual(2))
            transfer.Transfer(m_AreaIndex, "m_NavMeshLayer");
        else
            transfer.Transfer(m_AreaIndex, "m_AreaIndex");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_End, "m_End");
        transfer.Transfer(m_CostOverride, "m_CostOverride");
        transfer.Align();
        transfer.Transfer(m_BiDirectional, "m_BiDirectional");
        transfer.Transfer(m_Activated, "m_Activated");
        transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
    }
}

IMPLEMENT_OBJECT_CLASS(OffMeshLink, OffMeshLink)
IMPLEMENT_OBJECT_SERIALIZE(OffMeshLink)
