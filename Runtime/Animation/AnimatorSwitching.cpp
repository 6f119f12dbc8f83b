// What changes how an Animator runs outside its frame: the culling mode, a new
// avatar or controller (an override of the controller in use only swaps the
// clips), and a bound graph whose topology changed, together with the default
// values written back before the bindings are rebuilt.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/BlendTree.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/ControllerBindingConstant.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"

void Animator::SetCullingMode(CullingMode mode)
{
    if (mode == m_CullingMode)
        return;
    // Stored before the two calls below, so that they work with the new mode; setting the mode
    // already in use has returned above.
    m_CullingMode = mode;
    NoteCullingChanged();
    InitializeVisibilityCulling();
}

Avatar* Animator::GetAvatar() const
{
    // Instance ID 0 means that no avatar is set, which is answered without resolving the
    // reference.
    return m_Avatar.GetInstanceID() != 0 ? static_cast<Avatar*>(m_Avatar) : nullptr;
}

void Animator::SetAvatar(Avatar* avatar)
{
    // Compared by instance ID, so setting the avatar already in use, or null when none is set,
    // does not cost a rebind.
    const int instanceID = avatar != nullptr ? avatar->GetInstanceID() : 0;
    if (instanceID == m_Avatar.GetInstanceID())
        return;
    m_Avatar.SetInstanceID(instanceID);
    Rebind();
}

// Not a plain getter: the first call on an Animator that is not set up runs CreateObject, so it
// can do the work of a whole initialisation.
const kinetra::animation::AvatarConstant* Animator::GetAvatarConstant()
{
    if (!m_AvatarDataSet.m_IsInitialized)
        CreateObject();
    return m_AvatarDataSet.m_AvatarConstant;
}

// A plain controller, or null, leads to a full rebind. An override controller with nothing to
// override is refused with an error, and one that resolves to the controller already running swaps
// the clips without a rebind.
void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    const int instanceID = controller != nullptr ? controller->GetInstanceID() : 0;
    if (instanceID == m_Controller.GetInstanceID())
        return;
    if (controller == nullptr || !controller->IsDerivedFrom(ClassTraits_AnimatorOverrideController::kClassID))
    {
        m_Controller.SetInstanceID(instanceID);
        Rebind();
        return;
    }
    AnimatorOverrideController* overrideController = static_cast<AnimatorOverrideController*>(controller);
    PPtr<RuntimeAnimatorController> overridden = overrideController->GetAnimatorController();
    // Catches an empty reference as well as an ID that resolves to no object. m_Controller has not
    // been touched yet, so the Animator goes on with its former controller.
    if (overridden.GetInstanceID() == 0 || static_cast<RuntimeAnimatorController*>(overridden) == nullptr)
    {
        ErrorStringObject(Format("Could not set Runtime Animator Controller. The controller %s is an "
                                 "AnimatorOverrideController with no AnimatorController to override.",
                                 controller->GetName()),
                          GetInstanceID());
        return;
    }
    RuntimeAnimatorController* effective = AnimatorOverrideController::GetEffectiveController(controller);
    // Resolved before m_Controller changes, because the comparison below is between the old and
    // the new state. Going from a controller C to an override of C gives C on both sides, which
    // allows the swap in place; an override of another controller D gives D against C and rebinds.
    RuntimeAnimatorController* current = AnimatorOverrideController::GetEffectiveController(GetRuntimeAnimatorController());
    m_Controller.SetInstanceID(instanceID);
    if (effective != current || m_ControllerPlayable == nullptr || m_BoundPlayable == nullptr)
    {
        Rebind();
        return;
    }
    // Only the overrides change: the state machines keep their state, the clips are swapped in place.
    m_ControllerPlayable->SetOverrideController(controller);
    // Other clips can bring other curves, so the bindings are made again before the playables
    // allocate against m_EvaluationConstant.
    CreateBindings();
    SetLayerParametersMask();
    m_BoundPlayable->AnimationPlayableAllocateRecursive(&m_EvaluationConstant);
}

void Animator::PostProcessTopologyChangeMultithreaded(const FrameData&, Playable*, int)
{
    // Binding and set-up touch objects of the scene: off the main thread the rebuild only becomes due, and the
    // FK pass of the stage runs it before it collects its jobs.
    if (!Thread::CurrentThreadIsMainThread())
    {
        // The exchange returns the former value, so the shared count rises once per Animator and
        // not once per notification: three changes to one Animator before its rebuild add 1.
        if (!__atomic_exchange_n(&m_TopologyRebuildPending, true, __ATOMIC_RELAXED))
            __atomic_add_fetch(&s_TopologyRebuildsPending, 1, __ATOMIC_RELAXED);
        return;
    }
    RebuildAfterTopologyChange();
}

// Counterpart of the deferred branch above: the count falls only if the flag was set, so calling
// this twice, or with nothing pending, does not take away another Animator's entry.
void Animator::ClearTopologyRebuildPending()
{
    if (__atomic_exchange_n(&m_TopologyRebuildPending, false, __ATOMIC_RELAXED))
        __atomic_sub_fetch(&s_TopologyRebuildsPending, 1, __ATOMIC_RELAXED);
}

