/*
 * Checks the writer that lays out a structure as a memory image, with pointers stored as distances
 * from the pointer field to its target. Each test sends a small structure through WriteBlob and
 * reads values back at offsets worked out by hand. The tests cover null pointers, alignment,
 * pointer width, byte order, nested targets, sharing of equal targets, arrays and padding. The
 * expected offsets assume a 64-bit host, where a pointer in the source structure takes 8 bytes.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"

namespace
{
/// A relative pointer as blob structures hold one; only its target matters to the writer.
template<class T>
struct TestOffsetPtr
{
    // An ordinary address in memory; the blob holds a distance in its place, or 0 for null.
    T* target = nullptr;
};

/// The elements of a relative array, as the writer's array helper takes them.
template<class T>
struct TestArrayTransfer
{
    typedef T value_type;
    std::vector<T>& elements;
    size_t size() const { return elements.size(); }
    typename std::vector<T>::iterator begin() { return elements.begin(); }
};
}

// Teaches the transfer code to handle the test pointer: its traits pass the target to
// TransferOffsetPtr instead of walking it as a normal field.
template<class T>
struct SerializeTraits<TestOffsetPtr<T> >
{
    typedef TestOffsetPtr<T> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "OffsetPtr"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferOffsetPtr(data.target);
    }
};

namespace
{
template<class T>
T ReadAt(const dynamic_array<uint8_t, 16>& blob, size_t offset)
{
    // Copied out with memcpy, because the blob is an array of bytes and the offset need not suit
    // the alignment of T.
    T value;
    std::memcpy(&value, blob.data() + offset, sizeof(T));
    return value;
}

template<class T>
dynamic_array<uint8_t, 16> WriteBlob(T& root, BuildTargetPlatform platform = -2,
                                     TransferInstructionFlags flags = kNoTransferInstructionFlags,
                                     bool reduceCopy = false)
{
    dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
    BlobWrite transfer(blob, flags, platform);
    // Set before the transfer starts, since it decides how targets met on the way are stored.
    transfer.SetReduceCopy(reduceCopy);
    transfer.Transfer(root, "Base");
    // An entry left on the stack would mean that some target or field was begun and never
    // finished.
    EXPECT_TRUE(transfer.GetContextStack().empty());
    return blob;
}

// Four floats fill exactly 16 bytes, and the forced alignment makes the position of the target in
// the blob visible.
struct alignas(16) Target16
{
    float a = 1, b = 2, c = 3, d = 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
    }
};

struct Root
{
    uint64_t value = 0x1122334455667788ull;
    TestOffsetPtr<Target16> pointer;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(pointer, "pointer");
    }
};

TEST(BlobWrite, ANullPointerIsStoredAsZeroAndAppendsNothing)
{
    // One platform with wide pointers (-2) and one with narrow ones (5). The field takes 8 bytes
    // on both, so the blob is 16 bytes either way.
    for (BuildTargetPlatform platform : {-2, 5})
    {
        SCOPED_TRACE(platform);
        Root root;
        const dynamic_array<uint8_t, 16> blob = WriteBlob(root, platform);
        ASSERT_EQ(16u, blob.size());
        EXPECT_EQ(root.value, ReadAt<uint64_t>(blob, 0));
        EXPECT_EQ(0u, ReadAt<uint64_t>(blob, 8));
    }
}

TEST(BlobWrite, ATargetIsPlacedAfterItsReferrerAtItsAlignment)
{
    Target16 target;
    Root root;
    root.pointer.target = &target;
    const dynamic_array<uint8_t, 16> blob = WriteBlob(root);
    // The root ends at 16, already a multiple of the target's alignment, so the target starts
    // there and the blob ends at 32. Its last float is at 16 + 12 = 28.
    ASSERT_EQ(32u, blob.size());
    EXPECT_EQ(8, ReadAt<int64_t>(blob, 8)); // from the pointer at 8 to the target at 16
    EXPECT_EQ(1.0f, ReadAt<float>(blob, 16));
    EXPECT_EQ(4.0f, ReadAt<float>(blob, 28));
}

struct Holder32
{
    uint32_t value = 0xABCD;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
    }
};

struct PointerOnly
{
    TestOffsetPtr<Holder32> pointer;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pointer, "pointer");
    }
};

TEST(BlobWrite, PointerWidthFollowsTheTargetPlatform)
{
    struct Case
    {
        BuildTargetPlatform platform;
        // Among these cases 19, 24, 25 and -2 are wide. The neighbours 18, 20 and 26 are narrow,
        // which rules out a simple range test.
        bool wide;
    } cases[] = {{-2, true}, {19, true}, {24, true}, {25, true}, {5, false}, {-1, false}, {0, false},
                 {18, false}, {20, false}, {26, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(c.wide, IsBuildTarget64BitBlob(c.platform));
        Holder32 target;
        PointerOnly root;
        root.pointer.target = &target;
        const dynamic_array<uint8_t, 16> blob = WriteBlob(root, c.platform);
        // The total is the same for both widths, because a narrow pointer still occupies an 8-byte
        // field; just the bytes inside it differ.
        ASSERT_EQ(12u, blob.size()); // the root's 8 bytes, then the target
        if (c.wide)
            EXPECT_EQ(8, ReadAt<int64_t>(blob, 0));
        else
            EXPECT_EQ(8u, ReadAt<uint64_t>(blob, 0)); // 4 bytes of value, 4 of zero padding
        EXPECT_EQ(0xABCDu, ReadAt<uint32_t>(blob, 8));
    }
}

TEST(BlobWrite, SwappingReversesValuesAndPointers)
{
    Holder32 one;
    one.value = 1;
    dynamic_array<uint8_t, 16> blob = WriteBlob(one, -2, kSwapByteOrder);
    ASSERT_EQ(4u, blob.size());
    // The value 1 is stored with its highest byte first.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 1}), std::vector<uint8_t>(blob.begin(), blob.end()));

    Holder32 target;
    PointerOnly root;
    root.pointer.target = &target;
    blob = WriteBlob(root, -2, kSwapByteOrder);
    // A wide pointer is reversed as one 8-byte value, so the distance 8 ends up in the last byte.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 8}), std::vector<uint8_t>(blob.begin(), blob.begin() + 8));
    blob = WriteBlob(root, 5, kSwapByteOrder);
    // A narrow pointer is reversed within its own 4 bytes and the padding stays behind it.
    // Reversing all 8 bytes together would put the 8 at the end, as in the wide case.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 8, 0, 0, 0, 0}), std::vector<uint8_t>(blob.begin(), blob.begin() + 8));
}

struct Node
{
    uint32_t id = 0;
    TestOffsetPtr<Node> first;
    TestOffsetPtr<Node> second;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Node: id at 0, pointers at 8 and 16, 24 bytes in all.
TEST(BlobWrite, TargetsFollowTheirReferrersDepthFirst)
{
    // The root points to a and c, and a points to b, so going depth first places them at 0, 24
    // (a), 48 (b) and 72 (c). Going level by level would put c before b.
    Node root, a, b, c;
    root.id = 1;
    a.id = 2;
    b.id = 3;
    c.id = 4;
    root.first.target = &a;
    root.second.target = &c;
    a.first.target = &b;
    const dynamic_array<uint8_t, 16> blob = WriteBlob(root);
    ASSERT_EQ(4u * 24u, blob.size());
    const uint32_t order[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(order[i], ReadAt<uint32_t>(blob, 24 * i));
    EXPECT_EQ(24 - 8, ReadAt<int64_t>(blob, 8));        // root.first -> a
    EXPECT_EQ(72 - 16, ReadAt<int64_t>(blob, 16));      // root.second -> c, after a's subtree
    // The pointer a.first lies 8 bytes into a, at 24 + 8 = 32, and its target b is at 48, so the
    // stored distance is 16.
    EXPECT_EQ(48 - (24 + 8), ReadAt<int64_t>(blob, 32)); // a.first -> b
    EXPECT_EQ(0, ReadAt<int64_t>(blob, 24 + 16));       // a.second is null
}

TEST(BlobWrite, ReduceCopySharesAnIdenticalEarlierTarget)
{
    Node root, left, right;
    root.id = 1;
    left.id = 7;
    // Both nodes also have null pointers, so their 24-byte images are equal throughout and can be
    // shared.
    right.id = 7; // the same bytes as left
    root.first.target = &left;
    root.second.target = &right;

    const dynamic_array<uint8_t, 16> separate = WriteBlob(root);
    // Three nodes of 24 bytes: without sharing, equal targets are still written twice.
    EXPECT_EQ(72u, separate.size());

    const dynamic_array<uint8_t, 16> shared = WriteBlob(root, -2, kNoTransferInstructionFlags, true);
    ASSERT_EQ(48u, shared.size());
    // The one copy is at 24 and root.second at 16, so it stores 8. Meanwhile root.first, at 8,
    // stores 16 for the same target.
    EXPECT_EQ(24 - 16, ReadAt<int64_t>(shared, 16)); // root.second -> the copy of left
}

struct ArrayRoot
{
    uint32_t count = 0;
    std::vector<int32_t> values;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The count is refreshed from the vector before it is written, so a test fills in the
        // values alone.
        count = (uint32_t)values.size();
        transfer.Transfer(count, "count");
        // Wraps the vector by reference, so no elements are copied on the way to the writer.
        TestArrayTransfer<int32_t> array{values};
        transfer.TransferSTLStyleArray(array);
    }
};

TEST(BlobWrite, ArraysBehindOffsetPointersGetOneRegion)
{
    ArrayRoot empty;
    dynamic_array<uint8_t, 16> blob = WriteBlob(empty);
    ASSERT_EQ(16u, blob.size()); // count, padding, a null pointer; nothing appended
    EXPECT_EQ(0, ReadAt<int64_t>(blob, 8));

    ArrayRoot filled;
    filled.values = {5, -6, 7};
    blob = WriteBlob(filled);
    // The 16-byte root is followed by three 4-byte integers in one run. They start at 16, which is
    // 8 past the pointer.
    ASSERT_EQ(16u + 12u, blob.size());
    EXPECT_EQ(3u, ReadAt<uint32_t>(blob, 0));
    EXPECT_EQ(8, ReadAt<int64_t>(blob, 8));
    EXPECT_EQ(5, ReadAt<int32_t>(blob, 16));
    EXPECT_EQ(-6, ReadAt<int32_t>(blob, 20));
    EXPECT_EQ(7, ReadAt<int32_t>(blob, 24));
}

// Five bytes of data in a structure of 8: the integer's alignment adds three bytes of padding at
// the end.
struct Tail
{
    int32_t a = 1;
    uint8_t b = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

struct WithTail
{
    Tail tail;
    // Lies at 8, after the padding of the tail. A writer that packed the fields would put it at 5.
    uint8_t c = 3;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tail, "tail");
        transfer.Transfer(c, "c");
    }
};

TEST(BlobWrite, FieldsLieWhereTheStructureHoldsThem)
{
    WithTail value;
    const dynamic_array<uint8_t, 16> blob = WriteBlob(value);
    // With 4-byte alignment the whole structure takes 12 bytes, so the blob includes the padding
    // after the last field too.
    ASSERT_EQ(sizeof(WithTail), blob.size());
    EXPECT_EQ(1, ReadAt<int32_t>(blob, offsetof(Tail, a)));
    EXPECT_EQ(2, blob[offsetof(WithTail, tail) + offsetof(Tail, b)]);
    EXPECT_EQ(3, blob[offsetof(WithTail, c)]);
}

TEST(BlobWrite, OnlyTheFlagDecidesWhetherBlobsAreSupported)
{
    // Platforms of both pointer widths give the same answers, and adding the swap flag neither
    // grants nor removes support.
    for (BuildTargetPlatform platform : {-2, 5, 19})
    {
        EXPECT_TRUE(DoesBuildTargetSupportBlobification(platform, kBlobificationSupported));
        EXPECT_TRUE(DoesBuildTargetSupportBlobification(platform, kBlobificationSupported | kSwapByteOrder));
        EXPECT_FALSE(DoesBuildTargetSupportBlobification(platform, kSwapByteOrder));
    }
}
}
