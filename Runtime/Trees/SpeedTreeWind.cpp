// The SpeedTree wind model: transitions of direction and strength, gusts,
// oscillation times and the shader table.
//
// Stored values are taken as they are, infinities and NaNs included: every
// conversion below that could leave a type's range (a double too large for a
// float, a NaN curve position) is guarded, so that no input reaches undefined
// behaviour; such winds simply compute NaNs or infinities.

#include "Runtime/Trees/SpeedTreeWind.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Jobs/Rand.h"

namespace
{
// Indexed by the option enum, so the order must follow it; a missing entry would leave a null name
// at the end.
const char* const kSpeedTreeWindOptionNames[SpeedTreeWind::OPTION_COUNT] = {
    "GLOBAL_WIND", "GLOBAL_PRESERVE_SHAPE", "BRANCH_SIMPLE_1", "BRANCH_DIRECTIONAL_1", "BRANCH_DIRECTIONAL_FROND_1",
    "BRANCH_TURBULENCE_1", "BRANCH_WHIP_1", "BRANCH_OSC_COMPLEX_1", "BRANCH_SIMPLE_2", "BRANCH_DIRECTIONAL_2",
    "BRANCH_DIRECTIONAL_FROND_2", "BRANCH_TURBULENCE_2", "BRANCH_WHIP_2", "BRANCH_OSC_COMPLEX_2",
    "LEAF_RIPPLE_VERTEX_NORMAL_1", "LEAF_RIPPLE_COMPUTED_1", "LEAF_TUMBLE_1", "LEAF_TWITCH_1", "LEAF_OCCLUSION_1",
    "LEAF_RIPPLE_VERTEX_NORMAL_2", "LEAF_RIPPLE_COMPUTED_2", "LEAF_TUMBLE_2", "LEAF_TWITCH_2", "LEAF_OCCLUSION_2",
    "FROND_RIPPLE_ONE_SIDED", "FROND_RIPPLE_TWO_SIDED", "FROND_RIPPLE_ADJUST_LIGHTING", "ROLLING"};

// Indexed by SpeedTreeWindCurveField, so the order must follow that enum. A point index is
// appended to each prefix, as in m_afWhip_3.
const char* const kSpeedTreeWindRunPrefixes[kWindFieldCount] = {
    "Oscillation", "m_afGlobalDistance_", "m_afGlobalDirectionAdherence_", "m_afDistance_",
    "m_afDirectionAdherence_", "m_afWhip_", "m_afRippleDistance_", "m_afTumbleFlip_", "m_afTumbleTwist_",
    "m_afTumbleDirectionAdherence_", "m_afTwitchThrow_", "m_afFrondRippleDistance_"};

/// Every generated field name, built once.
struct SpeedTreeWindFieldNameTable
{
    // Ten curves of ten points; the longest name, Oscillation9_9, takes 15 bytes with its
    // terminator.
    char oscillation[100][16];
    // The longest prefixes have 29 characters, so a digit and the terminator bring them to 31
    // bytes.
    char runs[kWindFieldCount][SpeedTreeWind::kCurvePoints][40];

    SpeedTreeWindFieldNameTable()
    {
        for (int k = 0; k < 10; ++k)
            for (int i = 0; i < 10; ++i)
                std::snprintf(oscillation[k * 10 + i], sizeof(oscillation[0]), "Oscillation%d_%d", k, i);
        for (int field = 0; field < kWindFieldCount; ++field)
            for (int i = 0; i < SpeedTreeWind::kCurvePoints; ++i)
                std::snprintf(runs[field][i], sizeof(runs[0][0]), "%s%d", kSpeedTreeWindRunPrefixes[field], i);
    }
};

/// A double as the nearest float, infinities for values beyond the float range (NaN stays NaN).
float WindDoubleToFloat(double value)
{
    if (value > (double)FLT_MAX)
        return INFINITY;
    if (value < -(double)FLT_MAX)
        return -INFINITY;
    return (float)value;
}

/// A transition's progress at time: 0 before its start, 1 after its end.
float WindTransitionFactor(double time, double start, double end)
{
    // Callers handle equal start and end themselves, so the divisor is not zero. Time 12 between
    // 10 and 14 gives 0.5.
    const double p = (time - start) / (end - start);
    if (p <= 0.0)
        return 0.0f;
    if (p >= 1.0)
        return 1.0f;
    return (float)p; // in (0, 1), or NaN
}

/// v / |v|, or zero for a zero-length v.
Vector3f WindNormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    // Only an exact zero is caught, which keeps 0 / 0 from filling the vector with NaNs.
    return length == 0.0f ? Vector3f(0.0f, 0.0f, 0.0f) : v / length;
}

