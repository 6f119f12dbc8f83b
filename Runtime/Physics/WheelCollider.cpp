/*
 * Ties a wheel component to one slot of a PhysX no-drive vehicle owned by the nearest Rigidbody at
 * or above it. Creation finds the body, then takes over a disabled slot or rebuilds the vehicle
 * with one slot more; from then on m_WheelIndex and m_AttachedRigidbody name the slot. Setters
 * store a field and, while the slot is live, push it in world lengths; queries read the slot back.
 * Wheels of one body share its vehicle and mass, so moving one recomputes the sprung masses of all
 * enabled slots. Cleanup disables the slot and frees the vehicle once no enabled slot is left.
 */
#include "Runtime/Physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "Platform/PhysX/PxVehicle.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsVehicles.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

using namespace physx;

namespace
{
const TransferMetaFlags kWheelSettingFlags = (TransferMetaFlags)0x800;
const TransferMetaFlags kWheelEnabledFlags = (TransferMetaFlags)0x101;
// Floor for the radius and the suspension distance after scaling, so a scale of 0 still leaves a
// positive length and, with it, a positive moment of inertia.
const float kWheelMinLength = 0.00001f;
const float kWheelMinMass = 0.00001f;
const float kWheelMinDampingRate = 0.001f;
const float kWheelMinSprungMass = 0.00001f;
const PxU32 kWheelMaxSlots = PX_MAX_NB_WHEELS;
// Bits of the change mask that TransformChanged receives. They can be combined, as SetCenter does
// with position and rotation.
const int kWheelMaskPosition = 1, kWheelMaskRotation = 2, kWheelMaskScale = 8, kWheelMaskParent = 32;
const char* const kWheelNeedsRigidbody = "WheelCollider requires an attached Rigidbody to function.";
const char* const kWheelNoActor = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
// The 20 is written out in the text, while the check in AddWheelToRecreatedVehicle uses
// PX_MAX_NB_WHEELS; the two have to be kept equal by hand.
const char* const kWheelTooMany = "Could not create wheel collider.  Maximum number of wheels per actor is 20.";
const char* const kWheelBadSubsteps = "Invalid configuration of vehicle substeps.";
// Suspension travel in the frame of the body, straight down. It is stored in the slot on creation,
// and later code reads it back from there, not from this constant.
const PxVec3 kWheelTravelDirection(0.0f, -1.0f, 0.0f);

/// Differs when any field differs; a NaN always counts as different.
bool WheelFloatDiffers(float a, float b)
{
    // 0 and -0 compare equal, so a setter does not replace one by the other.
    return !(a == b);
}

bool WheelVectorDiffers(const Vector3f& a, const Vector3f& b)
{
    return WheelFloatDiffers(a.x, b.x) || WheelFloatDiffers(a.y, b.y) || WheelFloatDiffers(a.z, b.z);
}

bool WheelSpringDiffers(const JointSpring& a, const JointSpring& b)
{
    return WheelFloatDiffers(a.spring, b.spring) || WheelFloatDiffers(a.damper, b.damper) ||
           WheelFloatDiffers(a.targetPosition, b.targetPosition);
}

bool WheelCurveDiffers(const WheelFrictionCurve& a, const WheelFrictionCurve& b)
{
    return WheelFloatDiffers(a.m_ExtremumSlip, b.m_ExtremumSlip) || WheelFloatDiffers(a.m_ExtremumValue, b.m_ExtremumValue) ||
           WheelFloatDiffers(a.m_AsymptoteSlip, b.m_AsymptoteSlip) ||
           WheelFloatDiffers(a.m_AsymptoteValue, b.m_AsymptoteValue) || WheelFloatDiffers(a.m_Stiffness, b.m_Stiffness);
}

void WheelWarning(const char* text, int instanceID)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
}

// Looks at this one object only; walking up the parents is left to the callers.
Rigidbody* WheelOwnBody(const Orvel::GameObject& go)
{
    return static_cast<Rigidbody*>(go.QueryComponentExactTypeImplementation(ClassTraits_Rigidbody::kClassID));
}

void OnWheelLayerChanged(void* receiver, int, MessageData&)
{
    static_cast<WheelCollider*>(receiver)->UpdateWheelLayer();
}

void OnWheelForceRecreate(void* receiver, int, MessageData&)
{
    static_cast<WheelCollider*>(receiver)->CreateWheelIfNeeded();
}

// The integer in the message is the change mask, which is why InitializeClass registers this
// handler with MessageData::kInt.
void OnWheelTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<WheelCollider*>(receiver)->TransformChanged(data.GetInt());
}
} // namespace

// An index of -1 means that no slot is held. The numbers here are repeated in Reset and
// SmartReset, so a new default has to be entered in all three.
WheelCollider::WheelCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Radius(0.5f), m_SuspensionDistance(0.3f), m_ForceAppPointDistance(0.0f),
      m_Mass(20.0f), m_WheelDampingRate(0.25f), m_AttachedRigidbody(nullptr), m_WheelIndex(-1)
{
    m_SuspensionSpring.spring = 35000.0f;
    m_SuspensionSpring.damper = 4500.0f;
    m_SuspensionSpring.targetPosition = 0.5f;
    m_ForwardFriction.SetToDefault(0);
    m_SidewaysFriction.SetToDefault(1);
}

// Does not give the slot back. Deactivate and MainThreadCleanup do that, and one of them has to
// run first, because the vehicle keeps a raw pointer to this object as the slot's user data.
WheelCollider::~WheelCollider()
{
}

