// The Animator's set-up: the avatar data set, the bindings of the controller's
// (or bound graph's) curves to the hierarchy, the evaluation constant handed
// to the graph, the Animator's own controller playable, and the caches and
// look-ups over the bound graph. Main thread only; no evaluation job of the
// Animator runs meanwhile.

#include "Runtime/Animation/Animator.h"

#include <cstring>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarHierarchyMatching.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/ControllerBindingConstant.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

using OrvelEngine::Animation::AnimationSetBindings;

namespace
{
// An instance ID of 0 counts as no avatar, and the PPtr is then not converted at all. Callers
// still test the result before use.
Avatar* AnimatorResolveAvatar(PPtr<Avatar> avatar)
{
    return avatar.GetInstanceID() != 0 ? static_cast<Avatar*>(avatar) : nullptr;
}

// Missing bindings or a missing set count as having no motion curves. Both the choice to allocate
// a MotionOutput and the graph's root motion flag go through this test, so the two read the same
// source.
bool AnimatorSetHasMotionCurves(const AnimationSetBindings* bindings)
{
    return bindings != nullptr && bindings->animationSet != nullptr && bindings->animationSet->m_HasMotionCurves;
}
}

// Rebuilds the whole set-up, and the order matters. The bindings read the avatar constant and the
// avatar binding constant and write into the avatar output, so the avatar data set comes first.
// The playables are then given the evaluation constant, which is filled from the bindings. A
// missing or inactive GameObject returns before ClearObject, so whatever set-up exists is left
// alone.
void Animator::CreateObject()
{
    DebugAssertMainThread();
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    ClearObject();
    kinetra::animation::AvatarConstant* constant = nullptr;
    if (Avatar* avatar = AnimatorResolveAvatar(m_Avatar))
    {
        constant = avatar->GetAsset();
        // The Animator registers with the avatar even when its asset is null and a default
        // constant takes its place below.
        avatar->GetObjectUsers().AddUser(m_AvatarUserNode);
    }
    SetupAvatarDataSet(constant, m_AvatarDataSet, false);
    CreateBindings();
    CreatePlayableMemory();
    CollectAnimatedRenderers(m_BindingsDataSet);
}

// Fills a data set for one avatar constant. Pointers already in the data set are overwritten, not
// released, and the ownership flag is only ever raised here, so the caller must hand in a cleared
// data set. The memory, input, workspace and output are all made from the constant chosen at the
// top.
void Animator::SetupAvatarDataSet(kinetra::animation::AvatarConstant* constant, AvatarDataSet& dataSet, bool sampling)
{
    using namespace kinetra::animation;
    dataSet.m_AvatarConstant = constant;
    if (constant == nullptr)
    {
        // Without an avatar the data set gets a constant of its own, built without a skeleton and
        // with -1 as its index argument. The flag records that this one belongs to the data set,
        // whereas an avatar's constant is only borrowed.
        dataSet.m_OwnsAvatarConstant = true;
        dataSet.m_AvatarConstant =
            CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::trsX(), dataSet.m_Allocator);
    }
    dataSet.m_AvatarMemorySize = 0;
    dataSet.m_AvatarMemory = CreateAvatarMemory(dataSet.m_AvatarConstant, dataSet.m_Allocator);
    dataSet.m_FirstEvalDone = false;
    NoteSetUpChanged();
    dataSet.m_AvatarInput = CreateAvatarInput(dataSet.m_AvatarConstant, dataSet.m_Allocator);
    dataSet.m_AvatarWorkspace = CreateAvatarWorkspace(dataSet.m_AvatarConstant, dataSet.m_Allocator);
    // A sampling data set is made as if the transform hierarchy were present, whatever
    // m_HasTransformHierarchy says. Otherwise the output follows the Animator's own setting.
    dataSet.m_AvatarOutput = CreateAvatarOutput(dataSet.m_AvatarConstant, sampling ? true : m_HasTransformHierarchy,
                                                m_ApplyRootMotion, dataSet.m_Allocator);
    Transform* root = GetAvatarRoot();
    if (root != nullptr)
    {
        // With a hierarchy the avatar is bound to the transforms under the root; without one the
        // Opt variant is used. SetupBindingsDataSet makes the same choice and, in the case without
        // a hierarchy, cannot create generic bindings unless this constant exists.
        dataSet.m_AvatarBindingConstant =
            m_HasTransformHierarchy
                ? OrvelEngine::Animation::CreateAvatarBindingConstant(*root, dataSet.m_AvatarConstant, dataSet.m_Allocator)
                : OrvelEngine::Animation::CreateAvatarBindingConstantOpt(*root, dataSet.m_AvatarConstant,
                                                                         dataSet.m_Allocator);
    }
    // Must follow the creation of the avatar memory, since the pose is written into it; without
    // that memory the call returns having done nothing.
    SetAvatarRootFromTransform(dataSet);
    dataSet.m_IsInitialized = true;
    NoteSetUpChanged();
}

