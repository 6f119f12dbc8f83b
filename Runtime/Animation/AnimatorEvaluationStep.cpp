// The evaluation step of one Animator (ProcessAnimationsStep, on a worker thread or the calling thread): its graph
// evaluated between the evaluation's begin and end into the avatar output, then the avatar step and the root
// motion values. Most Animators play a chain of playables that each pass the evaluation on to one input (a
// controller playable, a one-layer mixer, a mixer with one input at weight 1) down to a clip playable; the step
// keeps that chain as an evaluation plan and replays it, instead of walking the graph's nodes every frame.

#include "Runtime/Animation/Animator.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Director/Playable.h"

namespace
{
bool gAnimatorKeepEvaluationPlans = true;

/// What a playable of an evaluation plan does.
enum AnimatorPlanStep : uint8_t
{
    /// A controller playable: its one input, then the animated parameters.
    kPlanController,
    /// A layer mixer of one layer: the layer with its parameters, then the layer's mask and node state.
    kPlanSingleLayer,
    /// A mixer whose one weighted input has weight 1: that input, as it is.
    kPlanPassOn,
    /// A clip playable: the last step.
    kPlanClip
};

/// The one filled input of a playable, or null when it has none or several.
AnimationPlayable* AnimatorPlanOnlyInput(const AnimationPlayable& playable)
{
    AnimationPlayable* only = nullptr;
    for (uint32_t i = 0; i < playable.GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = playable.GetInput(i))
        {
            if (only != nullptr)
                return nullptr;
            only = input;
        }
    }
    return only;
}

/// The input a mixer evaluates alone, as its evaluation decides it: the only input of weight above 0, when
/// that weight is exactly 1. Null when the mixer blends or writes nothing.
AnimationPlayable* AnimatorPlanMixerPassesOn(const AnimationPlayable& mixer)
{
    AnimationPlayable* active = nullptr;
    float weight = 0.0f;
    for (uint32_t i = 0; i < mixer.GetInputCount(); ++i)
    {
        AnimationPlayable* input = mixer.GetInput(i);
        if (input == nullptr || !(mixer.GetInputWeight(i) > 0.0f))
            continue;
        if (active != nullptr)
            return nullptr;
        active = input;
        weight = mixer.GetInputWeight(i);
    }
    return weight == 1.0f ? active : nullptr;
}

/// Evaluates the plan from step on: what ProcessAnimation of the step's playable does when the graph below it
/// is the rest of the plan.
void AnimatorReplayPlan(AnimationPlayable* const* playables, const uint8_t* kinds, uint32_t step,
                        AnimationPlayableEvaluationConstant* constant, AnimationPlayableEvaluationInput* input,
                        AnimationPlayableEvaluationOutput* output)
{
    switch (kinds[step])
    {
    case kPlanController:
        AnimatorReplayPlan(playables, kinds, step + 1, constant, input, output);
        static_cast<AnimatorControllerPlayable*>(playables[step])->WriteParameterValues(constant, output);
        break;
    case kPlanSingleLayer:
    {
        AnimationLayerMixerPlayable& mixer = *static_cast<AnimationLayerMixerPlayable*>(playables[step]);
        AnimationPlayableEvaluationInput layerInput = mixer.SingleLayerInput(*input);
        AnimatorReplayPlan(playables, kinds, step + 1, constant, &layerInput, output);
        mixer.FinishSingleLayer(constant, layerInput, output);
        break;
    }
    case kPlanPassOn:
        AnimatorReplayPlan(playables, kinds, step + 1, constant, input, output);
        break;
    default:
        static_cast<AnimationClipPlayable*>(playables[step])->AnimationClipPlayable::ProcessAnimation(constant, input,
                                                                                                      output);
        break;
    }
}

/// Whether a mask has an entry for each of the values (a clip playable writes the values' entries).
bool AnimatorMaskMatchesValues(const kinetra::ValueArray* values, const kinetra::ValueArrayMask* mask)
{
    return values != nullptr && mask != nullptr && values->m_IntCount == mask->m_IntCount &&
           values->m_FloatCount == mask->m_FloatCount && values->m_PositionCount == mask->m_PositionCount &&
           values->m_QuaternionCount == mask->m_QuaternionCount && values->m_ScaleCount == mask->m_ScaleCount;
}
}

