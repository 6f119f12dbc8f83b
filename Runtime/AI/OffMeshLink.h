#pragma once

// The component that joins two places of the navigation mesh between two
// transforms (class 191): it keeps one run-time off-mesh connection in the
// navigation mesh, made and removed through the navigation manager, in step
// with its cost, activation, area and direction and, optionally, with the
// transforms' positions. The connection's user ID is this component's
// instance ID, through which agents crossing it find the component.

#include <cstdint>

#include "Runtime/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Transform;

class OffMeshLink : public Behaviour
{
    DECLARE_OBJECT_CLASS(OffMeshLink, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    OffMeshLink(MemLabelIdentifier label, ObjectCreationMode mode);
    ~OffMeshLink() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override {}
    void SmartReset() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    /// Rebuilds the connection (while active and enabled).
    void UpdatePositions();
    /// Rebuilds when a rebuild is pending, or with automatic updates when an end moved beyond the radius.
    void UpdateMovedPositions();
    /// Removes the connection, if any.
    void RemoveConnection();
    /// The mesh goes away: the connection with it.
    void OnNavMeshCleanup();
    /// Whether a crowd agent is on the connection.
    bool GetOccupied() const;
    /// Whether an end transform moved further than the radius from where the connection was made.
    bool HasEndpointsMoved() const;

    void SetCostOverride(float cost);
    void SetActivated(bool activated);
    void SetArea(unsigned int area);
    /// Takes effect at the next rebuild.
    void SetBiDirectional(bool bidirectional) { m_BiDirectional = bidirectional; }
    void SetAutoUpdatePositions(bool on) { m_AutoUpdatePositions = on; }
    void SetStartTransform(Transform* transform);
    void SetEndTransform(Transform* transform);

    dtPolygonRef GetConnection() const { return m_Connection; }
    const Vector3f& GetConnectedStart() const { return m_ConnectedStart; }
    const Vector3f& GetConnectedEnd() const { return m_ConnectedEnd; }
    float GetRadius() const { return m_Radius; }
    bool GetUpdatePending() const { return m_ShouldUpdate; }

    // Serialized fields.
    uint32_t m_AreaIndex;
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    float m_CostOverride;
    bool m_BiDirectional;
    bool m_Activated;
    bool m_AutoUpdatePositions;

    // Run-time state.
    bool m_ShouldUpdate;        ///< A rebuild is pending.
    int m_ManagerHandle;        ///< Index in the manager's link list, -1 when not registered.
    dtPolygonRef m_Connection;  ///< 0 when there is none.
    Vector3f m_ConnectedStart;
    Vector3f m_ConnectedEnd;
    float m_Radius;

private:
    void Rebuild();
    void AddConnection();
};
