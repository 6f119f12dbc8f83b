/*
 * Turns rotation keys into Euler-angle or per-component keys and back, working directly on the key
 * arrays of curves the caller owns. Everything rests on q and -q being the same rotation: one
 * shared pass flips keys so that neighbours have a non-negative dot product, and each caller then
 * either flips the slopes along or rebuilds them. The Euler conversions carry slopes across by
 * finite differences, stepping a short way from a key, converting that point too and dividing by
 * the step. Keys are written first and wrap modes copied afterwards, together with a cache
 * invalidation.
 */
#include "Runtime/Math/RotationCurves.h"

#include <cmath>

#include "Runtime/Math/AnimationCurveUtility.h"

namespace
{
// Curve keys hold degrees, while EulerToQuaternion and QuaternionToEuler work in radians.
const float kDegToRad = 0.017453294f;
const float kRadToDeg = 57.295776f;

// Negates each key whose value lies in the other hemisphere from the key before it
// (after that one was adjusted); key 0 compares with the last key's starting value.
// negate(i) flips key i.
template<class GetValue, class Negate>
void ContinuityPass(int count, GetValue getValue, Negate negate)
{
    if (count == 0)
        return;
    // With a single key this is the key itself, whose dot product with itself is not negative, so
    // nothing flips.
    Quaternionf previous = getValue(count - 1);
    for (int i = 0; i < count; ++i)
    {
        Quaternionf current = getValue(i);
        if (Dot(previous, current) < 0.0f)
        {
            // getValue returns a copy, so the local value needs the same flip as the stored key;
            // otherwise the next key would be compared with the old sign.
            negate(i);
            current = -current;
        }
        previous = current;
    }
}

// With negateSlopes false, a flipped key keeps slopes of the old sign, so the caller has to
// recalculate them afterwards.
void ContinuityPassOnValues(AnimationCurveTpl<Quaternionf>& curve, bool negateSlopes)
{
    ContinuityPass(curve.GetKeyCount(),
        [&](int i) { return curve.GetKey(i).value; },
        [&](int i) {
            KeyframeTpl<Quaternionf>& key = curve.GetKey(i);
            key.value = -key.value;
            if (negateSlopes)
            {
                // Negating value and slopes together mirrors the key's whole tangent, so the curve
                // still passes through the same rotations around it.
                key.inSlope = -key.inSlope;
                key.outSlope = -key.outSlope;
            }
        });
}

// An angle difference in degrees brought into [−180, 180).
float WrapDegrees(float d)
{
    // For example, 350 gives floor(530 / 360) = 1 and so -10, while 180 gives floor(1) = 1 and so
    // -180, which is why the upper bound is excluded.
    return d - 360.0f * std::floor((d + 180.0f) / 360.0f);
}

Quaternionf EulerDegreesToQuaternion(float x, float y, float z, int order)
{
    return EulerToQuaternion(Vector3f(x, y, z) * kDegToRad, (math::RotationOrder)order);
}

// Call this after the keys are written: it ends by invalidating the target's cache. The rotation
// order is not copied here.
template<class T>
void CopyWrapModes(const AnimationCurveTpl<T>& from, AnimationCurveTpl<float>& to)
{
    to.SetPreInfinity(from.GetPreInfinity());
    to.SetPostInfinity(from.GetPostInfinity());
    to.InvalidateCache();
}

template<class T>
void ExpandCurve(AnimationCurveTpl<T>& curve, AnimationCurveTpl<float>** out)
{
    const int count = curve.GetKeyCount();
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        AnimationCurveTpl<float>& component = *out[c];
        // Old keys of the target are replaced. The new entries hold nothing meaningful until the
        // loop below fills them.
        component.GetArray().resize_uninitialized(count);
        for (int i = 0; i < count; ++i)
        {
            const KeyframeTpl<T>& key = curve.GetKey(i);
            KeyframeTpl<float>& target = component.GetKey(i);
            target.time = key.time;
            target.value = TToArray::Index(key.value, c);
            target.inSlope = TToArray::Index(key.inSlope, c);
            target.outSlope = TToArray::Index(key.outSlope, c);
        }
    }
    for (int c = 0; c < TToArray::CoordinateCount<T>(); ++c)
    {
        CopyWrapModes(curve, *out[c]);
        out[c]->m_RotationOrder = curve.m_RotationOrder;
    }
}
}

