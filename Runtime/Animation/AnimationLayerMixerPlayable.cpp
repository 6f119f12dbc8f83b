/*
 * Evaluates animation inputs as ordered layers, each into a node state of its own, and adds the
 * results by weight into the caller's node state. Allocation makes one node state per input,
 * connecting an input gives it a parameter record, and evaluation skips inputs that lack either. A
 * lone input takes a shorter path: the child writes straight into the output and the layer's masks
 * are applied afterwards. The first layer's result may also stay in an output that the mixer only
 * points to; that two-way link has to be cut before the mixer or its node states go away.
 */
#include "Runtime/Animation/AnimationPlayable.h"

#include <cstring>

#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Human.h"

namespace kinetra
{
namespace animation
{
namespace
{
const uint32_t kLeftHandMaskBit = 57;
const uint32_t kRightHandMaskBit = 58;

/// The record a layer is evaluated with.
AnimationPlayableEvaluationInput LayerInput(const AnimationPlayableEvaluationInput& incoming,
                                            const LayerParameters& parameters, const AnimationNodeState* firstLayer)
{
    // Works on a copy, so the caller's record is unchanged for the next layer. The additive flag
    // is replaced in every case, but an incoming body mask survives when the layer has none. The
    // layer's own mask replaces the incoming one; the two are not intersected.
    AnimationPlayableEvaluationInput layer = incoming;
    layer.m_Additive = parameters.m_Additive;
    if (parameters.m_BodyMask != nullptr)
        layer.m_BodyMask = parameters.m_BodyMask;
    // This shares the first layer's values instead of copying them: later layers see what layer 0
    // wrote in this evaluation, or its earlier contents if layer 0 was skipped.
    if (firstLayer != nullptr)
        layer.m_BaseValues = firstLayer->m_Values;
    return layer;
}

/// The body mask without the hands the avatar's human lacks.
HumanPoseMask LayerBodyMaskForHands(const HumanPoseMask& mask, const AvatarConstant* avatar)
{
    HumanPoseMask result = mask;
    const human::Human* human = avatar != nullptr ? avatar->m_Human.GetOrNull() : nullptr;
    // A missing avatar or human counts as having neither hand. With a left hand only, bit 57 keeps
    // the mask's value and bit 58 is cleared; no bit is ever switched on here.
    if (human == nullptr || !human->m_HasLeftHand)
        result.set(kLeftHandMaskBit, false);
    if (human == nullptr || !human->m_HasRightHand)
        result.set(kRightHandMaskBit, false);
    return result;
}

void DestroyLayerNodeStates(dynamic_array<AnimationNodeState*>& states, memory::Allocator& alloc)
{
    for (AnimationNodeState* state : states)
        DestroyAnimationNodeState(state, alloc);
    // Emptying the list lets the destructor run after DeallocateResources without destroying a
    // node state twice.
    states.clear_dealloc();
}
} // namespace
} // namespace animation
} // namespace kinetra

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    // The holder slot points back at this mixer, and another mixer's LeaveFirstLayerIn calls
    // through it, so it must be nulled before this object dies.
    ForgetFirstLayerInOutput();
    kinetra::animation::DestroyLayerNodeStates(m_Memory.m_NodeStates, m_Allocator);
}

void AnimationLayerMixerPlayable::DeallocateResources()
{
    using namespace kinetra;
    using namespace kinetra::animation;
    ForgetFirstLayerInOutput();
    if (m_Allocated)
        DestroyLayerNodeStates(m_Memory.m_NodeStates, m_Allocator);
    AnimationPlayable::DeallocateResources();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* playable, int port)
{
    const bool connected = AnimationPlayable::SetInputConnection(playable, port);
    if (connected)
    {
        // A zeroed record means no masks, override mode and no root motion. Existing records keep
        // their settings: with one record and three inputs, two are appended. The list never
        // shrinks here.
        LayerParameters empty;
        std::memset(&empty, 0, sizeof(empty));
        while (m_Parameters.size() < GetInputCount())
            m_Parameters.push_back(empty);
    }
    return connected;
}

void AnimationLayerMixerPlayable::AnimationPlayableAllocate(AnimationPlayableEvaluationConstant* constant)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    if (m_Allocated || constant == nullptr)
        return;
    // The node states are made again or take the defaults.
    ForgetFirstLayerInOutput();
    const uint32_t count = GetInputCount();
    // Node states are rebuilt only when the input count has changed; otherwise the old ones are
    // reused and just take the defaults below.
    if (m_Memory.m_NodeStates.size() != count)
    {
        DestroyLayerNodeStates(m_Memory.m_NodeStates, m_Allocator);
        m_Memory.m_NodeStates.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            m_Memory.m_NodeStates.push_back(CreateAnimationNodeState(
                constant->m_ValueArrayConstant, constant->m_HasRootMotion, constant->m_IsHuman,
                constant->m_WithoutSecondPose, m_Allocator));
        }
    }
    if (constant->m_DefaultValues != nullptr)
    {
        for (AnimationNodeState* state : m_Memory.m_NodeStates)
            ValueArrayCopy(constant->m_DefaultValues, state->m_Values);
    }
    m_Allocated = true;
}

