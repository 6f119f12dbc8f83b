/*
 * Manages what an Animator binds to: its avatar data, generic bindings and controller playable,
 * together with its messages, update stages and stored form. Loading leads through AwakeFromLoad
 * to Rebind, which creates the bound data; asset messages, deactivation and clean-up lead to
 * ClearObject, which drops it. The data sets own most of their memory and null their pointers on
 * Reset, so one can be reset repeatedly. Teardown completes the global pose fence before it frees
 * that memory. InitializeClass must run first, as it registers the message handlers and fills the
 * shared tables.
 */
#include "Runtime/Animation/Animator.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Core/Strings/ConvertUTF.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
/// The stored bools are never animated.
const TransferMetaFlags kAnimatorNotAnimatableFlag = (TransferMetaFlags)0x800000;

/// The engine's script message slots of the state machine callbacks, in table order.
const int kFirstStateMachineSlot = 21;
// The position in this table is the template index of the validator and the offset from the first
// slot: OnStateMachineEnter, at index 5, belongs to slot 26. The state callbacks must stay ahead
// of the state machine ones.
const char* const kStateMachineCallbackNames[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove",
                                                  "OnStateIK", "OnStateMachineEnter", "OnStateMachineExit"};
// Indices below this count are checked with an AnimatorStateInfo parameter, the rest without one.
const int kStateCallbackCount = 5;
const int kStateMachineCallbackCount = 7;

Animator& AnimatorOfReceiver(void* receiver)
{
    // The receiver is taken as an Object pointer first, since a void pointer must be cast back to
    // the type it came from before the downcast to Animator.
    return *static_cast<Animator*>(static_cast<Object*>(receiver));
}

void AnimatorHandleTransformChanged(void* receiver, int, MessageData& data)
{
    AnimatorOfReceiver(receiver).TransformChanged(data.GetInt());
}

// Shared by the controller, motion and avatar messages. It only drops the bound data and creates
// nothing in its place.
void AnimatorHandleAssetChanged(void* receiver, int, MessageData&)
{
    AnimatorOfReceiver(receiver).ClearObject();
}

void AnimatorHandleAddComponent(void* receiver, int, MessageData& data)
{
    AnimatorOfReceiver(receiver).OnAddComponent(data.GetData<Orvel::Component>());
}

/// The validation of one state machine callback slot: the override of the behaviour base class, with the
/// parameters its count asks for; other counts pass unchecked.
template<int kIndex>
ScriptingMethodMono AnimatorValidateStateMachineCallback(ScriptingMethodMono, MonoClass* scriptClass, Object* context)
{
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    // Without the core classes the search gets a null stop class, and without a scripting manager
    // the int class below is null as well.
    MonoClass* stopClass = core != nullptr ? core->stateMachineBehaviour : nullptr;
    ScriptingMethodMono method = Scripting::GetOverrideMethodOnly(kStateMachineCallbackNames[kIndex], scriptClass, stopClass);
    if (method.IsNull())
        return ScriptingMethodMono::Null;
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* int32 = manager != nullptr ? manager->GetCommonClasses().systemInt32 : nullptr;
    const int count = scripting_method_get_argument_count(method);
    bool valid = true;
    // OnStateUpdate, index 2, is checked as (Animator, AnimatorStateInfo, int), with an
    // AnimatorControllerPlayable as an optional fourth. OnStateMachineExit, index 6, is checked as
    // (Animator, int), with the playable as an optional third.
    if (kIndex < kStateCallbackCount)
    {
        if (count == 4)
            valid = Check4MethodParameters(method, scriptClass, classes.animator, classes.animatorStateInfo, int32,
                                           classes.animatorControllerPlayable, context, GetMonoManagerPtr());
        else if (count == 3)
            valid = Check3MethodParameters(method, scriptClass, classes.animator, classes.animatorStateInfo, int32,
                                           context, GetMonoManagerPtr());
    }
    else
    {
        if (count == 3)
            valid = Check3MethodParameters(method, scriptClass, classes.animator, int32,
                                           classes.animatorControllerPlayable, context, GetMonoManagerPtr());
        else if (count == 2)
            valid = Check2MethodParameters(method, scriptClass, classes.animator, int32, context, GetMonoManagerPtr());
    }
    // A method with the wrong parameter types is reported like a missing one, so the caller sees
    // Null in both cases.
    return valid ? method : ScriptingMethodMono::Null;
}