void WindSetVector(float* table, int vector, float x, float y, float z, float w)
{
    float* v = table + 4 * vector;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

// Leaves z and w untouched; vectors written only through here keep the zeros from the constructor.
void WindSetXY(float* table, int vector, float x, float y)
{
    table[4 * vector] = x;
    table[4 * vector + 1] = y;
}

// Leaves w untouched, which WriteNeutralTable relies on for vector 5.
void WindSetXYZ(float* table, int vector, float x, float y, float z)
{
    table[4 * vector] = x;
    table[4 * vector + 1] = y;
    table[4 * vector + 2] = z;
}

/// The shared gust generator, made with seed 0 on first use.
Rand& SpeedTreeWindSharedRandom()
{
    // All winds draw from this one sequence, so the gusts of one depend on how many draws the
    // others made before it.
    static Rand s_Random(0);
    return s_Random;
}
} // namespace

const char* GetSpeedTreeWindFieldName(SpeedTreeWindCurveField field, int index)
{
    // The table is static, so returned pointers stay valid while the program runs. For the
    // oscillation curves the index is curve * 10 + point, so 37 gives Oscillation3_7; for other
    // fields it is the point alone. The index is not checked.
    static const SpeedTreeWindFieldNameTable s_Names;
    if (field == kWindFieldOscillation)
        return s_Names.oscillation[index];
    return s_Names.runs[field][index];
}

const char* SpeedTreeWind::GetOptionName(int option)
{
    return kSpeedTreeWindOptionNames[option];
}

Rand& SpeedTreeWind::GetSharedRandom()
{
    return SpeedTreeWindSharedRandom();
}

float SampleSpeedTreeWindCurve(const float* curve, float e)
{
    // The ten points lie evenly over e from 0 to 1, hence nine intervals. For e = 0.5, f is 4.5, i
    // is 4 and t is 0.5, which gives the mean of points 4 and 5.
    const float f = 9.0f * e;
    // Outside the finite range the conversion to int is undefined: read point 0.
    if (!std::isfinite(f))
        return curve[0];
    // Keeps i at 8 or less, so that reading point i + 1 stays inside the curve.
    if (f >= 9.0f)
        return curve[9];
    if (f <= -1.0f)
        return curve[0];
    // The cast truncates toward zero: for f between -1 and 0, i is 0 and t is negative, so the
    // first interval is extended backwards. Advance clamps e to 0 or more before sampling.
    const int i = (int)f;
    if (i >= 9)
        return curve[9];
    if (i < 0)
        return curve[0];
    const float t = f - (float)i;
    return curve[i] * (1.0f - t) + curve[i + 1] * t;
}

SpeedTreeWind::SBranchWindLevel::SBranchWindLevel()
    : m_fTurbulence(0.3f)
    , m_fTwitch(0.75f)
    , m_fTwitchFreqScale(0.3f)
{
    for (int i = 0; i < kCurvePoints; ++i)
        m_afDistance[i] = m_afDirectionAdherence[i] = m_afWhip[i] = 0.0f;
}

SpeedTreeWind::SWindGroup::SWindGroup()
    : m_fTwitchSharpness(20.0f)
    , m_fRollMaxScale(1.0f)
    , m_fRollMinScale(1.0f)
    , m_fRollSpeed(0.3f)
    , m_fRollSeparation(0.005f)
    , m_fLeewardScalar(1.0f)
{
    for (int i = 0; i < kCurvePoints; ++i)
        m_afRippleDistance[i] = m_afTumbleFlip[i] = m_afTumbleTwist[i] = m_afTumbleDirectionAdherence[i] =
            m_afTwitchThrow[i] = 0.0f;
}

