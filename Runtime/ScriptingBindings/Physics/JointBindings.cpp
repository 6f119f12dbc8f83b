/*
 * Carries the script properties of the joint classes to their native objects, with one small
 * function for each get or set. A call enters with the managed object, Self resolves it to the
 * named joint type, and the function either copies a value out or passes one to the native setter.
 * Vectors and records leave through an out pointer and enter by const reference, while numbers,
 * modes and bools go by value. Nothing is kept here between calls, as the state lives in the
 * native joint. The table included near the end pairs the functions with managed names, and
 * RegisterJointBindings hands the result to the runtime.
 */
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/JointRecords.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SpringJoint.h"

// The joints' script calls. Each first finds the native joint (a null or
// destroyed one raises the null-reference exception before anything else);
// values pass to the native setters unchecked: they clamp and store, and
// update or re-create the layer joint. Records cross byte for byte; a bool
// byte other than 0 is true.
namespace
{
// OrvelEngine.Joint

MonoObject* Joint_Get_Custom_PropConnectedBody(MonoObject* self)
{
    // The reference resolves through the instance-ID map, else by loading.
    Rigidbody* connected = Self<Orvel::Joint>(self).m_ConnectedBody;
    // For a joint tied to the world there is no body, so the pointer passed here is null.
    return Scripting::ScriptingWrapperFor(connected);
}
// The two arguments are treated differently: self must resolve to a live joint, while value is
// only asked for its instance ID. That is why null is a legal value here and not an error.
void Joint_Set_Custom_PropConnectedBody(MonoObject* self, MonoObject* value)
{
    // The joint is resolved before value is looked at, so a dead joint raises with nothing read or
    // changed.
    Orvel::Joint& joint = Self<Orvel::Joint>(self);
    // 0 for null: the world.
    joint.SetConnectedBody(PPtrForInstanceID<Rigidbody>(Scripting::GetInstanceIDFromScriptingWrapper(value)));
}
// The calls of this section are typed on the base class, so a single function serves every joint
// class derived from it, and the derived sections below add only what is their own.
void Joint_CUSTOM_INTERNAL_get_axis(MonoObject* self, Vector3f* value) { *value = Self<Orvel::Joint>(self).m_Axis; }
// Getters may read the field, but writes have to go through the setter: storing to m_Axis alone
// would leave the layer joint working with the old axis. The same holds for the other setters in
// this file. The vector is not normalized at this level.
void Joint_CUSTOM_INTERNAL_set_axis(MonoObject* self, const Vector3f& value) { Self<Orvel::Joint>(self).SetAxis(value); }
void Joint_CUSTOM_INTERNAL_get_anchor(MonoObject* self, Vector3f* value) { *value = Self<Orvel::Joint>(self).m_Anchor; }
void Joint_CUSTOM_INTERNAL_set_anchor(MonoObject* self, const Vector3f& value) { Self<Orvel::Joint>(self).SetAnchor(value); }
void Joint_CUSTOM_INTERNAL_get_connectedAnchor(MonoObject* self, Vector3f* value) { *value = Self<Orvel::Joint>(self).m_ConnectedAnchor; }
// Not tied to the auto-configure flag at this level: the vector goes to SetConnectedAnchor whether
// the flag is on or off.
void Joint_CUSTOM_INTERNAL_set_connectedAnchor(MonoObject* self, const Vector3f& value) { Self<Orvel::Joint>(self).SetConnectedAnchor(value); }
bool Joint_Get_Custom_PropAutoConfigureConnectedAnchor(MonoObject* self) { return Self<Orvel::Joint>(self).m_AutoConfigureConnectedAnchor; }
// The byte is reduced to a real bool before it goes on, so 1 and 255 both switch the flag on.
// Every bool setter below does the same.
void Joint_Set_Custom_PropAutoConfigureConnectedAnchor(MonoObject* self, unsigned char value) { Self<Orvel::Joint>(self).SetAutoConfigureConnectedAnchor(value != 0); }
// The stored values (+infinity by default), not the ones the layer holds.
float Joint_Get_Custom_PropBreakForce(MonoObject* self) { return Self<Orvel::Joint>(self).GetBreakForce(); }
// Since +infinity is the default, it is an ordinary input and must not be filtered out as invalid:
// a script writes it to go back to the default after setting a finite force.
void Joint_Set_Custom_PropBreakForce(MonoObject* self, float value) { Self<Orvel::Joint>(self).SetBreakForce(value); }
float Joint_Get_Custom_PropBreakTorque(MonoObject* self) { return Self<Orvel::Joint>(self).GetBreakTorque(); }
// Independent of the break force: each threshold has its own call, and changing one here does not
// touch the other.
void Joint_Set_Custom_PropBreakTorque(MonoObject* self, float value) { Self<Orvel::Joint>(self).SetBreakTorque(value); }
bool Joint_Get_Custom_PropEnableCollision(MonoObject* self) { return Self<Orvel::Joint>(self).GetEnableCollision(); }
void Joint_Set_Custom_PropEnableCollision(MonoObject* self, unsigned char value) { Self<Orvel::Joint>(self).SetEnableCollision(value != 0); }
bool Joint_Get_Custom_PropEnablePreprocessing(MonoObject* self) { return Self<Orvel::Joint>(self).m_EnablePreprocessing; }
// The flag goes through the setter even though the getter reads the field directly, because the
// layer joint has to learn of the change too.
void Joint_Set_Custom_PropEnablePreprocessing(MonoObject* self, unsigned char value) { Self<Orvel::Joint>(self).SetEnablePreprocessing(value != 0); }

// OrvelEngine.HingeJoint

void HingeJoint_CUSTOM_INTERNAL_get_motor(MonoObject* self, JointMotor* value) { *value = Self<Orvel::HingeJoint>(self).GetMotor(); }
// The record moves as a whole. A script that reads the motor holds a copy, so changing one member
// does nothing until the whole record is assigned back through this call. Because the bytes are
// copied as they stand, the native layout of JointMotor has to match the managed struct member for
// member.
void HingeJoint_CUSTOM_INTERNAL_set_motor(MonoObject* self, const JointMotor& value) { Self<Orvel::HingeJoint>(self).SetMotor(value); }
void HingeJoint_CUSTOM_INTERNAL_get_limits(MonoObject* self, JointLimits* value) { *value = Self<Orvel::HingeJoint>(self).GetLimits(); }
// All members of the limits arrive in one call, so SetLimits sees them together and never half of
// an update, unlike the distances of the spring joint, which are set one by one.
void HingeJoint_CUSTOM_INTERNAL_set_limits(MonoObject* self, const JointLimits& value) { Self<Orvel::HingeJoint>(self).SetLimits(value); }
void HingeJoint_CUSTOM_INTERNAL_get_spring(MonoObject* self, JointSpring* value) { *value = Self<Orvel::HingeJoint>(self).GetSpring(); }
// This is a JointSpring record, whereas the property of the same name on SpringJoint further down
// is a single float. The two are not interchangeable.
void HingeJoint_CUSTOM_INTERNAL_set_spring(MonoObject* self, const JointSpring& value) { Self<Orvel::HingeJoint>(self).SetSpring(value); }
bool HingeJoint_Get_Custom_PropUseMotor(MonoObject* self) { return Self<Orvel::HingeJoint>(self).GetUseMotor(); }
// The switch is separate from the record: setting the motor above does not call SetUseMotor, and
// switching it off here passes no motor values. A script that wants a running motor sets both, in
// either order.
void HingeJoint_Set_Custom_PropUseMotor(MonoObject* self, unsigned char value) { Self<Orvel::HingeJoint>(self).SetUseMotor(value != 0); }
bool HingeJoint_Get_Custom_PropUseLimits(MonoObject* self) { return Self<Orvel::HingeJoint>(self).GetUseLimits(); }
// As with the motor, the limits record and its switch travel in separate calls.
void HingeJoint_Set_Custom_PropUseLimits(MonoObject* self, unsigned char value) { Self<Orvel::HingeJoint>(self).SetUseLimits(value != 0); }
bool HingeJoint_Get_Custom_PropUseSpring(MonoObject* self) { return Self<Orvel::HingeJoint>(self).GetUseSpring(); }
void HingeJoint_Set_Custom_PropUseSpring(MonoObject* self, unsigned char value) { Self<Orvel::HingeJoint>(self).SetUseSpring(value != 0); }
// Computed from the bodies; 0 while there is no layer joint.
float HingeJoint_Get_Custom_PropVelocity(MonoObject* self) { return Self<Orvel::HingeJoint>(self).GetVelocity(); }
// Velocity and angle are results and have no set function. A script influences them through the
// motor, the spring, the limits or the bodies.
float HingeJoint_Get_Custom_PropAngle(MonoObject* self) { return Self<Orvel::HingeJoint>(self).GetAngle(); }

// OrvelEngine.SpringJoint

float SpringJoint_Get_Custom_PropSpring(MonoObject* self) { return Self<Orvel::SpringJoint>(self).m_Spring; }
// Goes to SetSpring without a sign check here; the clamping is left to the native setter.
void SpringJoint_Set_Custom_PropSpring(MonoObject* self, float value) { Self<Orvel::SpringJoint>(self).SetSpring(value); }
float SpringJoint_Get_Custom_PropDamper(MonoObject* self) { return Self<Orvel::SpringJoint>(self).m_Damper; }
void SpringJoint_Set_Custom_PropDamper(MonoObject* self, float value) { Self<Orvel::SpringJoint>(self).SetDamper(value); }
float SpringJoint_Get_Custom_PropMinDistance(MonoObject* self) { return Self<Orvel::SpringJoint>(self).m_MinDistance; }
// The minimum is not compared with the maximum here. Writing 5 while the maximum is 2 passes 5 on,
// so a rule between the two cannot rely on this layer.
void SpringJoint_Set_Custom_PropMinDistance(MonoObject* self, float value) { Self<Orvel::SpringJoint>(self).SetMinDistance(value); }
float SpringJoint_Get_Custom_PropMaxDistance(MonoObject* self) { return Self<Orvel::SpringJoint>(self).m_MaxDistance; }
// Each distance is its own call and its own update of the joint. A script moving the range from 1
// to 2 up to 5 to 6 passes through a mixed pair: with the maximum written first, the joint is
// given 1 to 6 in between.
void SpringJoint_Set_Custom_PropMaxDistance(MonoObject* self, float value) { Self<Orvel::SpringJoint>(self).SetMaxDistance(value); }
float SpringJoint_Get_Custom_PropTolerance(MonoObject* self) { return Self<Orvel::SpringJoint>(self).m_Tolerance; }
// Like the other spring values, this updates the joint at once, so setting all five properties
// means five separate setter calls.
void SpringJoint_Set_Custom_PropTolerance(MonoObject* self, float value) { Self<Orvel::SpringJoint>(self).SetTolerance(value); }

// OrvelEngine.CharacterJoint

void CharacterJoint_CUSTOM_INTERNAL_get_swingAxis(MonoObject* self, Vector3f* value) { *value = Self<Orvel::CharacterJoint>(self).m_SwingAxis; }
// A value of the character joint itself, stored apart from the m_Axis that the base calls handle.
// Setting one does not set the other here, and no check is made that the two differ in direction.
void CharacterJoint_CUSTOM_INTERNAL_set_swingAxis(MonoObject* self, const Vector3f& value) { Self<Orvel::CharacterJoint>(self).SetSwingAxis(value); }
void CharacterJoint_CUSTOM_INTERNAL_get_twistLimitSpring(MonoObject* self, SoftJointLimitSpring* value) { *value = Self<Orvel::CharacterJoint>(self).m_TwistLimitSpring; }
// There is one twist spring record but two twist limit records, low and high, so the spring is set
// once and the limits by two calls.
void CharacterJoint_CUSTOM_INTERNAL_set_twistLimitSpring(MonoObject* self, const SoftJointLimitSpring& value) { Self<Orvel::CharacterJoint>(self).SetTwistLimitSpring(value); }
void CharacterJoint_CUSTOM_INTERNAL_get_swingLimitSpring(MonoObject* self, SoftJointLimitSpring* value) { *value = Self<Orvel::CharacterJoint>(self).m_SwingLimitSpring; }
void CharacterJoint_CUSTOM_INTERNAL_set_swingLimitSpring(MonoObject* self, const SoftJointLimitSpring& value) { Self<Orvel::CharacterJoint>(self).SetSwingLimitSpring(value); }
void CharacterJoint_CUSTOM_INTERNAL_get_lowTwistLimit(MonoObject* self, SoftJointLimit* value) { *value = Self<Orvel::CharacterJoint>(self).m_LowTwistLimit; }
// Passed on without a look at the high limit. A script that moves both ends makes two calls, and
// the joint is updated after the first with the old high limit still in place.
void CharacterJoint_CUSTOM_INTERNAL_set_lowTwistLimit(MonoObject* self, const SoftJointLimit& value) { Self<Orvel::CharacterJoint>(self).SetLowTwistLimit(value); }
void CharacterJoint_CUSTOM_INTERNAL_get_highTwistLimit(MonoObject* self, SoftJointLimit* value) { *value = Self<Orvel::CharacterJoint>(self).m_HighTwistLimit; }
void CharacterJoint_CUSTOM_INTERNAL_set_highTwistLimit(MonoObject* self, const SoftJointLimit& value) { Self<Orvel::CharacterJoint>(self).SetHighTwistLimit(value); }
void CharacterJoint_CUSTOM_INTERNAL_get_swing1Limit(MonoObject* self, SoftJointLimit* value) { *value = Self<Orvel::CharacterJoint>(self).m_Swing1Limit; }
// The two swing limits are single records with no low and high pair, in contrast to the twist, and
// each is stored on its own.
void CharacterJoint_CUSTOM_INTERNAL_set_swing1Limit(MonoObject* self, const SoftJointLimit& value) { Self<Orvel::CharacterJoint>(self).SetSwing1Limit(value); }
void CharacterJoint_CUSTOM_INTERNAL_get_swing2Limit(MonoObject* self, SoftJointLimit* value) { *value = Self<Orvel::CharacterJoint>(self).m_Swing2Limit; }
void CharacterJoint_CUSTOM_INTERNAL_set_swing2Limit(MonoObject* self, const SoftJointLimit& value) { Self<Orvel::CharacterJoint>(self).SetSwing2Limit(value); }
bool CharacterJoint_Get_Custom_PropEnableProjection(MonoObject* self) { return Self<Orvel::CharacterJoint>(self).m_EnableProjection; }
// Here projection is a plain on or off flag, whereas the configurable joint below selects it with
// an integer mode.
void CharacterJoint_Set_Custom_PropEnableProjection(MonoObject* self, unsigned char value) { Self<Orvel::CharacterJoint>(self).SetEnableProjection(value != 0); }
float CharacterJoint_Get_Custom_PropProjectionDistance(MonoObject* self) { return Self<Orvel::CharacterJoint>(self).m_ProjectionDistance; }
// Passed on whether or not projection is enabled, so a script can prepare the distance and the
// angle first and switch projection on afterwards.
void CharacterJoint_Set_Custom_PropProjectionDistance(MonoObject* self, float value) { Self<Orvel::CharacterJoint>(self).SetProjectionDistance(value); }
float CharacterJoint_Get_Custom_PropProjectionAngle(MonoObject* self) { return Self<Orvel::CharacterJoint>(self).m_ProjectionAngle; }
void CharacterJoint_Set_Custom_PropProjectionAngle(MonoObject* self, float value) { Self<Orvel::CharacterJoint>(self).SetProjectionAngle(value); }

// OrvelEngine.ConfigurableJoint: every getter reads the field.

void ConfigurableJoint_CUSTOM_INTERNAL_get_secondaryAxis(MonoObject* self, Vector3f* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_SecondaryAxis; }
// Separate from the primary axis, which goes through the base class call. No check is made here
// that the two axes are not parallel.
void ConfigurableJoint_CUSTOM_INTERNAL_set_secondaryAxis(MonoObject* self, const Vector3f& value) { Self<Orvel::ConfigurableJoint>(self).SetSecondaryAxis(value); }
int ConfigurableJoint_Get_Custom_PropXMotion(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_XMotion; }
// The managed enum crosses as its integer. Nothing here checks that the number names a mode, so a
// script cast such as 7 reaches SetXMotion unchanged.
void ConfigurableJoint_Set_Custom_PropXMotion(MonoObject* self, int value) { Self<Orvel::ConfigurableJoint>(self).SetXMotion(value); }
int ConfigurableJoint_Get_Custom_PropYMotion(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_YMotion; }
void ConfigurableJoint_Set_Custom_PropYMotion(MonoObject* self, int value) { Self<Orvel::ConfigurableJoint>(self).SetYMotion(value); }
int ConfigurableJoint_Get_Custom_PropZMotion(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_ZMotion; }
void ConfigurableJoint_Set_Custom_PropZMotion(MonoObject* self, int value) { Self<Orvel::ConfigurableJoint>(self).SetZMotion(value); }
int ConfigurableJoint_Get_Custom_PropAngularXMotion(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_AngularXMotion; }
// The angular modes are held apart from the linear ones, giving six independent settings. Each is
// changed by its own call, so freeing or locking the whole joint takes six calls and as many
// setter updates.
void ConfigurableJoint_Set_Custom_PropAngularXMotion(MonoObject* self, int value) { Self<Orvel::ConfigurableJoint>(self).SetAngularXMotion(value); }
int ConfigurableJoint_Get_Custom_PropAngularYMotion(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_AngularYMotion; }
void ConfigurableJoint_Set_Custom_PropAngularYMotion(MonoObject* self, int value) { Self<Orvel::ConfigurableJoint>(self).SetAngularYMotion(value); }
int ConfigurableJoint_Get_Custom_PropAngularZMotion(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_AngularZMotion; }
void ConfigurableJoint_Set_Custom_PropAngularZMotion(MonoObject* self, int value) { Self<Orvel::ConfigurableJoint>(self).SetAngularZMotion(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_linearLimitSpring(MonoObject* self, SoftJointLimitSpring* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_LinearLimitSpring; }
// One spring record covers the linear limit; there is no variant for a single axis.
void ConfigurableJoint_CUSTOM_INTERNAL_set_linearLimitSpring(MonoObject* self, const SoftJointLimitSpring& value) { Self<Orvel::ConfigurableJoint>(self).SetLinearLimitSpring(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_angularXLimitSpring(MonoObject* self, SoftJointLimitSpring* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_AngularXLimitSpring; }
void ConfigurableJoint_CUSTOM_INTERNAL_set_angularXLimitSpring(MonoObject* self, const SoftJointLimitSpring& value) { Self<Orvel::ConfigurableJoint>(self).SetAngularXLimitSpring(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_angularYZLimitSpring(MonoObject* self, SoftJointLimitSpring* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_AngularYZLimitSpring; }
// Y and Z share this one spring record although their limits are separate below, so a script
// cannot give the two axes different springs.
void ConfigurableJoint_CUSTOM_INTERNAL_set_angularYZLimitSpring(MonoObject* self, const SoftJointLimitSpring& value) { Self<Orvel::ConfigurableJoint>(self).SetAngularYZLimitSpring(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_linearLimit(MonoObject* self, SoftJointLimit* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_LinearLimit; }
// A single record here too, while the linear drives further down exist once for each axis.
void ConfigurableJoint_CUSTOM_INTERNAL_set_linearLimit(MonoObject* self, const SoftJointLimit& value) { Self<Orvel::ConfigurableJoint>(self).SetLinearLimit(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_lowAngularXLimit(MonoObject* self, SoftJointLimit* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_LowAngularXLimit; }
// Only the angular X limit is split into low and high. The two ends are set by separate calls and
// are not compared with each other here.
void ConfigurableJoint_CUSTOM_INTERNAL_set_lowAngularXLimit(MonoObject* self, const SoftJointLimit& value) { Self<Orvel::ConfigurableJoint>(self).SetLowAngularXLimit(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_highAngularXLimit(MonoObject* self, SoftJointLimit* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_HighAngularXLimit; }
void ConfigurableJoint_CUSTOM_INTERNAL_set_highAngularXLimit(MonoObject* self, const SoftJointLimit& value) { Self<Orvel::ConfigurableJoint>(self).SetHighAngularXLimit(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_angularYLimit(MonoObject* self, SoftJointLimit* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_AngularYLimit; }
// Y takes one record and not a pair, so there is no way to give its two sides different limits. Z
// works the same way.
void ConfigurableJoint_CUSTOM_INTERNAL_set_angularYLimit(MonoObject* self, const SoftJointLimit& value) { Self<Orvel::ConfigurableJoint>(self).SetAngularYLimit(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_angularZLimit(MonoObject* self, SoftJointLimit* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_AngularZLimit; }
void ConfigurableJoint_CUSTOM_INTERNAL_set_angularZLimit(MonoObject* self, const SoftJointLimit& value) { Self<Orvel::ConfigurableJoint>(self).SetAngularZLimit(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_targetPosition(MonoObject* self, Vector3f* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_TargetPosition; }
// The target and the drives are set independently: this call changes no drive, and the drive calls
// below change no target.
void ConfigurableJoint_CUSTOM_INTERNAL_set_targetPosition(MonoObject* self, const Vector3f& value) { Self<Orvel::ConfigurableJoint>(self).SetTargetPosition(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_targetVelocity(MonoObject* self, Vector3f* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_TargetVelocity; }
void ConfigurableJoint_CUSTOM_INTERNAL_set_targetVelocity(MonoObject* self, const Vector3f& value) { Self<Orvel::ConfigurableJoint>(self).SetTargetVelocity(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_xDrive(MonoObject* self, JointDrive* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_XDrive; }
// The whole JointDrive record is replaced. Changing one member means reading the drive, editing
// the copy and assigning it back, once for each axis that needs it.
void ConfigurableJoint_CUSTOM_INTERNAL_set_xDrive(MonoObject* self, const JointDrive& value) { Self<Orvel::ConfigurableJoint>(self).SetXDrive(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_yDrive(MonoObject* self, JointDrive* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_YDrive; }
void ConfigurableJoint_CUSTOM_INTERNAL_set_yDrive(MonoObject* self, const JointDrive& value) { Self<Orvel::ConfigurableJoint>(self).SetYDrive(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_zDrive(MonoObject* self, JointDrive* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_ZDrive; }
void ConfigurableJoint_CUSTOM_INTERNAL_set_zDrive(MonoObject* self, const JointDrive& value) { Self<Orvel::ConfigurableJoint>(self).SetZDrive(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_targetRotation(MonoObject* self, Quaternionf* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_TargetRotation; }
// The quaternion is handed over as given, with no normalizing at this level, so a script that
// builds one by hand passes on whatever length it has.
void ConfigurableJoint_CUSTOM_INTERNAL_set_targetRotation(MonoObject* self, const Quaternionf& value) { Self<Orvel::ConfigurableJoint>(self).SetTargetRotation(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_targetAngularVelocity(MonoObject* self, Vector3f* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_TargetAngularVelocity; }
void ConfigurableJoint_CUSTOM_INTERNAL_set_targetAngularVelocity(MonoObject* self, const Vector3f& value) { Self<Orvel::ConfigurableJoint>(self).SetTargetAngularVelocity(value); }
int ConfigurableJoint_Get_Custom_PropRotationDriveMode(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_RotationDriveMode; }
// Another enum carried as an integer. The drive setters below do not look at the mode, so the mode
// and the drives can be written in any order.
void ConfigurableJoint_Set_Custom_PropRotationDriveMode(MonoObject* self, int value) { Self<Orvel::ConfigurableJoint>(self).SetRotationDriveMode(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_angularXDrive(MonoObject* self, JointDrive* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_AngularXDrive; }
void ConfigurableJoint_CUSTOM_INTERNAL_set_angularXDrive(MonoObject* self, const JointDrive& value) { Self<Orvel::ConfigurableJoint>(self).SetAngularXDrive(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_angularYZDrive(MonoObject* self, JointDrive* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_AngularYZDrive; }
// Y and Z share one angular drive, just as they share one limit spring, while X has its own.
void ConfigurableJoint_CUSTOM_INTERNAL_set_angularYZDrive(MonoObject* self, const JointDrive& value) { Self<Orvel::ConfigurableJoint>(self).SetAngularYZDrive(value); }
void ConfigurableJoint_CUSTOM_INTERNAL_get_slerpDrive(MonoObject* self, JointDrive* value) { *value = Self<Orvel::ConfigurableJoint>(self).m_SlerpDrive; }
// Stored in a field of its own, so writing it passes nothing to the X and YZ drives, and their
// settings are still there after a change of mode.
void ConfigurableJoint_CUSTOM_INTERNAL_set_slerpDrive(MonoObject* self, const JointDrive& value) { Self<Orvel::ConfigurableJoint>(self).SetSlerpDrive(value); }
int ConfigurableJoint_Get_Custom_PropProjectionMode(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_ProjectionMode; }
// An integer mode, not the flag of the character joint: a nonzero test would lose the difference
// between modes, so the number goes on whole.
void ConfigurableJoint_Set_Custom_PropProjectionMode(MonoObject* self, int value) { Self<Orvel::ConfigurableJoint>(self).SetProjectionMode(value); }
float ConfigurableJoint_Get_Custom_PropProjectionDistance(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_ProjectionDistance; }
void ConfigurableJoint_Set_Custom_PropProjectionDistance(MonoObject* self, float value) { Self<Orvel::ConfigurableJoint>(self).SetProjectionDistance(value); }
float ConfigurableJoint_Get_Custom_PropProjectionAngle(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_ProjectionAngle; }
void ConfigurableJoint_Set_Custom_PropProjectionAngle(MonoObject* self, float value) { Self<Orvel::ConfigurableJoint>(self).SetProjectionAngle(value); }
bool ConfigurableJoint_Get_Custom_PropConfiguredInWorldSpace(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_ConfiguredInWorldSpace; }
// Only the flag is passed. The axes already set are not converted here between the two spaces.
void ConfigurableJoint_Set_Custom_PropConfiguredInWorldSpace(MonoObject* self, unsigned char value) { Self<Orvel::ConfigurableJoint>(self).SetConfiguredInWorldSpace(value != 0); }
bool ConfigurableJoint_Get_Custom_PropSwapBodies(MonoObject* self) { return Self<Orvel::ConfigurableJoint>(self).m_SwapBodies; }
void ConfigurableJoint_Set_Custom_PropSwapBodies(MonoObject* self, unsigned char value) { Self<Orvel::ConfigurableJoint>(self).SetSwapBodies(value != 0); }
}

// One group holds the functions of all the joint classes above, and its name is part of the three
// array symbols used below. A function for a new joint property also needs an entry in the table
// file, or scripts cannot reach it.
#define ORVEL_ICALL_GROUP Joint
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Physics/JointBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

// Called third by ExportDynamicsBindings, after the rigidbody group. The name list of the whole
// dynamics group follows the same order, so moving this call means moving its part of that list
// too.
void RegisterJointBindings()
{
    // Names and functions are parallel arrays built from the same table, so entry i of one belongs
    // to entry i of the other, and the count covers both.
    RegisterInternalCallTable(s_Joint_IcallNames, s_Joint_IcallFuncs, kJoint_IcallCount);
}
