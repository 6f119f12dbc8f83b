// OrvelEngine.Physics: the global settings of 3D physics and every scene
// query, forwarded to the physics manager; and OrvelEngine.ContactPoint's look-up
// of a contact's colliders.

#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindingHelpers.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/RaycastHit.h"

namespace
{
// Scripts send the trigger choice as a plain int, which the queries below cast to this type
// without a range check.
typedef QueryTriggerInteraction QTI;
using PhysicsBindingHelpers::ManagedRaycastHit;
using PhysicsBindingHelpers::NormalizedDirection;

// Asked for on each call instead of being kept in a static, so nothing here depends on when the
// manager comes into being.
PhysicsManager& Manager()
{
    return GetPhysicsManager();
}

/// The colliders of an overlap as a new managed Collider array, in result order.
MonoArray* ColliderArray(const std::vector<Collider*>& colliders)
{
    // An empty result gives an array of length 0 and not null, so a script can loop over it
    // without a test.
    const uint32_t count = (uint32_t)colliders.size();
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(ClassTraits_Collider::kClassID),
                                           sizeof(MonoObject*), count);
    // The null test sits in the loop condition: when no array could be made, nothing is stored and
    // null is returned.
    for (uint32_t i = 0; array != nullptr && i < count; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, Scripting::ScriptingWrapperFor(colliders[i]));
    return array;
}

/// Runs an overlap into a native buffer as long as the managed Collider
/// array (a null array holds nothing) and stores the managed objects of the
/// colliders found into its first elements; the count.
template<class Query>
int ColliderBufferQuery(MonoArray* results, Query query)
{
    // Read once and used both as the size of the native buffer and as the limit given to the
    // query, so the two cannot differ.
    const int capacity = (int)mono_array_length_safe(results);
    dynamic_array<Collider*> found(kMemTempAlloc);
    found.resize_initialized((size_t)capacity, nullptr);
    // The query sees only native memory. Managed objects are looked up after it has finished.
    const int count = query(found.data(), capacity);
    // Both bounds matter: count is the query's answer, and capacity keeps the index inside both
    // arrays. With 4 elements and 2 colliders found, elements 0 and 1 are written, while 2 and 3
    // keep what the script had there, so the script must go by the count.
    for (int i = 0; i < count && i < capacity; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(results, i, Scripting::ScriptingWrapperFor(found[(size_t)i]));
    return count;
}

/// Runs a cast for as many hits as a managed RaycastHit array holds (a null
/// array counts as capacity 0) and stores them into its elements, each
/// collider as its managed object; the count. The query writes into a native
/// buffer of its own: the managed elements never hold a native collider
/// pointer, which a collection on another thread during the query would
/// take for a reference.
template<class Query>
int HitBufferQuery(MonoArray* results, Query query)
{
    // A null array gives 0 here, so the query still runs, with no room for hits, and its count is
    // still returned.
    const int capacity = (int)mono_array_length_safe(results);
    dynamic_array<RaycastHit> found(kMemTempAlloc);
    found.resize_initialized((size_t)capacity, RaycastHit());
    const int count = query(found.data(), capacity);
    // Element 0 is addressed only when there is one. The stride of sizeof(RaycastHit) also fits
    // the managed record, because the static_assert in PhysicsBindingHelpers.h keeps the two sizes
    // equal.
    ManagedRaycastHit* elements =
        capacity > 0 ? static_cast<ManagedRaycastHit*>(scripting_array_element_ptr(results, 0, sizeof(RaycastHit)))
                     : nullptr;
    // Elements from count onward are not cleared, so hits from an earlier query may still stand
    // there.
    for (int i = 0; i < count && i < capacity; ++i)
        PhysicsBindingHelpers::StoreHit(found[(size_t)i], &elements[i]);
    return count;
}

// Settings.
void Physics_CUSTOM_INTERNAL_get_gravity(Vector3f& value)
{
    // Read straight from the field, while the write goes through SetGravity, so whatever the
    // setter does besides storing is not bypassed.
    value = Manager().m_Gravity;
}
void Physics_CUSTOM_INTERNAL_set_gravity(const Vector3f& value)
{
    Manager().SetGravity(value);
}
// The penalty settings and the angular velocity limit are kept for old
// scripts: reading gives 0, writing does nothing.
float Physics_Get_Custom_PropMinPenetrationForPenalty()
{
    return 0.0f;
}
// Takes the value and drops it, so old scripts that set it keep running.
void Physics_Set_Custom_PropMinPenetrationForPenalty(float) {}
float Physics_Get_Custom_PropDefaultContactOffset()
{
    return Manager().GetDefaultContactOffset();
}
// Passed on as sent. Any limit on the value is up to the manager's setter, and the same goes for
// the other float settings.
void Physics_Set_Custom_PropDefaultContactOffset(float value)
{
    Manager().SetDefaultContactOffset(value);
}
float Physics_Get_Custom_PropBounceThreshold()
{
    return Manager().GetBounceThreshold();
}
void Physics_Set_Custom_PropBounceThreshold(float value)
{
    Manager().SetBounceThreshold(value);
}
float Physics_Get_Custom_PropSleepVelocity()
{
    return Manager().GetSleepVelocity();
}
void Physics_Set_Custom_PropSleepVelocity(float value)
{
    Manager().SetSleepVelocity(value);
}
float Physics_Get_Custom_PropSleepAngularVelocity()
{
    return Manager().GetSleepAngularVelocity();
}
void Physics_Set_Custom_PropSleepAngularVelocity(float value)
{
    Manager().SetSleepAngularVelocity(value);
}
float Physics_Get_Custom_PropMaxAngularVelocity()
{
    return 0.0f;
}
void Physics_Set_Custom_PropMaxAngularVelocity(float) {}
int Physics_Get_Custom_PropSolverIterationCount()
{
    // The stored field, not a getter call. The write below still has to go through the setter.
    return Manager().m_SolverIterationCount;
}
void Physics_Set_Custom_PropSolverIterationCount(int value)
{
    Manager().SetSolverIterationCount(value);
}
float Physics_Get_Custom_PropSleepThreshold()
{
    return Manager().GetSleepThreshold();
}
void Physics_Set_Custom_PropSleepThreshold(float value)
{
    Manager().SetSleepThreshold(value);
}
bool Physics_Get_Custom_PropQueriesHitTriggers()
{
    return Manager().m_QueriesHitTriggers;
}
void Physics_Set_Custom_PropQueriesHitTriggers(uint8_t value)
{
    // The script's bool arrives as one byte, and the comparison makes any value other than 0 count
    // as true.
    Manager().SetQueriesHitTriggers(value != 0);
}

// Queries.
MonoArray* Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                                   int layerMask, int qti)
{
    // Written only when NormalizedDirection succeeds, so it must not be read after a false answer.
    // For a direction of (0, 0, 5) the length is 5 and unit becomes (0, 0, 1), so the length of
    // the script's vector does not scale maxDistance.
    Vector3f unit;
    // A degenerate direction takes the same conversion as a real result, only with no hits, so the
    // script gets the answer of a query that found nothing.
    if (!NormalizedDirection(direction, unit))
        return ConvertNativeRaycastHitsToManaged(std::vector<RaycastHit>());
    return ConvertNativeRaycastHitsToManaged(Manager().RaycastAll(Ray(origin, unit), maxDistance, layerMask, (QTI)qti));
}

