// Building and releasing a mixer's runtime memory on the capture output of
// the kit: the graph of channel groups and effects, the side-chain slots, the
// fader coefficients, and the check that refuses a constant whose indices do
// not hold together.

#include "Runtime/Audio/mixer/AudioMixerMath.h"
#include "Runtime/Audio/mixer/AudioMixerQueries.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/mixer/AudioMixerUpdate.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace audio::mixer;

namespace
{
/// Counts what it gives out and what comes back.
class MixerMemoryAllocator : public kinetra::memory::Allocator
{
public:
    // Blocks still held are freed here, so a test that stops early at an ASSERT does not leak
    // them. The alignment passed must match the one used in Allocate.
    ~MixerMemoryAllocator()
    {
        for (void* block : m_Blocks)
            ::operator delete(block, std::align_val_t(16));
    }
    // The requested alignment is ignored and every block is aligned to 16 bytes, which suits types
    // that need no more than that. A size of zero still gets a block of its own, so it can be
    // tracked and freed like the rest.
    void* Allocate(uint64_t size, uint64_t) override
    {
        void* block = ::operator new((size_t)(size ? size : 1), std::align_val_t(16));
        m_Blocks.push_back(block);
        return block;
    }
    // The pointer is looked up before anything is freed. A foreign pointer, a null or a second
    // free of the same block therefore fails the test instead of reaching operator delete.
    void Deallocate(void* ptr) override
    {
        for (size_t i = 0; i < m_Blocks.size(); ++i)
            if (m_Blocks[i] == ptr)
            {
                ::operator delete(ptr, std::align_val_t(16));
                m_Blocks.erase(m_Blocks.begin() + i);
                return;
            }
        ADD_FAILURE() << "freed a block it did not give out";
    }
    // Zero after a destroy call means that every block handed out has come back.
    size_t Live() const { return m_Blocks.size(); }

private:
    std::vector<void*> m_Blocks;
};

/// One effect of a test constant.
struct MixerEffectRow
{
    int32_t type;
    uint32_t groupConstantIndex;
    uint32_t sendTargetEffectIndex;
    uint32_t wetMixLevelIndex;
};

// The defaults lie far outside the small arrays used here and serve for an effect with no send
// target and no wet level of its own. A row that needs only a wet level has to pass the first one
// explicitly, as the reverb row does.
MixerEffectRow MixerEffect(int32_t type, uint32_t group, uint32_t sendTarget = 0xFFFFFFFFu, uint32_t wet = 0xFFFFFFFFu)
{
    return MixerEffectRow{type, group, sendTarget, wet};
}

/// Transitions of one snapshot, exposed values and group flags of a test constant.
struct MixerExtras
{
    // Read only when transitionIndices is not empty; it must then be the index of an existing
    // snapshot.
    uint32_t snapshot = 0;
    // Runs parallel to transitionTypes: entry k names a value and the other list gives its curve.
    // Build reads both up to the length of this one, so the types must not be shorter.
    std::vector<uint32_t> transitionIndices;
    std::vector<uint32_t> transitionTypes;
    std::vector<uint32_t> exposedIndices;
    // A negative number leaves the bypass flag of every group as constructed.
    int bypassGroup = -1;
};

/// A constant made in a test: groups (the first the master) with one volume
/// and one pitch value each, effects and snapshots of P values.
class MixerConstantBuilder
{
public:
    // Only a reference is kept, so the allocator has to outlive the builder. The tests declare the
    // allocator first, which makes it the last to be destroyed.
    explicit MixerConstantBuilder(kinetra::memory::Allocator& allocator) : m_Allocator(allocator) {}
    /// Hands the constant to its new owner (which frees it from the same allocator).
    AudioMixerConstant* Release()
    {
        // Clearing the member keeps the destructor from freeing a constant that now belongs to
        // someone else.
        AudioMixerConstant* constant = m_Constant;
        m_Constant = nullptr;
        return constant;
    }
    ~MixerConstantBuilder()
    {
        if (m_Constant)
            DestroyAudioMixerConstant(m_Constant, m_Allocator);
    }
    // The parent is an index into the same list of groups, and the master uses -1 for having none.
    struct Group
    {
        const char* name;
        int parent;
    };
    // Nothing is validated, so a test can deliberately build a constant that the usability check
    // must refuse. Call it once per builder: a second call would overwrite the only pointer the
    // destructor frees. The result is writable, which lets tests fill in GUIDs, name hashes or
    // effect parameters afterwards.
    AudioMixerConstant& Build(const std::vector<Group>& groups, const std::vector<MixerEffectRow>& effects,
                              const std::vector<std::vector<float>>& snapshots, uint32_t sideChains = 0, const char* plugins = nullptr,
                              uint32_t pluginsLength = 0, const MixerExtras& extras = MixerExtras())
    {
        m_Constant = m_Allocator.Construct<AudioMixerConstant>();
        AudioMixerConstant& c = *m_Constant;
        c.numGroups = (uint32_t)groups.size();
        GroupConstant* g = Items<GroupConstant>(groups.size());
        std::string names;
        for (size_t i = 0; i < groups.size(); ++i)
        {
            g[i].parentConstantIndex = groups[i].parent;
            // Group i owns values 2i and 2i + 1. Two groups thus take values 0 to 3, and a
            // snapshot's values from 4 on are free for wet levels and effect parameters.
            g[i].volumeIndex = (uint32_t)(2 * i);
            g[i].pitchIndex = (uint32_t)(2 * i + 1);
            names += groups[i].name;
            // Each name keeps its terminator in the shared buffer, so Master and Music together
            // take 7 + 6 = 13 bytes.
            names.push_back('\0');
        }
        c.groups = g;
        c.groupGUIDs = Items<OrvelGUID>(groups.size());
        Text(c.groupNameBuffer, c.groupNameBufferLength, names.data(), (uint32_t)names.size());
        c.numEffects = (uint32_t)effects.size();
        EffectConstant* e = Items<EffectConstant>(effects.size());
        for (size_t i = 0; i < effects.size(); ++i)
        {
            e[i].type = effects[i].type;
            e[i].groupConstantIndex = effects[i].groupConstantIndex;
            e[i].sendTargetEffectIndex = effects[i].sendTargetEffectIndex;
            e[i].wetMixLevelIndex = effects[i].wetMixLevelIndex;
        }
        c.effects = e;
        c.effectGUIDs = Items<OrvelGUID>(effects.size());
        c.numSideChainBuffers = sideChains;
        c.numSnapshots = (uint32_t)snapshots.size();
        SnapshotConstant* s = Items<SnapshotConstant>(snapshots.size());
        for (size_t i = 0; i < snapshots.size(); ++i)
        {
            s[i].numValues = (uint32_t)snapshots[i].size();
            float* values = Items<float>(snapshots[i].size());
            std::memcpy(values, snapshots[i].data(), sizeof(float) * snapshots[i].size());
            s[i].values = values;
        }
        // The arrays are attached to one snapshot only, so a curve applies when that snapshot is
        // the target. Values not listed move linearly.
        if (!extras.transitionIndices.empty())
        {
            SnapshotConstant& with = s[extras.snapshot];
            with.numTransitions = (uint32_t)extras.transitionIndices.size();
            uint32_t* indices = Items<uint32_t>(with.numTransitions);
            uint32_t* types = Items<uint32_t>(with.numTransitions);
            for (uint32_t k = 0; k < with.numTransitions; ++k)
            {
                indices[k] = extras.transitionIndices[k];
                types[k] = extras.transitionTypes[k];
            }
            with.transitionIndices = indices;
            with.transitionTypes = types;
        }
        // g is the array already stored in the constant, so the flag set here is seen through
        // c.groups.
        if (extras.bypassGroup >= 0)
            g[extras.bypassGroup].bypassEffects = true;
        c.numExposedParameters = (uint32_t)extras.exposedIndices.size();
        if (c.numExposedParameters)
        {
            uint32_t* names = Items<uint32_t>(c.numExposedParameters);
            uint32_t* indices = Items<uint32_t>(c.numExposedParameters);
            for (uint32_t k = 0; k < c.numExposedParameters; ++k)
            {
                // Names are plain numbers counted from 1, so the first exposed parameter is called
                // 1 although it sits at position 0.
                names[k] = k + 1;
                indices[k] = extras.exposedIndices[k];
            }
            c.exposedParameterNames = names;
            c.exposedParameterIndices = indices;
        }
        c.snapshots = s;
        c.snapshotGUIDs = Items<OrvelGUID>(snapshots.size());
        if (plugins)
            Text(c.pluginEffectNameBuffer, c.pluginEffectNameBufferLength, plugins, pluginsLength);
        return c;
    }

private:
    template<class T>
    T* Items(size_t count)
    {
        // An empty list becomes a null pointer with no allocation, so a constant without groups or
        // effects has null arrays beside its zero counts.
        if (count == 0)
            return nullptr;
        T* items = static_cast<T*>(m_Allocator.Allocate(sizeof(T) * count, alignof(T)));
        // The allocator returns raw memory, so each item is constructed in place. The
        // value-initialising form leaves floats and integers at zero until the caller fills them.
        for (size_t i = 0; i < count; ++i)
            new (&items[i]) T();
        return items;
    }
    // The stored length is the byte count passed in, so a caller that wants the terminator counted
    // includes it in size.
    void Text(kinetra::OffsetPtr<char>& buffer, uint32_t& length, const char* text, uint32_t size)
    {
        char* data = Items<char>(size);
        if (size != 0) // an empty text may have no storage
            std::memcpy(data, text, size);
        buffer = data;
        length = size;
    }
    kinetra::memory::Allocator& m_Allocator;
    AudioMixerConstant* m_Constant = nullptr;
};


class AudioMixerMemoryTest : public soundtest::SoundLayerTest
{
protected:
    // The rate of 48000 Hz underlies the sample counts expected by the tests, such as 96000 for
    // two seconds and 48000 for one.
    FMOD::KitTest::OutputSetup Output() override
    {
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nrt";
        setup.controlPanelRate = 48000;
        return setup;
    }
    static std::string Name(FMOD::ChannelGroup* group)
    {
        // The buffer starts zeroed, so a call that fails gives an empty name instead of stray
        // bytes.
        char name[64] = {};
        group->getName(name, sizeof(name));
        return name;
    }
    /// The names of the units a group's head pulls from, head first.
    static std::vector<std::string> Units(FMOD::ChannelGroup* group)
    {
        std::vector<std::string> names;
        FMOD::DSP* at = nullptr;
        group->getDSPHead(&at);
        // The walk follows input 0 alone and stops after eight units, so a unit that feeds in
        // through another input is not listed.
        for (int step = 0; step < 8 && at; ++step)
        {
            int inputs = 0;
            at->getNumInputs(&inputs);
            FMOD::DSP* next = nullptr;
            if (inputs < 1 || at->getInput(0, &next, nullptr) != FMOD_OK || !next)
                break;
            // FMOD may fill all 32 bytes of a name without a terminator. The extra zeroed byte
            // ends the string in that case.
            char name[33] = {};
            next->getInfo(name, nullptr, nullptr, nullptr, nullptr);
            names.push_back(name);
            at = next;
        }
        return names;
    }
    // Constants are built from a separate allocator in each test, so the live count here speaks of
    // the runtime memory alone.
    MixerMemoryAllocator allocator;
};

TEST_F(AudioMixerMemoryTest, OneGroupHangsUnderTheMutedGroupWithItsMeteringFader)
{
    MixerMemoryAllocator constantAllocator;
    MixerConstantBuilder builder(constantAllocator);
    const AudioMixerConstant& constant = builder.Build({{"Master", -1}}, {}, {{-10.0f, 1.0f}});
    ASSERT_TRUE(IsAudioMixerConstantUsable(constant));
    // The last two arguments are the start snapshot and whether the mixer may suspend itself when
    // silent.
    AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, allocator, 0, false);
    ASSERT_NE(nullptr, memory);
    ASSERT_NE(nullptr, memory->channelGroups[0]);
    EXPECT_EQ("Master", Name(memory->channelGroups[0]));
    FMOD::ChannelGroup* parent = nullptr;
    memory->channelGroups[0]->getParentGroup(&parent);
    // A group without a parent is attached to the muted group, not left loose.
    EXPECT_EQ(memory->muteGroup, parent);
    EXPECT_EQ("MuteGroup", Name(memory->muteGroup));
    bool muted = false;
    memory->muteGroup->getMute(&muted);
    EXPECT_TRUE(muted);
    ASSERT_NE(nullptr, memory->vuFaderDSPs[0]);
    const std::vector<std::string> units = Units(memory->channelGroups[0]);
    ASSERT_FALSE(units.empty());
    EXPECT_EQ("VUFader", units[0]);
    // A group has two metering records, one for each kind of fader. Here the separate metering
    // fader is active and the embedded one is not.
    EXPECT_EQ(1u, memory->vuData[0].flags.load());
    EXPECT_EQ(0u, memory->faderData[0].flags.load());

