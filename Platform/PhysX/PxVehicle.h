// Vehicles of the physics layer: a vehicle with its wheels' description and
// per-wheel state over one rigid dynamic actor, the per-wheel results of the
// vehicle update, the drivable-surface friction table, and the two batch
// steps (the wheels' suspension raycasts and the vehicle update).
//
// On Bullet the suspension raycasts and the update run our own vehicle model
// (suspension, tire forces through the vehicle's tire-force shader, wheel spin
// and brakes; README.md, "Vehicles"); the fake back end records both and runs
// neither.
#pragma once

#include <vector>

#include "Platform/PhysX/PxPhysicsAPI.h"

namespace physx
{
/// The most wheels a vehicle has.
const PxU32 PX_MAX_NB_WHEELS = 20;

/// A tire model: from the wheel's slips, load and radius (and inputs a model
/// may ignore) the wheel torque, the tire's longitudinal and lateral forces
/// and its aligning moment (the last four arguments).
typedef void (*PxVehicleComputeTireForce)(const void* shaderData, PxF32 tireFriction, PxF32 longSlip, PxF32 latSlip,
                                          PxF32 camber, PxF32 wheelOmega, PxF32 wheelRadius, PxF32 recipWheelRadius,
                                          PxF32 restTireLoad, PxF32 normalisedTireLoad, PxF32 tireLoad, PxF32 gravity,
                                          PxF32 recipGravity, PxF32& wheelTorque, PxF32& tireLongForceMag,
                                          PxF32& tireLatForceMag, PxF32& tireAlignMoment);

/// What the vehicle update found under one wheel: where the wheel sits, the
/// suspension ray, the shape and actor its tire stands on (none in the air),
/// the contact, the spring force, the tire's directions and slips and the
/// steer angle. A fresh result is all zero except in the air, surface type
/// 0xFFFFFFFF and an identity local pose.
struct PxWheelQueryResult
{
    PxVec3 suspLineStart;
    PxVec3 suspLineDir;
    PxReal suspLineLength = 0;
    bool isInAir = true;
    PxRigidActor* tireContactActor = nullptr;
    PxShape* tireContactShape = nullptr;
    const PxMaterial* tireSurfaceMaterial = nullptr;
    PxU32 tireSurfaceType = 0xFFFFFFFFu;
    PxVec3 tireContactPoint;
    PxVec3 tireContactNormal;
    PxReal tireFriction = 0;
    PxReal suspJounce = 0;
    PxReal suspSpringForce = 0;
    PxVec3 tireLongitudinalDir;
    PxVec3 tireLateralDir;
    PxReal longitudinalSlip = 0;
    PxReal lateralSlip = 0;
    PxReal steerAngle = 0;
    PxTransform localPose;
};

/// Where the vehicle update writes one vehicle's wheel results.
struct PxVehicleWheelQueryResult
{
    PxWheelQueryResult* wheelQueryResults = nullptr;
    PxU32 nbWheelQueryResults = 0;
};

/// A wheel's suspension: spring and damper, how far the wheel may rise
/// (compression) and fall (droop) from its rest point, the mass it carries
/// and the camber angles.
struct PxVehicleSuspensionData
{
    PxReal mSpringStrength = 0;
    PxReal mSpringDamperRate = 0;
    PxReal mMaxCompression = 0;
    PxReal mMaxDroop = 0;
    PxReal mSprungMass = 0;
    PxReal mCamberAtRest = 0;
    PxReal mCamberAtMaxCompression = 0;
    PxReal mCamberAtMaxDroop = 0;
};

/// A wheel: size, mass and moment of inertia, spin damping, torque limits and angles.
struct PxVehicleWheelData
{
    PxReal mRadius = 0;
    PxReal mWidth = 0;
    PxReal mMass = 0;
    PxReal mMOI = 0;
    PxReal mDampingRate = 0;
    PxReal mMaxBrakeTorque = 0;
    PxReal mMaxHandBrakeTorque = 0;
    PxReal mMaxSteer = 0;
    PxReal mToeAngle = 0;
};

/// A tire's stiffnesses, friction against slip and type; the defaults are the
/// usual tire: lateral stiffness 2 and 0.3125 load units per radian, 1000
/// longitudinal and 0.1 per degree camber stiffness per unit gravity, friction
/// 1 at every slip.
struct PxVehicleTireData
{
    PxReal mLatStiffX = 2.0f;
    PxReal mLatStiffY = 17.904932f;  // 0.3125 * 180 / pi
    PxReal mLongitudinalStiffnessPerUnitGravity = 1000.0f;
    PxReal mCamberStiffnessPerUnitGravity = 5.7295780f;  // 0.1 * 180 / pi
    PxReal mFrictionVsSlipGraph[3][2] = {{0.0f, 1.0f}, {0.1f, 1.0f}, {1.0f, 1.0f}};
    PxU32 mType = 0;
};

/// How a wheel's normalised tire load is filtered before the tire model sees it.
struct PxVehicleTireLoadFilterData
{
    PxReal mMinNormalisedLoad = 0;
    PxReal mMinFilteredNormalisedLoad = 0.2f;
    PxReal mMaxNormalisedLoad = 3.0f;
    PxReal mMaxFilteredNormalisedLoad = 3.0f;
};

/// The description of a vehicle's wheels: per wheel its suspension, wheel and
/// tire data, the suspension's travel direction, the wheel centre and the
/// two force points (in the actor's frame), its shape mapping, the filter data
/// of its suspension ray and whether it is disabled; for the whole vehicle the
/// least longitudinal slip denominator, the tire load filter and the substeps
/// (below and above a speed threshold). Indices at or past the wheel count and
/// values that are not finite are refused with an invalid-parameter error
/// (getters of a bad index answer a default value).
class PxVehicleWheelsSimData
{
public:
    static PxVehicleWheelsSimData* allocate(PxU32 nbWheels);
    void free();
    PxU32 getNbWheels() const { return static_cast<PxU32>(m_Wheels.size()); }
    /// Copies wheel srcWheel of src into wheel trgWheel of this description.
    void copy(const PxVehicleWheelsSimData& src, PxU32 srcWheel, PxU32 trgWheel);