// Copies the world pose of the Animator's own Transform into the avatar memory. This is not the
// root that GetAvatarRoot finds, which may be another Transform. The fourth component is padding:
// 0 for the position and 1 for the scale. A Transform at (1, 2, 3) with a scale of 2 on each axis
// gives t = (1, 2, 3, 0) and s = (2, 2, 2, 1).
void Animator::SetAvatarRootFromTransform(AvatarDataSet& dataSet)
{
    using namespace kinetra::animation;
    Transform* transform = GetGameObject().QueryComponentTransform();
    if (transform == nullptr || dataSet.m_AvatarMemory == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const Vector3f scale = transform->GetWorldScaleLossy();
    math::trsX& x = dataSet.m_AvatarMemory->m_AvatarX;
    x.t = math::_float4(position.x, position.y, position.z, 0.0f);
    x.q = math::_float4(rotation.x, rotation.y, rotation.z, rotation.w);
    x.s = math::_float4(scale.x, scale.y, scale.z, 1.0f);
}

// Finds the Transform that the bindings are resolved against. The Animator's own Transform is the
// fallback when there is no avatar data or when no match for the skeleton is found, so the result
// is null only if the Animator has no GameObject or no Transform.
Transform* Animator::GetAvatarRoot()
{
    Transform* own = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    if (own == nullptr)
        return nullptr;
    Avatar* avatar = AnimatorResolveAvatar(m_Avatar);
    const kinetra::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (constant == nullptr)
        return own;
    // The constant's skeleton and name IDs may each be absent, so both are tested before Get and
    // passed on as null.
    const kinetra::skeleton::Skeleton* skeleton =
        constant->m_AvatarSkeleton.IsNull() ? nullptr : constant->m_AvatarSkeleton.Get();
    const unsigned int* nameIDs = constant->m_SkeletonNameIDArray.IsNull() ? nullptr : constant->m_SkeletonNameIDArray.Get();
    Transform* found = FindAvatarRoot(skeleton, nameIDs, *own, m_HasTransformHierarchy);
    return found != nullptr ? found : own;
}

// The set bindings come from one of two sources. A controller lends its own, and the Animator must
// not destroy them. Without a controller they are built from the clips of the bound graph, and the
// Animator owns them. m_OwnsAnimationSetBindings records which case holds, and the clean-up
// functions depend on it. The early returns leave the current data set and that flag as they were.
void Animator::CreateBindings()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    SetupAnimationClipsCache();
    const kinetra::animation::ControllerConstant* controllerConstant = nullptr;
    AnimationSetBindings* setBindings = nullptr;
    bool ownsSetBindings = false;
    if (controller != nullptr)
    {
        controllerConstant = controller->GetAsset();
        // Registered before the test for compiled data, so the Animator is a user of the
        // controller even when that controller binds nothing.
        m_UserList.AddUser(controller->GetUserList());
        // A controller without compiled data (an override controller with nothing to override) binds nothing.
        if (controllerConstant == nullptr)
            return;
        setBindings = controller->GetAnimationSetBindings();
    }
    else
    {
        if (m_BoundPlayable == nullptr)
            return;
        if (m_AnimationClips.empty())
            SetupAnimationClipsCache();
        setBindings = OrvelEngine::Animation::CreateAnimationSetBindings(m_AnimationClips, m_Allocator);
        ownsSetBindings = setBindings != nullptr;
        m_BoundPlayable->AddObjectUser(m_UserList);
        // Bindings built here depend on the graph's clips, so the Animator becomes a user of each
        // clip. The cache may hold null entries, which are skipped.
        for (AnimationClip* clip : m_AnimationClips)
            if (clip != nullptr)
                m_UserList.AddUser(clip->GetUserList());
    }
    if (setBindings == nullptr)
        return;
    // The owned pointer has to be read before Reset and destroyed after it, because the generic
    // bindings and set memory inside the data set were made from it. It is spared if it is the
    // very object about to be installed.
    AnimationSetBindings* previous = m_OwnsAnimationSetBindings ? m_BindingsDataSet.m_AnimationSetBindings : nullptr;
    m_BindingsDataSet.Reset();
    if (previous != nullptr && previous != setBindings)
        OrvelEngine::Animation::DestroyAnimationSetBindings(previous, m_Allocator);
    m_OwnsAnimationSetBindings = ownsSetBindings;
    SetupBindingsDataSet(controllerConstant, setBindings, m_BindingsDataSet, m_AvatarDataSet);
    // The evaluation constant holds plain pointers into the data that was just replaced, so it has
    // to be filled again.
    SetupPlayableConstant();
}

