/*
 * Carries the asset from stored data to evaluation and back to empty: Transfer moves the fields,
 * AwakeFromLoad combines the constant and the clip list into bindings, and clean-up drops
 * everything. The constant and its bindings share m_Allocator, so resetting it ends both, and
 * wherever that happens their pointers are nulled too. Clip messages enter through two free
 * handlers, which find the controller in the receiver argument, and leave as
 * kDidModifyAnimatorController to the users of this object.
 */
#include "Runtime/Animation/AnimatorController.h"

#include <algorithm>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/BlobSerialize.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeVectorMap.h"

namespace
{
// The untyped receiver is taken as an Object pointer first, so that the compiler can apply any
// base-class offset on the way down to AnimatorController. A direct cast from void would skip that
// adjustment.
void OnMotionChanged(void* receiver, int, MessageData&)
{
    static_cast<AnimatorController*>(static_cast<Object*>(receiver))->OnInvalidateAnimatorController();
}

void OnMotionDeleted(void* receiver, int, MessageData&)
{
    AnimatorController* controller = static_cast<AnimatorController*>(static_cast<Object*>(receiver));
    controller->DropDestroyedClipsFromBindings();
    controller->OnInvalidateAnimatorController();
}
}

AnimatorController::AnimatorController(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_AnimationClips(kMemDynamicArray), m_Allocator(kAllocatorBlockSize), m_Controller(nullptr),
      m_ControllerSize(0), m_AnimationSetBindings(nullptr), m_StateMachineBehaviours(kMemDynamicArray)
{
}

AnimatorController::~AnimatorController()
{
    // Nothing is deleted through m_Controller or m_AnimationSetBindings, because the allocator
    // owns their memory; they are only nulled before its reset.
    m_StateMachineBehaviours.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_TOS.clear();
    m_AnimationSetBindings = nullptr;
    m_Controller = nullptr;
    m_Allocator.Reset();
    m_AnimationClips.clear_dealloc();
}

void AnimatorController::InitializeClass()
{
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_AnimatorController::kClassID, kDidModifyMotion,
                                              &OnMotionChanged, 0);
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_AnimatorController::kClassID, kDidDeleteMotion,
                                              &OnMotionDeleted, 0);
}

void AnimatorController::DropDestroyedClipsFromBindings()
{
    // There is no table before AwakeFromLoad has built one or after ClearAsset, so a clip deleted
    // at such a time needs no work here.
    if (m_AnimationSetBindings == nullptr || m_AnimationSetBindings->animationSet == nullptr)
        return;
    // The bindings are built once and hold the clips themselves; a clip being
    // destroyed has already left the instance-ID map, so its entries are the
    // ones whose reference no longer finds an object there.
    kinetra::animation::AnimationSet& set = *m_AnimationSetBindings->animationSet;
    // Entry i of the set is paired with m_AnimationClips[i], and the smaller count keeps the loop
    // inside both arrays. With 5 entries and 3 clips, for example, only entries 0 to 2 are
    // examined.
    const size_t count = std::min<size_t>(set.m_ClipCount, m_AnimationClips.size());
    for (size_t i = 0; i < count; ++i)
    {
        // The test goes by instance ID and never dereferences m_Clip, which may point to a clip
        // that is being torn down. A dead entry is nulled rather than removed, so the indices of
        // the others stay valid.
        if (set.m_ClipConstant[i].m_Clip != nullptr && Object::IDToPointer(m_AnimationClips[i].GetInstanceID()) == nullptr)
            set.m_ClipConstant[i].m_Clip = nullptr;
    }
}

void AnimatorController::MainThreadCleanup()
{
    // Clearing comes first so that users told by the base step get null from GetAsset and
    // GetAnimationSetBindings, not addresses inside released blocks.
    ClearAsset();
    Super::MainThreadCleanup();
}

void AnimatorController::ClearAsset()
{
    m_AnimationSetBindings = nullptr;
    m_Controller = nullptr;
    m_TOS.clear();
    // The constant and the bindings live in the allocator's blocks.
    m_Allocator.Reset();
    m_AnimationClips.clear_dealloc();
    m_StateMachineBehaviours.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear_dealloc();
}

void AnimatorController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    CountChange();
    // A later awake keeps the existing table. A null constant, which is also what a failed check
    // in TransferRuntimeData leaves behind, ends here with no bindings.
    if (m_AnimationSetBindings != nullptr || m_Controller == nullptr)
        return;
    RegisterAnimationClips();
    // The table is built in the same allocator as the constant, so both have the same lifetime and
    // must be dropped together.
    m_AnimationSetBindings = OrvelEngine::Animation::CreateAnimationSetBindings(m_Controller, GetAnimationClips(), m_Allocator);
}