// The fold expression makes one registration per index, so indices 0 to 6 fill slots 21 to 27,
// each with its own instance of the validator.
template<int... kIndices>
void AnimatorRegisterStateMachineValidators(std::integer_sequence<int, kIndices...>)
{
    (RegisterValidateMethodCallback(kFirstStateMachineSlot + kIndices, &AnimatorValidateStateMachineCallback<kIndices>,
                                    kStateMachineCallbackNames[kIndices]),
     ...);
}
}

// Data sets.

Animator::AvatarDataSet::AvatarDataSet()
    : m_AvatarMemory(nullptr), m_IsInitialized(false), m_OwnsAvatarConstant(false), m_FirstEvalDone(false),
      m_AvatarConstant(nullptr),
      m_AvatarInput(nullptr), m_AvatarOutput(nullptr), m_AvatarWorkspace(nullptr), m_AvatarBindingConstant(nullptr),
      m_AvatarMemorySize(0), m_Allocator(kMemAnimation)
{
}

// Destroys everything the set owns and returns it to the state the constructor left, ready to be
// filled again.
void Animator::AvatarDataSet::Reset()
{
    // The avatar constant may belong to someone else, so it is destroyed only under the ownership
    // flag. The flag must be read before it is cleared below.
    if (m_OwnsAvatarConstant && m_AvatarConstant != nullptr)
        kinetra::animation::DestroyAvatarConstant(m_AvatarConstant, m_Allocator);
    m_OwnsAvatarConstant = false;
    kinetra::animation::DestroyAvatarInput(m_AvatarInput, m_Allocator);
    kinetra::animation::DestroyAvatarOutput(m_AvatarOutput, m_Allocator);
    if (m_AvatarMemory != nullptr)
    {
        // The size records how the memory was made: a nonzero size means a single block that is
        // freed in one go, zero means memory that DestroyAvatarMemory has to take apart.
        if (m_AvatarMemorySize != 0)
            free_alloc_internal(m_AvatarMemory, m_Allocator.GetLabel());
        else
            kinetra::animation::DestroyAvatarMemory(m_AvatarMemory, m_Allocator);
    }
    kinetra::animation::DestroyAvatarWorkspace(m_AvatarWorkspace, m_Allocator);
    OrvelEngine::Animation::DestroyAvatarBindingConstant(m_AvatarBindingConstant, m_Allocator);
    m_AvatarConstant = nullptr;
    m_AvatarInput = nullptr;
    m_AvatarOutput = nullptr;
    m_AvatarMemory = nullptr;
    m_FirstEvalDone = false;
    NoteSetUpChanged();
    m_AvatarWorkspace = nullptr;
    m_AvatarBindingConstant = nullptr;
    m_AvatarMemorySize = 0;
    m_IsInitialized = false;
}

Animator::BindingsDataSet::BindingsDataSet()
    : m_GenericBindingConstant(nullptr), m_AnimationSetBindings(nullptr), m_AnimationSetMemory(nullptr),
      m_Allocator(kMemAnimation)
{
}

// The memory and generic bindings are destroyed, but m_AnimationSetBindings is only let go.
// Whoever owns those bindings has to destroy them separately.
void Animator::BindingsDataSet::Reset()
{
    kinetra::animation::DestroyAnimationSetMemory(m_AnimationSetMemory, m_Allocator);
    OrvelEngine::Animation::DestroyAnimatorGenericBindings(m_GenericBindingConstant, m_Allocator);
    m_GenericBindingConstant = nullptr;
    m_AnimationSetBindings = nullptr;
    m_AnimationSetMemory = nullptr;
    NoteSetUpChanged();
}

Animator::AutoKinetraDataSet::AutoKinetraDataSet()
    : m_ControllerConstant(nullptr), m_ControllerMemory(nullptr), m_AnimationSetBindings(nullptr),
      m_ControllerSource(), m_BindingsSource(), m_BindingsKept(false), m_HierarchySign(kMemAnimation),
      m_HierarchySignScratch(kMemAnimation)
{
}

Animator::AutoKinetraDataSet::~AutoKinetraDataSet()
{
    Reset();
}

