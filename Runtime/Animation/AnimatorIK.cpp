// The humanoid side of the Animator that scripts reach: the IK goals, hints
// and look-at of the IK pass, the body position and rotation of the evaluated
// pose, the bones of a human avatar and the read-outs of root motion and feet.
// Every call answers quietly: outside its guard a setter does nothing and a
// getter gives zero, weight 0 or the identity.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Keeps x, y and z and drops the fourth lane, which carries nothing for positions and scales.
Vector3f AnimatorIKVector(const math::_float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

math::_float4 AnimatorIKFloat4(const Vector3f& v)
{
    // The fourth lane is written as 0, so a vector stored through here replaces whatever w the
    // pose held before.
    return math::_float4(v.x, v.y, v.z, 0.0f);
}

Quaternionf AnimatorIKQuaternion(const math::_float4& q)
{
    // Lanes are copied in x, y, z, w order with no normalising; callers that need a unit
    // quaternion normalise before or after the call.
    return Quaternionf(q.x, q.y, q.z, q.w);
}

math::_float4 AnimatorIKQuat4(const Quaternionf& q)
{
    return math::_float4(q.x, q.y, q.z, q.w);
}
}

// The IK pass: the output human pose of an initialized human avatar while the pass runs.

kinetra::human::HumanPose* Animator::GetIKHumanPose() const
{
    // This is the only test that separates IK data from body data; the initialized and human
    // checks are left to GetBodyHumanPose. Both paths return the same pose object, so goals,
    // look-at and body edits all land in one HumanPose.
    if (!IsInIKPass())
        return nullptr;
    return GetBodyHumanPose();
}

