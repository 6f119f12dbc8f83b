// Constructors and seeding of the modules that keep a random generator, and
// the entry points whose bodies the modules' own work fills in.

#include <algorithm>

#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemSubEmitters.h"

// Seeds the modules that use random numbers, turns emission rates and bursts into whole particle
// counts, and finds and drives sub-emitters. Emission leaves the fraction of a particle in an
// accumulator held by the caller, so slow rates still emit over many steps; SubModule::Update
// keeps one such accumulator per particle and birth sub-emitter and lends it to RecordEmit.
// CheckConsistency belongs after a change to the emission data, since it clamps the rate and
// rebuilds its fitted curves. The sub-emitter queries share one packing helper, so their results
// have no gaps until RemoveDuplicatePtrs clears entries.
uint32_t GetModuleSeed(const ParticleSystemReadOnlyState& roState)
{
    return roState.randomSeed != 0 ? roState.randomSeed : GetGlobalRandomSeed();
}

EmissionModule::EmissionModule()
    : ParticleSystemModule(true)
{
    // Type 0 emits by time; type 1 makes Emit count by distance travelled and skip the bursts.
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

void EmissionModule::CheckConsistency()
{
    ParticleSystemEmissionData& data = m_EmissionData;
    // Written this way round, the comparison also turns a NaN scalar into 0. The clamp precedes
    // BuildCurves because the optimized fits already contain the scalar and are not multiplied by
    // it again.
    data.rate.scalar = data.rate.scalar > 0.0f ? data.rate.scalar : 0.0f;
    data.rate.BuildCurves();
    const int bursts = std::min<int>(data.m_BurstCount, ParticleSystemEmissionData::kMaxNumBursts);
    for (int i = 0; i < bursts; ++i)
    {
        data.time[i] = data.time[i] > 0.0f ? data.time[i] : 0.0f;
        // Raising the maximum, for instance 30 and 10 to 30 and 30, gives AccumulateBursts an
        // ascending range.
        data.cntmax[i] = std::max(data.cntmax[i], data.cnt[i]);
    }
}

namespace
{
/// The largest float below 2^31: the most particles one step counts.
const float kMaxWholeEmission = 2147483520.0f;

/// The rate at normalized time t for the random factor r; never below 0.
float EvaluateRate(const MinMaxCurve& rate, float t, float r)
{
    // A scalar of at least 0 is not enough, since the curve itself can dip below 0.
    return std::max(Evaluate(rate, t, r), 0.0f);
}
}

// Sums the bursts with t0 <= time < t1. Because the end is excluded, adjacent steps count a burst
// on their shared border once: one at 1.0 is skipped by 0.9 to 1.0 and taken by 1.0 to 1.1.
int EmissionModule::AccumulateBursts(const ParticleSystemEmissionData& data, float t0, float t1, Rand& random)
{
    int total = 0;
    const int bursts = std::min<int>(data.m_BurstCount, ParticleSystemEmissionData::kMaxNumBursts);
    for (int i = 0; i < bursts; ++i)
    {
        if (!(t0 <= data.time[i] && data.time[i] < t1))
            continue;
        const uint32_t low = data.cnt[i];
        const uint32_t high = data.cntmax[i];
        // The modulo leaves out the upper count: 10 and 15 give 10 to 14. Equal counts take the
        // last branch, which draws nothing and avoids a modulo by 0.
        if (low < high)
            total += (int)(low + random.Get() % (high - low));
        else if (low > high)
            total += (int)(low - random.Get() % (low - high));
        else
            total += (int)low;
    }
    return total;
}

// A fromT greater than toT means that the step crossed the end of the loop. numContinuous holds
// the rate's share alone, while amountOfParticlesToEmit also includes bursts.
void EmissionModule::Emit(ParticleSystemEmissionState& emissionState, unsigned long& amountOfParticlesToEmit,
                          unsigned long& numContinuous, Rand& random, const ParticleSystemEmissionData& data,
                          const Vector3f& velocity, float fromT, float toT, float dt, float length)
{
    // One factor serves the whole step, so both sides of a loop wrap blend the rate alike. It is
    // drawn even for a constant rate, ahead of any burst draws.
    const float r = random.GetFloat();
    const float a = std::max(fromT, 0.0f);
    const float b = std::max(toT, 0.0f);
    float amount;
    // A wrapped step adds the head of the new loop to the tail of the old one, whose rate is read
    // at time 1. With length 5 and a steady rate of 10, going from 4.9 to 0.1 gives 10 · 0.1 + 10
    // · 0.1 = 2.
    if (data.m_Type == 1)
        amount = Magnitude(velocity) * EvaluateRate(data.rate, toT / length, r) * dt;
    else if (a > b)
        amount = EvaluateRate(data.rate, b / length, r) * b + EvaluateRate(data.rate, 1.0f, r) * (length - a);
    else
        amount = EvaluateRate(data.rate, b / length, r) * (b - a);

    emissionState.m_ParticleSpacing = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    // A damaged rate (or accumulator) can make the amount NaN or larger than
    // any count: emit nothing for NaN and clamp the rest to what an int holds.
    float x = amount + emissionState.m_ToEmitAccumulator;
    if (x != x)
        x = 0.0f;
    x = std::min(std::max(x, -kMaxWholeEmission), kMaxWholeEmission);
    const int whole = (int)x;
    // The cast truncates toward zero, so 2.3 emits 2 and carries 0.3. A negative sum emits nothing
    // and carries its negative fraction.
    emissionState.m_ToEmitAccumulator = x - (float)whole;
    numContinuous = (unsigned long)std::max(whole, 0);
    amountOfParticlesToEmit = numContinuous;

    if (data.m_Type != 1)
    {
        if (a > b)
        {
            amountOfParticlesToEmit += AccumulateBursts(data, 0.0f, b, random);
            // The interval excludes its end, so the small margin lets a burst placed exactly at
            // the loop's length still fire.
            amountOfParticlesToEmit += AccumulateBursts(data, a, length + 0.0001f, random);
        }
        else
        {
            amountOfParticlesToEmit += AccumulateBursts(data, a, b, random);
        }
    }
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
    // The scalar is set before the build because the fits take it in.
    m_Dampen.scalar = 0.0f;
    m_Dampen.BuildCurves();
    m_EnergyLossOnCollision.scalar = 0.0f;
    m_EnergyLossOnCollision.BuildCurves();
}

void CollisionModule::AwakeFromLoad(ParticleSystem* /*system*/, const ParticleSystemReadOnlyState& roState)
{
    ResetSeed(roState);
}

void CollisionModule::ResetSeed(const ParticleSystemReadOnlyState& roState)
{
    m_Random.SetSeed(GetModuleSeed(roState));
}

namespace
{
// Writes the references that resolve to the front of systems, which needs room for two, and
// returns their number.
int PackResolved(const PPtr<ParticleSystem>& first, const PPtr<ParticleSystem>& second, ParticleSystem** systems)
{
    int count = 0;
    for (const PPtr<ParticleSystem>* reference : { &first, &second })
        if (ParticleSystem* system = *reference)
            systems[count++] = system;
    return count;
}
}

// systems needs six slots. Packing means that a slot does not tell the kind: one birth and one
// death system land in slots 0 and 1, and the rest stay null.
int SubModule::GetSubEmitterPtrs(ParticleSystem** systems) const
{
    for (int i = 0; i < 6; ++i)
        systems[i] = nullptr;
    int count = PackResolved(subEmitterBirth, subEmitterBirth1, systems);
    count += PackResolved(subEmitterCollision, subEmitterCollision1, systems + count);
    count += PackResolved(subEmitterDeath, subEmitterDeath1, systems + count);
    return count;
}

void SubModule::Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                       ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex, float dt) const
{
    const ParticleSystemSubEmitterRecords& births = state.subEmittersBirth;
    for (int k = 0; k < births.count; ++k)
    {
        // The store keeps one accumulator per birth sub-emitter.
        if (k >= ps.numEmitAccumulators)
            break;
        const ParticleSystemSubEmitterData& record = births.data[k];
        for (unsigned long i = fromIndex; i < toIndex; ++i)
        {
            // The particle's age in seconds, less the sub-emitter's start delay.
            const float t = ps.agePercent[i] * 0.01f / ps.invStartLifetime[i] - record.targetStartDelay;
            // An age of 50 percent, an inverse lifetime of 0.25 and a delay of 0.5 give t = 0.5 /
            // 0.25 − 0.5 = 1.5. The negated test also skips a NaN age.
            if (!(t >= 0.0f && t < record.targetDuration))
                continue;
            ParticleSystemEmissionState emissionState;
            emissionState.m_ParticleSpacing = 0.0f;
            emissionState.m_ToEmitAccumulator = ps.emitAccumulator[k][i];
            RecordEmit(emissionState, record, roState, state, ps, kParticleSystemSubTypeBirth, k, i, t, dt,
                       record.targetDuration);
            // Writing the remainder back carries this particle's fraction into its next step; the
            // spacing is not kept.
            ps.emitAccumulator[k][i] = emissionState.m_ToEmitAccumulator;
        }
    }
}

