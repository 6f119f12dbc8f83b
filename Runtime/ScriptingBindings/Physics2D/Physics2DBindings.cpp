// OrvelEngine.Physics2D queries: line, ray, circle and box casts, 3D-ray
// intersections and point, circle and area overlaps, forwarded to the 2D
// physics manager; and the registration of the module's whole table.
//
// Hits are always taken into native memory first. A managed record only ever
// receives the collider's wrapper (stored with the collector's barrier),
// never the native collider pointer the manager writes, which a precise scan
// would take for a reference.

#include "Runtime/ScriptingBindings/Physics2D/Physics2DBindings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DScriptingClasses.h"
#include "Runtime/Physics2D/RaycastHit2D.h"

// Three two-float vectors (24 bytes) and two floats (8) put the reference at offset 32, and an
// 8-byte pointer brings the record to 40. With 4-byte pointers the size would differ and the build
// would stop here.
static_assert(sizeof(ScriptingRaycastHit2D) == 40 && offsetof(ScriptingRaycastHit2D, collider) == 32,
              "the managed RaycastHit2D layout");
// WriteHit2D copies the bytes before the collider in one block, so both records must agree up to
// that offset. Only the size and the collider's offset are compared here; the order of the fields
// before it has to be kept the same in both types by hand.
static_assert(sizeof(ScriptingRaycastHit2D) == sizeof(RaycastHit2D) &&
                  offsetof(ScriptingRaycastHit2D, collider) == offsetof(RaycastHit2D, collider),
              "the managed hit is the native hit with the collider's wrapper");
// The ray calls take the managed Ray by reference and read it in place, so its size must match:
// two three-float vectors, 12 bytes each.
static_assert(sizeof(Ray) == 24, "the managed Ray: origin, then direction");