SpeedTreeWind::SParams::SParams()
    : m_fStrengthResponse(5.0f)
    , m_fDirectionResponse(2.5f)
    , m_fAnchorOffset(0.0f)
    , m_fAnchorDistanceScale(1.0f)
    , m_fGlobalHeight(50.0f)
    , m_fGlobalHeightExponent(2.0f)
    , m_fFrondRippleTile(10.0f)
    , m_fFrondRippleLightingScalar(1.0f)
    , m_fRollingNoiseSize(0.005f)
    , m_fRollingNoiseTwist(9.0f)
    , m_fRollingNoiseTurbulence(32.0f)
    , m_fRollingNoisePeriod(0.4f)
    , m_fRollingNoiseSpeed(0.05f)
    , m_fRollingBranchFieldMin(0.5f)
    , m_fRollingBranchLightingAdjust(0.5f)
    , m_fRollingBranchVerticalOffset(-0.5f)
    , m_fRollingLeafRippleMin(0.5f)
    , m_fRollingLeafTumbleMin(0.5f)
    , m_fGustFrequency(0.0f)
    , m_fGustStrengthMin(0.5f)
    , m_fGustStrengthMax(1.0f)
    , m_fGustDurationMin(1.0f)
    , m_fGustDurationMax(4.0f)
    , m_fGustRiseScalar(1.0f)
    , m_fGustFallScalar(1.0f)
{
    // With zero curves the oscillation times stand still and the sampled distances are zero,
    // whatever the strength, until other values are set.
    for (int k = 0; k < kOscillationComponents; ++k)
        for (int i = 0; i < kCurvePoints; ++i)
            m_afOscillation[k][i] = 0.0f;
    for (int i = 0; i < kCurvePoints; ++i)
        m_afGlobalDistance[i] = m_afGlobalDirectionAdherence[i] = m_afFrondRippleDistance[i] = 0.0f;
}

// A last time of -1 marks a wind that has not been advanced yet. The equal start and end times
// mean that no transition is running, and all directions agree, so InTransition is false from the
// start.
SpeedTreeWind::SpeedTreeWind()
    : m_fMaxBranchLevel1Length(0.0f)
    , m_fStrength(0.0f)
    , m_vDirection(1.0f, 0.0f, 0.0f)
    , m_dLastTime(-1.0)
    , m_bGusting(false)
    , m_fGust(0.0f)
    , m_dGustTarget(0.0)
    , m_dGustRiseEnd(0.0)
    , m_dGustFallEnd(0.0)
    , m_dGustStart(0.0)
    , m_dGustFrom(1.0)
    , m_dGustFallStart(0.0)
    , m_fTargetStrength(0.0f)
    , m_dStrengthStart(0.0)
    , m_dStrengthEnd(0.0)
    , m_fStrengthFrom(0.0f)
    , m_vTargetDirection(1.0f, 0.0f, 0.0f)
    , m_vMidDirection(1.0f, 0.0f, 0.0f)
    , m_dDirectionStart(0.0)
    , m_dDirectionEnd(0.0)
    , m_vDirectionFrom(1.0f, 0.0f, 0.0f)
{
    m_afBranchWindAnchor[0] = m_afBranchWindAnchor[1] = m_afBranchWindAnchor[2] = 0.0f;
    for (bool& option : m_abOptions)
        option = false;
    for (int k = 0; k < kOscillationComponents; ++k)
        m_afOscillationStep[k] = m_afOscillationTime[k] = 0.0f;
    // Some components are never written by the partial setters, so they must start from a defined
    // value.
    for (float& value : m_afShaderTable)
        value = 0.0f;
}