Vector3f Animator::GetGoalPosition(int index) const
{
    // A null pose stands for a bad index as well as for a call outside the IK pass, so the array
    // access below needs no range check of its own.
    const kinetra::human::HumanPose* pose = GetGoalHumanPose(index);
    return pose != nullptr ? AnimatorIKVector(pose->m_GoalArray[index].m_X.t) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Animator::SetGoalPosition(int index, const Vector3f& position)
{
    if (kinetra::human::HumanPose* pose = GetGoalHumanPose(index))
        pose->m_GoalArray[index].m_X.t = AnimatorIKFloat4(position);
}

Quaternionf Animator::GetGoalRotation(int index) const
{
    const kinetra::human::HumanPose* pose = GetGoalHumanPose(index);
    if (pose == nullptr)
        return Quaternionf::identity();
    // The pose keeps goal rotations in its own orientation, which differs from the one scripts see
    // by a fixed offset per goal. Reading multiplies by that offset on the right; SetGoalRotation
    // multiplies by its conjugate, so the two must change together.
    const math::_float4 offset = kinetra::human::HumanGetGoalOrientationOffset(index);
    const math::_float4 q = math::normalize(math::quatMul(pose->m_GoalArray[index].m_X.q, offset));
    return AnimatorIKQuaternion(math::normalize(q));
}

void Animator::SetGoalRotation(int index, const Quaternionf& rotation)
{
    kinetra::human::HumanPose* pose = GetGoalHumanPose(index);
    if (pose == nullptr)
        return;
    const math::_float4 offset = kinetra::human::HumanGetGoalOrientationOffset(index);
    // With a unit offset o, storing r * conj(o) and reading back (r * conj(o)) * o gives r again.
    // The conjugate is the inverse only for a unit quaternion, so the offset has to be of unit
    // length.
    pose->m_GoalArray[index].m_X.q = math::normalize(math::quatMul(AnimatorIKQuat4(rotation), math::quatConj(offset)));
}

float Animator::GetGoalWeightPosition(int index) const
{
    const kinetra::human::HumanPose* pose = GetGoalHumanPose(index);
    return pose != nullptr ? pose->m_GoalArray[index].m_WeightT : 0.0f;
}

void Animator::SetGoalWeightPosition(int index, float weight)
{
    // The weight is stored as given, with no clamping here; the same holds for the rotation, hint
    // and look-at weights.
    if (kinetra::human::HumanPose* pose = GetGoalHumanPose(index))
        pose->m_GoalArray[index].m_WeightT = weight;
}

float Animator::GetGoalWeightRotation(int index) const
{
    const kinetra::human::HumanPose* pose = GetGoalHumanPose(index);
    return pose != nullptr ? pose->m_GoalArray[index].m_WeightR : 0.0f;
}

void Animator::SetGoalWeightRotation(int index, float weight)
{
    if (kinetra::human::HumanPose* pose = GetGoalHumanPose(index))
        pose->m_GoalArray[index].m_WeightR = weight;
}

Vector3f Animator::GetHintPosition(int index) const
{
    // Hints share the slot and the index check of their goal: hint i is kept in m_GoalArray[i]
    // beside goal i.
    const kinetra::human::HumanPose* pose = GetGoalHumanPose(index);
    return pose != nullptr ? AnimatorIKVector(pose->m_GoalArray[index].m_HintT) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Animator::SetHintPosition(int index, const Vector3f& position)
{
    if (kinetra::human::HumanPose* pose = GetGoalHumanPose(index))
        pose->m_GoalArray[index].m_HintT = AnimatorIKFloat4(position);
}

float Animator::GetHintWeightPosition(int index) const
{
    const kinetra::human::HumanPose* pose = GetGoalHumanPose(index);
    return pose != nullptr ? pose->m_GoalArray[index].m_HintWeightT : 0.0f;
}

void Animator::SetHintWeightPosition(int index, float weight)
{
    if (kinetra::human::HumanPose* pose = GetGoalHumanPose(index))
        pose->m_GoalArray[index].m_HintWeightT = weight;
}

void Animator::SetLookAtPosition(Vector3f position)
{
    // Look-at exists once per pose and has no index, so this and the look-at weights ask for the
    // IK pose directly.
    if (kinetra::human::HumanPose* pose = GetIKHumanPose())
        pose->m_LookAtPosition = AnimatorIKFloat4(position);
}

void Animator::SetLookAtClampWeight(float weight)
{
    // The four look-at weights share one vector: x clamp, y body, z head, w eyes. Each setter
    // writes its own lane and leaves the other three as they were.
    if (kinetra::human::HumanPose* pose = GetIKHumanPose())
        pose->m_LookAtWeight.x = weight;
}

void Animator::SetLookAtBodyWeight(float weight)
{
    if (kinetra::human::HumanPose* pose = GetIKHumanPose())
        pose->m_LookAtWeight.y = weight;
}

void Animator::SetLookAtHeadWeight(float weight)
{
    if (kinetra::human::HumanPose* pose = GetIKHumanPose())
        pose->m_LookAtWeight.z = weight;
}

void Animator::SetLookAtEyesWeight(float weight)
{
    if (kinetra::human::HumanPose* pose = GetIKHumanPose())
        pose->m_LookAtWeight.w = weight;
}

kinetra::human::HumanPose* Animator::GetGoalHumanPose(int goalIndex) const
{
    // The index is tested first, so an invalid one yields null whether or not the pass is running.
    return ValidateGoalIndex(goalIndex) ? GetIKHumanPose() : nullptr;
}

// The body: an initialized human avatar, in or outside the IK pass.

kinetra::human::HumanPose* Animator::GetBodyHumanPose() const
{
    const kinetra::animation::AvatarConstant* constant = m_AvatarDataSet.m_AvatarConstant;
    // The initialized test guards the m_AvatarOutput dereference below. The returned pose pointer
    // can itself be null if the output holds none, which is why callers test the result.
    if (!IsInitialized() || constant == nullptr || !constant->isHuman())
        return nullptr;
    return m_AvatarDataSet.m_AvatarOutput->m_HumanPoseOutput;
}

Vector3f Animator::GetBodyPosition() const
{
    const kinetra::human::HumanPose* pose = GetBodyHumanPose();
    return pose != nullptr ? AnimatorIKVector(pose->m_RootX.t) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Animator::SetBodyPosition(const Vector3f& position)
{
    if (kinetra::human::HumanPose* pose = GetBodyHumanPose())
        pose->m_RootX.t = AnimatorIKFloat4(position);
}

Quaternionf Animator::GetBodyRotation() const
{
    const kinetra::human::HumanPose* pose = GetBodyHumanPose();
    // SetBodyRotation stores the quaternion as given, so it is normalised here on the way out.
    return pose != nullptr ? AnimatorIKQuaternion(math::normalize(pose->m_RootX.q)) : Quaternionf::identity();
}

void Animator::SetBodyRotation(const Quaternionf& rotation)
{
    if (kinetra::human::HumanPose* pose = GetBodyHumanPose())
        pose->m_RootX.q = AnimatorIKQuat4(rotation);
}

// Bones.

void Animator::SetBoneLocalRotation(int humanBone, Quaternionf rotation)
{
    // Not tied to the IK pass: an initialized human avatar is enough. The rotation goes into the
    // workspace's body skeleton pose, not to a Transform.
    if (!IsInitialized())
        return;
    Avatar* avatar = GetAvatar();
    const kinetra::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (constant == nullptr || !constant->isHuman())
        return;
    const int node = HumanTrait::GetBoneId(*avatar, humanBone);
    kinetra::animation::AvatarWorkspace* workspace = m_AvatarDataSet.m_AvatarWorkspace;
    // The -1 test covers bones the avatar does not map. Other negative values are caught by the
    // unsigned cast: -2 becomes 4294967294, which is beyond any real node count.
    if (node == -1 || workspace == nullptr || workspace->m_BodySkeletonPose == nullptr ||
        (uint32_t)node >= workspace->m_BodySkeletonPose->m_Count)
        return;
    // Only the rotation of the node changes; its translation and scale stay.
    workspace->m_BodySkeletonPose->m_X[node].q = AnimatorIKQuat4(rotation);
}

Transform* Animator::GetBoneTransform(int humanBone)
{
    if (!IsInitialized())
        return nullptr;
    Avatar* avatar = GetAvatar();
    const kinetra::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (constant == nullptr || !constant->isHuman())
        return nullptr;
    // The lookup takes two steps: the human bone gives a node of the human skeleton, and
    // m_HumanSkeletonIndexArray turns that into a node of the avatar skeleton, which is what the
    // bindings are indexed by.
    const int humanNode = HumanTrait::GetBoneId(*avatar, humanBone);
    if (humanNode == -1 || (uint32_t)humanNode >= constant->m_HumanSkeletonIndexCount)
        return nullptr;
    const int32_t node = constant->m_HumanSkeletonIndexArray[humanNode];
    const OrvelEngine::Animation::AvatarBindingConstant* binding = m_AvatarDataSet.m_AvatarBindingConstant;
    // A negative node must stop here: an exposed transform without a skeleton node carries -1, and
    // the search below would otherwise return it as the bone.
    if (binding == nullptr || node < 0)
        return nullptr;
    // With the full hierarchy the node indexes the bindings directly; the slot may hold null when
    // no transform is bound to it.
    if (m_HasTransformHierarchy)
        return (uint32_t)node < binding->skeletonBindingsCount ? binding->skeletonBindings[node] : nullptr;
    // In the flattened form only exposed transforms still exist, so a bone that was not exposed
    // gives null even though the avatar has it.
    for (uint64_t i = 0; i < binding->exposedTransformCount; ++i)
        if (binding->exposedTransforms[i].skeletonIndex == node)
            return binding->exposedTransforms[i].transform;
    return nullptr;
}

// A bone here is any transform bound to a node of the avatar skeleton, not just one mapped to a
// human bone.
bool Animator::IsBoneTransform(Transform* transform)
{
    const OrvelEngine::Animation::AvatarBindingConstant* binding = m_AvatarDataSet.m_AvatarBindingConstant;
    // A null transform has to be refused up front, since unbound skeleton slots are null and would
    // match it in the scan below.
    if (!IsInitialized() || binding == nullptr || transform == nullptr)
        return false;
    if (!m_HasTransformHierarchy)
    {
        // Exposed transforms with index -1 are in the list but stand for no skeleton node, so they
        // do not count as bones.
        for (uint64_t i = 0; i < binding->exposedTransformCount; ++i)
            if (binding->exposedTransforms[i].transform == transform && binding->exposedTransforms[i].skeletonIndex != -1)
                return true;
        return false;
    }
    for (uint32_t i = 0; i < binding->skeletonBindingsCount; ++i)
        if (binding->skeletonBindings[i] == transform)
            return true;
    return false;
}

// The result says whether the muscle exists on a human avatar, not whether a value was read: true
// with *value at 0 is possible when nothing has been sampled. value may be null to ask only for
// existence.
bool Animator::GetMuscleValue(int muscleId, float* value)
{
    if (value != nullptr)
        *value = 0.0f;
    Avatar* avatar = GetAvatar();
    if (avatar == nullptr || !avatar->IsHuman())
        return false;
    const int index = kinetra::animation::FindMuscleIndex((uint32_t)muscleId);
    if (index == -1)
        return false;
    // Muscle values come from the sample data set, separate from the m_AvatarDataSet that the IK
    // and body calls use.
    const kinetra::animation::AvatarOutput* output = m_SampleDataSet.m_AvatarDataSet.m_AvatarOutput;
    if (value != nullptr && m_SampleDataSet.m_BindingsDataSet.m_GenericBindingConstant != nullptr &&
        output != nullptr && output->m_HumanPoseOutput != nullptr)
    {
        // Without a motion output a default-constructed transform stands in, so the muscle curves
        // can still be read.
        const math::trsX motion = output->m_MotionOutput != nullptr ? output->m_MotionOutput->m_MotionX : math::trsX();
        *value = kinetra::animation::GetMuscleCurveValue(*output->m_HumanPoseOutput, motion, index);
    }
    return true;
}

// Read-outs.

Vector3f Animator::GetAvatarScale() const
{
    // Before initialization the scale reads as 1 rather than 0, so callers can multiply by it.
    return IsInitialized() ? AnimatorIKVector(m_AvatarDataSet.m_AvatarMemory->m_AvatarX.s) : Vector3f(1.0f, 1.0f, 1.0f);
}

float Animator::GetHumanScale() const
{
    // Depends on the avatar alone, so it answers before the Animator is initialized; the feet
    // heights at the end work the same way.
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetHumanScale() : 1.0f;
}

float Animator::GetPivotWeight() const
{
    return IsInitialized() ? m_AvatarDataSet.m_AvatarMemory->m_PivotWeight : 0.0f;
}

float Animator::GetFeetPivotActive() const
{
    return IsInitialized() ? m_AvatarDataSet.m_AvatarInput->m_FeetPivotActive : 0.0f;
}

void Animator::SetFeetPivotActive(float value)
{
    // The value lives in the evaluation input, which is reached only once initialized; a value set
    // earlier is dropped, not kept for later. The other setters of m_AvatarInput behave alike.
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarInput->m_FeetPivotActive = value;
}

bool Animator::GetStabilizeFeet() const
{
    // The short circuit keeps m_AvatarInput from being dereferenced before initialization.
    return IsInitialized() && m_AvatarDataSet.m_AvatarInput->m_StabilizeFeet;
}

void Animator::SetStabilizeFeet(bool value)
{
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarInput->m_StabilizeFeet = value;
}

bool Animator::GetLayersAffectMassCenter() const
{
    return IsInitialized() && m_AvatarDataSet.m_AvatarInput->m_LayersAffectMassCenter;
}

void Animator::SetLayersAffectMassCenter(bool value)
{
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarInput->m_LayersAffectMassCenter = value;
}

float Animator::GetLeftFeetBottomHeight() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetLeftFeetBottomHeight() : 0.0f;
}

float Animator::GetRightFeetBottomHeight() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetRightFeetBottomHeight() : 0.0f;
}