int Physics_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(const Vector3f& origin, const Vector3f& direction, MonoArray* results,
                                                 float maxDistance, int layerMask, int qti)
{
    Vector3f unit;
    // Tested before the results array is looked at: a degenerate direction returns 0 and leaves
    // the elements as they were.
    if (!NormalizedDirection(direction, unit))
        return 0;
    // Capturing by reference is fine because HitBufferQuery calls the lambda before it returns and
    // does not keep it.
    return HitBufferQuery(results, [&](RaycastHit* buffer, int capacity) {
        return Manager().RaycastNonAlloc(Ray(origin, unit), buffer, capacity, maxDistance, layerMask, (QTI)qti);
    });
}

// An overlap has no direction, so there is no early answer here and the manager is always asked.
MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapSphere(const Vector3f& position, float radius, int layerMask, int qti)
{
    return ColliderArray(Manager().OverlapSphere(position, radius, layerMask, (QTI)qti));
}

int Physics_CUSTOM_INTERNAL_CALL_OverlapSphereNonAlloc(const Vector3f& position, float radius, MonoArray* results,
                                                       int layerMask, int qti)
{
    // The manager fills the temporary buffer with native pointers, and ColliderBufferQuery then
    // puts the managed objects into results.
    return ColliderBufferQuery(results, [&](Collider** buffer, int capacity) {
        return Manager().OverlapSphereNonAlloc(position, radius, buffer, capacity, layerMask, (QTI)qti);
    });
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                       const Vector3f& direction, float maxDistance, int layerMask,
                                                       int qti)
{
    Vector3f unit;
    // Only the direction is checked and normalized. The end points and the radius go to the
    // manager as the script sent them.
    if (!NormalizedDirection(direction, unit))
        return ConvertNativeRaycastHitsToManaged(std::vector<RaycastHit>());
    return ConvertNativeRaycastHitsToManaged(
        Manager().CapsuleCastAll(point1, point2, radius, unit, maxDistance, layerMask, (QTI)qti));
}