// Copies what describes the tree and leaves the running state alone: direction, strength, gusts,
// oscillation times and the shader table go on as they were. The gusting switch is not copied
// either.
void SpeedTreeWind::CopySettingsFrom(const SpeedTreeWind* other)
{
    if (other == nullptr || other == this)
        return;
    m_sParams = other->m_sParams;
    std::memcpy(m_afBranchWindAnchor, other->m_afBranchWindAnchor, sizeof(m_afBranchWindAnchor));
    m_fMaxBranchLevel1Length = other->m_fMaxBranchLevel1Length;
    std::memcpy(m_abOptions, other->m_abOptions, sizeof(m_abOptions));
}

void SpeedTreeWind::SetTreeValues(const Vector3f& branchAnchor, float maxBranchLength)
{
    m_afBranchWindAnchor[0] = branchAnchor.x;
    m_afBranchWindAnchor[1] = branchAnchor.y;
    m_afBranchWindAnchor[2] = branchAnchor.z;
    m_fMaxBranchLevel1Length = maxBranchLength;
}

// Jumps to the given wind without a transition; x, y and z are the direction and w is the
// strength.
void SpeedTreeWind::SetInitialDirectionAndStrength(const Vector4f& v)
{
    const Vector3f direction(v.x, v.y, v.z);
    // With all four directions equal, Advance blends to the same direction whatever the direction
    // times hold.
    m_vDirection = m_vMidDirection = m_vDirectionFrom = m_vTargetDirection = direction;
    m_fTargetStrength = m_fStrengthFrom = m_fStrength = v.w;
    // Equal times make Advance use m_fStrengthFrom, which is why that was set along with the
    // target.
    m_dStrengthStart = m_dStrengthEnd = m_dLastTime;
}

void SpeedTreeWind::SetDirectionAndStrength(const Vector4f& v)
{
    const Vector3f direction(v.x, v.y, v.z);
    // A repeated target leaves the running transition alone, so calling this with unchanged values
    // does not restart it.
    if (!(direction.x == m_vTargetDirection.x && direction.y == m_vTargetDirection.y &&
          direction.z == m_vTargetDirection.z))
    {
        m_vTargetDirection = direction;
        // For unit vectors a runs from 0 for the same direction to 1 for the opposite one, and the
        // duration from half the response to all of it. With a response of 2.5, a right angle
        // gives a = 0.5 and 1.875 in time units.
        const float a = 1.0f - (Dot(direction, m_vDirection) + 1.0f) * 0.5f;
        const float r = m_sParams.m_fDirectionResponse;
        m_dDirectionStart = m_dLastTime;
        m_dDirectionEnd = m_dDirectionStart + (a * r + (1.0f - a) * (r * 0.5f));
        // Starting from the current direction rather than the old target avoids a jump when a
        // transition is interrupted.
        m_vDirectionFrom = m_vDirection;
        // Opposite directions cancel to a zero vector here. Advance then keeps the old direction
        // before the midpoint and the new one after it, since normalizing undoes the shrinking.
        m_vMidDirection = WindNormalizeOrZero((m_vDirection + direction) * 0.5f);
    }

    if (!(v.w == m_fTargetStrength))
    {
        const float r = m_sParams.m_fStrengthResponse;
        const float d = std::fabs(v.w - m_fStrength);
        m_dStrengthStart = m_dLastTime;
        // Larger changes take longer: a change of 0.4 with a response of 5 lasts 0.4 * 5 + 0.6 *
        // 2.5 = 3.5.
        m_dStrengthEnd = m_dStrengthStart + (d * r + (1.0f - d) * (0.5f * r));
        m_fStrengthFrom = m_fStrength;
        m_fTargetStrength = v.w;
        // A change without duration applies at once, as a direction change without duration does.
        if (m_dStrengthEnd == m_dStrengthStart)
            m_fStrength = m_fStrengthFrom = v.w;
    }
}

// Compares the current values with their targets, not the times; a running gust does not count.
bool SpeedTreeWind::InTransition() const
{
    const bool sameDirection = m_vDirection.x == m_vTargetDirection.x && m_vDirection.y == m_vTargetDirection.y &&
                               m_vDirection.z == m_vTargetDirection.z;
    return !sameDirection || !(m_fStrength == m_fTargetStrength);
}

