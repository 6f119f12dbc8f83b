/*
 * Tracks a set of bounding spheres for one target camera and reports changes in their visibility
 * and distance band. Each sphere has a current and a previous state byte; the notify calls compare
 * the two, send the differences to one process-wide sink and copy the current state across. The
 * sphere storage belongs to the caller, while the group keeps its own count and state arrays,
 * which must stay the same length. Being registered with the manager is what makes a group
 * enabled.
 */
#include "Runtime/Rendering/Culling/CullingGroup.h"

#include <cmath>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Platform/Mono/MonoExtensions.h"

namespace
{
CullingGroupEventSink gCullingGroupEventSink = nullptr;
}

CullingGroup::CullingGroup()
    : m_ScriptingObject(0)
    , m_ManagerIndex(-1)
    , m_TargetCamera(0)
    , m_BoundingSpheres(nullptr)
    , m_BoundingSphereArrayLength(0)
    , m_BoundingSphereCount(0)
    , m_CurrentStates(kMemDynamicArray)
    , m_PreviousStates(kMemDynamicArray)
    , m_DistanceReferencePoint(0.0f, 0.0f, 0.0f)
    , m_DistanceReferenceTransform(0)
    , m_BoundingDistances(kMemDynamicArray)
    , m_LastDistanceInfinite(false)
    , m_BoundingSphereArray(0)
{
    if (s_CullingGroupManager != nullptr)
        s_CullingGroupManager->AddCullingGroup(this);
}

// Registers the group if the constructor found no manager. The handles are overwritten, not freed,
// so call it before a script object or sphere array is attached.
void CullingGroup::Init()
{
    m_ScriptingObject = 0;
    m_BoundingSpheres = nullptr;
    m_BoundingSphereArrayLength = 0;
    m_BoundingSphereArray = 0;
    if (m_ManagerIndex == -1 && s_CullingGroupManager != nullptr)
        s_CullingGroupManager->AddCullingGroup(this);
}

CullingGroup::~CullingGroup()
{
    if (m_ManagerIndex != -1 && s_CullingGroupManager != nullptr)
        s_CullingGroupManager->RemoveCullingGroup(this);
    scripting_gchandle_free(m_BoundingSphereArray);
    scripting_gchandle_free(m_ScriptingObject);
}

void CullingGroup::SetScriptingObject(MonoObject* object)
{
    scripting_gchandle_free(m_ScriptingObject);
    m_ScriptingObject = object != nullptr ? scripting_gchandle_new(object) : 0;
}

MonoObject* CullingGroup::GetScriptingObject() const
{
    return scripting_gchandle_get_target(m_ScriptingObject);
}

// Without a manager the request has no effect.
void CullingGroup::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled())
        return;
    if (s_CullingGroupManager == nullptr)
        return;
    if (enabled)
        s_CullingGroupManager->AddCullingGroup(this);
    else
        s_CullingGroupManager->RemoveCullingGroup(this);
}

void CullingGroup::SetBoundingSpheres(MonoArray* spheres)
{
    Vector4f* first =
        spheres != nullptr ? static_cast<Vector4f*>(scripting_array_element_ptr(spheres, 0, sizeof(Vector4f))) : nullptr;
    // The second test catches equal pointers with a different handle state, such as storage set
    // through UseBoundingSphereStorage and then passed again as an array. Setting the same array
    // again keeps its handle but still resets the count below.
    if (first != m_BoundingSpheres || (spheres == nullptr) != (m_BoundingSphereArray == 0))
    {
        m_BoundingSpheres = first;
        scripting_gchandle_free(m_BoundingSphereArray);
        m_BoundingSphereArray = spheres != nullptr ? scripting_gchandle_new((MonoObject*)spheres) : 0;
    }
    UseBoundingSphereStorage(first, (int)mono_array_length_safe(spheres));
}

void CullingGroup::UseBoundingSphereStorage(Vector4f* spheres, int length)
{
    m_BoundingSpheres = spheres;
    // The length is stored before the count is set, because SetBoundingSphereCount checks against
    // it. A null pointer or a negative length gives an empty group.
    m_BoundingSphereArrayLength = spheres != nullptr && length > 0 ? (uint32_t)length : 0;
    SetBoundingSphereCount((int)m_BoundingSphereArrayLength);
}

