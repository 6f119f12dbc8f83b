/*
 * Gives scripts direct access to the four vectors of a constant force component. Each call finds
 * the component through Self and copies one vector in or out, and the table at the end pairs these
 * functions with their managed names.
 */
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Physics/ConstantForce.h"

// The four pushes are plain fields: the component reads them at its next
// fixed step, so a write neither pushes nor wakes the body by itself.
namespace
{
// Yields a reference, so the setters below write into the component itself and not into a copy.
ConstantForce& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<ConstantForce>(self).GetReference();
}

void ConstantForce_CUSTOM_INTERNAL_get_force(MonoObject* self, Vector3f* value) { *value = Self(self).m_Force; }
// Stored with no setter call and no check: the last value written before the component reads it is
// the one that counts.
void ConstantForce_CUSTOM_INTERNAL_set_force(MonoObject* self, const Vector3f& value) { Self(self).m_Force = value; }
void ConstantForce_CUSTOM_INTERNAL_get_relativeForce(MonoObject* self, Vector3f* value) { *value = Self(self).m_RelativeForce; }
void ConstantForce_CUSTOM_INTERNAL_set_relativeForce(MonoObject* self, const Vector3f& value)
{
    Self(self).m_RelativeForce = value;
}
void ConstantForce_CUSTOM_INTERNAL_get_torque(MonoObject* self, Vector3f* value) { *value = Self(self).m_Torque; }
void ConstantForce_CUSTOM_INTERNAL_set_torque(MonoObject* self, const Vector3f& value) { Self(self).m_Torque = value; }
void ConstantForce_CUSTOM_INTERNAL_get_relativeTorque(MonoObject* self, Vector3f* value)
{
    *value = Self(self).m_RelativeTorque;
}
void ConstantForce_CUSTOM_INTERNAL_set_relativeTorque(MonoObject* self, const Vector3f& value)
{
    Self(self).m_RelativeTorque = value;
}
}

// The group name is part of the array names that the registration below passes on.
#define ORVEL_ICALL_GROUP ConstantForce
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Physics/ConstantForceBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void RegisterConstantForceBindings()
{
    RegisterInternalCallTable(s_ConstantForce_IcallNames, s_ConstantForce_IcallFuncs, kConstantForce_IcallCount);
}