namespace
{
/// Writes a native hit into a managed record: the values as they are, the
/// collider as the wrapper given (made before the record is reached).
void WriteHit2D(const RaycastHit2D& hit, MonoObject* collider, ScriptingRaycastHit2D* out)
{
    // Copies the 32 bytes in front of the collider and stops there, so the native pointer at
    // offset 32 does not reach the managed record even for a moment.
    std::memcpy(static_cast<void*>(out), &hit, offsetof(RaycastHit2D, collider));
    // The record may be an element of a managed array, and a plain assignment there could hide the
    // new reference from a generational collector, which might then free or move the wrapper
    // unnoticed.
    mono_gc_wbarrier_generic_store(&out->collider, collider);
}

/// The same into an element of a managed RaycastHit2D array.
void WriteHitElement2D(const RaycastHit2D& hit, MonoArray* array, int index)
{
    // The wrapper comes first because getting it may create a managed object; the element's raw
    // address is worked out afterwards and so is not held across that call.
    MonoObject* collider = Scripting::ScriptingWrapperFor(hit.collider);
    WriteHit2D(hit, collider,
               static_cast<ScriptingRaycastHit2D*>(scripting_array_element_ptr(array, index, sizeof(ScriptingRaycastHit2D))));
}

/// A single-hit cast: the query with room for one hit; only a found hit is
/// written into the caller's record.
template<class Query>
void SingleHit2D(ScriptingRaycastHit2D* out, Query query)
{
    // The manager is fetched anew on each call and not cached, so a call made while there is none
    // simply ends with the caller's record unchanged.
    Physics2DManager* manager = GetPhysicsManager2D();
    // Both checks come before the query, so nothing is cast when the answer would have nowhere to
    // go.
    if (manager == nullptr || out == nullptr)
        return;
    // A native hit on the stack receives the result, because the manager writes a native collider
    // pointer into whatever it is given.
    RaycastHit2D hit;
    // The capacity passed is 1, so a hit is reported as exactly 1. With any other answer the
    // record keeps its old contents, and a caller who wants to recognise a miss must clear it
    // before the call.
    if (query(*manager, &hit, 1) == 1)
        WriteHit2D(hit, Scripting::ScriptingWrapperFor(hit.collider), out);
}

/// An All cast: the whole result in a temporary array, then a new managed
/// array of exactly its length (empty without hits).
template<class Query>
MonoArray* AllHits2D(Query query)
{
    // The list grows to whatever the query finds and is released on return, after its hits have
    // been copied into the managed array.
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    Physics2DManager* manager = GetPhysicsManager2D();
    // A missing manager counts as no hits, so the caller still gets an empty array by the same
    // path as a cast that hit nothing.
    const int count = manager != nullptr ? query(*manager, hits) : 0;
    // The returned count only decides whether there are hits; the length itself comes from the
    // list. With a count of 3 and three hits listed the length is 3, while a count of 0 or below
    // gives 0 whatever the list holds.
    const uint32_t length = count > 0 ? (uint32_t)hits.size() : 0u;
    MonoClass* klass = GetPhysics2DScriptingClasses().raycastHit2D;
    // An array cannot be made without its element class, so this case answers null instead of an
    // empty array.
    if (klass == nullptr)
        return nullptr;
    // The elements are whole 40-byte records stored inline, not references, so the element size
    // must be the one WriteHitElement2D uses to find each address.
    MonoArray* array = scripting_array_new(klass, sizeof(ScriptingRaycastHit2D), length);
    // The null test sits in the loop condition, so an array that could not be created skips the
    // filling and is returned as null.
    for (uint32_t i = 0; array != nullptr && i < length; ++i)
        WriteHitElement2D(hits[i], array, (int)i);
    return array;
}

/// A NonAlloc cast: the query keeps the nearest hits that fit the caller's
/// array (a null array holds none); the count written.
template<class Query>
int BufferHits2D(MonoArray* results, Query query)
{
    // A null array gives length 0 here and leaves through the check below, so it needs no test of
    // its own.
    const int capacity = (int)mono_array_length_safe(results);
    Physics2DManager* manager = GetPhysicsManager2D();
    // An array without room returns before anything is allocated or queried; the caller cannot
    // tell this 0 from a cast that hit nothing.
    if (manager == nullptr || capacity <= 0)
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The query writes through a raw pointer and cannot grow the list, so all the elements must
    // exist beforehand. An array of 8 takes 8 * 40 = 320 bytes of temporary memory, however few
    // hits there are.
    hits.resize_initialized((size_t)capacity, RaycastHit2D());
    // Clamps the answer to the range 0 to capacity before it is used as a loop bound. With a
    // capacity of 4, an answer of -1 becomes 0, 3 stays 3 and 6 becomes 4.
    const int count = std::min(std::max(query(*manager, hits.data(), capacity), 0), capacity);
    // Elements from count onwards keep what the caller had in them, so hits of an earlier call can
    // remain there; the returned count marks where the valid ones end.
    for (int i = 0; i < count; ++i)
        WriteHitElement2D(hits[(size_t)i], results, i);
    return count;
}

/// A single overlap: the first collider's wrapper, or null.
template<class Query>
MonoObject* FirstCollider2D(Query query)
{
    // Unlike the single casts, the result is a plain reference, so a missing manager shows as null
    // and no record is involved.
    Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr ? Scripting::ScriptingWrapperFor(query(*manager)) : nullptr;
}

/// Every collider of an overlap, in the manager's order.
template<class Query>
void OverlapColliders2D(dynamic_array<Collider2D*>& found, Query query)
{
    // Without a manager the list stays as it was passed, which is empty for both callers, and they
    // go on to an empty array or a count of 0. The query's own return value is dropped; the list's
    // size is what counts.
    if (Physics2DManager* manager = GetPhysicsManager2D())
        query(*manager, found);
}

/// An All overlap: a new managed Collider2D array of exactly the colliders found.
template<class Query>
MonoArray* AllColliders2D(Query query)
{
    // The native pointers are gathered first because the managed array needs its exact length when
    // it is created.
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    OverlapColliders2D(found, query);
    // The element class is looked up from the native class id of Collider2D, whereas the hit
    // record's class comes from the module's scripting classes.
    MonoClass* klass = Scripting::ClassIDToScriptingType(ClassTraits_Collider2D::kClassID);
    if (klass == nullptr)
        return nullptr;
    const uint32_t length = (uint32_t)found.size();
    // Colliders are references, so an element is one pointer wide, unlike the 40-byte inline
    // records of the cast arrays.
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), length);
    // Each native collider is turned into its wrapper before it is stored, so the array holds
    // managed references and no native pointers.
    for (uint32_t i = 0; array != nullptr && i < length; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, Scripting::ScriptingWrapperFor(found[i]));
    return array;
}

