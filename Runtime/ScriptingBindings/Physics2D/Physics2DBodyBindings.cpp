// The internal calls of the 2D bodies, colliders and joints
// (Runtime/Physics2D/Physics2DBodyBindings.inc).
//
// Each call first finds the native component: a null script object, or one
// whose component is gone, raises the null-reference exception before any
// effect (only CreatePrimitive and SetPath check an argument before that).
// Values go to the components' setters unchecked: those clamp to the ranges
// CheckConsistency keeps and never refuse. Enumerations arrive as ints and
// are stored as the setters store them; a bool byte other than 0 is true.
// Objects the component stores a reference to arrive as instance IDs (0 for
// null); objects used at once as pointers (null for null, never an error).

#include "Runtime/ScriptingBindings/Physics2D/Physics2DBodyBindings.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Physics2D/Physics2DBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/FixedJoint2D.h"
#include "Runtime/Physics2D/FrictionJoint2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/JointMotor2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/RelativeJoint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Runtime/Physics2D/TargetJoint2D.h"
#include "Runtime/Physics2D/WheelJoint2D.h"

namespace
{
/// An object argument used at once: null for null or a destroyed object.
template<class T>
T* PointerOf(MonoObject* wrapper)
{
    // Unlike Self, this lookup doesn't raise for a missing object, so a method that takes the
    // result has to accept a null pointer. The pointer is meant for the call at hand; references a
    // component keeps go through PPtrFromScriptingWrapper instead.
    return ReadOnlyScriptingObjectOfType<T>(wrapper).GetPtr();
}

/// A new Vector2 array holding exactly the points.
MonoArray* PointsArray(const Vector2f* points, size_t count)
{
    // Starts as null and is filled in by CreateScriptingArray, so the test before the copy can
    // tell whether there is storage to write to.
    Vector2f* elements = nullptr;
    // The length is fixed here to count, narrowed to 32 bits. A count of 0 still makes an array,
    // so a script reading an empty path gets an array of length 0 rather than null.
    MonoArray* array = CreateScriptingArray<Vector2f>(GetCoreScriptingClasses().vector2, (uint32_t)count, elements);
    // Both tests protect memcpy, which must not be given a null pointer even for zero bytes. The
    // empty-polygon getter calls this with a null source and a count of 0, so the first test is
    // really needed. The cast to void* marks the raw byte copy over a class type as intended.
    if (count != 0 && elements != nullptr)
        std::memcpy(static_cast<void*>(elements), points, count * sizeof(Vector2f));
    // The script receives a copy. Changing an element of it leaves the collider as it was until
    // the array is assigned back through the matching setter.
    return array;
}

// Reported by the EdgeCollider2D points setter when SetPoints returns false.
const char kInvalidEdgePoints[] = "Invalid points assigned to 2D edge collider.";
const char kPrimitiveTooFewSides[] = "Cannot create a 2D polygon primitive collider with less than two sides.";
// One message covers both axes, so it doesn't tell the script whether x or y was at fault.
const char kPrimitiveBadScale[] =
    "Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.";

// OrvelEngine.Rigidbody2D

void Rigidbody2D_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector2f* value) { *value = Self<Rigidbody2D>(self).GetPosition(); }
// Vectors come in by const reference and go out through a pointer, while single floats, ints and
// bools are passed and returned directly. In the getters the right-hand side is worked out before
// the store, so when Self raises, the caller's value is left unwritten.
void Rigidbody2D_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector2f& value) { Self<Rigidbody2D>(self).SetPosition(value); }
float Rigidbody2D_Get_Custom_PropRotation(MonoObject* self) { return Self<Rigidbody2D>(self).GetRotation(); }
void Rigidbody2D_Set_Custom_PropRotation(MonoObject* self, float value) { Self<Rigidbody2D>(self).SetRotation(value); }
// Setting the position and moving to it are separate requests to the body: this one calls
// MovePosition, the property calls SetPosition. The same split holds for MoveRotation and
// SetRotation, so one must not be swapped for the other here.
void Rigidbody2D_CUSTOM_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector2f& position) { Self<Rigidbody2D>(self).MovePosition(position); }
void Rigidbody2D_CUSTOM_INTERNAL_CALL_MoveRotation(MonoObject* self, float angle) { Self<Rigidbody2D>(self).MoveRotation(angle); }
void Rigidbody2D_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector2f* value) { *value = Self<Rigidbody2D>(self).GetVelocity(); }
void Rigidbody2D_CUSTOM_INTERNAL_set_velocity(MonoObject* self, const Vector2f& value) { Self<Rigidbody2D>(self).SetVelocity(value); }
float Rigidbody2D_Get_Custom_PropAngularVelocity(MonoObject* self) { return Self<Rigidbody2D>(self).GetAngularVelocity(); }
void Rigidbody2D_Set_Custom_PropAngularVelocity(MonoObject* self, float value) { Self<Rigidbody2D>(self).SetAngularVelocity(value); }
// Getters that read an m_ field return what the component stores, with no further work. Writes
// still go through the Set method, so that the component can act on the change; assigning the
// field from here would skip that.
bool Rigidbody2D_Get_Custom_PropUseAutoMass(MonoObject* self) { return Self<Rigidbody2D>(self).m_UseAutoMass; }
// The flag is taken as an unsigned char and compared with 0 because a C++ bool may only hold 0 or
// 1. A byte of 2 read straight as a bool would be undefined behaviour; here it simply becomes
// true.
void Rigidbody2D_Set_Custom_PropUseAutoMass(MonoObject* self, unsigned char value) { Self<Rigidbody2D>(self).SetUseAutoMass(value != 0); }
float Rigidbody2D_Get_Custom_PropMass(MonoObject* self) { return Self<Rigidbody2D>(self).m_Mass; }
// Warns (and keeps the mass) while automatic mass is on.
void Rigidbody2D_Set_Custom_PropMass(MonoObject* self, float value) { Self<Rigidbody2D>(self).SetMass(value); }
// The centre of mass is exposed twice: this pair reads and writes it, while the world-space one
// below can only be read, so a script moves it through this property.
void Rigidbody2D_CUSTOM_INTERNAL_get_centerOfMass(MonoObject* self, Vector2f* value) { *value = Self<Rigidbody2D>(self).GetCenterOfMass(); }
void Rigidbody2D_CUSTOM_INTERNAL_set_centerOfMass(MonoObject* self, const Vector2f& value) { Self<Rigidbody2D>(self).SetCenterOfMass(value); }
void Rigidbody2D_CUSTOM_INTERNAL_get_worldCenterOfMass(MonoObject* self, Vector2f* value) { *value = Self<Rigidbody2D>(self).GetWorldCenterOfMass(); }
// Inertia is asked of the component through GetInertia, where mass above is read straight from its
// field. The two getters are therefore not interchangeable in form.
float Rigidbody2D_Get_Custom_PropInertia(MonoObject* self) { return Self<Rigidbody2D>(self).GetInertia(); }
void Rigidbody2D_Set_Custom_PropInertia(MonoObject* self, float value) { Self<Rigidbody2D>(self).SetInertia(value); }
float Rigidbody2D_Get_Custom_PropDrag(MonoObject* self) { return Self<Rigidbody2D>(self).m_LinearDrag; }
void Rigidbody2D_Set_Custom_PropDrag(MonoObject* self, float value) { Self<Rigidbody2D>(self).SetDrag(value); }
float Rigidbody2D_Get_Custom_PropAngularDrag(MonoObject* self) { return Self<Rigidbody2D>(self).m_AngularDrag; }
void Rigidbody2D_Set_Custom_PropAngularDrag(MonoObject* self, float value) { Self<Rigidbody2D>(self).SetAngularDrag(value); }
float Rigidbody2D_Get_Custom_PropGravityScale(MonoObject* self) { return Self<Rigidbody2D>(self).m_GravityScale; }
void Rigidbody2D_Set_Custom_PropGravityScale(MonoObject* self, float value) { Self<Rigidbody2D>(self).SetGravityScale(value); }
bool Rigidbody2D_Get_Custom_PropIsKinematic(MonoObject* self) { return Self<Rigidbody2D>(self).m_IsKinematic; }
// The write goes to SetIsKinematic although the getter reads m_IsKinematic directly, so any work
// tied to switching the state belongs in that setter.
void Rigidbody2D_Set_Custom_PropIsKinematic(MonoObject* self, unsigned char value) { Self<Rigidbody2D>(self).SetIsKinematic(value != 0); }
// fixedAngle is the older name of freezeRotation: both are the rotation bit of the constraints.
bool Rigidbody2D_Get_Custom_PropFixedAngle(MonoObject* self) { return (Self<Rigidbody2D>(self).m_Constraints & Rigidbody2D::kFreezeRotation) != 0; }
// Makes the same native call as the freezeRotation setter below, so a value written through one
// property is read back through the other. A change to one pair has to be made to both.
void Rigidbody2D_Set_Custom_PropFixedAngle(MonoObject* self, unsigned char value) { Self<Rigidbody2D>(self).SetFreezeRotation(value != 0); }
// Masks out the single rotation bit and compares it with 0, so other constraint bits have no
// effect on the answer. A body with only position bits set gives false.
bool Rigidbody2D_Get_Custom_PropFreezeRotation(MonoObject* self) { return (Self<Rigidbody2D>(self).m_Constraints & Rigidbody2D::kFreezeRotation) != 0; }
void Rigidbody2D_Set_Custom_PropFreezeRotation(MonoObject* self, unsigned char value) { Self<Rigidbody2D>(self).SetFreezeRotation(value != 0); }
// Returns the whole mask, rotation bit included, so this property and freezeRotation are two views
// of one field.
int Rigidbody2D_Get_Custom_PropConstraints(MonoObject* self) { return Self<Rigidbody2D>(self).m_Constraints; }
// Passes the complete mask, not a change to it. A script that wants to alter one bit reads the
// current value, changes that bit and writes the result back.
void Rigidbody2D_Set_Custom_PropConstraints(MonoObject* self, int value) { Self<Rigidbody2D>(self).SetConstraints(value); }
// Without a body nothing sleeps, so such a component is awake.
bool Rigidbody2D_CUSTOM_IsSleeping(MonoObject* self) { return Self<Rigidbody2D>(self).IsSleeping(); }
// Negates the same native query that IsSleeping uses, so for one state of the body the two calls
// give opposite answers.
bool Rigidbody2D_CUSTOM_IsAwake(MonoObject* self) { return !Self<Rigidbody2D>(self).IsSleeping(); }
// Sleep and WakeUp are one native operation with opposite arguments, so a change in SetSleeping
// reaches both.
void Rigidbody2D_CUSTOM_Sleep(MonoObject* self) { Self<Rigidbody2D>(self).SetSleeping(true); }
void Rigidbody2D_CUSTOM_WakeUp(MonoObject* self) { Self<Rigidbody2D>(self).SetSleeping(false); }
bool Rigidbody2D_Get_Custom_PropSimulated(MonoObject* self) { return Self<Rigidbody2D>(self).GetSimulated(); }
void Rigidbody2D_Set_Custom_PropSimulated(MonoObject* self, unsigned char value) { Self<Rigidbody2D>(self).SetSimulated(value != 0); }
int Rigidbody2D_Get_Custom_PropInterpolation(MonoObject* self) { return Self<Rigidbody2D>(self).m_Interpolate; }
// The cast only changes the type and checks no range, so an int that names no enumerator reaches
// the setter as it is. The getter converts the stored enumerator back to an int.
void Rigidbody2D_Set_Custom_PropInterpolation(MonoObject* self, int value) { Self<Rigidbody2D>(self).SetInterpolation((RigidbodyInterpolation2D)value); }
int Rigidbody2D_Get_Custom_PropSleepMode(MonoObject* self) { return Self<Rigidbody2D>(self).m_SleepingMode; }
void Rigidbody2D_Set_Custom_PropSleepMode(MonoObject* self, int value) { Self<Rigidbody2D>(self).SetSleepMode((RigidbodySleepMode2D)value); }
int Rigidbody2D_Get_Custom_PropCollisionDetectionMode(MonoObject* self) { return Self<Rigidbody2D>(self).m_CollisionDetection; }
// The property is called CollisionDetectionMode, but the field its getter reads is
// m_CollisionDetection. Searching for just one of the names misses half of the pair.
void Rigidbody2D_Set_Custom_PropCollisionDetectionMode(MonoObject* self, int value) { Self<Rigidbody2D>(self).SetCollisionDetectionMode((CollisionDetectionMode2D)value); }
// The two objects are treated differently: a missing body raises, while a missing collider is
// passed on as a null pointer for the component to answer.
bool Rigidbody2D_CUSTOM_IsTouching(MonoObject* self, MonoObject* collider) { return Self<Rigidbody2D>(self).IsTouching(PointerOf<Collider2D>(collider)); }
bool Rigidbody2D_CUSTOM_IsTouchingLayers(MonoObject* self, int layerMask) { return Self<Rigidbody2D>(self).IsTouchingLayers(layerMask); }
// The mode travels as an int and is cast to ForceMode2D at the last step. AddRelativeForce differs
// only in the native method called, so the frame of the force is settled by the component, not
// here.
void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForce(MonoObject* self, const Vector2f& force, int mode) { Self<Rigidbody2D>(self).AddForce(force, (ForceMode2D)mode); }
void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddRelativeForce(MonoObject* self, const Vector2f& force, int mode) { Self<Rigidbody2D>(self).AddRelativeForce(force, (ForceMode2D)mode); }
void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector2f& force, const Vector2f& position, int mode)
{
    // Force comes first and position second. Both are Vector2f, so the compiler would not notice
    // if they were swapped.
    Self<Rigidbody2D>(self).AddForceAtPosition(force, position, (ForceMode2D)mode);
}
// Torque in 2D is a single float, so it is passed by value, but it takes the same ForceMode2D as
// the forces.
void Rigidbody2D_CUSTOM_AddTorque(MonoObject* self, float torque, int mode) { Self<Rigidbody2D>(self).AddTorque(torque, (ForceMode2D)mode); }
// This call and the next five share one shape: an input vector by const reference and the result
// through the last pointer. The two vector types are alike, so only the const keeps an input from
// being written by mistake. The body is just queried; nothing on it is set from here.
void Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint(MonoObject* self, const Vector2f& point, Vector2f* value) { *value = Self<Rigidbody2D>(self).GetPoint(point); }
void Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint(MonoObject* self, const Vector2f& point, Vector2f* value) { *value = Self<Rigidbody2D>(self).GetRelativePoint(point); }
void Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector(MonoObject* self, const Vector2f& vector, Vector2f* value) { *value = Self<Rigidbody2D>(self).GetVector(vector); }
void Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector(MonoObject* self, const Vector2f& vector, Vector2f* value) { *value = Self<Rigidbody2D>(self).GetRelativeVector(vector); }
// Answers with a velocity, although its parameters look just like those of the point conversions
// above. The relative variant below differs only in the native method it calls.
void Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity(MonoObject* self, const Vector2f& point, Vector2f* value) { *value = Self<Rigidbody2D>(self).GetPointVelocity(point); }
void Rigidbody2D_CUSTOM_INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity(MonoObject* self, const Vector2f& point, Vector2f* value) { *value = Self<Rigidbody2D>(self).GetRelativePointVelocity(point); }

