/*
 * Copies, blends and layers motion records, and converts between their stored rates and the
 * movement over one time step. A weighted blend runs as MotionOutputBlendBegin, then
 * MotionOutputBlendNode per source, then MotionOutputBlendEnd with the sum of the weights; the
 * record holds unnormalised sums until that last call. The motion and human flags and the body
 * mask pick the fields touched, and must be the same throughout one blend. Copying, blending and
 * layering leave the destination's m_DeltaTime alone, so the resulting rates apply to its own time
 * step.
 */
#include "Runtime/Animation/kinetra/MotionOutput.h"

#include <algorithm>
#include <cmath>

namespace kinetra
{
namespace animation
{
using math::_float4;
using math::trsX;

namespace
{
/// Which parts of two records an operation touches.
struct Selection
{
    bool deltas;    // rates and gravity weight
    bool motion;    // the three motion transforms
    bool human;     // pivot factor and feet speeds
    bool root;      // previous root and target
    bool leftFoot;
    bool rightFoot;

    // The rates are selected by either route: the motion flag alone, or a human whose mask
    // includes the root. The root and foot transforms need the human flag as well as their mask
    // bits.
    Selection(bool motionFlag, bool humanFlag, const human::HumanPoseMask& mask)
        : deltas(motionFlag || (humanFlag && mask.test(human::kMaskRootIndex))),
          motion(motionFlag),
          human(humanFlag),
          root(humanFlag && mask.test(human::kMaskRootIndex)),
          leftFoot(humanFlag && human::MaskHasLeftFootGoal(mask)),
          rightFoot(humanFlag && human::MaskHasRightFootGoal(mask)) {}

