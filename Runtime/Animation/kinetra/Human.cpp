/*
 * Describes a humanoid body as a fixed set of bones mapped onto skeleton nodes, and converts
 * between its muscle values and skeleton joint angles. Constant tables link bones, axes, muscles
 * and goals, and most functions look a bone up through m_HumanBoneIndex, where a negative entry
 * means missing. HumanSetupAxes records the rest root, scale and axes from a global pose;
 * HumanSetupCollider then uses the axis lengths, and the orientation functions measure against
 * that root. Human2SkeletonPose and Skeleton2HumanPose carry poses in either direction, handing
 * fingers to the hand functions.
 */
#include "Runtime/Animation/kinetra/Human.h"

#include <cassert>
#include <cstring>

namespace kinetra
{
namespace human
{
using math::_float4;
using math::trsX;

// Each row holds the muscles of z, y and x in that order, so axis a is found in column 2 - a.
// LeftLowerLeg has muscle 21 on z, none on y and 22 on x.
const int32_t Bone2DoF[kLastBone * 3] = {
    -1, -1, -1, // Hips
    18, 19, 20, // LeftUpperLeg
    26, 27, 28, // RightUpperLeg
    21, -1, 22, // LeftLowerLeg
    29, -1, 30, // RightLowerLeg
    23, 24, -1, // LeftFoot
    31, 32, -1, // RightFoot
    0, 1, 2,    // Spine
    3, 4, 5,    // Chest
    6, 7, 8,    // Neck
    9, 10, 11,  // Head
    34, 35, -1, // LeftShoulder
    43, 44, -1, // RightShoulder
    36, 37, 38, // LeftUpperArm
    45, 46, 47, // RightUpperArm
    39, -1, 40, // LeftLowerArm
    48, -1, 49, // RightLowerArm
    41, 42, -1, // LeftHand
    50, 51, -1, // RightHand
    25, -1, -1, // LeftToes
    33, -1, -1, // RightToes
    12, 13, -1, // LeftEye
    14, 15, -1, // RightEye
    16, 17, -1, // Jaw
};

// The bone half of the inverse of Bone2DoF; DoF2BoneDoFIndex holds the axis half. Muscle 21 gives
// kLeftLowerLeg and axis 2, and Bone2DoF leads from there back to 21. The three tables must change
// together.
const int32_t DoF2Bone[kLastDoF] = {
    kSpine, kSpine, kSpine, kChest, kChest, kChest, kNeck, kNeck, kNeck, kHead, kHead, kHead,
    kLeftEye, kLeftEye, kRightEye, kRightEye, kJaw, kJaw,
    kLeftUpperLeg, kLeftUpperLeg, kLeftUpperLeg, kLeftLowerLeg, kLeftLowerLeg, kLeftFoot, kLeftFoot, kLeftToes,
    kRightUpperLeg, kRightUpperLeg, kRightUpperLeg, kRightLowerLeg, kRightLowerLeg, kRightFoot, kRightFoot, kRightToes,
    kLeftShoulder, kLeftShoulder, kLeftUpperArm, kLeftUpperArm, kLeftUpperArm, kLeftLowerArm, kLeftLowerArm,
    kLeftHand, kLeftHand,
    kRightShoulder, kRightShoulder, kRightUpperArm, kRightUpperArm, kRightUpperArm, kRightLowerArm, kRightLowerArm,
    kRightHand, kRightHand,
};

// Axis numbers are 0 for x, 1 for y and 2 for z. GetMuscleRange uses them as indices into the
// limits.
const int32_t DoF2BoneDoFIndex[kLastDoF] = {
    2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, // spine, chest, neck, head
    2, 1, 2, 1, 2, 1,                   // eyes, jaw
    2, 1, 0, 2, 0, 2, 1, 2,             // left leg
    2, 1, 0, 2, 0, 2, 1, 2,             // right leg
    2, 1, 2, 1, 0, 2, 0, 2, 1,          // left arm
    2, 1, 2, 1, 0, 2, 0, 2, 1,          // right arm
};

// The first number of a row counts the children that follow; unused places hold -1. The rows
// describe the full body and do not change when a bone is missing from a particular human.
const int32_t BoneChildren[kLastBone][4] = {
    {3, kLeftUpperLeg, kRightUpperLeg, kSpine},
    {1, kLeftLowerLeg, -1, -1},
    {1, kRightLowerLeg, -1, -1},
    {1, kLeftFoot, -1, -1},
    {1, kRightFoot, -1, -1},
    {1, kLeftToes, -1, -1},
    {1, kRightToes, -1, -1},
    {1, kChest, -1, -1},
    {3, kNeck, kLeftShoulder, kRightShoulder},
    {1, kHead, -1, -1},
    {3, kLeftEye, kRightEye, kJaw},
    {1, kLeftUpperArm, -1, -1},
    {1, kRightUpperArm, -1, -1},
    {1, kLeftLowerArm, -1, -1},
    {1, kRightLowerArm, -1, -1},
    {1, kLeftHand, -1, -1},
    {1, kRightHand, -1, -1},
    {0, -1, -1, -1},
    {0, -1, -1, -1},
    {0, -1, -1, -1},
    {0, -1, -1, -1},
    {0, -1, -1, -1},
    {0, -1, -1, -1},
    {0, -1, -1, -1},
};

// Relative weights in bone order, adding up to kDefaultMassSum. The eyes and jaw weigh nothing, so
// they do not affect the mass centre.
const float HumanBoneDefaultMass[kLastBone] = {
    12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f, 24.0f, 1.0f, 4.0f, 0.5f,
    0.5f, 2.0f, 2.0f, 1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f,
};

// The parent next to each bone is the nominal one: the neck's is the chest even in a human that
// has no chest, so test for presence before using it.
const int32_t TDoF2Bone[kLastTDoF] = {kSpine, kChest, kNeck, kLeftUpperLeg, kRightUpperLeg, kLeftShoulder, kRightShoulder};
const int32_t TDoF2BoneParent[kLastTDoF] = {kHips, kSpine, kChest, kHips, kHips, kChest, kChest};

// Each row gives the goal's bone, then the top, middle and end of its limb. Feet come before
// hands, and FullBodySolve relies on that to choose between leg and arm stretch.
const HumanGoalInfo s_HumanGoalInfo[kLastGoal] = {
    {kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand},
};

namespace
{
const char* const kBoneNames[kLastBone] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
};

const char* const kMuscleNames[kLastDoF] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
};

// Bit b stands for bone b. Bits 8 and 9 are clear, so chest and neck are optional, while bit 10,
// the head, is set. Shoulders, toes, eyes and jaw are optional as well.
const uint32_t kRequiredBoneMask = 0x7E4FFu;
// The sum of HumanBoneDefaultMass. The constructor divides by it to make the masses fractions of
// 1, so update it when a default mass changes; the hips get 12 / 82.5 = 0.145.
const float kDefaultMassSum = 82.5f;

// m_PreQ, m_MainAxis, m_Min, m_Max (degrees), m_Sgn, m_Type, m_ForceAxis.
const skeleton::SetupAxesInfo kAxesInfo[kLastBone] = {
    {_float4(0, 0, 0, 1), {-1, 0, 0}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, 1, 0},
    {_float4(-0.268f, 0, 0, 1), {1, 0, 0}, {-60, -60, -90}, {60, 60, 50}, {1, 1, 1}, 1, 0},
    {_float4(-0.268f, 0, 0, 1), {1, 0, 0}, {-60, -60, -90}, {60, 60, 50}, {-1, -1, 1}, 1, 0},
    {_float4(0.839f, 0, 0, 1), {1, 0, 0}, {-90, 0, -80}, {90, 0, 80}, {1, 1, -1}, 1, 0},
    {_float4(0.839f, 0, 0, 1), {1, 0, 0}, {-90, 0, -80}, {90, 0, 80}, {-1, 1, -1}, 1, 0},
    {_float4(0, 0, 0, 1), {1, 0, 0}, {0, -30, -50}, {0, 30, 50}, {1, 1, 1}, 1, -2},
    {_float4(0, 0, 0, 1), {1, 0, 0}, {0, -30, -50}, {0, 30, 50}, {1, -1, 1}, 1, -2},
    {_float4(0, 0, 0, 1), {-1, 0, 0}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, 1, 0},
    {_float4(0, 0, 0, 1), {-1, 0, 0}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, 1, 0},
    {_float4(0, 0, 0, 1), {-1, 0, 0}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, 1, 0},
    {_float4(0, 0, 0, 1), {-1, 0, 0}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, 1, 2},
    {_float4(0, 0, 0, 1), {0, 0, 1}, {0, -15, -15}, {0, 15, 30}, {1, 1, -1}, 1, 0},
    {_float4(0, 0, 0, 1), {0, 0, 1}, {0, -15, -15}, {0, 15, 30}, {1, 1, 1}, 1, 0},
    {_float4(0, 0.268f, 0.364f, 1), {0, 0, 1}, {-90, -100, -60}, {90, 100, 100}, {1, 1, -1}, 1, 0},
    {_float4(0, -0.268f, -0.364f, 1), {0, 0, 1}, {-90, -100, -60}, {90, 100, 100}, {-1, 1, 1}, 1, 0},
    {_float4(0, 0.839f, 0, 1), {0, 1, 0}, {-90, 0, -80}, {90, 0, 80}, {1, 1, -1}, 1, 0},
    {_float4(0, -0.839f, 0, 1), {0, 1, 0}, {-90, 0, -80}, {90, 0, 80}, {-1, 1, 1}, 1, 0},
    {_float4(0, 0, 0, 1), {0, 0, 1}, {0, -40, -80}, {0, 40, 80}, {1, 1, -1}, 1, 0},
    {_float4(0, 0, 0, 1), {0, 0, 1}, {0, -40, -80}, {0, 40, 80}, {1, 1, 1}, 1, 0},
    {_float4(0, 0, 0, 1), {1, 0, 0}, {0, 0, -50}, {0, 0, 50}, {1, 1, 1}, 1, 3},
    {_float4(0, 0, 0, 1), {1, 0, 0}, {0, 0, -50}, {0, 0, 50}, {1, 1, 1}, 1, 3},
    {_float4(0, 0, 0, 1), {1, 0, 0}, {0, -20, -10}, {0, 20, 15}, {1, 1, -1}, 1, 3},
    {_float4(0, 0, 0, 1), {1, 0, 0}, {0, -20, -10}, {0, 20, 15}, {1, -1, -1}, 1, 3},
    {_float4(0.09f, 0, 0, 1), {1, 0, 0}, {0, -10, -10}, {0, 10, 10}, {1, 1, -1}, 1, 3},
};

// Neither the bone number nor the result is checked: the number must be within the bone table, and
// the node may be negative.
int32_t NodeOf(const Human* human, int32_t bone)
{
    return human->m_HumanBoneIndex[bone];
}

bool Present(const Human* human, int32_t bone)
{
    return human->m_HumanBoneIndex[bone] >= 0;
}

/// The axes of a skeleton node, or null when it has none.
const math::Axes* AxesOfNode(const skeleton::Skeleton* skeleton, int32_t node)
{
    const int32_t id = skeleton->m_Node[node].m_AxesId;
    return id >= 0 ? &skeleton->m_AxesArray[id] : nullptr;
}

/// The axes of a bone, or null when the bone or its axes are missing.
const math::Axes* AxesOfBone(const Human* human, int32_t bone)
{
    const int32_t node = NodeOf(human, bone);
    return node >= 0 ? AxesOfNode(human->m_Skeleton.Get(), node) : nullptr;
}

// The bone must be present; a missing one would index the pose with a negative number.
_float4 Position(const Human* human, const skeleton::SkeletonPose* global, int32_t bone)
{
    return global->m_X[NodeOf(human, bone)].t;
}

/// The muscle of a bone's axis without range tests.
int32_t AxisMuscle(int32_t bone, int32_t axis)
{
    return Bone2DoF[bone * 3 + (2 - axis)];
}

/// Moves the mass of a missing bone onto another.
void MoveMass(Human* human, int32_t missing, int32_t into)
{
    if (Present(human, missing))
        return;
    // Adding and then zeroing keeps the total mass unchanged, and makes a repeated call add
    // nothing.
    human->m_HumanBoneMass[into] += human->m_HumanBoneMass[missing];
    human->m_HumanBoneMass[missing] = 0.0f;
}

// Muscles are paired in order, so both ranges must list the same axes in the same sequence, as
// neck 6-8 and head 9-11 do. They must not overlap, because each source is cleared as soon as it
// is added.
void MoveMuscles(HumanPose* pose, int32_t from, int32_t to, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        pose->m_DoFArray[to + i] += pose->m_DoFArray[from + i];
        pose->m_DoFArray[from + i] = 0.0f;
    }
}