    // The fader coefficients at 48000 Hz.
    const ChannelGroupData& vu = memory->vuData[0];
    EXPECT_NEAR(3.2e-4f, vu.rmsCoefficient, 0.2e-4f);
    EXPECT_NEAR(0.99997f, vu.peakReleaseFactor, 1e-5f);
    EXPECT_NEAR(0.99998f, vu.holdFallFactor, 1e-5f);
    // Two seconds at 48000 Hz.
    EXPECT_EQ(96000, vu.holdSamples);

    // The value arrays after the first update: the snapshot's volume applied.
    EXPECT_EQ(2u, memory->parameterCount);
    EXPECT_EQ(-10.0f, memory->appliedValues[0]);
    // The exact value of 10^(-10/20) is 0.31623, which the tolerance of 1e-5 would reject. The
    // expected number is what the mixer's own decibel conversion yields.
    EXPECT_NEAR(0.31684f, memory->vuData[0].gain.load(), 1e-5f);
    EXPECT_EQ(-10.0f, memory->sourceValues[0]);
    // Creation leaves no transition running: progress is at its end, and source and applied values
    // agree.
    EXPECT_EQ(1.0f, memory->transitionProgress);
    EXPECT_FALSE(memory->weightedMix);

    // Destruction takes the same constant, system and allocator that creation was given, because
    // the blocks go back to that allocator.
    DestroyAudioMixerMemory(memory, constant, system, allocator);
    EXPECT_EQ(0u, allocator.Live());
}

