#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// One wind zone as the per-particle loops read it, sampled once per frame.
struct CachedWindZone
{
    Vector3f position;
    Vector3f direction; // the zone's local z axis in world space, not normalized
    int mode;           // 0 directional, 1 sphere
    float radius;
    float strength;     // the pulsed main strength
};

/// External forces: wind zones acting on the particles.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(ExternalForcesModule)
    ExternalForcesModule() : ParticleSystemModule(false), multiplier(1.0f) {}
    /// Main thread, before the update: counts the wind zones and makes room for them.
    void Allocate(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state);
    /// In the update, before the simulation: samples the zones into the room Allocate made.
    void Cache(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state);
    /// Main thread, after the update.
    void FreeCache(ParticleSystemState& state);
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex, float dt);

    float multiplier;
};

/// The pulsed strength of a zone at T = time since level load × π.
float CalculateWindZoneStrength(float windMain, float pulseMagnitude, float pulseFrequency, float T);

/// Pulls particles towards centre, full strength there and none at and beyond radius.
void ApplyRadialForce(ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex,
                      const Vector3f& centre, float radius, float strength, float dt);
/// velocity += direction × strength × dt.
void ApplyDirectionalForce(ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex,
                           const Vector3f& direction, float strength, float dt);
