// Constructors and seeding of the modules that keep a random generator, and
// the entry points whose bodies the modules' own work fills in.

#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"

uint32_t GetModuleSeed(const ParticleSystemReadOnlyState& roState)
{
    return roState.randomSeed != 0 ? roState.randomSeed : GetGlobalRandomSeed();
}

InitialModule::InitialModule()
    : ParticleSystemModule(true)
    , randomizeRotationDirection(0.0f)
    , gravityModifier(0.0f)
    , maxNumParticles(1000)
    , rotation3D(false)
    , inheritVelocity(0.0f)
{
}

void InitialModule::AwakeFromLoad(ParticleSystem* /*system*/, const ParticleSystemReadOnlyState& roState)
{
    ResetSeed(roState);
}

void InitialModule::ResetSeed(const ParticleSystemReadOnlyState& roState)
{
    m_Random.SetSeed(GetModuleSeed(roState));
}

ShapeModule::ShapeModule()
    : ParticleSystemModule(true)
    , type(4)
    , radius(1.0f)
    , angle(25.0f)
    , length(5.0f)
    , boxX(1.0f)
    , boxY(1.0f)
    , boxZ(1.0f)
    , arc(360.0f)
    , placementMode(0)
    , m_MeshMaterialIndex(0)
    , m_MeshNormalOffset(0.0f)
    , randomDirection(false)
    , m_UseMeshMaterialIndex(false)
    , m_UseMeshColors(true)
    , m_ParticleSystem(nullptr)
{
}

void ShapeModule::AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& roState)
{
    m_ParticleSystem = system;
    ResetSeed(roState);
    UpdateCachedMesh();
}

void ShapeModule::ResetSeed(const ParticleSystemReadOnlyState& roState)
{
    m_Random.SetSeed(GetModuleSeed(roState));
}

EmissionModule::EmissionModule()
    : ParticleSystemModule(true)
{
    m_EmissionData.m_Type = 0;
    for (int i = 0; i < ParticleSystemEmissionData::kMaxNumBursts; ++i)
    {
        m_EmissionData.time[i] = 0.0f;
        m_EmissionData.cnt[i] = 30;
        m_EmissionData.cntmax[i] = 30;
    }
    m_EmissionData.m_BurstCount = 0;
}

void EmissionModule::AwakeFromLoad(ParticleSystem* /*system*/, const ParticleSystemReadOnlyState& roState)
{
    ResetSeed(roState);
}

void EmissionModule::ResetSeed(const ParticleSystemReadOnlyState& roState)
{
    m_Random.SetSeed(GetModuleSeed(roState));
}

void EmissionModule::Emit(ParticleSystemEmissionState&, unsigned long& amountOfParticlesToEmit,
                          unsigned long& numContinuous, Rand&, const ParticleSystemEmissionData&, const Vector3f&,
                          float, float, float, float)
{
    amountOfParticlesToEmit = 0;
    numContinuous = 0;
}

CollisionModule::CollisionModule()
    : ParticleSystemModule(false)
    , type(0)
    , collisionMode(0)
    , minKillSpeed(0.0f)
    , radiusScale(1.0f)
    , collidesWith(0xFFFFFFFFu)
    , maxCollisionShapes(256)
    , quality(0)
    , voxelSize(0.5f)
    , collisionMessages(false)
    , collidesWithDynamic(true)
    , interiorCollisions(true)
{
    m_Dampen.scalar = 0.0f;
    m_EnergyLossOnCollision.scalar = 0.0f;
}

void CollisionModule::AwakeFromLoad(ParticleSystem* /*system*/, const ParticleSystemReadOnlyState& roState)
{
    ResetSeed(roState);
}

void CollisionModule::ResetSeed(const ParticleSystemReadOnlyState& roState)
{
    m_Random.SetSeed(GetModuleSeed(roState));
}

int SubModule::GetSubEmitterTypeCount(ParticleSystemSubType type) const
{
    const PPtr<ParticleSystem>* first = type == kParticleSystemSubTypeBirth      ? &subEmitterBirth
                                        : type == kParticleSystemSubTypeCollision ? &subEmitterCollision
                                                                                  : &subEmitterDeath;
    const PPtr<ParticleSystem>* second = type == kParticleSystemSubTypeBirth      ? &subEmitterBirth1
                                         : type == kParticleSystemSubTypeCollision ? &subEmitterCollision1
                                                                                   : &subEmitterDeath1;
    int count = 0;
    if (first->GetInstanceID() != 0 && (ParticleSystem*)*first != nullptr)
        ++count;
    if (second->GetInstanceID() != 0 && (ParticleSystem*)*second != nullptr)
        ++count;
    return count;
}