// The plan's single layer when its finish need not copy the output into the layer's node state: the output
// holds that copy once the evaluation has ended. The finish of a layer without a value mask, of a rig without
// root motion nor a human, ANDs no mask, clears no pose and copies no motion: it is the copy of the values and
// the mask alone. The clip at the end of the plan writes defaults and has its clip, so it writes every value
// (the defaults where it binds none, with their mask entries clear) and every mask entry but the bools
// (cleared before the plan); the controller's step after the finish only reads the output; the evaluation's
// end copies the defaults into the values whose entries are clear (the same bits as they hold) and turns every
// mask entry over. Nothing later in the pass writes the values or the mask of a rig without root motion nor a
// human. So, until the output is next written (the next evaluation's start, a rebind, the Animator's
// clean-up), its values are the copy's and its mask is the copy's turned over. The layer's node state and the
// output have the same counts, so the copy takes every entry. The clip reads no base values, so the layer's
// node state is not read in this evaluation either.
// What the layer's node state is like (its counts, a motion output) is looked at once per set-up epoch and
// plan: the output's arrays are made again only in a set-up of the Animator, and a node state is made (when
// its mixer is allocated) from the values of the evaluation constant it is allocated with, which change only
// in a set-up of some Animator; any set-up moves the epoch. A node state made again from the same values has
// the same counts; one freed and not made again is neither read nor written by the finish.
AnimationLayerMixerPlayable* Animator::LayerKeptInOutput(const kinetra::animation::AnimationNodeState& output)
{
    const AnimationPlayableEvaluationConstant& constant = m_EvaluationConstant;
    if (constant.m_HasRootMotion || constant.m_IsHuman || constant.m_DefaultValues == nullptr)
        return nullptr;
    const AnimationClipPlayable& clip =
        *static_cast<const AnimationClipPlayable*>(m_EvaluationPlan[m_EvaluationPlanSteps - 1]);
    if (!clip.m_WriteDefaultValues || clip.m_Memory.m_ClipConstant == nullptr ||
        clip.m_Memory.m_ClipMemory == nullptr || clip.m_Memory.m_ClipBindings == nullptr)
        return nullptr;
    AnimationLayerMixerPlayable* mixer = static_cast<AnimationLayerMixerPlayable*>(m_EvaluationPlan[m_EvaluationPlanLayerStep]);
    if (!mixer->m_Parameters.empty() &&
        (mixer->m_Parameters[0].m_ValueMask != nullptr || mixer->m_Parameters[0].m_Additive))
        return nullptr;
    const uint32_t epoch = GetSetUpEpoch();
    if (epoch != m_KeptLayerCheckedEpoch || m_EvaluationPlanBuilds != m_KeptLayerCheckedBuild)
    {
        const kinetra::animation::AnimationNodeState* layer =
            mixer->m_Memory.m_NodeStates.empty() ? nullptr : mixer->m_Memory.m_NodeStates[0];
        m_KeptLayerFits = layer != nullptr && layer->m_Values != nullptr && layer->m_ValuesMask != nullptr &&
                          (layer->m_MotionOutput == nullptr || output.m_MotionOutput == nullptr) &&
                          kinetra::SameValueCounts(*layer->m_Values, *output.m_Values) &&
                          kinetra::SameValueCounts(*layer->m_ValuesMask, *output.m_ValuesMask);
        m_KeptLayerCheckedEpoch = epoch;
        m_KeptLayerCheckedBuild = m_EvaluationPlanBuilds;
    }
    return m_KeptLayerFits ? mixer : nullptr;
}

void Animator::SetKeepEvaluationPlans(bool keep)
{
    gAnimatorKeepEvaluationPlans = keep;
}

bool Animator::EvaluationPlanInputsEdited()
{
    // No edit anywhere since the last look: none of the plan's playables either.
    const uint32_t anywhere = Playable::GetInputEditCount();
    if (anywhere == m_EvaluationPlanAnyEdits)
        return false;
    // (Read only while the epoch stays: no playable noted was destroyed.)
    for (uint32_t i = 0; i < m_EvaluationPlanRead; ++i)
    {
        if (m_EvaluationPlan[i]->GetOwnInputEditCount() != m_EvaluationPlanInputEdits[i])
            return true;
    }
    m_EvaluationPlanAnyEdits = anywhere;
    return false;
}

