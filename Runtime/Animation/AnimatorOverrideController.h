#pragma once

// The animator override controller (class 221): a controller asset that plays
// the state machines of another controller with some of its clips replaced.
// The referenced controller may itself be an override controller; the one at
// the end of the chain, which holds the state machines, is the effective
// controller. Every walk along the chain stops at a controller it has already
// visited and then answers as for a missing controller, so that a chain that
// leads back to itself plays nothing and hangs nothing.

#include <type_traits>

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Objects/UserList.h"

/// The object a reference names when it is a T (its class or a derived one),
/// loading it if needed; null for a null or missing reference and for another class.
template<class T, class U>
inline T dynamic_pptr_cast(const PPtr<U>& reference)
{
    typedef typename std::remove_pointer<T>::type Target;
    if (reference.GetInstanceID() == 0)
        return nullptr;
    U* object = reference;
    if (object == nullptr || !object->IsDerivedFrom(Target::GetClassIDStatic()))
        return nullptr;
    return static_cast<T>(object);
}

/// What GetOriginalClips answers without a referenced controller.
extern const AnimationClipVector gEmptyClipVector;

class AnimatorOverrideController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController)
    DECLARE_OBJECT_SERIALIZE()
public:
    AnimatorOverrideController(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    /// The handlers of a referenced controller's and a dependent clip's changes.
    static void InitializeClass();
    static void CleanupClass() {}

    /// Links with the referenced controller and tells the users.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Unlinks from the referenced controller, then the base's clean-up.
    void MainThreadCleanup() override;
    void ThreadedCleanup() { ClearAsset(); }
    void ClearMemory() { ClearAsset(); }

    // Reading.
    PPtr<RuntimeAnimatorController> GetAnimatorController() const { return m_Controller; }
    /// The referenced controller's (effective) clips; gEmptyClipVector without one.
    const AnimationClipVector& GetOriginalClips() const;
    /// Per original clip its effective clip; the list is rebuilt by each call.
    const AnimationClipVector& GetAnimationClips() const override;
    /// Per original clip its override (possibly null) where an entry exists, else the original.
    AnimationClipVector GetOverrideClips() const;
    AnimationClipVector GetAnimationClipsToRegister() const override { return GetOverrideClips(); }
    /// The first original clip with that name, or null.
    AnimationClip* GetOriginalClip(const char* name) const;
    AnimationClip* GetClip(const char* name, bool returnEffective) const;
    AnimationClip* GetClip(const PPtr<AnimationClip>& originalClip, bool returnEffective) const;
    const AnimationClipOverrideVector* GetAnimationClipOverrideVector() const override { return &m_Clips; }

    // Forwarded to the referenced controller.
    kinetra::animation::ControllerConstant* GetAsset() override;
    OrvelStr StringFromID(unsigned int id) const override;
    const StateMachineBehaviourVector& GetBehaviours() const override;
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override;

    // Changing.
    void SetAnimatorController(PPtr<RuntimeAnimatorController> controller);
    void SetClip(const char* name, PPtr<AnimationClip> overrideClip);
    void SetClip(const PPtr<AnimationClip>& originalClip, PPtr<AnimationClip> overrideClip);
    /// Drops entries whose clips are gone or no longer among the original clips.
    void PerformOverrideClipListCleanup();

    // Compiled data.
    OrvelEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override;
    virtual void BuildAsset();
    virtual void ClearAsset();
    /// Drops the compiled data and tells the users.
    void OnInvalidateAnimatorController();

    /// The controller that holds the state machines: controller itself unless
    /// it is an override controller, else the end of its chain (null when the
    /// chain ends in nothing or leads back to a controller already passed).
    static RuntimeAnimatorController* GetEffectiveController(RuntimeAnimatorController* controller);

    static const AnimationClip* return_original(const AnimationClipOverride& entry) { return entry.m_OriginalClip; }
    static const AnimationClip* return_override(const AnimationClipOverride& entry) { return entry.m_OverrideClip; }
    static AnimationClip* return_effective(const AnimationClipOverride& entry);

    // Direct access for the loaders and tests.
    AnimationClipOverrideVector& GetClipsForEdit() { return m_Clips; }
    bool IsLinkedWithController() const { return m_ControllerNode.IsInList(); }

private:
    /// The referenced controller, null when it is missing or the chain loops.
    RuntimeAnimatorController* ResolveController() const;
    /// Whether the chain of override controllers from this one comes back to one already passed.
    bool ChainLoops() const;
    AnimationClip* FindClip(const char* name) const;
    const AnimationClipOverride* FindEntry(int originalInstanceID) const;
    /// kDidModifyAnimatorController to the users; a notification that comes
    /// back to this controller through a looping chain stops here.
    void NotifyUsersOfChange();

    PPtr<RuntimeAnimatorController> m_Controller;
    AnimationClipOverrideVector m_Clips;
    OrvelEngine::Animation::AnimationSetBindings* m_AnimationSetBindings;
    kinetra::memory::KinetraAllocator m_Allocator;
    UserListNode m_ControllerNode;
    mutable AnimationClipVector m_EffectiveClips;
    bool m_Notifying;
};