void WheelCollider::InitializeClass()
{
    const int classID = ClassTraits_WheelCollider::kClassID;
    Orvel::GameObject::RegisterMessageHandler(classID, kLayerChanged, &OnWheelLayerChanged, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kForceRecreateCollider, &OnWheelForceRecreate, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformChanged, &OnWheelTransformChanged, MessageData::kInt);
}

// Writes the fields directly and leaves a live slot as it is. SmartReset sets the same values
// through the setters, so there the vehicle follows.
void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Radius = 0.5f;
    m_SuspensionSpring.spring = 35000.0f;
    m_SuspensionSpring.damper = 4500.0f;
    m_SuspensionSpring.targetPosition = 0.5f;
    m_SuspensionDistance = 0.3f;
    m_ForceAppPointDistance = 0.0f;
    m_Mass = 20.0f;
    m_WheelDampingRate = 0.25f;
    m_ForwardFriction.SetToDefault(0);
    m_SidewaysFriction.SetToDefault(1);
}

void WheelCollider::SmartReset()
{
    Super::SmartReset();
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    SetRadius(0.5f);
    JointSpring spring;
    spring.spring = 35000.0f;
    spring.damper = 4500.0f;
    spring.targetPosition = 0.5f;
    SetSuspensionSpring(spring);
    SetSuspensionDistance(0.3f);
    SetForceAppPointDistance(0.0f);
    SetMass(20.0f);
    SetWheelDampingRate(0.25f);
    WheelFrictionCurve forward, sideways;
    forward.SetToDefault(0);
    sideways.SetToDefault(1);
    SetForwardFriction(forward);
    SetSidewaysFriction(sideways);
}

void WheelCollider::CheckConsistency()
{
    Super::CheckConsistency();
    // Limits the target to 0..1, the share of the travel that lies below the rest position. A NaN
    // becomes 0, because std::max returns its first argument when the comparison fails.
    m_SuspensionSpring.targetPosition = std::min(1.0f, std::max(0.0f, m_SuspensionSpring.targetPosition));
}

void WheelCollider::MainThreadCleanup()
{
    // The slot goes first, while the fields that lead to the vehicle are still intact.
    Cleanup();
    Super::MainThreadCleanup();
}

// ---- world lengths -----------------------------------------------------------------

float WheelCollider::WorldScaleY() const
{
    // The y scale alone drives the radius, the suspension distance and the force point distance. x
    // and z scale still move the centre, through TransformPoint.
    return GetGameObject().GetComponentTransform().GetWorldScaleLossy().y;
}

float WheelCollider::GetGlobalRadius() const
{
    // The sign of a mirrored scale is dropped: radius 0.5 at scale -2 gives 1. A NaN product ends
    // at the floor, since the floor is the first argument of std::max.
    return std::max(kWheelMinLength, std::fabs(m_Radius * WorldScaleY()));
}

float WheelCollider::GetGlobalSuspensionDistance() const
{
    return std::max(kWheelMinLength, std::fabs(m_SuspensionDistance * WorldScaleY()));
}

float WheelCollider::GetGlobalForceAppPointDistance() const
{
    // Has no floor, unlike the two lengths above: 0 is a normal value and puts the force point a
    // full radius below the wheel centre.
    return m_ForceAppPointDistance * std::fabs(WorldScaleY());
}

Vector3f WheelCollider::GetGlobalCenter() const
{
    return GetGameObject().GetComponentTransform().TransformPoint(m_Center);
}

// ---- liveness ----------------------------------------------------------------------

bool WheelCollider::IsLive() const
{
    // The condition for touching the slot. The setters, drive inputs and queries test it first,
    // and WakeVehicle and the Push methods dereference the body and the vehicle without a test of
    // their own, so they may be called only after it holds.
    return m_WheelIndex != -1 && m_AttachedRigidbody != nullptr && m_AttachedRigidbody->m_Actor != nullptr &&
           m_AttachedRigidbody->m_Vehicle != nullptr;
}

bool WheelCollider::IsActiveAndEnabled() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled();
}

void WheelCollider::WakeVehicle() const
{
    if (PxRigidDynamic* actor = m_AttachedRigidbody->m_Vehicle->getRigidDynamicActor())
        actor->wakeUp();
}

// Needs no slot of this wheel, just an attached body, and returns null when the body has no
// vehicle.
PxVehicleNoDrive* WheelCollider::GetVehicleNoDrive() const
{
    return m_AttachedRigidbody != nullptr ? m_AttachedRigidbody->m_Vehicle : nullptr;
}

// ---- pushes to the slot ------------------------------------------------------------

void WheelCollider::PushSuspensionTravel()
{
    PxVehicleWheelsSimData& sim = m_AttachedRigidbody->m_Vehicle->mWheelsSimData;
    PxVehicleSuspensionData suspension = sim.getSuspensionData((PxU32)m_WheelIndex);
    // The target splits the travel around the rest position. With t = 0.25 and d = 0.4 the wheel
    // can rise 0.3 and drop 0.1; the two parts add up to d.
    const float t = m_SuspensionSpring.targetPosition;
    const float d = GetGlobalSuspensionDistance();
    suspension.mMaxCompression = (1.0f - t) * d;
    suspension.mMaxDroop = t * d;
    sim.setSuspensionData((PxU32)m_WheelIndex, suspension);
}

void WheelCollider::PushForcePoints()
{
    PxVehicleWheelsSimData& sim = m_AttachedRigidbody->m_Vehicle->mWheelsSimData;
    const PxU32 slot = (PxU32)m_WheelIndex;
    // Starts from the centre offset stored in the slot, so that has to be current. Going down by
    // the radius reaches the bottom of the tire, and the force point distance comes back up from
    // there: radius 0.5 and distance 0.2 give a point 0.3 below the centre.
    const PxVec3 point = sim.getWheelCentreOffset(slot) +
                         sim.getSuspTravelDirection(slot) * (GetGlobalRadius() - GetGlobalForceAppPointDistance());
    sim.setTireForceAppPointOffset(slot, point);
    sim.setSuspForceAppPointOffset(slot, point);
}