// OrvelEngine.Collider2D: the same calls serve every collider class.

float Collider2D_Get_Custom_PropDensity(MonoObject* self) { return Self<Collider2D>(self).GetDensity(); }
// Self is asked for the base class Collider2D here, so a box, circle, edge or polygon collider is
// accepted by the same function.
void Collider2D_Set_Custom_PropDensity(MonoObject* self, float value) { Self<Collider2D>(self).SetDensity(value); }
bool Collider2D_Get_Custom_PropIsTrigger(MonoObject* self) { return Self<Collider2D>(self).GetIsTrigger(); }
void Collider2D_Set_Custom_PropIsTrigger(MonoObject* self, unsigned char value) { Self<Collider2D>(self).SetIsTrigger(value != 0); }
bool Collider2D_Get_Custom_PropUsedByEffector(MonoObject* self) { return Self<Collider2D>(self).GetUsedByEffector(); }
void Collider2D_Set_Custom_PropUsedByEffector(MonoObject* self, unsigned char value) { Self<Collider2D>(self).SetUsedByEffector(value != 0); }
void Collider2D_CUSTOM_INTERNAL_get_offset(MonoObject* self, Vector2f* value) { *value = Self<Collider2D>(self).GetOffset(); }
void Collider2D_CUSTOM_INTERNAL_set_offset(MonoObject* self, const Vector2f& value) { Self<Collider2D>(self).SetOffset(value); }
// The body the fixtures sit on, else the nearest Rigidbody2D up the hierarchy.
MonoObject* Collider2D_Get_Custom_PropAttachedRigidbody(MonoObject* self) { return Wrap(Self<Collider2D>(self).GetAttachedRigidbody(true)); }
// Shape count, bounds and error state are results of the component and have no setter in this
// group. A script changes them only indirectly, through the properties that shape the collider.
int Collider2D_Get_Custom_PropShapeCount(MonoObject* self) { return Self<Collider2D>(self).GetShapeCount(); }
// The bounds are an AABB copied whole into the caller's storage, so the script holds a snapshot
// that doesn't follow the collider afterwards.
void Collider2D_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value) { *value = Self<Collider2D>(self).GetBounds(); }
int Collider2D_Get_Custom_PropErrorState(MonoObject* self) { return Self<Collider2D>(self).GetErrorState(); }
bool Collider2D_CUSTOM_INTERNAL_CALL_OverlapPoint(MonoObject* self, const Vector2f& point) { return Self<Collider2D>(self).OverlapPoint(point); }
// The stored reference resolves through the instance-ID map, else by loading.
MonoObject* Collider2D_Get_Custom_PropSharedMaterial(MonoObject* self)
{
    // GetMaterial yields a native pointer, which Wrap turns into the script object. Each read of
    // the property goes through this lookup again; nothing is cached here.
    PhysicsMaterial2D* material = Self<Collider2D>(self).GetMaterial();
    return Wrap(material);
}
void Collider2D_Set_Custom_PropSharedMaterial(MonoObject* self, MonoObject* value)
{
    // The collider keeps this reference after the call, so it is given a PPtr and not a raw
    // pointer. A null value becomes instance ID 0, which stores no material.
    Self<Collider2D>(self).SetMaterial(PPtrFromScriptingWrapper<PhysicsMaterial2D>(value));
}
// The collider being asked must exist, but the one it is compared with may be null, as in the
// Rigidbody2D version.
bool Collider2D_CUSTOM_IsTouching(MonoObject* self, MonoObject* collider) { return Self<Collider2D>(self).IsTouching(PointerOf<Collider2D>(collider)); }
bool Collider2D_CUSTOM_IsTouchingLayers(MonoObject* self, int layerMask) { return Self<Collider2D>(self).IsTouchingLayers(layerMask); }