// Builds the generic bindings and set memory, then remakes the parts of the avatar output whose
// layout depends on them: the motion output, the values and their mask. Each missing ingredient
// ends the set-up at that point, and the later parts are left as they were.
void Animator::SetupBindingsDataSet(const kinetra::animation::ControllerConstant* controller,
                                    AnimationSetBindings* setBindings, BindingsDataSet& bindings, AvatarDataSet& avatar)
{
    using namespace kinetra;
    // The output's values are made again below.
    if (&avatar == &m_AvatarDataSet)
        TakeLayerBackFromOutput();
    bindings.m_AnimationSetBindings = setBindings;
    Transform* root = GetAvatarRoot();
    if (root == nullptr)
        return;
    // If there is neither a hierarchy nor an avatar binding constant, no generic bindings are
    // created.
    if (m_HasTransformHierarchy)
        bindings.m_GenericBindingConstant = OrvelEngine::Animation::CreateAnimatorGenericBindings(
            *setBindings, *root, avatar.m_AvatarConstant, controller, m_AllowConstantClipSamplingOptimization,
            bindings.m_Allocator, this);
    else if (avatar.m_AvatarBindingConstant != nullptr)
        bindings.m_GenericBindingConstant = OrvelEngine::Animation::CreateAnimatorGenericBindingsOpt(
            *setBindings, *root, avatar.m_AvatarConstant, controller, *avatar.m_AvatarBindingConstant,
            m_AllowConstantClipSamplingOptimization, bindings.m_Allocator, this);
    NoteSetUpChanged();
    if (bindings.m_GenericBindingConstant == nullptr)
        return;
    // Comes after the generic bindings because they decide whether constant curves may be
    // optimised, and the memory has to be made with the same setting.
    bindings.m_AnimationSetMemory = animation::CreateAnimationSetMemory(
        setBindings->animationSet, bindings.m_GenericBindingConstant->allowConstantCurveOptimization, bindings.m_Allocator);

    animation::AvatarOutput* output = avatar.m_AvatarOutput;
    if (output == nullptr)
        return;
    if (output->m_MotionOutput != nullptr)
        avatar.m_Allocator.Deallocate(output->m_MotionOutput);
    // Cleared whether or not a new one follows, so that an avatar without motion does not keep a
    // pointer to the freed block.
    output->m_MotionOutput = nullptr;
    const animation::AvatarConstant* constant = avatar.m_AvatarConstant;
    // Any one of three conditions calls for a motion output: a human avatar, a root motion bone,
    // or motion curves in the set. A non-human avatar with bone index -1 still gets one if its
    // clips carry motion curves, and gets none otherwise.
    const bool motion = (constant != nullptr && (constant->isHuman() || constant->m_RootMotionBoneIndex != -1)) ||
                        AnimatorSetHasMotionCurves(setBindings);
    if (motion)
    {
        // A failed allocation leaves m_MotionOutput null, so null can mean either no motion or no
        // memory.
        void* block = bindings.m_Allocator.Allocate(sizeof(animation::MotionOutput), 16);
        if (block != nullptr)
            output->m_MotionOutput = new (block) animation::MotionOutput();
    }

    const animation::ControllerBindingConstant* binding = bindings.m_GenericBindingConstant->controllerBindingConstant;
    if (binding == nullptr || binding->m_ValuesConstant == nullptr)
        return;
    // The old arrays were laid out for the previous bindings. The new ones follow the values
    // constant of the current bindings, so they are replaced rather than reused.
    DestroyValueArray(output->m_Values, avatar.m_Allocator);
    DestroyValueArrayMask(output->m_ValuesMask, avatar.m_Allocator);
    output->m_Values = CreateValueArray(binding->m_ValuesConstant, bindings.m_Allocator);
    output->m_ValuesMask = CreateValueArrayMask(binding->m_ValuesConstant, bindings.m_Allocator);
    // The output starts from the bindings' default values when there are any.
    if (binding->m_DefaultValues != nullptr && output->m_Values != nullptr)
        ValueArrayCopy(binding->m_DefaultValues, output->m_Values);
}

