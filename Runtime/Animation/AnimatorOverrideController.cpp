/*
 * Answers a controller's questions by forwarding them to the referenced controller and swaps clips
 * on the way, using a list of entries that pair an original clip with its override. Entries are
 * found by the original's instance ID, while callers mostly name clips, so a name is first looked
 * up among the original clips. The clip bindings are built on first request and dropped whenever
 * the referenced controller, a clip or an entry changes. Each such change is then passed on to
 * this controller's own users, so it travels up a chain of override controllers.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"

#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"

// GetOriginalClips returns a reference, so the empty answer needs an object that outlives the
// call.
const AnimationClipVector gEmptyClipVector(kMemDynamicArray);

namespace
{
// One handler serves all three messages registered in InitializeClass, since each of them makes
// the built bindings out of date. The cast goes through Object because the receiver arrives as an
// untyped pointer.
void OnOverriddenControllerChanged(void* receiver, int, MessageData&)
{
    static_cast<AnimatorOverrideController*>(static_cast<Object*>(receiver))->OnInvalidateAnimatorController();
}

// A function-local static, built on first use, gives GetBehaviours something lasting to refer to
// when there is no controller to forward to.
const StateMachineBehaviourVector& EmptyOverrideBehaviours()
{
    static const StateMachineBehaviourVector behaviours(kMemDynamicArray);
    return behaviours;
}

const StateMachineBehaviourVectorDescription& EmptyOverrideBehaviourDescription()
{
    static const StateMachineBehaviourVectorDescription description;
    return description;
}

/// The next override controller of a chain, or null when the chain leaves override controllers.
AnimatorOverrideController* NextOverride(const AnimatorOverrideController& controller)
{
    return dynamic_pptr_cast<AnimatorOverrideController*>(controller.GetAnimatorController());
}
}

AnimatorOverrideController::AnimatorOverrideController(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Clips(kMemDynamicArray), m_AnimationSetBindings(nullptr), m_Allocator(label),
      m_ControllerNode(this), m_EffectiveClips(kMemDynamicArray), m_Notifying(false)
{
}

// ClearAsset hands m_Allocator to the destroy call, so it has to run here in the body, before the
// members themselves are destroyed. Being virtual, it resolves to this class's version during
// destruction.
AnimatorOverrideController::~AnimatorOverrideController()
{
    ClearAsset();
    m_EffectiveClips.clear_dealloc();
    m_Clips.clear_dealloc();
}

// Without these registrations a change in the referenced controller or in a clip would not reach
// OnInvalidateAnimatorController, and the old bindings would stay in use.
void AnimatorOverrideController::InitializeClass()
{
    const int classID = ClassTraits_AnimatorOverrideController::kClassID;
    Orvel::GameObject::RegisterMessageHandler(classID, kDidModifyAnimatorController, &OnOverriddenControllerChanged, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidModifyMotion, &OnOverriddenControllerChanged, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidDeleteMotion, &OnOverriddenControllerChanged, 0);
}

void AnimatorOverrideController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    CountChange();
    // The instance ID is tested first, so an empty reference is never converted to a pointer. The
    // same pattern guards the other conversions of references in this class.
    RuntimeAnimatorController* controller = m_Controller.GetInstanceID() != 0 ? static_cast<RuntimeAnimatorController*>(m_Controller) : nullptr;
    if (controller != nullptr)
        controller->GetUserList().AddUser(m_ControllerNode);
    NotifyUsersOfChange();
}

// Leaves the referenced controller's user list before the base clean-up runs, so that the list no
// longer holds a node of this object.
void AnimatorOverrideController::MainThreadCleanup()
{
    m_ControllerNode.Clear();
    Super::MainThreadCleanup();
}

// Keeps each controller passed and compares the next one with all of them. For A to B to A the
// list holds A and B when A turns up again, giving true. A loop that does not include the start,
// such as A to B to C to B, is found as well. The search is quadratic in the chain length.
bool AnimatorOverrideController::ChainLoops() const
{
    dynamic_array<const AnimatorOverrideController*> visited(kMemTempAlloc);
    for (const AnimatorOverrideController* current = this; current != nullptr; current = NextOverride(*current))
    {
        for (const AnimatorOverrideController* seen : visited)
            if (seen == current)
                return true;
        visited.push_back(current);
    }
    return false;
}

// Yields the directly referenced controller, not the end of the chain. Forwarded calls therefore
// pass through each override controller in turn, and the loop test here is what keeps that
// recursion finite.
RuntimeAnimatorController* AnimatorOverrideController::ResolveController() const
{
    if (m_Controller.GetInstanceID() == 0)
        return nullptr;
    RuntimeAnimatorController* controller = m_Controller;
    if (controller == nullptr || ChainLoops())
        return nullptr;
    return controller;
}

RuntimeAnimatorController* AnimatorOverrideController::GetEffectiveController(RuntimeAnimatorController* controller)
{
    if (controller == nullptr || !controller->IsDerivedFrom(ClassTraits_AnimatorOverrideController::kClassID))
        return controller;
    AnimatorOverrideController* last = static_cast<AnimatorOverrideController*>(controller);
    // This test must come before the walk below, which has no stop condition of its own for a
    // looping chain.
    if (last->ChainLoops())
        return nullptr;
    for (AnimatorOverrideController* next = NextOverride(*last); next != nullptr; next = NextOverride(*last))
        last = next;
    // The last override controller refers to something that is not an override controller, or to
    // nothing; in the second case the result is null.
    return last->ResolveController();
}

// Reading.

const AnimationClipVector& AnimatorOverrideController::GetOriginalClips() const
{
    // When the referenced controller is itself an override controller, its effective clips are the
    // originals here. If B replaces Walk with Run and A refers to B, then A sees Run, and an entry
    // of A has to be keyed by Run.
    RuntimeAnimatorController* controller = ResolveController();
    return controller != nullptr ? controller->GetAnimationClips() : gEmptyClipVector;
}

// An override that is empty or cannot be resolved falls back to the original clip. The result is
// null only when the original cannot be resolved either.
AnimationClip* AnimatorOverrideController::return_effective(const AnimationClipOverride& entry)
{
    if (entry.m_OverrideClip.GetInstanceID() != 0)
    {
        AnimationClip* clip = entry.m_OverrideClip;
        if (clip != nullptr)
            return clip;
    }
    return entry.m_OriginalClip.GetInstanceID() != 0 ? static_cast<AnimationClip*>(entry.m_OriginalClip) : nullptr;
}

// Returns the first match, so a second entry for the same original would have no effect on
// lookups. The pointer goes into m_Clips and is good only until that list changes.
const AnimationClipOverride* AnimatorOverrideController::FindEntry(int originalInstanceID) const
{
    for (const AnimationClipOverride& entry : m_Clips)
        if (entry.m_OriginalClip.GetInstanceID() == originalInstanceID)
            return &entry;
    return nullptr;
}

// Gives one effective clip per original, in the same order and number, so an index into one list
// fits the other. The returned reference is to m_EffectiveClips, whose contents the next call
// replaces; a caller that needs the list for longer must copy it.
const AnimationClipVector& AnimatorOverrideController::GetAnimationClips() const
{
    // Copied first: the original list may be a referenced override controller's
    // effective list, which the copy below must not alias.
    const AnimationClipVector& originals = GetOriginalClips();
    AnimationClipVector effective(kMemDynamicArray);
    effective.reserve(originals.size());
    for (const PPtr<AnimationClip>& original : originals)
    {
        const AnimationClipOverride* entry = FindEntry(original.GetInstanceID());
        effective.push_back(entry != nullptr ? PPtr<AnimationClip>(return_effective(*entry)) : original);
    }
    m_EffectiveClips.assign(effective.begin(), effective.end());
    return m_EffectiveClips;
}

// Differs from GetAnimationClips in that an entry's override is taken as it stands, without
// falling back to the original when it is null. The caller gets its own copy.
AnimationClipVector AnimatorOverrideController::GetOverrideClips() const
{
    const AnimationClipVector& originals = GetOriginalClips();
    AnimationClipVector clips(kMemDynamicArray);
    clips.reserve(originals.size());
    for (const PPtr<AnimationClip>& original : originals)
    {
        const AnimationClipOverride* entry = FindEntry(original.GetInstanceID());
        clips.push_back(entry != nullptr ? entry->m_OverrideClip : original);
    }
    return clips;
}

// Compares names exactly, including case, and skips clips that are empty or cannot be resolved.
// When two originals share a name, the first in the list wins.
AnimationClip* AnimatorOverrideController::FindClip(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const PPtr<AnimationClip>& original : GetOriginalClips())
    {
        if (original.GetInstanceID() == 0)
            continue;
        AnimationClip* clip = original;
        if (clip != nullptr && std::strcmp(clip->GetName(), name) == 0)
            return clip;
    }
    return nullptr;
}

AnimationClip* AnimatorOverrideController::GetOriginalClip(const char* name) const
{
    return FindClip(name);
}

// An original without an entry is returned itself in both modes. With an entry whose override is
// null, returnEffective true gives the original and false gives null, which lets a caller see that
// nothing replaces it.
AnimationClip* AnimatorOverrideController::GetClip(const char* name, bool returnEffective) const
{
    AnimationClip* original = FindClip(name);
    if (original == nullptr)
        return nullptr;
    const AnimationClipOverride* entry = FindEntry(original->GetInstanceID());
    if (entry == nullptr)
        return original;
    if (returnEffective)
        return return_effective(*entry);
    return entry->m_OverrideClip.GetInstanceID() != 0 ? static_cast<AnimationClip*>(entry->m_OverrideClip) : nullptr;
}

// The lookup goes by the clip's name, so the answer is for the first original with that name, even
// when another clip object was passed.
AnimationClip* AnimatorOverrideController::GetClip(const PPtr<AnimationClip>& originalClip, bool returnEffective) const
{
    AnimationClip* clip = originalClip.GetInstanceID() != 0 ? static_cast<AnimationClip*>(originalClip) : nullptr;
    return clip != nullptr ? GetClip(clip->GetName(), returnEffective) : nullptr;
}

// Forwarding.

kinetra::animation::ControllerConstant* AnimatorOverrideController::GetAsset()
{
    RuntimeAnimatorController* controller = ResolveController();
    return controller != nullptr ? controller->GetAsset() : nullptr;
}

OrvelStr AnimatorOverrideController::StringFromID(unsigned int id) const
{
    RuntimeAnimatorController* controller = ResolveController();
    return controller != nullptr ? controller->StringFromID(id) : OrvelStr();
}

const StateMachineBehaviourVector& AnimatorOverrideController::GetBehaviours() const
{
    RuntimeAnimatorController* controller = ResolveController();
    return controller != nullptr ? controller->GetBehaviours() : EmptyOverrideBehaviours();
}

const StateMachineBehaviourVectorDescription& AnimatorOverrideController::GetStateMachineBehaviourVectorDescription() const
{
    RuntimeAnimatorController* controller = ResolveController();
    return controller != nullptr ? controller->GetStateMachineBehaviourVectorDescription()
                                 : EmptyOverrideBehaviourDescription();
}

// Changing.

void AnimatorOverrideController::SetAnimatorController(PPtr<RuntimeAnimatorController> controller)
{
    if (controller.GetInstanceID() == m_Controller.GetInstanceID())
        return;
    // The node is taken out of the old controller's list before it joins the new one; otherwise
    // the old controller could go on sending its changes here.
    m_ControllerNode.Clear();
    m_Controller = controller;
    RuntimeAnimatorController* resolved = controller.GetInstanceID() != 0 ? static_cast<RuntimeAnimatorController*>(controller) : nullptr;
    if (resolved != nullptr)
        resolved->GetUserList().AddUser(m_ControllerNode);
    // The bindings were made from the old controller's asset, so they go before the users are told
    // and may ask for new ones. The entries in m_Clips are kept and apply where their originals
    // occur among the new controller's clips.
    ClearAsset();
    NotifyUsersOfChange();
}

// A name that matches no original clip changes nothing and notifies nobody. A null override is
// stored like any other, so the entry remains and the effective clip is the original again.
void AnimatorOverrideController::SetClip(const char* name, PPtr<AnimationClip> overrideClip)
{
    AnimationClip* original = FindClip(name);
    if (original == nullptr)
        return;
    // FindEntry is const for the sake of the readers; the entry belongs to this object's own list,
    // which this non-const method may change.
    AnimationClipOverride* entry = const_cast<AnimationClipOverride*>(FindEntry(original->GetInstanceID()));
    if (entry != nullptr)
    {
        entry->m_OverrideClip = overrideClip;
    }
    else
    {
        AnimationClipOverride added;
        added.m_OriginalClip = PPtr<AnimationClip>(original);
        added.m_OverrideClip = overrideClip;
        m_Clips.push_back(added);
    }
    ClearAsset();
    NotifyUsersOfChange();
}

// Resolves the clip only to get its name, then follows the name version with its rule for equal
// names. An empty or missing clip is ignored.
void AnimatorOverrideController::SetClip(const PPtr<AnimationClip>& originalClip, PPtr<AnimationClip> overrideClip)
{
    AnimationClip* clip = originalClip.GetInstanceID() != 0 ? static_cast<AnimationClip*>(originalClip) : nullptr;
    if (clip != nullptr)
        SetClip(clip->GetName(), overrideClip);
}

void AnimatorOverrideController::PerformOverrideClipListCleanup()
{
    if (m_Clips.empty())
    {
        // Users are notified even when there is nothing to clean up.
        NotifyUsersOfChange();
        return;
    }
    // Entries to remove are collected first and erased afterwards, so the list is not changed
    // while it is being walked.
    dynamic_array<PPtr<AnimationClip> > stale(kMemDynamicArray);
    for (const AnimationClipOverride& entry : m_Clips)
    {
        AnimationClip* original =
            entry.m_OriginalClip.GetInstanceID() != 0 ? static_cast<AnimationClip*>(entry.m_OriginalClip) : nullptr;
        AnimationClip* replacement =
            entry.m_OverrideClip.GetInstanceID() != 0 ? static_cast<AnimationClip*>(entry.m_OverrideClip) : nullptr;
        if (original == nullptr || replacement == nullptr || FindClip(original->GetName()) == nullptr)
            stale.push_back(entry.m_OriginalClip);
    }
    for (const PPtr<AnimationClip>& original : stale)
    {
        for (size_t i = 0; i < m_Clips.size(); ++i)
        {
            if (m_Clips[i].m_OriginalClip.GetInstanceID() == original.GetInstanceID())
            {
                // Erasing shifts the later entries down by one, so the inner search stops here and
                // starts from the beginning for the next stale clip.
                m_Clips.erase(m_Clips.begin() + i);
                break;
            }
        }
    }
    if (!stale.empty())
        ClearAsset();
    NotifyUsersOfChange();
}

// Compiled data.

OrvelEngine::Animation::AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    // Builds on demand. If no bindings can be made, the member stays null and the next call tries
    // again.
    if (m_AnimationSetBindings == nullptr)
        BuildAsset();
    return m_AnimationSetBindings;
}

void AnimatorOverrideController::BuildAsset()
{
    ClearAsset();
    RuntimeAnimatorController* controller = ResolveController();
    kinetra::animation::ControllerConstant* asset = controller != nullptr ? controller->GetAsset() : nullptr;
    if (controller != nullptr && asset != nullptr)
    {
        RegisterAnimationClips();
        // The state machine data comes from the referenced controller, but the clips are this
        // controller's effective ones, so the bindings cover the replacements.
        m_AnimationSetBindings = OrvelEngine::Animation::CreateAnimationSetBindings(asset, GetAnimationClips(), m_Allocator);
    }
    else
    {
        m_Clips.clear_dealloc();
    }
}

// Also called when nothing has been built. Setting the pointer to null prevents a second destroy
// and makes GetAnimationSetBindings build again.
void AnimatorOverrideController::ClearAsset()
{
    OrvelEngine::Animation::DestroyAnimationSetBindings(m_AnimationSetBindings, m_Allocator);
    m_AnimationSetBindings = nullptr;
}

void AnimatorOverrideController::OnInvalidateAnimatorController()
{
    // While this controller is notifying its users, a change message that comes back through them
    // is ignored, which ends the circle.
    if (m_Notifying)
        return;
    ClearAsset();
    NotifyUsersOfChange();
}

void AnimatorOverrideController::NotifyUsersOfChange()
{
    if (m_Notifying)
        return;
    m_Notifying = true;
    NotifyObjectUsers(kDidModifyAnimatorController);
    m_Notifying = false;
}

// Only the reference and the entries are transferred. The bindings and the effective clip list are
// derived from them and made again when asked for.
template<class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
}

IMPLEMENT_OBJECT_CLASS(AnimatorOverrideController, AnimatorOverrideController)
IMPLEMENT_OBJECT_SERIALIZE(AnimatorOverrideController)