    void setSuspensionData(PxU32 wheel, const PxVehicleSuspensionData& data);
    PxVehicleSuspensionData getSuspensionData(PxU32 wheel) const;
    void setWheelData(PxU32 wheel, const PxVehicleWheelData& data);
    PxVehicleWheelData getWheelData(PxU32 wheel) const;
    void setTireData(PxU32 wheel, const PxVehicleTireData& data);
    PxVehicleTireData getTireData(PxU32 wheel) const;
    void setSuspTravelDirection(PxU32 wheel, const PxVec3& direction);
    PxVec3 getSuspTravelDirection(PxU32 wheel) const;
    void setWheelCentreOffset(PxU32 wheel, const PxVec3& offset);
    PxVec3 getWheelCentreOffset(PxU32 wheel) const;
    void setSuspForceAppPointOffset(PxU32 wheel, const PxVec3& offset);
    PxVec3 getSuspForceAppPointOffset(PxU32 wheel) const;
    void setTireForceAppPointOffset(PxU32 wheel, const PxVec3& offset);
    PxVec3 getTireForceAppPointOffset(PxU32 wheel) const;
    /// The shape of the actor that follows the wheel, or -1 for none.
    void setWheelShapeMapping(PxU32 wheel, PxI32 shapeIndex);
    PxI32 getWheelShapeMapping(PxU32 wheel) const;
    void setSceneQueryFilterData(PxU32 wheel, const PxFilterData& data);
    PxFilterData getSceneQueryFilterData(PxU32 wheel) const;
    /// A disabled wheel casts no ray, takes no force and keeps its slot.
    void enableWheel(PxU32 wheel);
    void disableWheel(PxU32 wheel);
    bool getIsWheelDisabled(PxU32 wheel) const;

    /// Longitudinal slip divides by the wheel's forward speed, at least this (> 0).
    void setMinLongSlipDenominator(PxReal minLongSlipDenominator);
    PxReal getMinLongSlipDenominator() const { return m_MinLongSlipDenominator; }
    void setTireLoadFilterData(const PxVehicleTireLoadFilterData& data);
    PxVehicleTireLoadFilterData getTireLoadFilterData() const { return m_TireLoadFilter; }
    /// Substeps of the update below and above a forward speed (threshold > 0, counts >= 1).
    void setSubStepCount(PxReal thresholdLongitudinalSpeed, PxU32 lowForwardSpeedSubStepCount,
                         PxU32 highForwardSpeedSubStepCount);
    PxReal getSubStepThresholdSpeed() const { return m_SubStepThreshold; }
    PxU32 getLowForwardSpeedSubStepCount() const { return m_LowSubSteps; }
    PxU32 getHighForwardSpeedSubStepCount() const { return m_HighSubSteps; }

