// The Animator's root motion: the world-space values of an evaluation's
// motion output, the avatar root the motion moves, and the main-thread step
// that hands the motion to a script ("OnAnimatorMove"), to the state
// behaviours ("OnStateMove"), to a physics body ("OnAnimatorMoveBuiltin") or
// to the transform.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/RootMotion/RootMotionData.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"

namespace
{
Vector3f RootMotionVector(const math::_float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

math::_float4 RootMotionRotate(const math::_float4& q, const math::_float4& v)
{
    return math::quatMulVec(q, v);
}
}

float Animator::GetConstantHumanScale() const
{
    const kinetra::animation::AvatarConstant* avatar = m_AvatarDataSet.m_AvatarConstant;
    // A scale of 1 leaves lengths unchanged, so callers can multiply by it without a separate case
    // for generic avatars.
    return avatar != nullptr && avatar->isHuman() ? avatar->m_Human->m_Scale : 1.0f;
}

void Animator::ComputeRootMotionValues()
{
    using namespace kinetra::animation;
    // Reset before the checks, so an evaluation without root motion reports no movement instead of
    // the last one's.
    m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_DeltaRotation = Quaternionf::identity();
    MotionOutput* motion = m_AvatarDataSet.m_AvatarOutput != nullptr ? m_AvatarDataSet.m_AvatarOutput->m_MotionOutput
                                                                      : nullptr;
    if (motion == nullptr || !IsRootMotionEvaluated())
        return;
    const bool human = IsHuman();
    const float scale = human ? GetConstantHumanScale() : 1.0f;
    if (human)
    {
        // Scales the target inside the motion output itself, before TargetMatch runs. It must
        // happen once per evaluation: at scale 1.1, a second pass over the same output would give
        // 1.21.
        motion->m_TargetX.t = motion->m_TargetX.t * math::_float4(scale, scale, scale, 1.0f);
        TargetMatch();
        m_CompleteMatch = false;
    }
    const math::trsX& root = m_AvatarDataSet.m_AvatarMemory->m_AvatarX;
    const math::_float4 q = IsInitialized() ? math::normalize(root.q) : math::_float4(0, 0, 0, 1);
    const math::_float4 h(scale, scale, scale, 1.0f);
    // Human scale and root scale are applied along the avatar's axes, then the result is turned
    // into world space. A delta of 0.1 along z with human scale 1.2 and root scale 2 becomes 0.24;
    // under a root turned 90 degrees about y it points along x.
    m_DeltaPosition = RootMotionVector(RootMotionRotate(q, MotionOutputGetDeltaPosition(*motion) * h * root.s));
    const math::_float4 delta = math::normalize(MotionOutputGetDeltaRotation(*motion));
    m_DeltaRotation = Quaternionf(delta.x, delta.y, delta.z, delta.w);
    m_Velocity = RootMotionVector(RootMotionRotate(q, motion->m_Velocity * h * root.s));
    // Turned like the velocity but not scaled, since a rate of rotation does not depend on size.
    m_AngularVelocity = RootMotionVector(RootMotionRotate(q, motion->m_AngularVelocity));
}

void Animator::ComputeHumanTargets()
{
    const kinetra::animation::MotionOutput* motion =
        m_AvatarDataSet.m_AvatarOutput != nullptr ? m_AvatarDataSet.m_AvatarOutput->m_MotionOutput : nullptr;
    if (motion == nullptr || !IsHuman())
        return;
    const float scale = GetConstantHumanScale();
    const kinetra::animation::AvatarMemory& memory = *m_AvatarDataSet.m_AvatarMemory;
    const math::trsX& root = memory.m_AvatarX;
    // Only the root scale is applied here because ComputeRootMotionValues has already put the
    // human scale into m_TargetX.t; it therefore has to run first. The pivot below comes from the
    // avatar memory and still needs both scales.
    m_TargetPosition = RootMotionVector(root.t + RootMotionRotate(root.q, motion->m_TargetX.t * root.s));
    const math::_float4 target = math::normalize(math::quatMul(root.q, motion->m_TargetX.q));
    m_TargetRotation = Quaternionf(target.x, target.y, target.z, target.w);
    m_PivotPosition = RootMotionVector(
        root.t + RootMotionRotate(root.q, memory.m_Pivot * math::_float4(scale, scale, scale, 1.0f) * root.s));
}

// The avatar root.

Vector3f Animator::GetAvatarPosition() const
{
    if (!IsInitialized())
        return Vector3f(0.0f, 0.0f, 0.0f);
    return RootMotionVector(m_AvatarDataSet.m_AvatarMemory->m_AvatarX.t);
}

Quaternionf Animator::GetAvatarRotation() const
{
    if (!IsInitialized())
        return Quaternionf::identity();
    // Normalised on reading, because SetAvatarRotation stores the quaternion as given.
    const math::_float4 q = math::normalize(m_AvatarDataSet.m_AvatarMemory->m_AvatarX.q);
    return Quaternionf(q.x, q.y, q.z, q.w);
}

void Animator::SetAvatarPosition(const Vector3f& position)
{
    // Before initialisation there is no root to hold the value, so the call has no effect and the
    // position is not kept for later.
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarMemory->m_AvatarX.t = math::_float4(position.x, position.y, position.z, 0.0f);
}

void Animator::SetAvatarRotation(const Quaternionf& rotation)
{
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarMemory->m_AvatarX.q = math::_float4(rotation.x, rotation.y, rotation.z, rotation.w);
}

void Animator::SetAvatarScale(const Vector3f& scale)
{
    if (IsInitialized())
        m_AvatarDataSet.m_AvatarMemory->m_AvatarX.s = math::_float4(scale.x, scale.y, scale.z, 1.0f);
}

float Animator::GetGravityWeight() const
{
    if (!IsInitialized() || m_AvatarDataSet.m_AvatarOutput->m_MotionOutput == nullptr)
        return 0.0f;
    return m_AvatarDataSet.m_AvatarOutput->m_MotionOutput->m_GravityWeight;
}

bool Animator::SupportsOnAnimatorMove()
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && (gameObject->GetSupportedMessages() & Orvel::kSupportsAnimatorMove) != 0;
}

