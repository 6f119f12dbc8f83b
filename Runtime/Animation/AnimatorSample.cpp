// Sampling one clip at one time through the Animator, outside its own
// evaluation: a private single-clip controller is built around the clip in the
// sampling data set, the clip is evaluated once and every bound value is
// written on the main thread. The Animator's own data sets, controller state
// and playables stay as they are.

#include "Runtime/Animation/Animator.h"

#include <algorithm>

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

/// The class of script components: curves bound to them follow the script instance, which the
/// hierarchy's signature does not see.
const int kSampledScriptClassID = 114;

/// FNV-1a of a game object's name, folded to 32 bits.
uint32_t SampledNameSign(const char* name)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char* c = name; c != nullptr && *c != '\0'; ++c)
        hash = (hash ^ (uint8_t)*c) * 1099511628211ull;
    return (uint32_t)(hash ^ (hash >> 32));
}

/// Appends, depth first from transform, what binding a clip to the hierarchy reads: each transform and
/// its game object (instance IDs, never reused), the game object's name, the number of children (which
/// with the order fixes every parent) and each component's instance ID. Two equal signatures bind every
/// path to the same objects.
void SignSampledHierarchy(const Transform& transform, dynamic_array<uint32_t>& sign)
{
    const Orvel::GameObject* gameObject = transform.GetGameObjectPtr();
    sign.push_back((uint32_t)transform.GetInstanceID());
    sign.push_back(gameObject != nullptr ? (uint32_t)gameObject->GetInstanceID() : 0u);
    sign.push_back(gameObject != nullptr ? SampledNameSign(gameObject->GetName()) : 0u);
    sign.push_back((uint32_t)transform.GetChildrenCount());
    const int components = gameObject != nullptr ? gameObject->GetComponentCount() : 0;
    sign.push_back((uint32_t)components);
    for (int i = 0; i < components; ++i)
    {
        const Orvel::Component* component = gameObject->GetComponentPtrAtIndex(i);
        sign.push_back(component != nullptr ? (uint32_t)component->GetInstanceID() : 0u);
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        SignSampledHierarchy(transform.GetChild(i), sign);
}

/// Whether the set's bindings depend on the hierarchy alone: transforms, game objects and built-in
/// component fields. Script fields and special bindings (materials, blend shapes, sprites …) also
/// depend on state of their targets that the hierarchy's signature does not hold, and so do constant
/// transform curves under the constant optimisation, which drops those whose values the scene has.
bool BindsHierarchyOnly(const OrvelEngine::Animation::AnimationSetBindings& set, bool constantOptimization)
{
    if (set.genericPPtrBindingsCount != 0)
        return false;
    if (constantOptimization && set.transformBindingsCount != set.animatedTransformBindingsCount)
        return false;
    for (uint64_t i = 0; i < set.genericBindingsCount; ++i)
        if (set.genericBindings[i].customType != 0 || set.genericBindings[i].classID == kSampledScriptClassID)
            return false;
    return true;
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

    // The sample data set is kept between calls: the single-clip controller while the clip and the
    // controller did not change, the avatar and bindings data sets while, besides, the avatar, the
    // Animator's binding options and the hierarchy are as they were bound. What a fresh data set would
    // hold beyond them (the avatar root, the values read from the scene) is set again.
    AutoKinetraDataSet& data = m_SampleDataSet;
    AvatarDataSet& avatarSet = data.m_AvatarDataSet;
    BindingsDataSet& bindingsSet = data.m_BindingsDataSet;
    Avatar* avatar = m_Avatar.GetInstanceID() != 0 ? static_cast<Avatar*>(m_Avatar) : nullptr;
    animation::AvatarConstant* avatarConstant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    const animation::ControllerConstant* source = controller->GetAsset();

    const AutoKinetraDataSet::ControllerSource controllerSource = {
        &clip,      clip.GetInstanceID(),         clip.GetChangeCount(), controller, controller->GetInstanceID(),
        controller->GetChangeCount(), source};
    const AutoKinetraDataSet::ControllerSource& held = data.m_ControllerSource;
    const bool controllerKept =
        data.m_AnimationSetBindings != nullptr && held.clip == controllerSource.clip &&
        held.clipInstanceID == controllerSource.clipInstanceID && held.clipChanges == controllerSource.clipChanges &&
        held.controller == controllerSource.controller &&
        held.controllerInstanceID == controllerSource.controllerInstanceID &&
        held.controllerChanges == controllerSource.controllerChanges &&
        held.controllerAsset == controllerSource.controllerAsset;

    const AutoKinetraDataSet::BindingsSource bindingsSource = {
        avatar != nullptr ? avatar->GetInstanceID() : 0, avatar != nullptr ? avatar->GetChangeCount() : 0u,
        avatarConstant,
        (m_HasTransformHierarchy ? 1u : 0u) | (m_AllowConstantClipSamplingOptimization ? 2u : 0u) |
            (m_ApplyRootMotion ? 4u : 0u)};
    const bool mayKeepBindings = avatarConstant == nullptr || !avatarConstant->isHuman();
    dynamic_array<uint32_t>& sign = data.m_HierarchySignScratch;
    sign.clear();
    if (mayKeepBindings)
        SignSampledHierarchy(*transform, sign);
    const AutoKinetraDataSet::BindingsSource& bound = data.m_BindingsSource;
    const bool bindingsKept = controllerKept && data.m_BindingsKept && mayKeepBindings &&
                              bound.avatarInstanceID == bindingsSource.avatarInstanceID &&
                              bound.avatarChanges == bindingsSource.avatarChanges &&
                              bound.avatarAsset == bindingsSource.avatarAsset &&
                              bound.animatorFlags == bindingsSource.animatorFlags &&
                              sign.size() == data.m_HierarchySign.size() &&
                              std::equal(sign.begin(), sign.end(), data.m_HierarchySign.begin());

    if (!controllerKept)
    {
        data.Reset();
        SetupAvatarDataSet(avatarConstant, avatarSet, true);

        dynamic_array<AnimationClip*> clips(kMemDynamicArray);
        clips.push_back(&clip);
        memory::Allocator& allocator = avatarSet.m_Allocator;
        data.m_ControllerConstant = RuntimeAnimatorController::BuildCustomController(clip, source, allocator);
        if (data.m_ControllerConstant == nullptr)
            return false;
        data.m_ControllerMemory = animation::CreateControllerMemory(data.m_ControllerConstant, allocator);
        data.m_AnimationSetBindings =
            OrvelEngine::Animation::CreateAnimationSetBindings(data.m_ControllerConstant, clips, allocator);
        if (data.m_AnimationSetBindings == nullptr)
            return false;
        data.m_ControllerSource = controllerSource;
        SetupBindingsDataSet(data.m_ControllerConstant, data.m_AnimationSetBindings, bindingsSet, avatarSet);
    }
    else if (!bindingsKept)
    {
        data.ResetBindings();
        SetupAvatarDataSet(avatarConstant, avatarSet, true);
        SetupBindingsDataSet(data.m_ControllerConstant, data.m_AnimationSetBindings, bindingsSet, avatarSet);
    }
    else
    {
        // What a fresh data set reads from the scene: the avatar root and the bound values' defaults,
        // which are also the output values it starts with.
        SetAvatarRootFromTransform(avatarSet);
        if (OrvelEngine::Animation::AnimatorGenericBindingConstant* kept = bindingsSet.m_GenericBindingConstant)
        {
            OrvelEngine::Animation::InitializeDefaultValues(*kept, avatarSet.m_AvatarConstant, m_HasTransformHierarchy);
            const animation::ControllerBindingConstant* keptBinding = kept->controllerBindingConstant;
            animation::AvatarOutput* keptOutput = avatarSet.m_AvatarOutput;
            if (keptBinding != nullptr && keptBinding->m_ValuesConstant != nullptr &&
                keptBinding->m_DefaultValues != nullptr && keptOutput != nullptr && keptOutput->m_Values != nullptr)
                ValueArrayCopy(keptBinding->m_DefaultValues, keptOutput->m_Values);
        }
    }
    if (!bindingsKept)
    {
        data.m_BindingsKept = mayKeepBindings && BindsHierarchyOnly(*data.m_AnimationSetBindings,
                                                                     m_AllowConstantClipSamplingOptimization);
        data.m_BindingsSource = bindingsSource;
        data.m_HierarchySign.assign(sign.begin(), sign.end());
    }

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
