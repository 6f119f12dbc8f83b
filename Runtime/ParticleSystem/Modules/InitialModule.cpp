// The main module: every new particle's start values, gravity, and the start
// colour lookup shared with the other colour-driven modules.

#include <algorithm>
#include <atomic>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Settings/ModuleInterfaces.h"

// The generator gets its seed in ResetSeed, not here.
InitialModule::InitialModule()
    : ParticleSystemModule(true)
    , randomizeRotationDirection(0.0f)
    , gravityModifier(0.0f)
    , maxNumParticles(1000)
    , rotation3D(false)
    , inheritVelocity(0.0f)
{
}

void InitialModule::CheckConsistency()
{
    // A NaN fails every comparison and takes the lower bound.
    startLifetime.scalar = std::min(startLifetime.scalar >= 0.05f ? startLifetime.scalar : 0.05f, 100000.0f);
    // There is no upper limit on size, unlike lifetime, which is held between 0.05 and 100000.
    startSize.scalar = startSize.scalar > 0.0f ? startSize.scalar : 0.0f;
    // The value is a share of particles, compared with a random float in MainModuleRotationSign,
    // hence 0 to 1.
    randomizeRotationDirection =
        std::min(randomizeRotationDirection > 0.0f ? randomizeRotationDirection : 0.0f, 1.0f);
    maxNumParticles = std::max(maxNumParticles, 0);
    // The curves are built after the clamps, so that anything derived from the scalars sees the
    // limited values.
    MinMaxCurve* curves[] = { &startLifetime, &startSpeed, &startSize, &startRotationX, &startRotationY, &startRotation };
    for (MinMaxCurve* curve : curves)
        curve->BuildCurves();
}

// The direct call for state 3 equals the default case of EvaluateGradientSlow; it only skips the
// switch.
ColorRGBA32 Evaluate(const MinMaxGradient& gradient, float t, unsigned int randomFactor)
{
    if (gradient.minMaxState == 3)
        return EvaluateRandomGradient(gradient, t, randomFactor);
    return EvaluateGradientSlow(gradient, t, randomFactor);
}

