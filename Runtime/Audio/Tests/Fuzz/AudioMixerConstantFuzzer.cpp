// Fuzz entry of a mixer constant from stored bytes: the streamed read into
// blocks of a counting allocator, the check that refuses a constant whose
// indices do not hold together, and for a constant it accepts the runtime
// graph on the non-real-time kit, three updates with a rendered block between
// them, and the release. Properties: nothing crashes, hangs or reads outside
// the arrays read, and every block is given back.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/KitTest.h"
#include "Runtime/Audio/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/mixer/AudioMixerUpdate.h"
#include "Runtime/Audio/Tests/TwoGroupMixer.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

using namespace audio::mixer;

namespace
{
// Runs arbitrary bytes through the mixer constant's own Transfer, and writes the seed inputs that
// start the search. One CountingMixerAllocator per input supplies the constant's arrays and the
// runtime memory, so its count of live blocks has to be back at zero once both are destroyed. An
// input passes through the read, the usability check, the runtime memory, the updates and the two
// releases, in that order; a refused constant skips straight to its own release. The FMOD system
// is the exception: it is created once and shared by later inputs. The seeds mostly come from the
// same Transfer in the writing direction, so their layout matches what the read expects.
class CountingMixerAllocator : public kinetra::memory::Allocator
{
public:
    // The alignment asked for is ignored: each block is aligned to 16, and Deallocate has to pass
    // the same 16 to the matching aligned delete.
    void* Allocate(uint64_t size, uint64_t) override
    {
        // A damaged array length can ask for gigabytes. Requests above 64 MiB (67108864 bytes) get
        // null and are not counted, so they owe no release.
        if (size > (64u << 20))
            return nullptr;
        ++live;
        // A request of zero bytes still takes one byte, so it is a real block that counts and must
        // be given back.
        return ::operator new((size_t)(size ? size : 1), std::align_val_t(16));
    }
    void Deallocate(void* ptr) override
    {
        // Null was never counted, so lowering the count for it would hide a block that is still
        // out.
        if (!ptr)
            return;
        --live;
        ::operator delete(ptr, std::align_val_t(16));
    }
    // Blocks out at this moment, not bytes. It is signed, so one release too many shows as -1 and
    // fails the check for zero just as a leak does.
    long live = 0;
};

FMOD::System* MixerFuzzSystem()
{
    // Built on the first constant that is accepted and kept for the life of the process. The
    // output is configured before the system is created, and a failure aborts, so callers never
    // get null.
    static FMOD::System* system = [] {
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nrt";
        FMOD::KitTest::Configure(setup);
        FMOD::System* created = nullptr;
        if (FMOD::System_Create(&created) != FMOD_OK || created->init(8, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
            abort();
        return created;
    }();
    return system;
}

// Takes raw memory and value-initialises each item: numbers start at zero, structs at their
// defaults. The result is used without a test, so counts must stay well under the allocator's 64
// MiB limit.
template<class T>
T* MixerSeedItems(kinetra::memory::Allocator& allocator, size_t count)
{
    T* items = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    for (size_t i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

/// Two groups (Master, Music with a low-pass, a receive and a send), two snapshots and an exposed value.
AudioMixerConstant* MakeSeedConstant(kinetra::memory::Allocator& allocator, bool withEffects)
{
    AudioMixerConstant* c = allocator.Construct<AudioMixerConstant>();
    c->numGroups = 2;
    GroupConstant* groups = MixerSeedItems<GroupConstant>(allocator, 2);
    // The indices point into each snapshot's value array: 0 and 1 are volume and pitch of group 0,
    // 2 and 3 those of group 1, and 4 and 5 the low-pass parameters.
    groups[0].volumeIndex = 0;
    groups[0].pitchIndex = 1;
    groups[1].parentConstantIndex = 0;
    groups[1].volumeIndex = 2;
    groups[1].pitchIndex = 3;
    c->groups = groups;
    c->groupGUIDs = MixerSeedItems<OrvelGUID>(allocator, 2);
    // Names lie end to end, each closed by a zero. sizeof counts both zeros: 6 + 1 + 5 + 1 = 13
    // bytes.
    const char names[] = "Master\0Music";
    char* buffer = MixerSeedItems<char>(allocator, sizeof(names));
    std::memcpy(buffer, names, sizeof(names));
    c->groupNameBuffer = buffer;
    c->groupNameBufferLength = sizeof(names);
    const uint32_t values = 6;
    if (withEffects)
    {
        c->numEffects = 3;
        EffectConstant* effects = MixerSeedItems<EffectConstant>(allocator, 3);
        effects[0].type = FMOD_DSP_TYPE_LOWPASS;
        effects[0].groupConstantIndex = 1;
        effects[0].numParameters = 2;
        uint32_t* parameters = MixerSeedItems<uint32_t>(allocator, 2);
        parameters[0] = 4;
        parameters[1] = 5;
        effects[0].parameterIndices = parameters;
        effects[1].type = -4;
        effects[1].groupConstantIndex = 0;
        // The send sits in group 1 and targets effect 1, which sits in group 0. Its wet level
        // reads value 2, the slot that also holds group 1's volume, so one number drives both.
        effects[2].type = -3;
        effects[2].groupConstantIndex = 1;
        effects[2].sendTargetEffectIndex = 1;
        effects[2].wetMixLevelIndex = 2;
        c->effects = effects;
        c->effectGUIDs = MixerSeedItems<OrvelGUID>(allocator, 3);
        c->numSideChainBuffers = 1;
    }
    c->numSnapshots = 2;
    SnapshotConstant* snapshots = MixerSeedItems<SnapshotConstant>(allocator, 2);
    // One row per snapshot. Only slot 2 (0 to -10) and slot 4 (22000 to 220) differ, so a
    // transition moves one group volume and one effect parameter.
    const float table[2][values] = {{0.0f, 1.0f, 0.0f, 1.0f, 22000.0f, 1.0f}, {0.0f, 1.0f, -10.0f, 1.0f, 220.0f, 1.0f}};
    for (int i = 0; i < 2; ++i)
    {
        snapshots[i].nameHash = (uint32_t)i + 1;
        snapshots[i].numValues = values;
        float* v = MixerSeedItems<float>(allocator, values);
        std::memcpy(v, table[i], sizeof(table[i]));
        snapshots[i].values = v;
    }
    // Transition types and indices are parallel arrays: entry 0 gives type 5 to value 4. Snapshot
    // 0 has none, so both the empty and the filled case are stored.
    snapshots[1].numTransitions = 1;
    uint32_t* types = MixerSeedItems<uint32_t>(allocator, 1);
    uint32_t* indices = MixerSeedItems<uint32_t>(allocator, 1);
    types[0] = 5;
    indices[0] = 4;
    snapshots[1].transitionTypes = types;
    snapshots[1].transitionIndices = indices;
    c->snapshots = snapshots;
    c->snapshotGUIDs = MixerSeedItems<OrvelGUID>(allocator, 2);
    c->numExposedParameters = 1;
    uint32_t* exposedNames = MixerSeedItems<uint32_t>(allocator, 1);
    uint32_t* exposedIndices = MixerSeedItems<uint32_t>(allocator, 1);
    // Name 7 exposes value 2, the volume of group 1.
    exposedNames[0] = 7;
    exposedIndices[0] = 2;
    c->exposedParameterNames = exposedNames;
    c->exposedParameterIndices = exposedIndices;
    return c;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size > (1u << 20))
        return 0;
    // Declared outside the inner scope, so the reader, the transfer and the byte copy are gone
    // before the count is looked at.
    CountingMixerAllocator allocator;
    {
        dynamic_array<uint8_t> bytes(kMemDefault);
        bytes.assign(data, data + size);
        AudioMixerConstant* constant = allocator.Construct<AudioMixerConstant>();
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> transfer;
        // Gives the transfer the allocator for the constant's arrays, passed as a pointer to the
        // base class.
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        transfer.GetCachedReader().InitRead(source, 0, bytes.size());
        constant->Transfer(transfer);
        transfer.GetCachedReader().End();
        if (IsAudioMixerConstantUsable(*constant))
        {
            FMOD::System* system = MixerFuzzSystem();
            AudioMixerMemory* memory = CreateAudioMixerMemory(*constant, system, allocator, 1, true);
            if (memory)
            {
                // Starts towards the last snapshot over 0.05. With steps of 0.02 the first two
                // updates (0.02, 0.04) fall inside the transition and the third (0.06) past its
                // end, so both states are run.
                TransitionToSnapshot(*constant, *memory, constant->numSnapshots - 1, 0.05f);
                for (int i = 0; i < 3; ++i)
                {
                    UpdateAudioMixerMemory(*constant, *memory, 0.02f, system, 1e-8f);
                    FMOD::KitTest::Render(system, 1);
                }
                // The system outlives this input, so the rendered samples are taken out and
                // dropped instead of being left for the next one.
                std::vector<float> discard;
                FMOD::KitTest::TakeCapture(system, &discard);
                // The runtime memory goes first, because its release still reads the constant.
                DestroyAudioMixerMemory(memory, *constant, system, allocator);
            }
        }
        // Also reached by a constant that was refused or only partly read, so the release has to
        // cope with arrays that never arrived.
        DestroyAudioMixerConstant(constant, allocator);
    }
    if (allocator.live != 0)
    {
        fprintf(stderr, "%ld mixer blocks not given back\n", allocator.live);
        abort();
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    CountingMixerAllocator allocator;
    // The last: the effects' mixer with stored levels past the float's range
    // (a volume at +infinity, a send's wet level at 2.7e31 dB): gains of
    // infinity, never an exponent converted to an integer it does not fit.
    const char* const names[] = {"mixer-groups", "mixer-effects", "mixer-sample-scene", "mixer-levels-past-the-float-range"};
    for (int i = 0; i < 4; ++i)
    {
        // Index 0 is the mixer without effects, 1 and 3 the one with effects, 2 the sample scene's
        // mixer.
        AudioMixerConstant* constant =
            i == 2 ? audiotest::MakeMasterMusicConstant(allocator, audiotest::SampleSceneMixerRows()) : MakeSeedConstant(allocator, i != 0);
        if (i == 3)
        {
            // Slot 0 is the volume of group 0 in the first snapshot; slot 2 is both the volume of
            // group 1 and the send's wet level in the second.
            float* start = constant->snapshots[0].values.Get();
            float* target = constant->snapshots[1].values.Get();
            start[0] = std::numeric_limits<float>::infinity();
            target[2] = 2.69593e31f;
        }
        dynamic_array<uint8_t> bytes(kMemDefault);
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
        constant->Transfer(transfer);
        // The cached writer has to finish before the bytes are handed on as a seed.
        transfer.GetCachedWriter().CompleteWriting();
        FuzzEntrySupport::WriteSeed(folder, names[i], bytes);
        DestroyAudioMixerConstant(constant, allocator);
    }
    AudioMixerConstant empty;
    dynamic_array<uint8_t> bytes(kMemDefault);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    empty.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    FuzzEntrySupport::WriteSeed(folder, "mixer-empty", bytes);

    // Damaged data: two effects with parameters and two snapshots with values
    // and transitions, but one GUID of each, so the records past the shared
    // count hold arrays of their own that must still be given back.
    dynamic_array<uint8_t> shorter(kMemDefault);
    // Appends a 32-bit value lowest byte first, so word(2) adds 02 00 00 00.
    auto word = [&shorter](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            shorter.push_back((uint8_t)(value >> (8 * i)));
    };
    word(0);  // groups
    word(0);  // group GUIDs
    word(2);
    // Each effect record ends with a parameter count of 2 and the indices 0 and 1, so each owns an
    // array.
    for (int effect = 0; effect < 2; ++effect)
        for (uint32_t value : {(uint32_t)FMOD_DSP_TYPE_LOWPASS, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u, 2u, 0u, 1u})
            word(value);
    // A GUID count of 1 and the four words of that GUID, against two effects.
    for (uint32_t value : {1u, 1u, 2u, 3u, 4u})
        word(value);
    word(0);  // side-chain buffers
    word(2);
    // Per snapshot: name hash 1, two values of 0, one transition type (5) and one transition index
    // (0), which makes three arrays each.
    for (int snapshot = 0; snapshot < 2; ++snapshot)
        for (uint32_t value : {1u, 2u, 0u, 0u, 1u, 5u, 1u, 0u})
            word(value);
    // One snapshot GUID (5, 6, 7, 8) against two snapshots; the zeros leave what follows empty.
    for (uint32_t value : {1u, 5u, 6u, 7u, 8u, 0u, 0u, 0u, 0u, 0u})
        word(value);
    FuzzEntrySupport::WriteSeed(folder, "mixer-fewer-guids-than-records", shorter);
}