/// The first present bone of a list, with its factor; -1 when none is.
void FirstPresent(const Human* human, const int32_t* bones, const float* factors, int32_t count, int32_t& node,
                  float& factor)
{
    // The list is in order of preference. The result is a skeleton node index, not a bone number.
    for (int32_t i = 0; i < count; ++i)
    {
        if (Present(human, bones[i]))
        {
            node = NodeOf(human, bones[i]);
            factor = factors[i];
            return;
        }
    }
    node = -1;
    factor = 1.0f;
}
}

const char* BoneName(uint32_t bone)
{
    assert(bone < (uint32_t)kLastBone);
    return kBoneNames[bone];
}

const char* MuscleName(uint32_t muscle)
{
    assert(muscle < (uint32_t)kLastDoF);
    return kMuscleNames[muscle];
}

bool RequiredBone(uint32_t bone)
{
    // The range test has to come first, since shifting a 32-bit value by 32 or more is undefined.
    return bone < (uint32_t)kLastBone && ((kRequiredBoneMask >> bone) & 1u) != 0;
}

int32_t MuscleFromBone(int32_t bone, int32_t axis)
{
    // The unsigned casts turn negative arguments into large numbers, so these two comparisons
    // reject them too; AxisMuscle itself tests nothing.
    if ((uint32_t)bone >= (uint32_t)kLastBone || (uint32_t)axis > 2u)
        return -1;
    return AxisMuscle(bone, axis);
}

