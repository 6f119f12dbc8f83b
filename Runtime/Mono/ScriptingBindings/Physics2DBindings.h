#pragma once

// The internal calls of the 2D physics module (Runtime/Physics2D/Physics2DBindings.inc),
// declared for the tests. The table's three parts register in the order of
// Physics2DBindings.inc; ExportPhysics2DBindings calls them.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/Types/ScriptingTypes.h"

void RegisterPhysics2DQueryBindings();
void RegisterPhysics2DBodyBindings();
void RegisterPhysics2DEffectorBindings();

/// The managed RaycastHit2D: the native record with the collider's wrapper in
/// place of its pointer (40 bytes, the reference at offset 32).
struct ScriptingRaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    MonoObject* collider;
};

/// The nearest hit along the ray (the manager's Raycast with room for one);
/// with no hit the record stays as the caller passed it.
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector2f& origin, const Vector2f& direction, float distance,
                                                     int layerMask, float minDepth, float maxDepth,
                                                     ScriptingRaycastHit2D* raycastHit);