void WheelCollider::PushWheelRadiusAndInertia()
{
    PxVehicleWheelsSimData& sim = m_AttachedRigidbody->m_Vehicle->mWheelsSimData;
    PxVehicleWheelData wheel = sim.getWheelData((PxU32)m_WheelIndex);
    const float r = GetGlobalRadius();
    // Changes a copy of the slot's data and writes it back, which keeps the mass, damping and
    // limits already stored there.
    wheel.mRadius = r;
    // Moment of inertia of a solid cylinder, m·r²/2: mass 20 and radius 0.5 give 2.5. It depends
    // on both values, so SetMass has to recompute it as well.
    wheel.mMOI = 0.5f * wheel.mMass * r * r;
    sim.setWheelData((PxU32)m_WheelIndex, wheel);
}

// ---- setters -------------------------------------------------------------------------

void WheelCollider::SetCenter(const Vector3f& center)
{
    // The comparison guards the store only. The push below runs for an unchanged value too, and
    // AwakeFromLoad relies on that when it passes each field to its own setter; the other setters
    // work the same way.
    if (WheelVectorDiffers(center, m_Center))
        m_Center = center;
    if (!IsLive())
        return;
    // Goes the way of a moved transform, since a new centre shifts the offsets and so the sprung
    // masses of the whole vehicle. Without the scale bit the radius and travel are not pushed
    // again.
    TransformChanged(kWheelMaskPosition | kWheelMaskRotation);
    WakeVehicle();
}

void WheelCollider::SetRadius(float radius)
{
    if (WheelFloatDiffers(radius, m_Radius))
        m_Radius = radius;
    if (!IsLive())
        return;
    // The force point lies a radius below the wheel centre, so it moves with the radius, while the
    // centre itself stays.
    PushForcePoints();
    PushWheelRadiusAndInertia();
    WakeVehicle();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    if (WheelSpringDiffers(spring, m_SuspensionSpring))
        m_SuspensionSpring = spring;
    if (!IsLive())
        return;
    // The target position also decides how far the wheel centre rests below m_Center, so the
    // offsets are recomputed and not just the spring values.
    ComputeWheelCentreOfMassOffset();
    PxVehicleWheelsSimData& sim = m_AttachedRigidbody->m_Vehicle->mWheelsSimData;
    PxVehicleSuspensionData suspension = sim.getSuspensionData((PxU32)m_WheelIndex);
    suspension.mSpringStrength = m_SuspensionSpring.spring;
    suspension.mSpringDamperRate = m_SuspensionSpring.damper;
    sim.setSuspensionData((PxU32)m_WheelIndex, suspension);
    // Reads the suspension data afresh, so the strength and damper written just before survive.
    PushSuspensionTravel();
    WakeVehicle();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (WheelFloatDiffers(distance, m_SuspensionDistance))
        m_SuspensionDistance = distance;
    if (!IsLive())
        return;
    ComputeWheelCentreOfMassOffset();
    PushSuspensionTravel();
    WakeVehicle();
}

void WheelCollider::SetForceAppPointDistance(float distance)
{
    if (WheelFloatDiffers(distance, m_ForceAppPointDistance))
        m_ForceAppPointDistance = distance;
    if (!IsLive())
        return;
    PushForcePoints();
    WakeVehicle();
}

void WheelCollider::SetMass(float mass)
{
    // The floor applies when a value is stored: a mass of 0 or below becomes 0.00001, which keeps
    // the moment of inertia above zero.
    if (WheelFloatDiffers(mass, m_Mass))
        m_Mass = mass < kWheelMinMass ? kWheelMinMass : mass;  // a NaN stays
    if (!IsLive())
        return;
    PxVehicleWheelsSimData& sim = m_AttachedRigidbody->m_Vehicle->mWheelsSimData;
    PxVehicleWheelData wheel = sim.getWheelData((PxU32)m_WheelIndex);
    const float r = GetGlobalRadius();
    wheel.mMass = m_Mass;
    wheel.mMOI = 0.5f * m_Mass * r * r;
    sim.setWheelData((PxU32)m_WheelIndex, wheel);
    WakeVehicle();
}

void WheelCollider::SetWheelDampingRate(float rate)
{
    if (WheelFloatDiffers(rate, m_WheelDampingRate))
        m_WheelDampingRate = rate < kWheelMinDampingRate ? kWheelMinDampingRate : rate;  // a NaN stays
    if (!IsLive())
        return;
    PxVehicleWheelsSimData& sim = m_AttachedRigidbody->m_Vehicle->mWheelsSimData;
    PxVehicleWheelData wheel = sim.getWheelData((PxU32)m_WheelIndex);
    wheel.mDampingRate = m_WheelDampingRate;
    sim.setWheelData((PxU32)m_WheelIndex, wheel);
    WakeVehicle();
}

// Nothing is pushed, because the slot's shader data points at the curves inside this object and a
// new curve is seen through that pointer. Waking the body lets it act on a vehicle at rest.
void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (WheelCurveDiffers(curve, m_ForwardFriction))
        m_ForwardFriction = curve;
    if (IsLive())
        WakeVehicle();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (WheelCurveDiffers(curve, m_SidewaysFriction))
        m_SidewaysFriction = curve;
    if (IsLive())
        WakeVehicle();
}

// ---- drive inputs --------------------------------------------------------------------