namespace
{
// A separate offset keeps the direction flip apart from the other values derived from the
// particle's seed.
const uint32_t kRotationSignSeedOffset = 4281053604u;

/// The generator's float mapping of a raw draw.
inline float MainModuleDrawFactor(uint32_t x)
{
    // The low 23 bits are scaled to 0..1: 0x400000 gives about 0.5 and 0x7FFFFF gives 1.
    return (float)(x & 0x7FFFFFu) * 1.1920930376e-07f;
}

/// A unit vector along the matrix's z axis, or zero when that axis is degenerate.
Vector3f MainModuleStartDirection(const Matrix4x4f& matrix)
{
    // The z axis is the third column of the matrix; normalizing it removes the emitter's scale.
    const Vector3f axis(matrix.Get(0, 2), matrix.Get(1, 2), matrix.Get(2, 2));
    const float length = Magnitude(axis);
    return length > 0.00001f ? axis / length : Vector3f(0.0f, 0.0f, 0.0f);
}

inline float MainModuleRotationSign(uint32_t randomSeed, float randomizeRotationDirection)
{
    // A setting of 0.25 turns about a quarter of the particles the other way. The draw comes from
    // the particle's own seed, so the module's generator does not move.
    return Rand(randomSeed + kRotationSignSeedOffset).GetFloat() > randomizeRotationDirection ? 1.0f : -1.0f;
}

/// Start values drawn before the particle exists: colour, size and lifetime.
struct MainModuleDraws
{
    ColorRGBA32 color;
    float size;
    // Not clamped here: Start and GenerateProcedural each handle zero and negative lifetimes in
    // their own way.
    float lifetime;
    // Kept as a raw draw, because the rotation curves are evaluated only in WriteMainModuleRest,
    // once the particle exists.
    uint32_t rotationDraw;
};

inline MainModuleDraws DrawMainModuleStart(const InitialModule& module, Rand& random, float tn)
{
    MainModuleDraws d;
    // Four draws are taken in a fixed order whatever the curves' states, so editing one property
    // does not shift the random values of the others. Reordering them would change the look of
    // every seeded system.
    const uint32_t r1 = random.Get();
    const uint32_t r2 = random.Get();
    const uint32_t r3 = random.Get();
    d.rotationDraw = random.Get();
    // These are the same bits, 15 to 22, that ParticleColorRandomByte takes.
    d.color = Evaluate(module.startColor, tn, (r1 >> 15) & 0xFFu);
    const float size = Evaluate(module.startSize, tn, MainModuleDrawFactor(r2));
    d.size = size > 0.0f ? size : 0.0f;
    d.lifetime = Evaluate(module.startLifetime, tn, MainModuleDrawFactor(r3));
    return d;
}

/// Steps 8-12 of a new particle: rotations, rotational speeds, initial
/// velocity, colour, axis and accumulators.
inline void WriteMainModuleRest(const InitialModule& module, const ParticleSystemState& state,
                                ParticleSystemParticles& ps, size_t i, float tn, const MainModuleDraws& d, float sign)
{
    // One factor serves all three axes, so they sit at the same relative point between their
    // curves, and the sign flips them together.
    const float rotationFactor = MainModuleDrawFactor(d.rotationDraw);
    ps.rotation[2][i] = Evaluate(module.startRotation, tn, rotationFactor) * sign;
    if (ps.uses3DRotation)
    {
        // The particles may carry 3D rotation while this module sets only z; x and y must then be
        // zeroed, since the new entries hold no value yet.
        ps.rotation[0][i] = module.rotation3D ? Evaluate(module.startRotationX, tn, rotationFactor) * sign : 0.0f;
        ps.rotation[1][i] = module.rotation3D ? Evaluate(module.startRotationY, tn, rotationFactor) * sign : 0.0f;
    }
    // The optional arrays are written only when their flag says they are in use.
    if (ps.usesRotationalSpeed)
    {
        ps.rotationalSpeed[2][i] = 0.0f;
        if (ps.uses3DRotation)
            ps.rotationalSpeed[0][i] = ps.rotationalSpeed[1][i] = 0.0f;
    }
    // Records the emitter's velocity at birth, so later changes of the emitter do not alter it.
    if (ps.usesInitialVelocity)
        ps.initialVelocity[i] = state.emitterVelocity;
    ps.color[i] = d.color;
    if (ps.usesAxisOfRotation)
        ps.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    // Each accumulator starts empty, so a particle carries no emission over from an earlier one in
    // the same slot.
    for (int k = 0; k < ps.numEmitAccumulators; ++k)
        ps.emitAccumulator[k][i] = 0.0f;
}

// Shared by all systems, so the warning is logged once for all of them until it is reset.
std::atomic<bool> gStrippedPhysicsGravityWarned(false);
}

void InitialModule::Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps, const Matrix4x4f& matrix, unsigned long fromIndex, float t)
{
    // Curves are read at the normalized system time: t = 1.5 in a length of 5 gives 0.3. The whole
    // batch shares it, and lengthInSec must not be 0.
    const float tn = t / roState.lengthInSec;
    const Vector3f position = matrix.GetPosition();
    const Vector3f direction = MainModuleStartDirection(matrix);
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    // The arrays must already have been grown: everything from fromIndex to the end is treated as
    // new and overwritten.
    for (size_t i = fromIndex; i < ps.array_size(); ++i)
    {
        const MainModuleDraws d = DrawMainModuleStart(*this, m_Random, tn);
        // The fifth draw becomes the particle's seed, from which its later per-particle random
        // values follow.
        const uint32_t r5 = m_Random.Get();
        ps.randomSeed[i] = r5;
        const float sign = MainModuleRotationSign(r5, randomizeRotationDirection);
        ps.position[i] = position;
        // Only a unit direction, or zero for a degenerate axis; startSpeed is not applied here.
        ps.velocity[i] = direction;
        ps.animatedVelocity[i] = zero;
        ps.agePercent[i] = 0.0f;
        // A lifetime of 4 stores 0.25. Lifetimes of 0.00001 or less, negatives included, store
        // 100000 instead of being divided.
        ps.invStartLifetime[i] = d.lifetime > 0.00001f ? 1.0f / d.lifetime : 100000.0f;
        ps.size[i] = d.size;
        WriteMainModuleRest(*this, state, ps, i, tn, d, sign);
    }
}

