#pragma once

// The common base of the controller assets an Animator can run (class 93,
// abstract): the interface through which the controller playable reaches the
// compiled constant, clips, bindings, names and state machine behaviours, and
// the two user lists that tie a controller to its users and to its clips.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"

class AnimationClip;
class DizoDadurized;
class MessageIdentifier;
struct StateMachineBehaviourVectorDescription;

namespace kinetra
{
namespace memory
{
class Allocator;
}
namespace animation
{
struct ControllerConstant;
}
}

namespace OrvelEngine
{
namespace Animation
{
struct AnimationSetBindings;
}
}

/// One clip replaced by another in an override controller.
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};
typedef dynamic_array<AnimationClipOverride> AnimationClipOverrideVector;

typedef dynamic_array<PPtr<AnimationClip> > AnimationClipVector;
typedef dynamic_array<PPtr<DizoDadurized> > StateMachineBehaviourVector;

class RuntimeAnimatorController : public NamedObject
{
    DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    /// Tells every user that the controller changes, then unlinks both lists.
    void MainThreadCleanup() override;
    void ThreadedCleanup() {}

    virtual kinetra::animation::ControllerConstant* GetAsset() = 0;
    virtual OrvelEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() = 0;
    virtual const AnimationClipVector& GetAnimationClips() const = 0;
    /// The name behind a name id (parameters, layers, states).
    virtual OrvelStr StringFromID(unsigned int id) const = 0;
    virtual const StateMachineBehaviourVector& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    /// The clip override pairs; null for a controller that overrides nothing.
    virtual const AnimationClipOverrideVector* GetAnimationClipOverrideVector() const { return nullptr; }
    /// Links the dependency list with the user list of every clip to register that resolves.
    virtual void RegisterAnimationClips();
    virtual AnimationClipVector GetAnimationClipsToRegister() const = 0;

    /// Sends message to every user of the controller (a change: the change count grows).
    void NotifyObjectUsers(const MessageIdentifier& message);
    /// Grows with every notification of the users and every load: whatever is built from the controller's
    /// compiled data is still valid while it stays.
    uint32_t GetChangeCount() const { return m_ChangeCount; }
    UserList& GetUserList() { return m_ObjectUsers; }
    UserList& GetDependencyList() { return m_DependencyList; }

    /// A controller of one layer, one state machine and one state that plays
    /// clip: the state's ids are the CRC-32 of the clip's name; the parameters
    /// are copied from source (none without one).
    static kinetra::animation::ControllerConstant* BuildCustomController(
        const AnimationClip& clip, const kinetra::animation::ControllerConstant* source,
        kinetra::memory::Allocator& allocator);
    /// Destroys a controller BuildCustomController made, with everything it
    /// made for it (layer, state machine, state, blend tree, parameters).
    static void DestroyCustomController(kinetra::animation::ControllerConstant* controller,
                                        kinetra::memory::Allocator& allocator);

    static void CleanupClass() {}

protected:
    /// A load or a change that notifies nobody yet.
    void CountChange() { ++m_ChangeCount; }

    UserList m_ObjectUsers;
    UserList m_DependencyList;
    uint32_t m_ChangeCount = 0;
};