// Drops what depends on the bound hierarchy and keeps the controller, its memory and the animation
// set bindings, which only Reset destroys. The hierarchy sign is cleared along with the flag, so
// neither describes bindings that are gone.
void Animator::AutoKinetraDataSet::ResetBindings()
{
    m_AvatarDataSet.Reset();
    m_BindingsDataSet.Reset();
    m_BindingsKept = false;
    m_HierarchySign.clear();
}

void Animator::AutoKinetraDataSet::Reset()
{
    // The bindings data set still points at animation set bindings, so it lets go of them before
    // they are destroyed below.
    ResetBindings();
    // This set has no allocator of its own; the controller parts must be destroyed with the one in
    // the avatar data set. Resetting that data set leaves the allocator usable.
    kinetra::memory::Allocator& allocator = m_AvatarDataSet.m_Allocator;
    // The controller is the one Sample built for its clip, with all its parts.
    RuntimeAnimatorController::DestroyCustomController(m_ControllerConstant, allocator);
    kinetra::animation::DestroyControllerMemory(m_ControllerMemory, allocator);
    OrvelEngine::Animation::DestroyAnimationSetBindings(m_AnimationSetBindings, allocator);
    m_ControllerConstant = nullptr;
    m_ControllerMemory = nullptr;
    m_AnimationSetBindings = nullptr;
}

// Construction and life cycle.

Animator::Animator(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Visible(false), m_CullingMode(kCullingNone), m_UpdateMode(kUpdateModeNormal),
      m_PassFlags(0), m_ForwardStamp(0), m_InverseStamp(0), m_Speed(1.0f), m_SpeedWritten(0.0f),
      m_SpeedWrittenGeneration(0), m_SpeedWrittenPlayable(nullptr), m_ControllerPlayable(nullptr),
      m_BoundPlayable(nullptr), m_DeltaPosition(0.0f, 0.0f, 0.0f),
      m_DeltaRotation(Quaternionf::identity()), m_Velocity(0.0f, 0.0f, 0.0f), m_AngularVelocity(0.0f, 0.0f, 0.0f),
      m_PivotPosition(0.0f, 0.0f, 0.0f), m_TargetPosition(0.0f, 0.0f, 0.0f), m_TargetRotation(Quaternionf::identity()),
      m_MatchStartTime(-1.0f), m_MatchStateID(-1), m_MatchPosition(0.0f, 0.0f, 0.0f),
      m_MatchRotation(Quaternionf::identity()), m_MatchWeightMask{Vector3f(1.0f, 1.0f, 1.0f), 0.0f},
      m_CompleteMatch(false), m_ApplyRootMotion(false), m_LinearVelocityBlending(false),
      m_LogWarnings(true), m_FireEvents(true), m_ContainedRenderers(kMemDynamicArray),
      m_RelatedPropertyBlocks(kMemDynamicArray), m_AvatarUserNode(this), m_UserList(this, kMemDynamicArray),
      m_RecorderMode(kRecorderOffline), m_PlaybackDeltaTime(0.0f), m_PlaybackTime(0.0f),
      m_AllowConstantClipSamplingOptimization(true), m_HasTransformHierarchy(true),
      m_AnimationEvents(kMemTempJobAlloc), m_ControllerPlayables(kMemAnimation), m_AnimationClips(kMemDynamicArray),
      m_OwnsAnimationSetBindings(false)
{
}

Animator::~Animator()
{
    ClearTopologyRebuildPending();
    // The pose work behind the fence has to finish before any of the memory below is freed.
    CompleteFenceInternal(m_GlobalPoseFence);
    m_AnimationClips.clear_dealloc();
    m_ControllerPlayables.clear_dealloc();
    m_AnimationEvents.clear_dealloc();
    m_UserList.Clear();
    m_AvatarUserNode.Clear();
    m_RelatedPropertyBlocks.clear_dealloc();
    m_ContainedRenderers.clear_dealloc();
    // Whatever a clean-up left behind (an Animator destroyed without its main-thread clean-up).
    TakeLayerBackFromOutput();
    m_AvatarDataSet.Reset();
    // Resetting the bindings data set nulls its pointer to the animation set bindings without
    // destroying them, so the owned ones are dealt with first.
    DestroyOwnedAnimationSetBindings();
    m_BindingsDataSet.Reset();
    m_SampleDataSet.Reset();
}

void Animator::InitializeClass()
{
    const int classID = ClassTraits_Animator::kClassID;
    // The handler reads its data as an int, the mask of changed transform parts, so the message is
    // registered with that type.
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformChanged, &AnimatorHandleTransformChanged,
                                              MessageData::kInt);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidModifyAnimatorController, &AnimatorHandleAssetChanged, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidModifyMotion, &AnimatorHandleAssetChanged, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidDeleteMotion, &AnimatorHandleAssetChanged, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidModifyAvatar, &AnimatorHandleAssetChanged, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidAddComponent, &AnimatorHandleAddComponent, 0);

    kinetra::animation::ControllerConstant::InitializeClass();
    kinetra::animation::AvatarConstant::InitializeClass();
    kinetra::statemachine::StateConstant::InitializeClass();
    // The table is shared by the whole process and may have been filled already, so the flag is
    // checked first.
    if (!kinetra::crc32_table::initialized)
        kinetra::crc32_table::init_table();
    kinetra::animation::InitializeMuscleClipTables();
    HumanTrait::InitializeClass();

    RegisterStateMachineValidators();
}

