// The steps of the IK pass that pose one Animator (retargeting, IK and the write into the hierarchy, run on
// worker threads or the calling thread), and the skeleton pose handed to skinning.

#include "Runtime/Animation/Animator.h"

#include <cstdint>

#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/ControllerBindingConstant.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Reads array[index], or gives the fallback for a channel without a value: 0xFFFFFFFF means the
// map names none, and an index at or past count is treated alike. With count 4, index 3 reads the
// array and index 4 gives the fallback.
math::_float4 AnimatorValueOr(uint32_t index, uint32_t count, const kinetra::OffsetPtr<math::_float4>& array,
                              const math::_float4& fallback)
{
    return index != 0xFFFFFFFFu && index < count ? array[index] : fallback;
}

/// A node's local transform from the value array where the map names a value, else from the pose.
math::affineX AnimatorComposeNode(const kinetra::ValueArray& values, const kinetra::animation::SkeletonTQSMap* map,
                                  const math::trsX& fallback)
{
    // Starting from the fallback makes a null map mean the pose's transform unchanged. Each
    // channel is then chosen on its own, so a node with only a rotation index takes its rotation
    // from the values and keeps the pose's position and scale.
    math::trsX x = fallback;
    if (map != nullptr)
    {
        x.t = AnimatorValueOr(map->m_TIndex, values.m_PositionCount, values.m_PositionValues, fallback.t);
        x.q = AnimatorValueOr(map->m_QIndex, values.m_QuaternionCount, values.m_QuaternionValues, fallback.q);
        x.s = AnimatorValueOr(map->m_SIndex, values.m_ScaleCount, values.m_ScaleValues, fallback.s);
    }
    return math::trsToAffine(x);
}
}

void Animator::RetargetStep()
{
    const kinetra::animation::AvatarInput* input = m_AvatarDataSet.m_AvatarInput;
    bool singlePose = true;
    const kinetra::animation::ControllerConstant* controller = GetControllerConstant();
    // singlePose stays true without a controller or when m_LayersAffectMassCenter is set.
    // Otherwise the layer count decides: one layer gives true, three give false.
    if (!input->m_LayersAffectMassCenter && controller != nullptr)
        singlePose = controller->m_LayerCount == 1;
    kinetra::animation::EvaluateAvatarRetarget(m_AvatarDataSet.m_AvatarConstant, input, m_AvatarDataSet.m_AvatarOutput,
                                               m_AvatarDataSet.m_AvatarMemory, m_AvatarDataSet.m_AvatarWorkspace,
                                               singlePose);
}

void Animator::IKStep()
{
    kinetra::animation::AvatarWorkspace* workspace = m_AvatarDataSet.m_AvatarWorkspace;
    // m_RunIK gates both calls below, so without IK the EvaluateAvatarEnd that follows the solve
    // is skipped too.
    if (!workspace->m_RunIK)
        return;
    kinetra::animation::EvaluateAvatarIK(m_AvatarDataSet.m_AvatarConstant, m_AvatarDataSet.m_AvatarInput,
                                         m_AvatarDataSet.m_AvatarOutput, m_AvatarDataSet.m_AvatarMemory, workspace,
                                         workspace->m_HintsFromPose);
    kinetra::animation::EvaluateAvatarEnd(m_AvatarDataSet.m_AvatarConstant, m_AvatarDataSet.m_AvatarInput,
                                          m_AvatarDataSet.m_AvatarOutput, m_AvatarDataSet.m_AvatarMemory, workspace);
}

