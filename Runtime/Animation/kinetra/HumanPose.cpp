/*
 * Clears, copies, combines, mirrors and blends human poses part by part: root and goal transforms,
 * body muscles, fingers and translation offsets. A mask bit has a different effect by operation:
 * clearing keeps the marked parts, copying resets the unmarked ones, and the layer functions leave
 * unmarked parts as they were. A weighted blend runs HumanPoseBlendBegin, then HumanPoseBlendNode
 * for each pose, then HumanPoseBlendEnd, because the rotations are plain sums until the last call
 * normalizes them. HumanPoseSub makes a difference that can be weighted and added back to a base
 * pose. Past the constructor, the look-at fields are not touched.
 */
#include "Runtime/Animation/kinetra/HumanPose.h"

#include <cmath>

namespace kinetra
{
namespace human
{
namespace
{
using math::_float4;
using math::trsX;

const int32_t kTransformCount = 1 + kLastGoal;

/// Transform i of a pose: 0 the root, 1-4 the goals.
trsX& TransformAt(HumanPose& pose, int32_t i)
{
    return i == 0 ? pose.m_RootX : pose.m_GoalArray[i - 1].m_X;
}
const trsX& TransformAt(const HumanPose& pose, int32_t i)
{
    return i == 0 ? pose.m_RootX : pose.m_GoalArray[i - 1].m_X;
}
// Uses the same numbering as TransformAt, so one loop index selects both a transform and its mask
// bit; index 1 gives the first goal's bit.
uint32_t TransformBit(int32_t i)
{
    return i == 0 ? (uint32_t)kMaskRootIndex : (uint32_t)(kMaskGoalStartIndex + i - 1);
}

// Zero is the left hand. The masked loops test kMaskLeftHand + h, so the right hand's bit must
// directly follow the left one.
hand::HandPose& HandAt(HumanPose& pose, int32_t h)
{
    return h == 0 ? pose.m_LeftHandPose : pose.m_RightHandPose;
}
const hand::HandPose& HandAt(const HumanPose& pose, int32_t h)
{
    return h == 0 ? pose.m_LeftHandPose : pose.m_RightHandPose;
}

bool IsFullMask(const HumanPoseMask& mask)
{
    // The mask has 66 bits in use: two full words and the two lowest bits of the third. Further
    // bits in the third word make the test fail.
    return mask.word[0] == 0xFFFFFFFFu && mask.word[1] == 0xFFFFFFFFu && mask.word[2] == 3u;
}

/// Calls f(index, maskBit) for every body muscle.
template<class F>
void ForEachDoF(F f)
{
    for (int32_t i = 0; i < kLastDoF; ++i)
        f(i, (uint32_t)(kMaskDoFStartIndex + i));
}

/// a . b: t = a.t + rotate(a.q, a.s x b.t), q = normalise(a.q x b.q), s = a.s x b.s.
trsX Compose(const trsX& a, const trsX& b)
{
    return math::mul(a, b);
}

/// normalise(q.x w, q.y w, q.z w, q.w): the scalar part is not scaled.
_float4 WeightRotation(const _float4& q, float w)
{
    // This scales the tangent of the half angle, not the angle. A weight of 0.5 turns 90 degrees
    // into about 53, since the half-angle tangent goes from 1 to 0.5. A half turn has a zero
    // scalar part and stays a half turn for any nonzero weight.
    return math::normalize(_float4(q.x * w, q.y * w, q.z * w, q.w));
}

/// (x, -y, -z, w): a rotation seen in a world mirrored across x.
_float4 MirrorRotation(const _float4& q)
{
    return _float4(q.x, -q.y, -q.z, q.w);
}

_float4 MirrorTranslation(const _float4& t)
{
    return _float4(-t.x, t.y, t.z, t.w);
}

// The extra frame rotation is applied on the goal's own side, after its rotation is mirrored.
// Mirroring twice with the same frame restores the original, because mirroring either frame used
// here gives its inverse.
trsX MirrorGoal(const trsX& x, const _float4& frame)
{
    return trsX(MirrorTranslation(x.t), math::normalize(math::quatMul(MirrorRotation(x.q), frame)), x.s);
}

void ClearTransform(trsX& x)
{
    x = trsX();
}
}

HumanPose::HumanPose() : m_LookAtPosition(0, 0, 0, 0), m_LookAtWeight(0, 0, 0, 0)
{
    for (int32_t i = 0; i < kLastDoF; ++i)
        m_DoFArray[i] = 0.0f;
    for (int32_t i = 0; i < kLastTDoF; ++i)
        m_TDoFArray[i] = _float4(0, 0, 0, 0);
}

HumanPoseMask FullBodyMask()
{
    HumanPoseMask mask;
    mask.word[0] = 0xFFFFFFFFu;
    mask.word[1] = 0xFFFFFFFFu;
    mask.word[2] = 3u;
    return mask;
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return mask.test(kMaskGoalStartIndex + kLeftFootGoal);
}

bool MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return mask.test(kMaskGoalStartIndex + kRightFootGoal);
}

// Resets the transforms to default ones and the rest to zero. Goal weights, goal hints and the
// look-at fields keep their values.
void HumanPoseClear(HumanPose& pose)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
        ClearTransform(TransformAt(pose, i));
    for (int32_t i = 0; i < kLastDoF; ++i)
        pose.m_DoFArray[i] = 0.0f;
    for (int32_t h = 0; h < 2; ++h)
        for (int32_t i = 0; i < hand::s_DoFCount; ++i)
            HandAt(pose, h).m_DoFArray[i] = 0.0f;
    for (int32_t i = 0; i < kLastTDoF; ++i)
        pose.m_TDoFArray[i] = _float4(0, 0, 0, 0);
}