int Physics_CUSTOM_INTERNAL_CALL_CapsuleCastNonAlloc(const Vector3f& point1, const Vector3f& point2, float radius,
                                                     const Vector3f& direction, MonoArray* results, float maxDistance,
                                                     int layerMask, int qti)
{
    Vector3f unit;
    if (!NormalizedDirection(direction, unit))
        return 0;
    // The buffer and its capacity come from HitBufferQuery, which takes them from the length of
    // results. The script passes no count of its own.
    return HitBufferQuery(results, [&](RaycastHit* buffer, int capacity) {
        return Manager().CapsuleCastNonAlloc(point1, point2, radius, unit, buffer, capacity, maxDistance, layerMask,
                                             (QTI)qti);
    });
}

bool Physics_CUSTOM_INTERNAL_CALL_CheckSphere(const Vector3f& position, float radius, int layerMask, int qti)
{
    // Only yes or no comes back, so no managed object is looked up or created here.
    return Manager().SphereTest(position, radius, layerMask, (QTI)qti);
}

bool Physics_CUSTOM_INTERNAL_CALL_CheckCapsule(const Vector3f& start, const Vector3f& end, float radius, int layerMask,
                                               int qti)
{
    // Local copies, so the manager works on these and not on the caller's vectors.
    const Vector3f point1 = start;
    const Vector3f point2 = end;
    return Manager().CapsuleTest(point1, point2, radius, layerMask, (QTI)qti);
}