void Animator::WriteStep()
{
    kinetra::animation::AvatarWorkspace* workspace = m_AvatarDataSet.m_AvatarWorkspace;
    if (!workspace->m_WritePending)
        return;
    // Cleared before the write, so one request gives one write: a second WriteStep returns above
    // until the flag is set again.
    workspace->m_WritePending = false;
    const kinetra::animation::AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    if (m_HasTransformHierarchy)
    {
        const kinetra::animation::AvatarConstant* avatar = m_AvatarDataSet.m_AvatarConstant;
        // The human pose needs a human avatar, its bindings and a skeleton pose. The generic
        // values below are written after it, and also when this part is skipped.
        if (avatar != nullptr && avatar->isHuman() && m_AvatarDataSet.m_AvatarBindingConstant != nullptr &&
            output->m_SkeletonPoseOutput != nullptr)
            OrvelEngine::Animation::SetHumanTransformPropertyValues(*m_AvatarDataSet.m_AvatarBindingConstant,
                                                                    *output->m_SkeletonPoseOutput, true);
        Transform* own = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
        if (output->m_Values != nullptr)
            OrvelEngine::Animation::SetGenericTransformPropertyValues(*m_BindingsDataSet.m_GenericBindingConstant,
                                                                      *output->m_Values, own);
        return;
    }
    WriteFlattenedSkeleton();
}

// Fills the pose with local transforms, makes them global in place, then copies the exposed nodes
// to their Transforms. That last step reads global transforms, so it has to stay behind
// SkeletonPoseComputeGlobal.
void Animator::WriteFlattenedSkeleton()
{
    using namespace kinetra;
    const animation::AvatarConstant* avatar = m_AvatarDataSet.m_AvatarConstant;
    animation::AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull() || output->m_SkeletonAffinePoseOutput == nullptr ||
        output->m_Values == nullptr)
        return;
    const skeleton::Skeleton* skeletonConstant = avatar->m_AvatarSkeleton.Get();
    const int32_t nodeCount = skeletonConstant->m_Count;
    skeleton::SkeletonPoseAffine& pose = *output->m_SkeletonAffinePoseOutput;
    const skeleton::SkeletonPose* reference = avatar->m_AvatarSkeletonPose.GetOrNull();
    const animation::ControllerBindingConstant* binding =
        m_BindingsDataSet.m_GenericBindingConstant->controllerBindingConstant;
    const animation::SkeletonTQSMap* map = binding != nullptr ? binding->m_SkeletonTQSMap : nullptr;
    const bool human = avatar->isHuman();
    const int32_t* reverse = avatar->m_HumanSkeletonReverseIndexArray.GetOrNull();
    for (int32_t i = 1; i < nodeCount; ++i)
    {
        // An entry other than -1 marks a node of the human skeleton. Such a node keeps the affine
        // already in the pose; composing it here would overwrite it with generic values or the
        // reference pose. Nodes at or past the reverse count are composed like generic ones.
        if (human && reverse != nullptr && i < (int32_t)avatar->m_HumanSkeletonReverseIndexCount && reverse[i] != -1)
            continue;
        const math::trsX fallback = reference != nullptr ? reference->m_X[i] : math::trsX();
        pose.m_X[i] = AnimatorComposeNode(*output->m_Values, map != nullptr ? &map[i] : nullptr, fallback);
    }
    // The loop starts at 1 because node 0 is handled here: a non-human avatar takes its root from
    // m_AvatarX, while a human one keeps what the pose already holds.
    if (!human && nodeCount > 0)
        pose.m_X[0] = math::trsToAffine(m_AvatarDataSet.m_AvatarMemory->m_AvatarX);
    skeleton::SkeletonPoseComputeGlobal(skeletonConstant, &pose, &pose);
    SetExposedSkeletonTransforms(m_BindingsDataSet.m_GenericBindingConstant, pose,
                                 m_AvatarDataSet.m_AvatarBindingConstant);
    // Set only once the pose is complete and global, because GetGlobalSpaceSkeletonPose hands out
    // this very pose as soon as the flag is true.
    m_AvatarDataSet.m_AvatarMemory->m_SkeletonPoseOutputReady = true;
}

