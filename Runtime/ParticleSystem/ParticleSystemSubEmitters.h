#pragma once

// Recording the emission of a sub-emitter for one event (birth, collision or
// death of a source particle).

#include <cstddef>

#include "Runtime/ParticleSystem/Modules/SubModule.h"

struct ParticleSystemEmissionState;
struct ParticleSystemSubEmitterData;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct ParticleSystemParticles;
class Vector3f;

/// Computes the target's emission for the event at particle index of the
/// source's store; appends a command to the source's buffer when it has one
/// (a full buffer drops the event), else emits at once into the target's
/// staging store. An emission of no particles records nothing.
void RecordEmit(ParticleSystemEmissionState& emissionState, const ParticleSystemSubEmitterData& record,
                const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& ps,
                ParticleSystemSubType type, int subEmitterIndex, size_t particleIndex, float t, float dt,
                float length);

/// The particle's position and velocity (plus animated velocity) in world space.
void CalculatePositionAndVelocity(Vector3f& position, Vector3f& velocity, const ParticleSystemReadOnlyState& roState,
                                  const ParticleSystemState& state, const ParticleSystemParticles& ps, size_t index);
