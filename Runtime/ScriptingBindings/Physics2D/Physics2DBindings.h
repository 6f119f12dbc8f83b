/*
 * Declares the native side of the 2D physics scripting calls, so that the definitions and the
 * tests share one set of signatures. Registration is split into three parts, which one export
 * function runs in turn. After that, managed calls land directly in these functions: settings
 * calls read or change the physics settings, and queries go through the physics manager and come
 * back as hit records or collider wrappers. The hit record is the one type defined here, and its
 * layout is shared with both the managed struct and the native hit, so a change to it has to be
 * made on all sides.
 */
#pragma once

// The internal calls of the 2D physics module (Runtime/Physics2D/Physics2DBindings.inc),
// declared for the tests. The table's three parts register in the order of
// Physics2DBindings.inc; ExportPhysics2DBindings calls them.

#include <cstdint>

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

// Each part registers a table of its own, so a new internal call has to be added to the table of
// the part it belongs to as well as declared here.
void RegisterPhysics2DQueryBindings();
void RegisterPhysics2DBodyBindings();
void RegisterPhysics2DEffectorBindings();

/// The managed RaycastHit2D: the native record with the collider's wrapper in
/// place of its pointer (40 bytes, the reference at offset 32).
struct ScriptingRaycastHit2D
{
    // The five value fields fill bytes 0 to 31: three vectors at 0, 8 and 16, then two floats at
    // 24 and 28. They are copied as one block from the native hit, so a field added, removed or
    // moved here must change there too.
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    // A managed reference, to be written through the collector's write barrier and not by plain
    // assignment. It has to stay the last field, since the block copy of the values ends at its
    // offset.
    MonoObject* collider;
};

// OrvelEngine.Physics2D settings (Physics2DSettingsBindings.cpp): the getters
// read the settings' fields, the setters go through the settings' setters,
// which clamp and refresh the solver. Without settings the getters answer 0
// and the setters do nothing.
int Physics2D_Get_Custom_PropVelocityIterations();
void Physics2D_Set_Custom_PropVelocityIterations(int value);
int Physics2D_Get_Custom_PropPositionIterations();
void Physics2D_Set_Custom_PropPositionIterations(int value);
// The vector travels by reference in both directions: the getter fills the caller's value instead
// of returning it, unlike the scalar getters around it.
void Physics2D_CUSTOM_INTERNAL_get_gravity(Vector2f& value);
void Physics2D_CUSTOM_INTERNAL_set_gravity(const Vector2f& value);
bool Physics2D_Get_Custom_PropQueriesHitTriggers();
// The flag arrives as a single byte and not as a C++ bool, so any byte value is a valid argument;
// the getters return bool.
void Physics2D_Set_Custom_PropQueriesHitTriggers(uint8_t value);
bool Physics2D_Get_Custom_PropQueriesStartInColliders();
void Physics2D_Set_Custom_PropQueriesStartInColliders(uint8_t value);
bool Physics2D_Get_Custom_PropChangeStopsCallbacks();
void Physics2D_Set_Custom_PropChangeStopsCallbacks(uint8_t value);
float Physics2D_Get_Custom_PropVelocityThreshold();
void Physics2D_Set_Custom_PropVelocityThreshold(float value);
float Physics2D_Get_Custom_PropMaxLinearCorrection();
void Physics2D_Set_Custom_PropMaxLinearCorrection(float value);
float Physics2D_Get_Custom_PropMaxAngularCorrection();
void Physics2D_Set_Custom_PropMaxAngularCorrection(float value);
float Physics2D_Get_Custom_PropMaxTranslationSpeed();
void Physics2D_Set_Custom_PropMaxTranslationSpeed(float value);
float Physics2D_Get_Custom_PropMaxRotationSpeed();
void Physics2D_Set_Custom_PropMaxRotationSpeed(float value);
float Physics2D_Get_Custom_PropMinPenetrationForPenalty();
void Physics2D_Set_Custom_PropMinPenetrationForPenalty(float value);
float Physics2D_Get_Custom_PropBaumgarteScale();
void Physics2D_Set_Custom_PropBaumgarteScale(float value);
float Physics2D_Get_Custom_PropBaumgarteTOIScale();
void Physics2D_Set_Custom_PropBaumgarteTOIScale(float value);
float Physics2D_Get_Custom_PropTimeToSleep();
void Physics2D_Set_Custom_PropTimeToSleep(float value);
float Physics2D_Get_Custom_PropLinearSleepTolerance();
void Physics2D_Set_Custom_PropLinearSleepTolerance(float value);
float Physics2D_Get_Custom_PropAngularSleepTolerance();
void Physics2D_Set_Custom_PropAngularSleepTolerance(float value);

// Collision control and touch tests (Physics2DSettingsBindings.cpp); the
// colliders are wrappers, null (or gone) passed on as a null collider.
void Physics2D_CUSTOM_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, uint8_t ignore);
bool Physics2D_CUSTOM_GetIgnoreCollision(MonoObject* collider1, MonoObject* collider2);
// Works on two layer numbers, so unlike the collider pair above there are no wrappers to resolve.
void Physics2D_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, uint8_t ignore);
bool Physics2D_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2);
bool Physics2D_CUSTOM_IsTouching(MonoObject* collider1, MonoObject* collider2);
// Takes a mask in place of the second collider, so one call can ask about several layers at once.
bool Physics2D_CUSTOM_IsTouchingLayers(MonoObject* collider, int layerMask);