void Animator::SetExposedSkeletonTransforms(const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic,
                                            const kinetra::skeleton::SkeletonPoseAffine& pose,
                                            const OrvelEngine::Animation::AvatarBindingConstant* avatar)
{
    if (avatar == nullptr || pose.m_Count == 0)
        return;
    for (uint64_t i = 0; i < avatar->exposedTransformCount; ++i)
    {
        const OrvelEngine::Animation::ExposedTransform& exposed = avatar->exposedTransforms[i];
        // Entries without a Transform or with an index outside the pose are skipped one by one, so
        // the others are still written. With 40 nodes, -1 and 40 are skipped and 39 is used.
        if (exposed.transform == nullptr || exposed.skinRootSkeletonIndex < 0 ||
            (uint32_t)exposed.skinRootSkeletonIndex >= pose.m_Count)
            continue;
        // Makes the node relative to node 0. With an unrotated, unscaled root at x = 2 and a node
        // at x = 5, the local position is x = 3.
        const math::affineX local = math::invMul(pose.m_X[0], pose.m_X[exposed.skinRootSkeletonIndex]);
        const math::trsX x = kinetra::animation::AffineToTrs(local);
        Transform& transform = *exposed.transform;
        transform.m_LocalPosition = Vector3f(x.t.x, x.t.y, x.t.z);
        transform.m_PendingChangeMask |= Transform::kChangedPosition;
        transform.m_LocalRotation = NormalizeSafe(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
        transform.m_PendingChangeMask |= Transform::kChangedRotation;
        // Position and rotation are written for each valid entry, but scale only where the
        // bindings flag it. The flags run parallel to exposedTransforms, so both use i. The
        // transform type is recalculated after the new scale is stored.
        if (generic != nullptr && generic->exposedTransformHasScale != nullptr && generic->exposedTransformHasScale[i])
        {
            transform.m_LocalScale = Vector3f(x.s.x, x.s.y, x.s.z);
            transform.m_PendingChangeMask |= Transform::kChangedScale;
            transform.RecalculateTransformType();
        }
    }
}

// The skeleton pose for skinning.

kinetra::skeleton::SkeletonPoseAffine* Animator::GetGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPoseAffine*& outPose)
{
    using namespace kinetra;
    // outPose tells who owns the result. It is set only when a pose is allocated below, and the
    // caller then passes it to FreeGlobalSpaceSkeletonPose; with outPose null, a returned pose
    // belongs to the avatar output and must not be freed.
    outPose = nullptr;
    const animation::AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    if (output == nullptr || output->m_SkeletonAffinePoseOutput == nullptr)
        return nullptr;
    if (m_AvatarDataSet.m_AvatarMemory != nullptr && m_AvatarDataSet.m_AvatarMemory->m_SkeletonPoseOutputReady)
        return output->m_SkeletonAffinePoseOutput;
    const animation::AvatarConstant* avatar = m_AvatarDataSet.m_AvatarConstant;
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return nullptr;
    memory::KinetraAllocator allocator(kMemTempAlloc);
    const skeleton::Skeleton* skeletonConstant = avatar->m_AvatarSkeleton.Get();
    skeleton::SkeletonPoseAffine* pose = skeleton::CreateSkeletonPose<math::affineX>(skeletonConstant, allocator);
    if (pose == nullptr)
        return nullptr;
    const skeleton::SkeletonPose* defaults = avatar->m_DefaultPose.GetOrNull();
    // Nodes the default pose does not cover get a default-constructed affine: with 50 nodes and 40
    // defaults, that is nodes 40 to 49.
    for (uint32_t i = 0; i < pose->m_Count; ++i)
        pose->m_X[i] = defaults != nullptr && i < defaults->m_Count ? math::trsToAffine(defaults->m_X[i]) : math::affineX();
    skeleton::SkeletonPoseComputeGlobal(skeletonConstant, pose, pose);
    outPose = pose;
    return pose;
}

void Animator::FreeGlobalSpaceSkeletonPose(kinetra::skeleton::SkeletonPoseAffine* pose)
{
    // Null is accepted, so a caller can pass outPose without checking whether anything was
    // allocated.
    if (pose == nullptr)
        return;
    // Must use the same memory label as the allocation in GetGlobalSpaceSkeletonPose.
    kinetra::memory::KinetraAllocator allocator(kMemTempAlloc);
    kinetra::skeleton::DestroySkeletonPose(pose, allocator);
}
