// Fuzz entry of the stored animator override controller (its name, the
// referenced controller and the clip pairs). The first byte picks the reader
// (bits 0-1: streamed, swapped streamed, or the type-tree reader) and what the
// read controller refers to afterwards (bits 2-3: as stored, itself, a base
// controller with two clips, or an override controller that refers back to
// it). The rest is the stored form. Properties: nothing crashes or hangs;
// what was read writes and reads back to the same bytes; every reading,
// forwarding, change and build answers, and a chain that leads back answers
// as without a controller.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
enum
{
    kReaderMask = 3,
    kStreamed = 0,
    kSwapped = 1,
    kTree = 2,
    kTargetShift = 2,
    kTargetStored = 0,
    kTargetItself = 1,
    kTargetBase = 2,
    kTargetLoop = 3
};

Object* Make(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

AnimatorOverrideController* MakeOverride()
{
    return static_cast<AnimatorOverrideController*>(Make(221));
}

const TypeTree& Tree()
{
    static TypeTree tree;
    static bool made = false;
    if (!made)
    {
        AnimatorOverrideController* controller = MakeOverride();
        GenerateTypeTree(*controller, &tree);
        FuzzEntrySupport::DestroyObject(controller);
        made = true;
    }
    return tree;
}

/// Clips "Walk" and "Run" and a base controller playing them; they live as long as the process.
struct FuzzRig
{
    AnimationClip* walk;
    AnimationClip* run;
    AnimatorController* base;

    FuzzRig()
    {
        walk = static_cast<AnimationClip*>(Make(74));
        walk->SetName("Walk");
        run = static_cast<AnimationClip*>(Make(74));
        run->SetName("Run");
        base = static_cast<AnimatorController*>(Make(91));
        base->SetAsset(RuntimeAnimatorController::BuildCustomController(*walk, nullptr, base->GetAllocator()));
        base->GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(walk));
        base->GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(run));
    }
};

FuzzRig& Rig()
{
    static FuzzRig rig;
    return rig;
}

void Use(AnimatorOverrideController& controller)
{
    FuzzRig& rig = Rig();
    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    controller.GetOriginalClips();
    controller.GetAnimationClips();
    controller.GetOverrideClips();
    controller.GetAsset();
    controller.StringFromID(0);
    controller.GetBehaviours();
    controller.GetStateMachineBehaviourVectorDescription();
    AnimatorOverrideController::GetEffectiveController(&controller);
    controller.GetClip("Walk", true);
    controller.GetClip(PPtr<AnimationClip>(rig.run), false);
    controller.SetClip("Walk", PPtr<AnimationClip>(rig.run));
    controller.GetAnimationSetBindings();
    controller.PerformOverrideClipListCleanup();
    controller.GetAnimationSetBindings();
    controller.OnInvalidateAnimatorController();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = []() {
        FuzzEntrySupport::InitializeObjectModelFuzzEntry();
        AnimatorController::InitializeClass();
        AnimatorOverrideController::InitializeClass();
        return true;
    }();
    (void)initialized;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 1, data + size);

    AnimatorOverrideController* controller = MakeOverride();
    switch (mode & kReaderMask)
    {
    case kSwapped:
        ReadObjectFromVector<true>(controller, bytes);
        break;
    case kStreamed:
        FuzzEntrySupport::ReadObject(*controller, true, Tree(), bytes);
        break;
    default:
        FuzzEntrySupport::ReadObject(*controller, false, Tree(), bytes);
        break;
    }

    dynamic_array<uint8_t> first = FuzzEntrySupport::WriteStreamed(*controller);
    AnimatorOverrideController* again = MakeOverride();
    FuzzEntrySupport::ReadObject(*again, true, Tree(), first);
    dynamic_array<uint8_t> second = FuzzEntrySupport::WriteStreamed(*again);
    if (first.size() != second.size() || (!first.empty() && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "AnimatorOverrideController read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n",
                first.size(), second.size());
        abort();
    }
    FuzzEntrySupport::DestroyObject(again);

    AnimatorOverrideController* loop = nullptr;
    switch ((mode >> kTargetShift) & 3)
    {
    case kTargetItself:
        controller->SetAnimatorController(PPtr<RuntimeAnimatorController>(controller));
        break;
    case kTargetBase:
        controller->SetAnimatorController(PPtr<RuntimeAnimatorController>(Rig().base));
        break;
    case kTargetLoop:
        loop = MakeOverride();
        loop->SetAnimatorController(PPtr<RuntimeAnimatorController>(controller));
        controller->SetAnimatorController(PPtr<RuntimeAnimatorController>(loop));
        break;
    default:
        break;
    }
    const int target = (mode >> kTargetShift) & 3;
    Use(*controller);
    if ((target == kTargetItself || target == kTargetLoop) && controller->GetAsset() != nullptr)
    {
        fprintf(stderr, "an override controller whose chain leads back answered a compiled controller\n");
        abort();
    }
    controller->MainThreadCleanup();
    if (loop != nullptr)
    {
        loop->MainThreadCleanup();
        FuzzEntrySupport::DestroyObject(loop);
    }
    FuzzEntrySupport::DestroyObject(controller);
    return 0;
}

// Seeds: an empty controller, and one referring to the base with two entries
// (one with a null override), for each reader and each later target.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    AnimatorOverrideController* empty = MakeOverride();
    const dynamic_array<uint8_t> emptyBytes = FuzzEntrySupport::WriteStreamed(*empty);
    FuzzEntrySupport::DestroyObject(empty);

    FuzzRig& rig = Rig();
    AnimatorOverrideController* full = MakeOverride();
    full->SetName("Override");
    full->SetAnimatorController(PPtr<RuntimeAnimatorController>(rig.base));
    full->SetClip("Walk", PPtr<AnimationClip>(rig.run));
    full->SetClip("Run", PPtr<AnimationClip>());
    const dynamic_array<uint8_t> fullBytes = FuzzEntrySupport::WriteStreamed(*full);
    full->MainThreadCleanup();
    FuzzEntrySupport::DestroyObject(full);

    const struct
    {
        uint8_t reader;
        const char* name;
    } readers[] = {{kStreamed, "streamed"}, {kTree, "tree"}};
    const char* targets[] = {"stored", "itself", "base", "loop"};
    for (const auto& reader : readers)
    {
        for (uint8_t target = 0; target < 4; ++target)
        {
            for (const auto& form : {std::make_pair("empty", &emptyBytes), std::make_pair("two_entries", &fullBytes)})
            {
                dynamic_array<uint8_t> seed(kMemDefault);
                seed.push_back((uint8_t)(reader.reader | (target << kTargetShift)));
                seed.insert(seed.end(), form.second->begin(), form.second->end());
                FuzzEntrySupport::WriteSeed(folder, std::string(form.first) + "_" + reader.name + "_" + targets[target], seed);
            }
        }
    }
}