void AnimationLayerMixerPlayable::ProcessAnimation(AnimationPlayableEvaluationConstant* constant,
                                                   AnimationPlayableEvaluationInput* input,
                                                   AnimationPlayableEvaluationOutput* output)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    AnimationNodeState& state = *output->m_NodeState;
    const bool rootMotion = constant->m_HasRootMotion;
    const bool human = constant->m_IsHuman;
    // Motion is needed for root motion or a human, poses for a human only, and both depend on the
    // output having the buffers.
    const bool motion = (rootMotion || human) && state.m_MotionOutput != nullptr;
    const bool poses = human && state.m_HumanPose != nullptr;
    const uint32_t count = GetInputCount();
    // (Before the output is written: it may hold the first layer's node state.)
    TakeFirstLayerFromOutput();
    AnimationNodeState* firstLayer = m_Memory.m_NodeStates.empty() ? nullptr : m_Memory.m_NodeStates[0];

    if (count == 1)
    {
        // One layer is the result, whatever its weight.
        AnimationPlayableEvaluationInput layerInput = SingleLayerInput(*input);
        if (AnimationPlayable* child = GetInput(0))
            child->ProcessAnimation(constant, &layerInput, output);
        FinishSingleLayer(constant, layerInput, output);
        return;
    }

    // The output mask runs inverted while the layers are added: set means not written yet.
    SetValueMask(state.m_ValuesMask, true);
    if (motion)
        MotionOutputClear(*state.m_MotionOutput);
    if (poses)
    {
        human::HumanPoseClear(*state.m_HumanPose);
        if (state.m_HumanPoseBase != nullptr)
            human::HumanPoseClear(*state.m_HumanPoseBase);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        AnimationPlayable* child = GetInput(i);
        const float weight = GetInputWeight(i);
        // Written as a negated comparison so that a NaN weight is skipped along with zero and
        // negative ones. The size checks cover an input connected after allocation, which has no
        // node state yet.
        if (!(weight > 0.0f) || child == nullptr || i >= m_Memory.m_NodeStates.size() || i >= m_Parameters.size())
            continue;
        const LayerParameters& parameters = m_Parameters[i];
        AnimationNodeState& layer = *m_Memory.m_NodeStates[i];
        AnimationPlayableEvaluationInput layerInput = LayerInput(*input, parameters, firstLayer);
        AnimationPlayableEvaluationOutput layerOutput;
        layerOutput.m_NodeState = &layer;
        child->ProcessAnimation(constant, &layerInput, &layerOutput);
        // The layer's mask has to be narrowed before ValueArrayAdd receives it; afterwards the
        // excluded values would already be in the output.
        if (parameters.m_ValueMask != nullptr)
            AndValueMask(layer.m_ValuesMask, parameters.m_ValueMask);
        ValueArrayAdd(constant->m_DefaultValues, layer.m_Values, layer.m_ValuesMask, weight, parameters.m_Additive,
                      state.m_Values, state.m_ValuesMask);
        const HumanPoseMask bodyMask = layerInput.m_BodyMask != nullptr ? *layerInput.m_BodyMask : human::FullBodyMask();
        // Additive layers contribute no motion at all. Root motion needs both the constant's flag
        // and the layer's own, whereas the human flag is passed on whatever the layer says.
        if (!parameters.m_Additive && motion && layer.m_MotionOutput != nullptr)
            MotionAddOverrideLayer(*state.m_MotionOutput, *layer.m_MotionOutput, weight,
                                   rootMotion && parameters.m_RootMotion, human, bodyMask);
        if (poses && layer.m_HumanPose != nullptr)
        {
            // The hand bits are dropped for poses only; the motion step above uses the body mask
            // as it came.
            const HumanPoseMask handMask = LayerBodyMaskForHands(bodyMask, constant->m_AvatarConstant);
            if (parameters.m_Additive)
                human::HumanPoseAddAdditiveLayer(*state.m_HumanPose, *layer.m_HumanPose, weight, handMask);
            else
                human::HumanPoseAddOverrideLayer(*state.m_HumanPose, *layer.m_HumanPose, weight, handMask);
            // The base pose is touched only if the root bit is in the mask, while the main pose is
            // added under any mask.
            if (state.m_HumanPoseBase != nullptr && layer.m_HumanPoseBase != nullptr &&
                handMask.test(human::kMaskRootIndex))
            {
                if (parameters.m_Additive)
                    human::HumanPoseAddAdditiveLayer(*state.m_HumanPoseBase, *layer.m_HumanPoseBase, weight, handMask);
                else
                    human::HumanPoseAddOverrideLayer(*state.m_HumanPoseBase, *layer.m_HumanPoseBase, weight, handMask);
            }
        }
    }
    // Back to the usual sense, where set means written. If every layer was skipped, the mask was
    // still all set and now ends all clear.
    InvertValueMask(state.m_ValuesMask);
}

