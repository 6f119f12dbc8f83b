// How particles enter a system: the emission of each update step, sub-emitter
// commands and script emission all append to a store and run the same start
// sequence (StartModules), which spreads the continuous particles of a step
// over its length. Particles leave through KillParticle, which also fires the
// death sub-emitters.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemSubEmitters.h"

namespace
{
// Two salts, so that one particle's start speed and inherited velocity get unrelated factors
// although both come from its single random seed.
const uint32_t kStartSpeedSalt = 0x96AA4DE3u;
const uint32_t kInheritVelocitySalt = 3401255u;
/// Copies of EmitParticlesExternal stay on the stack up to this many bytes.
const size_t kMaxStackCopyBytes = 1999;

bool HasActiveGameObject(const ParticleSystem& system)
{
    return system.GetGameObjectPtr() != nullptr && system.GetGameObject().IsActive();
}

/// Emission into a system on an active game object keeps it updating.
void StartPlayingForEmission(ParticleSystem& system)
{
    if (!HasActiveGameObject(system))
        return;
    ParticleSystemState& state = system.GetState();
    state.playing = true;
    state.stopEmitting = true;
    system.AddToManager();
}

/// The store attributes a given particle needs.
void EnableAttributesFor(ParticleSystem& system, const ParticleSystemParticle& particle)
{
    // Any nonzero component counts, since the squared magnitude covers all three axes.
    if (SqrMagnitude(particle.rotationalSpeed) != 0.0f)
        system.SetUsesRotationalSpeed();
    // Rotation about z alone fits the plain layout; only x or y, in angle or speed, asks for the
    // 3D arrays.
    if (particle.rotation.x != 0.0f || particle.rotation.y != 0.0f || particle.rotationalSpeed.x != 0.0f ||
        particle.rotationalSpeed.y != 0.0f)
        system.SetUses3DRotation();
}

// Particles that move with the transform are stored in emitter space and need no matrix. The
// result is a reference into state, so a later change to localToWorld shows through it.
const Matrix4x4f& EmitterMatrix(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state)
{
    return roState.moveWithTransform ? Matrix4x4f::identity : state.localToWorld;
}
}

// A pure function of seed and salt: the same particle gets the same factor every time, with no
// stored random state. The unsigned arithmetic wraps by design.
float ParticleRandomFactor(uint32_t seed, uint32_t salt)
{
    const uint32_t s = seed + salt;
    const uint32_t w = s * 1790253981u + 1900727103u;
    const uint32_t u = s ^ (s << 11);
    // The shifted term has at most 13 bits, so the result stays within the 23 bits of the mask,
    // and dividing by the mask's value gives a factor from 0 to 1, both ends included.
    const uint32_t bits = ((u ^ (u >> 8) ^ w) & 0x7FFFFFu) ^ (w >> 19);
    return (float)bits * (1.0f / 8388607.0f);
}

void InitializeEmitAccumulator(dynamic_array<float, 4>& accumulator, size_t count)
{
    if (accumulator.capacity() < count)
        accumulator.reserve(count);
    // The resize leaves the elements unset, so all of them are zeroed, including those that held
    // values before.
    accumulator.resize_uninitialized(count);
    std::fill(accumulator.begin(), accumulator.end(), 0.0f);
}

// Grows the store by up to count particles and returns the index of the first new one. With 90
// live, 20 asked and a limit of 100, the size becomes 100 and the result is 90. Fewer may be added
// than asked, so callers take the end of the range from array_size, not from count. In a full
// store the result equals the size and loops over the new range do nothing.
size_t ParticleSystem::AddNewParticles(ParticleSystemParticles& ps, size_t count) const
{
    const size_t oldCount = ps.array_size();
    // The sum in 64 bits saturates: a script's count near the int range adds to a live count.
    const size_t newCount = LimitParticleCount(count > SIZE_MAX - oldCount ? SIZE_MAX : oldCount + count);
    // A store that cannot grow is full: the particles beyond it are dropped.
    if (newCount > oldCount && (!ps.array_reserve((newCount + 63) & ~(size_t)63) || !ps.array_resize(newCount)))
        return oldCount;
    // The limit can lie below the live count; the store is then cut down to it and no particle is
    // new.
    if (newCount < oldCount)
        ps.array_resize(newCount);
    return std::min(newCount, oldCount);
}

