#pragma once

// The per-instance records of an avatar (input, memory carried from frame to
// frame and recorded as a blob image, workspace, output) and the evaluation
// that turns a frame's root motion and human pose into the avatar's root, a
// retargeted and IK-solved body and the final pose of its skeleton.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/ControllerBindingConstant.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/KinetraMath.h"
#include "Runtime/Animation/kinetra/Memory.h"

namespace kinetra
{
struct ValueArray;
struct ValueArrayMask;

namespace animation
{
/// Stores a bool as the byte "UInt8"; any non-zero stored byte reads as true.
template<class TransferFunction>
void TransferBoolAsByte(TransferFunction& transfer, bool& value, const char* name)
{
    if constexpr (TransferFunction::IsReading())
    {
        uint8_t byte = value ? 1 : 0;
        transfer.Transfer(byte, name);
        value = byte != 0;
    }
    else
    {
        transfer.Transfer(reinterpret_cast<uint8_t&>(value), name);
    }
}

struct alignas(16) AvatarMemory
{
    math::trsX m_AvatarX;
    math::trsX m_LeftFootX;
    math::trsX m_RightFootX;
    math::_float4 m_Pivot;
    float m_PivotWeight;
    bool m_FirstEval;
    bool m_SkeletonPoseOutputReady;

    AvatarMemory() : m_Pivot(0, 0, 0, 0), m_PivotWeight(0.5f), m_FirstEval(true), m_SkeletonPoseOutputReady(false) {}

    static const char* GetTypeString() { return "AvatarMemory"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AvatarX, "m_AvatarX");
        transfer.Transfer(m_LeftFootX, "m_LeftFootX");
        transfer.Transfer(m_RightFootX, "m_RightFootX");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_PivotWeight, "m_PivotWeight");
        TransferBoolAsByte(transfer, m_FirstEval, "m_FirstEval");
        TransferBoolAsByte(transfer, m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
        transfer.Align();
    }
};
static_assert(sizeof(AvatarMemory) == 176 && alignof(AvatarMemory) == 16, "an avatar memory is 176 bytes");
static_assert(offsetof(AvatarMemory, m_LeftFootX) == 48 && offsetof(AvatarMemory, m_RightFootX) == 96 &&
                  offsetof(AvatarMemory, m_Pivot) == 144 && offsetof(AvatarMemory, m_PivotWeight) == 160 &&
                  offsetof(AvatarMemory, m_FirstEval) == 164 && offsetof(AvatarMemory, m_SkeletonPoseOutputReady) == 165,
              "avatar memory layout");

struct MotionOutput;

/// Written by the caller before each evaluation.
struct AvatarInput
{
    float m_DeltaTime;
    int32_t m_TargetIndex;
    float m_TargetTime;
    float m_FeetPivotActive;
    bool m_StabilizeFeet;
    bool m_LayersAffectMassCenter;
    bool m_LinearVelocityBlending;
    bool m_IKOnFeet;

    AvatarInput()
        : m_DeltaTime(0), m_TargetIndex(-1), m_TargetTime(1), m_FeetPivotActive(1), m_StabilizeFeet(false),
          m_LayersAffectMassCenter(false), m_LinearVelocityBlending(false), m_IKOnFeet(false) {}
};

/// Scratch of one evaluation; the poses are of the human's skeleton.
struct alignas(16) AvatarWorkspace
{
    skeleton::SkeletonPose* m_BodySkeletonPose;
    skeleton::SkeletonPose* m_BodySkeletonPoseWork;
    skeleton::SkeletonPose* m_BodySkeletonPoseScratch;
    math::trsX m_AvatarX;
    bool m_HintsFromPose;
    bool m_RunIK;
    bool m_WritePending;

    AvatarWorkspace()
        : m_BodySkeletonPose(nullptr), m_BodySkeletonPoseWork(nullptr), m_BodySkeletonPoseScratch(nullptr),
          m_HintsFromPose(false), m_RunIK(false), m_WritePending(false) {}
};

/// The results of one evaluation.
struct AvatarOutput
{
    ValueArray* m_Values;
    ValueArrayMask* m_ValuesMask;
    skeleton::SkeletonPose* m_SkeletonPoseOutput;
    skeleton::SkeletonPoseAffine* m_SkeletonAffinePoseOutput;
    MotionOutput* m_MotionOutput;
    human::HumanPose* m_HumanPoseBaseOutput;
    human::HumanPose* m_HumanPoseOutput;

    AvatarOutput()
        : m_Values(nullptr), m_ValuesMask(nullptr), m_SkeletonPoseOutput(nullptr), m_SkeletonAffinePoseOutput(nullptr),
          m_MotionOutput(nullptr), m_HumanPoseBaseOutput(nullptr), m_HumanPoseOutput(nullptr) {}
};

AvatarInput* CreateAvatarInput(const AvatarConstant* constant, memory::Allocator& alloc);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& alloc);
AvatarMemory* CreateAvatarMemory(const AvatarConstant* constant, memory::Allocator& alloc);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& alloc);
/// The three body poses only for a humanoid avatar with a skeleton of its own.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& alloc);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& alloc);
/// The skeleton pose as transforms (transformOutput, humanoid) or as matrices
/// (no transformOutput); a motion output for humanoids, a root motion bone or
/// rootMotion; the human poses for humanoids. Values and mask are the caller's.
AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool transformOutput, bool rootMotion,
                                 memory::Allocator& alloc);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& alloc);

/// Predicts this frame's root into the workspace and moves the feet pivot
/// (correcting the root motion toward it after the first frame).
void EvaluateAvatarDX(const ControllerBindingConstant* binding, const AvatarInput* input, AvatarMemory* memory,
                      AvatarWorkspace* workspace, AvatarOutput* output);
/// Integrates the memory's root from the output's motion output (which must exist).
void EvaluateAvatarX(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                     const AvatarWorkspace* workspace);
/// Retargets the frame's human pose onto the body at the memory's root and sets the foot goals.
void EvaluateAvatarRetarget(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                            AvatarMemory* memory, AvatarWorkspace* workspace, bool singlePose);
/// One foot's IK goal: full weights, optional speed-limited stabilisation, feet spacing.
void SetIKOnFeet(bool left, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                 AvatarWorkspace& workspace, AvatarOutput& output);
/// Solves look-at and goals when any weight is active, stores the feet, clears the weights.
void EvaluateAvatarIK(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                      AvatarWorkspace* workspace, bool hintsFromPose);
/// Twists the body and assembles the final pose of the avatar's skeleton.
void EvaluateAvatarEnd(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                       AvatarMemory* memory, AvatarWorkspace* workspace);
/// A matrix as a transform: columns made orthonormal (Gram-Schmidt), their lengths the scale.
math::trsX AffineToTrs(const math::affineX& m);
}
}
