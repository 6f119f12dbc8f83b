/*
 * Writes mixer constants to bytes and reads them back through the streamed reader and the one
 * guided by a type tree, in both byte orders. MakeMixer builds a reference record and ExpectMixer
 * states its contents, so the same checks run before and after a trip. The readers take their
 * allocator as user data, and the counting TestAllocator shows what was requested and whether
 * destruction returned it all. The remaining tests lay out bytes word by word in stored field
 * order, to present counts that disagree, exceed the data or meet a refusing allocator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioMixerConstant.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace audio::mixer;

namespace
{
/// An allocator that keeps what it gives out and frees it at the end; it can
/// be told to refuse every request.
class TestAllocator : public kinetra::memory::Allocator
{
public:
    ~TestAllocator()
    {
        // Releases what is still held, which lets tests read into a constant on the stack and
        // never destroy its arrays. The alignment must be the one used in Allocate.
        for (void* block : m_Blocks)
            ::operator delete(block, std::align_val_t(16));
    }
    // The requested alignment is ignored: 16 covers the requests made in these tests. The memory
    // is raw, so records need placement new before their fields are set.
    void* Allocate(uint64_t size, uint64_t) override
    {
        ++requests;
        if (refuse)
            return nullptr;
        void* block = ::operator new((size_t)size, std::align_val_t(16));
        m_Blocks.push_back(block);
        return block;
    }
    // Only pointers still in the list are accepted, so freeing a block twice, or freeing null,
    // fails the running test.
    void Deallocate(void* ptr) override
    {
        for (size_t i = 0; i < m_Blocks.size(); ++i)
        {
            if (m_Blocks[i] == ptr)
            {
                ::operator delete(ptr, std::align_val_t(16));
                m_Blocks.erase(m_Blocks.begin() + i);
                ++frees;
                return;
            }
        }
        ADD_FAILURE() << "freed a block it did not give out";
    }
    // Zero after a destroy means that the record and all its nested arrays came back.
    size_t Live() const { return m_Blocks.size(); }

    bool refuse = false;
    // Counted before the refusal, so refused requests are included.
    int requests = 0;
    int frees = 0;

private:
    std::vector<void*> m_Blocks;
};

// Copies a list into allocator memory so that the mixer can own it. T is spelled out where the
// literals are plain ints, since {5, 6, 7} would otherwise deduce int. The allocation is not
// checked, so the allocator must not be refusing.
template<class T>
T* Array(TestAllocator& allocator, std::initializer_list<T> values)
{
    T* data = static_cast<T*>(allocator.Allocate(values.size() * sizeof(T), alignof(T)));
    size_t i = 0;
    for (const T& value : values)
        data[i++] = value;
    return data;
}

// The size is explicit because the text holds zeros between names, where strlen would stop. It
// also decides whether the last terminator is stored: "Master\0Music" takes 6 + 1 + 5 + 1 = 13
// bytes.
void SetBuffer(kinetra::OffsetPtr<char>& buffer, uint32_t& length, TestAllocator& allocator, const char* text, uint32_t size)
{
    char* data = static_cast<char*>(allocator.Allocate(size, 1));
    std::memcpy(data, text, size);
    buffer = data;
    length = size;
}

/// Two groups, two effects (a send with parameters), two snapshots, names and exposed parameters.
AudioMixerConstant* MakeMixer(TestAllocator& allocator)
{
    // The record comes from the same allocator as its arrays, because DestroyAudioMixerConstant
    // returns both to the one allocator it is given.
    AudioMixerConstant* mixer = allocator.Construct<AudioMixerConstant>();
    mixer->numGroups = 2;
    GroupConstant* groups = static_cast<GroupConstant*>(allocator.Allocate(2 * sizeof(GroupConstant), 4));
    // The constructors supply the defaults, such as the parent index -1 that ExpectMixer looks for
    // in group 0.
    new (&groups[0]) GroupConstant();
    new (&groups[1]) GroupConstant();
    // The volume, pitch, wet mix and parameter indexes run through 0 to 7 without repeating, so a
    // swapped or shifted field shows up. No runtime is built from this record; it is only stored
    // and read.
    groups[0].volumeIndex = 0;
    groups[0].pitchIndex = 1;
    groups[1].parentConstantIndex = 0;
    groups[1].volumeIndex = 2;
    groups[1].pitchIndex = 3;
    groups[1].mute = true;
    groups[1].bypassEffects = true;
    mixer->groups = groups;
    mixer->groupGUIDs = Array(allocator, {OrvelGUID(1, 2, 3, 4), OrvelGUID(5, 6, 7, 8)});

    mixer->numEffects = 2;
    EffectConstant* effects = static_cast<EffectConstant*>(allocator.Allocate(2 * sizeof(EffectConstant), 8));
    new (&effects[0]) EffectConstant();
    new (&effects[1]) EffectConstant();
    // The fields of effect 0 not set here keep their defaults, which lets ExpectMixer check that
    // all-ones indexes and a null array survive a trip beside a filled effect.
    effects[0].type = -2;
    effects[0].groupConstantIndex = 0;
    effects[1].type = -3;
    effects[1].groupConstantIndex = 1;
    effects[1].sendTargetEffectIndex = 0;
    effects[1].wetMixLevelIndex = 4;
    effects[1].prevEffectIndex = 0;
    effects[1].bypass = true;
    effects[1].numParameters = 3;
    effects[1].parameterIndices = Array<uint32_t>(allocator, {5, 6, 7});
    mixer->effects = effects;
    mixer->effectGUIDs = Array(allocator, {OrvelGUID(9, 9, 9, 9), OrvelGUID(0xFFFFFFFFu, 0, 1, 2)});
    mixer->numSideChainBuffers = 1;

    mixer->numSnapshots = 2;
    SnapshotConstant* snapshots = static_cast<SnapshotConstant*>(allocator.Allocate(2 * sizeof(SnapshotConstant), 8));
    new (&snapshots[0]) SnapshotConstant();
    new (&snapshots[1]) SnapshotConstant();
    snapshots[0].nameHash = GetMixerNameHash("Snapshot");
    snapshots[0].numValues = 2;
    snapshots[0].values = Array(allocator, {1.0f, -80.0f});
    snapshots[0].numTransitions = 1;
    snapshots[0].transitionTypes = Array<uint32_t>(allocator, {3});
    snapshots[0].transitionIndices = Array<uint32_t>(allocator, {1});
    // The second snapshot has a name but no values or transitions, so empty nested arrays follow
    // filled ones in the stream.
    snapshots[1].nameHash = GetMixerNameHash("Quiet");
    mixer->snapshots = snapshots;
    mixer->snapshotGUIDs = Array(allocator, {OrvelGUID(11, 12, 13, 14), OrvelGUID(15, 16, 17, 18)});

    SetBuffer(mixer->groupNameBuffer, mixer->groupNameBufferLength, allocator, "Master\0Music", 13);
    SetBuffer(mixer->snapshotNameBuffer, mixer->snapshotNameBufferLength, allocator, "Snapshot\0Quiet", 15);
    SetBuffer(mixer->pluginEffectNameBuffer, mixer->pluginEffectNameBufferLength, allocator, "Echo", 5);
    mixer->numExposedParameters = 2;
    mixer->exposedParameterNames = Array<uint32_t>(allocator, {GetMixerNameHash("MusicVolume"), 77});
    mixer->exposedParameterIndices = Array<uint32_t>(allocator, {2, 3});
    return mixer;
}

// An ASSERT in here ends only this helper and the calling test runs on. The counts are asserted
// before the elements they cover are touched.
void ExpectMixer(const AudioMixerConstant& mixer)
{
    ASSERT_EQ(2u, mixer.numGroups);
    EXPECT_EQ(-1, mixer.groups[0].parentConstantIndex);
    EXPECT_EQ(1u, mixer.groups[0].pitchIndex);
    EXPECT_EQ(0, mixer.groups[1].parentConstantIndex);
    EXPECT_EQ(2u, mixer.groups[1].volumeIndex);
    EXPECT_EQ(3u, mixer.groups[1].pitchIndex);
    EXPECT_TRUE(mixer.groups[1].mute);
    EXPECT_FALSE(mixer.groups[1].solo);
    EXPECT_TRUE(mixer.groups[1].bypassEffects);
    EXPECT_TRUE(mixer.groupGUIDs[1] == OrvelGUID(5, 6, 7, 8));

    ASSERT_EQ(2u, mixer.numEffects);
    EXPECT_EQ(-2, mixer.effects[0].type);
    EXPECT_EQ(0xFFFFFFFFu, mixer.effects[0].sendTargetEffectIndex);
    EXPECT_EQ(0u, mixer.effects[0].numParameters);
    EXPECT_TRUE(mixer.effects[0].parameterIndices.IsNull());
    EXPECT_EQ(-3, mixer.effects[1].type);
    EXPECT_EQ(0u, mixer.effects[1].sendTargetEffectIndex);
    EXPECT_EQ(4u, mixer.effects[1].wetMixLevelIndex);
    EXPECT_TRUE(mixer.effects[1].bypass);
    ASSERT_EQ(3u, mixer.effects[1].numParameters);
    EXPECT_EQ(7u, mixer.effects[1].parameterIndices[2]);
    EXPECT_TRUE(mixer.effectGUIDs[1] == OrvelGUID(0xFFFFFFFFu, 0, 1, 2));
    EXPECT_EQ(1u, mixer.numSideChainBuffers);

    ASSERT_EQ(2u, mixer.numSnapshots);
    EXPECT_EQ(GetMixerNameHash("Snapshot"), mixer.snapshots[0].nameHash);
    ASSERT_EQ(2u, mixer.snapshots[0].numValues);
    EXPECT_EQ(1.0f, mixer.snapshots[0].values[0]);
    EXPECT_EQ(-80.0f, mixer.snapshots[0].values[1]);
    ASSERT_EQ(1u, mixer.snapshots[0].numTransitions);
    EXPECT_EQ(3u, mixer.snapshots[0].transitionTypes[0]);
    EXPECT_EQ(1u, mixer.snapshots[0].transitionIndices[0]);
    EXPECT_TRUE(mixer.snapshots[1].values.IsNull());
    EXPECT_TRUE(mixer.snapshotGUIDs[0] == OrvelGUID(11, 12, 13, 14));

    EXPECT_STREQ("Master", GetGroupName(mixer, 0));
    EXPECT_STREQ("Music", GetGroupName(mixer, 1));
    // There are two names, so index 2 runs off the end of the buffer and yields null.
    EXPECT_EQ(nullptr, GetGroupName(mixer, 2));
    EXPECT_STREQ("Quiet", GetSnapshotName(mixer, 1));
    // Plugin effects are numbered from 1000, so 1000 is the first name in the buffer. 1001 lies
    // past the last name and 5 below the range; both give null.
    EXPECT_STREQ("Echo", GetPluginEffectName(mixer, 1000));
    EXPECT_EQ(nullptr, GetPluginEffectName(mixer, 1001));
    EXPECT_EQ(nullptr, GetPluginEffectName(mixer, 5));
    ASSERT_EQ(2u, mixer.numExposedParameters);
    EXPECT_EQ(GetMixerNameHash("MusicVolume"), mixer.exposedParameterNames[0]);
    EXPECT_EQ(3u, mixer.exposedParameterIndices[1]);
}

// Describes the layout by sending a default constant through the proxy. The tree records types and
// not contents, so an empty instance serves for full data too. The outer BeginTransfer and
// EndTransfer make the root, as the constant's own Transfer adds just its fields.
TypeTree MixerTree()
{
    AudioMixerConstant mixer;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &mixer, (int)sizeof(mixer));
    proxy.BeginTransfer("Base", "AudioMixerConstant", &mixer, kNoTransferFlags);
    mixer.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

// The allocator has to be set before the transfer, since the arrays are allocated while reading.
// kSwap must match the flag the bytes were written with.
template<bool kSwap>
void ReadStreamedWith(dynamic_array<uint8_t>& bytes, AudioMixerConstant& mixer, kinetra::memory::Allocator& allocator)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.SetUserData(&allocator);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    mixer.Transfer(transfer);
    transfer.GetCachedReader().End();
}

// Here the tree steers the reading and the byte order is a run-time flag. The transfer starts at
// the root, under the same "Base" name that MixerTree gives it, whereas the streamed reader begins
// directly at the fields.
void ReadSafeWith(const TypeTree& tree, dynamic_array<uint8_t>& bytes, AudioMixerConstant& mixer,
                  kinetra::memory::Allocator& allocator, bool swap)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    transfer.SetUserData(&allocator);
    transfer.Init(tree.Root(), 0, (int)bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault)
        .InitRead(source, 0, bytes.size());
    transfer.Transfer(mixer, "Base");
    transfer.GetCachedReader().End();
}

bool SameBytes(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    // The test for empty keeps memcmp from being handed null pointers.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Puts the lowest byte first, so 0x10000000 becomes 00 00 00 10. That is what the unswapped reader
// expects on a little-endian machine.
void AppendWord(dynamic_array<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back((uint8_t)(word >> (8 * i)));
}
}

TEST(AudioMixerConstant, NewRecordsHoldTheirDefaults)
{
    GroupConstant group;
    EXPECT_EQ(-1, group.parentConstantIndex);
    EXPECT_EQ(0u, group.volumeIndex);
    EXPECT_FALSE(group.mute || group.solo || group.bypassEffects);
    EffectConstant effect;
    EXPECT_EQ(-1, effect.type);
    // All ones marks an index that is not set, as -1 does for a group's parent. Zero cannot serve,
    // because it names the first element.
    for (uint32_t index : {effect.groupConstantIndex, effect.sendTargetEffectIndex, effect.wetMixLevelIndex, effect.prevEffectIndex})
        EXPECT_EQ(0xFFFFFFFFu, index);
    EXPECT_EQ(0u, effect.numParameters);
    SnapshotConstant snapshot;
    EXPECT_EQ(0u, snapshot.nameHash);
    EXPECT_TRUE(snapshot.values.IsNull());
}

TEST(AudioMixerConstant, AnEmptyConstantWritesAndReadsBackByteForByteWithEveryOffsetZero)
{
    AudioMixerConstant empty;
    const TypeTree tree = MixerTree();
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(empty) : WriteStreamed(empty);
        // Eleven counts, the side-chain count, nothing else.
        EXPECT_EQ(12u * 4u, bytes.size());
        for (bool safe : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "swap " << swap << " safe " << safe);
            TestAllocator allocator;
            AudioMixerConstant read;
            if (safe)
                ReadSafeWith(tree, bytes, read, allocator, swap);
            else if (swap)
                ReadStreamedWith<true>(bytes, read, allocator);
            else
                ReadStreamedWith<false>(bytes, read, allocator);
            // A stored count of zero must not turn into a request for zero bytes.
            EXPECT_EQ(0, allocator.requests);
            // One raw offset for each of the eleven arrays, so a pointer left aimed at some place
            // with a zero count would be noticed.
            for (int64_t offset : {read.groups.GetOffset(), read.groupGUIDs.GetOffset(), read.effects.GetOffset(),
                                   read.effectGUIDs.GetOffset(), read.snapshots.GetOffset(), read.snapshotGUIDs.GetOffset(),
                                   read.groupNameBuffer.GetOffset(), read.snapshotNameBuffer.GetOffset(),
                                   read.pluginEffectNameBuffer.GetOffset(), read.exposedParameterNames.GetOffset(),
                                   read.exposedParameterIndices.GetOffset()})
                EXPECT_EQ(0, offset);
            const dynamic_array<uint8_t> again = swap ? WriteStreamed<true>(read) : WriteStreamed(read);
            EXPECT_TRUE(SameBytes(bytes, again));
        }
    }
}

TEST(AudioMixerConstant, AFullConstantRoundTripsThroughEveryReaderInBothByteOrders)
{
    TestAllocator sourceAllocator;
    AudioMixerConstant* source = MakeMixer(sourceAllocator);
    // Checks the source first: if this holds, a later failure lies in the transfer and not in
    // MakeMixer.
    ExpectMixer(*source);
    const TypeTree tree = MixerTree();
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(*source) : WriteStreamed(*source);
        for (bool safe : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "swap " << swap << " safe " << safe);
            TestAllocator allocator;
            // Allocated and not placed on the stack, because DestroyAudioMixerConstant frees the
            // record itself as well.
            AudioMixerConstant* read = allocator.Construct<AudioMixerConstant>();
            if (safe)
                ReadSafeWith(tree, bytes, *read, allocator, swap);
            else if (swap)
                ReadStreamedWith<true>(bytes, *read, allocator);
            else
                ReadStreamedWith<false>(bytes, *read, allocator);
            ExpectMixer(*read);
            const dynamic_array<uint8_t> again = swap ? WriteStreamed<true>(*read) : WriteStreamed(*read);
            // Writing again also covers fields that ExpectMixer leaves out, such as
            // prevEffectIndex and groupConstantIndex.
            EXPECT_TRUE(SameBytes(bytes, again));
            DestroyAudioMixerConstant(read, allocator);
            EXPECT_EQ(0u, allocator.Live());
        }
    }
    DestroyAudioMixerConstant(source, sourceAllocator);
    EXPECT_EQ(0u, sourceAllocator.Live());
}

TEST(AudioMixerConstant, TypeTreeDeclaresVectorsOfTheElementTypes)
{
    const TypeTree tree = MixerTree();
    std::vector<std::string> fields;
    // Walks the root's direct children in stored order, so the comparison fixes the order of the
    // fields as well as their names and types. The tests that build bytes by hand follow this same
    // order.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        std::string field = std::string(child.Name()) + ":" + child.Type();
        // A vector node holds a child called Array, whose first child is the size and whose second
        // is the element. Next() below steps over the size to reach the element type. A plain
        // field such as numSideChainBuffers has no such child and stays as name:type.
        TypeTreeIterator array = child.Children();
        if (!array.IsNull() && std::strcmp(array.Name(), "Array") == 0)
            field += std::string("<") + array.Children().Next().Type() + ">";
        fields.push_back(field);
    }
    const std::vector<std::string> expected = {
        "groups:vector<GroupConstant>",      "groupGUIDs:vector<GUID>",          "effects:vector<EffectConstant>",
        "effectGUIDs:vector<GUID>",          "numSideChainBuffers:unsigned int", "snapshots:vector<SnapshotConstant>",
        "snapshotGUIDs:vector<GUID>",        "groupNameBuffer:vector<char>",     "snapshotNameBuffer:vector<char>",
        "pluginEffectNameBuffer:vector<char>", "exposedParameterNames:vector<unsigned int>",
        "exposedParameterIndices:vector<unsigned int>"};
    EXPECT_EQ(expected, fields);
}

TEST(AudioMixerConstant, NameHashesAreTheCommonCrc32AndNameBuffersStopAtTheirEnd)
{
    EXPECT_EQ(0x352441C2u, GetMixerNameHash("abc"));
    EXPECT_EQ(0u, GetMixerNameHash(""));
    TestAllocator allocator;
    kinetra::OffsetPtr<char> buffer;
    uint32_t length = 0;
    // The last entry lacks its terminating zero inside the buffer.
    SetBuffer(buffer, length, allocator, "Master\0Mus", 10);
    // The size 10 is 6 + 1 + 3, leaving out the literal's own closing zero. Entry 1 therefore
    // reaches the end of the buffer unterminated, and null is returned since a C string would run
    // on past it.
    EXPECT_STREQ("Master", GetNameBufferEntry(buffer, length, 0));
    EXPECT_EQ(nullptr, GetNameBufferEntry(buffer, length, 1));
    EXPECT_EQ(nullptr, GetNameBufferEntry(buffer, length, 5));
    kinetra::OffsetPtr<char> none;
    EXPECT_EQ(nullptr, GetNameBufferEntry(none, 0, 0));
}

TEST(AudioMixerConstant, DifferingSharedCountsKeepTheSmallerSoNeitherArrayIsOverrun)
{
    // Two groups stored, one group GUID stored; everything else empty.
    dynamic_array<uint8_t> bytes;
    AppendWord(bytes, 2);
    for (int group = 0; group < 2; ++group)
    {
        // Each group takes four words: the parent, the volume index, the pitch index, and one word
        // for the three flags with their padding.
        AppendWord(bytes, (uint32_t)-1);
        AppendWord(bytes, 1);
        AppendWord(bytes, 2);
        AppendWord(bytes, 0);
    }
    AppendWord(bytes, 1);
    for (uint32_t word : {1u, 2u, 3u, 4u})
        AppendWord(bytes, word);
    // Ten empty fields: effects and their GUIDs, the side-chain count, snapshots and their GUIDs,
    // three name buffers and two exposed-parameter arrays.
    for (int i = 0; i < 10; ++i)
        AppendWord(bytes, 0);
    TestAllocator allocator;
    AudioMixerConstant read;
    ReadStreamedWith<false>(bytes, read, allocator);
    // Groups and group GUIDs share one count. With 2 and 1 stored it becomes 1, so an index below
    // it is valid in both arrays.
    EXPECT_EQ(1u, read.numGroups);
    EXPECT_TRUE(read.groupGUIDs[0] == OrvelGUID(1, 2, 3, 4));
    // The second group was still read in full. It lies past the shared count, but inside the array
    // allocated for two.
    EXPECT_EQ(2u, read.groups[1].pitchIndex);
}

TEST(AudioMixerConstant, EffectsAndSnapshotsPastAShorterGUIDArrayAreFreedWithTheirOwnArrays)
{
    // Two effects with parameters and two snapshots with values and
    // transitions, but one GUID of each: the records past the shared count
    // still took their own arrays from the allocator while they were read.
    dynamic_array<uint8_t> bytes;
    AppendWord(bytes, 0);  // groups
    AppendWord(bytes, 0);  // group GUIDs
    AppendWord(bytes, 2);
    for (int effect = 0; effect < 2; ++effect)
    {
        // Type, group, send target, wet mix, previous effect and a word for the bypass flag. The
        // parameter count 2 follows with its indexes 5 and 6.
        for (uint32_t word : {(uint32_t)-2, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u})
            AppendWord(bytes, word);
        AppendWord(bytes, 2);
        AppendWord(bytes, 5);
        AppendWord(bytes, 6);
    }
    AppendWord(bytes, 1);
    for (uint32_t word : {1u, 2u, 3u, 4u})
        AppendWord(bytes, word);
    AppendWord(bytes, 0);  // side-chain buffers
    AppendWord(bytes, 2);
    for (int snapshot = 0; snapshot < 2; ++snapshot)
    {
        AppendWord(bytes, 99);
        // After the name hash 99 come two values of 0, one transition type (3) and one transition
        // index (1), each array led by its own count.
        for (uint32_t word : {2u, 0u, 0u, 1u, 3u, 1u, 1u})
            AppendWord(bytes, word);
    }
    AppendWord(bytes, 1);
    for (uint32_t word : {5u, 6u, 7u, 8u})
        AppendWord(bytes, word);
    for (int i = 0; i < 5; ++i)
        AppendWord(bytes, 0);  // the name buffers and the exposed parameters
    TestAllocator allocator;
    AudioMixerConstant* read = allocator.Construct<AudioMixerConstant>();
    ReadStreamedWith<false>(bytes, *read, allocator);
    EXPECT_EQ(1u, read->numEffects);
    EXPECT_EQ(6u, read->effects[0].parameterIndices[1]);
    EXPECT_EQ(1u, read->numSnapshots);
    EXPECT_EQ(3u, read->snapshots[0].transitionTypes[0]);
    DestroyAudioMixerConstant(read, allocator);
    // The shared counts are 1, so a clean-up that followed them alone would leave four blocks
    // alive: the second effect's parameters and the second snapshot's values, transition types and
    // transition indexes.
    EXPECT_EQ(0u, allocator.Live());
}

TEST(AudioMixerConstant, ACountBeyondTheDataOrARefusedAllocationLeavesTheArrayEmpty)
{
    {
        dynamic_array<uint8_t> bytes;
        // The count asks for 2^28 groups while 16 bytes remain. At 16 stored bytes a group that is
        // 2^32 bytes, which would wrap to 0 in 32 bits. The count has to be turned down before any
        // memory is requested, as the check on requests shows.
        AppendWord(bytes, 0x10000000u);
        for (int i = 0; i < 4; ++i)
            AppendWord(bytes, 0);
        TestAllocator allocator;
        AudioMixerConstant read;
        ReadStreamedWith<false>(bytes, read, allocator);
        EXPECT_EQ(0u, read.numGroups);
        EXPECT_TRUE(read.groups.IsNull());
        EXPECT_EQ(0, allocator.requests);
    }
    {
        TestAllocator sourceAllocator;
        AudioMixerConstant* source = MakeMixer(sourceAllocator);
        dynamic_array<uint8_t> bytes = WriteStreamed(*source);
        TestAllocator allocator;
        allocator.refuse = true;
        AudioMixerConstant read;
        ReadStreamedWith<false>(bytes, read, allocator);
        // Shows that the reader did ask for memory, so the empty arrays below come from the
        // refusal and not from missing data.
        EXPECT_GT(allocator.requests, 0);
        EXPECT_EQ(0u, read.numGroups);
        EXPECT_TRUE(read.groups.IsNull());
        // Snapshots come well after the groups in the stream, so the reader must cope with one
        // refusal after another.
        EXPECT_TRUE(read.snapshots.IsNull());
        // Only the source needs destroying; the refusing allocator never gave the read constant a
        // block.
        DestroyAudioMixerConstant(source, sourceAllocator);
    }
}
