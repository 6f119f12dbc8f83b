#pragma once

// Hands: five fingers of three bones each mapped onto skeleton nodes, the
// finger muscles of a hand pose with its whole-hand controls, and finger
// lengths, bases, tips and finger IK.

#include <cstdint>

#include "Runtime/Animation/kinetra/KinetraMath.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Animation/kinetra/StaticArrayTransfer.h"

namespace kinetra
{
namespace hand
{
enum Fingers
{
    kThumb = 0,
    kIndex,
    kMiddle,
    kRing,
    kLittle,
    kLastFinger
};

enum Phalanges
{
    kProximal = 0,
    kIntermediate,
    kDistal,
    kLastPhalange
};

/// The four muscles of every finger.
enum FingerDoF
{
    kStretched1 = 0,
    kSpread,
    kStretched2,
    kStretched3,
    kLastFingerDoF
};

/// A finger bone is finger x 3 + phalange; a hand muscle finger x 4 + muscle.
const int32_t s_BoneCount = kLastFinger * kLastPhalange;
const int32_t s_DoFCount = kLastFinger * kLastFingerDoF;

/// Per phalange the muscle of its z, y and x axes (-1 for none).
extern const int32_t Phalange2DoF[kLastPhalange * 3];
/// Per hand muscle its finger bone.
extern const int32_t DoF2Bone[s_DoFCount];

const char* FingerName(uint32_t finger);
const char* PhalangeName(uint32_t phalange);
const char* FingerDoFName(uint32_t muscle);
const skeleton::SetupAxesInfo& GetAxeInfo(uint32_t bone);
/// The hand muscle of a finger bone's axis (0 x, 1 y, 2 z); -1 when the axis
/// has none or an index is outside its table.
int32_t MuscleFromBone(int32_t bone, int32_t axis);
/// The finger bone of a hand muscle; -1 outside 0-19.
int32_t BoneFromMuscle(int32_t muscle);

/// Skeleton node of each finger bone, -1 for a missing one.
struct Hand
{
    int32_t m_HandBoneIndex[s_BoneCount];

    Hand();

    static const char* GetTypeString() { return "Hand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticArray(transfer, "m_HandBoneIndex", m_HandBoneIndex, (uint32_t)s_BoneCount);
    }
};
static_assert(sizeof(Hand) == 60 && alignof(Hand) == 4, "a hand is 15 node indices");

struct HandPose
{
    math::trsX m_GrabX;
    float m_DoFArray[s_DoFCount];
    float m_Override;
    float m_CloseOpen;
    float m_InOut;
    float m_Grab;

    HandPose();

    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        TransferStaticArray(transfer, "m_DoFArray", m_DoFArray, (uint32_t)s_DoFCount);
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};
static_assert(sizeof(HandPose) == 144, "a hand pose is 144 bytes");

Hand* CreateHand(memory::Allocator& alloc);
void DestroyHand(Hand* hand, memory::Allocator& alloc);

/// Copies the 20 finger muscles only.
void HandPoseCopy(const HandPose* source, HandPose* destination);
/// Sets the axes of the present finger bones from the global set-up pose.
void HandSetupAxes(const Hand* hand, const skeleton::SkeletonPose* global, skeleton::Skeleton* skeleton, bool left);
/// Copies the axes of every finger bone present, with axes, in both hands.
void HandCopyAxes(const Hand* sourceHand, const skeleton::Skeleton* sourceSkeleton, const Hand* destinationHand,
                  skeleton::Skeleton* destinationSkeleton);
/// Applies the whole-hand controls of source to the finger muscles of destination.
void HandPoseSolve(const HandPose* source, HandPose* destination);
void Hand2SkeletonPose(const Hand* hand, const skeleton::Skeleton* skeleton, const HandPose* pose,
                       skeleton::SkeletonPose* local);
/// Reads the finger muscles of present bones, each plus offset; the others are not written.
void Skeleton2HandPose(const Hand* hand, const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* local,
                       HandPose* pose, float offset = 0.0f);
void FingerLengths(const Hand* hand, const skeleton::Skeleton* skeleton, float* lengths);
/// Entries of fingers without a proximal bone are not written.
void FingerBaseFromPose(const Hand* hand, const skeleton::SkeletonPose* global, math::_float4* positions);
/// Entries of fingers without a distal bone are not written.
void FingerTipsFromPose(const Hand* hand, const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* global,
                        math::_float4* positions);
/// Bends each finger whose three bones are present toward its target.
void FingersIKSolve(const Hand* hand, const skeleton::Skeleton* skeleton, const math::_float4* targets,
                    const float* weights, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);
}
}
