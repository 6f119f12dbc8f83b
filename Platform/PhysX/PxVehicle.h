// Vehicles of the physics layer: a vehicle with its wheels' description and
// per-wheel state over one rigid dynamic actor, the per-wheel results of the
// vehicle update, the drivable-surface friction table, and the two batch
// steps (the wheels' suspension raycasts and the vehicle update).
//
// This is the least form the engine's vehicle lists need: a vehicle knows its
// wheel count, each wheel's scene-query filter data and user data, and its
// actor. The suspension raycasts and the update are recorded by the fake back
// end and do nothing on Bullet yet (no suspension, drive or tire model).
#pragma once

#include <vector>

#include "Platform/PhysX/PxPhysicsAPI.h"

namespace physx
{
/// What the vehicle update found under one wheel: the shape and actor its
/// tire stands on, or none and in the air.
struct PxWheelQueryResult
{
    PxShape* tireContactShape = nullptr;
    PxRigidActor* tireContactActor = nullptr;
    bool isInAir = true;
};

/// Where the vehicle update writes one vehicle's wheel results.
struct PxVehicleWheelQueryResult
{
    PxWheelQueryResult* wheelQueryResults = nullptr;
    PxU32 nbWheelQueryResults = 0;
};

/// The description of a vehicle's wheels: per wheel, the filter data of its
/// suspension ray. Indices at or past getNbWheels() are refused with an
/// invalid-parameter error (getters then answer empty filter data).
class PxVehicleWheelsSimData
{
public:
    static PxVehicleWheelsSimData* allocate(PxU32 nbWheels);
    void free();
    PxU32 getNbWheels() const { return static_cast<PxU32>(m_QueryFilterData.size()); }
    void setSceneQueryFilterData(PxU32 wheel, const PxFilterData& data);
    PxFilterData getSceneQueryFilterData(PxU32 wheel) const;

private:
    std::vector<PxFilterData> m_QueryFilterData;
};

/// The changing state of a vehicle's wheels: per wheel, a user pointer.
class PxVehicleWheelsDynData
{
public:
    PxU32 getNbWheels() const { return static_cast<PxU32>(m_UserData.size()); }
    void setUserData(PxU32 wheel, void* userData);
    void* getUserData(PxU32 wheel) const;
    void setNbWheels(PxU32 count) { m_UserData.assign(count, nullptr); }

private:
    std::vector<void*> m_UserData;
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
};

/// A vehicle whose wheels are driven, braked and steered one by one.
class PxVehicleNoDrive : public PxVehicleWheels
{
public:
    /// A vehicle with room for nbWheels wheels (at least 1); null otherwise.
    static PxVehicleNoDrive* allocate(PxU32 nbWheels);
    /// Takes the actor and a copy of the wheels' description, which must have
    /// as many wheels as the vehicle was allocated with.
    void setup(PxPhysics* physics, PxRigidDynamic* vehActor, const PxVehicleWheelsSimData& wheelsData);

private:
    friend class PxVehicleWheels;
    explicit PxVehicleNoDrive(PxU32 nbWheels);
    PxU32 m_Capacity;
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
