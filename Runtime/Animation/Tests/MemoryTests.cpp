/*
 * Checks how kinetra records are allocated, copied as raw memory and stored in serialized form.
 * Records are built with create calls, then either destroyed under a counting allocator, written
 * as a relocatable blob image, or streamed out and read back. Relative pointers are what let one
 * image work at another address, so several tests compare stored offsets and sizes byte for byte.
 * When a reader fills a record, its arrays come from the allocator handed over as user data, and
 * that allocator has to live until the last look at the result. The later tests share the same
 * five-entry constant and two read paths, one streamed and one driven by a type tree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Tests/ClipFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/BlobSerialize.h"
#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/ValueArray.h"

using namespace kinetra;

namespace
{
// The target array sits right behind the pointer, so the distance from p to after[0] equals the
// size of p itself, which the test expects to be 8.
struct PointerPair
{
    OffsetPtr<uint8_t> p;
    uint8_t after[8];
};

// Builds the image by running the clip through a BlobWrite transfer. With share on, targets with
// equal contents may be written once and pointed at twice. The image holds distances instead of
// addresses, so it can be moved as a whole.
dynamic_array<uint8_t, 16> WriteBlobImage(animation::Clip& clip, bool share = false)
{
    dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
    BlobWrite transfer(blob, kNoTransferInstructionFlags, -2);
    transfer.SetReduceCopy(share);
    transfer.Transfer(clip, "Base");
    return blob;
}

// Copies the bytes out instead of casting the address, so offset needs no alignment for T. The
// caller has to keep offset + sizeof(T) within the blob.
template<class T>
T ReadAt(const dynamic_array<uint8_t, 16>& blob, size_t offset)
{
    T value;
    std::memcpy(&value, blob.data() + offset, sizeof(T));
    return value;
}
}

// A null pointer is stored as distance 0, so code that inspects raw images can test for null
// without knowing where the record lies.
TEST(KinetraOffsetPtr, StoresTheDistanceToItsTargetAndZeroForNull)
{
    PointerPair pair;
    pair.p = &pair.after[0];
    EXPECT_EQ(8, pair.p.GetOffset());
    EXPECT_EQ(&pair.after[0], pair.p.Get());
    pair.p = nullptr;
    EXPECT_EQ(0, pair.p.GetOffset());
    EXPECT_TRUE(pair.p.IsNull());
    EXPECT_EQ(nullptr, pair.p.GetOrNull());
}

// The running count goes 1, 2, 3, one step per create call. An allocation made for an empty array
// would push it past the expected value at once.
TEST(KinetraCreate, EmptyCountsAllocateOnlyTheRecordAndLeaveEveryPointerNull)
{
    test::CountingAllocator alloc;
    ValueArrayConstant* constant = CreateValueArrayConstant(kValueFloat, 0, alloc);
    EXPECT_EQ(1, alloc.allocations);
    EXPECT_TRUE(constant->m_ValueArray.IsNull());
    ValueArray* values = CreateValueArray(constant, alloc);
    EXPECT_EQ(2, alloc.allocations);
    EXPECT_TRUE(values->m_BoolValues.IsNull() && values->m_IntValues.IsNull() && values->m_FloatValues.IsNull());
    EXPECT_TRUE(values->m_PositionValues.IsNull() && values->m_QuaternionValues.IsNull() && values->m_ScaleValues.IsNull());
    // The counts are unsigned and cannot cancel by sign, so a zero sum stands for six zero counts
    // in a single check.
    EXPECT_EQ(0u, values->m_BoolCount + values->m_IntCount + values->m_FloatCount + values->m_PositionCount +
                      values->m_QuaternionCount + values->m_ScaleCount);
    animation::Clip* clip = animation::CreateClipSimple(alloc);
    EXPECT_EQ(3, alloc.allocations);
    EXPECT_TRUE(clip->m_StreamedClip.data.IsNull() && clip->m_DenseClip.m_SampleArray.IsNull() &&
                clip->m_ConstantClip.data.IsNull() && clip->m_Binding.IsNull());
    animation::DestroyClip(clip, alloc);
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(constant, alloc);
    EXPECT_TRUE(alloc.live.empty());
    EXPECT_EQ(3, alloc.deallocations);
}

// Every kind of record is made once and then destroyed in reverse order. An empty live set at the
// end means no nested array was left behind.
TEST(KinetraCreate, DestroyFreesEverythingCreateAllocatedAndAcceptsNull)
{
    test::CountingAllocator alloc;
    const uint32_t types[] = {kValueBool, kValueInt, kValueFloat, kValuePosition, kValueQuaternion, kValueScale, 2, 5};
    // The count 8 is the length of types and has to change together with it.
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 8, alloc);
    ValueArray* values = CreateValueArray(constant, alloc);
    ValueArrayMask* mask = CreateValueArrayMask(constant, alloc);
    ValueArrayWeight* weight = CreateValueArrayWeight(constant, alloc);
    animation::Clip* clip = test::MakeTestClip(2, 2, 2, alloc);
    animation::ClipMemory* memory = animation::CreateClipMemory(clip, alloc);
    animation::ClipOutput* output = animation::CreateClipOutput(clip, alloc);
    animation::DestroyClipOutput(output, alloc);
    animation::DestroyClipMemory(memory, alloc);
    animation::DestroyClip(clip, alloc);
    DestroyValueArrayWeight(weight, alloc);
    DestroyValueArrayMask(mask, alloc);
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(constant, alloc);
    EXPECT_TRUE(alloc.live.empty());
    // Remembers the number of frees so far, because a destroy call on null must not reach the
    // allocator at all, not even to free a null pointer.
    const int before = alloc.deallocations;
    DestroyValueArray(nullptr, alloc);
    DestroyValueArrayConstant(nullptr, alloc);
    DestroyValueArrayMask(nullptr, alloc);
    DestroyValueArrayWeight(nullptr, alloc);
    animation::DestroyClip(nullptr, alloc);
    animation::DestroyClipMemory(nullptr, alloc);
    animation::DestroyClipOutput(nullptr, alloc);
    EXPECT_EQ(before, alloc.deallocations);
}

// The recorder is never passed to the chained allocator, yet it sees the engine requests, so it
// has to exist before the first allocation triggers one.
TEST(KinetraChainedAllocator, TheFirstAllocationMakesOneBlockOfTheBlockSizeUnderAnimation)
{
    test::RecordingEngineAllocator engine;
    memory::ChainedAllocator chained(4096);
    void* a = chained.Allocate(40, 8);
    // The first request is 40 bytes, which is not a multiple of 16. With a on a 16-byte boundary,
    // b can start no earlier than a + 48, and both still fit in the one block.
    void* b = chained.Allocate(16, 16);
    ASSERT_EQ(1u, engine.allocations.size());
    // The engine is asked for the capacity plus 39 bytes, here 4135. The usable range starts 32
    // bytes into the block.
    EXPECT_EQ(4096u + 39u, engine.allocations[0].size);
    EXPECT_EQ(16u, engine.allocations[0].align);
    EXPECT_EQ(kMemAnimation, engine.allocations[0].label);
    EXPECT_EQ(0u, (uintptr_t)a % 16);
    EXPECT_EQ(0u, (uintptr_t)b % 16);
    EXPECT_GE((uint8_t*)b, (uint8_t*)a + 40);
    memory::ChainedBlock* block = chained.GetFirstBlock();
    EXPECT_EQ((uint8_t*)block + 32, block->begin);
    EXPECT_EQ(4096u, block->capacity);

    // An oversize request chains a block of capacity size + align - 1.
    chained.Allocate(10000, 16);
    // 10000 bytes cannot fit in a 4096-byte block. The new capacity is 10000 + 16 - 1 = 10015,
    // which leaves room to align the start, and the engine request becomes 10054.
    ASSERT_EQ(2u, engine.allocations.size());
    EXPECT_EQ(10000u + 15u + 39u, engine.allocations[1].size);
    EXPECT_EQ(block->next, chained.GetCurrentBlock());
    chained.Deallocate(a); // nothing
    chained.Reset();
    // Two frees for two blocks show that the earlier Deallocate released nothing and that memory
    // goes back only in Reset. The blocks are freed from the first one on. By now block points at
    // released memory, so it serves only as an address to compare.
    ASSERT_EQ(2u, engine.frees.size());
    EXPECT_EQ((void*)block, engine.frees[0].first);
    EXPECT_EQ(kMemAnimation, engine.frees[1].second);
    EXPECT_EQ(nullptr, chained.GetFirstBlock());
    EXPECT_EQ(nullptr, chained.GetCurrentBlock());
}

// The label given at construction has to appear on both the allocation and the free, and the
// pointer freed has to be the one handed out.
TEST(KinetraKinetraAllocator, AllocatesAndFreesUnderItsLabel)
{
    test::RecordingEngineAllocator engine;
    memory::KinetraAllocator alloc(kMemTempAlloc);
    void* p = alloc.Allocate(100, 16);
    alloc.Deallocate(p);
    ASSERT_EQ(1u, engine.allocations.size());
    EXPECT_EQ(kMemTempAlloc, engine.allocations[0].label);
    ASSERT_EQ(1u, engine.frees.size());
    EXPECT_EQ(p, engine.frees[0].first);
    EXPECT_EQ(kMemTempAlloc, engine.frees[0].second);
}

// Evaluates the source clip and a relocated copy side by side. An absolute address left in the
// image, or a wrong distance, would make the copy read other data.
TEST(KinetraBlob, AClipCopiedToAnotherAddressEvaluatesLikeTheSource)
{
    test::CountingAllocator alloc;
    animation::Clip* clip = test::MakeTestClip(3, 2, 2, alloc);
    const dynamic_array<uint8_t, 16> blob = WriteBlobImage(*clip);

    // Copy into a 16-aligned buffer at another address with one memcpy.
    std::vector<math::_float4> storage(blob.size() / 16 + 2);
    uint8_t* copy = reinterpret_cast<uint8_t*>(&storage[1]);
    std::memcpy(copy, blob.data(), blob.size());
    const animation::Clip* moved = reinterpret_cast<const animation::Clip*>(copy);
    // The curve count is the sum of the three numbers given to MakeTestClip: 3 + 2 + 2 = 7. The
    // loop bound below relies on it.
    ASSERT_EQ(7u, animation::GetClipCurveCount(moved));

    // Each clip has its own memory and output, kept across all the calls, so neither evaluation
    // can pick up state from the other.
    animation::ClipMemory* m0 = animation::CreateClipMemory(clip, alloc);
    animation::ClipMemory* m1 = animation::CreateClipMemory(moved, alloc);
    animation::ClipOutput* o0 = animation::CreateClipOutput(clip, alloc);
    animation::ClipOutput* o1 = animation::CreateClipOutput(moved, alloc);
    // The times are not in order: 0.45 is followed by 0.2, so evaluation has to step backward with
    // memory that has already advanced.
    for (float t : {0.0f, 0.1f, 0.45f, 0.2f, 0.99f})
    {
        animation::ClipInput input = {t};
        animation::EvaluateClip(clip, &input, m0, o0);
        animation::EvaluateClip(moved, &input, m1, o1);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(o0->m_Values[i], o1->m_Values[i]) << "curve " << i << " at " << t;
    }
    animation::DestroyClipOutput(o0, alloc);
    animation::DestroyClipOutput(o1, alloc);
    animation::DestroyClipMemory(m0, alloc);
    animation::DestroyClipMemory(m1, alloc);
    animation::DestroyClip(clip, alloc);
}

TEST(KinetraBlob, TheImageFollowsTheMemoryLayout)
{
    test::CountingAllocator alloc;
    animation::Clip* clip = animation::CreateClipSimple(alloc);
    animation::CreateConstantClip(clip->m_ConstantClip, 2, alloc);
    clip->m_ConstantClip.data[0] = 1.5f;
    clip->m_ConstantClip.data[1] = 2.5f;
    const dynamic_array<uint8_t, 16> blob = WriteBlobImage(*clip);
    // The image is the clip record followed directly by the two constants of 4 bytes each, with no
    // other targets and no padding.
    ASSERT_EQ(sizeof(animation::Clip) + 8, blob.size());
    // This is the place of the data pointer within the whole clip. The value stored there counts
    // from the pointer's own position, not from the start of the image. If the clip took 100 bytes
    // and the pointer sat at 80, it would hold 20.
    const size_t constantPointer = offsetof(animation::Clip, m_ConstantClip) + offsetof(animation::ConstantClip, data);
    EXPECT_EQ(2u, ReadAt<uint32_t>(blob, offsetof(animation::Clip, m_ConstantClip)));
    EXPECT_EQ((int64_t)(sizeof(animation::Clip) - constantPointer), ReadAt<int64_t>(blob, constantPointer));
    // The binding was never set, so it has to appear as distance 0.
    EXPECT_EQ(0, ReadAt<int64_t>(blob, offsetof(animation::Clip, m_Binding)));
    EXPECT_EQ(1.5f, ReadAt<float>(blob, sizeof(animation::Clip)));
    EXPECT_EQ(2.5f, ReadAt<float>(blob, sizeof(animation::Clip) + 4));
    animation::DestroyClip(clip, alloc);
}

// Writes one clip twice, with sharing off and on, and tells the difference by the size of the
// image.
TEST(KinetraBlob, IdenticalTargetsAreSharedOnlyWhenSharingIsOn)
{
    test::CountingAllocator alloc;
    animation::Clip* clip = animation::CreateClipSimple(alloc);
    animation::CreateConstantClip(clip->m_ConstantClip, 4, alloc);
    clip->m_DenseClip.m_SampleArraySize = 4;
    // Filled in by hand from alloc, the same allocator that DestroyClip gets at the end.
    clip->m_DenseClip.m_SampleArray = alloc.AllocateArray<float>(4);
    // Both arrays receive 3, 4, 5, 6, so their bytes are identical and sharing has something to
    // merge.
    for (int i = 0; i < 4; ++i)
        clip->m_ConstantClip.data[i] = clip->m_DenseClip.m_SampleArray[i] = 3.0f + i;
    const dynamic_array<uint8_t, 16> unshared = WriteBlobImage(*clip, false);
    const dynamic_array<uint8_t, 16> shared = WriteBlobImage(*clip, true);
    // Two arrays of four floats take 32 bytes after the record. With sharing, both pointers lead
    // to one 16-byte array.
    EXPECT_EQ(sizeof(animation::Clip) + 32, unshared.size());
    EXPECT_EQ(sizeof(animation::Clip) + 16, shared.size());
    animation::DestroyClip(clip, alloc);
}

namespace
{
// Holds a raw pointer and does not free it. In the test the written constant is destroyed by hand,
// while the ones read back belong to the chained allocator and go with its blocks.
struct BlobOwner
{
    uint32_t m_Size = 0;
    ValueArrayConstant* m_Constant = nullptr;
    // One template serves both writing and reading. On a read it is this call that fills in
    // m_Constant.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobSerialize(m_Constant, "m_Constant", m_Size, "m_Size", transfer);
    }
};
}

#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/RootTypeTree.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"

namespace
{
// Makes five entries with IDs 1000 to 1004. The bool and the trigger share the bool storage, so
// value arrays built from this constant have two bools and one each of int, float and position.
// The caller destroys the result with the same allocator.
ValueArrayConstant* MakeConstant(memory::Allocator& alloc)
{
    const uint32_t types[] = {kValueFloat, kValueInt, kValueBool, kValueTrigger, kValuePosition};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 5, alloc);
    for (uint32_t i = 0; i < 5; ++i)
        constant->m_ValueArray[i].m_ID = 1000 + i;
    return constant;
}

// Reads bytes by following the stored type tree instead of assuming the layout of T. Arrays in
// value are taken from alloc, so value may be used only until that memory is reset or released.
template<class T>
void ReadSafeWithAllocator(const TypeTree& tree, dynamic_array<uint8_t>& bytes, T& value, memory::Allocator& alloc,
                           const char* typeName)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    transfer.SetUserData(&alloc);
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    transfer.Transfer(value, "Base");
    reader.End();
    (void)typeName;
}
}

// A stored size lets the reader ask the engine for one fitting block up front. The first read gets
// exactly that, while a later read into the same allocator chains a block of at least the normal
// block size.
TEST(KinetraBlobSerialize, ReadingReservesOneBlockOfTheStoredSizeOrChainsOne)
{
    memory::KinetraAllocator kinetra(kMemAnimation);
    BlobOwner source;
    source.m_Constant = MakeConstant(kinetra);
    // The size is set by hand and goes into the stream with the data. It is what the reader
    // reserves, so it has to cover the constant and its five entries.
    source.m_Size = 200;
    dynamic_array<uint8_t> bytes = WriteStreamed(source);

    // Created only after the source has been built and written, so the two reads are all it
    // records before the checks.
    test::RecordingEngineAllocator engine;
    {
        memory::ChainedAllocator chained(4096);
        BlobOwner read;
        MemoryCacheReader reader(bytes);
        StreamedBinaryRead<false> transfer;
        // The pointer is turned into a memory::Allocator* before it is handed over, the same type
        // that ReadSafeWithAllocator passes.
        transfer.SetUserData(static_cast<memory::Allocator*>(&chained));
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        read.Transfer(transfer);
        transfer.GetCachedReader().End();
        ASSERT_EQ(1u, engine.allocations.size());
        // The block follows the stored 200 bytes and not the 4096 given to the constructor. A
        // single allocation also shows that the record and its entries fitted into it.
        EXPECT_EQ(200u + 39u, engine.allocations[0].size);
        ASSERT_NE(nullptr, read.m_Constant);
        ASSERT_EQ(5u, read.m_Constant->m_Count);
        EXPECT_EQ(1003u, read.m_Constant->m_ValueArray[3].m_ID);
        EXPECT_EQ((uint32_t)kValueTrigger, read.m_Constant->m_ValueArray[3].m_Type);
        // The bool in entry 2 takes bool slot 0, so the trigger in entry 3 gets slot 1.
        EXPECT_EQ(1u, read.m_Constant->m_ValueArray[3].m_Index);

        // A second read into the same allocator chains max(4096, S).
        BlobOwner again;
        StreamedBinaryRead<false> second;
        second.SetUserData(static_cast<memory::Allocator*>(&chained));
        second.GetCachedReader().InitRead(reader, 0, bytes.size());
        again.Transfer(second);
        second.GetCachedReader().End();
        ASSERT_EQ(2u, engine.allocations.size());
        // The stored size is again 200, and max(4096, 200) = 4096 sets the capacity this time.
        EXPECT_EQ(4096u + 39u, engine.allocations[1].size);
        chained.Reset();
    }
    DestroyValueArrayConstant(source.m_Constant, kinetra);
}

// Writes one value array and reads it back through both readers, then applies the same checks to
// each result.
TEST(KinetraSerializedForm, ValueArraysRoundTripThroughTheStreamedAndTypeTreeReaders)
{
    test::CountingAllocator alloc;
    ValueArrayConstant* constant = MakeConstant(alloc);
    ValueArray* values = CreateValueArray(constant, alloc);
    values->m_BoolValues[0] = true;
    values->m_IntValues[0] = -7;
    values->m_FloatValues[0] = 2.5f;
    values->m_PositionValues[0] = math::_float4(1, 2, 3, 4);

    dynamic_array<uint8_t> bytes = WriteStreamed(*values);
    // bools: count + 2 bytes + align; ints, floats: count + 4; positions: count + 16; two empty arrays
    EXPECT_EQ(8u + 8u + 8u + 20u + 4u + 4u, bytes.size());

    memory::ChainedAllocator chained(4096);
    ValueArray streamed;
    {
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> transfer;
        transfer.SetUserData(static_cast<memory::Allocator*>(&chained));
        transfer.GetCachedReader().InitRead(source, 0, bytes.size());
        streamed.Transfer(transfer);
        transfer.GetCachedReader().End();
    }
    ValueArray safe;
    TypeTree tree = GenerateRootTypeTree(*values, "ValueArray");
    ReadSafeWithAllocator(tree, bytes, safe, chained, "ValueArray");
    for (const ValueArray* read : {&streamed, &safe})
    {
        ASSERT_EQ(2u, read->m_BoolCount);
        EXPECT_TRUE(read->m_BoolValues[0]);
        // This slot belongs to the trigger and was never assigned, so false has to come from
        // CreateValueArray itself.
        EXPECT_FALSE(read->m_BoolValues[1]);
        ASSERT_EQ(1u, read->m_IntCount);
        EXPECT_EQ(-7, read->m_IntValues[0]);
        EXPECT_EQ(2.5f, read->m_FloatValues[0]);
        ASSERT_EQ(1u, read->m_PositionCount);
        EXPECT_EQ(3.0f, read->m_PositionValues[0].z);
        EXPECT_EQ(0u, read->m_QuaternionCount);
        EXPECT_TRUE(read->m_QuaternionValues.IsNull());
        // In the stream the position data starts at byte 28, after 24 bytes of earlier arrays and
        // its own count, so the reader has to place it on a 16-byte boundary itself.
        EXPECT_EQ(0u, (uintptr_t)read->m_PositionValues.Get() % 16);
    }
    // Both records read above keep their arrays in chained, so the reset has to come after the
    // last check.
    chained.Reset();
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(constant, alloc);
}

TEST(KinetraSerializedForm, ClipsStoreRelativePointersAsOffsetPtrNodesAndArraysAsVectors)
{
    test::CountingAllocator alloc;
    animation::Clip* clip = test::MakeTestClip(2, 1, 3, alloc);
    TypeTree tree = GenerateRootTypeTree(*clip, "Clip");
    dynamic_array<uint8_t> bytes = WriteStreamed(*clip);

    memory::ChainedAllocator chained(4096);
    animation::Clip read;
    ReadSafeWithAllocator(tree, bytes, read, chained, "Clip");
    ASSERT_EQ(clip->m_StreamedClip.dataSize, read.m_StreamedClip.dataSize);
    // dataSize counts 4-byte words, hence the factor 4 for a byte compare.
    EXPECT_EQ(0, std::memcmp(clip->m_StreamedClip.data.Get(), read.m_StreamedClip.data.Get(), 4 * read.m_StreamedClip.dataSize));
    EXPECT_EQ(clip->m_DenseClip.m_FrameCount, read.m_DenseClip.m_FrameCount);
    EXPECT_EQ(clip->m_DenseClip.m_SampleArray[5], read.m_DenseClip.m_SampleArray[5]);
    EXPECT_EQ(102.0f, read.m_ConstantClip.data[2]);
    // The null binding was written as a default constant and read back as one.
    ASSERT_FALSE(read.m_Binding.IsNull());
    EXPECT_EQ(0u, read.m_Binding->m_Count);
    chained.Reset();
    animation::DestroyClip(clip, alloc);
}

#include "Runtime/Animation/kinetra/Bitset.h"

// 66 bits need three words, since two hold only 64. Bit 33 is bit 1 of word 1 and bit 65 is bit 1
// of word 2, so both words read 2, while bit 0 makes word 0 read 1.
TEST(KinetraBitset, BitIIsBitIMod32OfWordIDiv32AndStoresAsWords)
{
    bitset<66> bits;
    EXPECT_EQ(3, (int)bitset<66>::kWordCount);
    bits.set(0);
    bits.set(33);
    bits.set(65);
    EXPECT_EQ(1u, bits.word[0]);
    EXPECT_EQ(2u, bits.word[1]);
    EXPECT_EQ(2u, bits.word[2]);
    EXPECT_TRUE(bits.test(65));
    bits.set(33, false);
    EXPECT_FALSE(bits.test(33));
    TypeTree tree = GenerateRootTypeTree(bits, "bitset");
    // Each word is a named child of its own instead of an element of an array, so the stored form
    // depends on the word count.
    EXPECT_STREQ("word0", tree.Root().Children().Name());
    EXPECT_STREQ("word2", tree.Root().Children().Last().Name());
}

// Stored data is matched against these node names and types, so the test pins them down. A default
// clip is enough, because the tree describes the binding's type even while the pointer is null.
TEST(KinetraSerializedForm, TheTypeTreeNamesOffsetPtrNodesVectorsAndFloat4s)
{
    animation::Clip clip;
    TypeTree tree = GenerateRootTypeTree(clip, "Clip");
    const TypeTreeIterator binding = tree.Root().Children().Last();
    EXPECT_STREQ("m_Binding", binding.Name());
    EXPECT_STREQ("OffsetPtr", binding.Type());
    EXPECT_STREQ("data", binding.Children().Name());
    EXPECT_STREQ("ValueArrayConstant", binding.Children().Type());
    const TypeTreeIterator values = binding.Children().Children();
    EXPECT_STREQ("m_ValueArray", values.Name());
    EXPECT_STREQ("vector", values.Type());
    EXPECT_STREQ("Array", values.Children().Name());
    // The first child of an Array node is stepped over with Next, and the second one describes the
    // element.
    EXPECT_STREQ("data", values.Children().Children().Next().Name());
    EXPECT_STREQ("ValueConstant", values.Children().Children().Next().Type());

    ValueArray array;
    TypeTree arrayTree = GenerateRootTypeTree(array, "ValueArray");
    const TypeTreeIterator bools = arrayTree.Root().Children();
    EXPECT_STREQ("m_BoolValues", bools.Name());
    // Bools take one byte each, so the array needs the align flag to bring the following count
    // back to a 4-byte boundary.
    EXPECT_NE(0u, bools.GetNode().m_MetaFlag & kAlignBytesFlag);
    // Three steps lead past bools, ints and floats, which fixes the order of the arrays in the
    // stream.
    const TypeTreeIterator positions = bools.Next().Next().Next();
    EXPECT_STREQ("m_PositionValues", positions.Name());
    const TypeTreeIterator element = positions.Children().Children().Next();
    EXPECT_STREQ("float4", element.Type());
    EXPECT_STREQ("x", element.Children().Name());
    EXPECT_STREQ("w", element.Children().Last().Name());

    math::trsX x;
    TypeTree xform = GenerateRootTypeTree(x, "xform");
    EXPECT_STREQ("t", xform.Root().Children().Name());
    EXPECT_STREQ("float4", xform.Root().Children().Type());
    EXPECT_STREQ("s", xform.Root().Children().Last().Name());
}

// Writer and reader both swap, so the round trip alone could hide a missing swap on both sides.
// The look at the raw count byte below rules that out for the count.
TEST(KinetraSerializedForm, TheByteSwappingReaderSwapsEveryElement)
{
    test::CountingAllocator alloc;
    ValueArrayConstant* constant = MakeConstant(alloc);
    ValueArray* values = CreateValueArray(constant, alloc);
    // All four bytes differ, so a value left unswapped would come back as 0x04030201 and fail the
    // compare.
    values->m_IntValues[0] = 0x01020304;
    values->m_FloatValues[0] = -3.25f;
    values->m_PositionValues[0] = math::_float4(1, 2, 3, 4);
    dynamic_array<uint8_t> bytes = WriteStreamed<true>(*values);
    // A count of 2 in big-endian order is 00 00 00 02, which puts the 2 in the fourth byte.
    EXPECT_EQ(2u, bytes[3]); // the bool count (a bool and a trigger), big-endian

    memory::ChainedAllocator chained(4096);
    ValueArray read;
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<true> transfer;
    transfer.SetUserData(static_cast<memory::Allocator*>(&chained));
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    read.Transfer(transfer);
    transfer.GetCachedReader().End();
    EXPECT_EQ(0x01020304, read.m_IntValues[0]);
    EXPECT_EQ(-3.25f, read.m_FloatValues[0]);
    EXPECT_EQ(4.0f, read.m_PositionValues[0].w);
    chained.Reset();
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(constant, alloc);
}