TEST_F(AudioMixerMemoryTest, AnEmbeddedFaderReplacesTheMeteringFader)
{
    MixerMemoryAllocator constantAllocator;
    MixerConstantBuilder builder(constantAllocator);
    // The effect of type -2 sits on Music, group 1, so only that group loses its metering fader
    // while the master keeps its own.
    const AudioMixerConstant& constant =
        builder.Build({{"Master", -1}, {"Music", 0}}, {MixerEffect(-2, 1)}, {{0.0f, 1.0f, -6.0f, 1.0f}});
    ASSERT_TRUE(IsAudioMixerConstantUsable(constant));
    AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, allocator, 0, true);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(nullptr, memory->vuFaderDSPs[1]);
    EXPECT_NE(nullptr, memory->vuFaderDSPs[0]);
    const std::vector<std::string> units = Units(memory->channelGroups[1]);
    ASSERT_FALSE(units.empty());
    EXPECT_EQ("EmbeddedFader", units[0]);
    EXPECT_EQ(units.end(), std::find(units.begin(), units.end(), "VUFader"));
    // Only bit 1 is compared, because allowing suspension can set further bits, as the master's
    // bit 4 below shows.
    EXPECT_EQ(1u, memory->faderData[1].flags.load() & 1u);
    EXPECT_EQ(0u, memory->vuData[1].flags.load() & 1u);
    EXPECT_EQ(96000, memory->faderData[1].holdSamples);
    EXPECT_EQ(4u, memory->vuData[0].flags.load() & 4u);  // suspension measured on the master
    FMOD::ChannelGroup* parent = nullptr;
    memory->channelGroups[1]->getParentGroup(&parent);
    // A group that has a parent hangs under that parent's channel group, so only the master
    // reaches the muted group directly.
    EXPECT_EQ(memory->channelGroups[0], parent);
    // The effect names no wet level value, and its level is then full.
    EXPECT_EQ(1.0f, memory->effects[0].wetLevel.load());
    DestroyAudioMixerMemory(memory, constant, system, allocator);
    EXPECT_EQ(0u, allocator.Live());
}