// The shape classes.

float CircleCollider2D_Get_Custom_PropRadius(MonoObject* self) { return Self<CircleCollider2D>(self).GetRadius(); }
void CircleCollider2D_Set_Custom_PropRadius(MonoObject* self, float value) { Self<CircleCollider2D>(self).SetRadius(value); }
void BoxCollider2D_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector2f* value) { *value = Self<BoxCollider2D>(self).GetSize(); }
void BoxCollider2D_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector2f& value) { Self<BoxCollider2D>(self).SetSize(value); }

void EdgeCollider2D_CUSTOM_Reset(MonoObject* self) { Self<EdgeCollider2D>(self).Reset(); }
// The container's size is unsigned and is cast to int because the script property is an int.
int EdgeCollider2D_Get_Custom_PropPointCount(MonoObject* self) { return (int)Self<EdgeCollider2D>(self).GetPoints().size(); }
// A chain of points has one edge fewer than it has points: 4 points give 3 edges, and the smallest
// accepted list of 2 gives 1. The cast is made before the subtraction, so the arithmetic is
// signed.
int EdgeCollider2D_Get_Custom_PropEdgeCount(MonoObject* self) { return (int)Self<EdgeCollider2D>(self).GetPoints().size() - 1; }
MonoArray* EdgeCollider2D_Get_Custom_PropPoints(MonoObject* self)
{
    // Binds to the collider's own list without copying it. The single copy is the one PointsArray
    // makes into the new script array.
    const dynamic_array<Vector2f>& points = Self<EdgeCollider2D>(self).GetPoints();
    return PointsArray(points.data(), points.size());
}
// Fewer than two points are refused: the collider keeps its own.
void EdgeCollider2D_Set_Custom_PropPoints(MonoObject* self, MonoArray* value)
{
    // The collider is looked up before the array is viewed, so a missing component raises without
    // the argument being touched.
    EdgeCollider2D& collider = Self<EdgeCollider2D>(self);
    ScriptingArrayView<Vector2f> points(value);
    // SetPoints both checks and stores, and its return value is the only sign of refusal. The
    // refusal is reported as an error message, not as an exception, so the script carries on after
    // the assignment.
    if (!collider.SetPoints(points.data, points.length))
        ErrorString(kInvalidEdgePoints);
}

