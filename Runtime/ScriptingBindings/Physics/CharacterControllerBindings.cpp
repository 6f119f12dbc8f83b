// OrvelEngine.CharacterController: moves, the state of the last move and the
// capsule's settings, on the controller component.

#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Physics/CharacterController.h"

namespace
{
// Forwards the script calls of a character controller to the native component. Each accessor and
// move function resolves its managed receiver through Self and then makes one call or field read,
// so no controller is kept between calls. Vectors cross by reference, and vector getters write
// into the caller's storage. The macros near the end build the name and function arrays that
// RegisterCharacterControllerBindings hands to the runtime.
CharacterController& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<CharacterController>(self).GetReference();
}

bool CharacterController_CUSTOM_INTERNAL_CALL_SimpleMove(MonoObject* self, const Vector3f& speed)
{
    return Self(self).SimpleMove(speed);
}
int CharacterController_CUSTOM_INTERNAL_CALL_Move(MonoObject* self, const Vector3f& motion)
{
    return Self(self).Move(motion);
}
bool CharacterController_Get_Custom_PropIsGrounded(MonoObject* self)
{
    return Self(self).IsGrounded();
}
void CharacterController_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f& value)
{
    value = Self(self).GetVelocity();
}
int CharacterController_Get_Custom_PropCollisionFlags(MonoObject* self)
{
    return (int)Self(self).GetCollisionFlags();
}
float CharacterController_Get_Custom_PropRadius(MonoObject* self)
{
    // The getter reads the stored field directly, but a change goes through SetRadius, so the
    // component handles it itself. Height follows the same split.
    return Self(self).m_Radius;
}
void CharacterController_Set_Custom_PropRadius(MonoObject* self, float value)
{
    Self(self).SetRadius(value);
}
float CharacterController_Get_Custom_PropHeight(MonoObject* self)
{
    return Self(self).m_Height;
}
void CharacterController_Set_Custom_PropHeight(MonoObject* self, float value)
{
    Self(self).SetHeight(value);
}
void CharacterController_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f& value)
{
    value = Self(self).GetCenter();
}
void CharacterController_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value)
{
    Self(self).SetCenter(value);
}
float CharacterController_Get_Custom_PropSlopeLimit(MonoObject* self)
{
    return Self(self).GetSlopeLimit();
}
void CharacterController_Set_Custom_PropSlopeLimit(MonoObject* self, float value)
{
    Self(self).SetSlopeLimit(value);
}
float CharacterController_Get_Custom_PropStepOffset(MonoObject* self)
{
    return Self(self).GetStepOffset();
}
void CharacterController_Set_Custom_PropStepOffset(MonoObject* self, float value)
{
    Self(self).SetStepOffset(value);
}
float CharacterController_Get_Custom_PropSkinWidth(MonoObject* self)
{
    return Self(self).GetSkinWidth();
}
void CharacterController_Set_Custom_PropSkinWidth(MonoObject* self, float value)
{
    Self(self).SetSkinWidth(value);
}
bool CharacterController_Get_Custom_PropDetectCollisions(MonoObject* self)
{
    return Self(self).GetDetectCollisions();
}
// The managed bool arrives as one byte, and any nonzero value counts as true, so 2 switches
// detection on just as 1 does.
void CharacterController_Set_Custom_PropDetectCollisions(MonoObject* self, uint8_t value)
{
    Self(self).SetDetectCollisions(value != 0);
}
}

// Both macros must be defined before the include, which uses them to generate the arrays. The
// group name becomes part of the array names used below.
#define ORVEL_ICALL_GROUP CharacterController
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Physics/CharacterControllerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void RegisterCharacterControllerBindings()
{
    // The two arrays share one count and are matched by position, so a name and its function must
    // hold the same index.
    RegisterInternalCallTable(s_CharacterController_IcallNames, s_CharacterController_IcallFuncs,
                              kCharacterController_IcallCount);
}