TEST_F(AudioMixerMemoryTest, StartSnapshotIsHeldInsideTheSnapshots)
{
    MixerMemoryAllocator constantAllocator;
    MixerConstantBuilder builder(constantAllocator);
    const AudioMixerConstant& constant = builder.Build({{"Master", -1}}, {}, {{0.0f, 1.0f}, {-3.0f, 1.0f}, {-6.0f, 1.0f}});
    struct Case
    {
        int asked;
        int selected;
    };
    // With three snapshots the valid indices are 0 to 2, so 7 is pulled down to 2 and -1 up to 0.
    // One constant serves all three creations, as destroying the runtime memory leaves it intact.
    for (const Case& c : {Case{7, 2}, Case{-1, 0}, Case{1, 1}})
    {
        AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, allocator, c.asked, false);
        ASSERT_NE(nullptr, memory);
        EXPECT_EQ(c.selected, memory->currentSnapshot) << c.asked;
        DestroyAudioMixerMemory(memory, constant, system, allocator);
    }
    EXPECT_EQ(0u, allocator.Live());
}

TEST_F(AudioMixerMemoryTest, MissingPluginsAndSendsWithoutASlot)
{
    MixerMemoryAllocator constantAllocator;
    MixerConstantBuilder builder(constantAllocator);
    // The array form makes sizeof count the terminator, so the buffer has the same layout as the
    // group names.
    const char plugins[] = "Nowhere Reverb";
    // A plug-in nobody registered, a send to it (no slot), a receive with a
    // slot, a send into the receive and a built-in low-pass.
    const AudioMixerConstant& constant = builder.Build(
        {{"Master", -1}, {"Music", 0}},
        {MixerEffect(1000, 1), MixerEffect(-3, 1, 0), MixerEffect(-4, 0), MixerEffect(-3, 1, 2), MixerEffect(FMOD_DSP_TYPE_LOWPASS, 1)},
        {{0.0f, 1.0f, 0.0f, 1.0f}}, 1, plugins, sizeof(plugins));
    // The check passes although the plug-in is unknown. It looks at indices, and whether a plug-in
    // exists shows only at creation.
    ASSERT_TRUE(IsAudioMixerConstantUsable(constant));
    soundtest::MessageCapture log;
    AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, allocator, 0, false);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(1, log.Count("Audio effect Nowhere Reverb could not be found."));
    EXPECT_EQ(0, log.Count("Instantiation"));
    // The missing plug-in is the only message: the send that loses its target is dropped silently.
    EXPECT_EQ(1u, log.messages.size());
    EXPECT_EQ(nullptr, memory->effects[0].dsp);
    // An effect without a unit keeps its place in the array at level zero, so the indices of the
    // effects after it still hold.
    EXPECT_EQ(0.0f, memory->effects[0].wetLevel.load());
    EXPECT_EQ(nullptr, memory->effects[1].dsp);  // its target has no slot
    ASSERT_NE(nullptr, memory->effects[2].dsp);
    ASSERT_NE(nullptr, memory->effects[3].dsp);
    // A send writes into the buffer of the receive it targets, so both have to point at the same
    // slot. With a single slot user, that is the first buffer.
    EXPECT_EQ(memory->effects[2].sideChainBuffer, memory->effects[3].sideChainBuffer);
    EXPECT_EQ(memory->sideChainBuffers, memory->effects[2].sideChainBuffer);
    EXPECT_NE(nullptr, memory->effects[4].dsp);
    DestroyAudioMixerMemory(memory, constant, system, allocator);
    EXPECT_EQ(0u, allocator.Live());
}

TEST_F(AudioMixerMemoryTest, TheCheckRefusesConstantsWhoseIndicesDoNotHold)
{
    MixerMemoryAllocator constantAllocator;
    struct Case
    {
        const char* what;
        std::vector<MixerConstantBuilder::Group> groups;
        std::vector<MixerEffectRow> effects;
        std::vector<std::vector<float>> snapshots;
        uint32_t sideChains;
        bool usable;
    };
    // Two groups need four values, a volume and a pitch each.
    const std::vector<float> four = {0.0f, 1.0f, 0.0f, 1.0f};
    // Each refused constant breaks one rule. In the parent cycle, groups 1 and 2 name each other:
    // both indices are in range, so a range check alone would accept them. In the short snapshot
    // case the first snapshot is complete, so each one has to be checked. In the last case two
    // effects need a buffer and only one exists.
    const Case cases[] = {
        {"good", {{"Master", -1}, {"Music", 0}}, {MixerEffect(-4, 1)}, {four}, 1, true},
        {"no group", {}, {}, {four}, 0, false},
        {"no snapshot", {{"Master", -1}}, {}, {}, 0, false},
        {"parent outside", {{"Master", -1}, {"Music", 5}}, {}, {four}, 0, false},
        {"parent cycle", {{"Master", -1}, {"A", 2}, {"B", 1}}, {}, {{0, 1, 0, 1, 0, 1}}, 0, false},
        {"too few values", {{"Master", -1}, {"Music", 0}}, {}, {four, {0.0f}}, 0, false},
        {"volume past P", {{"Master", -1}, {"Music", 0}}, {}, {{0.0f, 1.0f}}, 0, false},
        {"effect type 0", {{"Master", -1}}, {MixerEffect(0, 0)}, {{0.0f, 1.0f}}, 0, false},
        {"effect group outside", {{"Master", -1}}, {MixerEffect(-2, 3)}, {{0.0f, 1.0f}}, 0, false},
        {"send target outside", {{"Master", -1}}, {MixerEffect(-3, 0, 9)}, {{0.0f, 1.0f}}, 0, false},
        {"side-chain users past the buffers", {{"Master", -1}}, {MixerEffect(-4, 0), MixerEffect(-5, 0)}, {{0.0f, 1.0f}}, 1, false},
    };
    for (const Case& c : cases)
    {
        // The builder lives inside the loop, so each constant is destroyed before the next one is
        // built.
        MixerConstantBuilder builder(constantAllocator);
        const AudioMixerConstant& constant = builder.Build(c.groups, c.effects, c.snapshots, c.sideChains);
        EXPECT_EQ(c.usable, IsAudioMixerConstantUsable(constant)) << c.what;
    }
    AudioMixerConstant empty;
    EXPECT_FALSE(IsAudioMixerConstantUsable(empty));
}

