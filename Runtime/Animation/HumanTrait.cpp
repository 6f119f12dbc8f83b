/*
 * Answers questions about the human bones and muscles by number: names, parents, default ranges,
 * and which bone and axis a muscle moves. One numbering covers body, left hand and right hand in
 * that order, and the methods subtract a hand's first number before asking the kinetra hand
 * tables, then add it back to results. The name lists are shared static state, built by
 * InitializeClass and freed by CleanupClass; the number lookups do not use them. A few methods
 * also take an avatar and look up its own bone or collider indices.
 */
#include "Runtime/Animation/HumanTrait.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Hand.h"
#include "Runtime/Animation/kinetra/Human.h"

std::vector<OrvelStr>* HumanTrait::m_BoneName = nullptr;
std::vector<OrvelStr>* HumanTrait::m_MuscleName = nullptr;

namespace
{
// Indexed by bone, with -1 for the top. Fingers are chains of three: bone 26 leads to 25, 24 and
// then hand bone 17. Left chains start at 24, 27, 30, 33 and 36, and right ones, from 39 on, hang
// from bone 18.
const int kHumanTraitParents[HumanTrait::kBoneCount] = {
    -1, 0,  0,  1,  2,  3,  4,  0,  7,  8,  9,  8,  8,  11, 12, 13, 14, 15, 16, 5,  6,  10, 10, 10, 17, 24, 25,
    17, 27, 28, 17, 30, 31, 17, 33, 34, 17, 36, 37, 18, 39, 40, 18, 42, 43, 18, 45, 46, 18, 48, 49, 18, 51, 52};

/// The human description of an avatar that counts as human, else null.
const kinetra::human::Human* HumanOfAvatar(const Avatar& avatar)
{
    const kinetra::animation::AvatarConstant* constant = avatar.GetAsset();
    if (constant == nullptr || constant->m_Human.IsNull())
        return nullptr;
    const kinetra::human::Human* human = constant->m_Human.Get();
    if (human->m_Skeleton.IsNull() || human->m_Skeleton->m_Count == 0)
        return nullptr;
    return human;
}

/// The axis set-up record of a human bone 0-53.
const kinetra::skeleton::SetupAxesInfo& HumanTraitAxesInfo(int bone)
{
    // There is no range check, so callers must rule out -1 first; the default-range methods do so
    // through the axis search.
    if (bone < HumanTrait::kBodyBoneCount)
        return kinetra::human::GetAxeInfo((uint32_t)bone);
    // Both hands share one table: bones 26 and 41 both become hand bone 2.
    const int handBone = bone < 39 ? bone - 24 : bone - 39;
    return kinetra::hand::GetAxeInfo((uint32_t)handBone);
}

/// The axis of a bone that carries the muscle, -1 for none.
int HumanTraitAxisOfMuscle(int bone, int muscle)
{
    // Searches the inverse mapping. With bone -1 every axis answers -1, so a valid muscle finds no
    // match. The muscle itself must not be negative, or it would match an axis that has no muscle.
    for (int axis = 0; axis < 3; ++axis)
    {
        if (HumanTrait::MuscleFromBone(bone, axis) == muscle)
            return axis;
    }
    return -1;
}
}

void HumanTrait::InitializeClass()
{
    InitializeMuscleName();
    InitializeBoneName();
}

// The pointers are nulled so that the name getters return empty lists afterwards and
// InitializeClass can build new ones.
void HumanTrait::CleanupClass()
{
    delete m_BoneName;
    m_BoneName = nullptr;
    delete m_MuscleName;
    m_MuscleName = nullptr;
}

void HumanTrait::InitializeMuscleName()
{
    // Deleting first lets the list be rebuilt without leaking the previous one; on the first call
    // the pointer is null and this does nothing.
    delete m_MuscleName;
    m_MuscleName = new std::vector<OrvelStr>();
    m_MuscleName->reserve(kMuscleCount);
    for (int muscle = 0; muscle < kBodyMuscleCount; ++muscle)
        m_MuscleName->push_back(OrvelStr(kinetra::human::MuscleName((uint32_t)muscle)));
    // The order must match the numbering in BoneFromMuscle, where muscles 52-71 are the left
    // hand's and 72-91 the right's.
    for (int muscle = 0; muscle < 20; ++muscle)
        m_MuscleName->push_back(GetFingerMuscleName(muscle, true));
    for (int muscle = 0; muscle < 20; ++muscle)
        m_MuscleName->push_back(GetFingerMuscleName(muscle, false));
}

void HumanTrait::InitializeBoneName()
{
    delete m_BoneName;
    m_BoneName = new std::vector<OrvelStr>();
    m_BoneName->reserve(kBoneCount);
    for (int bone = 0; bone < kBodyBoneCount; ++bone)
        m_BoneName->push_back(OrvelStr(kinetra::human::BoneName((uint32_t)bone)));
    // Left before right again, to match bones 24-38 and 39-53.
    for (int bone = 0; bone < 15; ++bone)
        m_BoneName->push_back(GetFingerName(bone, true));
    for (int bone = 0; bone < 15; ++bone)
        m_BoneName->push_back(GetFingerName(bone, false));
}

// Returns a copy, so the caller's list stays valid after CleanupClass.
std::vector<OrvelStr> HumanTrait::GetMuscleName()
{
    return m_MuscleName != nullptr ? *m_MuscleName : std::vector<OrvelStr>();
}

std::vector<OrvelStr> HumanTrait::GetBoneName()
{
    return m_BoneName != nullptr ? *m_BoneName : std::vector<OrvelStr>();
}

