#pragma once

// The animator controller asset (class 91): the compiled state-machine
// controller with its own blob allocator, the table that turns name ids back
// into names, its clips, its state machine behaviours and the index that maps
// states to behaviours. After loading it builds the binding table of its clips.

#include <cstdint>
#include <map>

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Animation/kinetra/Memory.h"

typedef struct _MonoClass MonoClass;

class AnimatorController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::map<unsigned int, OrvelStr> TOSMap;

    /// The blob allocator's block size.
    static constexpr uint64_t kAllocatorBlockSize = 4096;

    AnimatorController(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AnimatorController() override;

    static void InitializeClass();

    /// Clears the asset, then the base's clean-up (users told, lists unlinked).
    void MainThreadCleanup() override;
    void ThreadedCleanup() {}
    /// Builds the clips' binding table once per loaded constant.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}

    kinetra::animation::ControllerConstant* GetAsset() override { return m_Controller; }
    OrvelEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override { return m_AnimationSetBindings; }
    const AnimationClipVector& GetAnimationClips() const override { return m_AnimationClips; }
    OrvelStr StringFromID(unsigned int id) const override;
    const StateMachineBehaviourVector& GetBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    AnimationClipVector GetAnimationClipsToRegister() const override;

    /// The behaviours whose script class is klass or derives from it; klass
    /// itself must be "StateMachineBehaviour" or derive from it.
    StateMachineBehaviourVector GetBehaviours(MonoClass* klass);

    void OnInvalidateAnimatorController();
    /// Clears the bindings' entries of clips that are being destroyed (on
    /// kDidDeleteMotion, before the users are told), so that no Animator
    /// rebuilt from the bindings evaluates a destroyed clip.
    void DropDestroyedClipsFromBindings();
    void InvalidateAnimatorController(bool unused);
    void OnInvalidateAnimatorControllerAndRebuildDependencies();

    /// The runtime data: size, constant, names, clips, behaviour index and behaviours.
    template<class TransferFunction>
    void TransferRuntimeData(TransferFunction& transfer);

    // Direct access for the loaders, tools and tests.
    kinetra::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    void SetControllerSize(uint32_t size) { m_ControllerSize = size; }
    /// Sets the constant (made from GetAllocator()); the asset owns it from then on.
    void SetAsset(kinetra::animation::ControllerConstant* controller) { m_Controller = controller; }
    TOSMap& GetTOS() { return m_TOS; }
    AnimationClipVector& GetAnimationClipsForEdit() { return m_AnimationClips; }
    StateMachineBehaviourVector& GetBehavioursForEdit() { return m_StateMachineBehaviours; }
    StateMachineBehaviourVectorDescription& GetBehaviourDescriptionForEdit()
    {
        return m_StateMachineBehaviourVectorDescription;
    }

private:
    void ClearAsset();

    AnimationClipVector m_AnimationClips;
    kinetra::memory::ChainedAllocator m_Allocator;
    kinetra::animation::ControllerConstant* m_Controller;
    uint32_t m_ControllerSize;
    OrvelEngine::Animation::AnimationSetBindings* m_AnimationSetBindings;
    TOSMap m_TOS;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    StateMachineBehaviourVector m_StateMachineBehaviours;
};