MonoArray* PolygonCollider2D_Get_Custom_PropPoints(MonoObject* self)
{
    const Polygon2D& polygon = Self<PolygonCollider2D>(self).GetPoly();
    // A polygon without paths has no path 0 to hand out, so this case is answered first, with an
    // empty array. GetPath raises for index 0 in the same situation.
    if (polygon.GetPathCount() == 0)
        return PointsArray(nullptr, 0);
    // Just the first path is returned. For a polygon with paths of 4 and 3 points the script sees
    // the 4; the others are read with GetPath, using pathCount as the limit.
    const Polygon2D::TPath& path = polygon.GetPath(0);
    return PointsArray(path.data(), path.size());
}
// The polygon becomes one path of these points.
void PolygonCollider2D_Set_Custom_PropPoints(MonoObject* self, MonoArray* value)
{
    // The reference is kept because two steps need the same collider: changing the polygon and
    // then refreshing.
    PolygonCollider2D& collider = Self<PolygonCollider2D>(self);
    ScriptingArrayView<Vector2f> points(value);
    // GetPoly gives access to the collider's own polygon, so the points are changed in place,
    // behind the collider's back.
    collider.GetPoly().SetPoints(points.data, points.length);
    // Must come after the change. Each function here that edits the polygon through GetPoly ends
    // with this call; without it the collider isn't told that its outline is different.
    collider.RefreshPoly();
}
MonoArray* PolygonCollider2D_CUSTOM_GetPath(MonoObject* self, int index)
{
    // The collider is looked up before the index is checked, so a missing component with a bad
    // index raises the null-reference exception. SetPath below checks a negative index first.
    const Polygon2D& polygon = Self<PolygonCollider2D>(self).GetPoly();
    // Needed as a test of its own: -1 is not greater than or equal to the path count, so it would
    // slip past the next check and reach GetPath. Raising leaves the function, which is why no
    // return follows.
    if (index < 0)
        Scripting::RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    // Valid indices run from 0 to the path count minus 1. With 2 paths, index 1 passes and index 2
    // raises; with no paths, index 0 already raises.
    if (index >= polygon.GetPathCount())
        Scripting::RaiseArgumentException("Path %d does not exist.", index);
    const Polygon2D::TPath& path = polygon.GetPath(index);
    return PointsArray(path.data(), path.size());
}
int PolygonCollider2D_Get_Custom_PropPathCount(MonoObject* self) { return Self<PolygonCollider2D>(self).GetPoly().GetPathCount(); }
void PolygonCollider2D_Set_Custom_PropPathCount(MonoObject* self, int value)
{
    // Held in a variable since the collider is needed for the error's instance ID as well as for
    // the edit and the refresh.
    PolygonCollider2D& collider = Self<PolygonCollider2D>(self);
    // The limit itself is allowed; the first refused value is kPhysics2DMaxPolygonPaths + 1.
    if (value > kPhysics2DMaxPolygonPaths)
    {
        // The limit is formatted into the text, so the message stays right if the constant
        // changes. Passing the instance ID ties the message to this collider.
        ErrorStringObject(Format("Cannot give a 2D polygon collider more than %d paths.", kPhysics2DMaxPolygonPaths),
                          collider.GetInstanceID());
        // Leaves before the polygon is touched, so a refused count keeps the existing paths and
        // causes no refresh.
        return;
    }
    // Changes the number of paths in place, so the refresh has to follow, as in the points setter.
    collider.GetPoly().SetPathCount(value);
    collider.RefreshPoly();
}
int PolygonCollider2D_CUSTOM_GetTotalPointCount(MonoObject* self)
{
    // Counts over every path, unlike the points property, which covers the first one alone. Paths
    // of 4 and 3 points give 7 here, while points has length 4.
    const Polygon2D& polygon = Self<PolygonCollider2D>(self).GetPoly();
    // Summed as size_t to match the type of size() and narrowed to int once at the end. A polygon
    // without paths skips the loop and gives 0.
    size_t total = 0;
    for (const Polygon2D::TPath& path : polygon.GetPaths())
        total += path.size();
    return (int)total;
}
// OrvelEngine.Joint2D and AnchoredJoint2D: they serve every joint class.

