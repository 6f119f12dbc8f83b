#pragma once

// Human poses: a rig-independent humanoid pose (root, look-at, four limb
// goals, both hands' finger muscles, 52 body muscles, 7 translation offsets),
// the 66-bit mask over its parts and the operations that combine poses.
// Every operation reads a part of its inputs before writing that part, so its
// output may be one of its inputs.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/kinetra/Bitset.h"
#include "Runtime/Animation/kinetra/Hand.h"
#include "Runtime/Animation/kinetra/KinetraMath.h"
#include "Runtime/Animation/kinetra/StaticArrayTransfer.h"

namespace kinetra
{
namespace human
{
/// Limb goals, in the order of a pose's goal array.
enum Goal
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal,
    kLastGoal
};

const int32_t kLastDoF = 52;  // body muscles
const int32_t kLastTDoF = 7;  // translation offsets

struct HumanGoal
{
    math::trsX m_X;
    float m_WeightT;
    float m_WeightR;
    math::_float4 m_HintT;
    float m_HintWeightT;

    HumanGoal() : m_WeightT(0), m_WeightR(0), m_HintT(0, 0, 0, 0), m_HintWeightT(0) {}

    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT");
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};
static_assert(sizeof(HumanGoal) == 96, "a goal is 96 bytes");

struct HumanPose
{
    math::trsX m_RootX;
    math::_float4 m_LookAtPosition;
    math::_float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kLastGoal];
    hand::HandPose m_LeftHandPose;
    hand::HandPose m_RightHandPose;
    float m_DoFArray[kLastDoF];
    math::_float4 m_TDoFArray[kLastTDoF];

    HumanPose();

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        TransferStaticArray(transfer, "m_GoalArray", m_GoalArray, (uint32_t)kLastGoal);
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        TransferStaticArray(transfer, "m_DoFArray", m_DoFArray, (uint32_t)kLastDoF);
        TransferStaticArray(transfer, "m_TDoFArray", m_TDoFArray, (uint32_t)kLastTDoF);
    }
};
static_assert(sizeof(HumanPose) == 1072, "a human pose is 1072 bytes");
static_assert(offsetof(HumanPose, m_GoalArray) == 80 && offsetof(HumanPose, m_LeftHandPose) == 464 &&
                  offsetof(HumanPose, m_RightHandPose) == 608 && offsetof(HumanPose, m_DoFArray) == 752 &&
                  offsetof(HumanPose, m_TDoFArray) == 960,
              "human pose layout");

/// Bit 0 the root, 1-52 the body muscles, 53-56 the goals' transforms, 57 and
/// 58 the left and right fingers, 59-65 the translation offsets.
typedef bitset<66> HumanPoseMask;

enum HumanPoseMaskBits
{
    kMaskRootIndex = 0,
    kMaskDoFStartIndex = 1,
    kMaskGoalStartIndex = kMaskDoFStartIndex + kLastDoF,
    kMaskLeftHand = kMaskGoalStartIndex + kLastGoal,
    kMaskRightHand,
    kMaskTDoFStartIndex,
    kLastMaskIndex = kMaskTDoFStartIndex + kLastTDoF
};
static_assert(kLastMaskIndex == 66, "the mask has 66 bits");

HumanPoseMask FullBodyMask();
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);

/// Root and goal transforms to identity; body muscles, finger muscles and offsets to 0.
void HumanPoseClear(HumanPose& pose);
/// The same for the parts whose mask bit is clear.
void HumanPoseClear(HumanPose& pose, const HumanPoseMask& mask);
/// Copies the muscles, finger muscles, offsets and, unless skipTransforms, the root and goal transforms.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool skipTransforms = false);
/// Copies the parts whose bit is set and resets the others.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& out, const HumanPose& source, float weight);
/// Mirrors pose in place; the second argument is not read.
void HumanPoseMirror(HumanPose& pose, const HumanPose& source);

void HumanPoseBlendBegin(HumanPose& accumulator);
void HumanPoseBlendNode(HumanPose& accumulator, const HumanPose* pose, float weight);
/// Completes the blend after inputs of total weight weightSum (only read).
void HumanPoseBlendEnd(HumanPose& accumulator, const float& weightSum);

void HumanPoseAddOverrideLayer(HumanPose& pose, const HumanPose& layer, float weight, const HumanPoseMask& mask);
void HumanPoseAddAdditiveLayer(HumanPose& pose, const HumanPose& layer, float weight, const HumanPoseMask& mask);
}
}