int32_t BoneFromMuscle(int32_t muscle)
{
    return (uint32_t)muscle < (uint32_t)kLastDoF ? DoF2Bone[muscle] : -1;
}

// Gives -1 for an index outside the table; BoneParentFromTDoF does the same.
int32_t BoneFromTDoF(int32_t tdof)
{
    return (uint32_t)tdof < (uint32_t)kLastTDoF ? TDoF2Bone[tdof] : -1;
}

int32_t BoneParentFromTDoF(int32_t tdof)
{
    return (uint32_t)tdof < (uint32_t)kLastTDoF ? TDoF2BoneParent[tdof] : -1;
}

// The index is guarded by an assert only. The returned reference points into constant data that
// lives as long as the program.
const skeleton::SetupAxesInfo& GetAxeInfo(uint32_t bone)
{
    assert(bone < (uint32_t)kLastBone);
    return kAxesInfo[bone];
}

Human::Human()
    : m_HandlesCount(0), m_ColliderCount(0), m_Scale(1.0f), m_ArmTwist(0.5f), m_ForeArmTwist(0.5f),
      m_UpperLegTwist(0.5f), m_LegTwist(0.5f), m_ArmStretch(0.05f), m_LegStretch(0.05f), m_FeetSpacing(0.0f),
      m_HasLeftHand(false), m_HasRightHand(false), m_HasTDoF(false)
{
    // No bone is mapped at first, so each one counts as missing until its index is filled in. The
    // masses start as fractions of the whole and still include missing bones; HumanAdjustMass
    // redistributes those.
    for (int32_t i = 0; i < kLastBone; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_HumanBoneMass[i] = HumanBoneDefaultMass[i] / kDefaultMassSum;
        m_ColliderIndex[i] = -1;
    }
}

