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
