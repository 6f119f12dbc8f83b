/*
 * Turns an obstacle component's settings and its transform into the world-space shape used for
 * carving, and decides when that shape has changed enough to count. Setters and transform messages
 * only set bits in m_Status; UpdateState later weighs those bits against the last transform
 * snapshot, raises m_Version for accepted changes and tracks whether the obstacle is moving or at
 * rest. Geometry getters read the live transform, not the snapshot, so they can differ from it by
 * less than the movement threshold. Registration with the navigation manager is held in
 * m_ManagerHandle, where -1 means unregistered.
 */
#include "Runtime/AI/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AI/Crowd/ObstacleShapes.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

namespace
{
const float kObstacleMinExtent = 1e-5f;

// The comparison is false for NaN, so a NaN input comes back as the floor and not as NaN.
float ObstacleFloorAbove(float v, float floor)
{
    return v > floor ? v : floor;
}

/// Rounded to the nearest 0.001.
float ObstacleRoundMillis(float v)
{
    // Adding 0.5 before the floor rounds to nearest: 0.0016 becomes 2.1, floors to 2 and gives
    // 0.002.
    return std::floor(v / 0.001f + 0.5f) * 0.001f;
}

Vector3f ObstacleRoundMillis(const Vector3f& v)
{
    return Vector3f(ObstacleRoundMillis(v.x), ObstacleRoundMillis(v.y), ObstacleRoundMillis(v.z));
}

void OnNavMeshObstacleTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged(data.GetInt());
}

void OnNavMeshObstacleVelocityChanged(void* receiver, int, MessageData& data)
{
    // A message without a vector payload leaves the velocity as it was.
    if (const Vector3f* velocity = data.GetData<Vector3f>())
        static_cast<NavMeshObstacle*>(receiver)->SetVelocity(*velocity);
}
} // namespace

// The status starts with the configuration bit set, so the first UpdateState takes a real snapshot
// in place of the identity one here and raises the version from 0 to 1.
NavMeshObstacle::NavMeshObstacle(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Shape(kObstacleShapeBox)
    , m_Extents(0.5f, 1.0f, 0.5f)
    , m_MoveThreshold(0.1f)
    , m_Carve(false)
    , m_CarveOnlyStationary(true)
    , m_Center(0.0f, 0.0f, 0.0f)
    , m_TimeToStationary(0.5f)
    , m_ManagerHandle(-1)
    , m_Velocity(0.0f, 0.0f, 0.0f)
    , m_SnapshotPosition(0.0f, 0.0f, 0.0f)
    , m_SnapshotRotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_SnapshotScale(1.0f, 1.0f, 1.0f)
    , m_SnapshotSize2(0.0f)
    , m_Status(kChangedConfiguration)
    , m_Moving(false)
    , m_RestTimer(0.0f)
    , m_Version(0)
{
}

NavMeshObstacle::~NavMeshObstacle() = default;

void NavMeshObstacle::InitializeClass()
{
    const int classID = ClassTraits_NavMeshObstacle::kClassID;
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformChanged, &OnNavMeshObstacleTransformChanged,
                                              MessageData::kInt);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidVelocityChange, &OnNavMeshObstacleVelocityChanged,
                                              kDidVelocityChange.parameterClassID);
}

// Restores the same setting values as the constructor. The manager handle, snapshot and rest timer
// are not settings and stay untouched here.
void NavMeshObstacle::Reset()
{
    Super::Reset();
    m_Shape = kObstacleShapeBox;
    m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_MoveThreshold = 0.1f;
    m_TimeToStationary = 0.5f;
    m_Carve = false;
    m_CarveOnlyStationary = true;
}

// Repairs stored values instead of rejecting them: an unknown shape number becomes a capsule,
// whereas SetShape refuses it and keeps the old shape.
void NavMeshObstacle::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Shape != kObstacleShapeBox)
        m_Shape = kObstacleShapeCapsule;
    m_Extents.x = ObstacleFloorAbove(m_Extents.x, kObstacleMinExtent);
    m_Extents.y = ObstacleFloorAbove(m_Extents.y, kObstacleMinExtent);
    m_Extents.z = ObstacleFloorAbove(m_Extents.z, kObstacleMinExtent);
    m_MoveThreshold = ObstacleFloorAbove(m_MoveThreshold, 0.0f);
    m_TimeToStationary = ObstacleFloorAbove(m_TimeToStationary, 0.0f);
    // A non-finite centre would carry NaN into the crowd's avoidance and the carving.
    if (!IsFinite(m_Center))
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void NavMeshObstacle::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded values can differ from the ones behind the snapshot, so the next UpdateState must
    // treat the obstacle as changed.
    m_Status |= kChangedConfiguration;
}