/// A NonAlloc overlap: the whole result first, then the first colliders that
/// fit the caller's array; the count stored.
template<class Query>
int BufferColliders2D(MonoArray* results, Query query)
{
    const int capacity = (int)mono_array_length_safe(results);
    // Checked before the overlap runs, so a null or empty array costs no query.
    if (capacity <= 0)
        return 0;
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    // The manager is not told the capacity here, so the work and the temporary memory follow the
    // number of colliders found, not the size of the caller's array.
    OverlapColliders2D(found, query);
    // With ten colliders found and room for four, the first four are stored and 4 is returned; the
    // count does not show that six were left out. Which ones stay depends on the manager's order,
    // not on distance.
    const int count = std::min((int)found.size(), capacity);
    for (int i = 0; i < count; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(results, i, Scripting::ScriptingWrapperFor(found[(size_t)i]));
    return count;
}

// Short names for the lambda parameters below; the list types must match what the helpers above
// pass in.
typedef Physics2DManager Manager2D;
typedef dynamic_array<RaycastHit2D> HitList2D;
typedef dynamic_array<Collider2D*> ColliderList2D;
}

// Line casts.
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Linecast(const Vector2f& start, const Vector2f& end, int layerMask,
                                                      float minDepth, float maxDepth, ScriptingRaycastHit2D* raycastHit)
{
    // The lambda captures the arguments by reference, which is enough because the helper runs it
    // before returning and does not keep it. The same holds for the calls below.
    SingleHit2D(raycastHit, [&](Manager2D& manager, RaycastHit2D* hits, int max) {
        // The false leaves the start check unforced; the line and ray casts pass it, while the
        // circle, box and 3D-ray queries have no such argument.
        return manager.Linecast(start, end, layerMask, minDepth, maxDepth, false, hits, max);
    });
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask,
                                                      float minDepth, float maxDepth)
{
    return AllHits2D([&](Manager2D& manager, HitList2D& hits) {
        return manager.LinecastAll(start, end, layerMask, minDepth, maxDepth, false, hits);
    });
}

int Physics2D_CUSTOM_INTERNAL_CALL_LinecastNonAlloc(const Vector2f& start, const Vector2f& end, MonoArray* results,
                                                    int layerMask, float minDepth, float maxDepth)
{
    // Uses the same manager call as the single form; only the room differs, 1 there and the
    // array's length here.
    return BufferHits2D(results, [&](Manager2D& manager, RaycastHit2D* hits, int max) {
        return manager.Linecast(start, end, layerMask, minDepth, maxDepth, false, hits, max);
    });
}

// Ray casts.
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector2f& origin, const Vector2f& direction, float distance,
                                                     int layerMask, float minDepth, float maxDepth,
                                                     ScriptingRaycastHit2D* raycastHit)
{
    SingleHit2D(raycastHit, [&](Manager2D& manager, RaycastHit2D* hits, int max) {
        return manager.Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, false, hits, max);
    });
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance,
                                                     int layerMask, float minDepth, float maxDepth)
{
    return AllHits2D([&](Manager2D& manager, HitList2D& hits) {
        return manager.RaycastAll(origin, direction, distance, layerMask, minDepth, maxDepth, false, hits);
    });
}