void WheelCollider::SetMotorTorque(float torque)
{
    // Motor torque, brake torque and steer angle have no field here; they live in the vehicle. A
    // value set while no slot is live is dropped, and the getters then return 0.
    if (!IsLive())
        return;
    m_AttachedRigidbody->m_Vehicle->setDriveTorque((PxU32)m_WheelIndex, torque);
    WakeVehicle();
}

float WheelCollider::GetMotorTorque() const
{
    return IsLive() ? m_AttachedRigidbody->m_Vehicle->getDriveTorque((PxU32)m_WheelIndex) : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (!IsLive())
        return;
    m_AttachedRigidbody->m_Vehicle->setBrakeTorque((PxU32)m_WheelIndex, torque);
    WakeVehicle();
}

float WheelCollider::GetBrakeTorque() const
{
    return IsLive() ? m_AttachedRigidbody->m_Vehicle->getBrakeTorque((PxU32)m_WheelIndex) : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (!IsLive())
        return;
    // A NaN becomes 0 and the rest is limited to one full turn either way, so 400 turns into 360.
    float a = std::isnan(degrees) ? 0.0f : std::min(360.0f, std::max(-360.0f, degrees));
    if (std::fabs(a) < 0.00001f)
        a = 0.0f;
    // Degrees to radians: 90 / 360 * 6.2831855 is about 1.5708. GetSteerAngle undoes this, so
    // callers see degrees both ways.
    m_AttachedRigidbody->m_Vehicle->setSteerAngle((PxU32)m_WheelIndex, a / 360.0f * 6.2831855f);
    WakeVehicle();
}

float WheelCollider::GetSteerAngle() const
{
    if (!IsLive())
        return 0.0f;
    return m_AttachedRigidbody->m_Vehicle->getSteerAngle((PxU32)m_WheelIndex) * 0.5f / 3.1415927f * 360.0f;
}

void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold)
{
    if (!IsLive())
        return;
    // The counts belong to the vehicle and so hold for its other wheels too. A NaN threshold fails
    // the first comparison and is reported; a refused call leaves the earlier setting in place.
    if (speedThreshold > 0.0f && stepsBelowThreshold >= 1 && stepsAboveThreshold >= 1)
        m_AttachedRigidbody->m_Vehicle->mWheelsSimData.setSubStepCount(speedThreshold, (PxU32)stepsBelowThreshold,
                                                                       (PxU32)stepsAboveThreshold);
    else
        ErrorStringObject(kWheelBadSubsteps, GetInstanceID());
}

// ---- queries -------------------------------------------------------------------------

bool WheelCollider::IsGrounded() const
{
    if (!IsLive() || m_AttachedRigidbody->m_VehicleWheelQueryResults == nullptr)
        return false;
    // m_WheelIndex is also the index into the result array, which has one entry for each slot,
    // disabled ones included.
    return !m_AttachedRigidbody->m_VehicleWheelQueryResults[m_WheelIndex].isInAir;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    if (!IsLive() || m_AttachedRigidbody->m_VehicleWheelQueryResults == nullptr)
        return false;
    const PxWheelQueryResult& result = m_AttachedRigidbody->m_VehicleWheelQueryResults[m_WheelIndex];
    // Without a contact shape there is no collider to report, so hit stays as the caller passed
    // it.
    if (result.tireContactShape == nullptr)
        return false;
    hit.point = FromPx(result.tireContactPoint);
    hit.normal = FromPx(result.tireContactNormal);
    hit.forwardDir = FromPx(result.tireLongitudinalDir);
    hit.sidewaysDir = FromPx(result.tireLateralDir);
    hit.force = result.suspSpringForce;
    hit.forwardSlip = result.longitudinalSlip;
    hit.sidewaysSlip = result.lateralSlip;
    // The shape's user data is taken to be its Collider, so whoever creates shapes has to store
    // that pointer there.
    hit.collider = static_cast<Collider*>(result.tireContactShape->userData);
    return true;
}

void WheelCollider::GetLocalPose(Vector3f& position, Quaternionf& rotation) const
{
    // Both outputs keep their old values when there is nothing to read.
    if (!IsLive() || m_AttachedRigidbody->m_VehicleWheelQueryResults == nullptr)
        return;
    const PxVehicleWheelsSimData& sim = m_AttachedRigidbody->m_Vehicle->mWheelsSimData;
    const PxWheelQueryResult& result = m_AttachedRigidbody->m_VehicleWheelQueryResults[m_WheelIndex];
    const PxU32 slot = (PxU32)m_WheelIndex;
    // The stored offset is relative to the centre of mass, so adding that gives a position in the
    // body's frame. Jounce is compression along the travel direction; subtracting it with travel
    // (0, -1, 0) and a jounce of 0.1 raises the wheel by 0.1.
    position = FromPx(sim.getWheelCentreOffset(slot) - sim.getSuspTravelDirection(slot) * result.suspJounce) +
               m_AttachedRigidbody->GetCenterOfMass();
    // A quaternion holds the sine and cosine of half the angle, hence the factor here and for the
    // spin.
    const float steer = result.steerAngle * 0.5f;
    const float spin = m_AttachedRigidbody->m_Vehicle->mWheelsDynData.getWheelRotationAngle(slot) * 0.5f;
    const Quaternionf steerRotation(0.0f, std::sin(steer), 0.0f, std::cos(steer));
    const Quaternionf spinRotation(std::sin(spin), 0.0f, 0.0f, std::cos(spin));
    // The right factor acts first: the wheel spins about its own x axis, then the spinning wheel
    // is steered about y. Swapped, the axle would not follow the steering.
    rotation = steerRotation * spinRotation;
}

