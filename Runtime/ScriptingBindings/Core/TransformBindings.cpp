/*
 * Backs the managed transform class with native Transform calls. Each binding turns the managed
 * object into a native reference through Self, forwards the call, and returns structs through an
 * out pointer and transforms through Wrap. Most hold no logic; LookAt, GetChild and DetachChildren
 * do. The table included at the end yields the name and function arrays that the export function
 * registers.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformPath.h"

namespace
{
/// The Euler order of the plain localEulerAngles property.
const math::RotationOrder kDefaultEulerOrder = math::kOrderZXY;
// The largest 32-bit int, beyond any real sibling position. SetAsLastSibling can pass it without
// asking for the number of siblings, and so relies on SetSiblingIndexInternal accepting an index
// past the end.
const int kLastSiblingIndex = 2147483647;

// The bindings use the result without a null check, so a null or destroyed wrapper has to be
// stopped here. Where null is a valid argument, as for a new parent, GetPtr is used instead.
Transform& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Transform>(self).GetReference();
}

void Transform_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetPosition();
}

void Transform_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector3f& value)
{
    Self(self).SetPosition(value);
}

void Transform_CUSTOM_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalPosition();
}

void Transform_CUSTOM_INTERNAL_set_localPosition(MonoObject* self, const Vector3f& value)
{
    Self(self).SetLocalPosition(value);
}

void Transform_CUSTOM_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetRotation();
}

void Transform_CUSTOM_INTERNAL_set_rotation(MonoObject* self, const Quaternionf& value)
{
    // Scripts can pass a quaternion that isn't of unit length, such as (1.5, -2, 3.25, 0.5); this
    // setter normalises it.
    Self(self).SetRotationSafe(value);
}

void Transform_CUSTOM_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetLocalRotation();
}

void Transform_CUSTOM_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf& value)
{
    Self(self).SetLocalRotationSafe(value);
}

void Transform_CUSTOM_INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalScale();
}

void Transform_CUSTOM_INTERNAL_set_localScale(MonoObject* self, const Vector3f& value)
{
    Self(self).SetLocalScale(value);
}

void Transform_CUSTOM_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetWorldScaleLossy();
}

void Transform_CUSTOM_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalEulerAngles(kDefaultEulerOrder);
}

void Transform_CUSTOM_INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f& value)
{
    // Must use the same order as the getter, or reading the angles and writing them back would
    // turn the transform.
    Self(self).SetLocalEulerAngles(value, kDefaultEulerOrder);
}

void Transform_CUSTOM_INTERNAL_CALL_GetLocalEulerAngles(MonoObject* self, int order, Vector3f* value)
{
    *value = Self(self).GetLocalEulerAngles(static_cast<math::RotationOrder>(order));
}

void Transform_CUSTOM_INTERNAL_CALL_SetLocalEulerAngles(MonoObject* self, const Vector3f& euler, int order)
{
    // The managed number is taken as the enumerator itself, so the managed order values have to
    // match math::RotationOrder.
    Self(self).SetLocalEulerAngles(euler, static_cast<math::RotationOrder>(order));
}

void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Self(self).GetWorldToLocalMatrix();
}

void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Self(self).GetLocalToWorldMatrix();
}

void Transform_CUSTOM_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f& direction, Vector3f* value)
{
    *value = Self(self).TransformDirection(direction);
}

void Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, const Vector3f& direction,
                                                              Vector3f* value)
{
    *value = Self(self).InverseTransformDirection(direction);
}

void Transform_CUSTOM_INTERNAL_CALL_TransformVector(MonoObject* self, const Vector3f& vector, Vector3f* value)
{
    *value = Self(self).TransformVector(vector);
}

void Transform_CUSTOM_INTERNAL_CALL_InverseTransformVector(MonoObject* self, const Vector3f& vector, Vector3f* value)
{
    *value = Self(self).InverseTransformVector(vector);
}

void Transform_CUSTOM_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f& position, Vector3f* value)
{
    *value = Self(self).TransformPoint(position);
}

void Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f& position, Vector3f* value)
{
    *value = Self(self).InverseTransformPoint(position);
}

void Transform_CUSTOM_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f& axis, float angle)
{
    Self(self).RotateAroundSafe(axis, angle);
}

void Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f& axis, float angle)
{
    Self(self).RotateAroundLocalSafe(axis, angle);
}

// Turns the transform so that its z axis points at worldPosition, with worldUp settling the roll.
// If no such rotation can be built, it falls back to the plain rotation from the z axis to the
// target direction, which ignores worldUp.
void Transform_CUSTOM_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f& worldPosition, const Vector3f& worldUp)
{
    Transform& transform = Self(self);
    const Vector3f forward = worldPosition - transform.GetPosition();
    Quaternionf rotation = Quaternionf::identity();
    // Can fail when the direction is parallel to worldUp: from the origin, target (0, 5, 0) with
    // up (0, 1, 0) leaves the roll open. The fallback then has length 5 and turns z onto (0, 1,
    // 0).
    if (!LookRotationToQuaternion(forward, worldUp, &rotation))
    {
        const float length = Magnitude(forward);
        // The target is practically at the transform's own position. There is no direction to
        // face, so the rotation is left alone, and the division below never sees a zero length.
        if (length <= Vector3f::epsilon)
            return;
        Matrix3x3f fromTo;
        fromTo.SetFromToRotation(Vector3f::zAxis, forward / length);
        MatrixToQuaternion(fromTo, rotation);
    }
    transform.SetRotationSafe(rotation);
}

MonoObject* Transform_Get_Custom_PropParentInternal(MonoObject* self)
{
    return Wrap(Self(self).GetParent());
}

void Transform_Set_Custom_PropParentInternal(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Self(self);
    // The property keeps the world pose, as SetParent does with worldPositionStays true. GetPtr
    // lets a null parent through, which detaches the transform.
    transform.SetParent(ReadOnlyScriptingObjectOfType<Transform>(parent).GetPtr(), Transform::kKeepWorldPose);
}

void Transform_CUSTOM_SetParent(MonoObject* self, MonoObject* parent, bool worldPositionStays)
{
    Transform& transform = Self(self);
    // Take an unparented transform at (5, 0, 0) and an unrotated, unscaled parent at (2, 0, 0).
    // Keeping the world pose makes the local position (3, 0, 0); keeping the local pose moves it
    // to (7, 0, 0) in the world.
    transform.SetParent(ReadOnlyScriptingObjectOfType<Transform>(parent).GetPtr(),
                        worldPositionStays ? Transform::kKeepWorldPose : Transform::kKeepLocalPose);
}

MonoObject* Transform_Get_Custom_PropRoot(MonoObject* self)
{
    return Wrap(Self(self).GetRoot());
}

int Transform_Get_Custom_PropChildCount(MonoObject* self)
{
    return (int)Self(self).GetChildrenCount();
}

MonoObject* Transform_CUSTOM_GetChild(MonoObject* self, int index)
{
    Transform& transform = Self(self);
    // With three children, 0 to 2 pass while -1 and 3 raise. The check has to come before the cast
    // below, which would turn -1 into a huge index.
    if (index < 0 || index >= (int)transform.GetChildrenCount())
        Scripting::RaiseMonoException("Transform child out of bounds");
    return Wrap(&transform.GetChild((size_t)index));
}

void Transform_CUSTOM_DetachChildren(MonoObject* self)
{
    Transform& transform = Self(self);
    // Detaching child 0 moves the next one into its place, so the loop takes the first until the
    // count reaches 0. Counting an index up instead would skip every second child.
    while (transform.GetChildrenCount() > 0)
        transform.GetChild(0).SetParent(nullptr, Transform::kKeepWorldPose);
}

void Transform_CUSTOM_SetAsFirstSibling(MonoObject* self)
{
    Self(self).SetSiblingIndexInternal(0, true);
}

void Transform_CUSTOM_SetAsLastSibling(MonoObject* self)
{
    Self(self).SetSiblingIndexInternal(kLastSiblingIndex, true);
}

void Transform_CUSTOM_SetSiblingIndex(MonoObject* self, int index)
{
    Self(self).SetSiblingIndexInternal(index, true);
}

int Transform_CUSTOM_GetSiblingIndex(MonoObject* self)
{
    return Self(self).GetOrder();
}

MonoObject* Transform_CUSTOM_Find(MonoObject* self, MonoString* name)
{
    Transform& transform = Self(self);
    // The UTF-8 text is a temporary that lives until the end of this full expression, which covers
    // the lookup. Keeping the c_str() pointer in a variable for a later statement would leave it
    // dangling.
    return Wrap(FindRelativeTransformWithPath(transform, ICallString(name).AsUTF8().c_str(), false));
}

bool Transform_CUSTOM_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Self(self);
    // A transform counts as a child of itself. The parent is read with GetReference, so null is an
    // error here and not simply false.
    return IsChildOrSameTransform(transform, ReadOnlyScriptingObjectOfType<Transform>(parent).GetReference());
}

bool Transform_Get_Custom_PropHasChanged(MonoObject* self)
{
    return Self(self).m_HasChanged;
}

void Transform_Set_Custom_PropHasChanged(MonoObject* self, bool value)
{
    // Scripts write the flag directly, so they can clear it after handling a change.
    Self(self).m_HasChanged = value;
}
}

// The group name becomes part of the generated identifiers, such as
// s_OrvelEngineTransform_IcallNames. Both macros have to be defined before the include that reads
// them.
#define ORVEL_ICALL_GROUP OrvelEngineTransform
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/TransformBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Stops the build when the number of table entries changes, so adding or removing one means
// updating this count as well.
static_assert(kOrvelEngineTransform_IcallCount == 43, "43 internal calls");

void ExportOrvelEngineTransformBindings()
{
    // Names and functions are separate arrays matched by position, with one count for both.
    RegisterInternalCallTable(s_OrvelEngineTransform_IcallNames, s_OrvelEngineTransform_IcallFuncs,
                              kOrvelEngineTransform_IcallCount);
}
