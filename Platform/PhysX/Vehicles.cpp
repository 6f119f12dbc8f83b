// Vehicles: wheel descriptions and state, the friction table, and the two
// batch steps, which the fake back end records and Bullet does not run yet.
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
bool VehicleVecIsFinite(const PxVec3& v)
{
    return v.isFinite();
}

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
    for (const auto& point : d.mFrictionVsSlipGraph)
        finite = finite && std::isfinite(point[0]) && std::isfinite(point[1]);
    return finite;
}

void ReportVehicleRefusal(const char* call, const char* what)
{
    std::string message = std::string(call) + ": " + what;
    ReportError(PxErrorCode::eINVALID_PARAMETER, message.c_str(), __FILE__, __LINE__);
}
} // namespace

PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(PxU32 nbWheels)
{
    PxVehicleWheelsSimData* data = new PxVehicleWheelsSimData;
    data->m_Wheels.assign(nbWheels, Wheel());
    data->mNbActiveWheels = nbWheels;
    return data;
}

void PxVehicleWheelsSimData::free()
{
    delete this;
}

bool PxVehicleWheelsSimData::CheckWheel(PxU32 wheel, const char* call) const
{
    if (wheel < getNbWheels())
        return true;
    ReportVehicleRefusal(call, "wheel index out of range");
    return false;
}

void PxVehicleWheelsSimData::copy(const PxVehicleWheelsSimData& src, PxU32 srcWheel, PxU32 trgWheel)
{
    if (!src.CheckWheel(srcWheel, "PxVehicleWheelsSimData::copy") || !CheckWheel(trgWheel, "PxVehicleWheelsSimData::copy"))
        return;
    m_Wheels[trgWheel] = src.m_Wheels[srcWheel];
}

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
    if (CheckWheel(wheel, "PxVehicleWheelsSimData::setWheelShapeMapping"))
        m_Wheels[wheel].shapeMapping = shapeIndex < 0 ? -1 : shapeIndex;
}

PxI32 PxVehicleWheelsSimData::getWheelShapeMapping(PxU32 wheel) const
{
    return CheckWheel(wheel, "PxVehicleWheelsSimData::getWheelShapeMapping") ? m_Wheels[wheel].shapeMapping : -1;
}

void PxVehicleWheelsSimData::setSceneQueryFilterData(PxU32 wheel, const PxFilterData& data)
{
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
    if (CheckWheel(wheel, "PxVehicleWheelsSimData::disableWheel"))
        m_Wheels[wheel].disabled = true;
}

bool PxVehicleWheelsSimData::getIsWheelDisabled(PxU32 wheel) const
{
    return CheckWheel(wheel, "PxVehicleWheelsSimData::getIsWheelDisabled") ? m_Wheels[wheel].disabled : true;
}

void PxVehicleWheelsSimData::setMinLongSlipDenominator(PxReal value)
{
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
    if (!finite || data.mMaxNormalisedLoad <= data.mMinNormalisedLoad)
    {
        ReportVehicleRefusal("PxVehicleWheelsSimData::setTireLoadFilterData", "finite loads with max above min");
        return;
    }
    m_TireLoadFilter = data;
}

void PxVehicleWheelsSimData::setSubStepCount(PxReal threshold, PxU32 low, PxU32 high)
{
    if (!(threshold > 0.0f) || !std::isfinite(threshold) || low == 0 || high == 0)
    {
        ReportVehicleRefusal("PxVehicleWheelsSimData::setSubStepCount", "a finite threshold above 0 and counts of at least 1");
        return;
    }
    m_SubStepThreshold = threshold;
    m_LowSubSteps = low;
    m_HighSubSteps = high;
}

bool PxVehicleWheelsDynData::CheckWheel(PxU32 wheel, const char* call) const
{
    if (wheel < getNbWheels())
        return true;
    ReportVehicleRefusal(call, "wheel index out of range");
    return false;
}

void PxVehicleWheelsDynData::setUserData(PxU32 wheel, void* userData)
{
    if (CheckWheel(wheel, "PxVehicleWheelsDynData::setUserData"))
        m_Wheels[wheel].userData = userData;
}

void* PxVehicleWheelsDynData::getUserData(PxU32 wheel) const
{
    return CheckWheel(wheel, "PxVehicleWheelsDynData::getUserData") ? m_Wheels[wheel].userData : nullptr;
}

void PxVehicleWheelsDynData::setTireForceShaderData(PxU32 wheel, const void* data)
{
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
    for (Wheel& wheel : m_Wheels)
    {
        wheel.rotationSpeed = 0.0f;
        wheel.rotationAngle = 0.0f;
    }
}

// ---- vehicles ----------------------------------------------------------------------

void PxVehicleWheels::free()
{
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
}

PxVehicleNoDrive* PxVehicleNoDrive::allocate(PxU32 nbWheels)
{
    if (nbWheels == 0)
    {
        PX_INVALID("PxVehicleNoDrive::allocate: a vehicle needs at least one wheel");
        return nullptr;
    }
    return new PxVehicleNoDrive(nbWheels);
}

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
}

void PxVehicleNoDrive::setToRestState()
{
    mWheelsDynData.setToRestState();
    m_DriveTorque.assign(m_Capacity, 0.0f);
    m_BrakeTorque.assign(m_Capacity, 0.0f);
    m_SteerAngle.assign(m_Capacity, 0.0f);
}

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
    if (CheckInput(wheel, torque, "PxVehicleNoDrive::setDriveTorque"))
        m_DriveTorque[wheel] = torque;
}