void WheelCollider::GetWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    if (m_AttachedRigidbody == nullptr || !IsLive())
        return;
    Vector3f localPosition;
    Quaternionf localRotation;
    GetLocalPose(localPosition, localRotation);
    const Transform& body = m_AttachedRigidbody->GetGameObject().GetComponentTransform();
    const Quaternionf bodyRotation = body.GetRotation();
    // Rotates and moves but does not scale, since the offsets in the slot are already world
    // lengths.
    position = body.GetPosition() + FromPx(ToPx(bodyRotation).rotate(ToPx(localPosition)));
    rotation = bodyRotation * localRotation;
}

float WheelCollider::GetRpm() const
{
    if (!IsLive())
        return 0.0f;
    const double speed = m_AttachedRigidbody->m_Vehicle->mWheelsDynData.getWheelRotationSpeed((PxU32)m_WheelIndex);
    // Radians per second to turns per minute: 6.2831855 rad/s is one turn a second and gives 60.
    return (float)(speed / 6.2831855 * 60.0);
}

// The share of the body's mass that UpdateVehicleSpringCMOffsetsAndMasses gave this slot, not the
// wheel's own m_Mass.
float WheelCollider::GetSprungMass() const
{
    if (!IsLive())
        return 0.0f;
    return m_AttachedRigidbody->m_Vehicle->mWheelsSimData.getSuspensionData((PxU32)m_WheelIndex).mSprungMass;
}

void WheelCollider::RigidbodyMassDistributionChanged()
{
    if (m_WheelIndex != -1 && m_AttachedRigidbody != nullptr)
        m_AttachedRigidbody->UpdateMassDistribution();
}

void WheelCollider::UpdateWheelLayer()
{
    if (!IsLive())
        return;
    PxVehicleWheelsSimData& sim = m_AttachedRigidbody->m_Vehicle->mWheelsSimData;
    PxFilterData data = sim.getSceneQueryFilterData((PxU32)m_WheelIndex);
    // Replaces the layer word alone; the other words carry the pointer to this wheel and the
    // vehicle index.
    data.word0 = (PxU32)GetGameObject().GetLayer();
    sim.setSceneQueryFilterData((PxU32)m_WheelIndex, data);
}

// Takes the nearest body, starting with the wheel's own object, and skips ignoreRigidbody as if it
// were not there. Unlike FindRigidBodyToWheelTransform it does not ask whether the object is
// active.
Rigidbody* WheelCollider::FindNewAttachedRigidbody(const Rigidbody* ignoreRigidbody) const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    Rigidbody* own = WheelOwnBody(GetGameObject());
    if (own != nullptr && own != ignoreRigidbody)
        return own;
    for (Transform* parent = GetGameObject().GetComponentTransform().GetParent(); parent != nullptr;
         parent = parent->GetParent())
    {
        Rigidbody* body = WheelOwnBody(parent->GetGameObject());
        if (body != nullptr && body != ignoreRigidbody)
            return body;
    }
    return nullptr;
}

// Collects the pose from the wheel up to the body. If no active body is found, the walk ends below
// the root, whose own local pose is not included. Local scales play no part.
physx::PxTransform WheelCollider::FindRigidBodyToWheelTransform(const Rigidbody* ignoreRigidbody) const
{
    physx::PxTransform result(physx::PxVec3(0.0f, 0.0f, 0.0f), physx::PxQuat());
    if (GetGameObjectPtr() == nullptr)
        return result;
    const Rigidbody* own = WheelOwnBody(GetGameObject());
    if (own != nullptr && own != ignoreRigidbody && GetGameObject().IsActive())
        return result;
    // Each transform with a parent adds its local pose on top of what lies
    // below it, up to the first parent that carries an active body.
    for (const Transform* current = &GetGameObject().GetComponentTransform(); current->GetParent() != nullptr;
         current = current->GetParent())
    {
        const physx::PxQuat local = ToPx(current->GetLocalRotation());
        result.q = local * result.q;
        // Rotates what has been gathered so far into the parent's frame, then adds this step. An
        // unrotated wheel at (1, 0, 0) under an unrotated arm at (0, 0, 2) ends at (1, 0, 2).
        result.p = local.rotate(result.p) + ToPx(current->GetLocalPosition());
        const Orvel::GameObject& parent = current->GetParent()->GetGameObject();
        const Rigidbody* body = WheelOwnBody(parent);
        if (body != nullptr && body != ignoreRigidbody && parent.IsActive())
            break;
    }
    return result;
}

// ---- creation and removal -----------------------------------------------------------

void WheelCollider::Create(const Rigidbody* ignoreRigidbody)
{
    // A held slot is given up before the search, so a wheel that finds no body ends without a
    // slot, not with its old one.
    if (m_WheelIndex != -1)
        Cleanup();
    if (FindNewAttachedRigidbody(ignoreRigidbody) == nullptr)
    {
        WheelWarning(kWheelNeedsRigidbody, GetInstanceID());
        return;
    }
    FinalizeCreate(ignoreRigidbody);
}

void WheelCollider::CreatePhysXObjIfNeeded()
{
    CreateWheelIfNeeded();
}

// Can be called repeatedly: a wheel that holds a slot keeps it. Returns -1 when the wheel is
// inactive or creation failed.
int WheelCollider::CreateWheelIfNeeded()
{
    if (m_WheelIndex == -1 && IsActiveAndEnabled())
        Create(nullptr);
    return m_WheelIndex;
}

void WheelCollider::RecreateCollider(const Rigidbody* ignoreRigidbody)
{
    if (IsActiveAndEnabled())
        Create(ignoreRigidbody);
}