// A set bit protects its part: only the parts missing from the mask are reset. A full mask
// therefore changes nothing, and an empty one matches the unmasked clear.
void HumanPoseClear(HumanPose& pose, const HumanPoseMask& mask)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
        if (!mask.test(TransformBit(i)))
            ClearTransform(TransformAt(pose, i));
    ForEachDoF([&](int32_t i, uint32_t bit) {
        if (!mask.test(bit))
            pose.m_DoFArray[i] = 0.0f;
    });
    for (int32_t h = 0; h < 2; ++h)
        if (!mask.test(kMaskLeftHand + h))
            for (int32_t i = 0; i < hand::s_DoFCount; ++i)
                HandAt(pose, h).m_DoFArray[i] = 0.0f;
    for (int32_t i = 0; i < kLastTDoF; ++i)
        if (!mask.test(kMaskTDoFStartIndex + i))
            pose.m_TDoFArray[i] = _float4(0, 0, 0, 0);
}

// With skipTransforms the destination keeps its own root and goals while muscles, fingers and
// translation offsets are still replaced.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool skipTransforms)
{
    if (!skipTransforms)
        for (int32_t i = 0; i < kTransformCount; ++i)
            TransformAt(destination, i) = TransformAt(source, i);
    for (int32_t i = 0; i < kLastDoF; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
    hand::HandPoseCopy(&source.m_LeftHandPose, &destination.m_LeftHandPose);
    hand::HandPoseCopy(&source.m_RightHandPose, &destination.m_RightHandPose);
    for (int32_t i = 0; i < kLastTDoF; ++i)
        destination.m_TDoFArray[i] = source.m_TDoFArray[i];
}

// Parts outside the mask are reset in the destination, not kept; to keep them, use
// HumanPoseAddOverrideLayer with a weight of 1.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    // The shortcut gives the same result as the masked loops would, without testing each bit.
    if (IsFullMask(mask))
    {
        HumanPoseCopy(destination, source, false);
        return;
    }
    ForEachDoF([&](int32_t i, uint32_t bit) {
        destination.m_DoFArray[i] = mask.test(bit) ? source.m_DoFArray[i] : 0.0f;
    });
    for (int32_t h = 0; h < 2; ++h)
    {
        const bool set = mask.test(kMaskLeftHand + h);
        for (int32_t i = 0; i < hand::s_DoFCount; ++i)
            HandAt(destination, h).m_DoFArray[i] = set ? HandAt(source, h).m_DoFArray[i] : 0.0f;
    }
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        if (mask.test(TransformBit(i)))
            TransformAt(destination, i) = TransformAt(source, i);
        else
            ClearTransform(TransformAt(destination, i));
    }
    for (int32_t i = 0; i < kLastTDoF; ++i)
        destination.m_TDoFArray[i] = mask.test(kMaskTDoFStartIndex + i) ? source.m_TDoFArray[i] : _float4(0, 0, 0, 0);
}

// Transforms are composed with b in a's frame, so the order of a and b matters for them, while the
// other parts are plain sums. Each value is computed before it is stored, so out may be the same
// pose as a or b.
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
        TransformAt(out, i) = Compose(TransformAt(a, i), TransformAt(b, i));
    for (int32_t i = 0; i < kLastDoF; ++i)
        out.m_DoFArray[i] = a.m_DoFArray[i] + b.m_DoFArray[i];
    for (int32_t h = 0; h < 2; ++h)
        for (int32_t i = 0; i < hand::s_DoFCount; ++i)
            HandAt(out, h).m_DoFArray[i] = HandAt(a, h).m_DoFArray[i] + HandAt(b, h).m_DoFArray[i];
    for (int32_t i = 0; i < kLastTDoF; ++i)
        out.m_TDoFArray[i] = a.m_TDoFArray[i] + b.m_TDoFArray[i];
}