TEST_F(AudioMixerMemoryTest, CreationAppliesTheStartSnapshotAndSuspendsASilentMixer)
{
    MixerMemoryAllocator constantAllocator;
    MixerConstantBuilder builder(constantAllocator);
    MixerExtras extras;
    extras.snapshot = 1;
    extras.transitionIndices = {0};
    // Curve 5 holds a value until the transition ends. If creation left the first transition
    // unfinished, the volume would still be missing its -10.
    extras.transitionTypes = {5};
    const AudioMixerConstant& constant = builder.Build({{"Master", -1}}, {}, {{0.0f, 1.0f}, {-10.0f, 1.0f}}, 0, nullptr, 0, extras);
    AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, allocator, 1, true);
    ASSERT_NE(nullptr, memory);
    // Switch-at-end values too: the first update completes at once.
    EXPECT_EQ(-10.0f, memory->currentValues[0]);
    EXPECT_EQ(-10.0f, memory->appliedValues[0]);
    EXPECT_NEAR(0.31684f, memory->vuData[0].gain.load(), 1e-5f);
    EXPECT_TRUE(IsSuspended(*memory));
    // The countdown reads -1 while the mixer is suspended.
    EXPECT_EQ(-1, memory->vuData[0].suspendCountdown.load());

    // At rest an update changes nothing.
    UpdateAudioMixerMemory(constant, *memory, 0.02f, system, 1e-8f);
    for (uint64_t i = 0; i < memory->parameterCount; ++i)
        EXPECT_EQ(0, memory->changedFlags[i]) << i;

    // Waking re-arms one second of samples.
    SetSuspended(*memory, false);
    EXPECT_FALSE(IsSuspended(*memory));
    SetSuspended(*memory, false);
    EXPECT_EQ(48000, memory->vuData[0].suspendCountdown.load());
    DestroyAudioMixerMemory(memory, constant, system, allocator);
}

TEST_F(AudioMixerMemoryTest, TransitionCurvesAndTheirProgress)
{
    MixerMemoryAllocator constantAllocator;
    MixerConstantBuilder builder(constantAllocator);
    MixerExtras extras;
    extras.snapshot = 1;
    // Values 2 to 5 carry the curves 5, 4, 2 and 1; value 0 is linear.
    extras.transitionIndices = {2, 3, 4, 5};
    extras.transitionTypes = {5, 4, 2, 1};
    const AudioMixerConstant& constant =
        builder.Build({{"Master", -1}}, {}, {{0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {-8.0f, 1.0f, 4.0f, 4.0f, 4.0f, 4.0f}}, 0, nullptr, 0,
                      extras);
    AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, allocator, 0, false);
    ASSERT_NE(nullptr, memory);
    // Halfway through two seconds the linear value has gone from 0 to -8 * 0.5 = -4. The curved
    // values all run from 0 to 4, so each result shows its own curve at progress 0.5.
    TransitionToSnapshot(constant, *memory, 1, 2.0f);
    UpdateAudioMixerMemory(constant, *memory, 1.0f, system, 0.0f);  // progress 0.5
    EXPECT_FLOAT_EQ(-4.0f, memory->currentValues[0]);
    EXPECT_EQ(0.0f, memory->currentValues[2]);         // held until the end
    EXPECT_EQ(4.0f, memory->currentValues[3]);         // taken at the start
    EXPECT_FLOAT_EQ(1.0f, memory->currentValues[4]);   // s + 0.25 (e - s)
    EXPECT_FLOAT_EQ(2.0f, memory->currentValues[5]);   // the midpoint
    // Again for the same snapshot: only the speed changes.
    TransitionToSnapshot(constant, *memory, 1, 4.0f);
    EXPECT_EQ(0.5f, memory->transitionProgress);
    // The source is still 0, not the -4 reached so far. Taking a new source here would bend the
    // curves of a transition already under way.
    EXPECT_EQ(0.0f, memory->sourceValues[0]);
    UpdateAudioMixerMemory(constant, *memory, 2.0f, system, 0.0f);  // 0.5 + 2 / 4
    EXPECT_EQ(1.0f, memory->transitionProgress);
    // The held value arrives only now, when progress reaches 1.
    EXPECT_EQ(4.0f, memory->currentValues[2]);
    EXPECT_EQ(-8.0f, memory->currentValues[0]);
    DestroyAudioMixerMemory(memory, constant, system, allocator);
}