// The skeleton and the pose are stored, not copied, so they must outlive the human and are left
// alone by DestroyHuman. The collider count has to cover the present bones, because
// HumanSetupCollider fills one collider for each of them.
Human* CreateHuman(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* pose, uint32_t handleCount,
                   uint32_t colliderCount, memory::Allocator& alloc)
{
    Human* human = new (alloc.Allocate(sizeof(Human), 16)) Human();
    human->m_Skeleton = skeleton;
    human->m_SkeletonPose = pose;
    human->m_Handles = alloc.AllocateArray<Handle>(handleCount, 16);
    human->m_HandlesCount = handleCount;
    human->m_ColliderArray = alloc.AllocateArray<math::Collider>(colliderCount, 16);
    human->m_ColliderCount = colliderCount;
    return human;
}

void DestroyHuman(Human* human, memory::Allocator& alloc)
{
    if (human == nullptr)
        return;
    // The arrays go first, since their pointers live inside the human. The skeleton, the pose and
    // the two hands are not released here and remain the business of whoever created them.
    if (!human->m_Handles.IsNull())
        alloc.Deallocate(human->m_Handles.Get());
    if (!human->m_ColliderArray.IsNull())
        alloc.Deallocate(human->m_ColliderArray.Get());
    alloc.Deallocate(human);
}

// Run this once the bone indices are filled in; with no index set, the bones would look missing
// and lose their mass.
void HumanAdjustMass(Human* human)
{
    MoveMass(human, kNeck, kChest);
    MoveMass(human, kLeftShoulder, kChest);
    MoveMass(human, kRightShoulder, kChest);
    // The chest must follow the neck and shoulders, so that what they handed over moves on when
    // the chest is missing too. In default units, without neck and chest, the chest becomes 24 + 1
    // = 25 and the spine 2.5 + 25 = 27.5.
    MoveMass(human, kChest, kSpine);
    MoveMass(human, kLeftToes, kLeftFoot);
    MoveMass(human, kRightToes, kRightFoot);
}

// Most limb bones take the midpoint between their own joint and the next one. Positions of
// required bones are read without a test, so the human must have them all, even when only one bone
// is asked for.
_float4 HumanComputeBoneMassCenter(const Human* human, const skeleton::SkeletonPose* global, int32_t bone)
{
    auto P = [&](int32_t b) { return Position(human, global, b); };
    const float third = 0.33333334f;
    switch (bone)
    {
        case kHips: return (P(kLeftUpperLeg) + P(kRightUpperLeg) + P(kSpine)) * third;
        case kLeftUpperLeg: return (P(kLeftUpperLeg) + P(kLeftLowerLeg)) * 0.5f;
        case kRightUpperLeg: return (P(kRightUpperLeg) + P(kRightLowerLeg)) * 0.5f;
        case kLeftLowerLeg: return (P(kLeftLowerLeg) + P(kLeftFoot)) * 0.5f;
        case kRightLowerLeg: return (P(kRightLowerLeg) + P(kRightFoot)) * 0.5f;
        case kSpine:
            if (Present(human, kChest))
                return (P(kSpine) + P(kChest)) * 0.5f;
            // Without a chest the spine stands for the whole trunk, so its centre moves up toward
            // the arms. The weights 0.45 + 0.45 + 0.1 still add up to 1.
            return (P(kLeftUpperArm) + P(kRightUpperArm)) * 0.45f + P(kSpine) * 0.1f;
        case kChest:
            // If the neck or either shoulder is missing, the upper arms take their place, and the
            // average is over three points instead of four.
            if (Present(human, kNeck) && Present(human, kLeftShoulder) && Present(human, kRightShoulder))
                return (P(kChest) + P(kNeck) + P(kLeftShoulder) + P(kRightShoulder)) * 0.25f;
            return (P(kChest) + P(kLeftUpperArm) + P(kRightUpperArm)) * third;
        case kNeck: return (P(kNeck) + P(kHead)) * 0.5f;
        case kLeftShoulder: return (P(kLeftShoulder) + P(kLeftUpperArm)) * 0.5f;
        case kRightShoulder: return (P(kRightShoulder) + P(kRightUpperArm)) * 0.5f;
        case kLeftUpperArm: return (P(kLeftUpperArm) + P(kLeftLowerArm)) * 0.5f;
        case kRightUpperArm: return (P(kRightUpperArm) + P(kRightLowerArm)) * 0.5f;
        // The left forearm's centre starts at the upper arm, unlike the right one.
        case kLeftLowerArm: return (P(kLeftUpperArm) + P(kLeftHand)) * 0.5f;
        case kRightLowerArm: return (P(kRightLowerArm) + P(kRightHand)) * 0.5f;
        // Head, feet, hands, toes, eyes and jaw are treated as points at their own joints.
        default: return P(bone);
    }
}

