/*
 * Measures a transform hierarchy as a humanoid pose and applies such a pose back to it, using the
 * avatar's skeletons and a binding between skeleton nodes and transforms. The constructor
 * allocates the binding and the working poses once, and both operations reuse them as scratch
 * space, so one handler cannot serve two calls at the same time. Reading goes from transforms to
 * the avatar skeleton, then to the human skeleton, then to muscles; writing runs the other way.
 * Each operation first checks that the avatar is still the one that was bound, and a failed check
 * releases everything for good.
 */
#include "Runtime/Animation/HumanPoseHandler.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Hand.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/HumanLimbFix.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/Retarget.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Objects/Transform.h"

using namespace kinetra;

namespace
{
// With 52 body values in front, the left hand takes muscles 52-55 and the right hand 56-59.
const int kPoseHandlerHandDoFs = 4;

// Tests what both operations later dereference without checking. The index array must have an
// entry because entry 0 is read unconditionally, and the human skeleton must have a node because
// node 0 of its poses is written.
bool PoseHandlerAvatarIsHuman(const animation::AvatarConstant* constant)
{
    return constant != nullptr && !constant->m_Human.IsNull() && !constant->m_Human->m_Skeleton.IsNull() &&
           constant->m_Human->m_Skeleton->m_Count != 0 && !constant->m_AvatarSkeleton.IsNull() &&
           !constant->m_HumanSkeletonIndexArray.IsNull() && constant->m_HumanSkeletonIndexCount != 0 &&
           !constant->m_AvatarSkeletonPose.IsNull();
}
}

HumanPoseHandler::HumanPoseHandler(Avatar* avatar, Transform* root)
    : m_Allocator(kMemAnimation), m_AvatarConstant(nullptr), m_Root(root), m_AvatarBindingConstant(nullptr),
      m_SkeletonPose(nullptr), m_GlobalPose(nullptr), m_AvatarUser(nullptr), m_AvatarInstanceID(0),
      m_AvatarNodeCount(0), m_HumanNodeCount(0)
{
    // The array is cleared before the early return below, since Release destroys any pose pointer
    // that is not null.
    for (auto*& pose : m_HumanPoses)
        pose = nullptr;
    if (avatar == nullptr || root == nullptr || !PoseHandlerAvatarIsHuman(avatar->GetAsset()))
        return;
    m_AvatarConstant = avatar->GetAsset();
    m_AvatarInstanceID = avatar->GetInstanceID();
    // From here on the avatar's user list knows this handler, and CheckAvatar relies on that
    // membership to notice that the avatar has gone.
    avatar->GetObjectUsers().AddUser(m_AvatarUser);
    const skeleton::Skeleton* avatarSkeleton = m_AvatarConstant->m_AvatarSkeleton.Get();
    const skeleton::Skeleton* humanSkeleton = m_AvatarConstant->m_Human->m_Skeleton.Get();
    // The counts are kept as numbers so that CheckAvatar can compare sizes without reading through
    // the old constant, which may no longer exist.
    m_AvatarNodeCount = avatarSkeleton->m_Count;
    m_HumanNodeCount = humanSkeleton->m_Count;
    m_AvatarBindingConstant = OrvelEngine::Animation::CreateAvatarBindingConstant(*root, m_AvatarConstant, m_Allocator);
    m_SkeletonPose = skeleton::CreateSkeletonPose<math::trsX>(avatarSkeleton, m_Allocator);
    m_GlobalPose = skeleton::CreateSkeletonPose<math::trsX>(avatarSkeleton, m_Allocator);
    for (auto*& pose : m_HumanPoses)
        pose = skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, m_Allocator);
}

HumanPoseHandler::~HumanPoseHandler()
{
    Release();
}

// Can run twice, from CheckAvatar and later from the destructor, so each pointer is nulled once
// its object is destroyed. The allocator is a member and outlives the destructor's body, so it is
// still usable here.
void HumanPoseHandler::Release()
{
    m_AvatarUser.Clear();
    OrvelEngine::Animation::DestroyAvatarBindingConstant(m_AvatarBindingConstant, m_Allocator);
    m_AvatarBindingConstant = nullptr;
    if (m_SkeletonPose != nullptr)
        skeleton::DestroySkeletonPose(m_SkeletonPose, m_Allocator);
    if (m_GlobalPose != nullptr)
        skeleton::DestroySkeletonPose(m_GlobalPose, m_Allocator);
    m_SkeletonPose = m_GlobalPose = nullptr;
    for (auto*& pose : m_HumanPoses)
    {
        if (pose != nullptr)
            skeleton::DestroySkeletonPose(pose, m_Allocator);
        pose = nullptr;
    }
    m_AvatarConstant = nullptr;
}