TEST_F(AudioMixerMemoryTest, WeightedMixesAndExposedOverrides)
{
    MixerMemoryAllocator constantAllocator;
    MixerConstantBuilder builder(constantAllocator);
    MixerExtras extras;
    extras.exposedIndices = {0};
    const AudioMixerConstant& constant =
        builder.Build({{"Master", -1}}, {}, {{-4.0f, 1.0f}, {-8.0f, 2.0f}}, 0, nullptr, 0, extras);
    AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, allocator, 0, false);
    ASSERT_NE(nullptr, memory);
    const uint32_t indices[] = {0, 1};
    const float weights[] = {1.0f, 3.0f};
    // Weights are divided by their sum: 1 and 3 become 0.25 and 0.75, so the volume is -1 - 6 = -7
    // and the pitch 0.25 + 1.5 = 1.75. With a time of zero, an update of zero seconds already
    // completes the mix.
    SetWeightedMix(constant, *memory, indices, weights, 2, 0.0f);
    UpdateAudioMixerMemory(constant, *memory, 0.0f, system, 0.0f);
    EXPECT_FLOAT_EQ(0.25f * -4.0f + 0.75f * -8.0f, memory->currentValues[0]);
    EXPECT_FLOAT_EQ(0.25f * 1.0f + 0.75f * 2.0f, memory->currentValues[1]);
    // Without a positive weight every value becomes 0. Dividing by the sum of -1 instead would
    // give snapshot 1 a weight of 1 and a volume of -8.
    const float none[] = {0.0f, -1.0f};
    SetWeightedMix(constant, *memory, indices, none, 2, 0.0f);
    UpdateAudioMixerMemory(constant, *memory, 0.0f, system, 0.0f);
    EXPECT_EQ(0.0f, memory->currentValues[0]);
    EXPECT_EQ(0.0f, memory->currentValues[1]);

    TransitionToSnapshot(constant, *memory, 1, 0.0f);
    // The override wins over the -8 that the transition has just set as its target.
    SetExposedProperty(*memory, 0, -20.0f);
    UpdateAudioMixerMemory(constant, *memory, 0.0f, system, 0.0f);
    EXPECT_EQ(-20.0f, GetExposedPropertyValue(constant, *memory, 0));
    // As with -10 dB, the converted gain lies slightly above the exact 0.1.
    EXPECT_NEAR(0.10047f, memory->vuData[0].gain.load(), 1e-5f);
    ClearExposedProperty(*memory, 0);
    UpdateAudioMixerMemory(constant, *memory, 0.0f, system, 0.0f);
    // Once cleared, the live value falls back to the snapshot's -8, so the override did not
    // replace the value beneath it.
    EXPECT_EQ(-8.0f, GetLiveValue(*memory, 0));
    DestroyAudioMixerMemory(memory, constant, system, allocator);
}

TEST_F(AudioMixerMemoryTest, BypassFollowsLevelsAndGroupFlags)
{
    MixerMemoryAllocator constantAllocator;
    MixerConstantBuilder builder(constantAllocator);
    MixerExtras extras;
    extras.bypassGroup = 1;
    // A receive on the master, a send into it at value 4 (-80 dB), a reverb on
    // a group that bypasses its effects, at value 5 (0 dB).
    const AudioMixerConstant& constant =
        builder.Build({{"Master", -1}, {"Room", 0}}, {MixerEffect(-4, 0), MixerEffect(-3, 1, 0, 4), MixerEffect(FMOD_DSP_TYPE_SFXREVERB, 1, 0xFFFFFFFFu, 5)},
                      {{0.0f, 1.0f, 0.0f, 1.0f, -80.0f, 0.0f}}, 1, nullptr, 0, extras);
    ASSERT_TRUE(IsAudioMixerConstantUsable(constant));
    AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, allocator, 0, false);
    ASSERT_NE(nullptr, memory);
    bool bypass = false;
    ASSERT_NE(nullptr, memory->effects[1].dsp);
    memory->effects[1].dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    ASSERT_NE(nullptr, memory->effects[2].dsp);
    memory->effects[2].dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // The level is 0 dB, a gain of 1, so it is the group's flag and not the level that bypasses
    // the reverb.
    EXPECT_EQ(1.0f, memory->effects[2].wetLevel.load());
    // The variable is still true from the check before, so a false can only come from this call.
    memory->effects[0].dsp->getBypass(&bypass);
    EXPECT_FALSE(bypass);  // the engine's own effects stay in
    DestroyAudioMixerMemory(memory, constant, system, allocator);
}

TEST_F(AudioMixerMemoryTest, GroupsByGUIDNameAndPathAndMuteRouting)
{
    MixerMemoryAllocator constantAllocator;
    MixerConstantBuilder builder(constantAllocator);
    AudioMixerConstant& constant = builder.Build({{"Master", -1}, {"Music", 0}, {"Drums", 1}, {"Effects", 0}}, {MixerEffect(-5, 3)},
                                                 {{0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1}}, 1);
    // The builder leaves the GUIDs at their defaults, so the test writes its own. Group i gets i +
    // 1, which makes Music 2 and Drums 3.
    OrvelGUID* guids = constant.groupGUIDs.Get();
    for (uint32_t i = 0; i < 4; ++i)
        guids[i] = OrvelGUID(i + 1, 0, 0, 0);
    constant.effectGUIDs.Get()[0] = OrvelGUID(9, 0, 0, 0);
    // Snapshots are found by the hash of their name. Only snapshot 1 gets one here, so the lookup
    // of Muffled gives 1.
    constant.snapshots.Get()[1].nameHash = GetMixerNameHash("Muffled");
    EXPECT_EQ(1u, GetSnapshotIndex(constant, "Muffled"));
    EXPECT_EQ(kMixerNotFound, GetSnapshotIndex(constant, "Open"));
    EXPECT_TRUE(ValidateSnapshotIndex(constant, 1));
    EXPECT_FALSE(ValidateSnapshotIndex(constant, 2));

    EXPECT_EQ("/Master/Music", GetGroupPathFromGUID(constant, OrvelGUID(2, 0, 0, 0)));
    EXPECT_EQ("/Master", GetGroupPathFromGUID(constant, OrvelGUID(1, 0, 0, 0)));
    EXPECT_EQ("", GetGroupPathFromGUID(constant, OrvelGUID(7, 0, 0, 0)));
    EXPECT_STREQ("Drums", GetGroupNameFromGUID(constant, OrvelGUID(3, 0, 0, 0)));
    EXPECT_STREQ("", GetGroupNameFromGUID(constant, OrvelGUID(7, 0, 0, 0)));
    std::vector<OrvelGUID> found;
    // The text is matched against the whole path, so Drums is found through /Master/Music/Drums
    // although its own name does not contain it.
    GetGroupGUIDsContainingSubString(constant, "Music", found);
    ASSERT_EQ(2u, found.size());  // Music, then Drums below it
    EXPECT_TRUE(found[0] == OrvelGUID(2, 0, 0, 0));
    EXPECT_TRUE(found[1] == OrvelGUID(3, 0, 0, 0));
    GetGroupGUIDsContainingSubString(constant, "", found);
    // The list is replaced, not extended: appending the four groups to the two already there would
    // give six.
    EXPECT_EQ(4u, found.size());

    AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, allocator, 0, false);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(memory->channelGroups[1], FindChannelGroup(constant, *memory, OrvelGUID(2, 0, 0, 0)));
    SetResultingMuteState(constant, *memory, 1, true);
    // While a group is muted, its lookup answers with the muted group, so whatever is routed by
    // GUID goes there. The group's own channel group is not changed by this.
    EXPECT_EQ(memory->muteGroup, FindChannelGroup(constant, *memory, OrvelGUID(2, 0, 0, 0)));
    EXPECT_EQ(nullptr, FindChannelGroup(constant, *memory, OrvelGUID(7, 0, 0, 0)));

    // The ducking's float buffer: its level and gain in decibels.
    float buffer[2] = {1.0f, 1.0f};
    EXPECT_TRUE(GetFloatBuffer(constant, *memory, OrvelGUID(9, 0, 0, 0), "", buffer, 2));
    // The effect is found by its GUID, and one that matches no effect is reported as a failure.
    EXPECT_FALSE(GetFloatBuffer(constant, *memory, OrvelGUID(8, 0, 0, 0), "", buffer, 2));

    // Without metering the meters read -80 dB.
    VUInfo info;
    // The result is the number of channels asked for, and 0 when no group has the GUID.
    EXPECT_EQ(2, GetGroupVUInfo(constant, *memory, OrvelGUID(1, 0, 0, 0), false, info, 2));
    EXPECT_EQ(-80.0f, info.level[8]);
    EXPECT_EQ(0, GetGroupVUInfo(constant, *memory, OrvelGUID(7, 0, 0, 0), false, info, 2));
    DestroyAudioMixerMemory(memory, constant, system, allocator);
}

