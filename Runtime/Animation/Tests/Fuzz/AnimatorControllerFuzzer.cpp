// Fuzz entry of the stored animator controller asset (its base's fields, the
// size and compiled constant, the name table, clips, behaviour index and
// behaviours). The first byte picks the reader: bit 0 the streamed reader
// (bit 1 then its swapped byte order), else the type-tree reader. The rest is
// the asset's stored form. Properties: nothing crashes or hangs; a constant
// kept after the read passes the load check; what was read writes and reads
// back to the same bytes; waking the asset, looking up names and behaviour
// ranges and clearing it answer without faults.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
enum
{
    kStreamed = 1,
    kSwapped = 2
};

AnimatorController* MakeController()
{
    return static_cast<AnimatorController*>(Object::Produce(91, 0, kMemBaseObject, kCreateObjectDefault));
}

const TypeTree& Tree()
{
    static TypeTree tree;
    static bool made = false;
    if (!made)
    {
        AnimatorController* controller = MakeController();
        GenerateTypeTree(*controller, &tree);
        FuzzEntrySupport::DestroyObject(controller);
        made = true;
    }
    return tree;
}

void Check(AnimatorController& controller)
{
    if (controller.GetAsset() != nullptr &&
        !kinetra::animation::IsControllerConstantValid(controller.GetAsset(), (uint32_t)controller.GetAnimationClips().size()))
    {
        fprintf(stderr, "a read AnimatorController kept a constant that fails the load check\n");
        abort();
    }
}

void Use(AnimatorController& controller)
{
    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    controller.StringFromID(0);
    const StateMachineBehaviourVectorDescription& index = controller.GetStateMachineBehaviourVectorDescription();
    for (const auto& entry : index.m_StateMachineBehaviourRanges)
    {
        index.ForEachBehaviour(entry.first.m_StateID, entry.first.m_LayerIndex,
                               (uint32_t)controller.GetBehaviours().size(), [](uint32_t) {});
    }
    controller.MainThreadCleanup();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = []() {
        FuzzEntrySupport::InitializeObjectModelFuzzEntry();
        return true;
    }();
    (void)initialized;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 1, data + size);

    AnimatorController* controller = MakeController();
    if ((mode & kStreamed) != 0 && (mode & kSwapped) != 0)
        ReadObjectFromVector<true>(controller, bytes);
    else
        FuzzEntrySupport::ReadObject(*controller, (mode & kStreamed) != 0, Tree(), bytes);
    Check(*controller);

    dynamic_array<uint8_t> first = FuzzEntrySupport::WriteStreamed(*controller);
    AnimatorController* again = MakeController();
    FuzzEntrySupport::ReadObject(*again, true, Tree(), first);
    Check(*again);
    dynamic_array<uint8_t> second = FuzzEntrySupport::WriteStreamed(*again);
    if (first.size() != second.size() || (!first.empty() && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "AnimatorController read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n",
                first.size(), second.size());
        abort();
    }
    Use(*again);
    Use(*controller);
    FuzzEntrySupport::DestroyObject(again);
    FuzzEntrySupport::DestroyObject(controller);
    return 0;
}

// Seeds: an empty asset, and one holding the one-state controller of a clip
// with names, a clip reference and a behaviour index, for each reader.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    AnimatorController* empty = MakeController();
    const dynamic_array<uint8_t> emptyBytes = FuzzEntrySupport::WriteStreamed(*empty);
    FuzzEntrySupport::DestroyObject(empty);

    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(74, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("Walk");
    AnimatorController* controller = MakeController();
    controller->SetName("Controller");
    controller->SetAsset(RuntimeAnimatorController::BuildCustomController(*clip, nullptr, controller->GetAllocator()));
    controller->SetControllerSize(512);
    controller->GetTOS()[kinetra::processCRC32("Walk")] = "Walk";
    controller->GetTOS()[7] = "Base Layer";
    controller->GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(clip));
    StateMachineBehaviourVectorDescription& index = controller->GetBehaviourDescriptionForEdit();
    index.m_StateMachineBehaviourRanges.insert_one(std::make_pair(StateKey(kinetra::processCRC32("Walk"), 0), StateRange(0, 2)));
    index.m_StateMachineBehaviourIndices.push_back(0);
    index.m_StateMachineBehaviourIndices.push_back(1);
    controller->GetBehavioursForEdit().resize_initialized(2);
    const dynamic_array<uint8_t> fullBytes = FuzzEntrySupport::WriteStreamed(*controller);
    FuzzEntrySupport::DestroyObject(controller);
    FuzzEntrySupport::DestroyObject(clip);

    const struct
    {
        uint8_t mode;
        const char* name;
        const dynamic_array<uint8_t>* bytes;
    } seeds[] = {{kStreamed, "empty_streamed", &emptyBytes}, {0, "empty_tree", &emptyBytes},
                 {kStreamed, "full_streamed", &fullBytes},   {0, "full_tree", &fullBytes},
                 {kStreamed | kSwapped, "full_swapped", &fullBytes}};
    for (const auto& s : seeds)
    {
        dynamic_array<uint8_t> seed(kMemDefault);
        seed.push_back(s.mode);
        seed.insert(seed.end(), s.bytes->begin(), s.bytes->end());
        FuzzEntrySupport::WriteSeed(folder, s.name, seed);
    }
}