// Queries (Physics2DBindings.cpp). The single forms write the nearest hit
// into the caller's record and leave it as passed when nothing is hit; the
// All forms return a new array of exactly the hits (empty, never null); the
// NonAlloc forms fill the caller's array (null: capacity 0) and return the
// count written. Line and ray casts never force the start check.
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Linecast(const Vector2f& start, const Vector2f& end, int layerMask,
                                                      float minDepth, float maxDepth, ScriptingRaycastHit2D* raycastHit);
// Without a physics manager this form still answers with an empty array, the same as for a cast
// that hits nothing.
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask,
                                                      float minDepth, float maxDepth);
// The results array stands in the middle of the parameters, before layerMask. Arguments are
// matched by position, so the order here must stay that of the managed declaration.
int Physics2D_CUSTOM_INTERNAL_CALL_LinecastNonAlloc(const Vector2f& start, const Vector2f& end, MonoArray* results,
                                                    int layerMask, float minDepth, float maxDepth);
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector2f& origin, const Vector2f& direction, float distance,
                                                     int layerMask, float minDepth, float maxDepth,
                                                     ScriptingRaycastHit2D* raycastHit);
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance,
                                                     int layerMask, float minDepth, float maxDepth);
// The capacity is the length of the array passed in. Elements past the returned count are left as
// they were, so an array that is used again may still show older hits there.
int Physics2D_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(const Vector2f& origin, const Vector2f& direction,
                                                   MonoArray* results, float distance, int layerMask, float minDepth,
                                                   float maxDepth);
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_CircleCast(const Vector2f& origin, float radius, const Vector2f& direction,
                                                        float distance, int layerMask, float minDepth, float maxDepth,
                                                        ScriptingRaycastHit2D* raycastHit);
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_CircleCastAll(const Vector2f& origin, float radius,
                                                        const Vector2f& direction, float distance, int layerMask,
                                                        float minDepth, float maxDepth);
// A return value equal to the array's length can mean that more hits existed than would fit; a
// larger array or the All form settles it.
int Physics2D_CUSTOM_INTERNAL_CALL_CircleCastNonAlloc(const Vector2f& origin, float radius, const Vector2f& direction,
                                                      MonoArray* results, float distance, int layerMask,
                                                      float minDepth, float maxDepth);
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_BoxCast(const Vector2f& origin, const Vector2f& size, float angle,
                                                     const Vector2f& direction, float distance, int layerMask,
                                                     float minDepth, float maxDepth, ScriptingRaycastHit2D* raycastHit);
// The angle is in degrees and stands between size and direction in all three box forms.
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle,
                                                     const Vector2f& direction, float distance, int layerMask,
                                                     float minDepth, float maxDepth);
int Physics2D_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc(const Vector2f& origin, const Vector2f& size, float angle,
                                                   const Vector2f& direction, MonoArray* results, float distance,
                                                   int layerMask, float minDepth, float maxDepth);
// The three ray forms take no depth range, since the ray itself runs through depth; distance and
// layerMask are their only limits.
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_GetRayIntersection(const Ray& ray, float distance, int layerMask,
                                                                ScriptingRaycastHit2D* raycastHit);
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(const Ray& ray, float distance, int layerMask);
// Returns 0 alike for a null array, an empty one, a missing manager and a ray that hits nothing.
int Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionNonAlloc(const Ray& ray, MonoArray* results, float distance,
                                                              int layerMask);
// The single overlaps return the collider's wrapper itself and not a hit record, so there is no
// point, normal or distance to read from them.
MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapPoint(const Vector2f& point, int layerMask, float minDepth,
                                                        float maxDepth);
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointAll(const Vector2f& point, int layerMask, float minDepth,
                                                          float maxDepth);
// Collects every overlapping collider first and then stores as many as fit. It saves the managed
// array of the All form, but not the work of the full query.
int Physics2D_CUSTOM_INTERNAL_CALL_OverlapPointNonAlloc(const Vector2f& point, MonoArray* results, int layerMask,
                                                        float minDepth, float maxDepth);
MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircle(const Vector2f& point, float radius, int layerMask,
                                                         float minDepth, float maxDepth);
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleAll(const Vector2f& point, float radius, int layerMask,
                                                           float minDepth, float maxDepth);
// The colliders kept are the first in the manager's order, so with a short array they are not
// necessarily the ones closest to the point.
int Physics2D_CUSTOM_INTERNAL_CALL_OverlapCircleNonAlloc(const Vector2f& point, float radius, MonoArray* results,
                                                         int layerMask, float minDepth, float maxDepth);
MonoObject* Physics2D_CUSTOM_INTERNAL_CALL_OverlapArea(const Vector2f& pointA, const Vector2f& pointB, int layerMask,
                                                       float minDepth, float maxDepth);
MonoArray* Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaAll(const Vector2f& pointA, const Vector2f& pointB, int layerMask,
                                                         float minDepth, float maxDepth);
// The two corners are passed on exactly as given, without being sorted into minimum and maximum by
// the binding.
int Physics2D_CUSTOM_INTERNAL_CALL_OverlapAreaNonAlloc(const Vector2f& pointA, const Vector2f& pointB,
                                                       MonoArray* results, int layerMask, float minDepth,
                                                       float maxDepth);
