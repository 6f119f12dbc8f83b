#pragma once

// The component that makes a game object something agents keep away from
// (class 208): a box or an upright capsule in the object's local space. It
// describes the shape, watches its transform and decides when it moved enough
// to matter; the navigation manager makes it a carving source (carving on, at
// rest) or a crowd obstacle (otherwise) every frame.

#include <cstdint>

#include "Runtime/AI/NavMeshCarveData.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

class Transform;

enum NavMeshObstacleShape
{
    kObstacleShapeCapsule = 0,
    kObstacleShapeBox = 1
};

class NavMeshObstacle : public Behaviour
{
    DECLARE_OBJECT_CLASS(NavMeshObstacle, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// The change bits.
    enum
    {
        kChangedPosition = 1,
        kChangedRotation = 2,
        kChangedScale = 4,
        kChangedConfiguration = 8
    };

    NavMeshObstacle(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NavMeshObstacle() override;

    /// Installs the kTransformChanged and kDidVelocityChange handlers.
    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    /// Fits the shape to the game object's local bounds.
    void SmartReset() override;
    int CalculateSupportedMessages() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void OnNavMeshInitialize() {}
    void OnNavMeshCleanup() {}
    /// The transform handler: position and rotation bits as they are, the scale bit (8) as change bit 4.
    void OnTransformChanged(int mask);
    void SetVelocity(const Vector3f& velocity) { m_Velocity = velocity; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // Setters.
    void SetCenter(const Vector3f& center);
    void SetExtents(const Vector3f& extents);
    void SetRadius(float radius);
    void SetHeight(float height);
    /// Only 0 and 1 are shapes; any other value logs "Unknown NavMeshObstacle shape" and changes nothing.
    void SetShape(int shape);
    void SetCarving(bool carve);
    void SetCarveOnlyStationary(bool only);
    void SetMoveThreshold(float threshold) { m_MoveThreshold = threshold; }
    void SetTimeToStationary(float seconds) { m_TimeToStationary = seconds; }
    /// Fits centre and extents to the game object's local bounds (rounded to 0.001).
    void FitExtents();

    // Queries.
    Vector3f GetWorldCenter() const;
    /// The world centre and the columns of the world rotation (no scale).
    void GetWorldCenterAndAxes(Vector3f& center, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const;
    Vector3f GetWorldExtents() const;
    void GetCarveData(NavMeshCarveData& data) const;

    /// Per frame, before the manager decides the role: snapshots and the moving or stationary state.
    void UpdateState();
    bool HasMoved(float threshold) const;
    void SnapshotTransform();

    bool IsMoving() const { return m_Moving; }
    int GetVersion() const { return m_Version; }
    int GetChangeBits() const { return m_Status; }

    // Serialized fields.
    int32_t m_Shape;
    Vector3f m_Extents;
    float m_MoveThreshold;
    bool m_Carve;
    bool m_CarveOnlyStationary;
    Vector3f m_Center;
    float m_TimeToStationary;

    // Run-time state.
    int m_ManagerHandle;
    Vector3f m_Velocity;
    Vector3f m_SnapshotPosition;
    Quaternionf m_SnapshotRotation;
    Vector3f m_SnapshotScale;
    float m_SnapshotSize2;
    int m_Status;        ///< Change bits.
    bool m_Moving;
    float m_RestTimer;
    int m_Version;

private:
    /// The game object's transform; null without a game object or when its list holds none.
    const Transform* FindTransform() const;
    void CurrentTransform(Vector3f& position, Quaternionf& rotation, Vector3f& scale) const;
    Vector3f WorldExtentsForScale(const Vector3f& scale) const;
};