bool ParticleSystem::GetIsDistanceEmitter() const
{
    return m_EmissionModule.GetType() == 1;
}

size_t ParticleSystem::EmitFromData(ParticleSystemEmissionState& emissionState, size_t& numContinuous, Rand& random,
                                    const ParticleSystemEmissionData& emissionData, const Vector3f& velocity,
                                    float fromT, float toT, float dt, float length)
{
    // Emit takes references to unsigned long, which need not be the same type as size_t, so the
    // results pass through locals. The return value is the whole amount, and numContinuous is the
    // part of it spread over the step.
    unsigned long amount = 0;
    unsigned long continuous = 0;
    EmissionModule::Emit(emissionState, amount, continuous, random, emissionData, velocity, fromT, toT, dt, length);
    numContinuous = continuous;
    return amount;
}

size_t ParticleSystem::EmitFromModules(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                       ParticleSystemEmissionState& emissionState, size_t& numContinuous,
                                       const Vector3f& velocity, float fromT, float toT, float dt)
{
    EmissionModule& emission = system.m_EmissionModule;
    // A disabled module leaves numContinuous untouched, so the caller has to initialize it.
    if (!emission.enabled)
        return 0;
    return EmitFromData(emissionState, numContinuous, emission.GetRandom(), emission.GetEmissionDataRef(), velocity,
                        fromT, toT, dt, roState.lengthInSec);
}

// Appends the particles to ps and starts them with the system's own emission state and emitter
// velocity. The unnamed float parameter is not used.
void ParticleSystem::StartParticles(ParticleSystem& system, ParticleSystemParticles& ps, float, float t, float dt,
                                    size_t numContinuous, size_t amountOfParticlesToEmit, float frameOffset)
{
    if (amountOfParticlesToEmit == 0)
        return;
    const size_t fromIndex = system.AddNewParticles(ps, amountOfParticlesToEmit);
    ParticleSystemState& state = *system.m_State;
    const ParticleSystemReadOnlyState& roState = *system.m_ReadOnlyState;
    StartModules(system, roState, state, state.emissionState, state.emitterVelocity, EmitterMatrix(roState, state), ps,
                 fromIndex, dt, t, numContinuous, frameOffset);
}

// Counterpart of StartParticles that creates no particles: it records the emission, with what is
// needed to work out the birth times later. Cull empties this list along with the stores.
void ParticleSystem::StartParticlesProcedural(ParticleSystem& system, ParticleSystemParticles&, float, float t, float dt,
                                              size_t numContinuous, size_t amountOfParticlesToEmit, float)
{
    ParticleSystemState& state = *system.m_State;
    size_t existing = 0;
    for (const ParticleSystemEmitReplay& replay : state.emitReplay)
        existing += (size_t)replay.particleCount;
    // The recorded particles count against the limit as live ones would. With 95 recorded, 10 more
    // and a limit of 100, the new record holds 5.
    const size_t total = system.LimitParticleCount(existing + amountOfParticlesToEmit);
    if (total <= existing)
        return;
    ParticleSystemEmitReplay replay;
    replay.t = t;
    replay.aliveTime = 0.0f;
    replay.carry = state.emissionState.m_ToEmitAccumulator;
    // The spacing is a fraction of the step; times dt it becomes seconds. A spacing of 0.25 in a
    // step of 0.04 puts births 0.01 seconds apart.
    replay.emitGap = state.emissionState.m_ParticleSpacing * dt;
    replay.particleCount = (int)(total - existing);
    replay.continuousCount = numContinuous;
    replay.unused = 0;
    state.emitReplay.push_back(replay);
}