// The extents are halves, measured from the center: (1, 2, 3) describes a box of 2 by 4 by 6
// before the orientation turns it.
bool Physics_CUSTOM_INTERNAL_CALL_CheckBox(const Vector3f& center, const Vector3f& halfExtents,
                                           const Quaternionf& orientation, int layerMask, int qti)
{
    return Manager().BoxTest(center, halfExtents, orientation, layerMask, (QTI)qti);
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapBox(const Vector3f& center, const Vector3f& halfExtents,
                                                   const Quaternionf& orientation, int layerMask, int qti)
{
    // The manager's vector is turned into a new managed array on each call. A script that wants to
    // reuse its array takes the NonAlloc form below.
    return ColliderArray(Manager().OverlapBox(center, halfExtents, orientation, layerMask, (QTI)qti));
}

int Physics_CUSTOM_INTERNAL_CALL_OverlapBoxNonAlloc(const Vector3f& center, const Vector3f& halfExtents,
                                                    MonoArray* results, const Quaternionf& orientation, int layerMask,
                                                    int qti)
{
    // The order of arguments changes here: scripts pass results before the orientation, while the
    // manager takes the orientation before the buffer.
    return ColliderBufferQuery(results, [&](Collider** buffer, int capacity) {
        return Manager().OverlapBoxNonAlloc(center, halfExtents, orientation, buffer, capacity, layerMask, (QTI)qti);
    });
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_BoxCastAll(const Vector3f& center, const Vector3f& halfExtents,
                                                   const Vector3f& direction, const Quaternionf& orientation,
                                                   float maxDistance, int layerMask, int qti)
{
    Vector3f unit;
    // The orientation plays no part in this test. Only the length of the direction decides whether
    // the cast is run.
    if (!NormalizedDirection(direction, unit))
        return ConvertNativeRaycastHitsToManaged(std::vector<RaycastHit>());
    return ConvertNativeRaycastHitsToManaged(
        Manager().BoxCastAll(center, halfExtents, unit, orientation, maxDistance, layerMask, (QTI)qti));
}

int Physics_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc(const Vector3f& center, const Vector3f& halfExtents,
                                                 const Vector3f& direction, MonoArray* results,
                                                 const Quaternionf& orientation, float maxDistance, int layerMask,
                                                 int qti)
{
    Vector3f unit;
    if (!NormalizedDirection(direction, unit))
        return 0;
    return HitBufferQuery(results, [&](RaycastHit* buffer, int capacity) {
        // Here the orientation follows the buffer and its capacity, unlike in OverlapBoxNonAlloc,
        // where it comes before them.
        return Manager().BoxCastNonAlloc(center, halfExtents, unit, buffer, capacity, orientation, maxDistance,
                                         layerMask, (QTI)qti);
    });
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_BoxCast(const Vector3f& center, const Vector3f& halfExtents,
                                                   const Quaternionf& orientation, const Vector3f& direction,
                                                   ManagedRaycastHit* hitInfo, float maxDistance, int layerMask,
                                                   int qti)
{
    // Has to come before the first return: on a miss or a degenerate direction the script must not
    // find the collider of an earlier hit in a reused record. The other fields are not cleared, so
    // they mean something only when the call returns true.
    PhysicsBindingHelpers::ClearHitCollider(hitInfo);
    Vector3f unit;
    if (!NormalizedDirection(direction, unit))
        return false;
    // The query writes into a native hit because its collider is a native pointer, while the
    // script's record holds a managed object in that place.
    RaycastHit hit;
    // The script's call has the orientation before the direction; the manager takes them the other
    // way round.
    if (!Manager().BoxCast(center, halfExtents, unit, orientation, maxDistance, hit, layerMask, (QTI)qti))
        return false;
    // With a null hitInfo this does nothing, and the call still answers true.
    PhysicsBindingHelpers::StoreHit(hit, hitInfo);
    return true;
}

float Physics_Get_Custom_PropPenetrationPenaltyForce()
{
    return 0.0f;
}
void Physics_Set_Custom_PropPenetrationPenaltyForce(float) {}

void Physics_CUSTOM_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, uint8_t ignore)
{
    // Both colliders are resolved before the manager is called, so an exception for either one
    // leaves the ignored pairs as they were.
    Collider& first = ReadOnlyScriptingObjectOfType<Collider>(collider1).GetReference();
    Collider& second = ReadOnlyScriptingObjectOfType<Collider>(collider2).GetReference();
    Manager().IgnoreCollision(first, second, ignore != 0);
}

void Physics_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, uint8_t ignore)
{
    // Shares its name with the call for two colliders; the int arguments select the overload for
    // layers.
    Manager().IgnoreCollision(layer1, layer2, ignore != 0);
}

bool Physics_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2)
{
    // The layer numbers go on as sent, without a range check at this level.
    return Manager().GetIgnoreCollision(layer1, layer2);
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f& origin, const Vector3f& direction,
                                                   ManagedRaycastHit* hitInfo, float maxDistance, int layerMask,
                                                   int qti)
{
    // Cleared first for the same reason as in Internal_BoxCast: both ways of returning false must
    // leave no old collider behind.
    PhysicsBindingHelpers::ClearHitCollider(hitInfo);
    Vector3f unit;
    if (!NormalizedDirection(direction, unit))
        return false;
    RaycastHit hit;
    // The hit is read only after a true answer, so a miss copies nothing into the script's record.
    if (!Manager().Raycast(Ray(origin, unit), maxDistance, hit, layerMask, (QTI)qti))
        return false;
    PhysicsBindingHelpers::StoreHit(hit, hitInfo);
    return true;
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius,
                                                       const Vector3f& direction, ManagedRaycastHit* hitInfo,
                                                       float maxDistance, int layerMask, int qti)
{
    // Precedes the direction test, so a direction of zero length also leaves the record without a
    // collider.
    PhysicsBindingHelpers::ClearHitCollider(hitInfo);
    Vector3f unit;
    if (!NormalizedDirection(direction, unit))
        return false;
    RaycastHit hit;
    if (!Manager().CapsuleCast(point1, point2, radius, unit, maxDistance, hit, layerMask, (QTI)qti))
        return false;
    // Swaps the native collider for its managed object on the way into the script's record.
    PhysicsBindingHelpers::StoreHit(hit, hitInfo);
    return true;
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(const Vector3f& origin, const Vector3f& direction,
                                                       float maxDistance, int layerMask, int qti)
{
    Vector3f unit;
    if (!NormalizedDirection(direction, unit))
        return false;
    // The same ray as in Internal_Raycast, but with no record to clear or fill, for scripts that
    // need only yes or no.
    return Manager().RaycastTest(Ray(origin, unit), maxDistance, layerMask, (QTI)qti);
}

// OrvelEngine.ContactPoint: the collider of a contact's instance ID (0: none),
// loaded when it is not; the object's class is not checked.
MonoObject* ContactPoint_CUSTOM_ColliderFromInstanceId(int instanceID)
{
    // Answers at once for a contact without a collider, so no look-up or load is tried for it.
    if (instanceID == 0)
        return nullptr;
    // Typed as Object and not as Collider, in keeping with the unchecked class: whatever object
    // has the ID is wrapped.
    PPtr<Object> object;
    object.SetInstanceID(instanceID);
    return Scripting::ScriptingWrapperFor(object);
}
}

// The group name gives the arrays and the count used below their names, so it has to change
// together with them.
#define ORVEL_ICALL_GROUP Physics
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Physics/PhysicsBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void RegisterPhysicsBindings()
{
    // One count serves both arrays, so entry i of the names has to belong to entry i of the
    // functions.
    RegisterInternalCallTable(s_Physics_IcallNames, s_Physics_IcallFuncs, kPhysics_IcallCount);
}