// Applying the motion.

void Animator::ApplyRootTransformCurves(Transform& transform)
{
    const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    if (generic == nullptr || !OrvelEngine::Animation::HasGenericRootTransformPropertyValues(*generic, m_ApplyRootMotion))
        return;
    if (m_AvatarDataSet.m_AvatarOutput == nullptr || m_AvatarDataSet.m_AvatarOutput->m_Values == nullptr)
        return;
    OrvelEngine::Animation::SetGenericRootTransformPropertyValues(*generic, *m_AvatarDataSet.m_AvatarOutput->m_Values,
                                                                  transform, m_ApplyRootMotion);
}

void Animator::ApplyOnAnimatorMove()
{
    // ApplyBuiltinRootMotion works only while this flag is set. The function has no early return,
    // so the flag is cleared at its end on each path; a return added in between would leave it
    // set.
    m_PassFlags |= kPassInMove;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    // (An Animator without a recording never plays back.)
    if (m_RecorderMode == kRecorderOffline || !IsPlayingBack())
    {
        bool taken = false;
        if (gameObject != nullptr && SupportsOnAnimatorMove())
        {
            MessageData data;
            gameObject->SendMessageAny(kAnimatorMove, data);
            // Sending the message is enough to count as taken, whatever the receiver does with the
            // motion. A script that ignores it therefore leaves the object where it is.
            taken = true;
        }
        // (FireBehaviours calls nothing without a controller playable holding behaviours.)
        if (m_BoundPlayable != nullptr && AnimatorControllerPlayable::GetPlayablesWithBehaviours() != 0)
        {
            // Immediate destruction is held off while the behaviours run. The earlier setting is
            // restored instead of false, so an outer caller that had already disabled it keeps its
            // protection.
            const bool previous = GetDisableImmediateDestruction();
            SetDisableImmediateDestruction(true);
            // Behaviours are called even when a script has taken the motion; either one is enough
            // to suppress the built-in move and the root curves.
            if (FireBehaviours(kinetra::statemachine::kOnStateMove))
                taken = true;
            SetDisableImmediateDestruction(previous);
        }
        if (!taken && transform != nullptr)
        {
            if (m_ApplyRootMotion)
                ApplyBuiltinRootMotion();
            ApplyRootTransformCurves(*transform);
        }
        // The avatar root follows where the object really ended up. If the evaluation moved the
        // root to x = 3 but a script left the transform at x = 2.5, the root becomes 2.5 and the
        // difference does not build up. Scale is not read back.
        if (transform != nullptr && IsInitialized())
        {
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            math::trsX& root = m_AvatarDataSet.m_AvatarMemory->m_AvatarX;
            root.t = math::_float4(position.x, position.y, position.z, 0.0f);
            root.q = math::_float4(rotation.x, rotation.y, rotation.z, rotation.w);
        }
    }
    else if (transform != nullptr)
    {
        // Playback sends no messages and calls no behaviours: the transform takes the root held in
        // the avatar memory, and nothing is read back into that memory.
        if (m_ApplyRootMotion)
            transform->SetPositionAndRotationSafe(GetAvatarPosition(), GetAvatarRotation());
        ApplyRootTransformCurves(*transform);
    }
    m_PassFlags &= (uint8_t)~kPassInMove;
}

void Animator::ApplyBuiltinRootMotion()
{
    if (IsPlayingBack() || (m_PassFlags & kPassInMove) == 0)
        return;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    RootMotionData motion;
    motion.deltaPosition = m_DeltaPosition;
    motion.targetRotation = GetAvatarRotation();
    motion.gravityWeight = GetGravityWeight();
    motion.didApply = false;
    MessageData data;
    // The message carries a pointer to this local, which receivers answer through didApply. It is
    // valid only during the send and must not be kept.
    data.SetData(&motion, kAnimatorMoveBuiltin.parameterClassID);
    gameObject->SendMessageAny(kAnimatorMoveBuiltin, data);
    if (motion.didApply)
        return;
    Transform* transform = gameObject->QueryComponentTransform();
    if (transform == nullptr)
        return;
    const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    // With a rect transform and exactly zero velocities the write is skipped, so an animation
    // without root motion does not overwrite the object's own placement.
    if (generic != nullptr && generic->hasRectTransform && m_Velocity == zero && m_AngularVelocity == zero)
        return;
    // Writes the absolute avatar root instead of adding m_DeltaPosition, which is only passed
    // along in the message. The rotation is taken from the message data, so a change made there by
    // a receiver counts even if didApply stayed false.
    transform->SetPositionAndRotationSafe(GetAvatarPosition(), motion.targetRotation);
}