/// Frees like MixerMemoryAllocator and notes the kit's graph calls made
/// before its first free.
class FreeWatchingAllocator : public MixerMemoryAllocator
{
public:
    void Deallocate(void* ptr) override
    {
        // Only the first free takes the log, so the list ends at that moment and later frees
        // cannot overwrite it.
        if (!m_SawFree)
        {
            m_SawFree = true;
            // The calls are taken before the base class frees the block, so none made after that
            // point can slip into the list.
            FMOD::KitTest::TakeGraphCalls(&callsBeforeFirstFree);
        }
        MixerMemoryAllocator::Deallocate(ptr);
    }
    std::vector<std::string> callsBeforeFirstFree;

private:
    bool m_SawFree = false;
};

TEST_F(AudioMixerMemoryTest, DestroyReleasesEffectsThenEachGroupThenTheMutedGroupAndUpdatesBeforeFreeing)
{
    MixerMemoryAllocator constantAllocator;
    MixerConstantBuilder builder(constantAllocator);
    // Effects in an order that is neither the groups' nor the types': an
    // echo on Music, a high-pass on the master, a low-pass on Music.
    const AudioMixerConstant& constant = builder.Build(
        {{"Master", -1}, {"Music", 0}},
        {MixerEffect(FMOD_DSP_TYPE_ECHO, 1), MixerEffect(FMOD_DSP_TYPE_HIGHPASS, 0), MixerEffect(FMOD_DSP_TYPE_LOWPASS, 1)},
        {{0.0f, 1.0f, 0.0f, 1.0f}});
    FreeWatchingAllocator watching;
    AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, watching, 0, false);
    ASSERT_NE(nullptr, memory);
    const size_t blocks = watching.Live();
    // With a single block there would be little to tell apart between the first free and the last.
    ASSERT_GT(blocks, 1u);
    // Logging starts after creation, so the list holds only what destruction does.
    FMOD::KitTest::LogGraphCalls(true);
    DestroyAudioMixerMemory(memory, constant, system, watching);
    FMOD::KitTest::LogGraphCalls(false);
    EXPECT_EQ(0u, watching.Live());
    std::vector<std::string> released;
    for (const std::string& call : watching.callsBeforeFirstFree)
        if (call.find("::release") != std::string::npos || call == "System::update")
            released.push_back(call);
    // Effects go in the constant's order, across groups. Each group then loses its fader before
    // the channel group itself, and the muted group goes last because the master hangs under it. A
    // call made after the first free would be missing here, so the match also shows that the
    // system update precedes all freeing.
    EXPECT_EQ((std::vector<std::string>{"DSP::release FMOD Echo", "DSP::release FMOD Highpass", "DSP::release FMOD Lowpass",
                                        "DSP::release VUFader", "ChannelGroup::release Master", "DSP::release VUFader",
                                        "ChannelGroup::release Music", "ChannelGroup::release MuteGroup", "System::update"}),
              released);
}