int Physics2D_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(const Vector2f& origin, const Vector2f& direction,
                                                   MonoArray* results, float distance, int layerMask, float minDepth,
                                                   float maxDepth)
{
    // The results array sits between direction and distance in the internal call but goes to the
    // helper separately, so the manager's arguments keep the order of the single form.
    return BufferHits2D(results, [&](Manager2D& manager, RaycastHit2D* hits, int max) {
        return manager.Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, false, hits, max);
    });
}

// Circle casts.
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_CircleCast(const Vector2f& origin, float radius, const Vector2f& direction,
                                                        float distance, int layerMask, float minDepth, float maxDepth,
                                                        ScriptingRaycastHit2D* raycastHit)
{
    SingleHit2D(raycastHit, [&](Manager2D& manager, RaycastHit2D* hits, int max) {
        return manager.CircleCast(origin, radius, direction, distance, layerMask, minDepth, maxDepth, hits, max);
    });
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_CircleCastAll(const Vector2f& origin, float radius,
                                                        const Vector2f& direction, float distance, int layerMask,
                                                        float minDepth, float maxDepth)
{
    return AllHits2D([&](Manager2D& manager, HitList2D& hits) {
        return manager.CircleCastAll(origin, radius, direction, distance, layerMask, minDepth, maxDepth, hits);
    });
}

int Physics2D_CUSTOM_INTERNAL_CALL_CircleCastNonAlloc(const Vector2f& origin, float radius, const Vector2f& direction,
                                                      MonoArray* results, float distance, int layerMask,
                                                      float minDepth, float maxDepth)
{
    return BufferHits2D(results, [&](Manager2D& manager, RaycastHit2D* hits, int max) {
        return manager.CircleCast(origin, radius, direction, distance, layerMask, minDepth, maxDepth, hits, max);
    });
}

// Box casts (the angle in degrees).
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_BoxCast(const Vector2f& origin, const Vector2f& size, float angle,
                                                     const Vector2f& direction, float distance, int layerMask,
                                                     float minDepth, float maxDepth, ScriptingRaycastHit2D* raycastHit)
{
    SingleHit2D(raycastHit, [&](Manager2D& manager, RaycastHit2D* hits, int max) {
        return manager.BoxCast(origin, size, angle, direction, distance, layerMask, minDepth, maxDepth, hits, max);
    });
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle,
                                                     const Vector2f& direction, float distance, int layerMask,
                                                     float minDepth, float maxDepth)
{
    return AllHits2D([&](Manager2D& manager, HitList2D& hits) {
        return manager.BoxCastAll(origin, size, angle, direction, distance, layerMask, minDepth, maxDepth, hits);
    });
}

int Physics2D_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc(const Vector2f& origin, const Vector2f& size, float angle,
                                                   const Vector2f& direction, MonoArray* results, float distance,
                                                   int layerMask, float minDepth, float maxDepth)
{
    return BufferHits2D(results, [&](Manager2D& manager, RaycastHit2D* hits, int max) {
        return manager.BoxCast(origin, size, angle, direction, distance, layerMask, minDepth, maxDepth, hits, max);
    });
}

// 3D-ray intersections.
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_GetRayIntersection(const Ray& ray, float distance, int layerMask,
                                                                ScriptingRaycastHit2D* raycastHit)
{
    SingleHit2D(raycastHit, [&](Manager2D& manager, RaycastHit2D* hits, int max) {
        // The ray is split into its origin and direction for the manager, and no depth range is
        // passed, unlike in the other queries.
        return manager.GetRayIntersection(ray.GetOrigin(), ray.GetDirection(), distance, layerMask, hits, max);
    });
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(const Ray& ray, float distance, int layerMask)
{
    return AllHits2D([&](Manager2D& manager, HitList2D& hits) {
        return manager.GetRayIntersectionAll(ray.GetOrigin(), ray.GetDirection(), distance, layerMask, hits);
    });
}

int Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionNonAlloc(const Ray& ray, MonoArray* results, float distance,
                                                              int layerMask)
{
    return BufferHits2D(results, [&](Manager2D& manager, RaycastHit2D* hits, int max) {
        return manager.GetRayIntersection(ray.GetOrigin(), ray.GetDirection(), distance, layerMask, hits, max);
    });
}

// Point overlaps.
MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapPoint(const Vector2f& point, int layerMask, float minDepth,
                                                        float maxDepth)
{
    return FirstCollider2D(
        [&](Manager2D& manager) { return manager.OverlapPoint(point, layerMask, minDepth, maxDepth); });
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointAll(const Vector2f& point, int layerMask, float minDepth,
                                                          float maxDepth)
{
    return AllColliders2D([&](Manager2D& manager, ColliderList2D& found) {
        return manager.OverlapPointAll(point, layerMask, minDepth, maxDepth, found);
    });
}

int Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointNonAlloc(const Vector2f& point, MonoArray* results, int layerMask,
                                                        float minDepth, float maxDepth)
{
    // There is no bounded overlap query in use here: this form runs the same All query as the one
    // above and leaves the cutting to BufferColliders2D.
    return BufferColliders2D(results, [&](Manager2D& manager, ColliderList2D& found) {
        return manager.OverlapPointAll(point, layerMask, minDepth, maxDepth, found);
    });
}

// Circle overlaps.
MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircle(const Vector2f& point, float radius, int layerMask,
                                                         float minDepth, float maxDepth)
{
    return FirstCollider2D(
        [&](Manager2D& manager) { return manager.OverlapCircle(point, radius, layerMask, minDepth, maxDepth); });
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleAll(const Vector2f& point, float radius, int layerMask,
                                                           float minDepth, float maxDepth)
{
    return AllColliders2D([&](Manager2D& manager, ColliderList2D& found) {
        return manager.OverlapCircleAll(point, radius, layerMask, minDepth, maxDepth, found);
    });
}

int Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleNonAlloc(const Vector2f& point, float radius, MonoArray* results,
                                                         int layerMask, float minDepth, float maxDepth)
{
    return BufferColliders2D(results, [&](Manager2D& manager, ColliderList2D& found) {
        return manager.OverlapCircleAll(point, radius, layerMask, minDepth, maxDepth, found);
    });
}

// Area overlaps (two opposite corners).
MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapArea(const Vector2f& pointA, const Vector2f& pointB, int layerMask,
                                                       float minDepth, float maxDepth)
{
    return FirstCollider2D(
        [&](Manager2D& manager) { return manager.OverlapArea(pointA, pointB, layerMask, minDepth, maxDepth); });
}

MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaAll(const Vector2f& pointA, const Vector2f& pointB, int layerMask,
                                                         float minDepth, float maxDepth)
{
    return AllColliders2D([&](Manager2D& manager, ColliderList2D& found) {
        return manager.OverlapAreaAll(pointA, pointB, layerMask, minDepth, maxDepth, found);
    });
}

int Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaNonAlloc(const Vector2f& pointA, const Vector2f& pointB,
                                                       MonoArray* results, int layerMask, float minDepth,
                                                       float maxDepth)
{
    return BufferColliders2D(results, [&](Manager2D& manager, ColliderList2D& found) {
        return manager.OverlapAreaAll(pointA, pointB, layerMask, minDepth, maxDepth, found);
    });
}

// Both macros must be defined before the include, which uses them to produce the name array,
// function array and count registered below. The group name is part of those identifiers, so
// renaming it means changing them too.
#define ORVEL_ICALL_GROUP Physics2DQuery
#define ORVEL_ICALL_TABLE "Runtime/Physics2D/Physics2DQueryBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void RegisterPhysics2DQueryBindings()
{
    // Names and functions are passed as two arrays with one shared count, so entry i of one must
    // belong to entry i of the other.
    RegisterInternalCallTable(s_Physics2DQuery_IcallNames, s_Physics2DQuery_IcallFuncs, kPhysics2DQuery_IcallCount);
}

void ExportPhysics2DBindings()
{
    // The query part goes first, then bodies, then effectors; keep this order in step with the
    // module's table.
    RegisterPhysics2DQueryBindings();
    RegisterPhysics2DBodyBindings();
    RegisterPhysics2DEffectorBindings();
}
