#pragma once

// The internal calls of the 2D bodies, colliders and joints
// (Runtime/Physics2D/Physics2DBodyBindings.inc), for the tests: the managed
// names in registration order and the native function of each.

#include "Runtime/Math/Vector2.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

/// The managed names ("OrvelEngine.<Class>::<member>") in registration order,
/// closed by a null entry, and the native functions in the same order.
extern const char* const* const kPhysics2DBodyIcallNames;
extern const void* const* const kPhysics2DBodyIcallFuncs;
extern const int kPhysics2DBodyIcallCount;

/// The native function registered under a managed name of the table; null
/// for a name the table does not hold.
const void* FindPhysics2DBodyBinding(const char* managedName);

/// The two calls that check an argument before the script object, for the
/// tests to call with a null one (managed callers cannot): they raise through
/// Scripting::ManagedExceptionRaise.
void PolygonCollider2D_CUSTOM_SetPath(MonoObject* self, int index, MonoArray* points);
void PolygonCollider2D_CUSTOM_INTERNAL_CALL_CreatePrimitive(MonoObject* self, int sides, const Vector2f& scale,
                                                          const Vector2f& offset);

/// The most sides a script may ask of a polygon primitive, and the most paths
/// it may give a polygon collider: beyond them the request is refused with an
/// error, since the collider would take gigabytes and minutes to build.
const int kPhysics2DMaxPrimitiveSides = 4096;
const int kPhysics2DMaxPolygonPaths = 65536;
