/*
 * Implements the steps that the physics queries share: a direction is normalized first, the
 * script's hit record is cleared, and a found hit is then copied into it.
 */
#include "Runtime/ScriptingBindings/Physics/PhysicsBindingHelpers.h"

#include <cstring>

#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/Collider.h"

namespace PhysicsBindingHelpers
{
bool NormalizedDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = Magnitude(direction);
    // The negated form also catches NaN, for which every comparison is false.
    if (!(length > Vector3f::epsilon))
        return false;
    // Reached only with a length above the limit, so the division cannot be by zero.
    unit = direction / length;
    return true;
}

void ClearHitCollider(ManagedRaycastHit* hit)
{
    if (hit != nullptr)
        hit->collider = nullptr;
}

void StoreHit(const RaycastHit& hit, ManagedRaycastHit* out)
{
    if (out == nullptr)
        return;
    StoreHitNaming(hit, Scripting::ScriptingWrapperFor(hit.collider), out);
}

void StoreHitNaming(const RaycastHit& hit, MonoObject* collider, ManagedRaycastHit* out)
{
    if (out == nullptr)
        return;
    // Copies the bytes before the collider, so the native pointer never enters the managed record.
    std::memcpy(static_cast<void*>(out), &hit, offsetof(RaycastHit, collider));
    // A reference stored into managed memory has to be made known to the collector, hence the
    // barrier in place of a plain assignment.
    mono_gc_wbarrier_generic_store(&out->collider, collider);
}
}