// Values the caller set are kept and the rest are filled in, with every curve and gradient read at
// time 0.
void InitialModule::StartExternal(const ParticleSystemReadOnlyState&, const ParticleSystemState&,
                                  const ParticleSystemParticles& ps, const Matrix4x4f& matrix,
                                  const ParticleSystemEmitParams& params, ParticleSystemParticle* records,
                                  size_t count)
{
    // Attribute by attribute, so that the draws follow the attributes' order.
    if (!params.positionSet)
        for (size_t i = 0; i < count; ++i)
            records[i].position = matrix.GetPosition();
    // Unlike in Start, the axis is not normalized, so a scale in the matrix carries into the
    // velocity.
    if (!params.velocitySet)
        for (size_t i = 0; i < count; ++i)
            records[i].velocity = Vector3f(matrix.Get(0, 2), matrix.Get(1, 2), matrix.Get(2, 2));
    if (!params.axisOfRotationSet && ps.usesAxisOfRotation)
        for (size_t i = 0; i < count; ++i)
            records[i].axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    if (!params.rotationSet)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const float z = Evaluate(startRotation, 0.0f, m_Random.GetFloat());
            if (!ps.uses3DRotation)
            {
                records[i].rotation = Vector3f(0.0f, 0.0f, z);
                continue;
            }
            // With 3D rotation each record takes four draws: the z above is replaced by a new one,
            // but its draw has moved the generator on. Removing it would change every value drawn
            // later.
            const float x = Evaluate(startRotationX, 0.0f, m_Random.GetFloat());
            const float y = Evaluate(startRotationY, 0.0f, m_Random.GetFloat());
            records[i].rotation = Vector3f(x, y, Evaluate(startRotation, 0.0f, m_Random.GetFloat()));
        }
    }
    if (!params.rotationalSpeedSet)
        for (size_t i = 0; i < count; ++i)
            records[i].rotationalSpeed = Vector3f(0.0f, 0.0f, 0.0f);
    if (!params.startSizeSet)
        for (size_t i = 0; i < count; ++i)
            records[i].size = std::max(Evaluate(startSize, 0.0f, m_Random.GetFloat()), 0.0f);
    if (!params.startColorSet)
        for (size_t i = 0; i < count; ++i)
            records[i].color = Evaluate(startColor, 0.0f, (m_Random.Get() >> 15) & 0xFFu);
    if (!params.randomSeedSet)
        for (size_t i = 0; i < count; ++i)
            records[i].randomSeed = m_Random.Get();
    for (size_t i = 0; i < count; ++i)
    {
        if (!params.startLifetimeSet)
        {
            const float v = Evaluate(startLifetime, 0.0f, m_Random.GetFloat());
            // The floor keeps a drawn start lifetime above zero for code that divides by it, such
            // as ColorModule::UpdateSingle. A lifetime set by the caller is not floored.
            records[i].startLifetime = v > 0.00001f ? v : 0.00001f;
        }
        // Runs for caller-set lifetimes as well: a new record has its full lifetime left.
        records[i].lifetime = records[i].startLifetime;
    }
}