void WheelCollider::FinalizeCreate(const Rigidbody* ignoreRigidbody)
{
    Rigidbody* body = FindNewAttachedRigidbody(ignoreRigidbody);
    if (body == nullptr)
        return;
    // Comes before m_Actor is read, as both ways of adding a wheel need the actor.
    body->Create(true);
    // Set before the check on the actor. If that fails, m_WheelIndex is still -1, so IsLive stays
    // false and the setters do no more than store.
    m_AttachedRigidbody = body;
    if (body->m_Actor == nullptr)
    {
        ErrorStringObject(kWheelNoActor, GetInstanceID());
        return;
    }
    if (PxVehicleNoDrive* vehicle = body->m_Vehicle)
    {
        const PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
        // Reusing a slot that Cleanup disabled avoids a rebuild and leaves the indices of the
        // other wheels alone. With slots 0 to 3 and slot 2 disabled, the new wheel gets 2.
        for (PxU32 slot = 0; slot < sim.mNbActiveWheels; ++slot)
        {
            if (!sim.getIsWheelDisabled(slot))
                continue;
            AddWheelToExistingVehicle(*body, *vehicle, slot);
            InvalidateVehicle((unsigned)body->m_VehicleIndex);
            return;
        }
    }
    AddWheelToRecreatedVehicle(*body);
}

// Swaps the vehicle for one with n + 1 slots, as a slot cannot be added to an existing one. Old
// wheels keep their index and this one takes slot n. The old vehicle has to stay alive to the end,
// because its settings and wheel motion are copied from it in several steps.
void WheelCollider::AddWheelToRecreatedVehicle(Rigidbody& body)
{
    PxVehicleNoDrive* old = body.m_Vehicle;
    // Kept because body.m_VehicleIndex is overwritten below, while RemoveVehicle still needs the
    // old index.
    const int32_t oldIndex = body.m_VehicleIndex;
    const PxU32 n = old != nullptr ? old->mWheelsSimData.mNbActiveWheels : 0;
    // Checked before anything is allocated or changed, so a refused wheel leaves the vehicle as it
    // was.
    if (old != nullptr && n == kWheelMaxSlots)
    {
        ErrorStringObject(kWheelTooMany, GetInstanceID());
        return;
    }

    PxVehicleNoDrive* made = PxVehicleNoDrive::allocate(n + 1);
    PxWheelQueryResult* results = new PxWheelQueryResult[n + 1];
    for (PxU32 i = 0; i < n && body.m_VehicleWheelQueryResults != nullptr; ++i)
        results[i] = body.m_VehicleWheelQueryResults[i];
    // Not tied to old: after its last wheel has gone, a body can hold a result array without a
    // vehicle.
    delete[] body.m_VehicleWheelQueryResults;
    // The body has to point to the new vehicle before AddWheelToExistingVehicle runs, since the
    // offset computation reaches the vehicle through the body.
    body.m_Vehicle = made;
    body.m_VehicleWheelQueryResults = results;
    body.m_VehicleIndex = (int32_t)AddVehicle(made, n + 1, results);
    m_WheelIndex = (int32_t)n;

    PxVehicleWheelsSimData* sim = PxVehicleWheelsSimData::allocate(n + 1);
    sim->setMinLongSlipDenominator(4.0f);
    if (old != nullptr)
        sim->setTireLoadFilterData(old->mWheelsSimData.getTireLoadFilterData());
    // The new vehicle gets its description at set-up; the slots are filled on it
    // directly, as the engine reads them from there.
    made->setup(GetDynamicsSDK(), body.m_Actor, *sim);
    sim->free();
    PxVehicleWheelsSimData& slots = made->mWheelsSimData;
    for (PxU32 i = 0; i < n; ++i)
    {
        slots.copy(old->mWheelsSimData, i, i);
        if (old->mWheelsSimData.getIsWheelDisabled(i))
            slots.disableWheel(i);
        made->mWheelsDynData.setUserData(i, old->mWheelsDynData.getUserData(i));
        PxFilterData data = old->mWheelsSimData.getSceneQueryFilterData(i);
        // The upper half of word2 holds the vehicle index plus 1, and the new vehicle has its own
        // index. The lower half is kept.
        data.word2 = (data.word2 & 0xFFFFu) | ((PxU32)(body.m_VehicleIndex + 1) << 16);
        slots.setSceneQueryFilterData(i, data);
    }
    AddWheelToExistingVehicle(body, *made, n);
    made->setToRestState();
    for (PxU32 i = 0; i < n; ++i)
    {
        // Comes after setToRestState, which clears the wheel motion; copied earlier, the speeds
        // and angles would be lost and rolling wheels would stop whenever one is added.
        made->mWheelsDynData.setWheelRotationSpeed(i, old->mWheelsDynData.getWheelRotationSpeed(i));
        made->mWheelsDynData.setWheelRotationAngle(i, old->mWheelsDynData.getWheelRotationAngle(i));
        made->mWheelsDynData.setTireForceShaderData(i, old->mWheelsDynData.getTireForceShaderData(i));
    }
    made->mWheelsDynData.setTireForceShaderData(n, &m_ForwardFriction);
    // Set once for the vehicle and called for each wheel with that slot's shader data.
    made->mWheelsDynData.setTireForceShaderFunction(&VehicleComputeTireForce);
    if (old != nullptr)
    {
        RemoveVehicle(old, (unsigned)oldIndex);
        old->free();
    }
}