float SpeedTreeWind::RandomFloat(float a, float b) const
{
    const float u = SpeedTreeWindSharedRandom().GetFloat();
    // The random value weights a, so 1 yields a and 0 yields b. The bounds need no particular
    // order.
    return a * u + b * (1.0f - u);
}

// Runs a gust through rise, hold and fall, and leaves its strength in m_fGust, which Advance adds
// to the base strength.
void SpeedTreeWind::Gust(double time, double elapsedTime)
{
    // A new gust may start after the last one has fallen, or during its hold; rises and falls are
    // not interrupted.
    const bool mayStart = time > m_dGustFallEnd || (m_dGustRiseEnd < time && time < m_dGustFallStart);
    if (mayStart)
    {
        const float r = RandomFloat(0.0f, WindDoubleToFloat(elapsedTime));
        // Both sides grow with the elapsed time, so it cancels out: a frequency of 25 starts a
        // gust in about one of four eligible calls. With no elapsed time or a frequency of zero
        // none starts.
        if ((double)m_sParams.m_fGustFrequency * elapsedTime * 0.01 > (double)r)
        {
            m_dGustStart = time;
            m_dGustFrom = m_fGust;
            m_dGustTarget = RandomFloat(m_sParams.m_fGustStrengthMin, m_sParams.m_fGustStrengthMax);
            // Caps the target so that gust and present strength add up to at most 1: at strength
            // 0.75 a target of 0.8 becomes 0.25.
            const double limit = 1.0f - m_fStrength;
            if (m_dGustTarget > limit)
                m_dGustTarget = limit;
            const double response = m_sParams.m_fStrengthResponse;
            const double delta = std::fabs(m_dGustTarget - (double)m_fStrength);
            // The same blend as for a strength change: a response of 5 and a delta of 0.4 give
            // 3.5. Before the scalars, the rise then lasts 3.5 to 7 and the fall 7 to 10.5.
            const double t = response * delta + (1.0 - delta) * 0.5 * response;
            const float t1 = WindDoubleToFloat(t);
            const float t2 = WindDoubleToFloat(2.0 * t);
            const float t3 = WindDoubleToFloat(3.0 * t);
            // A gust that starts during a hold may aim below the current one; its first phase then
            // goes down and uses the fall scalar.
            const double scalar =
                m_dGustTarget > (double)m_fGust ? m_sParams.m_fGustRiseScalar : m_sParams.m_fGustFallScalar;
            // The order matters, as each phase end is counted from the one before it.
            m_dGustRiseEnd = time + scalar * RandomFloat(t1, t2);
            m_dGustFallStart = m_dGustRiseEnd + RandomFloat(m_sParams.m_fGustDurationMin, m_sParams.m_fGustDurationMax);
            m_dGustFallEnd = m_dGustFallStart + m_sParams.m_fGustFallScalar * RandomFloat(t2, t3);
        }
    }

    if (time < m_dGustRiseEnd)
    {
        const float x = WindDoubleToFloat((time - m_dGustStart) / (m_dGustRiseEnd - m_dGustStart));
        // A logistic curve: the weight is about 0.0025 at x = 0, 0.5 halfway and 0.9975 at x = 1.
        // During the hold neither branch runs and m_fGust keeps its last value.
        const float w = 1.0f / (1.0f + std::exp(6.0f - 12.0f * x));
        m_fGust = WindDoubleToFloat(w * m_dGustTarget + (1.0f - w) * m_dGustFrom);
    }
    else if (time > m_dGustFallStart && m_dGustFallEnd > 0.0 && m_dGustFallEnd > m_dGustFallStart)
    {
        const float x = WindDoubleToFloat((time - m_dGustFallStart) / (m_dGustFallEnd - m_dGustFallStart));
        // Half linear, half logistic. This branch also runs after the fall has ended: x then
        // exceeds 1, w soon does too, and for a positive target the negative result is clamped to
        // zero below.
        const float w = 0.5f * x + 0.5f / (1.0f + std::exp(6.0f - 12.0f * x));
        m_fGust = WindDoubleToFloat((1.0f - w) * m_dGustTarget);
    }
    if (m_fGust > 1.0f)
        m_fGust = 1.0f;
    if (m_fGust < 0.0f)
        m_fGust = 0.0f;
}