void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        const trsX& x = TransformAt(a, i);
        const trsX& y = TransformAt(b, i);
        const _float4 inv = math::quatConj(y.q);
        // The change from b to a, seen in b's rotation: composing b with it gives back a's
        // translation and rotation when b's scale is one. The difference itself has a scale of
        // one, so scale changes are not recorded.
        const trsX r(math::quatMulVec(inv, x.t - y.t), math::normalize(math::quatMul(inv, x.q)), _float4(1, 1, 1, 1));
        TransformAt(out, i) = r;
    }
    for (int32_t i = 0; i < kLastDoF; ++i)
        out.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (int32_t h = 0; h < 2; ++h)
        for (int32_t i = 0; i < hand::s_DoFCount; ++i)
            HandAt(out, h).m_DoFArray[i] = HandAt(a, h).m_DoFArray[i] - HandAt(b, h).m_DoFArray[i];
    for (int32_t i = 0; i < kLastTDoF; ++i)
        out.m_TDoFArray[i] = a.m_TDoFArray[i] - b.m_TDoFArray[i];
}

// Shrinks or enlarges a difference pose before it is added. A weight of 0 leaves no offset and no
// turn, and the scale is one whatever the source holds.
void HumanPoseWeight(HumanPose& out, const HumanPose& source, float weight)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        const trsX& x = TransformAt(source, i);
        const trsX r(x.t * weight, WeightRotation(x.q, weight), _float4(1, 1, 1, 1));
        TransformAt(out, i) = r;
    }
    for (int32_t i = 0; i < kLastDoF; ++i)
        out.m_DoFArray[i] = source.m_DoFArray[i] * weight;
    for (int32_t h = 0; h < 2; ++h)
        for (int32_t i = 0; i < hand::s_DoFCount; ++i)
            HandAt(out, h).m_DoFArray[i] = HandAt(source, h).m_DoFArray[i] * weight;
    for (int32_t i = 0; i < kLastTDoF; ++i)
        out.m_TDoFArray[i] = source.m_TDoFArray[i] * weight;
}

void HumanPoseMirror(HumanPose& pose, const HumanPose&)
{
    // Negate the left-right and twist muscles of the spine, chest, neck, head, eyes and jaw.
    static const int32_t kNegated[] = {1, 2, 4, 5, 7, 8, 10, 11, 13, 15, 17};
    for (int32_t i : kNegated)
        pose.m_DoFArray[i] = -pose.m_DoFArray[i];

    // Swap the left leg and toes with the right ones, and the left shoulder and arm with the right.
    for (int32_t i = 0; i < 8; ++i)
    {
        // Muscles 18 to 25 change places with 26 to 33: index 18 meets 26 and index 25 meets 33.
        const float t = pose.m_DoFArray[18 + i];
        pose.m_DoFArray[18 + i] = pose.m_DoFArray[26 + i];
        pose.m_DoFArray[26 + i] = t;
    }
    for (int32_t i = 0; i < 9; ++i)
    {
        // The same exchange for 34 to 42 with 43 to 51, nine muscles on each side.
        const float t = pose.m_DoFArray[34 + i];
        pose.m_DoFArray[34 + i] = pose.m_DoFArray[43 + i];
        pose.m_DoFArray[43 + i] = t;
    }

    // The goals change sides, mirrored; their weights and hints stay.
    const _float4 footFrame(0, 1, 0, 0), handFrame(0, 0, 1, 0);
    // Each right goal must directly follow its left one for left + 1 to work. The feet get a half
    // turn about y and the hands one about z. Both mirrored transforms are computed before either
    // is stored, so neither side reads an overwritten value.
    for (int32_t left : {(int32_t)kLeftFootGoal, (int32_t)kLeftHandGoal})
    {
        const _float4& frame = left == kLeftFootGoal ? footFrame : handFrame;
        const trsX l = MirrorGoal(pose.m_GoalArray[left].m_X, frame);
        const trsX r = MirrorGoal(pose.m_GoalArray[left + 1].m_X, frame);
        pose.m_GoalArray[left].m_X = r;
        pose.m_GoalArray[left + 1].m_X = l;
    }

    // Mirror the root.
    pose.m_RootX.t = MirrorTranslation(pose.m_RootX.t);
    // Flipping signs keeps the quaternion's length, so no normalizing is needed, and the root
    // takes no frame correction.
    pose.m_RootX.q = MirrorRotation(pose.m_RootX.q);

    // The fingers change hands.
    for (int32_t i = 0; i < hand::s_DoFCount; ++i)
    {
        const float t = pose.m_LeftHandPose.m_DoFArray[i];
        pose.m_LeftHandPose.m_DoFArray[i] = pose.m_RightHandPose.m_DoFArray[i];
        pose.m_RightHandPose.m_DoFArray[i] = t;
    }

    // Mirror the translation offsets; those of a left-right pair change places.
    for (int32_t i = 0; i < kLastTDoF; ++i)
        pose.m_TDoFArray[i].x = -pose.m_TDoFArray[i].x;
    // The pairs are 3 with 4 and 5 with 6. The x offsets were negated beforehand in both members,
    // so the swap only moves finished values; the other entries stay in place.
    for (int32_t i : {3, 5})
    {
        const _float4 t = pose.m_TDoFArray[i];
        pose.m_TDoFArray[i] = pose.m_TDoFArray[i + 1];
        pose.m_TDoFArray[i + 1] = t;
    }
}