MonoArray* CullingGroup::GetBoundingSphereArray() const
{
    return (MonoArray*)scripting_gchandle_get_target(m_BoundingSphereArray);
}

// Uses only the first count spheres of the array. With an array of 10, a count of 11 or -1 logs a
// warning and leaves the old count and states in place.
void CullingGroup::SetBoundingSphereCount(int count)
{
    if (count < 0 || (uint32_t)count > m_BoundingSphereArrayLength)
    {
        DebugStringToFile("Bounding sphere count must be less or equal to the bounding sphere array.", 0, __FILE__,
                          __LINE__, kLogModeWarning, 0);
        return;
    }
    m_CurrentStates.resize_initialized((size_t)count, 0);
    m_PreviousStates.resize_initialized((size_t)count, 0);
    m_BoundingSphereCount = (uint32_t)count;
}

// Removes a sphere in constant time by moving the last one into its place, so that sphere's index
// changes: erasing 1 of 5 moves sphere 4 to index 1 and leaves 4. This writes into the caller's
// sphere storage. The array length is unchanged.
void CullingGroup::EraseSwapBack(int index)
{
    if (index < 0 || (uint32_t)index >= m_BoundingSphereCount)
    {
        ErrorString("CullingGroup index is out of bounds");
        return;
    }
    const size_t last = m_BoundingSphereCount - 1;
    m_CurrentStates[(size_t)index] = m_CurrentStates[last];
    // The previous state moves too; otherwise the moved sphere would be compared with the erased
    // one's state and could raise a false event.
    m_PreviousStates[(size_t)index] = m_PreviousStates[last];
    if (m_BoundingSpheres != nullptr)
        m_BoundingSpheres[index] = m_BoundingSpheres[last];
    --m_BoundingSphereCount;
    m_CurrentStates.resize_uninitialized(m_BoundingSphereCount);
    m_PreviousStates.resize_uninitialized(m_BoundingSphereCount);
}