void Animator::BuildEvaluationPlan(AnimationPlayable* root)
{
    m_EvaluationPlanRoot = root;
    m_EvaluationPlanEpoch = AnimationPlayable::GetPreProcessEpoch();
    m_EvaluationPlanAnyEdits = Playable::GetInputEditCount();
    m_EvaluationPlanSteps = 0;
    m_EvaluationPlanRead = 0;
    m_EvaluationPlanLayerStep = kNoPlanLayerStep;
    ++m_EvaluationPlanBuilds;
    // Only the classes whose evaluation the steps repeat: a subclass may evaluate otherwise. Every playable
    // looked at is noted with its input edit count, the one that ends the chain too (a mixer that blends
    // now may pass its input on after an edit).
    AnimationPlayable* playable = root;
    for (int step = 0; step < kEvaluationPlanMaxSteps && playable != nullptr; ++step)
    {
        m_EvaluationPlan[step] = playable;
        m_EvaluationPlanInputEdits[step] = playable->GetOwnInputEditCount();
        m_EvaluationPlanRead = (uint8_t)(step + 1);
        const std::type_info& type = typeid(*playable);
        AnimationPlayable* next = nullptr;
        uint8_t kind;
        if (type == typeid(AnimationClipPlayable))
        {
            m_EvaluationPlanKinds[step] = kPlanClip;
            m_EvaluationPlanSteps = (uint8_t)(step + 1);
            // A single layer under at most a controller playable, over mixers that pass on to the clip.
            int layer = -1;
            bool chain = true;
            for (int i = 0; i < step && chain; ++i)
            {
                const uint8_t kind = m_EvaluationPlanKinds[i];
                if (kind == kPlanSingleLayer)
                    chain = layer == -1 && (i == 0 || (i == 1 && m_EvaluationPlanKinds[0] == kPlanController));
                else if (kind == kPlanController)
                    chain = i == 0;
                else
                    chain = kind == kPlanPassOn && layer != -1;
                if (kind == kPlanSingleLayer)
                    layer = i;
            }
            if (chain && layer != -1)
                m_EvaluationPlanLayerStep = (uint8_t)layer;
            return;
        }
        if (type == typeid(AnimatorControllerPlayable))
        {
            kind = kPlanController;
            next = AnimatorPlanOnlyInput(*playable);
        }
        else if (type == typeid(AnimationLayerMixerPlayable))
        {
            kind = kPlanSingleLayer;
            next = playable->GetInputCount() == 1 ? playable->GetInput(0) : nullptr;
        }
        else if (type == typeid(AnimationMixerPlayable))
        {
            kind = kPlanPassOn;
            next = AnimatorPlanMixerPassesOn(*playable);
        }
        else
        {
            return;
        }
        m_EvaluationPlanKinds[step] = kind;
        playable = next;
    }
}

bool Animator::IsRootMotionEvaluated() const
{
    const kinetra::animation::AvatarConstant* avatar = m_AvatarDataSet.m_AvatarConstant;
    const OrvelEngine::Animation::AnimationSetBindings* set = m_BindingsDataSet.m_AnimationSetBindings;
    return (avatar != nullptr && (avatar->isHuman() || avatar->m_RootMotionBoneIndex != -1)) ||
           (set != nullptr && set->animationSet != nullptr && set->animationSet->m_HasMotionCurves);
}

