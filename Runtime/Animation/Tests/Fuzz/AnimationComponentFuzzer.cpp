// Fuzz entry of the stored Animation component. The first byte picks the
// reader (bit 0: streamed native, else the type-tree reader; bit 1: the tree
// of type version 2 with "m_AnimateOnlyIfVisible" instead of the current
// one); the rest is the component's stored form. Properties: nothing crashes
// or hangs; a read component never holds culling type 2 or 3; what was read
// writes and reads back to the same bytes; waking the component and asking
// for its states answers without a game object.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

namespace
{
// Bits of the mode byte: 0 reads through the current tree, 2 through the version 2 tree, and a set
// bit 0 selects the streamed reader.
enum
{
    kStreamed = 1,
    kVersionTwoTree = 2
};

// The number must be that of Animation, as the cast is unchecked. The caller destroys the object
// with DestroyObject.
Animation* MakeAnimation()
{
    return static_cast<Animation*>(Object::Produce(111, 0, kMemBaseObject, kCreateObjectDefault));
}

/// The stored layout of type version 2.
struct AnimationV2
{
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    PPtr<Object> m_Animation;
    std::vector<PPtr<Object> > m_Animations;
    int m_WrapMode = 2;
    bool m_AnimateOnlyIfVisible = true;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;

    // Gives the fields in stored order. The same function builds the version 2 tree and writes the
    // version 2 seed, so the two agree; reordering or renaming a line changes both.
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // Pads the single byte of m_Enabled to four, so the reference after it starts on a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(m_Animation, "m_Animation");
        transfer.Transfer(m_Animations, "m_Animations");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_AnimateOnlyIfVisible, "m_AnimateOnlyIfVisible");
        transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        // Pads the three one-byte flags to four bytes.
        transfer.Align();
    }
};

// Makes each tree once and keeps it for later inputs, with versionTwo as the index.
const TypeTree& Tree(bool versionTwo)
{
    static TypeTree trees[2];
    static bool made[2] = {false, false};
    if (!made[versionTwo])
    {
        if (versionTwo)
        {
            // The live component describes only its current layout, so the old tree is taken from
            // the stand-alone struct.
            AnimationV2 layout;
            ProxyTransfer proxy(trees[1], kNoTransferInstructionFlags, &layout, (int)sizeof(layout));
            proxy.BeginTransfer("Base", "Animation", &layout, kNoTransferFlags);
            // Has to come between BeginTransfer and EndTransfer, where it marks the open root
            // node. The version in the tree is what tells a reader that the data has the old form.
            proxy.SetVersion(2);
            layout.Transfer(proxy);
            proxy.EndTransfer();
        }
        else
        {
            Animation* animation = MakeAnimation();
            GenerateTypeTree(*animation, &trees[0]);
            FuzzEntrySupport::DestroyObject(animation);
        }
        made[versionTwo] = true;
    }
    return trees[versionTwo];
}

// Runs after both reads, since the culling type comes straight from the input the first time and
// from the component's own output the second time.
void Check(Animation& animation)
{
    if (animation.GetCullingType() == 2 || animation.GetCullingType() == 3)
    {
        fprintf(stderr, "a read Animation kept culling type %d\n", animation.GetCullingType());
        abort();
    }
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

    Animation* animation = MakeAnimation();
    FuzzEntrySupport::ReadObject(*animation, (mode & kStreamed) != 0, Tree((mode & kVersionTwoTree) != 0), bytes);
    Check(*animation);

    // Whatever form the input had, this write uses the current layout. The second read can
    // therefore be streamed, and a version 2 input is compared in its converted form.
    dynamic_array<uint8_t> first = FuzzEntrySupport::WriteStreamed(*animation);
    Animation* again = MakeAnimation();
    FuzzEntrySupport::ReadObject(*again, true, Tree(false), first);
    Check(*again);
    dynamic_array<uint8_t> second = FuzzEntrySupport::WriteStreamed(*again);
    // Equal sizes are required before memcmp runs, and two empty arrays count as equal without
    // calling it.
    if (first.size() != second.size() || (!first.empty() && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "Animation read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n",
                first.size(), second.size());
        abort();
    }
    // Waking comes after the comparison, so nothing it changes in the component can show up as a
    // difference in the bytes.
    again->AwakeFromLoad(kDefaultAwakeFromLoad);
    again->GetStateCount();
    again->IsPlaying();
    FuzzEntrySupport::DestroyObject(again);
    FuzzEntrySupport::DestroyObject(animation);
    return 0;
}

// Seeds: a component with clip references and every setting, for each reader.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    Animation* animation = MakeAnimation();
    // The settings are changed before the write so that the seed carries set values and not just
    // those of a fresh component.
    animation->SetWrapMode(2);
    animation->SetCullingType(1);
    animation->SetAnimatePhysics(true);
    animation->SetPlayAutomatically(false);
    const dynamic_array<uint8_t> current = FuzzEntrySupport::WriteStreamed(*animation);
    FuzzEntrySupport::DestroyObject(animation);

    AnimationV2 v2;
    // Three null references, so the reader meets an array with elements.
    v2.m_Animations.resize(3);
    const dynamic_array<uint8_t> old = WriteStreamed(v2);

    // The current bytes serve two readers, because the streamed and the tree form hold the same
    // data. The old bytes are paired only with the version 2 tree, which describes them.
    const struct
    {
        uint8_t mode;
        const char* name;
        const dynamic_array<uint8_t>* bytes;
    } seeds[] = {{kStreamed, "streamed", &current}, {0, "tree", &current}, {kVersionTwoTree, "version2", &old}};
    // Each seed is the mode byte followed by the stored form, just as the entry splits its input.
    for (const auto& s : seeds)
    {
        dynamic_array<uint8_t> seed(kMemDefault);
        seed.push_back(s.mode);
        seed.insert(seed.end(), s.bytes->begin(), s.bytes->end());
        FuzzEntrySupport::WriteSeed(folder, s.name, seed);
    }
}
