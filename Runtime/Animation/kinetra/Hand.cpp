/*
 * Converts between the 20 finger muscles of a hand pose and the rotations of up to 15 finger bones
 * on a skeleton, and offers axis set-up, measurements and IK for the same bones. A Hand only maps
 * finger bones to skeleton nodes, so the pose functions go through Node and leave out missing
 * bones. HandPoseSolve mixes the whole-hand controls into the muscles; Hand2SkeletonPose writes
 * muscles as joint angles and Skeleton2HandPose reads them back. The axes on the skeleton must be
 * set, by HandSetupAxes or HandCopyAxes, before lengths are meaningful.
 */
#include "Runtime/Animation/kinetra/Hand.h"

#include <cassert>
#include <cstring>

namespace kinetra
{
namespace hand
{
// Columns run z, y, x, the reverse of the axis numbers, so axis a sits in column 2 - a. Only the
// proximal bone has a second muscle, the spread on y.
const int32_t Phalange2DoF[kLastPhalange * 3] = {
    kStretched1, kSpread, -1,
    kStretched2, -1, -1,
    kStretched3, -1, -1,
};

// The inverse of Phalange2DoF over all fingers; a proximal bone appears twice, for its stretch and
// its spread. Change both tables together.
const int32_t DoF2Bone[s_DoFCount] = {
    0, 0, 1, 2,
    3, 3, 4, 5,
    6, 6, 7, 8,
    9, 9, 10, 11,
    12, 12, 13, 14,
};

namespace
{
const char* const kFingerNames[kLastFinger] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalangeNames[kLastPhalange] = {"Proximal", "Intermediate", "Distal"};
// Follows the FingerDoF order, in which the spread comes second, between the first and second
// stretch.
const char* const kFingerDoFNames[kLastFingerDoF] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// m_PreQ, m_MainAxis, m_Min, m_Max, m_Sgn (degrees), m_Type, m_ForceAxis.
const skeleton::SetupAxesInfo kAxesInfo[s_BoneCount] = {
    {math::_float4(0, 0.125f, 0.125f, 1), {0, 1, 0}, {0, -25, -20}, {0, 25, 20}, {-1, -1, 1}, 1, 0},
    {math::_float4(0, -0.2f, 0, 1), {0, 1, 0}, {0, 0, -40}, {0, 0, 35}, {-1, 1, 1}, 1, 0},
    {math::_float4(0, -0.2f, 0, 1), {0, 1, 0}, {0, 0, -40}, {0, 0, 35}, {-1, 1, 1}, 1, 0},
    {math::_float4(0, 0.08f, 0.3f, 1), {0, 0, 1}, {0, -20, -50}, {0, 20, 50}, {-1, -1, -1}, 1, 0},
    {math::_float4(0, 0, 0.33f, 1), {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, 1, 0},
    {math::_float4(0, 0, 0.33f, 1), {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, 1, 0},
    {math::_float4(0, 0.04f, 0.3f, 1), {0, 0, 1}, {0, -7.5f, -50}, {0, 7.5f, 50}, {-1, -1, -1}, 1, 0},
    {math::_float4(0, 0, 0.33f, 1), {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, 1, 0},
    {math::_float4(0, 0, 0.33f, 1), {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, 1, 0},
    {math::_float4(0, -0.04f, 0.3f, 1), {0, 0, 1}, {0, -7.5f, -50}, {0, 7.5f, 50}, {-1, 1, -1}, 1, 0},
    {math::_float4(0, 0, 0.33f, 1), {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, 1, 0},
    {math::_float4(0, 0, 0.33f, 1), {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, 1, 0},
    {math::_float4(0, -0.08f, 0.3f, 1), {0, 0, 1}, {0, -20, -50}, {0, 20, 50}, {-1, 1, -1}, 1, 0},
    {math::_float4(0, 0, 0.33f, 1), {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, 1, 0},
    {math::_float4(0, 0, 0.33f, 1), {0, 0, 1}, {0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, 1, 0},
};

/// The node of a finger bone, indices below -1 counting as -1.
int32_t Node(const Hand* hand, int32_t finger, int32_t phalange)
{
    // Folding lower values into -1 lets callers compare with -1 alone.
    const int32_t node = hand->m_HandBoneIndex[finger * kLastPhalange + phalange];
    return node < -1 ? -1 : node;
}

// The node must be a valid index; only a missing axes id is handled, by returning null.
const math::Axes* AxesOfNode(const skeleton::Skeleton* skeleton, int32_t node)
{
    const int32_t id = skeleton->m_Node[node].m_AxesId;
    return id >= 0 ? &skeleton->m_AxesArray[id] : nullptr;
}
}

const char* FingerName(uint32_t finger)
{
    // The range is checked by the assert alone, so callers must pass 0 to 4 themselves.
    assert(finger < (uint32_t)kLastFinger);
    return kFingerNames[finger];
}

const char* PhalangeName(uint32_t phalange)
{
    assert(phalange < (uint32_t)kLastPhalange);
    return kPhalangeNames[phalange];
}

const char* FingerDoFName(uint32_t muscle)
{
    assert(muscle < (uint32_t)kLastFingerDoF);
    return kFingerDoFNames[muscle];
}

// The reference points into a constant table, so it stays valid and the caller frees nothing.
const skeleton::SetupAxesInfo& GetAxeInfo(uint32_t bone)
{
    assert(bone < (uint32_t)s_BoneCount);
    return kAxesInfo[bone];
}

int32_t MuscleFromBone(int32_t bone, int32_t axis)
{
    // As unsigned numbers negative arguments become very large, so one comparison per argument
    // covers both ends.
    if ((uint32_t)bone >= (uint32_t)s_BoneCount || (uint32_t)axis > 2u)
        return -1;
    const int32_t finger = bone / kLastPhalange, phalange = bone % kLastPhalange;
    // Bone 4 with axis 2 is finger 1, phalange 1: entry 3 is kStretched2, which is 2, and 2 + 4 *
    // 1 gives muscle 6. BoneFromMuscle(6) leads back to bone 4.
    const int32_t e = Phalange2DoF[phalange * 3 + (2 - axis)];
    return e == -1 ? -1 : e + kLastFingerDoF * finger;
}

int32_t BoneFromMuscle(int32_t muscle)
{
    return (uint32_t)muscle < (uint32_t)s_DoFCount ? DoF2Bone[muscle] : -1;
}

Hand::Hand()
{
    // A new hand has no bones mapped; a zero here would wrongly mean skeleton node 0.
    for (int32_t i = 0; i < s_BoneCount; ++i)
        m_HandBoneIndex[i] = -1;
}

HandPose::HandPose() : m_Override(0), m_CloseOpen(0), m_InOut(0), m_Grab(0)
{
    for (int32_t i = 0; i < s_DoFCount; ++i)
        m_DoFArray[i] = 0.0f;
}

Hand* CreateHand(memory::Allocator& alloc)
{
    return alloc.Construct<Hand>();
}

void DestroyHand(Hand* hand, memory::Allocator& alloc)
{
    // The memory is released without a destructor call, which suffices because a Hand holds
    // nothing but integers.
    if (hand != nullptr)
        alloc.Deallocate(hand);
}

// The destination keeps its own override, close/open, in/out, grab and grab transform.
void HandPoseCopy(const HandPose* source, HandPose* destination)
{
    for (int32_t i = 0; i < s_DoFCount; ++i)
        destination->m_DoFArray[i] = source->m_DoFArray[i];
}

void HandSetupAxes(const Hand* hand, const skeleton::SkeletonPose* global, skeleton::Skeleton* skeleton, bool left)
{
    for (int32_t f = 0; f < kLastFinger; ++f)
    {
        // Each bone is set up against a neighbouring node. A missing neighbour is passed as -1: a
        // finger without its intermediate bone sets up both proximal and distal that way, with
        // factor 1.
        const int32_t P = Node(hand, f, kProximal), I = Node(hand, f, kIntermediate), D = Node(hand, f, kDistal);
        const int32_t bone = f * kLastPhalange;
        if (P != -1)
            skeleton::SetupAxes(skeleton, global, GetAxeInfo(bone + kProximal), P, I, left, 1.0f);
        if (I != -1)
        {
            if (D != -1)
                skeleton::SetupAxes(skeleton, global, GetAxeInfo(bone + kIntermediate), I, D, left, 1.0f);
            else if (P != -1)
                skeleton::SetupAxes(skeleton, global, GetAxeInfo(bone + kIntermediate), I, P, left, -0.75f);
            else
                skeleton::SetupAxes(skeleton, global, GetAxeInfo(bone + kIntermediate), I, -1, left, 1.0f);
        }
        if (D != -1)
        {
            // The distal bone ends the finger, so it refers back to the intermediate one with the
            // same negative factor.
            if (I != -1)
                skeleton::SetupAxes(skeleton, global, GetAxeInfo(bone + kDistal), D, I, left, -0.75f);
            else
                skeleton::SetupAxes(skeleton, global, GetAxeInfo(bone + kDistal), D, -1, left, 1.0f);
        }
    }
}

void HandCopyAxes(const Hand* sourceHand, const skeleton::Skeleton* sourceSkeleton, const Hand* destinationHand,
                  skeleton::Skeleton* destinationSkeleton)
{
    for (int32_t b = 0; b < s_BoneCount; ++b)
    {
        // Bones are paired by their place in the hand, so the two skeletons may number their nodes
        // differently.
        const int32_t s = sourceHand->m_HandBoneIndex[b], d = destinationHand->m_HandBoneIndex[b];
        if (s < 0 || d < 0)
            continue;
        const int32_t sa = sourceSkeleton->m_Node[s].m_AxesId, da = destinationSkeleton->m_Node[d].m_AxesId;
        // The whole axes entry is overwritten; another destination node with the same axes id
        // changes with it.
        if (sa >= 0 && da >= 0)
            std::memcpy((void*)(destinationSkeleton->m_AxesArray.Get() + da), sourceSkeleton->m_AxesArray.Get() + sa, sizeof(math::Axes));
    }
}

void HandPoseSolve(const HandPose* source, HandPose* destination)
{
    // The override fades out only the source muscles; the controls are added in full whatever its
    // value.
    const float keep = 1.0f - source->m_Override;
    for (int32_t f = 0; f < kLastFinger; ++f)
    {
        for (int32_t k = 0; k < kLastFingerDoF; ++k)
        {
            const int32_t i = f * kLastFingerDoF + k;
            const float c = k == kSpread ? source->m_InOut : source->m_CloseOpen;
            // With override 0.25, muscle 0.4 and close/open 0.5 the result is 0.75 * 0.4 + 0.5 =
            // 0.8. Nothing clamps it, so it can go beyond 1. Source and destination may be the
            // same pose, since each muscle is read before it is written and the controls are not
            // written.
            destination->m_DoFArray[i] = keep * source->m_DoFArray[i] + c;
        }
    }
}

void Hand2SkeletonPose(const Hand* hand, const skeleton::Skeleton* skeleton, const HandPose* pose,
                       skeleton::SkeletonPose* local)
{
    for (int32_t f = 0; f < kLastFinger; ++f)
    {
        const float* m = &pose->m_DoFArray[f * kLastFingerDoF];
        const int32_t P = Node(hand, f, kProximal), I = Node(hand, f, kIntermediate), D = Node(hand, f, kDistal);
        if (P != -1)
            skeleton::SkeletonSetDoF(skeleton, local, math::_float4(0, m[kSpread], m[kStretched1], 0), P);
        if (I != -1)
            skeleton::SkeletonSetDoF(skeleton, local, math::_float4(0, 0, m[kStretched2], 0), I);
        if (D != -1)
            skeleton::SkeletonSetDoF(skeleton, local, math::_float4(0, 0, m[kStretched3], 0), D);
    }
}

void Skeleton2HandPose(const Hand* hand, const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* local,
                       HandPose* pose, float offset)
{
    for (int32_t f = 0; f < kLastFinger; ++f)
    {
        float* m = &pose->m_DoFArray[f * kLastFingerDoF];
        const int32_t P = Node(hand, f, kProximal), I = Node(hand, f, kIntermediate), D = Node(hand, f, kDistal);
        if (P != -1)
        {
            // The x component is dropped, so a finger twist in the skeleton pose does not survive
            // a trip through the muscles.
            const math::_float4 v = skeleton::SkeletonGetDoF(skeleton, local, P);
            m[kSpread] = v.y + offset;
            m[kStretched1] = v.z + offset;
        }
        if (I != -1)
            m[kStretched2] = skeleton::SkeletonGetDoF(skeleton, local, I).z + offset;
        if (D != -1)
            m[kStretched3] = skeleton::SkeletonGetDoF(skeleton, local, D).z + offset;
    }
}

// All five entries are written; a missing bone, or one without axes, adds 0, so a finger with no
// bones has length 0.
void FingerLengths(const Hand* hand, const skeleton::Skeleton* skeleton, float* lengths)
{
    for (int32_t f = 0; f < kLastFinger; ++f)
    {
        float length = 0.0f;
        for (int32_t p = 0; p < kLastPhalange; ++p)
        {
            const int32_t node = Node(hand, f, p);
            if (node == -1)
                continue;
            const math::Axes* axes = AxesOfNode(skeleton, node);
            if (axes != nullptr)
                length += axes->m_Length;
        }
        lengths[f] = length;
    }
}

void FingerBaseFromPose(const Hand* hand, const skeleton::SkeletonPose* global, math::_float4* positions)
{
    for (int32_t f = 0; f < kLastFinger; ++f)
    {
        const int32_t P = Node(hand, f, kProximal);
        // The array has one entry per finger, and skipped ones keep what the caller put there, so
        // fill it beforehand.
        if (P != -1)
            positions[f] = global->m_X[P].t;
    }
}

void FingerTipsFromPose(const Hand* hand, const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* global,
                        math::_float4* positions)
{
    for (int32_t f = 0; f < kLastFinger; ++f)
    {
        const int32_t D = Node(hand, f, kDistal);
        if (D != -1)
            positions[f] = skeleton::SkeletonNodeEndPoint(skeleton, D, global);
    }
}

void FingersIKSolve(const Hand* hand, const skeleton::Skeleton* skeleton, const math::_float4* targets,
                    const float* weights, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global)
{
    for (int32_t f = 0; f < kLastFinger; ++f)
    {
        const int32_t P = Node(hand, f, kProximal), I = Node(hand, f, kIntermediate), D = Node(hand, f, kDistal);
        // The three-bone solver needs a complete chain; an incomplete finger keeps its pose
        // whatever its weight. Targets and weights are indexed by finger, five of each.
        if (P != -1 && I != -1 && D != -1)
            skeleton::Skeleton3BoneIK(skeleton, P, I, D, targets[f], weights[f], local, global);
    }
}
}
}
