/*
 * Gives scripts the 2D raycast and registers the internal calls of the 2D physics module. The
 * raycast asks the physics manager for one native hit at most and copies it into the caller's
 * record, with the collider replaced by its managed wrapper. The query table is expanded into
 * arrays here and registered first; the body and effector parts follow through their own
 * functions.
 */
#include "Runtime/Mono/ScriptingBindings/Physics2DBindings.h"

#include <cstddef>

#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Types/ScriptingExceptions.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/RaycastHit2D.h"

// Managed code reads this record by offset. Three vectors of 8 bytes take 24 and two floats 8
// more, so the reference starts at 32 and an 8-byte pointer ends the record at 40.
static_assert(sizeof(ScriptingRaycastHit2D) == 40 && offsetof(ScriptingRaycastHit2D, collider) == 32,
              "the managed RaycastHit2D layout");

// With no hit the script's record stays as the caller passed it. The hit is
// taken natively first, so that the managed record never holds a native
// pointer while the wrapper is made (which may collect).
void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector2f& origin, const Vector2f& direction, float distance,
                                                     int layerMask, float minDepth, float maxDepth,
                                                     ScriptingRaycastHit2D* raycastHit)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager == nullptr || raycastHit == nullptr)
        return;
    RaycastHit2D hit;
    // The buffer has room for a single hit, so a count other than 1 means that hit holds nothing
    // to copy.
    if (manager->Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, false, &hit, 1) != 1)
        return;
    MonoObject* collider = Scripting::ScriptingWrapperFor(hit.collider);
    raycastHit->centroid = hit.centroid;
    raycastHit->point = hit.point;
    raycastHit->normal = hit.normal;
    raycastHit->distance = hit.distance;
    raycastHit->fraction = hit.fraction;
    raycastHit->collider = collider;
}

#define ORVEL_ICALL_GROUP Physics2DQuery
#define ORVEL_ICALL_TABLE "Runtime/Physics2D/Physics2DQueryBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallArrays.h"

void RegisterPhysics2DQueryBindings()
{
    RegisterInternalCallTable(s_Physics2DQuery_IcallNames, s_Physics2DQuery_IcallFuncs, kPhysics2DQuery_IcallCount);
}

void ExportPhysics2DBindings()
{
    RegisterPhysics2DQueryBindings();
    RegisterPhysics2DBodyBindings();
    RegisterPhysics2DEffectorBindings();
}