void WheelCollider::AddWheelToExistingVehicle(Rigidbody& body, PxVehicleNoDrive& vehicle, unsigned slot)
{
    PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    sim.enableWheel(slot);
    // Five sub-steps below a speed of 5 and one above it, for the vehicle as a whole.
    sim.setSubStepCount(5.0f, 5, 1);
    // Both members are set this early because ComputeWheelCentreOfMassOffset, called below,
    // returns without doing anything while either is missing.
    m_WheelIndex = (int32_t)slot;
    m_AttachedRigidbody = &body;

    const float t = m_SuspensionSpring.targetPosition;
    const float d = GetGlobalSuspensionDistance();
    const float r = GetGlobalRadius();
    PxVehicleSuspensionData suspension;
    suspension.mSpringStrength = m_SuspensionSpring.spring;
    suspension.mSpringDamperRate = m_SuspensionSpring.damper;
    suspension.mMaxCompression = (1.0f - t) * d;
    suspension.mMaxDroop = t * d;
    // Stands in until UpdateVehicleSpringCMOffsetsAndMasses, further down, divides the mass among
    // the slots.
    suspension.mSprungMass = body.GetMass();
    sim.setSuspensionData(slot, suspension);

    PxVehicleWheelData wheel;
    wheel.mRadius = r;
    wheel.mWidth = 0.1f;
    wheel.mMass = std::max(kWheelMinMass, m_Mass);
    wheel.mMOI = 0.5f * wheel.mMass * r * r;
    wheel.mDampingRate = 0.25f;
    wheel.mMaxBrakeTorque = 1500.0f;
    wheel.mMaxHandBrakeTorque = 0.0f;
    wheel.mMaxSteer = 0.0f;
    wheel.mToeAngle = 0.0f;
    sim.setWheelData(slot, wheel);
    sim.setTireData(slot, PxVehicleTireData());
    // Has to come before the offsets are computed, as they are measured along the direction stored
    // in the slot.
    sim.setSuspTravelDirection(slot, kWheelTravelDirection);
    ComputeWheelCentreOfMassOffset();
    // Lets the mass update find this wheel again from its slot; Cleanup sets it back to null.
    vehicle.mWheelsDynData.setUserData(slot, this);
    // -1 says that the wheel has no shape on the actor whose pose PhysX should update.
    sim.setWheelShapeMapping(slot, -1);
    uint32_t low, high;
    SelfPointerToWords(low, high);
    // Words in order: layer, low half of this pointer, vehicle index plus 1 in the upper 16 bits,
    // high half of the pointer. Index 3 is stored as 4 << 16. Thanks to the added 1, index 0
    // differs from the zero that Cleanup's empty filter data leaves there.
    sim.setSceneQueryFilterData(slot, PxFilterData((PxU32)GetGameObject().GetLayer(), low,
                                                   (PxU32)(body.m_VehicleIndex + 1) << 16, high));
    UpdateVehicleSpringCMOffsetsAndMasses(&body, &vehicle, body.GetMass());
    // The tire force function reads two curves from this pointer, forward first and sideways
    // second. m_SidewaysFriction therefore has to be declared directly after m_ForwardFriction,
    // with the same type, and the object must not move while it holds the slot.
    vehicle.mWheelsDynData.setTireForceShaderData(slot, &m_ForwardFriction);
}

void WheelCollider::ComputeWheelCentreOfMassOffset()
{
    if (m_AttachedRigidbody == nullptr || m_AttachedRigidbody->m_Vehicle == nullptr || m_WheelIndex == -1)
        return;
    const Transform& body = m_AttachedRigidbody->GetGameObject().GetComponentTransform();
    const PxQuat bodyRotation = ToPx(body.GetRotation());
    const PxVec3 com = ToPx(body.GetPosition()) + bodyRotation.rotate(ToPx(m_AttachedRigidbody->GetCenterOfMass()));
    const PxVec3 top = ToPx(GetGlobalCenter());
    // Brings the suspension's top point into the body's frame, measured from the centre of mass.
    const PxVec3 offset = bodyRotation.rotateInv(top - com);
    PxVehicleWheelsSimData& sim = m_AttachedRigidbody->m_Vehicle->mWheelsSimData;
    const PxU32 slot = (PxU32)m_WheelIndex;
    const PxVec3 travel = sim.getSuspTravelDirection(slot);
    const float t = m_SuspensionSpring.targetPosition;
    // m_Center is where the wheel sits when fully compressed; at rest it hangs lower by the
    // compression part of the travel. With t = 0.5, a distance of 0.3 and an offset of (0.8, 0,
    // 1.2) the centre is (0.8, -0.15, 1.2). Radius 0.5 and force point distance 0 then put the
    // force point at y = -0.65.
    const PxVec3 centre = offset + travel * ((1.0f - t) * GetGlobalSuspensionDistance());
    const PxVec3 forcePoint = centre + travel * (GetGlobalRadius() - GetGlobalForceAppPointDistance());
    sim.setWheelCentreOffset(slot, centre);
    sim.setTireForceAppPointOffset(slot, forcePoint);
    sim.setSuspForceAppPointOffset(slot, forcePoint);
}