// Readies the playables once the bindings exist. With a controller, the Animator's own playable is
// bound in place of whatever was bound before; without one, the graph set through SetPlayable is
// used.
void Animator::CreatePlayableMemory()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (controller != nullptr)
    {
        // Constructed only once: ClearPlayableMemory empties this playable but keeps the object,
        // so a later set-up uses it again.
        if (m_ControllerPlayable == nullptr)
            m_ControllerPlayable = m_Allocator.Construct<AnimatorControllerPlayable>();
        if (m_ControllerPlayable != nullptr)
        {
            m_ControllerPlayable->SetAnimatorController(controller);
            m_BoundPlayable = m_ControllerPlayable;
            NoteCullingChanged();
            m_ControllerPlayable->SetupStateMachineBehaviours(this);
            // An Animator outside the manager gets its playable bound but not played here.
            if (IsAddedToManager())
                Play(m_ControllerPlayable, nullptr);
            SetLayerParametersMask();
        }
    }
    else if (m_BoundPlayable != nullptr)
        m_BoundPlayable->SetupStateMachineBehaviours(this);
    // Also covers the paths on which CreateBindings returned early without filling the constant.
    // It has to come before the allocation below, which hands the constant's address to the graph.
    SetupPlayableConstant();
    if (m_BoundPlayable != nullptr)
    {
        m_BoundPlayable->AnimationPlayableAllocateRecursive(&m_EvaluationConstant);
        // A list that is already filled is kept; ClearPlayableMemory empties it so that it gets
        // collected again.
        if (m_ControllerPlayables.empty())
            m_BoundPlayable->CollectAnimatorControllerPlayables(m_ControllerPlayables);
    }
}