void Animator::RebuildAfterTopologyChange()
{
    // Cleared ahead of the early returns below, so that an Animator with nothing to rebuild does
    // not stay counted as pending.
    ClearTopologyRebuildPending();
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->GetAnimatorController() == nullptr)
        return;
    if (m_BoundPlayable == nullptr)
        return;
    if (m_BoundPlayable->ComputeNeedsBindingRebuilded())
    {
        // The default values go out through the old bindings, so they must be written before
        // ClearBindings drops them; otherwise a property that the new graph no longer animates
        // would keep its last animated value. The playable memory is likewise cleared before the
        // new bindings exist and created after them.
        WriteDefaultValuesNoDirty();
        ClearBindings();
        ClearPlayableMemory();
        CreateBindings();
        CreatePlayableMemory();
    }
    else if (!IsInitialized())
    {
        WriteDefaultValuesNoDirty();
        CreateObject();
    }
    // Also reached when neither branch above ran, so playables that joined the graph are allocated
    // even if the bindings still fit.
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->AnimationPlayableAllocateRecursive(&m_EvaluationConstant);
}

// Writes floats and object references, then the human skeleton pose, then the generic transforms.
// Each group is skipped when its source is null, so a partly set up Animator writes what it has;
// without generic bindings nothing is written.
void Animator::WriteDefaultValuesNoDirty()
{
    const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    if (generic == nullptr)
        return;
    const kinetra::animation::AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    if (output != nullptr && output->m_Values != nullptr)
    {
        OrvelEngine::Animation::SetGenericFloatPropertyValues(*generic, *output->m_Values);
        OrvelEngine::Animation::SetGenericPPtrPropertyValues(*generic, *output->m_Values);
    }
    const OrvelEngine::Animation::AvatarBindingConstant* avatarBinding = m_AvatarDataSet.m_AvatarBindingConstant;
    if (IsHuman() && avatarBinding != nullptr && avatarBinding->skeletonPose != nullptr)
        OrvelEngine::Animation::SetHumanTransformPropertyValues(*avatarBinding, *avatarBinding->skeletonPose, false);
    const kinetra::animation::ControllerBindingConstant* binding = generic->controllerBindingConstant;
    if (binding != nullptr && binding->m_DefaultValues != nullptr)
        OrvelEngine::Animation::SetGenericTransformPropertyValues(*generic, *binding->m_DefaultValues, nullptr);
}

// Looks up the root node and workspace of a state's blend tree. The two reference parameters are
// left as they were when nothing is found, so the caller must initialise them and test them
// afterwards.
void Animator::GetRootBlendTreeConstantAndWorkspace(int layer, int stateID,
                                                    const kinetra::animation::BlendTreeNodeConstant*& constant,
                                                    kinetra::animation::BlendTreeWorkspace*& workspace)
{
    using namespace kinetra;
    if (!HasAnimatorController())
        return;
    const AnimatorControllerPlayable::Memory& memory = m_ControllerPlayable->GetMemory();
    const animation::ControllerConstant* controller = memory.m_ControllerConstant;
    // The cast also rejects negative layers: -1 becomes 4294967295, which is not below the layer
    // count.
    if (controller == nullptr || memory.m_ControllerWorkspace == nullptr || (uint32_t)layer >= controller->m_LayerCount)
        return;
    const animation::LayerConstant* layerConstant = controller->m_LayerArray[(uint32_t)layer].GetOrNull();
    if (layerConstant == nullptr || layerConstant->m_StateMachineIndex >= controller->m_StateMachineCount)
        return;
    // Layers and state machines have separate index ranges. Several layers can name the same
    // machine and differ in the motion set, so both indices are taken from the layer.
    const uint32_t machineIndex = layerConstant->m_StateMachineIndex;
    const uint32_t motionSet = layerConstant->m_StateMachineMotionSetIndex;
    const statemachine::StateMachineConstant* machine = controller->m_StateMachineArray[machineIndex].GetOrNull();
    const statemachine::StateMachineWorkspace* machineWorkspace =
        memory.m_ControllerWorkspace->m_StateMachineWorkspace[machineIndex];
    if (machine == nullptr || machineWorkspace == nullptr || machineWorkspace->m_StateWorkspace == nullptr)
        return;
    const statemachine::StateWorkspace& stateWorkspace = *machineWorkspace->m_StateWorkspace;
    for (uint32_t i = 0; i < machine->m_StateConstantCount; ++i)
    {
        const statemachine::StateConstant* state = machine->m_StateConstantArray[i].GetOrNull();
        if (state == nullptr)
            continue;
        const uint32_t id = (uint32_t)stateID;
        // The ID may be the hash of the short name, the path or the full path.
        if (state->m_NameID != id && state->m_PathID != id && state->m_FullPathID != id)
            continue;
        const animation::BlendTreeConstant* tree = statemachine::GetBlendTreeConstant(*state, motionSet);
        // The node count guards the read of node 0 below, and the motion set is checked against
        // the workspace's own count before it indexes that array.
        if (tree == nullptr || tree->m_NodeCount == 0 || motionSet >= stateWorkspace.m_MotionSetCount)
            continue;
        constant = tree->m_NodeArray[0].GetOrNull();
        workspace = stateWorkspace.m_BlendTreeWorkspaceArray[motionSet];
    }
}
