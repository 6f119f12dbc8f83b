// Target matching: a script asks that a body part of a humanoid (its root,
// body centre, a foot or a hand) reaches a position and rotation at a
// normalized time of the current state; every evaluation until then bends the
// frame's root motion toward it by the share of the remaining time the frame
// covers.

#include "Runtime/Animation/Animator.h"

#include <cfloat>
#include <cmath>

#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"
#include "Runtime/Animation/kinetra/StateMachine.h"

namespace
{
math::_float4 MatchQuat4(const Quaternionf& q)
{
    return math::_float4(q.x, q.y, q.z, q.w);
}

/// 1 / value, kept finite (a zero scale gives the largest float).
float MatchFiniteReciprocal(float value)
{
    if (value == 0.0f)
        return FLT_MAX;
    // The reciprocal of a denormal value overflows: 1 / 1e-39 is about 1e39, beyond FLT_MAX, and
    // is brought back to FLT_MAX with its sign kept.
    const float reciprocal = 1.0f / value;
    if (reciprocal > FLT_MAX)
        return FLT_MAX;
    if (reciprocal < -FLT_MAX)
        return -FLT_MAX;
    return reciprocal;
}

bool MatchControllerHasLayers(const AnimatorControllerPlayable* playable)
{
    if (playable == nullptr)
        return false;
    const AnimatorControllerPlayable::Memory& memory = playable->GetMemory();
    return memory.m_ControllerConstant != nullptr && memory.m_ControllerMemory != nullptr &&
           memory.m_ControllerConstant->m_LayerCount > 0;
}
}

// Starts a match on layer 0. The request is dropped without a message when a match is already
// running, a transition is under way or the Animator is not initialised, so a script may repeat
// the call each frame.
void Animator::MatchTarget(const Vector3f& position, const Quaternionf& rotation, int target,
                           const MatchTargetWeightMask& mask, float startNormalizedTime, float targetNormalizedTime)
{
    if (!ValidateTargetIndex(target) || m_MatchStartTime >= 0.0f || !IsInitialized() ||
        m_ControllerPlayable == nullptr || m_ControllerPlayable->IsInTransition(0))
        return;
    const kinetra::statemachine::StateMachineMemory* stateMemory = m_ControllerPlayable->GetStateMachineMemory(0);
    const float previous = stateMemory != nullptr ? stateMemory->m_CurrentStatePreviousTime : 0.0f;
    // State time counts whole loops before the decimal point, while the caller's times lie within
    // one loop, so the window has to be moved into the right loop. With a previous time of 2.4, a
    // window of 0.5 to 0.8 becomes 2.5 to 2.8, and 0.2 to 0.8 has already begun and becomes 2.4 to
    // 2.8. A window of 0.2 to 0.3 is over and moves to the next loop, 3.2 to 3.3.
    const float loops = std::floor(previous);
    const float fraction = previous - loops;
    float begin;
    float finish;
    if (startNormalizedTime >= fraction)
    {
        begin = loops + startNormalizedTime;
        finish = loops + targetNormalizedTime;
    }
    else if (fraction < targetNormalizedTime)
    {
        begin = loops + fraction;
        finish = loops + targetNormalizedTime;
    }
    else
    {
        begin = loops + startNormalizedTime + 1.0f;
        finish = loops + targetNormalizedTime + 1.0f;
    }
    AnimatorStateInfo info = {};
    bool loop = false;
    if (AnimatorControllerPlayable* first = FirstControllerPlayable())
        loop = first->GetAnimatorStateInfo(0, kCurrentState, info) && info.loop != 0;
    // A state that does not loop will not come round again: at time 0.9 a window of 0.2 to 0.6
    // would begin at 1.2, so the request is dropped.
    if (begin > targetNormalizedTime && !loop)
        return;
    m_MatchWeightMask = mask;
    m_MatchStartTime = begin;
    m_MatchStateID = info.nameHash;
    m_MatchPosition = position;
    const float lengthSquared =
        rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    // A quaternion of length zero has no direction to normalise and becomes the identity. Other
    // lengths are kept here and normalised in TargetMatch.
    m_MatchRotation = lengthSquared > 0.0f ? rotation : Quaternionf::identity();
    kinetra::animation::AvatarInput* input = m_AvatarDataSet.m_AvatarInput;
    input->m_TargetIndex = target;
    // The window may wrap over the end of a loop. At time 2.5 a start of 0.7 and a target of 0.3
    // give 2.7 and 2.3, and the finish moves on to 3.3.
    if (finish < begin)
        finish += 1.0f;
    input->m_TargetTime = finish;
}