// Gathers what the graph needs for evaluation from the avatar and bindings data sets. The pointers
// are borrowed, so this has to run again whenever either data set is rebuilt.
void Animator::SetupPlayableConstant()
{
    AnimationPlayableEvaluationConstant& c = m_EvaluationConstant;
    const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    // Without bindings the pointers and the clip count are cleared. The remaining flags and
    // indices keep their last values.
    if (generic == nullptr || generic->controllerBindingConstant == nullptr)
    {
        c.m_ValueArrayConstant = nullptr;
        c.m_DefaultValues = nullptr;
        c.m_AvatarConstant = nullptr;
        c.m_SkeletonTQSMap = nullptr;
        c.m_Clips = nullptr;
        c.m_ClipCount = 0;
        return;
    }
    const kinetra::animation::ControllerBindingConstant& binding = *generic->controllerBindingConstant;
    const AnimationSetBindings* setBindings = m_BindingsDataSet.m_AnimationSetBindings;
    const kinetra::animation::AnimationSet* set = setBindings != nullptr ? setBindings->animationSet : nullptr;
    const kinetra::animation::AvatarConstant* avatar = m_AvatarDataSet.m_AvatarConstant;
    c.m_ValueArrayConstant = binding.m_ValuesConstant;
    c.m_DefaultValues = binding.m_DefaultValues;
    c.m_AvatarConstant = avatar;
    c.m_SkeletonTQSMap = binding.m_SkeletonTQSMap;
    c.m_Clips = set != nullptr ? set->m_ClipConstant : nullptr;
    c.m_ClipCount = set != nullptr ? set->m_ClipCount : 0;
    // Without a set the index is 0xFFFFFFFF, the same value that -1 becomes in this cast.
    c.m_GravityWeightIndex = set != nullptr ? (uint32_t)set->m_GravityWeightIndex : 0xFFFFFFFFu;
    c.m_ClipValueIndex = set != nullptr ? (uint32_t)set->m_IntegerRemapStride : 0;
    c.m_UseSetCurveCounts = generic->allowConstantCurveOptimization;
    c.m_IsHuman = IsHuman();
    // Never set for a human avatar, even if its clips have motion curves. For other avatars a root
    // motion bone, including index 0, or motion curves are enough.
    c.m_HasRootMotion =
        !c.m_IsHuman && ((avatar != nullptr && avatar->m_RootMotionBoneIndex != -1) || AnimatorSetHasMotionCurves(setBindings));
    c.m_WithoutSecondPose =
        m_AvatarDataSet.m_AvatarInput != nullptr && m_AvatarDataSet.m_AvatarInput->m_LayersAffectMassCenter;
}

// Passes each layer's root motion flag and value mask to the layer mixer, which is expected as
// input 0 of the controller playable. It needs the bindings of CreateBindings and a controller
// playable that already has its inputs; if either is missing it returns and the layers keep their
// parameters.
void Animator::SetLayerParametersMask()
{
    if (m_ControllerPlayable == nullptr || m_ControllerPlayable->GetInputCount() == 0)
        return;
    AnimationLayerMixerPlayable* mixer = dynamic_cast<AnimationLayerMixerPlayable*>(m_ControllerPlayable->GetInput(0));
    if (mixer == nullptr || mixer->GetInputCount() == 0)
        return;
    const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    const AnimationSetBindings* setBindings = m_BindingsDataSet.m_AnimationSetBindings;
    if (generic == nullptr || generic->controllerBindingConstant == nullptr || setBindings == nullptr ||
        setBindings->animationSet == nullptr)
        return;
    const bool* rootMotion = generic->controllerBindingConstant->m_LayerRootMotionMask;
    const kinetra::animation::AnimationSet& set = *setBindings->animationSet;
    // The layers' masks are made with the set and never change. One that lets every value of the evaluation
    // through leaves the layer's values as they are: the layer takes none, as a layer without a mask, and
    // skips the mask's pass over the values in every evaluation.
    const kinetra::animation::AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    // The output's mask serves as the reference for how many values the evaluation has. Without it
    // no mask can be shown to be complete, so the layers keep theirs.
    const kinetra::ValueArrayMask* values = output != nullptr ? output->m_ValuesMask : nullptr;
    // Stops at the smaller of the two counts. With 3 mixer inputs and 2 layers in the set, inputs
    // 0 and 1 are written and input 2 is left alone.
    for (uint32_t i = 0; i < mixer->GetInputCount() && i < set.m_LayerCount; ++i)
    {
        LayerParameters& parameters = mixer->GetParameters(i);
        parameters.m_RootMotion = rootMotion != nullptr ? rootMotion[i] : false;
        const kinetra::ValueArrayMask* mask = set.m_LayerValuesMask != nullptr ? set.m_LayerValuesMask[i] : nullptr;
        // A mask with every entry set is dropped only if its counts also match the evaluation's.
        // One made for a different number of values is kept.
        const bool letsEveryValueThrough = mask != nullptr && values != nullptr && kinetra::SameValueCounts(*mask, *values) &&
                                           kinetra::ValueMaskAllSet(*mask);
        parameters.m_ValueMask = letsEveryValueThrough ? nullptr : mask;
    }
}

