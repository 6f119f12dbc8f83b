/*
 * Ties an animator controller to its users and its clips through two user lists, and builds or
 * frees a controller constant with a single state named after one clip. Each announced change
 * raises the change count before the message goes out, so data built from an older count can be
 * recognised as stale. Clip links are rebuilt from nothing on each registration. The custom
 * controller is allocated piece by piece and freed by a matching walk, so a piece added to the
 * builder also needs its release in DestroyCustomController, with the same allocator.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/kinetra/BlendTree.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_ObjectUsers(this, kMemDynamicArray), m_DependencyList(this, kMemDynamicArray)
{
}

// Both lists were dissolved in MainThreadCleanup; the destructor, which may run
// on the thread that deletes unloaded objects, runs the threaded clean-up and
// only releases the lists' storage (with the members).
RuntimeAnimatorController::~RuntimeAnimatorController()
{
    ThreadedCleanup();
}

void RuntimeAnimatorController::MainThreadCleanup()
{
    // The count rises before the message, so a user that compares counts while handling it already
    // sees the new value.
    ++m_ChangeCount;
    // This has to come before m_ObjectUsers.Clear(): once the links are dissolved the message
    // would reach nobody.
    m_ObjectUsers.SendMessage(kDidModifyAnimatorController);
    m_DependencyList.Clear();
    m_ObjectUsers.Clear();
    Super::MainThreadCleanup();
}

void RuntimeAnimatorController::NotifyObjectUsers(const MessageIdentifier& message)
{
    ++m_ChangeCount;
    m_ObjectUsers.SendMessage(message);
}

void RuntimeAnimatorController::RegisterAnimationClips()
{
    // Dropping the old links first keeps a repeated call from leaving the controller tied to clips
    // it no longer lists.
    m_DependencyList.Clear();
    const AnimationClipVector clips = GetAnimationClipsToRegister();
    m_DependencyList.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
    {
        // Instance ID 0 is an empty reference. A non-zero ID can still fail to resolve, which the
        // null test after the conversion covers.
        if (reference.GetInstanceID() == 0)
            continue;
        AnimationClip* clip = reference;
        if (clip != nullptr)
            clip->AddSelfToDependencies(m_DependencyList);
    }
}

kinetra::animation::ControllerConstant* RuntimeAnimatorController::BuildCustomController(
    const AnimationClip& clip, const kinetra::animation::ControllerConstant* source, kinetra::memory::Allocator& allocator)
{
    using namespace kinetra;
    // Only the clip's name enters the constant, as one hash that fills all three id arguments of
    // the state. Two clips of the same name therefore give the same ids.
    const uint32_t id = processCRC32(clip.GetName());

    // The tree is created with no nodes. It is passed to the state as an array of one, like the
    // state, layer and machine below.
    animation::BlendTreeConstant* tree = animation::CreateBlendTreeConstant(nullptr, 0, allocator);
    statemachine::StateConstant* state = statemachine::CreateStateConstant(
        nullptr, 0, 1.0f, 0, true, true, false, 0, 0.0f, 0, &tree, 1, id, id, id, 0, true, allocator);
    statemachine::StateMachineConstant* machine =
        statemachine::CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, allocator);
    animation::LayerConstant* layer = animation::CreateLayerConstant(0, 0, allocator);
    layer->m_BodyMask = human::FullBodyMask();

    // Both a missing source and a source without values end up as null here, and then an empty
    // value constant is constructed instead.
    const ValueArrayConstant* sourceValues =
        source != nullptr && !source->m_Values.IsNull() ? source->m_Values.Get() : nullptr;
    // The values are copied rather than shared with source, because DestroyCustomController frees
    // them together with the controller.
    ValueArrayConstant* values = sourceValues != nullptr
                                     ? CreateValueArrayConstantCopy(sourceValues, sourceValues->m_Count, allocator)
                                     : allocator.Construct<ValueArrayConstant>();
    // The defaults are laid out from the new value constant first, then overwritten with those of
    // the source when it has some.
    ValueArray* defaults = CreateValueArray(values, allocator);
    if (source != nullptr && !source->m_DefaultValues.IsNull())
        ValueArrayCopy(source->m_DefaultValues.Get(), defaults);

    return animation::CreateControllerConstant(1, &layer, 1, &machine, values, defaults, allocator);
}

void RuntimeAnimatorController::DestroyCustomController(kinetra::animation::ControllerConstant* controller,
                                                        kinetra::memory::Allocator& allocator)
{
    using namespace kinetra;
    if (controller == nullptr)
        return;
    // Children go before their parents, since each is reached only through its parent's array:
    // blend trees, then the state, then its machine.
    for (uint32_t m = 0; m < controller->m_StateMachineCount; ++m)
    {
        statemachine::StateMachineConstant* machine = controller->m_StateMachineArray.Get()[m].GetOrNull();
        if (machine == nullptr)
            continue;
        for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
        {
            statemachine::StateConstant* state = machine->m_StateConstantArray.Get()[s].GetOrNull();
            if (state == nullptr)
                continue;
            for (uint32_t t = 0; t < state->m_BlendTreeCount; ++t)
                animation::DestroyBlendTreeConstant(state->m_BlendTreeConstantArray.Get()[t].GetOrNull(), allocator);
            statemachine::DestroyStateConstant(state, allocator);
        }
        statemachine::DestroyStateMachineConstant(machine, allocator);
    }
    for (uint32_t l = 0; l < controller->m_LayerCount; ++l)
        animation::DestroyLayerConstant(controller->m_LayerArray.Get()[l].GetOrNull(), allocator);
    DestroyValueArray(controller->m_DefaultValues.GetOrNull(), allocator);
    DestroyValueArrayConstant(controller->m_Values.GetOrNull(), allocator);
    // The controller goes last because the layer, default and value pointers above are read from
    // it.
    animation::DestroyControllerConstant(controller, allocator);
}

template<class TransferFunction>
void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    // The user lists and the change count are runtime state and are not transferred here.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(RuntimeAnimatorController, RuntimeAnimatorController)
IMPLEMENT_OBJECT_SERIALIZE(RuntimeAnimatorController)
