#pragma once

// A script-owned set of bounding spheres whose visibility from a target camera
// and distance band from a reference point the engine tracks. A plain native
// object (not an engine Object), created and owned by its script object.
// The per-sphere state byte: bit 7 visible, bits 0-6 the distance band.
// Until the camera cull fills them in, every sphere stays invisible in band 0.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/Types/ScriptingTypes.h"

class Transform;

class CullingGroup
{
public:
    /// Bits of QueryIndices' options.
    enum QueryOptions
    {
        kIgnoreVisibility = 1,
        kIgnoreDistance = 2
    };
    enum { kVisibleMask = 128, kDistanceMask = 127, kMaxBoundingDistances = 127 };

    /// Empty, and listed with the manager (a new group is enabled).
    CullingGroup();
    /// Unlisted; frees both managed handles.
    ~CullingGroup();

    /// Keeps the script object (a strong handle) to send its events to.
    void SetScriptingObject(MonoObject* object);
    MonoObject* GetScriptingObject() const;

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_ManagerIndex != -1; }
    int GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }

    void SetTargetCamera(int cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
    int GetTargetCamera() const { return m_TargetCamera; }

    /// Reads the script's array in place and pins it while the group points
    /// into it; the count becomes the array's length. Null clears.
    void SetBoundingSpheres(MonoArray* spheres);
    MonoArray* GetBoundingSphereArray() const;
    /// Refuses (with a warning) a count above the array's length.
    void SetBoundingSphereCount(int count);
    int GetBoundingSphereCount() const { return (int)m_BoundingSphereCount; }
    /// Moves the last sphere and its states into index.
    void EraseSwapBack(int index);

    void SetBoundingDistances(const float* distances, int count);
    int GetBoundingDistanceCount() const { return (int)m_BoundingDistances.size(); }
    void SetDistanceReferencePoint(const Vector3f& point);
    void SetDistanceReferenceTransform(Transform* transform);
    /// The reference transform's world position when it resolves, else the point.
    Vector3f GetEffectiveDistanceReferencePoint() const;

    bool IsVisible(int index) const { return (m_PreviousStates[(size_t)index] & kVisibleMask) != 0; }
    int GetDistance(int index) const { return m_CurrentStates[(size_t)index] & kDistanceMask; }
    /// Writes at most resultCapacity selected indices from firstIndex on; the count selected.
    int QueryIndices(bool visible, int distanceIndex, int options, int* result, int firstIndex,
                     int resultCapacity) const;

    dynamic_array<uint8_t>& GetCurrentStates() { return m_CurrentStates; }
    dynamic_array<uint8_t>& GetPreviousStates() { return m_PreviousStates; }

private:
    ScriptingGCHandle m_ScriptingObject;
    int m_ManagerIndex;
    int m_TargetCamera;
    Vector4f* m_BoundingSpheres;
    uint32_t m_BoundingSphereArrayLength;
    uint32_t m_BoundingSphereCount;
    dynamic_array<uint8_t> m_CurrentStates;
    dynamic_array<uint8_t> m_PreviousStates;
    Vector3f m_DistanceReferencePoint;
    int m_DistanceReferenceTransform;
    dynamic_array<Vector4f> m_BoundingDistances;
    bool m_LastDistanceInfinite;
    ScriptingGCHandle m_BoundingSphereArray;
};

/// The list of enabled culling groups.
namespace CullingGroupManager
{
/// Appends the group and stores its index.
void AddCullingGroup(CullingGroup& group);
/// Moves the last group into the slot; the group's index becomes -1.
void RemoveCullingGroup(CullingGroup& group);
int GetCullingGroupCount();
}