// Starts the particles from fromIndex to the end of ps, which the caller has already appended. The
// order matters: the initial and shape modules run before StartVelocity, which scales the velocity
// they leave, and only then is each particle aged to the end of the step. Particles that die
// during this aging are removed, so ps can end up shorter than it was on entry.
void ParticleSystem::StartModules(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                  ParticleSystemState& state, const ParticleSystemEmissionState& emissionState,
                                  const Vector3f& emitVelocity, const Matrix4x4f& matrix, ParticleSystemParticles& ps,
                                  size_t fromIndex, float dt, float t, size_t numContinuous, float frameOffset)
{
    system.m_InitialModule->Start(roState, state, ps, matrix, fromIndex, t);
    if (system.m_ShapeModule.enabled)
        system.m_ShapeModule.Start(roState, state, ps, matrix, fromIndex, t, true);
    StartVelocity(system, roState, ps, fromIndex, emitVelocity, t, true);

    const SubModule& sub = *system.m_SubModule;
    // Live end of the range; KillParticle lowers it while the array keeps its size until the final
    // resize.
    size_t count = ps.array_size();
    size_t i = fromIndex;
    while (i < count)
    {
        // Continuous particles are spread back over the step; bursts are not aged.
        const size_t k = i - fromIndex;
        // With an accumulator of 0.5, a spacing of 0.25 and a step of 0.04, the particles k = 0,
        // 1, 2 get fractions 0.125, 0.375, 0.625 and ages 0.005, 0.015, 0.025. The clamp keeps
        // each age within the step.
        float fraction = 0.0f;
        if (k < numContinuous)
            fraction = std::min(std::max((emissionState.m_ToEmitAccumulator + (float)k) *
                                             emissionState.m_ParticleSpacing,
                                         0.0f),
                                1.0f);
        const float age = fraction * dt;
        // A particle killed here is replaced by the last one, which takes the
        // same k and is examined again.
        for (;;)
        {
            UpdateModulesPreSimulationIncremental(system, roState, state, ps, i, i + 1, age);
            // The emitter was further back when the particle was born. At 10 units per second,
            // half of a 0.04 step moves the birth point back by 0.2; frameOffset adds whole or
            // partial steps to that.
            ps.position[i] -= emitVelocity * ((fraction + frameOffset) * dt);
            // Age is kept as a percentage of the start lifetime: 0.02 seconds of a 2 second life
            // adds 1.
            ps.agePercent[i] += age * 100.0f * ps.invStartLifetime[i];
            if (ps.agePercent[i] <= 100.0f)
                break;
            KillParticle(roState, state, ps, i, count);
            // The killed particle was the last one, so nothing moved into slot i.
            if (i >= count)
                break;
        }
        if (i >= count)
            break;

        // The velocity is applied only for the particle's own age, after the modules have had
        // their say on it, so a burst particle stays at its birth point.
        ps.position[i] += (ps.velocity[i] + ps.animatedVelocity[i]) * age;
        if (ps.usesRotationalSpeed)
        {
            // The z angle turns whenever rotational speed is in use; the x and y arrays are
            // touched only with 3D rotation on.
            ps.rotation[2][i] += ps.rotationalSpeed[2][i] * age;
            if (ps.uses3DRotation)
            {
                ps.rotation[0][i] += ps.rotationalSpeed[0][i] * age;
                ps.rotation[1][i] += ps.rotationalSpeed[1][i] * age;
            }
        }
        // Sub-emitters see only the time this particle has lived, not the whole step.
        if (sub.enabled)
            sub.Update(roState, state, ps, i, i + 1, age);
        ++i;
    }
    // Cuts off the tail left behind by the particles killed above.
    ps.array_resize(count);
}

// Turns the velocity set by the earlier modules into the final start velocity: scaled by the start
// speed, then with a share of the emitter's velocity added. The inherited part comes second so
// that the start speed does not scale it.
void ParticleSystem::StartVelocity(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                   ParticleSystemParticles& ps, size_t fromIndex, const Vector3f& emitVelocity, float t,
                                   bool applyStartSpeed)
{
    // Curves are read at the system's position in its duration, not at the particle's age.
    const float normalizedT = t / roState.lengthInSec;
    const InheritVelocityModule& inherit = *system.m_InheritVelocityModule;
    const int inheritState = inherit.m_Curve.minMaxState;
    // Curve-valued inheritance is applied over the lifetime by the module itself.
    const bool inheritAtStart = !roState.moveWithTransform && inherit.enabled && inherit.m_Mode == 0 &&
                                (inheritState == kMMCScalar || inheritState == kMMCTwoConstants);
    const size_t count = ps.array_size();
    if (applyStartSpeed)
    {
        const MinMaxCurve& startSpeed = system.m_InitialModule->startSpeed;
        // The factor comes from the particle's seed, so starting the same particle again gives the
        // same speed.
        for (size_t i = fromIndex; i < count; ++i)
            ps.velocity[i] *= Evaluate(startSpeed, normalizedT, ParticleRandomFactor(ps.randomSeed[i], kStartSpeedSalt));
    }
    if (inheritAtStart)
    {
        for (size_t i = fromIndex; i < count; ++i)
        {
            const float k = Evaluate(inherit.m_Curve, normalizedT,
                                     ParticleRandomFactor(ps.randomSeed[i], kInheritVelocitySalt));
            ps.velocity[i] += emitVelocity * k;
        }
    }
}