void Animator::RegisterStateMachineValidators()
{
    // The validator indexes the name table with each number below the count, so a count larger
    // than the table would read past its end.
    static_assert(sizeof(kStateMachineCallbackNames) / sizeof(kStateMachineCallbackNames[0]) ==
                      (size_t)kStateMachineCallbackCount,
                  "one name per state machine callback");
    AnimatorRegisterStateMachineValidators(std::make_integer_sequence<int, kStateMachineCallbackCount>());
}

void Animator::CleanupClass()
{
    HumanTrait::CleanupClass();
}

void Animator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Rebind();
}

// Forgets the bound playable before CreateObject runs, then sets up visibility culling for the
// newly created object. AwakeFromLoad calls this after the base class has finished its own work.
void Animator::Rebind()
{
    m_BoundPlayable = nullptr;
    NoteCullingChanged();
    CreateObject();
    InitializeVisibilityCulling();
}

// Drops all that was bound but leaves the controller playable itself alive; MainThreadCleanup
// destroys that.
void Animator::ClearObject()
{
    // The event goes out first, while the avatar data and bindings still exist.
    InvokeEvent(3);
    CompleteFenceInternal(m_GlobalPoseFence);
    // This comes before the reset because the reset destroys the avatar output. The destructor
    // keeps the same order.
    TakeLayerBackFromOutput();
    m_AvatarDataSet.Reset();
    ClearBindings();
    ClearPlayableMemory();
    ClearStateMachineBehaviours();
    // An Animator that is still in the manager keeps playing through a change of asset; only one
    // outside it is stopped.
    if (!IsAddedToManager())
        Stop();
    m_UserList.Clear();
    m_AvatarUserNode.Clear();
}

void Animator::MainThreadCleanup()
{
    CompleteFenceInternal(m_GlobalPoseFence);
    m_AvatarUserNode.Clear();
    m_UserList.Clear();
    ClearObject();
    // Resources are released through the whole playable tree before the tree itself is destroyed,
    // since the first walk needs the nodes.
    if (m_ControllerPlayable != nullptr)
    {
        m_ControllerPlayable->DeallocateResourcesRecursive();
        m_ControllerPlayable->DestroyRecursive(m_Allocator);
        // The bound playable may be this same object, in which case its pointer must not outlive
        // it. A different playable is left as it is. Only the addresses are compared, as the
        // object is already destroyed.
        if (m_BoundPlayable == m_ControllerPlayable)
            m_BoundPlayable = nullptr;
        m_ControllerPlayable = nullptr;
        NoteCullingChanged();
    }
    Super::MainThreadCleanup();
}

void Animator::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    ClearRelatedPropertyBlocks();
    // Frees the avatar data and the bindings, so an inactive Animator does not hold on to them.
    ClearObject();
    ClearContainedRenderers();
}

// Puts these settings back to the values the constructor gives them. The culling mode affects
// cached decisions, so its change is announced at once.
void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullingNone;
    NoteCullingChanged();
    m_ApplyRootMotion = false;
    m_UpdateMode = kUpdateModeNormal;
    m_HasTransformHierarchy = true;
}

void Animator::AddToManager()
{
    // The Animator's own controller playable starts without a user object, hence the null.
    if (IsAddedToManager() && m_ControllerPlayable != nullptr)
        Play(m_ControllerPlayable, nullptr);
    // The bound playable can differ from the controller playable, so it is handled on its own, and
    // its memory is allocated against the current evaluation constant.
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->AnimationPlayableAllocateRecursive(&m_EvaluationConstant);
}