void SpeedTreeWind::Advance(bool enable, double time)
{
    // The first call has no earlier time to measure from, so it counts as a step of zero length
    // and the oscillations do not jump ahead.
    const double dt = m_dLastTime == -1.0 ? 0.0 : time - m_dLastTime;
    // Stored even when the wind is disabled, so that enabling it later does not produce one huge
    // step. The setters also take it as the start of their transitions.
    m_dLastTime = time;
    if (!enable)
    {
        // Only the table is reset; direction, strength, gust and oscillation times keep their
        // values.
        WriteNeutralTable();
        return;
    }
    // Runs before the strength update below, so a new gust is sized by the strength of the
    // previous step.
    if (m_bGusting)
        Gust(time, dt);

    // Direction: the mean of the linear and the smoothstep easing, through the halfway direction.
    float x = m_dDirectionEnd == m_dDirectionStart ? 1.0f : WindTransitionFactor(time, m_dDirectionStart, m_dDirectionEnd);
    // Progress x = 0.25 gives s = 0.125 + 0.078125 = 0.203125, which is 0.40625 of the way to the
    // halfway direction.
    float s = 0.5f * x + 0.5f * x * x * (3.0f - 2.0f * x);
    Vector3f d;
    if (s < 0.5f)
    {
        const float w = 2.0f * s;
        d = m_vDirectionFrom * (1.0f - w) + m_vMidDirection * w;
    }
    else
    {
        const float w = 2.0f * (s - 0.5f);
        d = m_vMidDirection * (1.0f - w) + m_vTargetDirection * w;
    }
    // A blend of two unit vectors is shorter than 1 unless they are equal, so the length has to be
    // restored.
    m_vDirection = WindNormalizeOrZero(d);

    // Strength: smoothstep.
    x = m_dStrengthEnd == m_dStrengthStart ? 0.0f : WindTransitionFactor(time, m_dStrengthStart, m_dStrengthEnd);
    // With equal start and end times x is 0 and the strength stays at m_fStrengthFrom, which the
    // setters have made equal to the target in that case.
    s = x * x * (3.0f - 2.0f * x);
    m_fStrength = m_fTargetStrength * s + m_fStrengthFrom * (1.0f - s);

    // The gust is added only here and never enters m_fStrength, so it does not disturb the
    // strength transition. The clamp keeps curve sampling within the ten points.
    float e = m_fStrength + m_fGust;
    if (e > 1.0f)
        e = 1.0f;
    if (e < 0.0f)
        e = 0.0f;

    for (int k = 0; k < kOscillationComponents; ++k)
    {
        const float rate = SampleSpeedTreeWindCurve(m_sParams.m_afOscillation[k], e);
        // Adding up rate times step, instead of multiplying the rate by the absolute time, lets
        // the rate change with the wind without a jump in phase. The step is kept for
        // ComputeOscillationTimes.
        m_afOscillationStep[k] = WindDoubleToFloat((double)rate * dt);
        m_afOscillationTime[k] += m_afOscillationStep[k];
    }
    // Comes last because the table reads the new direction, the oscillation times and e.
    WriteShaderTable(e);
}

// Goes from the branch anchor along the wind, tilted by the offset in y, by the scaled branch
// length. If the tilted direction is zero, the result is the branch anchor itself.
void SpeedTreeWind::ComputeWindAnchor(float* anchor) const
{
    const Vector3f a(m_vDirection.x, m_vDirection.y + m_sParams.m_fAnchorOffset, m_vDirection.z);
    const Vector3f n = WindNormalizeOrZero(a);
    const Vector3f p = n * (m_fMaxBranchLevel1Length * m_sParams.m_fAnchorDistanceScale) +
                       Vector3f(m_afBranchWindAnchor[0], m_afBranchWindAnchor[1], m_afBranchWindAnchor[2]);
    anchor[0] = p.x;
    anchor[1] = p.y;
    anchor[2] = p.z;
}