// Removes a particle in constant time by copying the last one over it, so the order of particles
// is not kept and the caller must look at index again. It lowers only count; shrinking the array
// is left to the caller. The count must be at least 1.
void ParticleSystem::KillParticle(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                  ParticleSystemParticles& ps, size_t index, size_t& count)
{
    const ParticleSystemSubEmitterRecords& deaths = state.subEmittersDeath;
    for (int j = 0; j < deaths.count; ++j)
    {
        // A death brings the target's bursts at time 0 and its rate over a tiny step.
        ParticleSystemEmissionState emissionState;
        // Has to run before the overwrite below, while index still refers to the dying particle.
        // The emission state is new for each record, so no fraction carries over from one death to
        // the next.
        RecordEmit(emissionState, deaths.data[j], roState, state, ps, kParticleSystemSubTypeDeath, j, index, 0.0001f,
                   0.0001f, 1.0f);
    }
    ps.element_assign(index, count - 1);
    --count;
}

// Carries out a sub-emitter command on its target: builds a matrix from the command's position and
// velocity, starts the particles with it and then simulates the time the command spent waiting. A
// count of zero or less does nothing.
void ParticleSystem::Emit(ParticleSystem& target, const SubEmitterEmitCommand& command, ParticleSystemEmitMode mode)
{
    const int amount = command.emitCount;
    if (amount <= 0)
        return;
    const ParticleSystemReadOnlyState& roState = *target.m_ReadOnlyState;
    ParticleSystemState& state = *target.m_State;

    // The particles head along the command's velocity.
    const float speed = Magnitude(command.velocity);
    // A nearly still command gets a zero direction instead of a division by a tiny speed.
    const Vector3f direction = speed > Vector3f::epsilon ? command.velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    // The up vector shifts from z to y as the direction nears the z axis. A direction of (1, 0, 0)
    // gives up (0, 0, 1), and (0, 0, 1) gives up (0, 1, 0), since z could not serve as up for
    // itself.
    const float c = std::fabs(Dot(direction, Vector3f(0.0f, 0.0f, 1.0f)));
    const Vector3f up = Vector3f(0.0f, 0.0f, 1.0f) * (1.0f - c) + Vector3f(0.0f, 1.0f, 0.0f) * c;
    Matrix3x3f rotation;
    if (!LookRotationToMatrix(direction, up, &rotation))
        rotation = Matrix3x3f();
    Matrix4x4f matrix(rotation);
    matrix.Get(0, 3) = command.position.x;
    matrix.Get(1, 3) = command.position.y;
    matrix.Get(2, 3) = command.position.z;

    Vector3f emitVelocity = command.velocity;
    // The command is in world space; a system that keeps its particles in emitter space needs both
    // the matrix and the velocity converted.
    if (roState.moveWithTransform)
    {
        Matrix4x4f local;
        MultiplyMatrices3x4(state.worldToLocal, matrix, local);
        matrix = local;
        emitVelocity = state.worldToLocal.MultiplyVector3(command.velocity);
    }

    // A looping target reads its curves within one cycle: time 12.5 with a length of 5 becomes
    // 2.5.
    float t = command.time;
    if (roState.looping)
        t = std::fmod(t, roState.lengthInSec);

    // Outside direct mode the new particles go to the staging store, and m_Particles is not
    // appended to here.
    ParticleSystemParticles& ps = mode == kParticleSystemEMDirect ? *target.m_Particles : target.m_ParticlesStaging;
    const size_t fromIndex = target.AddNewParticles(ps, (size_t)amount);
    // The count is held at zero before the cast, because a negative int would turn into a huge
    // size_t and mark every particle as continuous.
    StartModules(target, roState, state, command.emissionState, emitVelocity, matrix, ps, fromIndex,
                 command.deltaTime, t, (size_t)std::max(command.continuousCount, 0), 0.0f);

    // Particles placed behind existing ones do not start the system again.
    if (fromIndex == 0)
        StartPlayingForEmission(target);

    // Catch up with the time the command waited (none for recorded commands).
    const float delta = GetFrameDeltaTime();
    // A frame delta of zero would keep the loop below from ever ending.
    if (delta > 0.0001f)
    {
        float remaining = command.remainingTime;
        // Only whole frames are made up. With 0.05 remaining and a delta of 0.02 there are two
        // steps, and the last 0.01 is dropped. The end of the range is read anew in each step,
        // since particles may have died.
        while (remaining >= delta)
        {
            UpdateModulesPreSimulationIncremental(target, roState, state, ps, fromIndex, ps.array_size(), delta);
            SimulateParticles(roState, state, ps, fromIndex, delta);
            if (target.m_SubModule->enabled)
                target.m_SubModule->Update(roState, state, ps, fromIndex, ps.array_size(), delta);
            remaining -= delta;
            if (target.m_CollisionModule->enabled)
                target.m_CollisionModule->Update(roState, state, ps, fromIndex, delta);
        }
    }
}