// The stored reference resolves through the instance-ID map, else by loading.
MonoObject* Joint2D_Get_Custom_PropConnectedBody(MonoObject* self)
{
    // Works like the shared material of a collider: the stored reference is resolved to a pointer
    // on each read and then wrapped for the script.
    Rigidbody2D* body = Self<Joint2D>(self).GetConnectedBody();
    return Wrap(body);
}
// The joint keeps the body as a PPtr, since the reference outlives the call. Assigning null stores
// instance ID 0, meaning no connected body.
void Joint2D_Set_Custom_PropConnectedBody(MonoObject* self, MonoObject* value) { Self<Joint2D>(self).SetConnectedBody(PPtrFromScriptingWrapper<Rigidbody2D>(value)); }
bool Joint2D_Get_Custom_PropEnableCollision(MonoObject* self) { return Self<Joint2D>(self).GetEnableCollision(); }
void Joint2D_Set_Custom_PropEnableCollision(MonoObject* self, unsigned char value) { Self<Joint2D>(self).SetEnableCollision(value != 0); }
float Joint2D_Get_Custom_PropBreakForce(MonoObject* self) { return Self<Joint2D>(self).GetBreakForce(); }
// Force and torque limits are two independent settings on the joint; writing one passes nothing to
// the other.
void Joint2D_Set_Custom_PropBreakForce(MonoObject* self, float value) { Self<Joint2D>(self).SetBreakForce(value); }
float Joint2D_Get_Custom_PropBreakTorque(MonoObject* self) { return Self<Joint2D>(self).GetBreakTorque(); }
void Joint2D_Set_Custom_PropBreakTorque(MonoObject* self, float value) { Self<Joint2D>(self).SetBreakTorque(value); }
// The reaction force is a vector and leaves through the pointer, while the reaction torque below
// is one float and is returned directly. In both, the time step comes from the script and is
// passed on unchanged.
void Joint2D_CUSTOM_Joint2D_CUSTOM_INTERNAL_GetReactionForce(MonoObject* self, float timeStep, Vector2f* value) { *value = Self<Joint2D>(self).GetReactionForce(timeStep); }
float Joint2D_CUSTOM_INTERNAL_CALL_GetReactionTorque(MonoObject* self, float timeStep) { return Self<Joint2D>(self).GetReactionTorque(timeStep); }
// From here Self is asked for AnchoredJoint2D rather than Joint2D, because the anchors belong to
// that class. TargetJoint2D has its own anchor calls further down.
void AnchoredJoint2D_CUSTOM_INTERNAL_get_anchor(MonoObject* self, Vector2f* value) { *value = Self<AnchoredJoint2D>(self).GetAnchor(); }
void AnchoredJoint2D_CUSTOM_INTERNAL_set_anchor(MonoObject* self, const Vector2f& value) { Self<AnchoredJoint2D>(self).SetAnchor(value); }
void AnchoredJoint2D_CUSTOM_INTERNAL_get_connectedAnchor(MonoObject* self, Vector2f* value) { *value = Self<AnchoredJoint2D>(self).GetConnectedAnchor(); }
void AnchoredJoint2D_CUSTOM_INTERNAL_set_connectedAnchor(MonoObject* self, const Vector2f& value) { Self<AnchoredJoint2D>(self).SetConnectedAnchor(value); }
bool AnchoredJoint2D_Get_Custom_PropAutoConfigureConnectedAnchor(MonoObject* self) { return Self<AnchoredJoint2D>(self).GetAutoConfigureConnectedAnchor(); }
// This switch and the connected anchor are separate calls to the joint. How a written anchor and
// automatic placement affect each other is decided inside the component, not by the order of
// anything here.
void AnchoredJoint2D_Set_Custom_PropAutoConfigureConnectedAnchor(MonoObject* self, unsigned char value) { Self<AnchoredJoint2D>(self).SetAutoConfigureConnectedAnchor(value != 0); }

// The slider, spring and wheel joints.

bool SpringJoint2D_Get_Custom_PropAutoConfigureDistance(MonoObject* self) { return Self<SpringJoint2D>(self).GetAutoConfigureDistance(); }
// Spring and distance joints each have their own auto-distance pair with matching names. They
// reach different classes, so a change to one doesn't carry over to the other.
void SpringJoint2D_Set_Custom_PropAutoConfigureDistance(MonoObject* self, unsigned char value) { Self<SpringJoint2D>(self).SetAutoConfigureDistance(value != 0); }
float SpringJoint2D_Get_Custom_PropDistance(MonoObject* self) { return Self<SpringJoint2D>(self).GetDistance(); }
void SpringJoint2D_Set_Custom_PropDistance(MonoObject* self, float value) { Self<SpringJoint2D>(self).SetDistance(value); }
float SpringJoint2D_Get_Custom_PropDampingRatio(MonoObject* self) { return Self<SpringJoint2D>(self).GetDampingRatio(); }
void SpringJoint2D_Set_Custom_PropDampingRatio(MonoObject* self, float value) { Self<SpringJoint2D>(self).SetDampingRatio(value); }
float SpringJoint2D_Get_Custom_PropFrequency(MonoObject* self) { return Self<SpringJoint2D>(self).GetFrequency(); }
void SpringJoint2D_Set_Custom_PropFrequency(MonoObject* self, float value) { Self<SpringJoint2D>(self).SetFrequency(value); }