// Sets the body part and time that the evaluation aims at without starting a match. TargetMatch
// reads the same two inputs, so a call during a running match redirects it.
void Animator::SetTarget(int target, float targetNormalizedTime)
{
    if (!ValidateTargetIndex(target) || !IsInitialized())
        return;
    m_AvatarDataSet.m_AvatarInput->m_TargetIndex = target;
    m_AvatarDataSet.m_AvatarInput->m_TargetTime = targetNormalizedTime;
}

Quaternionf Animator::GetTargetRotation() const
{
    if (!m_AvatarDataSet.m_IsInitialized || m_AvatarDataSet.m_AvatarInput == nullptr)
        return m_TargetRotation;
    const int32_t target = m_AvatarDataSet.m_AvatarInput->m_TargetIndex;
    if (target < 2 || target > 5)
        return m_TargetRotation;
    // Targets 2 to 5 are the feet and hands, goals 0 to 3 of the human pose. Their stored rotation
    // gets the goal's orientation offset, the same one that TargetMatch applies.
    const math::_float4 offset = math::normalize(kinetra::human::HumanGetGoalOrientationOffset(target - 2));
    const math::_float4 q = math::quatMul(MatchQuat4(m_TargetRotation), offset);
    return Quaternionf(q.x, q.y, q.z, q.w);
}

bool Animator::IsMatchingTarget() const
{
    return m_MatchStartTime >= 0.0f;
}

// Completing only raises a flag, and the next TargetMatch then applies the rest of the correction
// in one step. Otherwise the match is dropped at once, with what is left of the miss uncorrected.
void Animator::InterruptMatchTarget(bool completeMatch)
{
    if (completeMatch)
        m_CompleteMatch = true;
    else
        m_MatchStartTime = -1.0f;
}

bool Animator::IsInMatchTargetState()
{
    if (!IsInitialized() || !HasAnimatorController())
        return false;
    const kinetra::statemachine::StateMachineConstant* machine = m_ControllerPlayable->GetStateMachineConstant(0);
    if (machine == nullptr || machine->m_StateConstantCount == 0)
        return false;
    AnimatorStateInfo info = {};
    if (!m_ControllerPlayable->GetAnimatorStateInfo(0, kCurrentState, info))
        return false;
    // MatchTarget stores the name hash; a match on the full path or path hash counts as well.
    return info.fullPathHash == m_MatchStateID || info.pathHash == m_MatchStateID || info.nameHash == m_MatchStateID;
}

bool Animator::ShouldInterruptMatchTarget()
{
    if (!IsMatchingTarget())
        return false;
    return (m_ControllerPlayable != nullptr && m_ControllerPlayable->IsInTransition(0)) || !IsInMatchTargetState();
}