void EnsureQuaternionContinuity(AnimationCurveTpl<float>** curves)
{
    // A null component or unequal key counts leave all four curves untouched, since key i must
    // exist in each to form one quaternion.
    if (!curves[0] || !curves[1] || !curves[2] || !curves[3])
        return;
    const int count = curves[0]->GetKeyCount();
    if (count == 0 || curves[1]->GetKeyCount() != count || curves[2]->GetKeyCount() != count
        || curves[3]->GetKeyCount() != count)
        return;

    ContinuityPass(count,
        [&](int i) {
            return Quaternionf(curves[0]->GetKey(i).value, curves[1]->GetKey(i).value,
                curves[2]->GetKey(i).value, curves[3]->GetKey(i).value);
        },
        [&](int i) {
            // All four components flip together; negating only some would give a different
            // rotation.
            for (int c = 0; c < 4; ++c)
                curves[c]->GetKey(i).value = -curves[c]->GetKey(i).value;
        });

    // Slopes wait until the pass has finished, so none is computed from values that are still to
    // be flipped.
    for (int c = 0; c < 4; ++c)
    {
        for (int i = 0; i < count; ++i)
            RecalculateSplineSlopeT(*curves[c], i, 0.0f);
    }
}

void EnsureQuaternionContinuityPreserveSlope(AnimationCurveTpl<Quaternionf>& curve)
{
    ContinuityPassOnValues(curve, true);
}

void EnsureQuaternionContinuityAndRecalculateSlope(AnimationCurveTpl<Quaternionf>& curve)
{
    ContinuityPassOnValues(curve, false);
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        RecalculateSplineSlopeT(curve, i, 0.0f);
}

void EnsureQuaternionContinuityLoopFrame(AnimationCurveTpl<Quaternionf>& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    // A reference, so the flip below changes the stored key. Only this last key is touched, and
    // its slope is recalculated after the flip.
    KeyframeTpl<Quaternionf>& last = curve.GetKey(count - 1);
    if (Dot(curve.GetKey(count - 2).value, last.value) < 0.0f)
        last.value = -last.value;
    RecalculateSplineSlopeLoop(curve, count - 1, 0.0f);
}

void ExpandQuaternionCurve(AnimationCurveTpl<Quaternionf>& curve, AnimationCurveTpl<float>** out)
{
    ExpandCurve(curve, out);
}

void ExpandVector3Curve(AnimationCurveTpl<Vector3f>& curve, AnimationCurveTpl<float>** out)
{
    ExpandCurve(curve, out);
}

void QuaternionCurveToEulerCurve(AnimationCurveTpl<Quaternionf>& curve, AnimationCurveTpl<float>** out)
{
    const int count = curve.GetKeyCount();
    const math::RotationOrder order = (math::RotationOrder)curve.m_RotationOrder;
    for (int c = 0; c < 3; ++c)
        out[c]->GetArray().resize_uninitialized(count);

    for (int i = 0; i < count; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(i);
        const float t = key.time;
        // Interpolated or edited keys need not have unit length, so each is normalised before
        // conversion; one of nearly zero length becomes the identity.
        const Vector3f e0 = QuaternionToEuler(NormalizeSafe(key.value), order) * kRadToDeg;
        if (count < 2)
        {
            // Our choice: a single key has no neighbour to span its tangents; its
            // slopes are zero.
            for (int c = 0; c < 3; ++c)
                out[c]->GetKey(i) = KeyframeTpl<float>(t, e0[c]);
            continue;
        }

        // The first key has no interval before it and the last none after it, so each borrows its
        // only neighbouring interval for both sides. Key times must differ, as these lengths are
        // divisors below.
        const float dtIn = i == 0 ? curve.GetKey(1).time - curve.GetKey(0).time : t - curve.GetKey(i - 1).time;
        const float dtOut = i + 1 < count ? curve.GetKey(i + 1).time - t : t - curve.GetKey(i - 1).time;
        // A cubic Hermite tangent reaches its Bezier control point a third of the interval away.
        // Both sides step forwards in time, so the angle differences keep the sign of the slopes.
        const Quaternionf qIn = key.value + key.inSlope * dtIn / 3.0f;
        const Quaternionf qOut = key.value + key.outSlope * dtOut / 3.0f;
        const Vector3f eIn = QuaternionToEuler(NormalizeSafe(qIn), order) * kRadToDeg;
        const Vector3f eOut = QuaternionToEuler(NormalizeSafe(qOut), order) * kRadToDeg;

        for (int c = 0; c < 3; ++c)
        {
            // Angles jump at the full turn, so the raw difference can be nearly 360 off. With e0 =
            // 350 and eOut = 5 it is -345, which wraps to 15; for dtOut = 0.5 the slope is 3 * 15
            // / 0.5 = 90 degrees per unit of time.
            const float dIn = WrapDegrees(eIn[c] - e0[c]);
            const float dOut = WrapDegrees(eOut[c] - e0[c]);
            KeyframeTpl<float>& target = out[c]->GetKey(i);
            target.time = t;
            target.value = e0[c];
            target.inSlope = 3.0f * dIn / dtIn;
            target.outSlope = 3.0f * dOut / dtOut;
        }
    }

    for (int c = 0; c < 3; ++c)
        CopyWrapModes(curve, *out[c]);
}