bool SliderJoint2D_Get_Custom_PropAutoConfigureAngle(MonoObject* self) { return Self<SliderJoint2D>(self).GetAutoConfigureAngle(); }
// For the slider the automatic setting concerns the angle, where the spring joint's concerns the
// distance.
void SliderJoint2D_Set_Custom_PropAutoConfigureAngle(MonoObject* self, unsigned char value) { Self<SliderJoint2D>(self).SetAutoConfigureAngle(value != 0); }
float SliderJoint2D_Get_Custom_PropAngle(MonoObject* self) { return Self<SliderJoint2D>(self).GetAngle(); }
void SliderJoint2D_Set_Custom_PropAngle(MonoObject* self, float value) { Self<SliderJoint2D>(self).SetAngle(value); }
bool SliderJoint2D_Get_Custom_PropUseMotor(MonoObject* self) { return Self<SliderJoint2D>(self).GetUseMotor(); }
void SliderJoint2D_Set_Custom_PropUseMotor(MonoObject* self, unsigned char value) { Self<SliderJoint2D>(self).SetUseMotor(value != 0); }
bool SliderJoint2D_Get_Custom_PropUseLimits(MonoObject* self) { return Self<SliderJoint2D>(self).GetUseLimits(); }
void SliderJoint2D_Set_Custom_PropUseLimits(MonoObject* self, unsigned char value) { Self<SliderJoint2D>(self).SetUseLimits(value != 0); }
// The native struct is written as it stands into the caller's storage, so its field order and
// sizes must match the script-side struct.
void SliderJoint2D_CUSTOM_INTERNAL_get_motor(MonoObject* self, JointMotor2D* value) { *value = Self<SliderJoint2D>(self).GetMotor(); }
// The motor is replaced as a whole. To change one field, a script reads the struct, edits its copy
// and assigns it back; editing the copy alone does nothing to the joint. Whether the motor runs is
// a separate flag, useMotor.
void SliderJoint2D_CUSTOM_INTERNAL_set_motor(MonoObject* self, const JointMotor2D& value) { Self<SliderJoint2D>(self).SetMotor(value); }
void SliderJoint2D_CUSTOM_INTERNAL_get_limits(MonoObject* self, JointTranslationLimits2D* value) { *value = Self<SliderJoint2D>(self).GetLimits(); }
// Slider limits are a JointTranslationLimits2D, while hinge limits use JointAngleLimits2D, so the
// two setters can't share a struct although they look the same.
void SliderJoint2D_CUSTOM_INTERNAL_set_limits(MonoObject* self, const JointTranslationLimits2D& value) { Self<SliderJoint2D>(self).SetLimits(value); }
// The limit state, reference angle, translation and speed are readings of the joint. They have
// getters only, so a script can't write them.
int SliderJoint2D_Get_Custom_PropLimitState(MonoObject* self) { return Self<SliderJoint2D>(self).GetLimitState(); }
float SliderJoint2D_Get_Custom_PropReferenceAngle(MonoObject* self) { return Self<SliderJoint2D>(self).GetReferenceAngle(); }
float SliderJoint2D_Get_Custom_PropJointTranslation(MonoObject* self) { return Self<SliderJoint2D>(self).GetJointTranslation(); }
float SliderJoint2D_Get_Custom_PropJointSpeed(MonoObject* self) { return Self<SliderJoint2D>(self).GetJointSpeed(); }
// A slider's motor answers with a force; the wheel and hinge calls of the same form answer with a
// torque.
float SliderJoint2D_CUSTOM_INTERNAL_CALL_GetMotorForce(MonoObject* self, float timeStep) { return Self<SliderJoint2D>(self).GetMotorForce(timeStep); }

void WheelJoint2D_CUSTOM_INTERNAL_get_suspension(MonoObject* self, JointSuspension2D* value) { *value = Self<WheelJoint2D>(self).GetSuspension(); }
// Suspension is handed over whole, like a motor, so changing one of its fields also takes a read,
// an edit and a write back.
void WheelJoint2D_CUSTOM_INTERNAL_set_suspension(MonoObject* self, const JointSuspension2D& value) { Self<WheelJoint2D>(self).SetSuspension(value); }
bool WheelJoint2D_Get_Custom_PropUseMotor(MonoObject* self) { return Self<WheelJoint2D>(self).GetUseMotor(); }
void WheelJoint2D_Set_Custom_PropUseMotor(MonoObject* self, unsigned char value) { Self<WheelJoint2D>(self).SetUseMotor(value != 0); }
void WheelJoint2D_CUSTOM_INTERNAL_get_motor(MonoObject* self, JointMotor2D* value) { *value = Self<WheelJoint2D>(self).GetMotor(); }
// Uses the same JointMotor2D struct as the slider and the hinge, so a change to its layout affects
// all three classes.
void WheelJoint2D_CUSTOM_INTERNAL_set_motor(MonoObject* self, const JointMotor2D& value) { Self<WheelJoint2D>(self).SetMotor(value); }
float WheelJoint2D_Get_Custom_PropJointTranslation(MonoObject* self) { return Self<WheelJoint2D>(self).GetJointTranslation(); }
float WheelJoint2D_Get_Custom_PropJointSpeed(MonoObject* self) { return Self<WheelJoint2D>(self).GetJointSpeed(); }
float WheelJoint2D_CUSTOM_INTERNAL_CALL_GetMotorTorque(MonoObject* self, float timeStep) { return Self<WheelJoint2D>(self).GetMotorTorque(timeStep); }

// The other joints.

bool DistanceJoint2D_Get_Custom_PropAutoConfigureDistance(MonoObject* self) { return Self<DistanceJoint2D>(self).GetAutoConfigureDistance(); }
void DistanceJoint2D_Set_Custom_PropAutoConfigureDistance(MonoObject* self, unsigned char value) { Self<DistanceJoint2D>(self).SetAutoConfigureDistance(value != 0); }
float DistanceJoint2D_Get_Custom_PropDistance(MonoObject* self) { return Self<DistanceJoint2D>(self).GetDistance(); }
void DistanceJoint2D_Set_Custom_PropDistance(MonoObject* self, float value) { Self<DistanceJoint2D>(self).SetDistance(value); }
bool DistanceJoint2D_Get_Custom_PropMaxDistanceOnly(MonoObject* self) { return Self<DistanceJoint2D>(self).GetMaxDistanceOnly(); }
// Turns the byte into a flag on the joint; the distance is a value of its own and is not passed
// along here.
void DistanceJoint2D_Set_Custom_PropMaxDistanceOnly(MonoObject* self, unsigned char value) { Self<DistanceJoint2D>(self).SetMaxDistanceOnly(value != 0); }

float FrictionJoint2D_Get_Custom_PropMaxForce(MonoObject* self) { return Self<FrictionJoint2D>(self).GetMaxForce(); }
void FrictionJoint2D_Set_Custom_PropMaxForce(MonoObject* self, float value) { Self<FrictionJoint2D>(self).SetMaxForce(value); }
float FrictionJoint2D_Get_Custom_PropMaxTorque(MonoObject* self) { return Self<FrictionJoint2D>(self).GetMaxTorque(); }
void FrictionJoint2D_Set_Custom_PropMaxTorque(MonoObject* self, float value) { Self<FrictionJoint2D>(self).SetMaxTorque(value); }