_float4 HumanComputeMassCenter(const Human* human, const skeleton::SkeletonPose* global)
{
    _float4 sum(0, 0, 0, 0);
    float mass = 0.0f;
    for (int32_t b = 0; b < kLastBone; ++b)
    {
        if (!Present(human, b))
            continue;
        sum += HumanComputeBoneMassCenter(human, global, b) * human->m_HumanBoneMass[b];
        mass += human->m_HumanBoneMass[b];
    }
    // Dividing by the mass actually summed keeps this a true average when missing bones leave the
    // total below 1. At least one present bone must have mass, or this divides by zero.
    return sum / _float4(mass, mass, mass, mass);
}

_float4 HumanComputeOrientation(const Human* human, const skeleton::SkeletonPose* global)
{
    auto P = [&](int32_t b) { return Position(human, global, b); };
    // The body axis runs from the midpoint of the upper legs to the midpoint of the upper arms,
    // which are required bones, so missing shoulders or chest do not matter.
    const _float4 H = (P(kLeftUpperLeg) + P(kRightUpperLeg)) * 0.5f;
    const _float4 S = (P(kLeftUpperArm) + P(kRightUpperArm)) * 0.5f;
    const _float4 up = math::normalize3(S - H);
    // Adding the shoulder line and the hip line averages a twist of the upper body against the
    // hips.
    const _float4 right = math::normalize3((P(kRightUpperArm) - P(kLeftUpperArm)) + (P(kRightUpperLeg) - P(kLeftUpperLeg)));
    const _float4 F = math::cross(right, up);
    // The measured right need not be perpendicular to up, so it is derived again from up and F
    // before the matrix is built.
    const _float4 X = math::cross(up, F);
    const _float4 Q = math::quatFromMatrixColumns(X, up, F);
    // Removing the rest rotation makes the result relative to the set-up pose: where Q equals
    // m_RootX.q, the product is the identity.
    return math::normalize(math::quatMul(Q, math::quatConj(human->m_RootX.q)));
}

// The scale is always 1; the size of the body is kept in m_Scale instead.
trsX HumanComputeRootXform(const Human* human, const skeleton::SkeletonPose* global)
{
    return trsX(HumanComputeMassCenter(human, global), HumanComputeOrientation(human, global), _float4(1, 1, 1, 1));
}