// Fits the shape to the object's bounds after the base reset, using whichever m_Shape is set at
// that point.
void NavMeshObstacle::SmartReset()
{
    Super::SmartReset();
    FitExtents();
}

int NavMeshObstacle::CalculateSupportedMessages()
{
    return Orvel::kSupportsNavMeshObstacle;
}

void NavMeshObstacle::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    // Registering twice would list the obstacle twice, hence the check. The manager receives the
    // handle by reference and keeps it current when it moves entries, so the member itself must be
    // passed and not a copy.
    if (m_ManagerHandle == -1)
        manager->RegisterObstacle(*this, m_ManagerHandle);
    m_Status |= kChangedConfiguration;
}

void NavMeshObstacle::RemoveFromManager()
{
    if (m_ManagerHandle == -1)
        return;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UnregisterObstacle(m_ManagerHandle);
    // Needed when the manager is already gone and nobody else resets the handle; a stale index
    // would block a later registration.
    m_ManagerHandle = -1;
}

// Only records which parts changed, so several messages between two updates merge into one check.
// Whether the change is large enough is decided in HasMoved.
void NavMeshObstacle::OnTransformChanged(int mask)
{
    if (mask & Transform::kChangedPosition)
        m_Status |= kChangedPosition;
    if (mask & Transform::kChangedRotation)
        m_Status |= kChangedRotation;
    if (mask & Transform::kChangedScale)
        m_Status |= kChangedScale;
}

// Setters.

void NavMeshObstacle::SetCenter(const Vector3f& center)
{
    m_Center = center;
    m_Status |= kChangedConfiguration;
}

void NavMeshObstacle::SetExtents(const Vector3f& extents)
{
    m_Extents = extents;
    m_Status |= kChangedConfiguration;
}

// The radius goes into both x and z, which keeps a capsule round and gives a box a square
// footprint.
void NavMeshObstacle::SetRadius(float radius)
{
    const float r = std::max(radius, kObstacleMinExtent);
    m_Extents.x = r;
    m_Extents.z = r;
    m_Status |= kChangedConfiguration;
}

void NavMeshObstacle::SetHeight(float height)
{
    // The height is the full height while extents are halves: 2.0 is stored as 1.0. Heights at or
    // below the minimum extent store half of that minimum.
    m_Extents.y = height > kObstacleMinExtent ? height * 0.5f : 5e-6f;
    m_Status |= kChangedConfiguration;
}

void NavMeshObstacle::SetShape(int shape)
{
    if (shape != kObstacleShapeCapsule && shape != kObstacleShapeBox)
    {
        // Storing it would leave a shape that the crowd reads as a box and carving skips.
        ErrorStringObject("Unknown NavMeshObstacle shape", GetInstanceID());
        return;
    }
    // Setting the current shape again must not reach FitExtents, which would overwrite a centre
    // and extents set by hand.
    if (shape == m_Shape)
        return;
    // The shape must be stored before the fit, because FitExtents branches on it.
    m_Shape = shape;
    FitExtents();
    m_Status |= kChangedConfiguration;
}

void NavMeshObstacle::SetCarving(bool carve)
{
    if (carve == m_Carve)
        return;
    m_Carve = carve;
    m_Status |= kChangedConfiguration;
}

void NavMeshObstacle::SetCarveOnlyStationary(bool only)
{
    if (only == m_CarveOnlyStationary)
        return;
    m_CarveOnlyStationary = only;
    m_Status |= kChangedConfiguration;
}

// Replaces centre and extents with values taken from the object's local bounds, rounded to
// millimetre steps, or with fixed defaults when there are no bounds. Any earlier values are lost.
void NavMeshObstacle::FitExtents()
{
    if (m_Shape != kObstacleShapeCapsule && m_Shape != kObstacleShapeBox)
    {
        ErrorStringObject("Unknown NavMeshObstacle shape", GetInstanceID());
        return;
    }
    AABB bounds;
    // The pointer test comes first so that GetGameObject is reached only when a game object is
    // attached.
    const bool hasBounds = GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds);
    if (m_Shape == kObstacleShapeBox)
    {
        if (hasBounds)
        {
            m_Center = ObstacleRoundMillis(bounds.GetCenter());
            m_Extents = ObstacleRoundMillis(bounds.GetExtent());
        }
        else
        {
            m_Center = Vector3f(0.0f, 0.0f, 0.0f);
            m_Extents = Vector3f(0.5f, 0.5f, 0.5f);
        }
    }
    else
    {
        if (hasBounds)
        {
            m_Center = ObstacleRoundMillis(bounds.GetCenter());
            const Vector3f extent = ObstacleRoundMillis(bounds.GetExtent());
            // A capsule has one radius, so the wider horizontal half-size wins: half-sizes of 0.3
            // in x and 0.8 in z give 0.8 for both.
            const float r = std::max(extent.x, extent.z);
            m_Extents = Vector3f(r, extent.y, r);
        }
        else
        {
            m_Center = Vector3f(0.0f, 0.0f, 0.0f);
            m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
        }
    }
    m_Status |= kChangedConfiguration;
}