// Does nothing for bindings borrowed from a controller, and in that case the data set is not reset
// either.
void Animator::DestroyOwnedAnimationSetBindings()
{
    if (!m_OwnsAnimationSetBindings)
        return;
    // The generic bindings and the set memory were made from these set bindings: they go first.
    AnimationSetBindings* owned = m_BindingsDataSet.m_AnimationSetBindings;
    m_BindingsDataSet.Reset();
    OrvelEngine::Animation::DestroyAnimationSetBindings(owned, m_Allocator);
    m_OwnsAnimationSetBindings = false;
}

// Unlike DestroyOwnedAnimationSetBindings, this resets the data set for borrowed bindings too and
// frees the clip cache. The owned pointer is again taken before Reset and destroyed after it.
void Animator::ClearBindings()
{
    DebugAssertMainThread();
    m_AnimationClips.clear_dealloc();
    AnimationSetBindings* owned = m_OwnsAnimationSetBindings ? m_BindingsDataSet.m_AnimationSetBindings : nullptr;
    m_BindingsDataSet.Reset();
    if (owned != nullptr)
        OrvelEngine::Animation::DestroyAnimationSetBindings(owned, m_Allocator);
    m_OwnsAnimationSetBindings = false;
}

// Releases what the playables hold but destroys neither the controller playable nor the binding to
// m_BoundPlayable, so CreatePlayableMemory can fill them again. When the two are the same object,
// it goes through both steps.
void Animator::ClearPlayableMemory()
{
    if (m_ControllerPlayable != nullptr)
    {
        m_ControllerPlayable->DeallocateResources();
        m_ControllerPlayable->SetAnimatorController(nullptr);
    }
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->ClearBindings();
    m_ControllerPlayables.clear_dealloc();
}

