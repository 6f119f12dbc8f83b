// Fuzz entry of the stored Animator component. The first byte picks the
// reader (bit 0: streamed native, else the type-tree reader; bit 1: the tree
// of type version 2 with "m_AnimatePhysics" instead of "m_UpdateMode"); the
// rest is the component's stored form. Properties: nothing crashes or hangs; a
// version-2 read gives update mode 0 or 1; what was read writes and reads
// back to the same bytes; waking the component without a game object leaves
// it not initialized, and its stages and clock answer.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Tests/AnimatorStoredForms.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

namespace
{
enum
{
    kStreamed = 1,
    kVersionTwoTree = 2
};

Animator* MakeAnimator()
{
    return static_cast<Animator*>(Object::Produce(95, 0, kMemBaseObject, kCreateObjectDefault));
}


const TypeTree& Tree(bool versionTwo)
{
    static TypeTree trees[2];
    static bool made[2] = {false, false};
    if (!made[versionTwo])
    {
        if (versionTwo)
        {
            AnimatorV2 layout;
            ProxyTransfer proxy(trees[1], kNoTransferInstructionFlags, &layout, (int)sizeof(layout));
            proxy.BeginTransfer("Base", "Animator", &layout, kNoTransferFlags);
            proxy.SetVersion(2);
            layout.Transfer(proxy);
            proxy.EndTransfer();
        }
        else
        {
            Animator* animator = MakeAnimator();
            GenerateTypeTree(*animator, &trees[0]);
            FuzzEntrySupport::DestroyObject(animator);
        }
        made[versionTwo] = true;
    }
    return trees[versionTwo];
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
    const bool versionTwo = (mode & kStreamed) == 0 && (mode & kVersionTwoTree) != 0;
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 1, data + size);

    Animator* animator = MakeAnimator();
    animator->SetUpdateModeInternal(Animator::kUpdateModeUnscaledTime);
    FuzzEntrySupport::ReadObject(*animator, (mode & kStreamed) != 0, Tree(versionTwo), bytes);
    if (versionTwo && animator->GetUpdateMode() != Animator::kUpdateModeNormal &&
        animator->GetUpdateMode() != Animator::kUpdateModeAnimatePhysics)
    {
        fprintf(stderr, "a version-2 Animator read gave update mode %d\n", (int)animator->GetUpdateMode());
        abort();
    }

    dynamic_array<uint8_t> first = FuzzEntrySupport::WriteStreamed(*animator);
    Animator* again = MakeAnimator();
    FuzzEntrySupport::ReadObject(*again, true, Tree(false), first);
    dynamic_array<uint8_t> second = FuzzEntrySupport::WriteStreamed(*again);
    if (first.size() != second.size() || (!first.empty() && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "Animator read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n",
                first.size(), second.size());
        abort();
    }
    again->CreateObject();
    if (again->IsInitialized())
    {
        fprintf(stderr, "an Animator without a game object was initialized\n");
        abort();
    }
    dynamic_array<StageDesc> stages(kMemTempAlloc);
    again->GetStages(stages);
    again->GetTimeUpdateMode();
    FuzzEntrySupport::DestroyObject(again);
    FuzzEntrySupport::DestroyObject(animator);
    return 0;
}

// Seeds: an Animator of version 3 with every setting changed, for each reader, and one of version 2.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    Animator* animator = MakeAnimator();
    animator->SetCullingModeInternal(Animator::kCullingSkipAll);
    animator->SetUpdateModeInternal(Animator::kUpdateModeUnscaledTime);
    animator->SetHasTransformHierarchyInternal(false);
    const dynamic_array<uint8_t> current = FuzzEntrySupport::WriteStreamed(*animator);
    FuzzEntrySupport::DestroyObject(animator);

    AnimatorV2 v2;
    const dynamic_array<uint8_t> old = WriteStreamed(v2);

    const struct
    {
        uint8_t mode;
        const char* name;
        const dynamic_array<uint8_t>* bytes;
    } seeds[] = {{kStreamed, "version3_streamed", &current}, {0, "version3_tree", &current},
                 {kVersionTwoTree, "version2", &old}};
    for (const auto& s : seeds)
    {
        dynamic_array<uint8_t> seed(kMemDefault);
        seed.push_back(s.mode);
        seed.insert(seed.end(), s.bytes->begin(), s.bytes->end());
        FuzzEntrySupport::WriteSeed(folder, s.name, seed);
    }
}