OrvelStr AnimatorController::StringFromID(unsigned int id) const
{
    // An unknown id yields an empty string without an error. Using find keeps the lookup const,
    // whereas operator[] would insert an entry for each miss.
    TOSMap::const_iterator found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : OrvelStr();
}

AnimationClipVector AnimatorController::GetAnimationClipsToRegister() const
{
    // The caller gets its own list under the same memory label and can change it without touching
    // m_AnimationClips.
    AnimationClipVector clips(MemLabel(m_AnimationClips.get_memory_label()));
    clips.assign(m_AnimationClips.begin(), m_AnimationClips.end());
    return clips;
}

StateMachineBehaviourVector AnimatorController::GetBehaviours(MonoClass* klass)
{
    StateMachineBehaviourVector behaviours(kMemDynamicArray);
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    MonoClass* baseClass = core != nullptr ? core->stateMachineBehaviour : nullptr;
    // Equality is tested separately, so the base class itself is accepted whatever the subclass
    // helper says about a class compared with itself. A null klass or a missing base class counts
    // as not derived.
    const bool derived =
        klass != nullptr && baseClass != nullptr && (klass == baseClass || scripting_class_is_subclass_of(klass, baseClass));
    if (!derived)
    {
        // Both names have a fallback so that Format is not handed a null string. The caller sees
        // the failure only as an empty result plus this logged error.
        ErrorStringObject(Format("'%s' is not a sub class of '%s'", klass != nullptr ? scripting_class_get_name(klass) : "",
                                 baseClass != nullptr ? scripting_class_get_name(baseClass) : "StateMachineBehaviour"),
                          GetInstanceID());
        return behaviours;
    }
    for (const PPtr<DizoDadurized>& entry : m_StateMachineBehaviours)
    {
        DizoDadurized* behaviour = entry;
        if (behaviour == nullptr)
            continue;
        MonoClass* behaviourClass = behaviour->GetClass();
        // Matches keep their stored order. If B derives from A and C does not, asking for A
        // returns the A and B entries, while asking for B leaves out plain A entries. References
        // that resolve to null, or have no class, are skipped.
        if (behaviourClass != nullptr && (behaviourClass == klass || scripting_class_is_subclass_of(behaviourClass, klass)))
            behaviours.push_back(entry);
    }
    return behaviours;
}

void AnimatorController::OnInvalidateAnimatorController()
{
    // Nothing in the asset changes here; reacting is left to whoever receives the message.
    NotifyObjectUsers(kDidModifyAnimatorController);
}

// The argument has no effect: this sends the same message as OnInvalidateAnimatorController.
void AnimatorController::InvalidateAnimatorController(bool)
{
    NotifyObjectUsers(kDidModifyAnimatorController);
}

void AnimatorController::OnInvalidateAnimatorControllerAndRebuildDependencies()
{
    NotifyObjectUsers(kDidModifyAnimatorController);
}

template<class TransferFunction>
void AnimatorController::TransferRuntimeData(TransferFunction& transfer)
{
    void* const userData = transfer.GetUserData();
    // The user data slot hands the allocator to the blob code, so that a constant being read is
    // placed in m_Allocator. The cast to the base type matters because a void pointer must be cast
    // back to the exact type it was made from. The previous value is restored below, so an
    // enclosing transfer finds its own data again.
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_Allocator));
    // The order of these calls is the order of the serialized fields, so moving one would make
    // streamed reads misinterpret existing data.
    kinetra::TransferBlobSerialize(m_Controller, "m_Controller", m_ControllerSize, "m_ControllerSize", transfer);
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Align();
    transfer.SetUserData(userData);

    // The check waits until all fields are read because it needs the clip count, which arrives
    // after the constant.
    if constexpr (TransferFunction::IsReading())
    {
        // Stored indices are used without further checks by the playables:
        // a constant naming records it does not have is not kept.
        if (m_Controller != nullptr &&
            !kinetra::animation::IsControllerConstantValid(m_Controller, (uint32_t)m_AnimationClips.size()))
        {
            ErrorStringObject(Format("The AnimatorController '%s' holds a damaged compiled controller; it is not used.",
                                     GetName()),
                              GetInstanceID());
            // Only the constant and what was built from it are dropped; names, clips and
            // behaviours stay loaded.
            m_AnimationSetBindings = nullptr;
            m_Controller = nullptr;
            m_Allocator.Reset();
        }
    }
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Align();
    // The branch is chosen at compile time, so TransferRuntimeData is not instantiated from here
    // for a remapping transfer, which needs to visit only the object references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The constant, the names and the behaviour index hold no references.
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    }
    else
    {
        TransferRuntimeData(transfer);
    }
}

IMPLEMENT_OBJECT_CLASS(AnimatorController, AnimatorController)
IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)