void EulerToQuaternionCurve(const AnimationCurveTpl<float>& x, const AnimationCurveTpl<float>& y,
    const AnimationCurveTpl<float>& z, AnimationCurveTpl<Quaternionf>& out)
{
    const AnimationCurveTpl<float>* euler[3] = { &x, &y, &z };
    for (const AnimationCurveTpl<float>* curve : euler)
    {
        // The zero quaternion only reserves the key's time; the real value is sampled once the
        // keys of all three curves are in.
        for (int i = 0; i < curve->GetKeyCount(); ++i)
            out.AddKey(KeyframeTpl<Quaternionf>(curve->GetKey(i).time, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)));
    }

    // The count comes from out, so keys it held before the call are resampled as well.
    const int count = out.GetKeyCount();
    for (int i = 0; i < count; ++i)
        out.GetKey(i).value = EvaluateQuaternionFromEulerCurves(x, y, z, out.GetKey(i).time);

    for (int i = 0; i + 1 < count; ++i)
    {
        KeyframeTpl<Quaternionf>& k0 = out.GetKey(i);
        KeyframeTpl<Quaternionf>& k1 = out.GetKey(i + 1);
        const float dt = k1.time - k0.time;
        // The samples lie 0.1 % inside the segment at either end, so a corner in an Euler curve at
        // a key gives that key different in and out slopes.
        const float tA = 0.999f * k0.time + 0.001f * k1.time;
        const Quaternionf qA = EvaluateQuaternionFromEulerCurves(x, y, z, tA);
        // The step is 0.001 * dt, hence the factor 1000 / dt: a change of 0.001 over a segment of
        // length 2 gives a slope of 0.5.
        k0.outSlope = (qA - k0.value) * 1000.0f / dt;
        const float tB = 0.001f * k0.time + 0.999f * k1.time;
        const Quaternionf qB = EvaluateQuaternionFromEulerCurves(x, y, z, tB);
        k1.inSlope = (k1.value - qB) * 1000.0f / dt;
    }

    out.SetPreInfinity(x.GetPreInfinity());
    out.SetPostInfinity(x.GetPostInfinity());
    out.InvalidateCache();
    // This must follow the slope loop: there, keys and nearby samples come from the same
    // evaluation and agree in sign. Had a key been flipped earlier, its difference to the sample
    // would be about twice its value.
    EnsureQuaternionContinuityPreserveSlope(out);
}

Quaternionf EvaluateQuaternionFromEulerCurves(const AnimationCurveTpl<float>& x, const AnimationCurveTpl<float>& y,
    const AnimationCurveTpl<float>& z, float time)
{
    // The rotation order is read from x alone; those of y and z are ignored.
    return EulerDegreesToQuaternion(x.Evaluate(time), y.Evaluate(time), z.Evaluate(time), x.m_RotationOrder);
}