// Rebuilds what is left of a past emission: it redraws each particle's start values, works out its
// present age and appends only those still alive.
void InitialModule::GenerateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                       ParticleSystemParticles& ps, const ParticleSystemEmitReplay& replay)
{
    const float tn = replay.t / roState.lengthInSec;
    const Matrix4x4f matrix = roState.moveWithTransform ? Matrix4x4f::identity : state.localToWorld;
    const Vector3f position = matrix.GetPosition();
    const Vector3f velocity(matrix.Get(0, 2), matrix.Get(1, 2), matrix.Get(2, 2));
    const int toEmit = std::max(replay.particleCount, 0);
    // Room for the whole emission is reserved at once, but the size grows one by one, since
    // particles already dead are skipped.
    ps.array_reserve(ps.array_size() + (size_t)toEmit);
    for (int k = 0; k < toEmit; ++k)
    {
        const MainModuleDraws d = DrawMainModuleStart(*this, m_Random, tn);
        // The first continuousCount particles were spread over the step and the rest share one
        // moment, with offset 0. For k = 2, a carry of 0.5 and an emitGap of 0.1, the offset is
        // 0.25; with a lifetime of 5 and an aliveTime of 1, 3.75 remains.
        const float offset =
            (uint64_t)k < replay.continuousCount ? ((float)k + replay.carry) * replay.emitGap : 0.0f;
        const float lifetime = std::max(d.lifetime, 0.0f);
        const float remaining = lifetime - replay.aliveTime - offset;
        // The negated test also drops a NaN. A skipped particle has used four draws but not the
        // fifth, which is taken only for survivors.
        if (!(remaining > 0.0f))
            continue;
        const size_t i = ps.array_size();
        // If the arrays cannot grow, the emission stops and the particles added so far stay.
        if (!ps.array_resize(i + 1))
            break;
        const uint32_t r5 = m_Random.Get();
        ps.randomSeed[i] = r5;
        const float sign = MainModuleRotationSign(r5, randomizeRotationDirection);
        ps.position[i] = position;
        ps.velocity[i] = velocity;
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        ps.invStartLifetime[i] = 1.0f / lifetime;
        // With 3.75 left of 5, the age is 25 percent.
        ps.agePercent[i] = (1.0f - remaining / lifetime) * 100.0f;
        ps.size[i] = d.size;
        WriteMainModuleRest(*this, state, ps, i, tn, d, sign);
    }
}

void InitialModule::ResetStrippedPhysicsGravityWarning()
{
    gStrippedPhysicsGravityWarned.store(false);
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const
{
    // Returning before the physics lookup also means a system without gravity never triggers the
    // warning below.
    if (gravityModifier == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f g;
    if (IPhysics* physics = GetIPhysics())
    {
        g = physics->GetGravity();
    }
    else
    {
        g = Vector3f(0.0f, -9.81f, 0.0f);
        // The exchange returns the previous value, so only one caller logs, even when several
        // threads get here together.
        if (!gStrippedPhysicsGravityWarned.exchange(true))
            DebugStringToFile("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using "
                              "a default value for gravity. Disable stripping in Player Settings to fix this.",
                              0, __FILE__, __LINE__, kLogModeWarning);
    }
    g = g * gravityModifier;
    // Gravity is a world vector; particles that move with the transform need it in local space,
    // turned as a vector without translation.
    if (roState.moveWithTransform)
        g = state.worldToLocal.MultiplyVector3(g);
    return g;
}

void InitialModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                           ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex, float dt,
                           bool resetRotationalSpeed) const
{
    // A velocity change of 0.0001 or less per step is skipped. Ordinary gravity at a dt of 0.02
    // adds about 0.196, far above that.
    const Vector3f g = GetGravity(roState, state) * dt;
    if (SqrMagnitude(g) > 1e-8f)
        for (unsigned long i = fromIndex; i < toIndex; ++i)
            ps.velocity[i] += g;
    // Cleared on every update, even without gravity, so this must run before anything that adds to
    // animatedVelocity in the step, or that work is lost.
    for (unsigned long i = fromIndex; i < toIndex; ++i)
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    if (resetRotationalSpeed && ps.usesRotationalSpeed)
    {
        // Without 3D rotation only the z array, index 2, is in use.
        for (int axis = ps.uses3DRotation ? 0 : 2; axis < 3; ++axis)
            for (unsigned long i = fromIndex; i < toIndex; ++i)
                ps.rotationalSpeed[axis][i] = 0.0f;
    }
}

void InitialModule::AwakeFromLoad(ParticleSystem* /*system*/, const ParticleSystemReadOnlyState& roState)
{
    ResetSeed(roState);
}

void InitialModule::ResetSeed(const ParticleSystemReadOnlyState& roState)
{
    // Reseeding puts the generator back to the start of its sequence, so the same module seed
    // gives the same draws again.
    m_Random.SetSeed(GetModuleSeed(roState));
}