PxReal PxVehicleNoDrive::getDriveTorque(PxU32 wheel) const
{
    return wheel < m_Capacity ? m_DriveTorque[wheel] : 0.0f;
}

void PxVehicleNoDrive::setBrakeTorque(PxU32 wheel, PxReal torque)
{
    if (!CheckInput(wheel, torque, "PxVehicleNoDrive::setBrakeTorque"))
        return;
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
    if (nbTireTypes == 0 || nbSurfaceTypes == 0)
    {
        PX_INVALID("PxVehicleDrivableSurfaceToTireFrictionPairs::allocate: needs at least one tire and one surface type");
        return nullptr;
    }
    return new PxVehicleDrivableSurfaceToTireFrictionPairs(nbTireTypes, nbSurfaceTypes);
}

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
    if (surfaceType >= m_NbSurfaceTypes || tireType >= m_NbTireTypes || !std::isfinite(friction) || friction < 0)
    {
        PX_INVALID("PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction: type out of range or friction "
                   "not finite and non-negative");
        return;
    }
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
float SprungAxis(const PxVec3& v, PxU32 axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

/// Masses a + b s_i over the coordinates s_i that add up to total and whose
/// moment about 0 vanishes, with the smallest sum of squares; false when all
/// coordinates are one.
bool SprungMassesAlongLine(PxU32 n, const float* s, float total, float* out)
{
    double sum = 0, sumSq = 0;
    for (PxU32 i = 0; i < n; ++i)
    {
        sum += s[i];
        sumSq += (double)s[i] * s[i];
    }
    const double det = n * sumSq - sum * sum;
    if (!(det > 1e-12 * (sumSq + 1.0)))
        return false;
    const double a = total * sumSq / det;
    const double b = -total * sum / det;
    for (PxU32 i = 0; i < n; ++i)
        out[i] = (float)(a + b * s[i]);
    return true;
}
} // namespace

void PxVehicleComputeSprungMasses(PxU32 nbSprungMasses, const PxVec3* sprungMassCoordinates, const PxVec3& centreOfMass,
                                  PxReal totalMass, PxU32 gravityDirection, PxReal* sprungMasses)
{
    if (nbSprungMasses == 0 || nbSprungMasses > PX_MAX_NB_WHEELS || gravityDirection > 2 || !std::isfinite(totalMass) ||
        sprungMassCoordinates == nullptr || sprungMasses == nullptr)
    {
        PX_INVALID("PxVehicleComputeSprungMasses: 1 to 20 points, a gravity axis of 0, 1 or 2 and a finite mass");
        return;
    }
    const PxU32 n = nbSprungMasses;
    const PxU32 axisA = gravityDirection == 0 ? 1 : 0;
    const PxU32 axisB = gravityDirection == 2 ? 1 : 2;
    double x[PX_MAX_NB_WHEELS], z[PX_MAX_NB_WHEELS];
    for (PxU32 i = 0; i < n; ++i)
    {
        x[i] = SprungAxis(sprungMassCoordinates[i], axisA) - SprungAxis(centreOfMass, axisA);
        z[i] = SprungAxis(sprungMassCoordinates[i], axisB) - SprungAxis(centreOfMass, axisB);
    }
    if (n == 1)
    {
        sprungMasses[0] = totalMass;
        return;
    }

    // The smallest masses m_i = l0 + l1 x_i + l2 z_i that add up to the total and
    // balance in both directions: G l = (M, 0, 0) with G = A A^T.
    double g[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (PxU32 i = 0; i < n; ++i)
    {
        const double row[3] = {1.0, x[i], z[i]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                g[r][c] += row[r] * row[c];
    }
    const double cof00 = g[1][1] * g[2][2] - g[1][2] * g[2][1];
    const double cof10 = -(g[0][1] * g[2][2] - g[0][2] * g[2][1]);
    const double cof20 = g[0][1] * g[1][2] - g[0][2] * g[1][1];
    const double det = g[0][0] * cof00 + g[1][0] * cof10 + g[2][0] * cof20;
    const double scale = g[1][1] + g[2][2] + 1.0;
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
        ux = cxz;
        uz = root - half;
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
    for (PxU32 i = 0; i < n; ++i)
        s[i] = (float)(x[i] * ux + z[i] * uz);
    if (SprungMassesAlongLine(n, s, totalMass, sprungMasses))
        return;
    for (PxU32 i = 0; i < n; ++i)
        sprungMasses[i] = totalMass / (float)n;
}

// ---- the batch steps ---------------------------------------------------------------

void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles,
                                 PxU32 nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults, const bool*)
{
    if (!IsFake())
        return;
    fake::Call call;
    call.name = "vehicleSuspensionRaycasts";
    call.object = batchQuery;
    call.buffer = sceneQueryResults;
    call.vehicles = vehicles;
    call.count = nbVehicles;
    call.capacity = nbSceneQueryResults;
    RecordFakeCall(call);
}

void PxVehicleUpdates(float timestep, const PxVec3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs& vehicleDrivableSurfaceToTireFrictionPairs,
                      PxU32 nbVehicles, PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* vehicleWheelQueryResults)
{
    if (!IsFake())
        return;
    fake::Call call;
    call.name = "vehicleUpdates";
    call.vector = gravity;
    call.object = &vehicleDrivableSurfaceToTireFrictionPairs;
    call.buffer = vehicleWheelQueryResults;
    call.vehicles = vehicles;
    call.count = nbVehicles;
    call.timestep = timestep;
    RecordFakeCall(call);
}
} // namespace physx
