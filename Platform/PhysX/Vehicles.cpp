// Vehicles: wheel descriptions and state, the friction table, and the two
// batch steps, which the fake back end records and Bullet does not run yet.
#include "Platform/PhysX/PxVehicle.h"
#include "Platform/PhysX/PhysXInternal.h"
#include "Platform/PhysX/Fake/PhysXFake.h"

namespace physx
{
using namespace internal;

// ---- wheels ------------------------------------------------------------------------

PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(PxU32 nbWheels)
{
    PxVehicleWheelsSimData* data = new PxVehicleWheelsSimData;
    data->m_QueryFilterData.assign(nbWheels, PxFilterData());
    return data;
}

void PxVehicleWheelsSimData::free()
{
    delete this;
}

void PxVehicleWheelsSimData::setSceneQueryFilterData(PxU32 wheel, const PxFilterData& data)
{
    if (wheel >= getNbWheels())
    {
        PX_INVALID("PxVehicleWheelsSimData::setSceneQueryFilterData: wheel index out of range");
        return;
    }
    m_QueryFilterData[wheel] = data;
}

PxFilterData PxVehicleWheelsSimData::getSceneQueryFilterData(PxU32 wheel) const
{
    if (wheel >= getNbWheels())
    {
        PX_INVALID("PxVehicleWheelsSimData::getSceneQueryFilterData: wheel index out of range");
        return PxFilterData();
    }
    return m_QueryFilterData[wheel];
}

void PxVehicleWheelsDynData::setUserData(PxU32 wheel, void* userData)
{
    if (wheel >= getNbWheels())
    {
        PX_INVALID("PxVehicleWheelsDynData::setUserData: wheel index out of range");
        return;
    }
    m_UserData[wheel] = userData;
}

void* PxVehicleWheelsDynData::getUserData(PxU32 wheel) const
{
    if (wheel >= getNbWheels())
    {
        PX_INVALID("PxVehicleWheelsDynData::getUserData: wheel index out of range");
        return nullptr;
    }
    return m_UserData[wheel];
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

PxVehicleNoDrive::PxVehicleNoDrive(PxU32 nbWheels) : PxVehicleWheels(PxVehicleTypes::eNODRIVE), m_Capacity(nbWheels) {}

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