bool HumanPoseHandler::CheckAvatar()
{
    if (m_AvatarConstant == nullptr)
        return false;
    // A destroyed avatar has cleared its users; a changed one holds another
    // constant (or one of other sizes, which the bindings could not serve).
    Object* object = Object::IDToPointer(m_AvatarInstanceID);
    const Avatar* avatar = object != nullptr && object->IsDerivedFrom(ClassTraits_Avatar::kClassID)
                               ? static_cast<const Avatar*>(object)
                               : nullptr;
    const animation::AvatarConstant* current = avatar != nullptr ? avatar->GetAsset() : nullptr;
    // The stored constant is only compared as an address, never read. The human test has to come
    // before the counts, because it guarantees the pointers they go through. If 60 nodes were
    // stored and the constant at the same address now has 61, the result is false.
    const bool same = m_AvatarUser.IsInList() && current == m_AvatarConstant && PoseHandlerAvatarIsHuman(current) &&
                      current->m_AvatarSkeleton->m_Count == m_AvatarNodeCount &&
                      current->m_Human->m_Skeleton->m_Count == m_HumanNodeCount;
    // Clearing the constant makes the next call stop at the first test, so a handler that has lost
    // its avatar does not bind again.
    if (!same)
        Release();
    return same;
}

bool HumanPoseHandler::GetHumanPose(Vector3f& bodyPosition, Quaternionf& bodyRotation, float* muscles)
{
    // The avatar is checked first, so a stale binding is dropped even when muscles is null.
    if (!CheckAvatar() || muscles == nullptr)
        return false;
    const animation::AvatarConstant& constant = *m_AvatarConstant;
    const human::Human* human = constant.m_Human.Get();
    const skeleton::Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    const skeleton::Skeleton* humanSkeleton = human->m_Skeleton.Get();
    // The avatar node that matches human node 0; negative when there is none.
    const int32_t r = constant.m_HumanSkeletonIndexArray[0];

    OrvelEngine::Animation::GetHumanTransformPropertyValues(*m_AvatarBindingConstant, *m_SkeletonPose);
    // Only the chain between node r and node 0 is needed in global form, because the other human
    // nodes stay local.
    if (r >= 0)
        skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, m_SkeletonPose, m_GlobalPose, r, 0);
    skeleton::SkeletonPoseCopy(avatarSkeleton, m_SkeletonPose, humanSkeleton, m_HumanPoses[0]);
    // This must follow the copy, which fills the human pose with local values. Node 0 then carries
    // the whole placement of the human skeleton, including avatar nodes above r that the human
    // skeleton does not have.
    m_HumanPoses[0]->m_X[0] = r >= 0 ? m_GlobalPose->m_X[r] : math::trsX();

    human::HumanPose pose;
    human::RetargetFrom(human, m_HumanPoses[0], &pose, m_HumanPoses[1], m_HumanPoses[2], m_HumanPoses[3],
                        m_HumanPoses[4], nullptr);

    const math::trsX& rootX = pose.m_RootX;
    bodyPosition = Vector3f(rootX.t.x, rootX.t.y, rootX.t.z);
    // The rotation is scaled to unit length before it is handed out. A zero quaternion cannot be
    // scaled, so it becomes the identity.
    const float length = std::sqrt(rootX.q.x * rootX.q.x + rootX.q.y * rootX.q.y + rootX.q.z * rootX.q.z +
                                   rootX.q.w * rootX.q.w);
    bodyRotation = length > 0.0f ? Quaternionf(rootX.q.x / length, rootX.q.y / length, rootX.q.z / length,
                                               rootX.q.w / length)
                                 : Quaternionf(0, 0, 0, 1);
    std::memcpy(muscles, pose.m_DoFArray, sizeof(float) * human::kLastDoF);
    std::memcpy(muscles + human::kLastDoF, pose.m_LeftHandPose.m_DoFArray, sizeof(float) * kPoseHandlerHandDoFs);
    std::memcpy(muscles + human::kLastDoF + kPoseHandlerHandDoFs, pose.m_RightHandPose.m_DoFArray,
                sizeof(float) * kPoseHandlerHandDoFs);
    return true;
}