bool HingeJoint2D_Get_Custom_PropUseMotor(MonoObject* self) { return Self<HingeJoint2D>(self).GetUseMotor(); }
void HingeJoint2D_Set_Custom_PropUseMotor(MonoObject* self, unsigned char value) { Self<HingeJoint2D>(self).SetUseMotor(value != 0); }
bool HingeJoint2D_Get_Custom_PropUseLimits(MonoObject* self) { return Self<HingeJoint2D>(self).GetUseLimits(); }
void HingeJoint2D_Set_Custom_PropUseLimits(MonoObject* self, unsigned char value) { Self<HingeJoint2D>(self).SetUseLimits(value != 0); }
void HingeJoint2D_CUSTOM_INTERNAL_get_motor(MonoObject* self, JointMotor2D* value) { *value = Self<HingeJoint2D>(self).GetMotor(); }
void HingeJoint2D_CUSTOM_INTERNAL_set_motor(MonoObject* self, const JointMotor2D& value) { Self<HingeJoint2D>(self).SetMotor(value); }
void HingeJoint2D_CUSTOM_INTERNAL_get_limits(MonoObject* self, JointAngleLimits2D* value) { *value = Self<HingeJoint2D>(self).GetLimits(); }
// Takes effect through SetLimits as one struct, so both ends of the range arrive together and no
// half-updated range is sent from here. The useLimits flag is set separately.
void HingeJoint2D_CUSTOM_INTERNAL_set_limits(MonoObject* self, const JointAngleLimits2D& value) { Self<HingeJoint2D>(self).SetLimits(value); }
int HingeJoint2D_Get_Custom_PropLimitState(MonoObject* self) { return Self<HingeJoint2D>(self).GetLimitState(); }
float HingeJoint2D_Get_Custom_PropReferenceAngle(MonoObject* self) { return Self<HingeJoint2D>(self).GetReferenceAngle(); }
// The hinge reports an angle where the slider and wheel report a translation. It is a reading with
// no setter here.
float HingeJoint2D_Get_Custom_PropJointAngle(MonoObject* self) { return Self<HingeJoint2D>(self).GetJointAngle(); }
float HingeJoint2D_Get_Custom_PropJointSpeed(MonoObject* self) { return Self<HingeJoint2D>(self).GetJointSpeed(); }
float HingeJoint2D_CUSTOM_INTERNAL_CALL_GetMotorTorque(MonoObject* self, float timeStep) { return Self<HingeJoint2D>(self).GetMotorTorque(timeStep); }

float RelativeJoint2D_Get_Custom_PropMaxForce(MonoObject* self) { return Self<RelativeJoint2D>(self).GetMaxForce(); }
void RelativeJoint2D_Set_Custom_PropMaxForce(MonoObject* self, float value) { Self<RelativeJoint2D>(self).SetMaxForce(value); }
float RelativeJoint2D_Get_Custom_PropMaxTorque(MonoObject* self) { return Self<RelativeJoint2D>(self).GetMaxTorque(); }
void RelativeJoint2D_Set_Custom_PropMaxTorque(MonoObject* self, float value) { Self<RelativeJoint2D>(self).SetMaxTorque(value); }
float RelativeJoint2D_Get_Custom_PropCorrectionScale(MonoObject* self) { return Self<RelativeJoint2D>(self).GetCorrectionScale(); }
void RelativeJoint2D_Set_Custom_PropCorrectionScale(MonoObject* self, float value) { Self<RelativeJoint2D>(self).SetCorrectionScale(value); }
bool RelativeJoint2D_Get_Custom_PropAutoConfigureOffset(MonoObject* self) { return Self<RelativeJoint2D>(self).GetAutoConfigureOffset(); }
void RelativeJoint2D_Set_Custom_PropAutoConfigureOffset(MonoObject* self, unsigned char value) { Self<RelativeJoint2D>(self).SetAutoConfigureOffset(value != 0); }
void RelativeJoint2D_CUSTOM_INTERNAL_get_linearOffset(MonoObject* self, Vector2f* value) { *value = Self<RelativeJoint2D>(self).GetLinearOffset(); }
// The linear offset is a vector and the angular offset a float, set by two calls, so a script that
// wants both changed makes two assignments.
void RelativeJoint2D_CUSTOM_INTERNAL_set_linearOffset(MonoObject* self, const Vector2f& value) { Self<RelativeJoint2D>(self).SetLinearOffset(value); }
float RelativeJoint2D_Get_Custom_PropAngularOffset(MonoObject* self) { return Self<RelativeJoint2D>(self).GetAngularOffset(); }
void RelativeJoint2D_Set_Custom_PropAngularOffset(MonoObject* self, float value) { Self<RelativeJoint2D>(self).SetAngularOffset(value); }
// The target of a relative joint can only be read here. On a TargetJoint2D the property of the
// same name can also be written.
void RelativeJoint2D_CUSTOM_INTERNAL_get_target(MonoObject* self, Vector2f* value) { *value = Self<RelativeJoint2D>(self).GetTarget(); }

void TargetJoint2D_CUSTOM_INTERNAL_get_anchor(MonoObject* self, Vector2f* value) { *value = Self<TargetJoint2D>(self).GetAnchor(); }
// TargetJoint2D has anchor calls of its own and looks itself up by its exact class, so edits to
// the AnchoredJoint2D pair don't reach it.
void TargetJoint2D_CUSTOM_INTERNAL_set_anchor(MonoObject* self, const Vector2f& value) { Self<TargetJoint2D>(self).SetAnchor(value); }
void TargetJoint2D_CUSTOM_INTERNAL_get_target(MonoObject* self, Vector2f* value) { *value = Self<TargetJoint2D>(self).GetTarget(); }
// Here the target is an input of the joint, and autoConfigureTarget below is the switch that goes
// with it.
void TargetJoint2D_CUSTOM_INTERNAL_set_target(MonoObject* self, const Vector2f& value) { Self<TargetJoint2D>(self).SetTarget(value); }
bool TargetJoint2D_Get_Custom_PropAutoConfigureTarget(MonoObject* self) { return Self<TargetJoint2D>(self).GetAutoConfigureTarget(); }
void TargetJoint2D_Set_Custom_PropAutoConfigureTarget(MonoObject* self, unsigned char value) { Self<TargetJoint2D>(self).SetAutoConfigureTarget(value != 0); }
float TargetJoint2D_Get_Custom_PropMaxForce(MonoObject* self) { return Self<TargetJoint2D>(self).GetMaxForce(); }
void TargetJoint2D_Set_Custom_PropMaxForce(MonoObject* self, float value) { Self<TargetJoint2D>(self).SetMaxForce(value); }
float TargetJoint2D_Get_Custom_PropDampingRatio(MonoObject* self) { return Self<TargetJoint2D>(self).GetDampingRatio(); }
void TargetJoint2D_Set_Custom_PropDampingRatio(MonoObject* self, float value) { Self<TargetJoint2D>(self).SetDampingRatio(value); }
float TargetJoint2D_Get_Custom_PropFrequency(MonoObject* self) { return Self<TargetJoint2D>(self).GetFrequency(); }
void TargetJoint2D_Set_Custom_PropFrequency(MonoObject* self, float value) { Self<TargetJoint2D>(self).SetFrequency(value); }