void HumanPoseBlendBegin(HumanPose& accumulator)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        trsX& x = TransformAt(accumulator, i);
        x.t = _float4(0, 0, 0, 0);
        // A zero rotation, not the identity, because the weighted rotations are summed onto it.
        // Until HumanPoseBlendEnd runs it is not a usable rotation.
        x.q = _float4(0, 0, 0, 0);
        // HumanPoseBlendNode does not add scales, so a blended transform keeps this scale of one.
        x.s = _float4(1, 1, 1, 1);
    }
    for (int32_t i = 0; i < kLastDoF; ++i)
        accumulator.m_DoFArray[i] = 0.0f;
    for (int32_t h = 0; h < 2; ++h)
        for (int32_t i = 0; i < hand::s_DoFCount; ++i)
            HandAt(accumulator, h).m_DoFArray[i] = 0.0f;
    for (int32_t i = 0; i < kLastTDoF; ++i)
        accumulator.m_TDoFArray[i] = _float4(0, 0, 0, 0);
}

void HumanPoseBlendNode(HumanPose& accumulator, const HumanPose* pose, float weight)
{
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        trsX& acc = TransformAt(accumulator, i);
        const trsX& x = TransformAt(*pose, i);
        acc.t += x.t * weight;
        // Grouped as (x + y) + (z + w): an accumulator still at zero meeting a
        // rotation with four negative components gives -0, which subtracts.
        const float d = (acc.q.x * x.q.x + acc.q.y * x.q.y) + (acc.q.z * x.q.z + acc.q.w * x.q.w);
        // A quaternion and its negative are the same rotation, so a term on the opposite side is
        // subtracted; adding it would cancel the sum. With 0.5 accumulated in w and a pose at w =
        // -1 with weight 0.5, the result is 1 instead of 0.
        if (std::signbit(d))
            acc.q -= x.q * weight;
        else
            acc.q += x.q * weight;
    }
    for (int32_t i = 0; i < kLastDoF; ++i)
        accumulator.m_DoFArray[i] += pose->m_DoFArray[i] * weight;
    for (int32_t h = 0; h < 2; ++h)
        for (int32_t i = 0; i < hand::s_DoFCount; ++i)
            HandAt(accumulator, h).m_DoFArray[i] += HandAt(*pose, h).m_DoFArray[i] * weight;
    for (int32_t i = 0; i < kLastTDoF; ++i)
        accumulator.m_TDoFArray[i] += pose->m_TDoFArray[i] * weight;
}

// Only the rotations need finishing. Muscles and translations stay as weighted sums and are not
// divided by the total, so a total of 0.25 leaves a single pose's muscles at a quarter of their
// value.
void HumanPoseBlendEnd(HumanPose& accumulator, const float& weightSum)
{
    // The weight missing from 1 is filled with the identity rotation: a total of 0.25 adds 0.75 to
    // w, and a total of 0 gives the identity itself. Totals above 1 add nothing. A NaN total also
    // ends up adding 0, since its comparison with zero fails.
    float c = 1.0f - weightSum;
    c = c > 0.0f ? c : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        trsX& x = TransformAt(accumulator, i);
        x.q = math::normalize(x.q + _float4(0, 0, 0, c));
    }
}

