#pragma once

// The human: how a rig's skeleton maps onto a fixed body of 24 bones with 52
// muscles, 7 translation offsets, 4 limb goals and two optional hands; its
// tables, its record with handles and colliders, its set-up from a rig's
// default pose, mass centres and orientation, the muscle transfer between a
// human pose and a local skeleton pose, and goal, collider and handle geometry.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/kinetra/Hand.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/KinetraMath.h"
#include "Runtime/Animation/kinetra/OffsetPtr.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Animation/kinetra/StaticArrayTransfer.h"

namespace math
{
/// One body collider in its bone's axis frame (t centre, s the extents).
struct Collider
{
    trsX m_X;
    uint32_t m_Type;
    uint32_t m_XMotionType;
    uint32_t m_YMotionType;
    uint32_t m_ZMotionType;
    float m_MinLimitX;
    float m_MaxLimitX;
    float m_MaxLimitY;
    float m_MaxLimitZ;

    /// Identity, type 1; motion codes and limits 0.
    Collider()
        : m_Type(1), m_XMotionType(0), m_YMotionType(0), m_ZMotionType(0), m_MinLimitX(0), m_MaxLimitX(0),
          m_MaxLimitY(0), m_MaxLimitZ(0) {}

    static const char* GetTypeString() { return "Collider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_XMotionType, "m_XMotionType");
        transfer.Transfer(m_YMotionType, "m_YMotionType");
        transfer.Transfer(m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};
static_assert(sizeof(Collider) == 80 && alignof(Collider) == 16, "a collider is 80 bytes");
}

namespace kinetra
{
namespace human
{
enum Bones
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kLastBone
};

/// Per bone the muscles of its z, y and x axes (-1 for none).
extern const int32_t Bone2DoF[kLastBone * 3];
/// Per muscle its bone and its axis (0 x, 1 y, 2 z).
extern const int32_t DoF2Bone[kLastDoF];
extern const int32_t DoF2BoneDoFIndex[kLastDoF];
/// Per bone a child count and up to three children.
extern const int32_t BoneChildren[kLastBone][4];
/// Masses before normalisation; they add up to 82.5.
extern const float HumanBoneDefaultMass[kLastBone];
/// Per translation offset the bone it moves and the bone it is measured from.
extern const int32_t TDoF2Bone[kLastTDoF];
extern const int32_t TDoF2BoneParent[kLastTDoF];

struct HumanGoalInfo
{
    int32_t m_GoalBone;
    int32_t m_TopBone;
    int32_t m_MidBone;
    int32_t m_EndBone;
};
extern const HumanGoalInfo s_HumanGoalInfo[kLastGoal];

const char* BoneName(uint32_t bone);
const char* MuscleName(uint32_t muscle);
/// False for every index above 23.
bool RequiredBone(uint32_t bone);
/// The muscle of a bone's axis (0 x, 1 y, 2 z); -1 for a bone above 23, an
/// axis above 2 or an axis without muscle.
int32_t MuscleFromBone(int32_t bone, int32_t axis);
/// -1 outside 0-51.
int32_t BoneFromMuscle(int32_t muscle);
/// -1 outside 0-6.
int32_t BoneFromTDoF(int32_t tdof);
int32_t BoneParentFromTDoF(int32_t tdof);
const skeleton::SetupAxesInfo& GetAxeInfo(uint32_t bone);

/// A transform hung from a body bone.
struct Handle
{
    math::trsX m_X;
    uint32_t m_ParentHumanIndex;
    uint32_t m_ID;

    Handle() : m_ParentHumanIndex(0xFFFFFFFFu), m_ID(0xFFFFFFFFu) {}

    static const char* GetTypeString() { return "Handle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(m_ID, "m_ID");
    }
};
static_assert(sizeof(Handle) == 64 && alignof(Handle) == 16, "a handle is 64 bytes");

/// A constant: built and set up once, then only read. It points to its
/// skeleton, default pose and hands without owning them; it owns its handle
/// and collider arrays.
struct Human
{
    math::trsX m_RootX;
    OffsetPtr<skeleton::Skeleton> m_Skeleton;
    OffsetPtr<skeleton::SkeletonPose> m_SkeletonPose;
    OffsetPtr<hand::Hand> m_LeftHand;
    OffsetPtr<hand::Hand> m_RightHand;
    uint32_t m_HandlesCount;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount;
    OffsetPtr<math::Collider> m_ColliderArray;
    int32_t m_HumanBoneIndex[kLastBone];
    float m_HumanBoneMass[kLastBone];
    int32_t m_ColliderIndex[kLastBone];
    float m_Scale;
    float m_ArmTwist;
    float m_ForeArmTwist;
    float m_UpperLegTwist;
    float m_LegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    float m_FeetSpacing;
    bool m_HasLeftHand;
    bool m_HasRightHand;
    bool m_HasTDoF;

    Human();