// Checks everything before storing, so a rejected call keeps the old distances. Null or a negative
// count clears them, and equal neighbours are accepted.
void CullingGroup::SetBoundingDistances(const float* distances, int count)
{
    if (distances == nullptr || count < 0)
        count = 0;
    if (count > kMaxBoundingDistances)
    {
        char message[128];
        snprintf(message, sizeof(message), "CullingGroup only supports a maximum of %i bounding distances.",
                 (int)kMaxBoundingDistances);
        ErrorString(message);
        return;
    }
    for (int i = 0; i + 1 < count; ++i)
        if (distances[i] > distances[i + 1])
        {
            ErrorString("CullingGroup bounding distances must be sorted in ascending order.");
            return;
        }
    m_BoundingDistances.resize_uninitialized((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        const float square = distances[i] * distances[i];
        // Stored squared and repeated in four lanes: distances 10 and 25 become 100 and 625.
        m_BoundingDistances[(size_t)i] = Vector4f(square, square, square, square);
    }
    m_LastDistanceInfinite = count > 0 && distances[count - 1] >= std::numeric_limits<float>::infinity();
}

void CullingGroup::SetDistanceReferencePoint(const Vector3f& point)
{
    m_DistanceReferencePoint = point;
    // GetEffectiveDistanceReferencePoint prefers the transform, so it must be cleared for the
    // point to take effect.
    m_DistanceReferenceTransform = 0;
}

void CullingGroup::SetDistanceReferenceTransform(Transform* transform)
{
    m_DistanceReferenceTransform = transform != nullptr ? transform->GetInstanceID() : 0;
}

Vector3f CullingGroup::GetEffectiveDistanceReferencePoint() const
{
    PPtr<Transform> reference;
    reference.SetInstanceID(m_DistanceReferenceTransform);
    Transform* transform = reference;
    // The transform is looked up by ID on each call. If that yields null, the last point set is
    // used.
    return transform != nullptr ? transform->GetPosition() : m_DistanceReferencePoint;
}

// Lists the spheres that match the filters and returns how many. With a null result it only
// counts, and resultCapacity is ignored.
int CullingGroup::QueryIndices(bool visible, int distanceIndex, int options, int* result, int firstIndex,
                               int resultCapacity) const
{
    int end = (int)m_BoundingSphereCount;
    // The capacity limits the spheres scanned, not the matches: starting at 10 with room for 4,
    // only 10 to 13 are examined, so writes cannot overrun. The 64-bit sum avoids overflow with
    // large arguments.
    if (result != nullptr && (int64_t)firstIndex + resultCapacity < end)
        end = firstIndex + resultCapacity;
    if (firstIndex < 0 || firstIndex >= end)
        return 0;
    const uint8_t wantVisible = visible ? kVisibleMask : 0;
    int count = 0;
    for (int i = firstIndex; i < end; ++i)
    {
        const uint8_t state = m_CurrentStates[(size_t)i];
        const bool visibilityMatches = (options & kIgnoreVisibility) != 0 || (state & kVisibleMask) == wantVisible;
        // The masked bits are compared with distanceIndex without a shift.
        const bool distanceMatches = (options & kIgnoreDistance) != 0 || (state & kDistanceMask) == distanceIndex;
        if (!visibilityMatches || !distanceMatches)
            continue;
        if (result != nullptr)
            result[count] = i;
        ++count;
    }
    return count;
}

uint32_t CullingGroup::GetUpdateType(int cameraInstanceID) const
{
    uint32_t type = m_BoundingDistances.empty() ? kUpdateVisibility : (kUpdateVisibility | kUpdateDistance);
    // Visibility counts only for the target camera. For another camera, a group with distances
    // gets the distance update alone, and one without gets 0.
    if (cameraInstanceID != m_TargetCamera)
        type &= ~(uint32_t)kUpdateVisibility;
    return type;
}

namespace
{
// Sends one event per sphere whose current state differs from its previous
// one and passes the filter, copying the state across.
void SendCullingGroupChanges(CullingGroup& group, bool visibleOnly)
{
    dynamic_array<uint8_t>& current = group.GetCurrentStates();
    dynamic_array<uint8_t>& previous = group.GetPreviousStates();
    const int count = group.GetBoundingSphereCount();
    // One slot per sphere is enough, since a sphere yields at most one event per call.
    CullingGroupEvent* events =
        count > 0 ? (CullingGroupEvent*)ORVEL_MALLOC(kMemTempAlloc, sizeof(CullingGroupEvent) * (size_t)count) : nullptr;
    int eventCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint8_t now = current[(size_t)i];
        const uint8_t before = previous[(size_t)i];
        // A change skipped by the visible filter leaves the previous state alone, so a later
        // unfiltered call still reports it.
        if (now == before || (visibleOnly && (now & CullingGroup::kVisibleMask) == 0))
            continue;
        CullingGroupEvent& event = events[eventCount++];
        event.index = i;
        event.previousState = before;
        event.currentState = now;
        previous[(size_t)i] = now;
    }
    // Called even with no events. The buffer is freed right afterwards, so the sink must not keep
    // the pointer.
    group.SendEvents(events, eventCount);
    if (events != nullptr)
        ORVEL_FREE(kMemTempAlloc, events);
}
}

void CullingGroup::NotifyVisible()
{
    SendCullingGroupChanges(*this, true);
}

// Sends every remaining difference, visible or not, so it reports only the invisible ones if
// NotifyVisible has run first on the same states.
void CullingGroup::NotifyInvisible()
{
    SendCullingGroupChanges(*this, false);
}

void CullingGroup::SendEvents(const CullingGroupEvent* events, int count)
{
    // Without a sink the events are dropped, and they are not sent later because the previous
    // states have already been updated.
    if (gCullingGroupEventSink != nullptr)
        gCullingGroupEventSink(*this, GetScriptingObject(), events, count);
}

void CullingGroup::SetEventSink(CullingGroupEventSink sink)
{
    gCullingGroupEventSink = sink;
}