OrvelStr HumanTrait::GetFingerName(int index, bool left)
{
    OrvelStr name(left ? "Left " : "Right ");
    if (index >= 0 && index < 15)
    {
        // Three bones per finger: index 7 is finger 2, phalange 1. An index outside 0-14 leaves
        // just the side prefix.
        name += kinetra::hand::FingerName((uint32_t)(index / 3));
        name += " ";
        name += kinetra::hand::PhalangeName((uint32_t)(index % 3));
    }
    return name;
}

OrvelStr HumanTrait::GetFingerMuscleName(int index, bool left)
{
    OrvelStr name(left ? "Left " : "Right ");
    if (index >= 0 && index < 20)
    {
        // Four muscles per finger, although it has three bones: index 13 is finger 3, degree of
        // freedom 1.
        name += kinetra::hand::FingerName((uint32_t)(index / 4));
        name += " ";
        name += kinetra::hand::FingerDoFName((uint32_t)(index % 4));
    }
    return name;
}

// Asks the kinetra table directly, so it does not depend on the list built by InitializeClass.
OrvelStr HumanTrait::Body::GetBoneName(int bone)
{
    return OrvelStr(kinetra::human::BoneName((uint32_t)bone));
}

OrvelStr HumanTrait::Body::GetMuscleName(int muscle)
{
    return OrvelStr(kinetra::human::MuscleName((uint32_t)muscle));
}

int HumanTrait::BoneFromMuscle(int muscle)
{
    if (muscle < 0 || muscle >= kMuscleCount)
        return -1;
    if (muscle < kBodyMuscleCount)
        return kinetra::human::BoneFromMuscle(muscle);
    if (muscle < 72)
    {
        // Muscle 60 is hand muscle 8, and a hand bone 6 would come back as 30. A negative answer
        // is kept as -1 so that the offset cannot turn it into a body bone.
        const int bone = kinetra::hand::BoneFromMuscle(muscle - 52);
        return bone < 0 ? -1 : 24 + bone;
    }
    const int bone = kinetra::hand::BoneFromMuscle(muscle - 72);
    return bone < 0 ? -1 : 39 + bone;
}

int HumanTrait::MuscleFromBone(int bone, int axis)
{
    if (bone < 0 || bone >= kBoneCount || axis < 0 || axis > 2)
        return -1;
    if (bone < kBodyBoneCount)
        return kinetra::human::MuscleFromBone(bone, axis);
    // For bone 41 the hand bone is 2, and a hand muscle 3 there would return as 75.
    const bool left = bone < 39;
    const int muscle = kinetra::hand::MuscleFromBone(bone - (left ? 24 : 39), axis);
    return muscle < 0 ? -1 : (left ? 52 : 72) + muscle;
}

bool HumanTrait::RequiredBone(int bone)
{
    // The cast makes a negative bone a very large number, so one comparison rejects both ends
    // before the table is asked. Finger bones are never required.
    return (unsigned)bone < (unsigned)kBodyBoneCount && kinetra::human::RequiredBone((uint32_t)bone);
}

int HumanTrait::RequiredBoneCount()
{
    int count = 0;
    for (int bone = 0; bone < kBodyBoneCount; ++bone)
        count += RequiredBone(bone) ? 1 : 0;
    return count;
}

int HumanTrait::GetParent(int bone)
{
    return (unsigned)bone < (unsigned)kBoneCount ? kHumanTraitParents[bone] : -1;
}

float HumanTrait::GetMuscleDefaultMin(int muscle)
{
    if (muscle < 0 || muscle >= kMuscleCount)
        return 0.0f;
    const int bone = BoneFromMuscle(muscle);
    const int axis = HumanTraitAxisOfMuscle(bone, muscle);
    // A negative axis also covers the case where no bone was found, so the axis record is read
    // only for a valid bone.
    return axis < 0 ? 0.0f : HumanTraitAxesInfo(bone).m_Min[axis];
}

float HumanTrait::GetMuscleDefaultMax(int muscle)
{
    if (muscle < 0 || muscle >= kMuscleCount)
        return 0.0f;
    const int bone = BoneFromMuscle(muscle);
    const int axis = HumanTraitAxisOfMuscle(bone, muscle);
    return axis < 0 ? 0.0f : HumanTraitAxesInfo(bone).m_Max[axis];
}

// Returns the index the avatar's human description holds for the bone, or -1 when the bone is out
// of range, the avatar is not human or it lacks that hand.
int HumanTrait::GetBoneId(const Avatar& avatar, int bone)
{
    if (bone < 0 || bone >= kBoneCount)
        return -1;
    const kinetra::human::Human* human = HumanOfAvatar(avatar);
    if (human == nullptr)
        return -1;
    if (bone < kBodyBoneCount)
        return human->m_HumanBoneIndex[bone];
    if (bone < 39)
        return human->m_LeftHand.IsNull() ? -1 : human->m_LeftHand->m_HandBoneIndex[bone - 24];
    return human->m_RightHand.IsNull() ? -1 : human->m_RightHand->m_HandBoneIndex[bone - 39];
}

bool HumanTrait::HasCollider(Avatar& avatar, int bone)
{
    return GetColliderId(avatar, bone) != -1;
}

int HumanTrait::GetColliderId(Avatar& avatar, int bone)
{
    // Colliders are kept for body bones only, so finger bones give -1 and HasCollider answers
    // false for them.
    if ((unsigned)bone >= (unsigned)kBodyBoneCount)
        return -1;
    const kinetra::human::Human* human = HumanOfAvatar(avatar);
    return human != nullptr ? human->m_ColliderIndex[bone] : -1;
}