// Emits count particles at once from where the transform is now, even if the state still holds the
// matrices of the last update.
void ParticleSystem::Emit(int count)
{
    if (count <= 0)
        return;
    StartPlayingForEmission(*this);
    if (m_Particles->array_size() == 0)
        AllocateParticleArrays(*this);
    const bool shapeEnabled = m_ShapeModule.enabled;
    if (shapeEnabled)
        m_ShapeModule.AcquireMeshData();

    // The transform as it is now, for this emission only.
    ParticleSystemState& state = *m_State;
    // These four values are overwritten below and put back at the end, so the next regular step
    // does not take this call's transform for its own.
    const Matrix4x4f savedLocalToWorld = state.localToWorld;
    const Matrix4x4f savedWorldToLocal = state.worldToLocal;
    const Vector3f savedEmitterScale = state.emitterScale;
    const Vector3f savedShapeScale = state.shapeScale;
    // Without a game object or transform, the matrices already in state are used.
    if (GetGameObjectPtr() != nullptr)
    {
        if (Transform* transform = GetGameObject().QueryComponentTransform())
        {
            CalculateEmitterMatrix(*transform, m_ReadOnlyState->scalingMode, state.localToWorld, &state.emitterScale,
                                   &state.shapeScale);
            InvertMatrix4x4_General3D(state.localToWorld.GetPtr(), state.worldToLocal.GetPtr());
        }
    }

    const size_t fromIndex = AddNewParticles(*m_Particles, (size_t)count);
    // With a step of 0 and no continuous particles, every fraction and age is 0, so all particles
    // start as a burst at the current system time.
    StartModules(*this, *m_ReadOnlyState, state, state.emissionState, state.emitterVelocity,
                 EmitterMatrix(*m_ReadOnlyState, state), *m_Particles, fromIndex, 0.0f, state.time, 0, 0.0f);

    state.localToWorld = savedLocalToWorld;
    state.worldToLocal = savedWorldToLocal;
    state.emitterScale = savedEmitterScale;
    state.shapeScale = savedShapeScale;
    if (shapeEnabled)
        m_ShapeModule.ReleaseMeshData();
}

// Adds one particle given by a script as it stands, without running the start modules. The
// lifetime is clamped in the caller's own particle.
void ParticleSystem::EmitParticleExternal(ParticleSystemParticle& particle)
{
    ParticleSystemState& state = *m_State;
    // A particle given by a script cannot be rebuilt from the system's time, so the system may no
    // longer be culled. The flag is set even when the particle is dropped below.
    state.invalidateProcedural = true;
    particle.lifetime = std::min(particle.lifetime, particle.startLifetime);
    state.maxSize = std::max(state.maxSize, particle.size);
    // Written as a negation so that a NaN lifetime is dropped too.
    if (!(particle.lifetime > 0.0f))
        return;
    StartPlayingForEmission(*this);
    // Must come before AddParticles, so that the store has the arrays this particle's rotation
    // goes into.
    EnableAttributesFor(*this, particle);
    // A full store drops the particle, as every other emission does.
    if (m_Particles->array_size() < LimitParticleCount(m_Particles->array_size() + 1))
        m_Particles->AddParticles(&particle, 1, state.emitterVelocity);
    // The bounds are refreshed here because a system that is not playing has no update step to do
    // it.
    if (!state.playing)
        UpdateBounds(*this, *m_Particles, state);
}