float FixedJoint2D_Get_Custom_PropDampingRatio(MonoObject* self) { return Self<FixedJoint2D>(self).GetDampingRatio(); }
void FixedJoint2D_Set_Custom_PropDampingRatio(MonoObject* self, float value) { Self<FixedJoint2D>(self).SetDampingRatio(value); }
float FixedJoint2D_Get_Custom_PropFrequency(MonoObject* self) { return Self<FixedJoint2D>(self).GetFrequency(); }
void FixedJoint2D_Set_Custom_PropFrequency(MonoObject* self, float value) { Self<FixedJoint2D>(self).SetFrequency(value); }
// Can be read but not set, as on the slider and hinge joints.
float FixedJoint2D_Get_Custom_PropReferenceAngle(MonoObject* self) { return Self<FixedJoint2D>(self).GetReferenceAngle(); }
}

// A negative index is refused before the script object is looked at; an index
// past the paths is the polygon's to refuse (with its own message).
void PolygonCollider2D_CUSTOM_SetPath(MonoObject* self, int index, MonoArray* value)
{
    // Checked here so that a negative index never gets to the polygon. With a null object and
    // index -1 the script sees the argument exception, not the null-reference one.
    if (index < 0)
        Scripting::RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    // Both checks made in this function come before the temporary path exists, so neither can
    // leave while that memory is held.
    PolygonCollider2D& collider = Self<PolygonCollider2D>(self);
    ScriptingArrayView<Vector2f> points(value);
    // The polygon takes a TPath, not a pointer and a length, so the points are first gathered in
    // one. It lives in temporary memory and is released when the function returns.
    Polygon2D::TPath path(kMemTempAlloc);
    // With no points the path just stays empty, and no range is formed from the view's data
    // pointer. The empty path is still passed to SetPath.
    if (points.length != 0)
        path.assign(points.data, points.data + points.length);
    // The index can't be negative at this point; its upper bound has not been compared with the
    // path count here.
    collider.GetPoly().SetPath(index, path);
    // Follows the edit for the same reason as in the points and pathCount setters: the polygon was
    // changed directly, not through the collider.
    collider.RefreshPoly();
}
// The arguments are checked before the script object: at least 3 sides and
// both scales above 0.
void PolygonCollider2D_CUSTOM_INTERNAL_CALL_CreatePrimitive(MonoObject* self, int sides, const Vector2f& scale,
                                                          const Vector2f& offset)
{
    // Two sides are refused and three, a triangle, is the smallest shape that passes.
    if (sides <= 2)
    {
        ErrorString(kPrimitiveTooFewSides);
        // ErrorString only reports and comes back, so this return is what stops the bad arguments
        // from going further. The collider keeps its present shape.
        return;
    }
    // Either axis is enough to refuse: a scale of (1, 0) fails, while (0.5, 2) passes. The checks
    // stop at the first failure, so one side with a zero scale gives only the message about sides.
    if (scale.x <= 0.0f || scale.y <= 0.0f)
    {
        ErrorString(kPrimitiveBadScale);
        return;
    }
    // The upper limit is inclusive: exactly kPhysics2DMaxPrimitiveSides is accepted.
    if (sides > kPhysics2DMaxPrimitiveSides)
    {
        ErrorString(Format("Cannot create a 2D polygon primitive collider with more than %d sides.",
                           kPhysics2DMaxPrimitiveSides));
        return;
    }
    // The component is looked up only now, so bad arguments on a missing object give an error
    // message and no exception. No RefreshPoly follows, because this is the collider's own method
    // and not an edit made through GetPoly.
    Self<PolygonCollider2D>(self).CreatePrimitive(sides, scale, offset, true);
}

// These two macros are input for the header included next and must be defined before it. The group
// name is what appears in the s_Physics2DBody_ and kPhysics2DBody_ names used below. The block
// stands after the functions because the table takes their addresses, which requires them to be
// declared first.
#define ORVEL_ICALL_GROUP Physics2DBody
#define ORVEL_ICALL_TABLE "Runtime/Physics2D/Physics2DBodyBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

// Const objects at namespace scope are local to their file by default, so other files can reach
// these three only through an extern declaration seen beforehand.
const char* const* const kPhysics2DBodyIcallNames = s_Physics2DBody_IcallNames;
// Parallel to the names: entry i here is the function for name i, so the arrays must stay in the
// same order and have the same length.
const void* const* const kPhysics2DBodyIcallFuncs = s_Physics2DBody_IcallFuncs;
// Bounds both arrays; valid indices run from 0 to this count minus 1.
const int kPhysics2DBodyIcallCount = kPhysics2DBody_IcallCount;

// Looks a binding up by its managed name, comparing the names one by one. The match is exact and
// case-sensitive, and the first one wins. The name must not be null, because strcmp reads it. The
// cost grows with the table, so callers that need the function often should keep the pointer.
const void* FindPhysics2DBodyBinding(const char* managedName)
{
    for (int i = 0; i < kPhysics2DBody_IcallCount; ++i)
        if (std::strcmp(s_Physics2DBody_IcallNames[i], managedName) == 0)
            return s_Physics2DBody_IcallFuncs[i];
    // Reached when no name matched. An unknown name is an ordinary result and raises nothing, so
    // the caller has to test for null.
    return nullptr;
}

void RegisterPhysics2DBodyBindings()
{
    // Hands over the same arrays that FindPhysics2DBodyBinding searches, so a registered call can
    // also be found by name.
    RegisterInternalCallTable(s_Physics2DBody_IcallNames, s_Physics2DBody_IcallFuncs, kPhysics2DBody_IcallCount);
}
