// OrvelEngine.RaycastHit: the texture coordinate at a hit.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsQuery.h"

namespace
{
// A null or destroyed collider gives (0, 0), without an exception.
void RaycastHit_CUSTOM_INTERNAL_CALL_CalculateRaycastTexCoord(Vector2f& output, MonoObject* col, const Vector2f& uv,
                                                              const Vector3f& point, int face, int index)
{
    // GetPtr passes null on where GetReference would raise, so the calculation below has to accept
    // a null collider.
    Collider* collider = ReadOnlyScriptingObjectOfType<Collider>(col).GetPtr();
    // The cast gives the face the unsigned type that faceID has in a hit; a face of -1 would
    // become 4294967295.
    output = CalculateRaycastTexcoord(collider, uv, point, (uint32_t)face, index);
}
}

// Defined before the include, which builds this group's arrays from them.
#define ORVEL_ICALL_GROUP RaycastHit
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Physics/RaycastHitBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void RegisterRaycastHitBindings()
{
    // The count comes from the same include as the arrays, so a new table entry needs no change
    // here.
    RegisterInternalCallTable(s_RaycastHit_IcallNames, s_RaycastHit_IcallFuncs, kRaycastHit_IcallCount);
}