// Spreads the body's mass over the enabled slots. It has to run after a wheel is added or moved,
// since one wheel's place changes the share of the others.
void WheelCollider::UpdateVehicleSpringCMOffsetsAndMasses(Rigidbody*, PxVehicleNoDrive* vehicle, float mass)
{
    if (vehicle == nullptr)
        return;
    PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
    PxVec3 coordinates[PX_MAX_NB_WHEELS];
    PxU32 slots[PX_MAX_NB_WHEELS];
    PxU32 k = 0;
    for (PxU32 slot = 0; slot < sim.mNbActiveWheels && k < PX_MAX_NB_WHEELS; ++slot)
    {
        if (sim.getIsWheelDisabled(slot))
            continue;
        if (WheelCollider* wheel = static_cast<WheelCollider*>(vehicle->mWheelsDynData.getUserData(slot)))
            wheel->ComputeWheelCentreOfMassOffset();
        coordinates[k] = sim.getWheelCentreOffset(slot);
        // Maps the packed index k back to the slot, because disabled slots leave gaps: with slot 1
        // of 3 disabled, k = 1 is slot 2.
        slots[k] = slot;
        ++k;
    }
    if (k == 0)
        return;
    float sprung[PX_MAX_NB_WHEELS];
    // The offsets are already relative to the centre of mass, so that is passed as the origin. The
    // 1 names y as the axis of gravity.
    PxVehicleComputeSprungMasses(k, coordinates, PxVec3(0.0f, 0.0f, 0.0f), mass, 1, sprung);
    bool negative = false;
    for (PxU32 i = 0; i < k; ++i)
        negative = negative || sprung[i] < 0.0f;
    // A centre of mass outside the wheels' footprint can ask for a negative share. Then all wheels
    // get the same: 1200 on 4 wheels gives 300 each.
    if (negative)
        for (PxU32 i = 0; i < k; ++i)
            sprung[i] = mass / (float)k;
    for (PxU32 i = 0; i < k; ++i)
    {
        PxVehicleSuspensionData suspension = sim.getSuspensionData(slots[i]);
        // The floor also replaces a NaN share, being the first argument of std::max.
        suspension.mSprungMass = std::max(kWheelMinSprungMass, sprung[i]);
        sim.setSuspensionData(slots[i], suspension);
    }
}

void WheelCollider::Cleanup()
{
    if (m_WheelIndex != -1 && m_AttachedRigidbody != nullptr && m_AttachedRigidbody->m_Vehicle != nullptr)
    {
        PxVehicleNoDrive* vehicle = m_AttachedRigidbody->m_Vehicle;
        PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
        const PxU32 slot = (PxU32)m_WheelIndex;
        // Without this the next mass update would call into a wheel that has left the vehicle.
        vehicle->mWheelsDynData.setUserData(slot, nullptr);
        // Disabled, not removed: the remaining wheels keep their indices and FinalizeCreate can
        // hand the slot out again.
        sim.disableWheel(slot);
        sim.setSceneQueryFilterData(slot, PxFilterData());
        bool allDisabled = true;
        for (PxU32 i = 0; i < sim.mNbActiveWheels; ++i)
            allDisabled = allDisabled && sim.getIsWheelDisabled(i);
        if (allDisabled)
        {
            RemoveVehicle(vehicle, (unsigned)m_AttachedRigidbody->m_VehicleIndex);
            vehicle->free();
            m_AttachedRigidbody->m_VehicleIndex = -1;
            m_AttachedRigidbody->m_Vehicle = nullptr;
        }
    }
    // Cleared even when the vehicle was already gone, so a second call does nothing.
    m_WheelIndex = -1;
    m_AttachedRigidbody = nullptr;
}

void WheelCollider::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

// ---- transform changes and loading ---------------------------------------------------

void WheelCollider::TransformChanged(int changeMask)
{
    if ((changeMask & kWheelMaskParent) != 0)
    {
        // Also true when the wheel has left its body and finds no other; Create then gives the
        // slot up and warns. With a new body, the offsets and masses are computed afresh.
        if (FindNewAttachedRigidbody(nullptr) != m_AttachedRigidbody && IsActiveAndEnabled())
            Create(nullptr);
        return;
    }
    if (m_AttachedRigidbody == nullptr || m_WheelIndex == -1 || m_AttachedRigidbody->m_Vehicle == nullptr)
        return;
    ComputeWheelCentreOfMassOffset();
    UpdateVehicleSpringCMOffsetsAndMasses(m_AttachedRigidbody, m_AttachedRigidbody->m_Vehicle,
                                          m_AttachedRigidbody->GetMass());
    // Scale changes lengths as well as places. The force points need no extra push, as the offset
    // computation above has already set them with the new radius.
    if ((changeMask & kWheelMaskScale) != 0)
    {
        PushWheelRadiusAndInertia();
        PushSuspensionTravel();
    }
    if (PxRigidDynamic* actor = m_AttachedRigidbody->m_Actor)
        if (actor->getScene() != nullptr && (actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
            actor->wakeUp();
}

void WheelCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loading writes the fields without the setters, so a wheel that already holds a slot passes
    // each value to its setter to bring the slot up to date. Without a slot there is nothing to
    // update, and creation will read the fields.
    if (m_WheelIndex != -1)
    {
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionSpring(m_SuspensionSpring);
        SetSuspensionDistance(m_SuspensionDistance);
        SetForceAppPointDistance(m_ForceAppPointDistance);
        SetMass(m_Mass);
        SetWheelDampingRate(m_WheelDampingRate);
        SetForwardFriction(m_ForwardFriction);
        SetSidewaysFriction(m_SidewaysFriction);
    }
    Super::AwakeFromLoad(mode);
}

template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // The collider base's material and trigger are not part of a wheel.
    Orvel::Component::Transfer(transfer);
    // None of the fields below refers to another object, so a pass that remaps references is
    // finished after the component base.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", kWheelSettingFlags);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", kWheelSettingFlags);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", kWheelSettingFlags);
    transfer.Transfer(m_ForceAppPointDistance, "m_ForceAppPointDistance", kWheelSettingFlags);
    transfer.Transfer(m_Mass, "m_Mass", kWheelSettingFlags);
    transfer.Transfer(m_WheelDampingRate, "m_WheelDampingRate", kWheelSettingFlags);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(m_Enabled, "m_Enabled", kWheelEnabledFlags);
    transfer.Align();
}

IMPLEMENT_OBJECT_CLASS(WheelCollider, WheelCollider)
IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)
