// Vehicles: wheel descriptions and state, the friction table, and the two
// batch steps, which run our vehicle model on Bullet (README.md, "Vehicles")
// and which the fake back end records.
#include "Platform/PhysX/PxVehicle.h"
#include "Platform/PhysX/PhysXInternal.h"
#include "Platform/PhysX/Fake/PhysXFake.h"

#include <string>

namespace physx
{
using namespace internal;

// ---- wheels ------------------------------------------------------------------------

namespace
{
// Wraps the member test in a free function so that PX_VEHICLE_WHEEL_FIELD can call its finiteTest
// argument the same way for vectors as for the larger descriptions.
bool VehicleVecIsFinite(const PxVec3& v)
{
    return v.isFinite();
}

// These values feed the ray length, the jounce and the spring force, so one NaN or infinity would
// spread to the actor. The setter runs this test on the way in, and VehicleWheelIsFinite runs it
// again before a ray is cast or a wheel is moved.
bool SuspensionIsFinite(const PxVehicleSuspensionData& d)
{
    return std::isfinite(d.mSpringStrength) && std::isfinite(d.mSpringDamperRate) && std::isfinite(d.mMaxCompression) &&
           std::isfinite(d.mMaxDroop) && std::isfinite(d.mSprungMass) && std::isfinite(d.mCamberAtRest) &&
           std::isfinite(d.mCamberAtMaxCompression) && std::isfinite(d.mCamberAtMaxDroop);
}

bool WheelIsFinite(const PxVehicleWheelData& d)
{
    return std::isfinite(d.mRadius) && std::isfinite(d.mWidth) && std::isfinite(d.mMass) && std::isfinite(d.mMOI) &&
           std::isfinite(d.mDampingRate) && std::isfinite(d.mMaxBrakeTorque) && std::isfinite(d.mMaxHandBrakeTorque) &&
           std::isfinite(d.mMaxSteer) && std::isfinite(d.mToeAngle);
}

bool TireIsFinite(const PxVehicleTireData& d)
{
    bool finite = std::isfinite(d.mLatStiffX) && std::isfinite(d.mLatStiffY) &&
                  std::isfinite(d.mLongitudinalStiffnessPerUnitGravity) && std::isfinite(d.mCamberStiffnessPerUnitGravity);
    // Each point of the graph is a pair, and both halves must be finite.
    for (const auto& point : d.mFrictionVsSlipGraph)
        finite = finite && std::isfinite(point[0]) && std::isfinite(point[1]);
    return finite;
}

// The file and line passed on are those of this helper, the same for each refusal, so the call
// name at the front of the message is what tells the reader which method refused. The message
// lives in a local string, so its pointer is good only during the ReportError call.
void ReportVehicleRefusal(const char* call, const char* what)
{
    std::string message = std::string(call) + ": " + what;
    ReportError(PxErrorCode::eINVALID_PARAMETER, message.c_str(), __FILE__, __LINE__);
}
} // namespace

// Returns a heap object with nbWheels default wheels. The caller owns it and gives it back with
// free().
PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(PxU32 nbWheels)
{
    PxVehicleWheelsSimData* data = new PxVehicleWheelsSimData;
    data->m_Wheels.assign(nbWheels, Wheel());
    data->mNbActiveWheels = nbWheels;
    return data;
}

// Valid only for an object that came from allocate(). The copy held inside a vehicle is a plain
// member and must not be freed this way.
void PxVehicleWheelsSimData::free()
{
    delete this;
}

// The gate in front of the per-wheel accessors below: it reports a bad index under the caller's
// name and returns false, after which a setter changes nothing and a getter answers with a
// default.
bool PxVehicleWheelsSimData::CheckWheel(PxU32 wheel, const char* call) const
{
    if (wheel < getNbWheels())
        return true;
    ReportVehicleRefusal(call, "wheel index out of range");
    return false;
}

// Copies the whole wheel record, so the disabled flag, shape mapping and filter data go along with
// the suspension, wheel and tire. Both indices are checked before anything is written, and the
// source and target may have different wheel counts.
void PxVehicleWheelsSimData::copy(const PxVehicleWheelsSimData& src, PxU32 srcWheel, PxU32 trgWheel)
{
    if (!src.CheckWheel(srcWheel, "PxVehicleWheelsSimData::copy") || !CheckWheel(trgWheel, "PxVehicleWheelsSimData::copy"))
        return;
    m_Wheels[trgWheel] = src.m_Wheels[srcWheel];
}

// Generates one setter and getter pair for a member of Wheel. The setter checks the index first
// and then the value, and keeps the old value if either fails. The getter returns a copy, or a
// default Type after reporting a bad index. #Setter and #Getter turn the method name into text, so
// the reports name the method that was called.
#define PX_VEHICLE_WHEEL_FIELD(Setter, Getter, Type, member, finiteTest)                          \
    void PxVehicleWheelsSimData::Setter(PxU32 wheel, const Type& value)                          \
    {                                                                                            \
        if (!CheckWheel(wheel, "PxVehicleWheelsSimData::" #Setter))                              \
            return;                                                                              \
        if (!finiteTest(value))                                                                  \
        {                                                                                        \
            ReportVehicleRefusal("PxVehicleWheelsSimData::" #Setter, "values must be finite");    \
            return;                                                                              \
        }                                                                                        \
        m_Wheels[wheel].member = value;                                                          \
    }                                                                                            \
    Type PxVehicleWheelsSimData::Getter(PxU32 wheel) const                                       \
    {                                                                                            \
        return CheckWheel(wheel, "PxVehicleWheelsSimData::" #Getter) ? m_Wheels[wheel].member : Type(); \
    }

// The last argument must be a function that accepts the type in the third. A new field with
// floating-point content needs its own test here, since the setter relies on nothing else to keep
// NaN out.
PX_VEHICLE_WHEEL_FIELD(setSuspensionData, getSuspensionData, PxVehicleSuspensionData, suspension, SuspensionIsFinite)
PX_VEHICLE_WHEEL_FIELD(setWheelData, getWheelData, PxVehicleWheelData, wheel, WheelIsFinite)
PX_VEHICLE_WHEEL_FIELD(setTireData, getTireData, PxVehicleTireData, tire, TireIsFinite)
PX_VEHICLE_WHEEL_FIELD(setSuspTravelDirection, getSuspTravelDirection, PxVec3, travelDirection, VehicleVecIsFinite)
PX_VEHICLE_WHEEL_FIELD(setWheelCentreOffset, getWheelCentreOffset, PxVec3, centreOffset, VehicleVecIsFinite)
PX_VEHICLE_WHEEL_FIELD(setSuspForceAppPointOffset, getSuspForceAppPointOffset, PxVec3, suspForcePoint, VehicleVecIsFinite)
PX_VEHICLE_WHEEL_FIELD(setTireForceAppPointOffset, getTireForceAppPointOffset, PxVec3, tireForcePoint, VehicleVecIsFinite)
#undef PX_VEHICLE_WHEEL_FIELD

void PxVehicleWheelsSimData::setWheelShapeMapping(PxU32 wheel, PxI32 shapeIndex)
{
    // Any negative index is stored as -1, the value for "no shape", so -7 reads back as -1. The
    // upper end is not checked here, because the actor's shape count is not known to this class.
    if (CheckWheel(wheel, "PxVehicleWheelsSimData::setWheelShapeMapping"))
        m_Wheels[wheel].shapeMapping = shapeIndex < 0 ? -1 : shapeIndex;
}

PxI32 PxVehicleWheelsSimData::getWheelShapeMapping(PxU32 wheel) const
{
    return CheckWheel(wheel, "PxVehicleWheelsSimData::getWheelShapeMapping") ? m_Wheels[wheel].shapeMapping : -1;
}

void PxVehicleWheelsSimData::setSceneQueryFilterData(PxU32 wheel, const PxFilterData& data)
{
    // Read when the next suspension ray of this wheel is queued. A ray already cast is not
    // affected.
    if (CheckWheel(wheel, "PxVehicleWheelsSimData::setSceneQueryFilterData"))
        m_Wheels[wheel].queryFilterData = data;
}

PxFilterData PxVehicleWheelsSimData::getSceneQueryFilterData(PxU32 wheel) const
{
    return CheckWheel(wheel, "PxVehicleWheelsSimData::getSceneQueryFilterData") ? m_Wheels[wheel].queryFilterData
                                                                                 : PxFilterData();
}

void PxVehicleWheelsSimData::enableWheel(PxU32 wheel)
{
    if (CheckWheel(wheel, "PxVehicleWheelsSimData::enableWheel"))
        m_Wheels[wheel].disabled = false;
}

void PxVehicleWheelsSimData::disableWheel(PxU32 wheel)
{
    // A disabled wheel casts no ray and takes no part in PxVehicleUpdates: its spin stays as it
    // was, it puts no force on the actor and its query result is not written. Its description is
    // kept for enableWheel.
    if (CheckWheel(wheel, "PxVehicleWheelsSimData::disableWheel"))
        m_Wheels[wheel].disabled = true;
}

bool PxVehicleWheelsSimData::getIsWheelDisabled(PxU32 wheel) const
{
    // A wheel that does not exist counts as disabled, so a caller that skips disabled wheels skips
    // it too.
    return CheckWheel(wheel, "PxVehicleWheelsSimData::getIsWheelDisabled") ? m_Wheels[wheel].disabled : true;
}

void PxVehicleWheelsSimData::setMinLongSlipDenominator(PxReal value)
{
    // Written as !(value > 0) rather than value <= 0 so that NaN, for which both comparisons are
    // false, is refused as well. The value is a divisor in the slip calculation, so zero must
    // never get in.
    if (!(value > 0.0f) || !std::isfinite(value))
    {
        ReportVehicleRefusal("PxVehicleWheelsSimData::setMinLongSlipDenominator", "must be finite and above 0");
        return;
    }
    m_MinLongSlipDenominator = value;
}

void PxVehicleWheelsSimData::setTireLoadFilterData(const PxVehicleTireLoadFilterData& data)
{
    const bool finite = std::isfinite(data.mMinNormalisedLoad) && std::isfinite(data.mMinFilteredNormalisedLoad) &&
                        std::isfinite(data.mMaxNormalisedLoad) && std::isfinite(data.mMaxFilteredNormalisedLoad);
    // Only the two unfiltered loads are compared, and equal ones are refused: a minimum of 1 with
    // a maximum of 1 leaves no range between them.
    if (!finite || data.mMaxNormalisedLoad <= data.mMinNormalisedLoad)
    {
        ReportVehicleRefusal("PxVehicleWheelsSimData::setTireLoadFilterData", "finite loads with max above min");
        return;
    }
    m_TireLoadFilter = data;
}

void PxVehicleWheelsSimData::setSubStepCount(PxReal threshold, PxU32 low, PxU32 high)
{
    // A count of 0 would make the substep loop in PxVehicleUpdates run no times, leaving the
    // wheels without force or spin. The three values are stored together or not at all.
    if (!(threshold > 0.0f) || !std::isfinite(threshold) || low == 0 || high == 0)
    {
        ReportVehicleRefusal("PxVehicleWheelsSimData::setSubStepCount", "a finite threshold above 0 and counts of at least 1");
        return;
    }
    m_SubStepThreshold = threshold;
    m_LowSubSteps = low;
    m_HighSubSteps = high;
}

// The same gate as in the description class, for the moving state, whose wheel count is set
// separately through setNbWheels.
bool PxVehicleWheelsDynData::CheckWheel(PxU32 wheel, const char* call) const
{
    if (wheel < getNbWheels())
        return true;
    ReportVehicleRefusal(call, "wheel index out of range");
    return false;
}

void PxVehicleWheelsDynData::setUserData(PxU32 wheel, void* userData)
{
    // Only the pointer is stored. What it points to stays the caller's and must live for as long
    // as anyone reads it back.
    if (CheckWheel(wheel, "PxVehicleWheelsDynData::setUserData"))
        m_Wheels[wheel].userData = userData;
}

void* PxVehicleWheelsDynData::getUserData(PxU32 wheel) const
{
    return CheckWheel(wheel, "PxVehicleWheelsDynData::getUserData") ? m_Wheels[wheel].userData : nullptr;
}

void PxVehicleWheelsDynData::setTireForceShaderData(PxU32 wheel, const void* data)
{
    // This pointer is handed to the tire force shader each time the wheel is updated on the
    // ground, so the data must outlive those updates. It may differ from wheel to wheel, while the
    // shader function is common to the whole vehicle.
    if (CheckWheel(wheel, "PxVehicleWheelsDynData::setTireForceShaderData"))
        m_Wheels[wheel].tireForceShaderData = data;
}

const void* PxVehicleWheelsDynData::getTireForceShaderData(PxU32 wheel) const
{
    return CheckWheel(wheel, "PxVehicleWheelsDynData::getTireForceShaderData") ? m_Wheels[wheel].tireForceShaderData
                                                                                : nullptr;
}

void PxVehicleWheelsDynData::setWheelRotationSpeed(PxU32 wheel, PxReal speed)
{
    if (!CheckWheel(wheel, "PxVehicleWheelsDynData::setWheelRotationSpeed"))
        return;
    // The speed carries over from one substep to the next, so a NaN accepted here would go
    // straight into the slip of the next update.
    if (!std::isfinite(speed))
    {
        ReportVehicleRefusal("PxVehicleWheelsDynData::setWheelRotationSpeed", "must be finite");
        return;
    }
    m_Wheels[wheel].rotationSpeed = speed;
}

PxReal PxVehicleWheelsDynData::getWheelRotationSpeed(PxU32 wheel) const
{
    return CheckWheel(wheel, "PxVehicleWheelsDynData::getWheelRotationSpeed") ? m_Wheels[wheel].rotationSpeed : 0.0f;
}

void PxVehicleWheelsDynData::setWheelRotationAngle(PxU32 wheel, PxReal angle)
{
    if (!CheckWheel(wheel, "PxVehicleWheelsDynData::setWheelRotationAngle"))
        return;
    if (!std::isfinite(angle))
    {
        ReportVehicleRefusal("PxVehicleWheelsDynData::setWheelRotationAngle", "must be finite");
        return;
    }
    m_Wheels[wheel].rotationAngle = angle;
}

PxReal PxVehicleWheelsDynData::getWheelRotationAngle(PxU32 wheel) const
{
    return CheckWheel(wheel, "PxVehicleWheelsDynData::getWheelRotationAngle") ? m_Wheels[wheel].rotationAngle : 0.0f;
}

void PxVehicleWheelsDynData::setToRestState()
{
    // Only the motion is cleared. The user data and the shader data of each wheel stay in place.
    for (Wheel& wheel : m_Wheels)
    {
        wheel.rotationSpeed = 0.0f;
        wheel.rotationAngle = 0.0f;
    }
}

// ---- vehicles ----------------------------------------------------------------------

void PxVehicleWheels::free()
{
    // Unlike the two batch steps, this one goes on after recording, because the object must be
    // deleted with either back end. The recorded object pointer is therefore good only for telling
    // vehicles apart, not for reading through. The actor is not released here.
    if (IsFake())
    {
        fake::Call call;
        call.name = "vehicleFree";
        call.actor = mActor;
        call.object = this;
        RecordFakeCall(call);
    }
    delete this;
}

PxVehicleNoDrive::PxVehicleNoDrive(PxU32 nbWheels)
    : PxVehicleWheels(PxVehicleTypes::eNODRIVE), m_Capacity(nbWheels), m_DriveTorque(nbWheels, 0.0f),
      m_BrakeTorque(nbWheels, 0.0f), m_SteerAngle(nbWheels, 0.0f)
{
    // A new vehicle has its wheels, described by default, before its set-up.
    PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(nbWheels);
    // The description is a member held by value, so the allocated one serves only as a source to
    // copy from and is freed at once.
    mWheelsSimData = *wheels;
    wheels->free();
    mWheelsDynData.setNbWheels(nbWheels);
    // One ray per wheel, matching the other per-wheel arrays. Both batch steps also stop at the
    // size of this array.
    mWheelRays.assign(nbWheels, WheelRay());
}

// Returns null after a report when asked for no wheels. Otherwise the caller owns the vehicle and
// ends it with free().
PxVehicleNoDrive* PxVehicleNoDrive::allocate(PxU32 nbWheels)
{
    if (nbWheels == 0)
    {
        PX_INVALID("PxVehicleNoDrive::allocate: a vehicle needs at least one wheel");
        return nullptr;
    }
    return new PxVehicleNoDrive(nbWheels);
}

// Attaches the vehicle to its actor and takes a copy of the description, so later changes to
// wheelsData do not reach the vehicle. The wheel count is fixed by allocate() and must match,
// since the torque and steer arrays are not resized here. On refusal nothing is changed.
void PxVehicleNoDrive::setup(PxPhysics* physics, PxRigidDynamic* vehActor, const PxVehicleWheelsSimData& wheelsData)
{
    if (physics == nullptr || vehActor == nullptr || wheelsData.getNbWheels() != m_Capacity)
    {
        PX_INVALID("PxVehicleNoDrive::setup: needs the SDK, an actor and a description of as many wheels as allocated");
        return;
    }
    mActor = vehActor;
    mWheelsSimData = wheelsData;
    mWheelsDynData.setNbWheels(m_Capacity);
    // Hits found before belong to the old set-up, so they are dropped. Torques and steer angles
    // set earlier are kept.
    mWheelRays.assign(m_Capacity, WheelRay());
}

void PxVehicleNoDrive::setToRestState()
{
    mWheelsDynData.setToRestState();
    // The last hits are forgotten as well, so PxVehicleSuspensionRaycasts has to run again before
    // an update can find the ground.
    mWheelRays.assign(m_Capacity, WheelRay());
    m_DriveTorque.assign(m_Capacity, 0.0f);
    m_BrakeTorque.assign(m_Capacity, 0.0f);
    m_SteerAngle.assign(m_Capacity, 0.0f);
}

// Shared by the three input setters. The index is tested before the value, so a call wrong in both
// ways reports only the index.
bool PxVehicleNoDrive::CheckInput(PxU32 wheel, PxReal value, const char* call) const
{
    if (wheel >= m_Capacity)
    {
        ReportVehicleRefusal(call, "wheel index out of range");
        return false;
    }
    if (!std::isfinite(value))
    {
        ReportVehicleRefusal(call, "must be finite");
        return false;
    }
    return true;
}

void PxVehicleNoDrive::setDriveTorque(PxU32 wheel, PxReal torque)
{
    // Negative torque is accepted and drives the wheel backwards.
    if (CheckInput(wheel, torque, "PxVehicleNoDrive::setDriveTorque"))
        m_DriveTorque[wheel] = torque;
}

PxReal PxVehicleNoDrive::getDriveTorque(PxU32 wheel) const
{
    // The input getters answer 0 for a bad index without a report, unlike the getters of the wheel
    // data.
    return wheel < m_Capacity ? m_DriveTorque[wheel] : 0.0f;
}

void PxVehicleNoDrive::setBrakeTorque(PxU32 wheel, PxReal torque)
{
    if (!CheckInput(wheel, torque, "PxVehicleNoDrive::setBrakeTorque"))
        return;
    // The brake is taken off the size of the spin in UpdateVehicleWheel, so a negative torque
    // would speed the wheel up instead of slowing it.
    if (torque < 0.0f)
    {
        ReportVehicleRefusal("PxVehicleNoDrive::setBrakeTorque", "must not be negative");
        return;
    }
    m_BrakeTorque[wheel] = torque;
}

PxReal PxVehicleNoDrive::getBrakeTorque(PxU32 wheel) const
{
    return wheel < m_Capacity ? m_BrakeTorque[wheel] : 0.0f;
}

void PxVehicleNoDrive::setSteerAngle(PxU32 wheel, PxReal angle)
{
    // In radians about the vehicle's y axis. Because the forward axis is z, a positive angle turns
    // the wheel from +z towards +x.
    if (CheckInput(wheel, angle, "PxVehicleNoDrive::setSteerAngle"))
        m_SteerAngle[wheel] = angle;
}

PxReal PxVehicleNoDrive::getSteerAngle(PxU32 wheel) const
{
    return wheel < m_Capacity ? m_SteerAngle[wheel] : 0.0f;
}

// ---- friction table ----------------------------------------------------------------

PxVehicleDrivableSurfaceToTireFrictionPairs::PxVehicleDrivableSurfaceToTireFrictionPairs(PxU32 nbTireTypes,
                                                                                       PxU32 nbSurfaceTypes)
    : m_NbTireTypes(nbTireTypes), m_NbSurfaceTypes(nbSurfaceTypes), m_Materials(nbSurfaceTypes, nullptr),
      m_Types(nbSurfaceTypes), m_Friction((size_t)nbTireTypes * nbSurfaceTypes, 1.0f)
{
}

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(PxU32 nbTireTypes,
                                                                                                 PxU32 nbSurfaceTypes)
{
    // With either count at 0 the friction array would be empty and no pair could be stored or
    // read.
    if (nbTireTypes == 0 || nbSurfaceTypes == 0)
    {
        PX_INVALID("PxVehicleDrivableSurfaceToTireFrictionPairs::allocate: needs at least one tire and one surface type");
        return nullptr;
    }
    return new PxVehicleDrivableSurfaceToTireFrictionPairs(nbTireTypes, nbSurfaceTypes);
}

// Fills the surface entries of an allocated table. Both arrays must hold nbSurfaceTypes elements.
// A null material is allowed and marks the entry used for materials that are not listed. The
// materials are kept as bare pointers and compared by address.
void PxVehicleDrivableSurfaceToTireFrictionPairs::setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes,
                                                        const PxMaterial** drivableSurfaceMaterials,
                                                        const PxVehicleDrivableSurfaceType* drivableSurfaceTypes)
{
    if (nbTireTypes != m_NbTireTypes || nbSurfaceTypes != m_NbSurfaceTypes || drivableSurfaceMaterials == nullptr ||
        drivableSurfaceTypes == nullptr)
    {
        PX_INVALID("PxVehicleDrivableSurfaceToTireFrictionPairs::setup: the counts must be those allocated, with "
                   "materials and types");
        return;
    }
    for (PxU32 i = 0; i < nbSurfaceTypes; ++i)
    {
        m_Materials[i] = drivableSurfaceMaterials[i];
        m_Types[i] = drivableSurfaceTypes[i];
    }
    // All pairs go back to a friction of 1, so setTypePairFriction has to be called after setup,
    // not before it.
    m_Friction.assign(m_Friction.size(), 1.0f);
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::release()
{
    delete this;
}

const PxMaterial* PxVehicleDrivableSurfaceToTireFrictionPairs::getDrivableSurfaceMaterial(PxU32 surface) const
{
    return surface < m_NbSurfaceTypes ? m_Materials[surface] : nullptr;
}

PxVehicleDrivableSurfaceType PxVehicleDrivableSurfaceToTireFrictionPairs::getDrivableSurfaceType(PxU32 surface) const
{
    return surface < m_NbSurfaceTypes ? m_Types[surface] : PxVehicleDrivableSurfaceType();
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(PxU32 surfaceType, PxU32 tireType, float friction)
{
    // The first index is a surface type, the mType of an entry, and not the position of the entry
    // in the table. A type at or above the surface count has no row here, and its friction reads
    // as 0.
    if (surfaceType >= m_NbSurfaceTypes || tireType >= m_NbTireTypes || !std::isfinite(friction) || friction < 0)
    {
        PX_INVALID("PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction: type out of range or friction "
                   "not finite and non-negative");
        return;
    }
    // One row per surface type, one column per tire type: with 3 tire types, surface 2 and tire 1
    // land at 2 * 3 + 1 = 7. The cast makes the product size_t, so it is not cut to 32 bits on a
    // 64-bit build.
    m_Friction[(size_t)surfaceType * m_NbTireTypes + tireType] = friction;
}

float PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const
{
    if (surfaceType >= m_NbSurfaceTypes || tireType >= m_NbTireTypes)
        return 0.0f;
    return m_Friction[(size_t)surfaceType * m_NbTireTypes + tireType];
}

// ---- sprung masses -----------------------------------------------------------------

namespace
{
// An axis above 1 gives z. The caller has already limited the axis to 0, 1 or 2.
float SprungAxis(const PxVec3& v, PxU32 axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

/// Masses a + b s_i over the coordinates s_i that add up to total and whose
/// moment about 0 vanishes, with the smallest sum of squares; false when all
/// coordinates are one.
bool SprungMassesAlongLine(PxU32 n, const float* s, float total, float* out)
{
    // Doubles, because the determinant below is a difference of two products that can be nearly
    // equal.
    double sum = 0, sumSq = 0;
    for (PxU32 i = 0; i < n; ++i)
    {
        sum += s[i];
        sumSq += (double)s[i] * s[i];
    }
    // The two conditions are n a + b sum = total and a sum + b sumSq = 0, and this is their
    // determinant. For coordinates -1 and 2 with a total of 1200, sum is 1, sumSq 5 and det 9, so
    // a is 666.7 and b is -133.3. The masses are 800 and 400, and -1 * 800 + 2 * 400 = 0.
    const double det = n * sumSq - sum * sum;
    // The determinant is 0 when the coordinates are all equal, since no split can then shift the
    // balance. The test is turned round so that NaN fails too, and out is left untouched.
    if (!(det > 1e-12 * (sumSq + 1.0)))
        return false;
    const double a = total * sumSq / det;
    const double b = -total * sum / det;
    for (PxU32 i = 0; i < n; ++i)
        out[i] = (float)(a + b * s[i]);
    return true;
}
} // namespace

// Splits totalMass over the points so that their moments about centreOfMass cancel in the plane
// across gravity. It tries the full plane first, then a single line, then equal shares. A refused
// call leaves sprungMasses unwritten.
void PxVehicleComputeSprungMasses(PxU32 nbSprungMasses, const PxVec3* sprungMassCoordinates, const PxVec3& centreOfMass,
                                  PxReal totalMass, PxU32 gravityDirection, PxReal* sprungMasses)
{
    // The upper limit on the count also protects the fixed-size arrays below, which hold
    // PX_MAX_NB_WHEELS elements.
    if (nbSprungMasses == 0 || nbSprungMasses > PX_MAX_NB_WHEELS || gravityDirection > 2 || !std::isfinite(totalMass) ||
        sprungMassCoordinates == nullptr || sprungMasses == nullptr)
    {
        PX_INVALID("PxVehicleComputeSprungMasses: 1 to 20 points, a gravity axis of 0, 1 or 2 and a finite mass");
        return;
    }
    const PxU32 n = nbSprungMasses;
    // The two axes other than gravity's: axis 0 gives y and z, 1 gives x and z, 2 gives x and y.
    // Height along gravity has no influence on the split.
    const PxU32 axisA = gravityDirection == 0 ? 1 : 0;
    const PxU32 axisB = gravityDirection == 2 ? 1 : 2;
    double x[PX_MAX_NB_WHEELS], z[PX_MAX_NB_WHEELS];
    for (PxU32 i = 0; i < n; ++i)
    {
        x[i] = SprungAxis(sprungMassCoordinates[i], axisA) - SprungAxis(centreOfMass, axisA);
        z[i] = SprungAxis(sprungMassCoordinates[i], axisB) - SprungAxis(centreOfMass, axisB);
    }
    // A single point carries everything, wherever it stands, as there is nothing to balance it
    // against.
    if (n == 1)
    {
        sprungMasses[0] = totalMass;
        return;
    }

    // The smallest masses m_i = l0 + l1 x_i + l2 z_i that add up to the total and
    // balance in both directions: G l = (M, 0, 0) with G = A A^T.
    double g[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // Builds the sums of products that make up G. For four wheels at x = ±1 and z = ±2 the cross
    // terms cancel and G is diagonal with 4, 4 and 16, so det is 256, cof00 is 64 and each wheel
    // gets a quarter of the mass.
    for (PxU32 i = 0; i < n; ++i)
    {
        const double row[3] = {1.0, x[i], z[i]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                g[r][c] += row[r] * row[c];
    }
    // Only these three cofactors are needed, because the right-hand side is zero except in its
    // first place. They also give the determinant by expansion along the first column.
    const double cof00 = g[1][1] * g[2][2] - g[1][2] * g[2][1];
    const double cof10 = -(g[0][1] * g[2][2] - g[0][2] * g[2][1]);
    const double cof20 = g[0][1] * g[1][2] - g[0][2] * g[1][1];
    const double det = g[0][0] * cof00 + g[1][0] * cof10 + g[2][0] * cof20;
    const double scale = g[1][1] + g[2][2] + 1.0;
    // Points on one line make det vanish up to rounding. It grows with the fourth power of the
    // distances, hence the limit with scale squared, which keeps the test meaningful for small and
    // large vehicles. Two points are always on a line, so they are kept out whatever rounding
    // leaves in det.
    if (n >= 3 && std::fabs(det) > 1e-9 * scale * scale * n)
    {
        // First column of the inverse times M.
        const double l0 = totalMass * cof00 / det, l1 = totalMass * cof10 / det, l2 = totalMass * cof20 / det;
        for (PxU32 i = 0; i < n; ++i)
            sprungMasses[i] = (float)(l0 + l1 * x[i] + l2 * z[i]);
        return;
    }

    // On one line (two points among them): balance along its main direction.
    double cxx = 0, cxz = 0, czz = 0, mx = 0, mz = 0;
    for (PxU32 i = 0; i < n; ++i)
    {
        mx += x[i];
        mz += z[i];
    }
    mx /= n;
    mz /= n;
    // The spread is taken about the points' own mean, because it should describe the direction of
    // the line and not its distance from the centre of mass.
    for (PxU32 i = 0; i < n; ++i)
    {
        cxx += (x[i] - mx) * (x[i] - mx);
        cxz += (x[i] - mx) * (z[i] - mz);
        czz += (z[i] - mz) * (z[i] - mz);
    }
    // The eigenvector of the larger eigenvalue of the 2 x 2 spread.
    const double half = 0.5 * (cxx - czz);
    const double root = std::sqrt(half * half + cxz * cxz);
    double ux = 1.0, uz = 0.0;
    if (root > 0.0)
    {
        // With the larger eigenvalue at (cxx + czz) / 2 + root, the vector (cxz, root - half)
        // solves the first row of the eigenvalue equation.
        ux = cxz;
        uz = root - half;
        // That vector is zero when the points lie along the first axis: cxz is 0 and root equals
        // half. The second row gives (root + half, cxz) instead, here the first axis itself.
        // Without the switch, len would be 0 in the division.
        if (std::fabs(ux) + std::fabs(uz) < 1e-300)
        {
            ux = root + half;
            uz = cxz;
        }
        const double len = std::sqrt(ux * ux + uz * uz);
        ux /= len;
        uz /= len;
    }
    float s[PX_MAX_NB_WHEELS];
    // The coordinates are measured from the centre of mass, so the balance is struck about its
    // foot on the line. An offset across the line cannot be balanced by points on it and is
    // ignored.
    for (PxU32 i = 0; i < n; ++i)
        s[i] = (float)(x[i] * ux + z[i] * uz);
    if (SprungMassesAlongLine(n, s, totalMass, sprungMasses))
        return;
    // All the points project to one place, so position gives no reason to prefer any of them and
    // they share equally.
    for (PxU32 i = 0; i < n; ++i)
        sprungMasses[i] = totalMass / (float)n;
}

// ---- the batch steps ---------------------------------------------------------------

namespace
{
/// The frame wheel data is given in: the actor's centre of mass, turned as the actor.
PxTransform VehicleMassFrame(const PxRigidDynamic& actor)
{
    return actor.getGlobalPose().transform(actor.getCMassLocalPose());
}

// Wheels that fail this cast no ray, and an update neither puts force through them nor changes
// their spin.
bool VehicleWheelIsFinite(const PxVehicleWheelsSimData& sim, PxU32 wheel)
{
    return SuspensionIsFinite(sim.getSuspensionData(wheel)) && WheelIsFinite(sim.getWheelData(wheel)) &&
           sim.getSuspTravelDirection(wheel).isFinite() && sim.getWheelCentreOffset(wheel).isFinite();
}

// A vector too short to have a direction gives the default PxVec3 instead of a division by almost
// zero. PxVehicleSuspensionRaycasts compares with that value to pass over a wheel without a travel
// direction.
PxVec3 VehicleNormalised(const PxVec3& v)
{
    const float length = v.magnitude();
    return length > 1e-12f ? v * (1.0f / length) : PxVec3();
}

/// The type of a surface material in the friction table: the entry of that
/// material, else the entry without one, else 0.
PxU32 VehicleSurfaceType(const PxVehicleDrivableSurfaceToTireFrictionPairs& pairs, const PxMaterial* material)
{
    PxU32 fallback = 0;
    for (PxU32 i = 0; i < pairs.getNbSurfaceTypes(); ++i)
    {
        // A null material never matches here, so a hit without a material takes the fallback. With
        // entries (asphalt, type 3) and (null, type 7), asphalt gives 3 and everything else gives
        // 7. If several entries have no material, the last one counts.
        if (pairs.getDrivableSurfaceMaterial(i) == material && material != nullptr)
            return pairs.getDrivableSurfaceType(i).mType;
        if (pairs.getDrivableSurfaceMaterial(i) == nullptr)
            fallback = pairs.getDrivableSurfaceType(i).mType;
    }
    return fallback;
}

PxQuat VehicleAxisRotation(float angle, const PxVec3& axis)
{
    return PxQuat(angle, axis);
}

/// What a vehicle's wheels read of its actor during one update: nothing there
/// moves it (forces only wait for the scene's step), so it is read once for
/// every wheel and substep.
struct VehicleActorState
{
    PxTransform frame;  // VehicleMassFrame
    PxVec3 linearVelocity, angularVelocity;
};

/// PxRigidBodyExt::addForceAtPos on a live actor, with the centre of mass it
/// would compute given: the mass frame's origin is the same sum.
void AddVehicleForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, const PxVec3& com)
{
    // A released body goes through the extension function, which deals with that case. Only a live
    // one takes the short way.
    if (IsReleased(body))
        return PxRigidBodyExt::addForceAtPos(body, force, pos, PxForceMode::eFORCE, true);
    body.addForce(force, PxForceMode::eFORCE, true);
    // The force acts through the centre of mass and the torque makes up for the lever arm: 10
    // along y applied 1 along x from the centre adds a torque of 10 about z.
    body.addTorque((pos - com).cross(force), PxForceMode::eFORCE, true);
}

/// One wheel of one vehicle through one step: the suspension from the last
/// ray, the tire from the slips, the wheel's spin, the forces on the actor
/// and the wheel's result.
void UpdateVehicleWheel(PxVehicleWheels& vehicle, PxU32 wheel, float dt, float forceShare, float gravity,
                        const PxVehicleDrivableSurfaceToTireFrictionPairs& pairs, const VehicleActorState& state,
                        PxWheelQueryResult* result)
{
    PxRigidDynamic& actor = *vehicle.getRigidDynamicActor();
    const PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    PxVehicleWheelsDynData& dyn = vehicle.mWheelsDynData;
    // Steer, drive and brake exist only on the no-drive type. Another type of vehicle runs through
    // here with all three at 0.
    const PxVehicleNoDrive* noDrive =
        vehicle.getVehicleType() == PxVehicleTypes::eNODRIVE ? static_cast<const PxVehicleNoDrive*>(&vehicle) : nullptr;
    const PxVehicleSuspensionData suspension = sim.getSuspensionData(wheel);
    const PxVehicleWheelData data = sim.getWheelData(wheel);
    const PxVehicleWheels::WheelRay& ray = vehicle.mWheelRays[wheel];
    const PxTransform& frame = state.frame;
    const PxVec3 travel = VehicleNormalised(sim.getSuspTravelDirection(wheel));
    const PxVec3 up = -travel;
    const float steer = noDrive != nullptr ? noDrive->getSteerAngle(wheel) : 0.0f;
    const float driveTorque = noDrive != nullptr ? noDrive->getDriveTorque(wheel) : 0.0f;
    const float brakeTorque = noDrive != nullptr ? noDrive->getBrakeTorque(wheel) : 0.0f;

    PxWheelQueryResult out;
    out.suspLineStart = ray.start;
    out.suspLineDir = ray.dir;
    out.suspLineLength = ray.length;
    out.steerAngle = steer;

    // Where the wheel stands: the ray's hit less the radius, measured from the
    // rest point (positive: compressed).
    const bool finite = VehicleWheelIsFinite(sim, wheel);
    // Grounded needs a ray from the last PxVehicleSuspensionRaycasts that hit something. The ray
    // is not cast again between substeps, so every substep sees the same ground distance.
    bool grounded = finite && ray.cast && ray.hit;
    float jounce = -suspension.mMaxDroop;
    if (grounded)
    {
        // The ray starts at full compression, so the distance less the radius is how far the wheel
        // centre has come down from there. With a compression of 0.3, a droop of 0.1 and a radius
        // of 0.5, a hit at 0.7 gives 0.2 of travel and a jounce of 0.1.
        const float travelToGround = ray.block.distance - data.mRadius;
        jounce = suspension.mMaxCompression - travelToGround;
        // The ground is out of reach even with the suspension fully extended, so the wheel hangs
        // in the air.
        if (jounce < -suspension.mMaxDroop)
            grounded = false;
        // The suspension is at its stop: the spring force grows no further with depth, only with
        // the damper.
        if (jounce > suspension.mMaxCompression)
            jounce = suspension.mMaxCompression;
    }
    // A wheel in the air hangs at full droop. One with values that are not finite reports 0, as
    // its droop cannot be used.
    if (!grounded)
        jounce = finite ? -suspension.mMaxDroop : 0.0f;

    // The wheel's forward and up in the world, turned by the steer angle.
    const PxQuat steerRotation = VehicleAxisRotation(steer, PxVec3(0, 1, 0));
    const PxVec3 wheelForward = frame.q.rotate(steerRotation.rotate(PxVec3(0, 0, 1)));
    const PxVec3 worldUp = frame.q.rotate(up);

    float omega = dyn.getWheelRotationSpeed(wheel);
    // The floor keeps the spin calculation from dividing by zero for a wheel without inertia.
    const float inertia = data.mMOI > 1e-6f ? data.mMOI : 1e-6f;
    float wheelTorque = 0.0f;
    if (grounded)
    {
        const PxVec3 normal = VehicleNormalised(ray.block.normal);
        // The heading is laid into the contact plane by taking out its part along the normal, so
        // the tire forces act along the ground on a slope as well. With the normal along y and
        // forward along z, the lateral direction comes out as +x.
        PxVec3 longDir = VehicleNormalised(wheelForward - normal * normal.dot(wheelForward));
        const PxVec3 latDir = normal.cross(longDir);
        const PxVec3 com = frame.p;
        const PxVec3 suspPoint = frame.transform(sim.getSuspForceAppPointOffset(wheel));
        const PxVec3 tirePoint = frame.transform(sim.getTireForceAppPointOffset(wheel));
        // Velocity of the body at the contact: its linear velocity plus the spin times the lever
        // arm from the centre of mass.
        const PxVec3 contactVelocity = state.linearVelocity + state.angularVelocity.cross(ray.block.position - com);

        // The sprung mass's weight at the rest point, plus spring and damper
        // along the suspension; a suspension only pushes.
        const float jounceSpeed = contactVelocity.dot(frame.q.rotate(travel));
        // With a sprung mass of 400, gravity 10, strength 40000, jounce 0.05, damper rate 4000 and
        // a speed of 0.1 this is 4000 + 2000 + 400 = 6400. At a jounce of 0 and no speed it equals
        // the weight, which is what makes 0 the rest point.
        float springForce = suspension.mSprungMass * gravity + suspension.mSpringStrength * jounce +
                            suspension.mSpringDamperRate * jounceSpeed;
        if (springForce < 0.0f)
            springForce = 0.0f;
        const float tireLoad = springForce;

        const float vLong = contactVelocity.dot(longDir);
        const float vLat = contactVelocity.dot(latDir);
        // The lower limit keeps the slip bounded near standstill. For a spin of 10, a radius of
        // 0.5 and a forward speed of 8 the slip is (5 - 8) / 8 = -0.375; at speed 0 with a limit
        // of 4 it is 5 / 4 = 1.25.
        const float denominator = std::fabs(vLong) > sim.getMinLongSlipDenominator() ? std::fabs(vLong)
                                                                                       : sim.getMinLongSlipDenominator();
        const float longSlip = (omega * data.mRadius - vLong) / denominator;
        // The denominator is always positive, so the angle stays within a quarter turn either way,
        // also when the vehicle rolls backwards.
        const float latSlip = std::atan2(vLat, denominator);

        float tireLong = 0.0f, tireLat = 0.0f, alignMoment = 0.0f;
        const PxVehicleComputeTireForce shader = dyn.getTireForceShaderFunction();
        const PxVehicleTireData tire = sim.getTireData(wheel);
        // Room for one material is offered, so a shape with several counts by its first. The shape
        // comes from the stored hit and must still exist at this point.
        PxMaterial* surface = nullptr;
        if (ray.block.shape != nullptr)
            ray.block.shape->getMaterials(&surface, 1);
        const PxU32 surfaceType = VehicleSurfaceType(pairs, surface);
        const float friction = pairs.getTypePairFriction(surfaceType, tire.mType);
        // Without a shader the tire forces and the wheel torque stay 0, and the vehicle only
        // stands on its springs.
        if (shader != nullptr)
        {
            const float restLoad = suspension.mSprungMass * gravity;
            // The shader writes its answer into the last four arguments. The two conditional
            // divisions pass 0 instead of dividing by a rest load or a gravity of 0.
            shader(dyn.getTireForceShaderData(wheel), friction, longSlip, latSlip, 0.0f, omega, data.mRadius,
                   1.0f / data.mRadius, restLoad, restLoad > 0.0f ? tireLoad / restLoad : 0.0f, tireLoad, gravity,
                   gravity > 0.0f ? 1.0f / gravity : 0.0f, wheelTorque, tireLong, tireLat, alignMoment);
        }
        const PxVec3 suspensionForce = worldUp * springForce;
        const PxVec3 tireForce = longDir * tireLong + latDir * tireLat;
        // The shader is code supplied by the application, so its answer is checked before it
        // reaches the body. If any part is not finite, neither force is applied and the torque is
        // dropped, which keeps the spin usable; the query result is filled in either way.
        if (suspensionForce.isFinite() && tireForce.isFinite() && std::isfinite(wheelTorque))
        {
            // Each substep adds its share and the body sums them up until the scene steps: three
            // substeps with a steady 900 add 300 each.
            AddVehicleForceAtPos(actor, suspensionForce * forceShare, suspPoint, com);
            AddVehicleForceAtPos(actor, tireForce * forceShare, tirePoint, com);
        }
        else
            wheelTorque = 0.0f;

        out.isInAir = false;
        out.tireContactActor = ray.block.actor;
        out.tireContactShape = ray.block.shape;
        out.tireSurfaceMaterial = surface;
        out.tireSurfaceType = surfaceType;
        out.tireContactPoint = ray.block.position;
        out.tireContactNormal = normal;
        out.tireFriction = friction;
        out.suspSpringForce = springForce;
        out.tireLongitudinalDir = longDir;
        out.tireLateralDir = latDir;
        out.longitudinalSlip = longSlip;
        out.lateralSlip = latSlip;
    }
    out.suspJounce = jounce;

    // The wheel's spin: drive, tire and damping torques, then the brake, which
    // stops the wheel but never turns it back.
    if (finite)
    {
        // Damping works against the present spin, and wheelTorque is what the ground does to the
        // wheel through the tire.
        omega += (driveTorque + wheelTorque - data.mDampingRate * omega) / inertia * dt;
        const float brakeChange = brakeTorque / inertia * dt;
        // With a brake torque of 100, an inertia of 2 and a step of 0.01 the brake can take off
        // 0.5: a spin of 10 becomes 9.5, while one of 0.3 stops at 0 rather than turning to -0.2.
        if (std::fabs(omega) <= brakeChange)
            omega = 0.0f;
        else
            omega -= omega > 0.0f ? brakeChange : -brakeChange;
        if (!std::isfinite(omega))
            omega = 0.0f;
        dyn.setWheelRotationSpeed(wheel, omega);
        float angle = dyn.getWheelRotationAngle(wheel) + omega * dt;
        // Keeps the angle within one turn so that it does not lose precision over a long drive.
        // fmod keeps the sign, so a wheel rolling backwards has a negative angle.
        angle = std::fmod(angle, 6.2831855f);
        dyn.setWheelRotationAngle(wheel, std::isfinite(angle) ? angle : 0.0f);
    }

    // Compression moves the wheel against its travel direction, which means up into the body. The
    // pose is relative to the mass frame, not to the actor's origin.
    const PxVec3 centre = finite ? sim.getWheelCentreOffset(wheel) - travel * jounce : PxVec3();
    // The roll about the axle is applied first and the steer afterwards, so the axle itself turns
    // with the steering.
    out.localPose = PxTransform(centre, steerRotation * VehicleAxisRotation(dyn.getWheelRotationAngle(wheel), PxVec3(1, 0, 0)));
    if (result != nullptr)
        *result = out;
}
} // namespace

// The first half of a vehicle step. It leaves one ray per wheel in mWheelRays for
// PxVehicleUpdates, which reads the ground from there and not from sceneQueryResults.
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles,
                                 PxU32 nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults,
                                 const bool* vehiclesToRaycast)
{
    // Recorded before the arguments are checked, so the fake also sees calls that would be refused
    // below.
    if (IsFake())
    {
        fake::Call call;
        call.name = "vehicleSuspensionRaycasts";
        call.object = batchQuery;
        call.buffer = sceneQueryResults;
        call.vehicles = vehicles;
        call.count = nbVehicles;
        call.capacity = nbSceneQueryResults;
        RecordFakeCall(call);
        return;
    }
    // The hits are read back from sceneQueryResults after execute(), so it has to be the very
    // buffer the batch query writes to.
    if (batchQuery == nullptr || (nbVehicles > 0 && vehicles == nullptr) || sceneQueryResults == nullptr ||
        batchQuery->getUserMemory().userRaycastResultBuffer != sceneQueryResults)
    {
        PX_INVALID("PxVehicleSuspensionRaycasts: needs a batch query whose result buffer is the one given");
        return;
    }
    // One ray per enabled wheel, in vehicle and wheel order.
    struct Cast
    {
        PxVehicleWheels* vehicle;
        PxU32 wheel;
    };
    // Remembers which wheel each queued ray belongs to, as skipped wheels take no slot in the
    // results.
    std::vector<Cast> casts;
    bool full = false;
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        PxVehicleWheels* vehicle = vehicles[v];
        if (vehicle == nullptr || vehicle->getRigidDynamicActor() == nullptr)
            continue;
        const PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
        const PxTransform frame = VehicleMassFrame(*vehicle->getRigidDynamicActor());
        for (PxU32 w = 0; w < sim.getNbWheels() && w < vehicle->mWheelRays.size(); ++w)
        {
            PxVehicleWheels::WheelRay& ray = vehicle->mWheelRays[w];
            const bool wanted = vehiclesToRaycast == nullptr || vehiclesToRaycast[v];
            // A vehicle left out this time keeps its earlier rays, and PxVehicleUpdates goes on
            // using those hits.
            if (!wanted)
                continue;
            // Cleared before the checks below, so that a wheel skipped by one of them counts as in
            // the air instead of standing on an old hit.
            ray.cast = false;
            ray.hit = false;
            if (sim.getIsWheelDisabled(w) || !VehicleWheelIsFinite(sim, w))
                continue;
            if (casts.size() >= nbSceneQueryResults)
            {
                // Later wheels still go through the loop so that their old hits are cleared too.
                // The shortage is reported once, after the loop.
                full = true;
                continue;
            }
            const PxVehicleSuspensionData suspension = sim.getSuspensionData(w);
            const PxVec3 travel = VehicleNormalised(sim.getSuspTravelDirection(w));
            if (travel == PxVec3())
                continue;
            // Starts at full compression and reaches a radius beyond full droop, so a hit at the
            // very end means a wheel that just touches the ground when hanging: 0.3 + 0.1 + 0.5
            // gives a ray of 0.9.
            ray.start = frame.transform(sim.getWheelCentreOffset(w) - travel * suspension.mMaxCompression);
            ray.dir = frame.q.rotate(travel);
            ray.length = suspension.mMaxCompression + suspension.mMaxDroop + sim.getWheelData(w).mRadius;
            if (!(ray.length >= 0.0f))
                continue;
            ray.cast = true;
            // The filter data travels with the ray to the batch query's pre-filter, which can turn
            // down shapes such as those of the vehicle itself.
            batchQuery->raycast(ray.start, ray.dir, ray.length, 0, PxHitFlag::eDEFAULT,
                                PxQueryFilterData(sim.getSceneQueryFilterData(w),
                                                  PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER));
            casts.push_back(Cast{vehicle, w});
        }
    }
    if (full)
        PX_INVALID("PxVehicleSuspensionRaycasts: more wheels than scene query results; the rest cast no ray");
    batchQuery->execute();
    // Result i belongs to cast i. This holds only if the batch contained no other raycasts before
    // this call and answers in the order of queueing.
    for (size_t i = 0; i < casts.size(); ++i)
    {
        PxVehicleWheels::WheelRay& ray = casts[i].vehicle->mWheelRays[casts[i].wheel];
        ray.hit = sceneQueryResults[i].hasBlock;
        // The hit is copied, so the caller may reuse the buffer. Its actor and shape are still
        // pointers and must not be released before the update.
        if (ray.hit)
            ray.block = sceneQueryResults[i].block;
    }
}

// The second half of a vehicle step, to be called after the raycasts and before the scene moves
// the bodies. It turns the stored hits into forces on the actors and wheel spin, and writes
// results where the caller gave room for them.
void PxVehicleUpdates(float timestep, const PxVec3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs& vehicleDrivableSurfaceToTireFrictionPairs,
                      PxU32 nbVehicles, PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* vehicleWheelQueryResults)
{
    if (IsFake())
    {
        fake::Call call;
        call.name = "vehicleUpdates";
        call.vector = gravity;
        call.object = &vehicleDrivableSurfaceToTireFrictionPairs;
        call.buffer = vehicleWheelQueryResults;
        call.vehicles = vehicles;
        call.count = nbVehicles;
        call.timestep = timestep;
        RecordFakeCall(call);
        return;
    }
    if (!(timestep > 0.0f) || !std::isfinite(timestep) || (nbVehicles > 0 && vehicles == nullptr) || !gravity.isFinite())
    {
        PX_INVALID("PxVehicleUpdates: needs a finite time step above 0, a finite gravity and the vehicles");
        return;
    }
    // Only the strength of gravity is used. The suspension pushes along the vehicle's own travel
    // direction, whichever way gravity points.
    const float gravityMagnitude = gravity.magnitude();
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        PxVehicleWheels* vehicle = vehicles[v];
        if (vehicle == nullptr || vehicle->getRigidDynamicActor() == nullptr)
            continue;
        PxRigidDynamic& actor = *vehicle->getRigidDynamicActor();
        // A body outside a scene, or a kinematic one, does not answer to forces. Its wheels are
        // left as they are and its results are not written.
        if (actor.getScene() == nullptr || (actor.getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
            continue;
        const PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
        VehicleActorState state;
        state.frame = VehicleMassFrame(actor);
        state.linearVelocity = actor.getLinearVelocity();
        state.angularVelocity = actor.getAngularVelocity();
        const PxVec3 forward = state.frame.q.rotate(PxVec3(0, 0, 1));
        const float speed = std::fabs(state.linearVelocity.dot(forward));
        // The speed has no sign, so reversing counts like driving forward. With a threshold of 5,
        // a low count of 3 and a high count of 1, a step of 1/60 at speed 4 is split into three of
        // 1/180, which steadies the wheel spin where slip changes fastest.
        const PxU32 substeps = speed < sim.getSubStepThresholdSpeed() ? sim.getLowForwardSpeedSubStepCount()
                                                                      : sim.getHighForwardSpeedSubStepCount();
        const float dt = timestep / (float)(substeps > 0 ? substeps : 1);
        PxWheelQueryResult* results = nullptr;
        PxU32 resultCount = 0;
        if (vehicleWheelQueryResults != nullptr)
        {
            // Results are matched by the vehicle's place in the array, so skipped vehicles keep
            // their slot.
            results = vehicleWheelQueryResults[v].wheelQueryResults;
            resultCount = vehicleWheelQueryResults[v].nbWheelQueryResults;
        }
        // Forces go in at the share of their substep; the body moves in the scene's step.
        for (PxU32 step = 0; step < substeps; ++step)
        {
            for (PxU32 w = 0; w < sim.getNbWheels() && w < vehicle->mWheelRays.size(); ++w)
            {
                // Wheels beyond the caller's room are still simulated, only without a result. Each
                // substep overwrites the one before, so the caller sees the last.
                PxWheelQueryResult* result = results != nullptr && w < resultCount ? results + w : nullptr;
                if (sim.getIsWheelDisabled(w))
                    continue;
                UpdateVehicleWheel(*vehicle, w, dt, 1.0f / (float)(substeps > 0 ? substeps : 1), gravityMagnitude,
                                   vehicleDrivableSurfaceToTireFrictionPairs, state, result);
            }
        }
    }
}
} // namespace physx
