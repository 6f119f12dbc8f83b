#pragma once

// A script-owned set of bounding spheres whose visibility from a target camera
// and distance band from a reference point the engine tracks. A plain native
// object (not an engine Object), created and owned by its script object.
// The per-sphere state byte: bit 7 visible, bits 0-6 the distance band.
// Every camera cull rewrites the current states on worker threads
// (CullingGroupManager); the target camera's culls then send the changes to
// the script and copy them into the previous states.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

class Transform;
class CullingGroup;
struct CullingOutput;
struct SceneCullingParameters;

/// One change of a sphere's state, as the script reads it (8 bytes).
struct CullingGroupEvent
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};

/// Where a group's events go: the script's "SendEvents" once the scripting
/// bindings install it; nowhere before.
typedef void (*CullingGroupEventSink)(CullingGroup& group, MonoObject* scriptObject, const CullingGroupEvent* events,
                                      int count);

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

    /// Forgets the script object and the spheres without freeing anything and
    /// lists the group when it is not listed.
    void Init();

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
    /// Reads length spheres at spheres (kept alive by the caller); the count
    /// becomes the length.
    void UseBoundingSphereStorage(Vector4f* spheres, int length);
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

    /// Update kind of a cull: bit 1 visibility (only for the target camera), bit 2 distance bands.
    enum { kUpdateVisibility = 1, kUpdateDistance = 2 };
    uint32_t GetUpdateType(int cameraInstanceID) const;

    /// Sends the changes of the visible spheres, then of the rest, copying
    /// each current state into the previous one; the script is called even
    /// without changes.
    void NotifyVisible();
    void NotifyInvisible();
    void SendEvents(const CullingGroupEvent* events, int count);
    static void SetEventSink(CullingGroupEventSink sink);

    const Vector4f* GetBoundingSpheres() const { return m_BoundingSpheres; }
    const Vector4f* GetBoundingDistanceSquares() const { return m_BoundingDistances.data(); }
    bool IsLastDistanceInfinite() const { return m_LastDistanceInfinite; }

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

/// The list of enabled culling groups, and their per-camera culling.
class CullingGroupManager
{
public:
    CullingGroupManager();

    /// Appends the group and stores its index.
    void AddCullingGroup(CullingGroup* group);
    /// Moves the last group into the slot; the group's index becomes -1.
    void RemoveCullingGroup(CullingGroup* group);
    const dynamic_array<CullingGroup*>& GetCullingGroups() const { return m_CullingGroups; }

    /// Culls every listed group's spheres for the camera on worker threads,
    /// waits, then sends the events of the groups that target this camera.
    void CullAndSendEvents(const SceneCullingParameters& parameters, int cameraInstanceID, const CullingOutput& output,
                           const JobFence& dependsOn);

    static void InitializeClass(void* = nullptr);
    static void CleanupClass(void* = nullptr);
    /// The listed groups; 0 without a manager.
    static int GetCullingGroupCount();

private:
    dynamic_array<CullingGroup*> m_CullingGroups;
};

extern CullingGroupManager* s_CullingGroupManager;

/// Schedules the sphere tests of the groups for one camera cull (nothing
/// without spheres); the jobs free their data.
void ScheduleCullingAllGroups(JobFence& fence, const SceneCullingParameters& parameters, int cameraInstanceID,
                              const CullingOutput& output, const dynamic_array<CullingGroup*>& groups,
                              const JobFence& dependsOn);
/// The distance band of spheres [start, end): how many squared distances lie
/// below |c - p|^2 - r^2. Rewrites the whole state byte (bit 7 clear).
void CalculateDistanceIndices(const Vector4f* spheres, int start, int end, const Vector3f& referencePoint,
                              const Vector4f* distanceSquares, int distanceCount, uint8_t* states);