    /// Calls f on each selected pair of transforms.
    template<class F>
    void ForEachTransform(MotionOutput& d, const MotionOutput& s, F f) const
    {
        // d and s may be the same record, as in MotionOutputBlendEnd, so f must not rely on s
        // staying unchanged while it writes d.
        if (motion)
        {
            f(d.m_MotionX, s.m_MotionX);
            f(d.m_MotionStartX, s.m_MotionStartX);
            f(d.m_MotionStopX, s.m_MotionStopX);
        }
        if (root)
        {
            f(d.m_PrevRootX, s.m_PrevRootX);
            f(d.m_TargetX, s.m_TargetX);
        }
        if (leftFoot)
            f(d.m_PrevLeftFootX, s.m_PrevLeftFootX);
        if (rightFoot)
            f(d.m_PrevRightFootX, s.m_PrevRightFootX);
    }
};

// Indexes the four feet speeds as an array that starts at m_LeftFootSpeedT, so they must stay
// adjacent floats in the record with that one first.
float* FeetSpeeds(MotionOutput& o) { return &o.m_LeftFootSpeedT; }
const float* FeetSpeeds(const MotionOutput& o) { return &o.m_LeftFootSpeedT; }

void MaxFeetSpeeds(MotionOutput& d, const MotionOutput& s)
{
    for (int i = 0; i < 4; ++i)
        FeetSpeeds(d)[i] = std::max(FeetSpeeds(d)[i], FeetSpeeds(s)[i]);
}
} // namespace

// Turns a rotation vector (axis times angle in radians) into a quaternion. The half angle's sine
// is divided by the full angle to scale the axis in one step: (0, 0, pi) gives about (0, 0, 1, 0).
_float4 quatExp(const _float4& v)
{
    const float theta = std::sqrt(math::dot(v, v));
    // A zero vector has no axis, and the division below would give 0/0.
    if (theta == 0.0f)
        return math::quatIdentity();
    const float k = math::sinApprox(theta * 0.5f) / theta;
    return _float4(v.x * k, v.y * k, v.z * k, math::cosApprox(theta * 0.5f));
}

// The counterpart of quatExp. The length of the normalised x, y, z part is the sine of the half
// angle, so twice its arcsine is the angle and the result is never longer than pi. A zero
// quaternion is first made the identity and so gives the zero vector.
_float4 quatLog(const _float4& q)
{
    const _float4 n = math::quatNormalizeSafe(q);
    const float a = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(a > 0.0f))
        return _float4(0, 0, 0, 0);
    // Rounding can take |xyz| of a normalised rotation just above 1.
    const float k = 2.0f * math::asinApprox(std::min(a, 1.0f)) / a;
    return _float4(n.x * k, n.y * k, n.z * k, 0.0f);
}

void MotionOutputClear(MotionOutput& output)
{
    output.m_DeltaTime = 0;
    output.m_Velocity = _float4(0, 0, 0, 0);
    output.m_AngularVelocity = _float4(0, 0, 0, 0);
    // Identity rotations here make a usable resting record, unlike the zero quaternions that
    // MotionOutputBlendBegin sets up for summing.
    output.m_MotionX = output.m_MotionStartX = output.m_MotionStopX = trsX();
    output.m_PrevRootX = output.m_PrevLeftFootX = output.m_PrevRightFootX = output.m_TargetX = trsX();
    output.m_GravityWeight = 0;
    output.m_PivotFactor = 0;
}

void MotionOutputCopy(MotionOutput& destination, const MotionOutput& source, bool motion, bool human,
                      const human::HumanPoseMask& mask)
{
    const Selection sel(motion, human, mask);
    if (sel.deltas)
    {
        destination.m_Velocity = source.m_Velocity;
        destination.m_AngularVelocity = source.m_AngularVelocity;
        destination.m_GravityWeight = source.m_GravityWeight;
    }
    sel.ForEachTransform(destination, source, [](trsX& d, const trsX& s) { d = s; });
    if (sel.human)
    {
        destination.m_PivotFactor = source.m_PivotFactor;
        for (int i = 0; i < 4; ++i)
            FeetSpeeds(destination)[i] = FeetSpeeds(source)[i];
    }
}

// Resets the sums whatever the two flags say. Rotations start at the zero quaternion because nodes
// add weighted quaternions to them; starting at the identity would pull each result towards it.
// Scales start at 1 and stay there, since neither later step writes them.
void MotionOutputBlendBegin(MotionOutput& accumulator, bool, bool)
{
    const trsX start(_float4(0, 0, 0, 0), _float4(0, 0, 0, 0), _float4(1, 1, 1, 1));
    accumulator.m_Velocity = _float4(0, 0, 0, 0);
    accumulator.m_AngularVelocity = _float4(0, 0, 0, 0);
    accumulator.m_MotionX = accumulator.m_MotionStartX = accumulator.m_MotionStopX = start;
    accumulator.m_PrevRootX = accumulator.m_PrevLeftFootX = accumulator.m_PrevRightFootX = start;
    accumulator.m_TargetX = start;
    accumulator.m_GravityWeight = 0;
    accumulator.m_PivotFactor = 0;
    for (int i = 0; i < 4; ++i)
        FeetSpeeds(accumulator)[i] = 0;
}

void MotionOutputBlendNode(MotionOutput& accumulator, const MotionOutput& source, float weight, bool motion,
                           bool human, const human::HumanPoseMask& mask)
{
    const Selection sel(motion, human, mask);
    if (sel.deltas)
    {
        accumulator.m_Velocity += source.m_Velocity * weight;
        accumulator.m_AngularVelocity += source.m_AngularVelocity * weight;
        accumulator.m_GravityWeight += source.m_GravityWeight * weight;
    }
    sel.ForEachTransform(accumulator, source, [weight](trsX& d, const trsX& s) {
        d.t += s.t * weight;
        // q and -q are the same rotation, so the source is flipped to the side of the running sum;
        // otherwise two nearly equal rotations could cancel out. On the first node the sum is zero
        // and either sign will do.
        d.q += s.q * (math::signOfDot(d.q, s.q) * weight);
    });
    if (sel.human)
    {
        accumulator.m_PivotFactor += source.m_PivotFactor * weight;
        // Feet speeds take the largest source value, not a weighted one, so even a node of small
        // weight counts in full.
        MaxFeetSpeeds(accumulator, source);
    }
}

// Gravity weight and pivot factor become averages by division through the weight sum. Velocities
// and translations are not divided, so with a total weight of 0.5 they stay at half strength.
void MotionOutputBlendEnd(MotionOutput& accumulator, bool motion, bool human, const human::HumanPoseMask& mask,
                          const float& weightSum)
{
    const Selection sel(motion, human, mask);
    const float w = weightSum;
    if (sel.deltas && w > 0)
        accumulator.m_GravityWeight /= w;
    // The weight missing from 1 goes to the identity rotation: a sum of 0.4 adds (0, 0, 0, 0.6)
    // before normalising. With no nodes and a sum of 0 this yields the identity instead of
    // normalising a zero quaternion.
    const float p = std::min(std::max(1.0f - w, 0.0f), 1.0f);
    sel.ForEachTransform(accumulator, accumulator, [p](trsX& d, const trsX&) {
        d.q = math::normalize(d.q + _float4(0, 0, 0, p));
    });
    if (sel.human && w > 0)
        accumulator.m_PivotFactor /= w;
}

void MotionAddOverrideLayer(MotionOutput& destination, const MotionOutput& source, float weight, bool motion,
                            bool human, const human::HumanPoseMask& mask)
{
    // Full weight copies the source exactly, including its feet speeds; below 1 the larger feet
    // speed of the two records is kept, even at weight 0.
    if (weight >= 1.0f)
    {
        MotionOutputCopy(destination, source, motion, human, mask);
        return;
    }
    const Selection sel(motion, human, mask);
    if (sel.deltas)
    {
        // Each value moves from the destination towards the source by weight: 2 towards 4 at 0.25
        // gives 2.5.
        destination.m_Velocity += (source.m_Velocity - destination.m_Velocity) * weight;
        destination.m_AngularVelocity += (source.m_AngularVelocity - destination.m_AngularVelocity) * weight;
        destination.m_GravityWeight += (source.m_GravityWeight - destination.m_GravityWeight) * weight;
    }
    sel.ForEachTransform(destination, source, [weight](trsX& d, const trsX& s) {
        d.t += (s.t - d.t) * weight;
        d.q = math::quatLerp(d.q, s.q, weight);
        d.s += (s.s - d.s) * weight;
    });
    if (sel.human)
    {
        destination.m_PivotFactor += (source.m_PivotFactor - destination.m_PivotFactor) * weight;
        MaxFeetSpeeds(destination, source);
    }
}

_float4 MotionOutputGetDeltaPosition(const MotionOutput& output)
{
    return output.m_Velocity * output.m_DeltaTime;
}

// The angular velocity is a rotation vector per unit of time, so it is scaled first and turned
// into a quaternion after: (0, 2, 0) over 0.5 is one radian about y.
_float4 MotionOutputGetDeltaRotation(const MotionOutput& output)
{
    return quatExp(output.m_AngularVelocity * output.m_DeltaTime);
}

trsX MotionOutputGetDeltaTransform(const MotionOutput& output)
{
    return trsX(MotionOutputGetDeltaPosition(output), MotionOutputGetDeltaRotation(output), _float4(1, 1, 1, 1));
}

// Stores the rate that gives this position back over the current m_DeltaTime, which must therefore
// be set first: 0.1 over 0.05 becomes 2. With a zero time step the rate is 0 and the position is
// not kept.
void MotionOutputSetDeltaPosition(MotionOutput& output, const _float4& position)
{
    const float dt = output.m_DeltaTime;
    output.m_Velocity = dt != 0.0f ? position / _float4(dt, dt, dt, dt) : _float4(0, 0, 0, 0);
}

void MotionOutputSetDeltaRotation(MotionOutput& output, const _float4& rotation)
{
    const float dt = output.m_DeltaTime;
    output.m_AngularVelocity = dt != 0.0f ? quatLog(rotation) / _float4(dt, dt, dt, dt) : _float4(0, 0, 0, 0);
}

// The scale of x is ignored; MotionOutputGetDeltaTransform returns a scale of 1.
void MotionOutputSetDeltaTransform(MotionOutput& output, const trsX& x)
{
    MotionOutputSetDeltaPosition(output, x.t);
    MotionOutputSetDeltaRotation(output, x.q);
}
} // namespace animation
} // namespace kinetra