void HumanSetupAxes(Human* human, const skeleton::SkeletonPose* global)
{
    // HumanComputeOrientation removes the stored root rotation, so the root is reset first.
    // Otherwise a second set-up would be measured against the earlier root.
    human->m_RootX = trsX();
    const _float4 C = HumanComputeMassCenter(human, global);
    const _float4 Q = HumanComputeOrientation(human, global);
    human->m_RootX = trsX(C, Q, _float4(1, 1, 1, 1));
    // The scale is the height of the mass centre in the set-up pose, so that pose should stand on
    // y = 0.
    human->m_Scale = C.y;

    skeleton::Skeleton* skel = human->m_Skeleton.Get();
    // The stored pose is optional; when there is one, it becomes the local form of the set-up
    // pose. FullBodySolve takes its eye offsets from it.
    if (!human->m_SkeletonPose.IsNull())
        skeleton::SkeletonPoseComputeLocal(skel, global, human->m_SkeletonPose.Get());

    for (int32_t b = 0; b < kLastBone; ++b)
    {
        if (!Present(human, b))
            continue;
        // child is a skeleton node, and -1 means that the bone has no node to refer to, in which
        // case the factor alone is passed on.
        int32_t child = -1;
        float factor = 1.0f;
        switch (b)
        {
            case kHips: child = NodeOf(human, kSpine); break;
            case kLeftUpperLeg: case kRightUpperLeg: case kLeftLowerLeg: case kRightLowerLeg:
            case kLeftShoulder: case kRightShoulder: case kLeftUpperArm: case kRightUpperArm:
            case kLeftLowerArm: case kRightLowerArm: case kNeck:
            {
                // The next bone along each limb, indexed by bone. Entries past the right forearm
                // are zero-filled, which is no problem as the cases above do not select them. An
                // optional bone added to those cases needs its own entry.
                static const int32_t kNext[kLastBone] = {
                    -1, kLeftLowerLeg, kRightLowerLeg, kLeftFoot, kRightFoot, -1, -1, -1, -1, kHead, -1,
                    kLeftUpperArm, kRightUpperArm, kLeftLowerArm, kRightLowerArm, kLeftHand, kRightHand,
                };
                child = NodeOf(human, kNext[b]);
                break;
            }
            // A foot gets no reference node; its factor is minus its height in the set-up pose, so
            // an ankle at y = 0.08 passes -0.08.
            case kLeftFoot: case kRightFoot: factor = -global->m_X[NodeOf(human, b)].t.y; break;
            case kSpine:
            {
                // Chest and neck are optional, so the spine refers to the nearest present bone
                // above it. The head is required and ends the search.
                static const int32_t kList[] = {kChest, kNeck, kHead};
                static const float kFactors[] = {1.0f, 1.0f, 1.0f};
                FirstPresent(human, kList, kFactors, 3, child, factor);
                break;
            }
            case kChest:
            {
                // The same search, starting one bone higher.
                static const int32_t kList[] = {kNeck, kHead};
                static const float kFactors[] = {1.0f, 1.0f};
                FirstPresent(human, kList, kFactors, 2, child, factor);
                break;
            }
            case kHead:
            {
                // Nothing in this list lies above the head, so it refers back down, hence the
                // negative factors. They shrink as the bone found is further away: 1 for the neck,
                // 0.5 for the chest, 0.25 for the spine.
                static const int32_t kList[] = {kNeck, kChest, kSpine};
                static const float kFactors[] = {-1.0f, -0.5f, -0.25f};
                FirstPresent(human, kList, kFactors, 3, child, factor);
                break;
            }
            // A hand refers back to its forearm in the same way, at half the factor.
            case kLeftHand: child = NodeOf(human, kLeftLowerArm); factor = -0.5f; break;
            case kRightHand: child = NodeOf(human, kRightLowerArm); factor = -0.5f; break;
            // The toes refer to the foot with a positive factor, unlike head and hands.
            case kLeftToes: child = NodeOf(human, kLeftFoot); factor = 0.5f; break;
            case kRightToes: child = NodeOf(human, kRightFoot); factor = 0.5f; break;
            default: factor = 0.1f; break; // eyes and jaw
        }
        // Left and right bones alike pass true; the two sides differ through the signs in their
        // kAxesInfo rows. HandSetupAxes, by contrast, passes on the side it is given.
        skeleton::SetupAxes(skel, global, GetAxeInfo(b), NodeOf(human, b), child, true, factor);
    }
}