void Animator::RemoveFromManager()
{
    // Uses the same condition as ClearObject: nothing is stopped while the Animator still counts
    // as added.
    if (!IsAddedToManager())
        Stop();
}

// Director player.

void Animator::GetStages(dynamic_array<StageDesc>& stages)
{
    // With animated physics the two passes lie on either side of the physics step, in the fixed
    // update stages. In the other modes they run at the beginning and the end of the animation
    // stages.
    const bool physics = m_UpdateMode == kUpdateModeAnimatePhysics;
    stages.push_back(StageDesc{&Animator::BatchedFKPass, physics ? kStageFixedUpdate : kStageAnimationBegin});
    stages.push_back(StageDesc{&Animator::BatchedIKPass, physics ? kStageFixedUpdatePostPhysics : kStageAnimationEnd});
}

DirectorUpdateMode Animator::GetTimeUpdateMode() const
{
    // Animated physics uses the scaled delta time just as the normal mode does; it differs in its
    // stages, not in its clock.
    return m_UpdateMode == kUpdateModeUnscaledTime ? kDirectorUpdateUnscaledDeltaTime : kDirectorUpdateDeltaTime;
}

void Animator::Play(Playable* playable, MonoObject* userObject)
{
    DirectorPlayer::Play(playable, userObject);
}

void Animator::SetPrepareStage()
{
    // The prepare stage must match the stage of the first pass in GetStages, so a change to the
    // choice there has to be made here too. Without a playable controller there is nothing to set.
    if (m_PlayableController != nullptr)
        m_PlayableController->SetPrepareStage(m_UpdateMode == kUpdateModeAnimatePhysics ? kStageFixedUpdate
                                                                                       : kStageAnimationBegin);
}

// Keeps the root transform in the avatar memory equal to the world transform of the game object.
// Only the parts named in the mask are written, and the others keep their earlier values.
void Animator::TransformChanged(int changeMask)
{
    // The message can arrive before the avatar data is created or after ClearObject has dropped
    // it; there is no root to update then.
    if (!m_AvatarDataSet.m_IsInitialized || m_AvatarDataSet.m_AvatarMemory == nullptr)
        return;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    if (transform == nullptr)
        return;
    math::trsX& root = m_AvatarDataSet.m_AvatarMemory->m_AvatarX;
    const bool position = (changeMask & Transform::kChangedPosition) != 0;
    const bool rotation = (changeMask & Transform::kChangedRotation) != 0;
    // When both parts changed, a single call fetches them together instead of two separate
    // queries.
    if (position && rotation)
    {
        Vector3f p;
        Quaternionf q;
        transform->GetPositionAndRotation(p, q);
        root.t = math::_float4(p.x, p.y, p.z, 0.0f);
        root.q = math::_float4(q.x, q.y, q.z, q.w);
    }
    else if (position)
    {
        const Vector3f p = transform->GetPosition();
        root.t = math::_float4(p.x, p.y, p.z, 0.0f);
    }
    else if (rotation)
    {
        const Quaternionf q = transform->GetRotation();
        root.q = math::_float4(q.x, q.y, q.z, q.w);
    }
    // Scale is tested apart from the chain above because it can change along with either part: a
    // mask of position and scale writes both t and s.
    if ((changeMask & Transform::kChangedScale) != 0)
    {
        const Vector3f s = transform->GetWorldScaleLossy();
        root.s = math::_float4(s.x, s.y, s.z, 1.0f);
    }
}

// Small queries.

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    // An instance ID of 0 is an unset reference and is answered without resolving the pointer. A
    // nonzero ID can still resolve to null, so callers must check the result.
    return m_Controller.GetInstanceID() != 0 ? static_cast<RuntimeAnimatorController*>(m_Controller) : nullptr;
}

bool Animator::HasAnimatorController() const
{
    // Asks for both the reference and the playable, which the getters below rely on when they
    // dereference m_ControllerPlayable. The controller asset itself is not resolved here.
    return m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr;
}

bool Animator::IsHuman() const
{
    Avatar* avatar = m_Avatar.GetInstanceID() != 0 ? static_cast<Avatar*>(m_Avatar) : nullptr;
    return avatar != nullptr && avatar->IsHuman();
}