TEST_F(AudioMixerMemoryTest, AtRestAnUpdatePushesNothingToTheKit)
{
    MixerMemoryAllocator constantAllocator;
    MixerConstantBuilder builder(constantAllocator);
    // A send at value 4 into a receive on the master, and a low-pass on Music
    // at wet level 5 with its cutoff and resonance as values 6 and 7: every
    // kind of push.
    AudioMixerConstant& constant = builder.Build(
        {{"Master", -1}, {"Music", 0}},
        {MixerEffect(-4, 0), MixerEffect(-3, 1, 0, 4), MixerEffect(FMOD_DSP_TYPE_LOWPASS, 1, 0xFFFFFFFFu, 5)},
        {{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -6.0f, 22000.0f, 1.0f}, {0.0f, 1.0f, -10.0f, 1.5f, -20.0f, -12.0f, 220.0f, 2.0f}}, 1);
    EffectConstant& lowPass = constant.effects.Get()[2];
    lowPass.numParameters = 2;
    // The builder has no input for effect parameters, so the index list is added by hand. It comes
    // from the constant's allocator, as do all the arrays of the constant.
    uint32_t* parameters = static_cast<uint32_t*>(constantAllocator.Allocate(sizeof(uint32_t) * 2, alignof(uint32_t)));
    parameters[0] = 6;
    parameters[1] = 7;
    lowPass.parameterIndices = parameters;
    ASSERT_TRUE(IsAudioMixerConstantUsable(constant));
    AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, allocator, 0, true);
    ASSERT_NE(nullptr, memory);

    // Runs some updates of 0.02 s with the log switched on and returns only the calls that set a
    // level, pitch, mix, parameter or bypass. Other graph calls are left out, so an empty result
    // means that no value was pushed.
    auto pushes = [this, &constant, memory](int updates) {
        FMOD::KitTest::LogGraphCalls(true);
        for (int i = 0; i < updates; ++i)
            UpdateAudioMixerMemory(constant, *memory, 0.02f, system, 1e-8f);
        std::vector<std::string> calls;
        FMOD::KitTest::TakeGraphCalls(&calls);
        FMOD::KitTest::LogGraphCalls(false);
        std::vector<std::string> found;
        for (const std::string& call : calls)
            for (const char* push : {"setAudibilityFactor", "setPitch", "setMix", "setParameter", "setBypass"})
                if (call.find(push) != std::string::npos)
                    found.push_back(call);
        return found;
    };
    // Creation has already pushed the start snapshot, so nothing is left for these updates.
    EXPECT_EQ(std::vector<std::string>{}, pushes(5));

    // A transition pushes each kind while it runs (the log sees them), then rests again.
    TransitionToSnapshot(constant, *memory, 1, 0.04f);
    // One update covers 0.02 of 0.04 s, so the values are caught halfway between the two
    // snapshots.
    const std::vector<std::string> moving = pushes(1);
    for (const char* push : {"ChannelGroup::setAudibilityFactor Music", "ChannelGroup::setPitch Music", "DSPConnection::setMix",
                             "DSP::setParameter FMOD Lowpass 0", "DSP::setParameter FMOD Lowpass 1"})
        EXPECT_NE(moving.end(), std::find(moving.begin(), moving.end(), push)) << push;
    // One more update reaches the end at 0.04 s and the second goes past it, so the transition is
    // over before the next count.
    pushes(2);
    EXPECT_EQ(1.0f, memory->transitionProgress);
    EXPECT_EQ(std::vector<std::string>{}, pushes(5));

    DestroyAudioMixerMemory(memory, constant, system, allocator);
}

TEST_F(AudioMixerMemoryTest, SwitchingTransitionsHoldTheirValueThenJump)
{
    struct Step
    {
        // Counted from the start of the transition, not from the step before.
        float elapsed;
        float master;  // linear beside it
        float music;
    };
    struct Case
    {
        uint32_t type;
        std::vector<Step> steps;
    };
    // A 2 s transition. Type 5 holds for the whole 2 s (steps of 0.25 s, as
    // frames would take), then jumps; type 4 jumps on the first update whose
    // progress is above 1e-9 (here 3e-9, after one of exactly 1e-9).
    const Case cases[] = {
        {5, {{0.25f, -1.0f, 0.0f}, {0.5f, -2.0f, 0.0f}, {1.0f, -4.0f, 0.0f}, {1.5f, -6.0f, 0.0f}, {1.75f, -7.0f, 0.0f},
             {2.0f, -8.0f, -20.0f}, {2.25f, -8.0f, -20.0f}}},
        {4, {{0.0f, 0.0f, 0.0f}, {2e-9f, 0.0f, 0.0f}, {6e-9f, 0.0f, -20.0f}, {1.0f, -4.0f, -20.0f}}},
    };
    for (const Case& c : cases)
    {
        MixerMemoryAllocator constantAllocator;
        MixerConstantBuilder builder(constantAllocator);
        MixerExtras extras;
        extras.snapshot = 1;
        extras.transitionIndices = {2};  // Music's volume
        extras.transitionTypes = {c.type};
        const AudioMixerConstant& constant = builder.Build({{"Master", -1}, {"Music", 0}}, {},
                                                           {{0.0f, 1.0f, 0.0f, 1.0f}, {-8.0f, 1.0f, -20.0f, 1.0f}}, 0, nullptr, 0, extras);
        AudioMixerMemory* memory = CreateAudioMixerMemory(constant, system, allocator, 0, false);
        ASSERT_NE(nullptr, memory);
        TransitionToSnapshot(constant, *memory, 1, 2.0f);
        float elapsed = 0.0f;
        for (const Step& step : c.steps)
        {
            // The update takes the time since the last one, so the previous total is subtracted.
            UpdateAudioMixerMemory(constant, *memory, step.elapsed - elapsed, system, 0.0f);
            elapsed = step.elapsed;
            EXPECT_NEAR(step.master, memory->currentValues[0], 1e-4f) << c.type << " at " << step.elapsed;
            // Compared exactly, as a switched value has to be one end or the other and never a
            // blend.
            EXPECT_EQ(step.music, memory->currentValues[2]) << c.type << " at " << step.elapsed;
            // The gain is checked beside the value, since a jump that stayed in the value array
            // would not be heard.
            EXPECT_NEAR(DecibelsToGain(step.music), memory->vuData[1].gain.load(), 1e-6f) << c.type << " at " << step.elapsed;
        }
        DestroyAudioMixerMemory(memory, constant, system, allocator);
    }
    EXPECT_EQ(0u, allocator.Live());
}
}