    static const char* GetTypeString() { return "Human"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
        transfer.Transfer(m_LeftHand, "m_LeftHand");
        transfer.Transfer(m_RightHand, "m_RightHand");
        TransferOffsetPtrArray(transfer, "m_Handles", m_HandlesCount, m_Handles);
        TransferOffsetPtrArray(transfer, "m_ColliderArray", m_ColliderCount, m_ColliderArray);
        TransferStaticArray(transfer, "m_HumanBoneIndex", m_HumanBoneIndex, (uint32_t)kLastBone);
        TransferStaticArray(transfer, "m_HumanBoneMass", m_HumanBoneMass, (uint32_t)kLastBone);
        TransferStaticArray(transfer, "m_ColliderIndex", m_ColliderIndex, (uint32_t)kLastBone);
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        transfer.Transfer(m_HasTDoF, "m_HasTDoF");
        transfer.Align();
    }
};

Human* CreateHuman(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* pose, uint32_t handleCount,
                   uint32_t colliderCount, memory::Allocator& alloc);
/// Frees the handle and collider arrays and the record, never the skeleton, pose or hands.
void DestroyHuman(Human* human, memory::Allocator& alloc);

/// Moves the masses of missing optional bones to present ones (not renormalised).
void HumanAdjustMass(Human* human);
void HumanSetupAxes(Human* human, const skeleton::SkeletonPose* global);
/// One collider per present bone, numbered in bone order.
void HumanSetupCollider(Human* human, const skeleton::SkeletonPose* global);
math::_float4 HumanComputeBoneMassCenter(const Human* human, const skeleton::SkeletonPose* global, int32_t bone);
math::_float4 HumanComputeMassCenter(const Human* human, const skeleton::SkeletonPose* global);
/// The body orientation relative to the rotation of m_RootX.
math::_float4 HumanComputeOrientation(const Human* human, const skeleton::SkeletonPose* global);
/// (mass centre, orientation, 1); nothing is stored.
math::trsX HumanComputeRootXform(const Human* human, const skeleton::SkeletonPose* global);

/// The bone's axes, or the default axes when the bone or its axes are missing.
math::Axes GetAxes(const Human* human, int32_t bone);
void HumanCopyAxes(const Human* source, Human* destination);
/// The muscle's limits in radians; min 1 and max -1 when its bone or axes are missing.
void GetMuscleRange(const Human* human, int32_t muscle, float& min, float& max);
math::_float4 AddAxis(const Human* human, int32_t node, const math::_float4& q);
math::_float4 RemoveAxis(const Human* human, int32_t node, const math::_float4& q);

void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local);
void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, int32_t bone);
void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* local, HumanPose* pose);
void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* local, HumanPose* pose, int32_t bone);
/// Folds the muscles of a missing neck, chest and shoulders into present bones.
void HumanPoseAdjustForMissingBones(const Human* human, HumanPose* pose);

// Goal, collider and handle geometry.

math::_float4 HumanGetGoalOrientationOffset(int32_t goal);
math::_float4 HumanGetHintPosition(const Human* human, const skeleton::SkeletonPose* global, int32_t goal);
float HumanGetFootHeight(const Human* human, bool left);
math::_float4 HumanGetFootBottom(const Human* human, bool left);
/// The bone's collider transform; the identity when the bone, its axes or its collider is missing.
math::trsX HumanGetColliderXform(const Human* human, const math::trsX& x, int32_t bone);
/// The bone transform of a collider transform; the identity under the same conditions.
math::trsX HumanSubColliderXform(const Human* human, const math::trsX& x, int32_t bone);
/// The handle's transform in its parent bone's axis frame.
math::trsX NormalizedHandleX(const Human* human, int32_t handle);
float HumanComputeMomentumOfInertia(const Human* human, const skeleton::SkeletonPose* global);
}
}

static_assert(sizeof(kinetra::human::Human) == 448 && alignof(kinetra::human::Human) == 16, "a human is 448 bytes");
static_assert(offsetof(kinetra::human::Human, m_Skeleton) == 48, "human layout");
static_assert(offsetof(kinetra::human::Human, m_SkeletonPose) == 56, "human layout");
static_assert(offsetof(kinetra::human::Human, m_LeftHand) == 64, "human layout");
static_assert(offsetof(kinetra::human::Human, m_RightHand) == 72, "human layout");
static_assert(offsetof(kinetra::human::Human, m_HandlesCount) == 80, "human layout");
static_assert(offsetof(kinetra::human::Human, m_Handles) == 88, "human layout");
static_assert(offsetof(kinetra::human::Human, m_ColliderCount) == 96, "human layout");
static_assert(offsetof(kinetra::human::Human, m_ColliderArray) == 104, "human layout");
static_assert(offsetof(kinetra::human::Human, m_HumanBoneIndex) == 112, "human layout");
static_assert(offsetof(kinetra::human::Human, m_HumanBoneMass) == 208, "human layout");
static_assert(offsetof(kinetra::human::Human, m_ColliderIndex) == 304, "human layout");
static_assert(offsetof(kinetra::human::Human, m_Scale) == 400, "human layout");
static_assert(offsetof(kinetra::human::Human, m_FeetSpacing) == 428, "human layout");
static_assert(offsetof(kinetra::human::Human, m_HasLeftHand) == 432, "human layout");
static_assert(offsetof(kinetra::human::Human, m_HasTDoF) == 434, "human layout");