// Fills vectors 0 to 14 of the table, sampling the curves at the one strength e. Oscillation time
// 0 belongs to the global motion, 1 and 2 to the branch levels, 3 to 5 and 6 to 8 to the two leaf
// groups, and 9 to the fronds. WriteNeutralTable must keep the same layout.
void SpeedTreeWind::WriteShaderTable(float e)
{
    const SParams& p = m_sParams;
    const SBranchWindLevel& b1 = p.m_asBranchLevel[0];
    const SBranchWindLevel& b2 = p.m_asBranchLevel[1];
    const SWindGroup& l1 = p.m_asLeafGroup[0];
    const SWindGroup& l2 = p.m_asLeafGroup[1];
    const float* t = m_afOscillationTime;
    float* table = m_afShaderTable;
    auto sample = [e](const float* curve) { return SampleSpeedTreeWindCurve(curve, e); };
    auto twitch = [e](const SWindGroup& group, const float* curve) {
        const float rho = SampleSpeedTreeWindCurve(curve, e);
        // The tiny threshold avoids dividing by zero and also gives 0 for negative rates. A rate
        // of 0.5 with a sharpness of 20 gives 2 * 20 * 10 = 400.
        return rho < 1.1920929e-7f ? 0.0f : (1.0f / rho) * group.m_fTwitchSharpness * 10.0f;
    };

    WindSetVector(table, 0, m_vDirection.x, m_vDirection.y, m_vDirection.z, e);
    // Stores the inverse height, 0.02 for a height of 50; a height of zero gives 1 instead of
    // infinity.
    WindSetVector(table, 1, t[0], sample(p.m_afGlobalDistance), p.m_fGlobalHeight == 0.0f ? 1.0f : 1.0f / p.m_fGlobalHeight,
                  p.m_fGlobalHeightExponent);
    WindSetVector(table, 2, t[1], sample(b1.m_afDistance), t[2], sample(b2.m_afDistance));
    WindSetVector(table, 3, b1.m_fTwitch, b1.m_fTwitchFreqScale, b2.m_fTwitch, b2.m_fTwitchFreqScale);
    WindSetXY(table, 4, sample(b1.m_afWhip), sample(b2.m_afWhip));

    float anchor[3];
    ComputeWindAnchor(anchor);
    const Vector3f point(anchor[0], anchor[1], anchor[2]);
    // The anchor is stored as a unit direction in x, y and z with its length in w, so a zero
    // length needs its own case.
    const float length = Magnitude(point);
    if (length == 0.0f)
        WindSetVector(table, 5, 0.0f, 0.0f, 0.0f, 0.0f);
    else
        WindSetVector(table, 5, point.x / length, point.y / length, point.z / length, length);

    float adherence1 = sample(b1.m_afDirectionAdherence);
    float adherence2 = sample(b2.m_afDirectionAdherence);
    // With the directional option on, the adherence is a fraction of the branch length; otherwise
    // the sampled value is used as it is.
    if (m_abOptions[BRANCH_DIRECTIONAL_1])
        adherence1 *= m_fMaxBranchLevel1Length;
    if (m_abOptions[BRANCH_DIRECTIONAL_2])
        adherence2 *= m_fMaxBranchLevel1Length;
    WindSetXYZ(table, 6, sample(p.m_afGlobalDirectionAdherence), adherence1, adherence2);
    WindSetXY(table, 7, b1.m_fTurbulence, b2.m_fTurbulence);
    WindSetXYZ(table, 8, t[3], sample(l1.m_afRippleDistance), l1.m_fLeewardScalar);
    WindSetVector(table, 9, t[4], sample(l1.m_afTumbleFlip), sample(l1.m_afTumbleTwist),
                  sample(l1.m_afTumbleDirectionAdherence));
    // The twitch term is derived from oscillation curve 5, whose accumulated time is stored next
    // to it; the second leaf group does the same with curve 8.
    WindSetXYZ(table, 10, sample(l1.m_afTwitchThrow), twitch(l1, p.m_afOscillation[5]), t[5]);
    WindSetXYZ(table, 11, t[6], sample(l2.m_afRippleDistance), l2.m_fLeewardScalar);
    WindSetVector(table, 12, t[7], sample(l2.m_afTumbleFlip), sample(l2.m_afTumbleTwist),
                  sample(l2.m_afTumbleDirectionAdherence));
    WindSetXYZ(table, 13, sample(l2.m_afTwitchThrow), twitch(l2, p.m_afOscillation[8]), t[8]);
    WindSetVector(table, 14, t[9], sample(p.m_afFrondRippleDistance), p.m_fFrondRippleTile,
                  p.m_fFrondRippleLightingScalar);
}