void Animator::ProcessAnimationsStep()
{
    using namespace kinetra::animation;
    AvatarInput* input = m_AvatarDataSet.m_AvatarInput;
    AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    ControllerWorkspace* controllerWorkspace = GetControllerWorkspace();
    input->m_IKOnFeet = controllerWorkspace != nullptr && controllerWorkspace->m_IKOnFeet;

    AnimationPlayable* playable = m_ControllerPlayable != nullptr ? static_cast<AnimationPlayable*>(m_ControllerPlayable)
                                                                  : m_BoundPlayable;
    if (playable != nullptr)
    {
        const HumanPoseMask bodyMask = kinetra::human::FullBodyMask();
        AnimationPlayableEvaluationInput evaluationInput;
        evaluationInput.m_AvatarInput = input;
        evaluationInput.m_Additive = false;
        evaluationInput.m_BodyMask = &bodyMask;
        AnimationNodeState state;
        state.m_Values = output->m_Values;
        state.m_ValuesMask = output->m_ValuesMask;
        state.m_MotionOutput = output->m_MotionOutput;
        state.m_HumanPose = output->m_HumanPoseOutput;
        state.m_HumanPoseBase = input->m_LayersAffectMassCenter ? nullptr : output->m_HumanPoseBaseOutput;
        AnimationPlayableEvaluationOutput evaluationOutput;
        evaluationOutput.m_NodeState = &state;
        const uint32_t epoch = AnimationPlayable::GetPreProcessEpoch();
        if (playable != m_PreProcessedPlayable || epoch != m_PreProcessedEpoch)
        {
            playable->PreProcessAnimation(&m_EvaluationConstant, nullptr);
            m_PreProcessedPlayable = playable;
            m_PreProcessedEpoch = epoch;
        }
        if (!gAnimatorKeepEvaluationPlans)
        {
            m_EvaluationPlanRoot = nullptr;
            m_EvaluationPlanSteps = 0;
        }
        else if (playable != m_EvaluationPlanRoot || AnimationPlayable::GetPreProcessEpoch() != m_EvaluationPlanEpoch ||
                 EvaluationPlanInputsEdited())
        {
            BuildEvaluationPlan(playable);
        }
        const bool planMask = m_EvaluationPlanSteps != 0 && AnimatorMaskMatchesValues(state.m_Values, state.m_ValuesMask);
        // A layer's node state left in the output is copied out before the output is written, unless this
        // evaluation leaves the same layer's there again (without reading it).
        AnimationLayerMixerPlayable* keptLayer = nullptr;
        if (planMask && m_EvaluationPlanLayerStep != kNoPlanLayerStep)
            keptLayer = LayerKeptInOutput(state);
        if (m_LayerInOutput != nullptr && m_LayerInOutput != keptLayer)
            m_LayerInOutput->TakeFirstLayerFromOutput();
        // A plan ends in a clip playable, which writes every entry of the output's mask but the bools (with
        // its clip or without): only the bools are cleared before it.
        if (planMask)
        {
            kinetra::ValueArrayMask& mask = *state.m_ValuesMask;
            if (mask.m_BoolCount != 0)
                std::fill(mask.m_BoolValues.Get(), mask.m_BoolValues.Get() + mask.m_BoolCount, false);
            AnimationNodeStateClearMotion(m_EvaluationConstant, state);
        }
        else
        {
            AnimationPlayableEvaluateBegin(&m_EvaluationConstant, &evaluationInput, &evaluationOutput);
        }
        if (keptLayer != nullptr)
        {
            // The plan's chain through the kept layer: a controller playable or none, the layer, mixers that
            // pass on, the clip. The clip writes defaults: it reads no base values (the layer's node state,
            // which the output may hold still, is not copied out), and the layer's finish has nothing to do
            // but the copy, which the output holds once the evaluation has ended.
            AnimationPlayableEvaluationInput layerInput = keptLayer->SingleLayerInputUnread(evaluationInput);
            AnimatorReplayPlan(m_EvaluationPlan, m_EvaluationPlanKinds, m_EvaluationPlanLayerStep + 1u,
                               &m_EvaluationConstant, &layerInput, &evaluationOutput);
            keptLayer->FinishSingleLayerInOutput(state.m_Values, state.m_ValuesMask, &m_LayerInOutput);
            if (m_EvaluationPlanLayerStep != 0)
                static_cast<AnimatorControllerPlayable*>(m_EvaluationPlan[0])
                    ->WriteParameterValues(&m_EvaluationConstant, &evaluationOutput);
        }
        else if (m_EvaluationPlanSteps != 0)
            AnimatorReplayPlan(m_EvaluationPlan, m_EvaluationPlanKinds, 0, &m_EvaluationConstant, &evaluationInput,
                               &evaluationOutput);
        else
            playable->ProcessAnimation(&m_EvaluationConstant, &evaluationInput, &evaluationOutput);
        // With the kept layer's plan the end only turns the mask over: its clip wrote the defaults (from the
        // same array) into every value whose entry is clear, which the end's masked copy would write again,
        // and a rig without root motion nor a human has no motion to finish.
        if (keptLayer != nullptr)
            kinetra::InvertValueMask(state.m_ValuesMask);
        else
            AnimationPlayableEvaluateEnd(&m_EvaluationConstant, &evaluationInput, &evaluationOutput);
    }
    const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    EvaluateAvatarDX(generic->controllerBindingConstant, input, m_AvatarDataSet.m_AvatarMemory,
                     m_AvatarDataSet.m_AvatarWorkspace, output);
    ComputeRootMotionValues();
    if (IsRootMotionEvaluated() && output->m_MotionOutput != nullptr)
    {
        EvaluateAvatarX(m_AvatarDataSet.m_AvatarConstant, input, output, m_AvatarDataSet.m_AvatarMemory,
                        m_AvatarDataSet.m_AvatarWorkspace);
        ComputeHumanTargets();
    }
}