// The bound graph takes precedence over the controller as the source of clips. With neither, the
// cache is left untouched.
void Animator::SetupAnimationClipsCache()
{
    if (m_BoundPlayable != nullptr)
    {
        m_BoundPlayable->GetAnimationClips(m_AnimationClips);
        return;
    }
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (controller == nullptr)
        return;
    const AnimationClipVector& clips = controller->GetAnimationClips();
    // The new slots hold no defined value, so the loop has to write every one of them, storing
    // null for a reference whose instance ID is 0. This keeps the cache index-for-index with the
    // controller's clips.
    m_AnimationClips.resize_uninitialized(clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
        m_AnimationClips[i] = clips[i].GetInstanceID() != 0 ? static_cast<AnimationClip*>(clips[i]) : nullptr;
}

// Binds another graph, or none if null is passed. The previous graph is torn down only if it was
// the Animator's own controller playable; any other graph is merely unbound. Passing the playable
// that is already bound skips the teardown.
void Animator::SetPlayable(AnimationPlayable* playable)
{
    DebugAssertMainThread();
    if (playable != m_BoundPlayable && m_BoundPlayable != nullptr && m_BoundPlayable == m_ControllerPlayable)
    {
        // If the controller stayed set, the next CreatePlayableMemory would bind a controller
        // playable over the new graph.
        m_Controller = PPtr<RuntimeAnimatorController>();
        ClearObject();
        m_ControllerPlayable->DeallocateResourcesRecursive();
        m_ControllerPlayable->DestroyRecursive(m_Allocator);
        // A null pointer makes CreatePlayableMemory construct a new playable if a controller is
        // assigned later.
        m_ControllerPlayable = nullptr;
    }
    m_BoundPlayable = playable;
    NoteCullingChanged();
}

// Creates the set-up on first use. The result can still be false, for instance when CreateObject
// gave up on an inactive GameObject, so callers must check it.
bool Animator::Prepare()
{
    if (!IsInitialized())
        CreateObject();
    WriteSpeedToControllerInput();
    return IsInitialized();
}

void Animator::PrepareAnimationEvents()
{
    if (m_BoundPlayable == nullptr)
        return;
    // A graph none of whose clips has events collects none: known until a connection or an event edit.
    const uint32_t epoch = AnimationPlayable::GetPreProcessEpoch();
    const uint32_t edits = AnimationClip::GetEventEditCount();
    // The cached answer holds for one playable, one epoch and one edit count; a change in any of
    // them triggers a new scan. If the answer was stored at edit count 3, the first call that sees
    // 4 asks the graph again.
    if (m_EventsCheckedPlayable != m_BoundPlayable || m_EventsCheckedEpoch != epoch || m_EventsCheckedEdits != edits)
    {
        m_GraphHasEvents = m_BoundPlayable->AnyClipWithEvents();
        m_EventsCheckedPlayable = m_BoundPlayable;
        m_EventsCheckedEpoch = epoch;
        m_EventsCheckedEdits = edits;
    }
    if (m_GraphHasEvents)
        m_BoundPlayable->PrepareAnimationEvents(1.0f, m_AnimationEvents);
}

void Animator::CreateStateMachineBehaviours()
{
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->SetupStateMachineBehaviours(this);
}

void Animator::ClearStateMachineBehaviours()
{
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->CleanupStateMachineBehaviours();
}

// Collects the controller playables into a local list and leaves m_ControllerPlayables alone. The
// first match in the order of collection wins.
Object* Animator::GetBehaviour(MonoClass* klass)
{
    if (m_BoundPlayable == nullptr)
        return nullptr;
    dynamic_array<AnimatorControllerPlayable*> playables(kMemDynamicArray);
    m_BoundPlayable->CollectAnimatorControllerPlayables(playables);
    for (AnimatorControllerPlayable* playable : playables)
        if (Object* behaviour = playable->GetBehaviour(klass))
            return behaviour;
    return nullptr;
}

// Returns instance IDs rather than pointers. A null behaviour becomes 0 and keeps its place, so
// playables with 2 and 1 behaviours give 3 entries in order. With no bound playable the array is
// empty.
dynamic_array<int> Animator::GetBehaviours(MonoClass* klass)
{
    dynamic_array<int> result(kMemDynamicArray);
    if (m_BoundPlayable == nullptr)
        return result;
    dynamic_array<AnimatorControllerPlayable*> playables(kMemDynamicArray);
    m_BoundPlayable->CollectAnimatorControllerPlayables(playables);
    for (AnimatorControllerPlayable* playable : playables)
        for (Object* behaviour : playable->GetBehaviours(klass))
            result.push_back(behaviour != nullptr ? behaviour->GetInstanceID() : 0);
    return result;
}

// The first controller playable of the bound graph takes precedence over the Animator's own
// controller, provided it has a controller set. Any override controller is then resolved to the
// controller beneath it.
AnimatorController* Animator::GetEffectiveAnimatorController()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (m_BoundPlayable != nullptr)
    {
        PrepareAnimatorControllerPlayableCache();
        if (!m_ControllerPlayables.empty() && m_ControllerPlayables[0]->GetAnimatorController() != nullptr)
            controller = m_ControllerPlayables[0]->GetAnimatorController();
    }
    controller = AnimatorOverrideController::GetEffectiveController(controller);
    // The resolved object may be of another class, so the class test has to come before the
    // static_cast.
    if (controller == nullptr || !controller->IsDerivedFrom(ClassTraits_AnimatorController::kClassID))
        return nullptr;
    return static_cast<AnimatorController*>(controller);
}

// An empty list means not yet collected. A graph without controller playables is therefore
// searched again on each call, while a filled list is trusted until it is cleared.
void Animator::PrepareAnimatorControllerPlayableCache()
{
    if (m_BoundPlayable != nullptr && m_ControllerPlayables.empty())
        m_BoundPlayable->CollectAnimatorControllerPlayables(m_ControllerPlayables);
}

// Null does not always mean that the controller is absent: the Animator's own controller is
// deliberately answered with null as well. If several playables share a controller, the first one
// collected is returned.
AnimatorControllerPlayable* Animator::FindAnimatorControllerPlayable(RuntimeAnimatorController* controller)
{
    if (m_BoundPlayable == nullptr || controller == GetRuntimeAnimatorController())
        return nullptr;
    PrepareAnimatorControllerPlayableCache();
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        if (playable->GetAnimatorController() == controller)
            return playable;
    return nullptr;
}