// Keeps the last occurrence of each system: A, B, A becomes null, B, A. Nothing is moved, so a
// count taken earlier no longer bounds the entries, and readers have to skip nulls.
void SubModule::RemoveDuplicatePtrs(ParticleSystem** systems)
{
    for (int i = 0; i < 5; ++i)
    {
        if (systems[i] == nullptr)
            continue;
        for (int j = i + 1; j < 6; ++j)
            if (systems[j] == systems[i])
            {
                systems[i] = nullptr;
                break;
            }
    }
}

bool IsUsingSubEmitter(ParticleSystem* system)
{
    return system != nullptr;
}

int SubModule::GetSubEmitterPtrsBirth(ParticleSystem** systems) const
{
    return PackResolved(subEmitterBirth, subEmitterBirth1, systems);
}

int SubModule::GetSubEmitterPtrsCollision(ParticleSystem** systems) const
{
    return PackResolved(subEmitterCollision, subEmitterCollision1, systems);
}

int SubModule::GetSubEmitterPtrsDeath(ParticleSystem** systems) const
{
    return PackResolved(subEmitterDeath, subEmitterDeath1, systems);
}

// Counts the references that resolve, not those assigned. Two slots suffice because each kind has
// two references.
int SubModule::GetSubEmitterTypeCount(ParticleSystemSubType type) const
{
    ParticleSystem* systems[2];
    switch (type)
    {
    case kParticleSystemSubTypeBirth:
        return GetSubEmitterPtrsBirth(systems);
    case kParticleSystemSubTypeCollision:
        return GetSubEmitterPtrsCollision(systems);
    case kParticleSystemSubTypeDeath:
        return GetSubEmitterPtrsDeath(systems);
    }
    return 0;
}