// Run this after HumanSetupAxes, because collider sizes come from the axis lengths. Trunk, head,
// feet and toes are sized by the hip or shoulder width, limbs by their own length.
void HumanSetupCollider(Human* human, const skeleton::SkeletonPose* global)
{
    auto P = [&](int32_t b) { return Position(human, global, b); };
    const float HW = math::length3(P(kLeftUpperLeg) - P(kRightUpperLeg));
    const float SW = math::length3(P(kLeftUpperArm) - P(kRightUpperArm));
    const skeleton::Skeleton* skel = human->m_Skeleton.Get();

    // Colliders are packed without gaps for missing bones, so k falls behind b, and
    // m_ColliderIndex is the only way from a bone to its collider. A missing bone keeps the index
    // it had, -1 after construction.
    uint32_t k = 0;
    for (int32_t b = 0; b < kLastBone; ++b)
    {
        if (!Present(human, b))
            continue;
        assert(k < human->m_ColliderCount && "the collider array holds one collider per present bone");
        human->m_ColliderIndex[b] = (int32_t)k;
        const math::Axes* axes = AxesOfNode(skel, NodeOf(human, b));
        // A bone without axes counts as one unit long.
        const float L = axes != nullptr ? axes->m_Length : 1.0f;
        math::Collider& c = human->m_ColliderArray[k];
        // By default the collider is as long as the bone and centred halfway along it. For an
        // upper leg of length 0.4, x starts at 0.2 with size 0.4, and y and z become 0.175 * 0.4 =
        // 0.07.
        c.m_X.t.x = 0.5f * L;
        c.m_X.s.x = L;
        auto motion = [&c](uint32_t x, uint32_t y, uint32_t z) {
            c.m_XMotionType = x;
            c.m_YMotionType = y;
            c.m_ZMotionType = z;
        };
        // Only x takes separate lower and upper limits; y and z take a single value each.
        auto limits = [&c](float minX, float maxX, float maxY, float maxZ) {
            c.m_MinLimitX = minX;
            c.m_MaxLimitX = maxX;
            c.m_MaxLimitY = maxY;
            c.m_MaxLimitZ = maxZ;
        };
        switch (b)
        {
            case kHips:
                c.m_Type = 1;
                // The hips collider is centred on the joint itself instead of halfway to the
                // spine.
                c.m_X.t.x = 0.0f;
                c.m_X.s.y = HW;
                c.m_X.s.z = 1.5f * HW;
                motion(0, 0, 0);
                break;
            case kLeftUpperLeg: case kRightUpperLeg:
                c.m_Type = 4;
                c.m_X.s.y = 0.175f * L;
                c.m_X.s.z = 0.175f * L;
                motion(2, 2, 2);
                limits(-70, 10, 45, 60);
                break;
            case kLeftLowerLeg: case kRightLowerLeg:
                c.m_Type = 4;
                c.m_X.s.y = 0.175f * L;
                c.m_X.s.z = 0.175f * L;
                motion(2, 1, 2);
                limits(0, 130, 0, 10);
                break;
            case kLeftFoot: case kRightFoot:
                c.m_Type = 1;
                // The centre moves down by a quarter of the collider's y size: a shoulder width of
                // 0.4 gives size 0.34 and offset -0.085.
                c.m_X.t.y = (0.85f * SW) * -0.25f;
                c.m_X.s.y = 0.85f * SW;
                c.m_X.s.z = 0.4f * SW;
                motion(2, 2, 2);
                limits(-45, 20, 30, 50);
                break;
            case kSpine:
                c.m_Type = 2;
                c.m_X.s.y = 0.8f * HW;
                c.m_X.s.z = 1.2f * HW;
                motion(2, 2, 2);
                limits(-7, 7, 7, 7);
                break;
            case kChest:
                c.m_Type = 1;
                c.m_X.s.y = 0.6f * SW;
                c.m_X.s.z = SW;
                motion(2, 2, 2);
                limits(-11, 11, 11, 11);
                break;
            case kNeck:
                c.m_Type = 2;
                c.m_X.t.y = 0.1f * L;
                c.m_X.s.y = 0.33f * L;
                c.m_X.s.z = 0.33f * L;
                motion(2, 2, 2);
                limits(-10, 10, 20, 5);
                break;
            case kHead:
                c.m_Type = 2;
                c.m_X.t.y = (0.6f * SW) * 0.2f;
                // The head's length comes from the shoulder width and replaces L, while the x
                // offset set above still uses L.
                c.m_X.s.x = 0.6f * SW;
                c.m_X.s.y = 0.45f * SW;
                c.m_X.s.z = 0.4f * SW;
                motion(2, 2, 2);
                limits(-5, 8, 20, 10);
                break;
            case kLeftShoulder: case kRightShoulder:
                c.m_Type = 0;
                c.m_X.s.y = 0.2f * SW;
                c.m_X.s.z = 0.1f * SW;
                motion(0, 0, 0);
                break;
            case kLeftUpperArm: case kRightUpperArm:
                c.m_Type = 4;
                c.m_X.s.y = 0.25f * L;
                c.m_X.s.z = 0.25f * L;
                motion(2, 2, 2);
                limits(-100, 100, 20, 45);
                break;
            case kLeftLowerArm: case kRightLowerArm:
                c.m_Type = 4;
                c.m_X.s.y = 0.25f * L;
                c.m_X.s.z = 0.25f * L;
                motion(2, 1, 2);
                // The arms bend in opposite directions about x, so the right range is the mirror
                // image of the left one.
                if (b == kLeftLowerArm)
                    limits(-130, 0, 5, 20);
                else
                    limits(0, 130, 5, 20);
                break;
            case kLeftHand: case kRightHand:
                c.m_Type = 1;
                c.m_X.s.y = 0.2f * L;
                c.m_X.s.z = 0.5f * L;
                motion(2, 2, 2);
                limits(-30, 30, 40, 25);
                break;
            case kLeftToes: case kRightToes:
                c.m_Type = 0;
                c.m_X.t.y = (0.2f * SW) * -0.5f;
                c.m_X.s.y = 0.2f * SW;
                c.m_X.s.z = 0.4f * SW;
                motion(0, 0, 0);
                break;
            // These keep the length along x set above; the y and z sizes are left as they were.
            default: // eyes and jaw
                c.m_Type = 0;
                motion(0, 0, 0);
                break;
        }
        ++k;
    }
}

// Returns a copy, so changing it does not affect the skeleton. A missing bone, or one without
// axes, gives default axes, which the caller cannot tell apart from real ones.
math::Axes GetAxes(const Human* human, int32_t bone)
{
    const math::Axes* axes = AxesOfBone(human, bone);
    return axes != nullptr ? *axes : math::Axes();
}

void HumanCopyAxes(const Human* source, Human* destination)
{
    const skeleton::Skeleton* s = source->m_Skeleton.Get();
    skeleton::Skeleton* d = destination->m_Skeleton.Get();
    for (int32_t b = 0; b < kLastBone; ++b)
    {
        // Bones are matched by their human bone number, so the skeletons may differ in node order.
        // Bones missing on either side, or without axes, are skipped and keep the destination's
        // axes.
        const int32_t sn = NodeOf(source, b), dn = NodeOf(destination, b);
        if (sn < 0 || dn < 0)
            continue;
        const int32_t sa = s->m_Node[sn].m_AxesId, da = d->m_Node[dn].m_AxesId;
        if (sa >= 0 && da >= 0)
            std::memcpy((void*)(d->m_AxesArray.Get() + da), s->m_AxesArray.Get() + sa, sizeof(math::Axes));
    }
}