// Queries.

const Transform* NavMeshObstacle::FindTransform() const
{
    // A game object whose stored component list was lost lists no transform:
    // the obstacle then stands where a detached one does.
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
}

// Without a transform the result is the identity placement, which matches GetWorldCenter returning
// the plain local centre in that case.
void NavMeshObstacle::CurrentTransform(Vector3f& position, Quaternionf& rotation, Vector3f& scale) const
{
    const Transform* found = FindTransform();
    if (found == nullptr)
    {
        position = Vector3f(0.0f, 0.0f, 0.0f);
        rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        scale = Vector3f(1.0f, 1.0f, 1.0f);
        return;
    }
    const Transform& transform = *found;
    position = transform.GetPosition();
    rotation = transform.GetRotation();
    scale = transform.GetWorldScaleLossy();
}

Vector3f NavMeshObstacle::GetWorldCenter() const
{
    const Transform* transform = FindTransform();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

// The axes come from the rotation alone and carry no scale; scale belongs to GetWorldExtents, and
// applying it in both places would count it twice.
void NavMeshObstacle::GetWorldCenterAndAxes(Vector3f& center, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const
{
    center = GetWorldCenter();
    Vector3f position, scale;
    Quaternionf rotation;
    CurrentTransform(position, rotation, scale);
    Matrix3x3f matrix;
    QuaternionToMatrix(rotation, matrix);
    axisX = matrix.GetColumn(0);
    axisY = matrix.GetColumn(1);
    axisZ = matrix.GetColumn(2);
}

// Absolute values keep extents positive under mirrored scales. A capsule takes its radius from x
// and the larger horizontal scale: extents (0.5, 1, 0.5) with scale (2, 1, -3) give (1.5, 1, 1.5).
Vector3f NavMeshObstacle::WorldExtentsForScale(const Vector3f& scale) const
{
    const Vector3f s(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    if (m_Shape == kObstacleShapeCapsule)
    {
        const float m = std::max(s.x, s.z);
        return Vector3f(m_Extents.x * m, m_Extents.y * s.y, m_Extents.x * m);
    }
    return Vector3f(m_Extents.x * s.x, m_Extents.y * s.y, m_Extents.z * s.z);
}

Vector3f NavMeshObstacle::GetWorldExtents() const
{
    Vector3f position, scale;
    Quaternionf rotation;
    CurrentTransform(position, rotation, scale);
    return WorldExtentsForScale(scale);
}

// Fills a self-contained description from the live transform. The extents run along the obstacle's
// own axes, so they are converted to world-axis half-sizes before the bounds are built around the
// position.
void NavMeshObstacle::GetCarveData(NavMeshCarveData& data) const
{
    data.m_Shape = m_Shape;
    data.m_Position = GetWorldCenter();
    data.m_Extents = GetWorldExtents();
    Vector3f center;
    GetWorldCenterAndAxes(center, data.m_XAxis, data.m_YAxis, data.m_ZAxis);
    Vector3f half;
    if (m_Shape == kObstacleShapeCapsule)
        CalcCapsuleWorldExtents(half.GetPtr(), data.m_Extents.GetPtr(), data.m_XAxis.GetPtr(), data.m_YAxis.GetPtr(),
                                data.m_ZAxis.GetPtr());
    else
        CalcBoxWorldExtents(half.GetPtr(), data.m_Extents.GetPtr(), data.m_XAxis.GetPtr(), data.m_YAxis.GetPtr(),
                            data.m_ZAxis.GetPtr());
    data.m_Bounds = MinMaxAABB(data.m_Position - half, data.m_Position + half);
}

// Movement state.

void NavMeshObstacle::SnapshotTransform()
{
    CurrentTransform(m_SnapshotPosition, m_SnapshotRotation, m_SnapshotScale);
    m_SnapshotSize2 = SqrMagnitude(WorldExtentsForScale(m_SnapshotScale));
    m_Status = 0;
}

// Compares the live transform with the snapshot, looking only at parts flagged as changed. A
// pending configuration change counts as movement whatever the threshold. Both sides are squared
// to avoid roots: with a threshold of 0.1, a shift of 0.05 gives 0.0025, not above 0.01, so the
// answer is false.
bool NavMeshObstacle::HasMoved(float threshold) const
{
    if (m_Status == 0)
        return false;
    if (m_Status & kChangedConfiguration)
        return true;
    Vector3f position, scale;
    Quaternionf rotation;
    CurrentTransform(position, rotation, scale);
    const float threshold2 = threshold * threshold;
    if ((m_Status & kChangedPosition) && SqrMagnitude(position - m_SnapshotPosition) > threshold2)
        return true;
    if (m_Status & kChangedRotation)
    {
        const float angle = AngularDistance(m_SnapshotRotation, rotation);
        if (angle * angle * SqrMagnitude(m_SnapshotScale) * m_SnapshotSize2 > threshold2)
            return true;
    }
    if ((m_Status & kChangedScale) && SqrMagnitude(m_SnapshotScale - scale) * m_SnapshotSize2 > threshold2)
        return true;
    return false;
}

// Advances the movement state by one step and is meant to run once per frame, since the rest timer
// adds that frame's delta time. A change below the threshold takes no snapshot, so slow drift adds
// up against the old reference until it crosses the limit.
void NavMeshObstacle::UpdateState()
{
    const float threshold = std::max(m_MoveThreshold, 1e-5f);
    // Handled before any movement test, because HasMoved would report a pending configuration
    // change as motion. The snapshot clears the bit, so an edited setting raises the version
    // without starting the moving state.
    if (m_Status & kChangedConfiguration)
    {
        ++m_Version;
        SnapshotTransform();
    }
    // In this mode there is no moving phase: every step beyond the threshold raises the version at
    // once. Clearing the flag and timer also ends a moving phase begun before the mode was
    // switched.
    if (!m_CarveOnlyStationary)
    {
        if (HasMoved(threshold))
        {
            ++m_Version;
            SnapshotTransform();
        }
        m_Moving = false;
        m_RestTimer = 0.0f;
        return;
    }
    if (!m_Moving)
    {
        if (HasMoved(threshold))
        {
            m_Moving = true;
            m_RestTimer = 0.0f;
            ++m_Version;
            SnapshotTransform();
        }
        return;
    }
    // While moving, the threshold is ten times finer than the one that started the motion, 0.01
    // for a setting of 0.1. The obstacle must nearly stop before the rest timer can run, and each
    // detected move restarts it.
    if (HasMoved(std::max(m_MoveThreshold * 0.1f, 1e-5f)))
    {
        m_RestTimer = 0.0f;
        SnapshotTransform();
        return;
    }
    TimeManager* time = GetTimeManagerPtr();
    m_RestTimer += time != nullptr ? time->GetDeltaTime() : 0.0f;
    // The version rises once when motion starts and once here when it ends; steps in between only
    // refresh the snapshot. With 0.5 seconds to rest and frames of 0.2, the timer reads 0.2, 0.4,
    // 0.6 and the third still frame ends the motion.
    if (m_RestTimer > m_TimeToStationary)
    {
        m_Moving = false;
        ++m_Version;
    }
}

template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // The fields below hold no object references, so a pass that only remaps references can stop
    // after the base class.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_Shape, "m_Shape");
        transfer.Transfer(m_Extents, "m_Extents");
        transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
        transfer.Transfer(m_Carve, "m_Carve");
        transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
        // The two bools before this leave the stream off a four-byte boundary; the padding is part
        // of the stored layout and must stay at this position.
        transfer.Align();
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_TimeToStationary, "m_TimeToStationary");
        // Version 1 stored a radius and a full height, and its shape was a capsule. The defaults
        // 0.5 and 2.0 convert to extents (0.5, 1, 0.5), with the centre raised to y = 1 so the
        // base sits at the object's origin.
        if (transfer.IsOldVersion(1))
        {
            float radius = 0.5f;
            float height = 2.0f;
            transfer.Transfer(radius, "m_Radius");
            transfer.Transfer(height, "m_Height");
            m_Shape = kObstacleShapeCapsule;
            m_Extents = Vector3f(radius, height * 0.5f, radius);
            m_Center.y = height * 0.5f;
            m_CarveOnlyStationary = false;
        }
        else if (transfer.IsOldVersion(2))
        {
            Vector3f size(1.0f, 2.0f, 1.0f);
            transfer.Transfer(size, "m_Size");
            // Version 2 stored one size for both shapes. For a capsule, x and z are already radii
            // and only the height is halved; for a box all three are full lengths, so (1, 2, 1)
            // becomes (0.5, 1, 0.5).
            if (m_Shape == kObstacleShapeCapsule)
            {
                m_Extents = Vector3f(size.x, size.y * 0.5f, size.z);
                m_Center.y = size.y * 0.5f;
            }
            else
                m_Extents = size * 0.5f;
            m_CarveOnlyStationary = false;
        }
    }
}

IMPLEMENT_OBJECT_CLASS(NavMeshObstacle, NavMeshObstacle)
IMPLEMENT_OBJECT_SERIALIZE(NavMeshObstacle)
