// Sampling one clip at one time through the Animator, outside its own
// evaluation: a private single-clip controller is built around the clip in the
// sampling data set, the clip is evaluated once and every bound value is
// written on the main thread. The Animator's own data sets, controller state
// and playables stay as they are.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/ControllerBindingConstant.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/Retarget.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
/// The neutral human pose at the identity root, written to the bound transforms.
void SampleNeutralHumanPose(const kinetra::animation::AvatarConstant& avatar, Animator::AvatarDataSet& avatarSet,
                            const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic, Transform& root)
{
    using namespace kinetra;
    animation::AvatarOutput* output = avatarSet.m_AvatarOutput;
    animation::AvatarWorkspace* workspace = avatarSet.m_AvatarWorkspace;
    if (output == nullptr || workspace == nullptr || output->m_HumanPoseOutput == nullptr ||
        workspace->m_BodySkeletonPose == nullptr)
        return;
    const human::HumanPose neutral;
    math::trsX identity;
    identity.t = math::_float4(0.0f, 0.0f, 0.0f, 0.0f);
    identity.q = math::_float4(0.0f, 0.0f, 0.0f, 1.0f);
    identity.s = math::_float4(1.0f, 1.0f, 1.0f, 1.0f);
    human::RetargetTo(avatar.m_Human.Get(), &neutral, nullptr, identity, output->m_HumanPoseOutput,
                      workspace->m_BodySkeletonPose, workspace->m_BodySkeletonPoseWork);
    animation::EvaluateAvatarEnd(&avatar, avatarSet.m_AvatarInput, output, avatarSet.m_AvatarMemory, workspace);
    if (avatarSet.m_AvatarBindingConstant != nullptr && output->m_SkeletonPoseOutput != nullptr)
        OrvelEngine::Animation::SetHumanTransformPropertyValues(*avatarSet.m_AvatarBindingConstant,
                                                                *output->m_SkeletonPoseOutput, true);
    OrvelEngine::Animation::SetTransformPropertyApplyMainThread(root, generic, avatarSet.m_AvatarBindingConstant);
}
} // namespace