void HumanPoseAddOverrideLayer(HumanPose& pose, const HumanPose& layer, float weight, const HumanPoseMask& mask)
{
    // Written as a negation so that a NaN weight returns here too, along with zero and negative
    // weights.
    if (!(weight > 0.0f))
        return;
    // At full weight the layer's values are copied as they are, which avoids rounding and
    // normalizing; larger weights act like 1.
    if (weight >= 1.0f)
    {
        ForEachDoF([&](int32_t i, uint32_t bit) {
            if (mask.test(bit))
                pose.m_DoFArray[i] = layer.m_DoFArray[i];
        });
        for (int32_t h = 0; h < 2; ++h)
            if (mask.test(kMaskLeftHand + h))
                hand::HandPoseCopy(&HandAt(layer, h), &HandAt(pose, h));
        for (int32_t i = 0; i < kTransformCount; ++i)
            if (mask.test(TransformBit(i)))
                TransformAt(pose, i) = TransformAt(layer, i);
        for (int32_t i = 0; i < kLastTDoF; ++i)
            if (mask.test(kMaskTDoFStartIndex + i))
                pose.m_TDoFArray[i] = layer.m_TDoFArray[i];
        return;
    }
    const float keep = 1.0f - weight;
    ForEachDoF([&](int32_t i, uint32_t bit) {
        // A layer value of 0.8 at weight 0.25 over a pose value of 0.4 gives 0.2 + 0.3 = 0.5.
        if (mask.test(bit))
            pose.m_DoFArray[i] = layer.m_DoFArray[i] * weight + pose.m_DoFArray[i] * keep;
    });
    for (int32_t h = 0; h < 2; ++h)
        if (mask.test(kMaskLeftHand + h))
            for (int32_t i = 0; i < hand::s_DoFCount; ++i)
                HandAt(pose, h).m_DoFArray[i] = HandAt(layer, h).m_DoFArray[i] * weight + HandAt(pose, h).m_DoFArray[i] * keep;
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        if (!mask.test(TransformBit(i)))
            continue;
        trsX& p = TransformAt(pose, i);
        const trsX& l = TransformAt(layer, i);
        // Puts the layer's rotation on the same side as the pose's, so the blend takes the shorter
        // way round.
        const _float4 lq = l.q * math::signOfDot(l.q, p.q);
        // Rotations are blended in a straight line and then normalized. Translation and scale move
        // by the weighted difference: from 2 towards 6 at 0.25 gives 3. The result is built
        // completely before p, which refers into the pose, is overwritten.
        const trsX r((l.t - p.t) * weight + p.t, math::normalize((lq - p.q) * weight + p.q), (l.s - p.s) * weight + p.s);
        p = r;
    }
    for (int32_t i = 0; i < kLastTDoF; ++i)
        if (mask.test(kMaskTDoFStartIndex + i))
            pose.m_TDoFArray[i] = layer.m_TDoFArray[i] * weight + pose.m_TDoFArray[i] * keep;
}

// Adds a difference, such as one made by HumanPoseSub, on top of the pose. The weight has no upper
// limit here, so 2 adds the muscle values twice.
void HumanPoseAddAdditiveLayer(HumanPose& pose, const HumanPose& layer, float weight, const HumanPoseMask& mask)
{
    if (!(weight > 0.0f))
        return;
    ForEachDoF([&](int32_t i, uint32_t bit) {
        if (mask.test(bit))
            pose.m_DoFArray[i] += layer.m_DoFArray[i] * weight;
    });
    for (int32_t h = 0; h < 2; ++h)
        if (mask.test(kMaskLeftHand + h))
            for (int32_t i = 0; i < hand::s_DoFCount; ++i)
                HandAt(pose, h).m_DoFArray[i] += HandAt(layer, h).m_DoFArray[i] * weight;
    for (int32_t i = 0; i < kTransformCount; ++i)
    {
        if (!mask.test(TransformBit(i)))
            continue;
        trsX& p = TransformAt(pose, i);
        const trsX& l = TransformAt(layer, i);
        const _float4 qw = WeightRotation(l.q, weight);
        // The weighted offset is scaled and turned by the pose's transform, so it moves along the
        // pose's own axes, and the weighted rotation is applied in that same frame. The pose keeps
        // its scale and the layer's is ignored.
        const trsX r(p.t + math::quatMulVec(p.q, p.s * (l.t * weight)), math::normalize(math::quatMul(p.q, qw)), p.s);
        p = r;
    }
    for (int32_t i = 0; i < kLastTDoF; ++i)
        if (mask.test(kMaskTDoFStartIndex + i))
            pose.m_TDoFArray[i] += layer.m_TDoFArray[i] * weight;
}
}
}
