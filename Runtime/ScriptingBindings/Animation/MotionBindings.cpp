// The read-only facts of a motion (an animation clip or a state machine), as
// scripts ask them; registered with the Animation module.

#include "Runtime/Animation/Motion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

namespace
{
// Self<Motion> turns the script object into the engine motion, and the getter's result goes back
// unchanged.
float Motion_Get_Custom_PropAverageDuration(MonoObject* self) { return Self<Motion>(self).GetAverageDuration(); }
float Motion_Get_Custom_PropAverageAngularSpeed(MonoObject* self) { return Self<Motion>(self).GetAverageAngularSpeed(); }
// The vector goes back through the caller's pointer, while the scalar facts around it are plain
// return values.
void Motion_CUSTOM_INTERNAL_get_averageSpeed(MonoObject* self, Vector3f* value) { *value = Self<Motion>(self).GetAverageSpeed(); }
float Motion_Get_Custom_PropApparentSpeed(MonoObject* self) { return Self<Motion>(self).GetApparentSpeed(); }
bool Motion_Get_Custom_PropIsLooping(MonoObject* self) { return Self<Motion>(self).IsLooping(); }
bool Motion_Get_Custom_PropLegacy(MonoObject* self) { return Self<Motion>(self).IsLegacy(); }
bool Motion_Get_Custom_PropIsHumanMotion(MonoObject* self) { return Self<Motion>(self).IsHumanMotion(); }
// Answers false for either flag and reads neither argument, so the result does not depend on the
// motion.
bool Motion_CUSTOM_ValidateIfRetargetable(MonoObject*, unsigned char) { return false; }
bool Motion_Get_Custom_PropIsAnimatorMotion(MonoObject*) { return false; }
}

void ExportMotionBindings()
{
// Must be defined above the include, which can only see macros set before it.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Animation/MotionBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