bool Animator::Sample(AnimationClip& clip, float time)
{
    using namespace kinetra;
    if (clip.IsLegacy())
        return false;
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (controller == nullptr)
        return false;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    if (transform == nullptr)
        return false;

    m_SampleDataSet.Reset();
    AvatarDataSet& avatarSet = m_SampleDataSet.m_AvatarDataSet;
    BindingsDataSet& bindingsSet = m_SampleDataSet.m_BindingsDataSet;
    Avatar* avatar = m_Avatar.GetInstanceID() != 0 ? static_cast<Avatar*>(m_Avatar) : nullptr;
    animation::AvatarConstant* avatarConstant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    SetupAvatarDataSet(avatarConstant, avatarSet, true);

    dynamic_array<AnimationClip*> clips(kMemDynamicArray);
    clips.push_back(&clip);

    const animation::ControllerConstant* source = controller->GetAsset();
    memory::Allocator& allocator = avatarSet.m_Allocator;
    m_SampleDataSet.m_ControllerConstant = RuntimeAnimatorController::BuildCustomController(clip, source, allocator);
    if (m_SampleDataSet.m_ControllerConstant == nullptr)
        return false;
    m_SampleDataSet.m_ControllerMemory = animation::CreateControllerMemory(m_SampleDataSet.m_ControllerConstant, allocator);
    m_SampleDataSet.m_AnimationSetBindings =
        OrvelEngine::Animation::CreateAnimationSetBindings(m_SampleDataSet.m_ControllerConstant, clips, allocator);
    if (m_SampleDataSet.m_AnimationSetBindings == nullptr)
        return false;
    SetupBindingsDataSet(m_SampleDataSet.m_ControllerConstant, m_SampleDataSet.m_AnimationSetBindings, bindingsSet,
                         avatarSet);

    const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic = bindingsSet.m_GenericBindingConstant;
    const animation::AvatarConstant* constant = avatarSet.m_AvatarConstant;
    const bool human = constant != nullptr && constant->isHuman();
    animation::ClipMuscleConstant* muscle = clip.GetRuntimeAsset();
    if (muscle == nullptr)
    {
        if (human)
            SampleNeutralHumanPose(*constant, avatarSet, generic, *transform);
        return false;
    }

    animation::AvatarOutput* output = avatarSet.m_AvatarOutput;
    animation::AnimationSetMemory* setMemory = bindingsSet.m_AnimationSetMemory;
    const animation::AnimationSet* set = m_SampleDataSet.m_AnimationSetBindings->animationSet;
    if (generic == nullptr || generic->controllerBindingConstant == nullptr || output == nullptr ||
        output->m_Values == nullptr || output->m_ValuesMask == nullptr || setMemory == nullptr ||
        setMemory->m_ClipCount == 0 || setMemory->m_ClipOutput == nullptr || set == nullptr || set->m_ClipCount == 0 ||
        muscle->m_Clip.IsNull())
        return false;
    const animation::ControllerBindingConstant& binding = *generic->controllerBindingConstant;

    // The clip's curves at the time.
    const animation::ClipInput input = {time};
    animation::EvaluateClip(muscle->m_Clip.Get(), &input, setMemory->m_ClipMemory[0], setMemory->m_ClipOutput);

    // Its values, every unbound one at its default.
    SetValueMask(output->m_ValuesMask, false);
    animation::ValuesFromClip(*binding.m_DefaultValues, *muscle, *setMemory->m_ClipOutput,
                              set->m_ClipConstant[0].m_Bindings, set->m_IntegerRemapStride, *output->m_Values,
                              *output->m_ValuesMask, false);

    // A humanoid's muscles as a human pose, retargeted onto its skeleton.
    if (human && output->m_HumanPoseBaseOutput != nullptr && output->m_HumanPoseOutput != nullptr)
    {
        animation::GetHumanPose(*muscle, setMemory->m_ClipOutput->m_Values, *output->m_HumanPoseBaseOutput);
        human::HumanPoseCopy(*output->m_HumanPoseOutput, *output->m_HumanPoseBaseOutput, false);
        animation::EvaluateAvatarRetarget(constant, avatarSet.m_AvatarInput, output, avatarSet.m_AvatarMemory,
                                          avatarSet.m_AvatarWorkspace, true);
        animation::EvaluateAvatarEnd(constant, avatarSet.m_AvatarInput, output, avatarSet.m_AvatarMemory,
                                     avatarSet.m_AvatarWorkspace);
    }

    // The sampled values also reach the single-clip controller's parameters.
    ValueArray* controllerValues = m_SampleDataSet.m_ControllerMemory != nullptr
                                       ? m_SampleDataSet.m_ControllerMemory->m_Values.GetOrNull()
                                       : nullptr;
    if (controllerValues != nullptr && set->m_ParameterBindingIndex != nullptr)
        ValueArrayCopy(binding.m_ValuesConstant, output->m_Values,
                       m_SampleDataSet.m_ControllerConstant->m_Values.GetOrNull(), controllerValues,
                       set->m_ParameterBindingIndex);

    OrvelEngine::Animation::SetGenericFloatPropertyValues(*generic, *output->m_Values);
    OrvelEngine::Animation::SetGenericPPtrPropertyValues(*generic, *output->m_Values);
    if (human && avatarSet.m_AvatarBindingConstant != nullptr && output->m_SkeletonPoseOutput != nullptr)
        OrvelEngine::Animation::SetHumanTransformPropertyValues(*avatarSet.m_AvatarBindingConstant,
                                                                *output->m_SkeletonPoseOutput, true);
    OrvelEngine::Animation::SetGenericTransformPropertyValues(*generic, *output->m_Values, nullptr);
    OrvelEngine::Animation::SetTransformPropertyApplyMainThread(*transform, generic, avatarSet.m_AvatarBindingConstant);
    return true;
}