    /// The number of wheel slots, disabled ones included.
    PxU32 mNbActiveWheels = 0;

private:
    struct Wheel
    {
        PxVehicleSuspensionData suspension;
        PxVehicleWheelData wheel;
        PxVehicleTireData tire;
        PxVec3 travelDirection;
        PxVec3 centreOffset;
        PxVec3 suspForcePoint;
        PxVec3 tireForcePoint;
        PxI32 shapeMapping = -1;
        PxFilterData queryFilterData;
        bool disabled = false;
    };
    bool CheckWheel(PxU32 wheel, const char* call) const;
    std::vector<Wheel> m_Wheels;
    PxReal m_MinLongSlipDenominator = 4.0f;
    PxVehicleTireLoadFilterData m_TireLoadFilter;
    PxReal m_SubStepThreshold = 5.0f;
    PxU32 m_LowSubSteps = 3;
    PxU32 m_HighSubSteps = 1;
};

/// The changing state of a vehicle's wheels: per wheel a user pointer, the
/// tire-force shader's data, the rotation speed (radians per second) and
/// angle; for the vehicle the tire-force shader.
class PxVehicleWheelsDynData
{
public:
    PxU32 getNbWheels() const { return static_cast<PxU32>(m_Wheels.size()); }
    void setUserData(PxU32 wheel, void* userData);
    void* getUserData(PxU32 wheel) const;
    void setTireForceShaderData(PxU32 wheel, const void* data);
    const void* getTireForceShaderData(PxU32 wheel) const;
    void setTireForceShaderFunction(PxVehicleComputeTireForce shader) { m_TireForceShader = shader; }
    PxVehicleComputeTireForce getTireForceShaderFunction() const { return m_TireForceShader; }
    void setWheelRotationSpeed(PxU32 wheel, PxReal speed);
    PxReal getWheelRotationSpeed(PxU32 wheel) const;
    void setWheelRotationAngle(PxU32 wheel, PxReal angle);
    PxReal getWheelRotationAngle(PxU32 wheel) const;
    /// Rotation speeds and angles back to 0.
    void setToRestState();
    void setNbWheels(PxU32 count) { m_Wheels.assign(count, Wheel()); }

private:
    struct Wheel
    {
        void* userData = nullptr;
        const void* tireForceShaderData = nullptr;
        PxReal rotationSpeed = 0;
        PxReal rotationAngle = 0;
    };
    bool CheckWheel(PxU32 wheel, const char* call) const;
    std::vector<Wheel> m_Wheels;
    PxVehicleComputeTireForce m_TireForceShader = nullptr;
};

struct PxVehicleTypes { enum Enum { eDRIVE4W = 0, eDRIVENW = 1, eDRIVETANK = 2, eNODRIVE = 3 }; };

/// A vehicle: its wheels and the rigid dynamic actor they carry.
class PxVehicleWheels
{
public:
    PxVehicleWheelsSimData mWheelsSimData;
    PxVehicleWheelsDynData mWheelsDynData;
    PxRigidDynamic* getRigidDynamicActor() const { return mActor; }
    PxVehicleTypes::Enum getVehicleType() const { return mType; }
    /// Frees the vehicle (not its actor).
    void free();

protected:
    explicit PxVehicleWheels(PxVehicleTypes::Enum type) : mType(type) {}
    virtual ~PxVehicleWheels() {}
    PxRigidDynamic* mActor = nullptr;
    PxVehicleTypes::Enum mType;

public:
    /// What the last suspension raycasts found for each wheel, read by the
    /// next update (the layer's own state).
    struct WheelRay
    {
        PxVec3 start, dir;
        PxReal length = 0;
        bool cast = false;
        bool hit = false;
        PxRaycastHit block;
    };
    std::vector<WheelRay> mWheelRays;
};

/// A vehicle whose wheels are driven, braked and steered one by one.
class PxVehicleNoDrive : public PxVehicleWheels
{
public:
    /// A vehicle of nbWheels wheels (at least 1), described by default until
    /// its set-up; null otherwise.
    static PxVehicleNoDrive* allocate(PxU32 nbWheels);
    /// Takes the actor and a copy of the wheels' description, which must have
    /// as many wheels as the vehicle was allocated with.
    void setup(PxPhysics* physics, PxRigidDynamic* vehActor, const PxVehicleWheelsSimData& wheelsData);
    /// The wheels stop turning, every input goes back to 0 and the wheel
    /// results of the last update are forgotten.
    void setToRestState();