// Works on the root motion delta of the frame. It finds where the root will stand after the delta
// (P, R), compares the part's position and rotation in that frame (Tt, Tq) with the wanted ones,
// and adds the share f of the difference to the delta.
void Animator::TargetMatch()
{
    using namespace kinetra::animation;
    if (m_MatchStartTime >= 0.0f && m_ControllerPlayable == nullptr)
    {
        // The Animator's own controller is gone (a script bound another graph): the match ends as it stands.
        m_MatchStartTime = -1.0f;
        m_MatchStateID = -1;
        return;
    }
    // Leaving the state, or starting a transition out of it, completes the match in this
    // evaluation instead of cancelling it.
    if (m_MatchStartTime >= 0.0f && MatchControllerHasLayers(m_ControllerPlayable) &&
        (m_ControllerPlayable->IsInTransitionInternal(0) || !IsInMatchTargetState()))
        m_CompleteMatch = true;
    if (!IsInitialized() || m_MatchStartTime < 0.0f)
        return;
    AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    MotionOutput* motion = output->m_MotionOutput;
    if (motion == nullptr)
        return;
    const AvatarInput& input = *m_AvatarDataSet.m_AvatarInput;
    const math::trsX& X = m_AvatarDataSet.m_AvatarMemory->m_AvatarX;
    const float h = GetConstantHumanScale();
    const math::trsX D = MotionOutputGetDeltaTransform(*motion);

    float length = 1.0f;
    float time = 0.0f;
    if (MatchControllerHasLayers(m_ControllerPlayable))
    {
        PrepareAnimatorControllerPlayableCache();
        length = 0.0f;
        AnimatorStateInfo info = {};
        if (!m_ControllerPlayables.empty() && m_ControllerPlayables[0]->GetAnimatorStateInfo(0, kCurrentState, info))
        {
            length = info.length;
            time = info.normalizedTime;
        }
    }
    if (time < m_MatchStartTime)
        return;

    const float remaining = std::fmax(input.m_TargetTime - time, 0.0f);
    // A state of length 0 has no time left to spread the correction over: it completes at once.
    float f = 1.0f;
    // The frame's step in normalized time over the time that is left. In a state of length 2 with
    // a delta time of 0.1, at time 0.5 with target 0.75, that is 0.05 / 0.25 = 0.2. As the
    // remaining time shrinks the share grows, until the last step takes the whole rest.
    if (remaining != 0.0f && length != 0.0f)
        f = (input.m_DeltaTime / length) / remaining;
    if (!std::isfinite(f))
        f = 1.0f;

    const int32_t part = input.m_TargetIndex;
    math::_float4 Tt = motion->m_TargetX.t;
    math::_float4 Tq = motion->m_TargetX.q;
    if (!m_CompleteMatch)
    {
        f = std::fmin(std::fmax(f, 0.0f), 1.0f);
    }
    else
    {
        // The correction lands now, so the part's present pose is used in place of the one
        // predicted for the target time. For the root itself that is no offset at all.
        f = 1.0f;
        const kinetra::human::HumanPose* pose = output->m_HumanPoseOutput;
        if (part == 0)
        {
            Tt = math::_float4(0, 0, 0, 0);
            Tq = math::quatIdentity();
        }
        else if (part == 1 && pose != nullptr)
        {
            Tt = pose->m_RootX.t;
            Tq = pose->m_RootX.q;
        }
        else if (part >= 2 && part <= 5 && pose != nullptr)
        {
            Tt = pose->m_GoalArray[part - 2].m_X.t;
            Tq = pose->m_GoalArray[part - 2].m_X.q;
        }
    }
    // Brings the goal's rotation into the orientation that GetTargetRotation reports, so that it
    // can be compared with the rotation the script passed.
    if (part >= 2 && part <= 5)
        Tq = math::normalize(math::quatMul(Tq, kinetra::human::HumanGetGoalOrientationOffset(part - 2)));

    const math::_float4 hs(h, h, h, 1.0f);
    // The delta's translation is in units of the human scale, hence the factor h; the correction c
    // is divided by h again further down.
    const math::_float4 P = X.t + math::quatMulVec(X.q, D.t * hs * X.s);
    const math::_float4 R = math::normalize(math::quatMul(X.q, D.q));

    const math::_float4 target(m_MatchPosition.x, m_MatchPosition.y, m_MatchPosition.z, 0.0f);
    // The wanted position as seen from the root after the delta, with the scales taken out, so
    // that it can be subtracted from Tt component by component.
    const math::_float4 local = math::quatMulVec(math::quatConj(R), target - P) / (X.s * D.s);
    const float rh = MatchFiniteReciprocal(h);
    const math::_float4 weights(m_MatchWeightMask.m_PositionXYZWeight.x, m_MatchWeightMask.m_PositionXYZWeight.y,
                                m_MatchWeightMask.m_PositionXYZWeight.z, 0.0f);
    math::_float4 c = weights * (local - Tt) * math::_float4(f * rh, f * rh, f * rh, 0.0f) * D.s;
    c.w = 0.0f;

    math::_float4 E = math::quatMul(math::normalize(math::quatMul(math::quatConj(R), MatchQuat4(m_MatchRotation))),
                                    math::quatConj(Tq));
    // E and -E are the same rotation. The one nearer to the identity is taken, so that the blend
    // below turns the short way round.
    if (math::dot(E, math::quatIdentity()) < 0.0f)
        E = E * -1.0f;
    const float w = m_MatchWeightMask.m_RotationWeight * f;
    const math::_float4 identity = math::quatIdentity();
    // A normalised blend from no rotation to E: a weight of 0 gives the identity, a weight of 1
    // gives E.
    const math::_float4 C = math::normalize(identity + (E - identity) * w);

    math::trsX corrected = D;
    // c and C are expressed in the frame after the delta, so c is turned by D.q before it is
    // added, and C is multiplied on the right.
    corrected.t = D.t + math::quatMulVec(D.q, c);
    corrected.q = math::normalize(math::quatMul(D.q, C));
    MotionOutputSetDeltaTransform(*motion, corrected);

    // A full share means that nothing is left to correct. The match ends after the delta has been
    // written, so this last step still counts.
    if (f >= 1.0f)
    {
        m_MatchStartTime = -1.0f;
        m_MatchStateID = -1;
    }
}