namespace
{
const LayerParameters& SingleLayerParameters(const dynamic_array<LayerParameters>& parameters)
{
    // Static, because the function returns a reference that must outlive the call when there are
    // no records.
    static const LayerParameters kNoParameters = {};
    return parameters.empty() ? kNoParameters : parameters[0];
}
}

// Builds the lone layer's record without first copying back a result left in an output, so the
// base values are whatever node state 0 holds at that moment.
AnimationPlayableEvaluationInput AnimationLayerMixerPlayable::SingleLayerInputUnread(
    const AnimationPlayableEvaluationInput& incoming) const
{
    const kinetra::animation::AnimationNodeState* firstLayer =
        m_Memory.m_NodeStates.empty() ? nullptr : m_Memory.m_NodeStates[0];
    return kinetra::animation::LayerInput(incoming, SingleLayerParameters(m_Parameters), firstLayer);
}

void AnimationLayerMixerPlayable::FinishSingleLayer(const AnimationPlayableEvaluationConstant* constant,
                                                    const AnimationPlayableEvaluationInput& layerInput,
                                                    AnimationPlayableEvaluationOutput* output)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    AnimationNodeState& state = *output->m_NodeState;
    const bool rootMotion = constant->m_HasRootMotion;
    const bool human = constant->m_IsHuman;
    const bool poses = human && state.m_HumanPose != nullptr;
    AnimationNodeState* firstLayer = m_Memory.m_NodeStates.empty() ? nullptr : m_Memory.m_NodeStates[0];
    const LayerParameters& parameters = SingleLayerParameters(m_Parameters);
    // The child wrote into the output itself, so the layer's mask is applied to the output's mask.
    // That mask is not inverted on this path.
    if (parameters.m_ValueMask != nullptr)
        AndValueMask(state.m_ValuesMask, parameters.m_ValueMask);
    const HumanPoseMask bodyMask = layerInput.m_BodyMask != nullptr ? *layerInput.m_BodyMask : human::FullBodyMask();
    if (poses)
        human::HumanPoseClear(*state.m_HumanPose, bodyMask);
    if (firstLayer != nullptr)
        CopyAnimationNodeState(&state, firstLayer, rootMotion, human, bodyMask);
}

void AnimationLayerMixerPlayable::LeaveFirstLayerIn(const kinetra::ValueArray* values,
                                                    const kinetra::ValueArrayMask* mask,
                                                    AnimationLayerMixerPlayable** holder)
{
    // (Another Animator's output no longer stands for the node state; another mixer left in this one's is
    // forgotten: this evaluation wrote over it.)
    if (m_FirstLayerHolder != nullptr && m_FirstLayerHolder != holder)
        *m_FirstLayerHolder = nullptr;
    // A slot names one mixer at a time. The previous one must drop its pointers too, or it would
    // later copy this mixer's values as its own first layer.
    if (*holder != nullptr && *holder != this)
        (*holder)->ForgetFirstLayerInOutput();
    // Values and mask are borrowed, not copied, so they must stay alive until the link is cut.
    m_FirstLayerValues = values;
    m_FirstLayerMask = mask;
    m_FirstLayerHolder = holder;
    *holder = this;
}

void AnimationLayerMixerPlayable::CopyFirstLayerFromOutput() const
{
    using namespace kinetra;
    const ValueArray* values = m_FirstLayerValues;
    const ValueArrayMask* mask = m_FirstLayerMask;
    // Cutting the link nulls the members, hence the local copies above. It comes before the early
    // return so that the link is gone even when there is no node state to fill.
    ForgetFirstLayerInOutput();
    if (m_Memory.m_NodeStates.empty() || m_Memory.m_NodeStates[0] == nullptr)
        return;
    animation::AnimationNodeState& layer = *m_Memory.m_NodeStates[0];
    ValueArrayCopy(values, layer.m_Values);
    // The destination comes first here but last in ValueArrayCopy. The mask is flipped on the way,
    // as the one left in the output has the opposite sense.
    CopyInvertedValueMask(layer.m_ValuesMask, mask);
}

void AnimationLayerMixerPlayable::ForgetFirstLayerInOutput() const
{
    // No holder means no link, so repeated calls do nothing. Otherwise both ends are cleared
    // together, which keeps the slot and the members in agreement.
    if (m_FirstLayerHolder == nullptr)
        return;
    *m_FirstLayerHolder = nullptr;
    m_FirstLayerHolder = nullptr;
    m_FirstLayerValues = nullptr;
    m_FirstLayerMask = nullptr;
}

// The index is not checked and must be below the number of parameter records. Connecting another
// input can grow the array, so don't keep the reference across that.
LayerParameters& AnimationLayerMixerPlayable::GetParameters(unsigned int index)
{
    return m_Parameters[index];
}

const LayerParameters& AnimationLayerMixerPlayable::GetParameters(unsigned int index) const
{
    return m_Parameters[index];
}