void GetMuscleRange(const Human* human, int32_t muscle, float& min, float& max)
{
    assert((uint32_t)muscle < (uint32_t)kLastDoF);
    const int32_t bone = DoF2Bone[muscle], axis = DoF2BoneDoFIndex[muscle];
    const math::Axes* axes = AxesOfBone(human, bone);
    if (axes == nullptr)
    {
        // A minimum above the maximum marks a muscle without a range, so callers can test min >
        // max.
        min = 1.0f;
        max = -1.0f;
        return;
    }
    min = axes->m_Limit.m_Min[axis];
    max = axes->m_Limit.m_Max[axis];
}

// Turns a node rotation into its axis frame; RemoveAxis undoes it, since multiplying by PostQ and
// then by its conjugate cancels out. Both need a node that has axes, because the pointer is used
// right after the assert.
_float4 AddAxis(const Human* human, int32_t node, const _float4& q)
{
    const math::Axes* axes = AxesOfNode(human->m_Skeleton.Get(), node);
    assert(axes != nullptr && "the node has no axes");
    return math::normalize(math::quatMul(q, axes->m_PostQ));
}

_float4 RemoveAxis(const Human* human, int32_t node, const _float4& q)
{
    const math::Axes* axes = AxesOfNode(human->m_Skeleton.Get(), node);
    assert(axes != nullptr && "the node has no axes");
    return math::normalize(math::quatMul(q, math::quatConj(axes->m_PostQ)));
}

void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, int32_t bone)
{
    const int32_t node = NodeOf(human, bone);
    if (node < 0)
        return;
    float v[3];
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        const int32_t m = AxisMuscle(bone, axis);
        // An axis without a muscle is set to 0 rather than left alone. For LeftLowerLeg the vector
        // is (muscle 22, 0, muscle 21).
        v[axis] = m != -1 ? pose->m_DoFArray[m] : 0.0f;
    }
    skeleton::SkeletonSetDoF(human->m_Skeleton.Get(), local, _float4(v[0], v[1], v[2], 0.0f), node);
}

void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local)
{
    // Starts at 1 because the hips have no muscles; the single-bone version would set their angles
    // to 0.
    for (int32_t b = 1; b < kLastBone; ++b)
        Human2SkeletonPose(human, pose, local, b);
    // The flag decides whether the hand pointer is used, so set it only when a hand is attached.
    if (human->m_HasLeftHand)
        hand::Hand2SkeletonPose(human->m_LeftHand.Get(), human->m_Skeleton.Get(), &pose->m_LeftHandPose, local);
    if (human->m_HasRightHand)
        hand::Hand2SkeletonPose(human->m_RightHand.Get(), human->m_Skeleton.Get(), &pose->m_RightHandPose, local);
}

void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* local, HumanPose* pose, int32_t bone)
{
    const int32_t node = NodeOf(human, bone);
    // A missing bone leaves its muscles in the pose as they were, so start from a cleared pose if
    // old values must not remain.
    if (node < 0 || bone == kHips)
        return;
    const _float4 v = skeleton::SkeletonGetDoF(human->m_Skeleton.Get(), local, node);
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        const int32_t m = AxisMuscle(bone, axis);
        // Rotation about an axis without a muscle is dropped, so a knee turned about y does not
        // come back from the muscles.
        if (m != -1)
            pose->m_DoFArray[m] = v[axis];
    }
}

void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* local, HumanPose* pose)
{
    for (int32_t b = 1; b < kLastBone; ++b)
        Skeleton2HumanPose(human, local, pose, b);
    if (human->m_HasLeftHand)
        hand::Skeleton2HandPose(human->m_LeftHand.Get(), human->m_Skeleton.Get(), local, &pose->m_LeftHandPose, 0.0f);
    if (human->m_HasRightHand)
        hand::Skeleton2HandPose(human->m_RightHand.Get(), human->m_Skeleton.Get(), local, &pose->m_RightHandPose, 0.0f);
}

// Call this on a pose meant for a full body before Human2SkeletonPose, which ignores the muscles
// of missing bones. Moved muscles are cleared at their source, so a second call changes nothing.
void HumanPoseAdjustForMissingBones(const Human* human, HumanPose* pose)
{
    if (!Present(human, kNeck))
        MoveMuscles(pose, 6, 9, 3);
    if (!Present(human, kChest))
        MoveMuscles(pose, 3, 0, 3);
    if (!Present(human, kLeftShoulder))
    {
        // The upper arm takes over only part of the shoulder's motion: a value of 1 in muscle 34
        // adds 0.15 to muscle 36. The arm's twist, muscle 38, has no shoulder counterpart and
        // stays as it is.
        pose->m_DoFArray[36] += 0.15f * pose->m_DoFArray[34];
        pose->m_DoFArray[37] += 0.28125f * pose->m_DoFArray[35];
        pose->m_DoFArray[34] = 0.0f;
        pose->m_DoFArray[35] = 0.0f;
    }
    if (!Present(human, kRightShoulder))
    {
        // The right side uses the same factors, nine muscles further on.
        pose->m_DoFArray[45] += 0.15f * pose->m_DoFArray[43];
        pose->m_DoFArray[46] += 0.28125f * pose->m_DoFArray[44];
        pose->m_DoFArray[43] = 0.0f;
        pose->m_DoFArray[44] = 0.0f;
    }
}
}
}