// Emits up to count copies of the script's particle. The modules supply the position unless the
// script set it, and the start speed unless it set the velocity.
void ParticleSystem::EmitParticlesExternal(ParticleSystemEmitParams& params, int count)
{
    // A script count of zero or less would size the copies below.
    if (count <= 0)
        return;
    // The copies are made only for the room the store has left: a full store
    // drops the particles beyond the maximum, and a count of 2^31 - 1 must not
    // ask for 240 GB of copies.
    const size_t live = m_Particles->array_size();
    const size_t limit = LimitParticleCount(live + (size_t)count);
    // With 95 live, 20 asked and a limit of 100, count becomes 5. In a full store it becomes 0 and
    // the loops below do nothing.
    count = (int)(limit > live ? limit - live : 0);
    ParticleSystemState& state = *m_State;
    const ParticleSystemReadOnlyState& roState = *m_ReadOnlyState;
    state.invalidateProcedural = true;
    StartPlayingForEmission(*this);
    EnableAttributesFor(*this, params.particle);

    // Taken before the copies are added, so the shape and velocity passes below leave the existing
    // particles alone.
    const size_t fromIndex = m_Particles->array_size();
    const Matrix4x4f& matrix = EmitterMatrix(roState, state);

    ParticleSystemParticle stackCopies[kMaxStackCopyBytes / sizeof(ParticleSystemParticle)];
    // The copies use the array above when they fit within the byte limit, else temporary heap
    // memory, which is freed once the store has taken them.
    const bool onStack = sizeof(ParticleSystemParticle) * (size_t)count + 15 <= kMaxStackCopyBytes;
    ParticleSystemParticle* copies =
        onStack ? stackCopies
                : (ParticleSystemParticle*)ORVEL_MALLOC_NULL(kMemTempAlloc, sizeof(ParticleSystemParticle) * (size_t)count);
    if (copies == nullptr)
        return; // no memory for the copies: dropped like particles beyond a full store
    for (int i = 0; i < count; ++i)
        copies[i] = params.particle;

    m_InitialModule->StartExternal(roState, state, *m_Particles, matrix, params, copies, (size_t)count);
    // Copies whose lifetime is not positive are dropped, as single emission drops them.
    size_t kept = 0;
    // Packs the survivors to the front in place; kept never passes i, so no unread copy is
    // overwritten. Lifetimes 1, 0, 2 leave the first and third copy in slots 0 and 1.
    for (int i = 0; i < count; ++i)
    {
        ParticleSystemParticle& copy = copies[i];
        copy.lifetime = std::min(copy.lifetime, copy.startLifetime);
        state.maxSize = std::max(state.maxSize, copy.size);
        if (copy.lifetime > 0.0f)
            copies[kept++] = copy;
    }
    m_Particles->AddParticles(copies, kept, state.emitterVelocity);
    if (!onStack)
        ORVEL_FREE(kMemTempAlloc, copies);

    // Runs after the copies are in the store, as the shape module works on the store's arrays. The
    // last argument is false when the script chose the axis of rotation itself.
    if (!params.positionSet && m_ShapeModule.enabled)
    {
        m_ShapeModule.AcquireMeshData();
        m_ShapeModule.Start(roState, state, *m_Particles, matrix, fromIndex, 0.0f, !params.axisOfRotationSet);
        m_ShapeModule.ReleaseMeshData();
    }
    // A velocity set by the script is not multiplied by the start speed, but inherited emitter
    // velocity is still added to it.
    StartVelocity(*this, roState, *m_Particles, fromIndex, state.emitterVelocity, state.time, !params.velocitySet);
    if (!state.playing)
        UpdateBounds(*this, *m_Particles, state);
}