const kinetra::animation::ControllerConstant* Animator::GetControllerConstant() const
{
    // The pointer leads into memory held by the playable, so it must not be kept beyond a
    // ClearObject or clean-up. The same goes for the three getters that follow.
    return HasAnimatorController() ? m_ControllerPlayable->GetMemory().m_ControllerConstant : nullptr;
}

// Although const, this changes the record of the last written speed, and does so even when there
// is no controller and null is returned.
kinetra::animation::ControllerInput* Animator::GetControllerInput() const
{
    // The caller may write the input: the next pass writes the speed again.
    m_SpeedWrittenPlayable = nullptr;
    NoteCullingChanged();
    return HasAnimatorController() ? m_ControllerPlayable->GetMemory().m_ControllerInput : nullptr;
}

kinetra::animation::ControllerMemory* Animator::GetControllerMemory() const
{
    return HasAnimatorController() ? m_ControllerPlayable->GetMemory().m_ControllerMemory : nullptr;
}

kinetra::animation::ControllerWorkspace* Animator::GetControllerWorkspace() const
{
    return HasAnimatorController() ? m_ControllerPlayable->GetMemory().m_ControllerWorkspace : nullptr;
}

uint32_t Animator::Utf16ToCRC32(const uint16_t* units, int count)
{
    kinetra::crc32 hash;
    // ASCII characters are the same single bytes in UTF-8, so both branches give one name the same
    // hash. The short path merely avoids building a string: "Run" feeds the bytes 0x52, 0x75 and
    // 0x6E.
    if (IsUtf16InAsciiRange(units, count))
    {
        for (int i = 0; i < count; ++i)
            hash.process_byte((uint8_t)(units[i] & 0xFF));
    }
    else
    {
        // Other text is hashed as UTF-8 bytes, so the number of bytes can exceed count, which is
        // in 16-bit units.
        std::string utf8;
        ConvertUTF16toUTF8(reinterpret_cast<const UTF16*>(units), count, utf8);
        hash.process_block(utf8.data(), utf8.size());
    }
    return hash.checksum();
}

uint32_t Animator::ScriptingStringToCRC32(MonoString* name)
{
    // A null string gives 0 without being hashed, while an empty one still goes through the hash.
    if (name == nullptr)
        return 0;
    return Utf16ToCRC32(GetMonoStringCharacters(name), GetMonoStringLength(name));
}

// Stored form.

template<class TransferFunction>
void Animator::TransferAnimatePhysicsConversion(TransferFunction& transfer)
{
    // Only SafeBinaryRead can meet data of an older version here; for the other transfers this
    // compiles to nothing.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Data up to version 2 holds a bool where later data holds the update mode: true becomes
        // kUpdateModeAnimatePhysics, false kUpdateModeNormal. The unscaled mode cannot come from
        // such data.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kUpdateModeAnimatePhysics : kUpdateModeNormal;
        }
    }
    else
        (void)transfer;
}

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The conversion for older data compares against this number, so a further change of layout
    // needs a higher version and a conversion of its own.
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    // A remapping transfer deals only with object references, and both have been passed by now. A
    // new reference field has to go above this point.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        // The enums travel as 32-bit integers through local copies, which fixes their stored size
        // whatever the enum's own type is.
        int32_t culling = (int32_t)m_CullingMode;
        transfer.Transfer(culling, "m_CullingMode");
        int32_t update = (int32_t)m_UpdateMode;
        transfer.Transfer(update, "m_UpdateMode");
        // The members change only on reading; a write leaves them alone and does not announce a
        // culling change.
        if (transfer.IsReading())
        {
            m_CullingMode = (CullingMode)culling;
            m_UpdateMode = (UpdateMode)update;
            NoteCullingChanged();
        }
        // This must follow the assignment of m_UpdateMode above, which would otherwise overwrite
        // the mode converted from old data.
        TransferAnimatePhysicsConversion(transfer);
        transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kAnimatorNotAnimatableFlag);
        transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kAnimatorNotAnimatableFlag);
        // The two bools before this take one byte each, so padding follows them. The order of the
        // transfers and the places of both Align calls are part of the stored layout.
        transfer.Align();
        transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kAnimatorNotAnimatableFlag);
        transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization",
                          kAnimatorNotAnimatableFlag);
        transfer.Align();
    }
}

IMPLEMENT_OBJECT_CLASS(Animator, Animator)
IMPLEMENT_OBJECT_SERIALIZE(Animator)