bool HumanPoseHandler::SetHumanPose(const Vector3f& bodyPosition, const Quaternionf& bodyRotation,
                                    const float* muscles)
{
    if (!CheckAvatar() || muscles == nullptr)
        return false;
    const animation::AvatarConstant& constant = *m_AvatarConstant;
    const human::Human* human = constant.m_Human.Get();
    const skeleton::Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    const skeleton::Skeleton* humanSkeleton = human->m_Skeleton.Get();
    const int32_t r = constant.m_HumanSkeletonIndexArray[0];

    const Vector3f position = m_Root->GetPosition();
    const Quaternionf rotation = m_Root->GetRotation();
    const Vector3f scale = m_Root->GetWorldScaleLossy();
    // The root's world placement stands in for the parents above the hierarchy, so the body
    // position and rotation are taken in world space.
    const math::trsX rootX(math::_float4(position.x, position.y, position.z, 0),
                           math::_float4(rotation.x, rotation.y, rotation.z, rotation.w),
                           math::_float4(scale.x, scale.y, scale.z, 1));

    human::HumanPose input;
    human::HumanPose output;
    input.m_RootX.t = math::_float4(bodyPosition.x, bodyPosition.y, bodyPosition.z, 0);
    input.m_RootX.q = math::_float4(bodyRotation.x, bodyRotation.y, bodyRotation.z, bodyRotation.w);
    std::memcpy(input.m_DoFArray, muscles, sizeof(float) * human::kLastDoF);
    std::memcpy(input.m_LeftHandPose.m_DoFArray, muscles + human::kLastDoF, sizeof(float) * kPoseHandlerHandDoFs);
    std::memcpy(input.m_RightHandPose.m_DoFArray, muscles + human::kLastDoF + kPoseHandlerHandDoFs,
                sizeof(float) * kPoseHandlerHandDoFs);

    human::RetargetTo(human, &input, nullptr, rootX, &output, m_HumanPoses[0], m_HumanPoses[1]);
    // The twist step works on a copy in m_HumanPoses[1], which from here on is the pose being
    // prepared for the avatar.
    skeleton::SkeletonPoseCopy(m_HumanPoses[0], m_HumanPoses[1]);
    human::TwistSolve(human, m_HumanPoses[1], m_HumanPoses[2]);

    // Every node starts from the reference pose, the root node at the root's world transform.
    skeleton::SkeletonPoseCopy(constant.m_AvatarSkeletonPose.Get(), m_SkeletonPose);
    m_SkeletonPose->m_X[0] = rootX;

    // The human pose and the avatar pose may disagree about node 0. The steps up to the loop make
    // both global near the root, swap in the avatar's node, and return to local values, so that
    // human node 1 keeps its global placement under the avatar's own parent.
    if (r >= 0)
        skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, m_SkeletonPose, m_SkeletonPose, r, 0);
    if (humanSkeleton->m_Count > 1)
        skeleton::SkeletonPoseComputeGlobal(humanSkeleton, m_HumanPoses[1], m_HumanPoses[1], 1, 1);
    // Node 1 was made global with the old node 0, so the replacement has to wait until now.
    m_HumanPoses[1]->m_X[0] = r >= 0 ? m_SkeletonPose->m_X[r] : rootX;
    if (r >= 0)
        skeleton::SkeletonPoseComputeLocal(avatarSkeleton, m_SkeletonPose, m_SkeletonPose, r, 0);
    if (humanSkeleton->m_Count > 1)
        skeleton::SkeletonPoseComputeLocal(humanSkeleton, m_HumanPoses[1], m_HumanPoses[1], 1, 1);
    // The local conversion of node 1 needed the global value here. Now the local one takes its
    // place, so entry 0 of the loop writes node r back with the value it already has.
    m_HumanPoses[1]->m_X[0] = r >= 0 ? m_SkeletonPose->m_X[r] : rootX;

    // The smaller count bounds the loop, since i indexes both the index array and the human pose.
    const uint32_t count = constant.m_HumanSkeletonIndexCount < humanSkeleton->m_Count
                               ? constant.m_HumanSkeletonIndexCount
                               : humanSkeleton->m_Count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t node = constant.m_HumanSkeletonIndexArray[i];
        // Human nodes without an avatar counterpart are skipped, and avatar nodes that no human
        // node maps to keep the reference pose. The sign is tested before the cast, which would
        // turn -1 into a huge number.
        if (node >= 0 && (uint32_t)node < avatarSkeleton->m_Count)
            m_SkeletonPose->m_X[node] = m_HumanPoses[1]->m_X[i];
    }

    OrvelEngine::Animation::SetHumanTransformPropertyValues(*m_AvatarBindingConstant, *m_SkeletonPose, true);
    // Sent after the values are written, so that listeners find the finished pose.
    m_Root->SendTransformChangedToModifiedTransforms();
    return true;
}