    /// Per wheel: the drive torque, the brake torque (>= 0) and the steer angle
    /// in radians; refused (an invalid-parameter error) past the wheel count or
    /// when not finite.
    void setDriveTorque(PxU32 wheel, PxReal torque);
    PxReal getDriveTorque(PxU32 wheel) const;
    void setBrakeTorque(PxU32 wheel, PxReal torque);
    PxReal getBrakeTorque(PxU32 wheel) const;
    void setSteerAngle(PxU32 wheel, PxReal angle);
    PxReal getSteerAngle(PxU32 wheel) const;

private:
    friend class PxVehicleWheels;
    explicit PxVehicleNoDrive(PxU32 nbWheels);
    bool CheckInput(PxU32 wheel, PxReal value, const char* call) const;
    PxU32 m_Capacity;
    std::vector<PxReal> m_DriveTorque, m_BrakeTorque, m_SteerAngle;
};

/// A surface type of the friction table.
struct PxVehicleDrivableSurfaceType
{
    PxU32 mType = 0;
};

/// The friction of every tire type on every drivable surface type, and which
/// material is which surface type.
class PxVehicleDrivableSurfaceToTireFrictionPairs
{
public:
    /// A table for the given counts (both at least 1); null otherwise.
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 nbTireTypes, PxU32 nbSurfaceTypes);
    /// Sets the materials and their surface types (nbSurfaceTypes of each;
    /// a null material stands for every surface without one of its own) and
    /// every pair's friction to 1.
    void setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes, const PxMaterial** drivableSurfaceMaterials,
               const PxVehicleDrivableSurfaceType* drivableSurfaceTypes);
    void release();
    PxU32 getNbTireTypes() const { return m_NbTireTypes; }
    PxU32 getNbSurfaceTypes() const { return m_NbSurfaceTypes; }
    const PxMaterial* getDrivableSurfaceMaterial(PxU32 surface) const;
    PxVehicleDrivableSurfaceType getDrivableSurfaceType(PxU32 surface) const;
    void setTypePairFriction(PxU32 surfaceType, PxU32 tireType, float friction);
    float getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const;

private:
    PxVehicleDrivableSurfaceToTireFrictionPairs(PxU32 nbTireTypes, PxU32 nbSurfaceTypes);
    ~PxVehicleDrivableSurfaceToTireFrictionPairs() = default;
    PxU32 m_NbTireTypes, m_NbSurfaceTypes;
    std::vector<const PxMaterial*> m_Materials;
    std::vector<PxVehicleDrivableSurfaceType> m_Types;
    std::vector<float> m_Friction;
};

/// Shares totalMass among suspensions at the given points so that the masses
/// add up to it and balance about the centre of mass in the plane across the
/// gravity axis (0 x, 1 y, 2 z): one point takes everything; two share it by
/// the lever rule along their line; three or more take the smallest masses
/// that balance (for three points not on a line, the only ones). Points on one
/// line balance along it; points all in one place share equally. Refused with
/// an invalid-parameter error (nothing written): no points or more than
/// PX_MAX_NB_WHEELS, a gravity axis above 2, a mass that is not finite.
void PxVehicleComputeSprungMasses(PxU32 nbSprungMasses, const PxVec3* sprungMassCoordinates, const PxVec3& centreOfMass,
                                  PxReal totalMass, PxU32 gravityDirection, PxReal* sprungMasses);

/// Queues and executes one suspension raycast per wheel of the vehicles into
/// the batch query and the result buffer (nbSceneQueryResults results).
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles,
                                 PxU32 nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults,
                                 const bool* vehiclesToRaycast = nullptr);

/// Advances the vehicles by timestep from their last raycasts, writing each
/// vehicle's wheel results.
void PxVehicleUpdates(float timestep, const PxVec3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs& vehicleDrivableSurfaceToTireFrictionPairs,
                      PxU32 nbVehicles, PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* vehicleWheelQueryResults);
} // namespace physx
