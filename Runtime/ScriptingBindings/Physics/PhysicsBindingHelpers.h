#pragma once

// What the 3D physics bindings share: unit directions for the queries, and
// scene-query hits written into a script's RaycastHit records (the managed
// record is the native one with the collider's managed object in place of
// its pointer).

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Physics/RaycastHit.h"

namespace PhysicsBindingHelpers
{
/// A managed RaycastHit as native code sees it.
struct ManagedRaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID;
    float distance;
    Vector2f barycentricUV;
    MonoObject* collider;
};
static_assert(sizeof(ManagedRaycastHit) == sizeof(RaycastHit) &&
                  offsetof(ManagedRaycastHit, collider) == offsetof(RaycastHit, collider),
              "the managed hit is the native hit with a managed collider");

/// The unit direction of a query: false (the query's empty answer) for a
/// direction of length 0.00001 or less, NaN included.
bool NormalizedDirection(const Vector3f& direction, Vector3f& unit);

/// Clears the collider of the script's hit (a single-hit call does this
/// before it queries); a null record is left alone.
void ClearHitCollider(ManagedRaycastHit* hit);
/// Writes a found hit into the script's record: the fields as they are, the
/// collider as its managed object.
void StoreHit(const RaycastHit& hit, ManagedRaycastHit* out);
/// The same with the given managed object as the hit's collider.
void StoreHitNaming(const RaycastHit& hit, MonoObject* collider, ManagedRaycastHit* out);
}