// Describes a still wind along x with strength 0. Amplitudes and times are zero, while the inverse
// height, its exponent, the leeward scalars and the frond lighting scalar are 1.
void SpeedTreeWind::WriteNeutralTable()
{
    float* table = m_afShaderTable;
    WindSetVector(table, 0, 1.0f, 0.0f, 0.0f, 0.0f);
    WindSetVector(table, 1, 0.0f, 0.0f, 1.0f, 1.0f);
    WindSetVector(table, 2, 0.0f, 0.0f, 0.0f, 0.0f);
    WindSetVector(table, 3, 0.0f, 0.0f, 0.0f, 0.0f);
    WindSetXY(table, 4, 0.0f, 0.0f);
    WindSetXYZ(table, 5, 0.0f, 0.0f, 0.0f); // w keeps the last anchor length
    WindSetXYZ(table, 6, 0.0f, 0.0f, 0.0f);
    WindSetXY(table, 7, 0.0f, 0.0f);
    WindSetXYZ(table, 8, 0.0f, 0.0f, 1.0f);
    WindSetVector(table, 9, 0.0f, 0.0f, 0.0f, 0.0f);
    WindSetXYZ(table, 10, 0.0f, 0.0f, 0.0f);
    WindSetXYZ(table, 11, 0.0f, 0.0f, 1.0f);
    WindSetVector(table, 12, 0.0f, 0.0f, 0.0f, 0.0f);
    WindSetXYZ(table, 13, 0.0f, 0.0f, 0.0f);
    WindSetVector(table, 14, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Adds the last step to the caller's values instead of overwriting them, so the array must be
// initialized and hold kOscillationComponents floats.
void SpeedTreeWind::ComputeOscillationTimes(float* times) const
{
    for (int k = 0; k < kOscillationComponents; ++k)
        times[k] += m_afOscillationStep[k];
}

// Resizes the wind with its tree: distances, heights and anchors grow with the factor, while
// adherence, whip, tumble and twitch curves stay. Calls accumulate, so scaling by 2 twice gives 4.
void SpeedTreeWind::Scale(float factor)
{
    SParams& p = m_sParams;
    for (int i = 0; i < kCurvePoints; ++i)
    {
        p.m_afGlobalDistance[i] *= factor;
        p.m_afFrondRippleDistance[i] *= factor;
        for (SBranchWindLevel& level : p.m_asBranchLevel)
            level.m_afDistance[i] *= factor;
        for (SWindGroup& group : p.m_asLeafGroup)
            group.m_afRippleDistance[i] *= factor;
    }
    p.m_fGlobalHeight *= factor;
    p.m_fAnchorOffset *= factor;
    for (float& coordinate : m_afBranchWindAnchor)
        coordinate *= factor;
    m_fMaxBranchLevel1Length *= factor;
    // These two values go the other way: a factor of 2 turns a roll separation of 0.005 into
    // 0.0025. A factor of zero leaves them unchanged rather than dividing by it.
    if (factor != 0.0f)
    {
        for (SWindGroup& group : p.m_asLeafGroup)
            group.m_fRollSeparation /= factor;
        p.m_fRollingBranchLightingAdjust /= factor;
    }
}
