/*
 * Checks the streamed binary format from both ends: small structs are written to bytes, compared
 * with streams built by hand, and read back, in native and in swapped byte order. A struct's one
 * templated Transfer serves both the writer and the reader, so the order of the calls inside it is
 * the stored layout, and the offsets quoted in the tests follow from it. ReadStreamed returns the
 * position where reading ended, which the tests compare with the stream's length to show that
 * nothing was left over or read twice. Another group feeds counts that the remaining bytes cannot
 * satisfy and expects empty containers plus two out-of-bounds log lines. The remaining tests cover
 * references, memory labels, version queries and objects redirected to a swapped writer.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
const char* const kStreamOutOfBounds = "[Position out of bounds!]";

/// One field of every kind the streamed layout rules cover.
struct Sample
{
    bool flag = false;
    int number = 0;
    std::string text;
    dynamic_array<float> values;
    std::map<std::string, int> table;
    PPtr<Object> reference;
    dynamic_array<uint8_t> blob;

    static const char* GetTypeString() { return "Sample"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "m_Flag");
        transfer.Transfer(number, "m_Number");
        // Flag and number take 1 + 4 = 5 bytes, so this pads to 8 and the text's count starts on a
        // multiple of 4. Moving or dropping it shifts every later field, including the fixed
        // offset 20 used by the file-local reference test.
        transfer.Align();
        transfer.Transfer(text, "m_Text");
        transfer.Transfer(values, "m_Values");
        transfer.Transfer(table, "m_Table");
        transfer.Transfer(reference, "m_Reference");
        // The writer stores this value as the count; the reader overwrites it with the count found
        // in the stream. One local variable therefore serves both directions.
        unsigned size = (unsigned)blob.size();
        transfer.TransferTypeless(&size, "m_Blob");
        // When reading, the blob must get its storage after the count is known and before
        // blob.data() is taken below, since the data is copied straight to that pointer. When
        // writing, the blob already has its size and must not be touched.
        if constexpr (TransferFunction::IsReading())
            blob.resize_initialized(size, 0);
        transfer.TransferTypelessData(size, blob.data());
    }
};

// Fixture for the tests that call Produce or work with a PersistentManagerDouble. Tests of pure
// layout use plain TEST and need no object model.
class StreamedBinaryTest : public ObjectModelTest
{
};

TEST_F(StreamedBinaryTest, SampleRoundTripsWithTheDocumentedBytes)
{
    Object* target = Produce(1);
    ASSERT_NE(nullptr, target);

    Sample written;
    written.flag = true;
    // Four different bytes, so that a wrong byte order cannot go unnoticed.
    written.number = 0x01020304;
    written.text = "hello";
    written.values.push_back(1.5f);
    written.values.push_back(-2.0f);
    // Inserted in reverse, so the expected "a" before "b" comes from the map's key order and not
    // from the order of insertion.
    written.table["b"] = 2;
    written.table["a"] = 1;
    written.reference = PPtr<Object>(target);
    const uint8_t blobBytes[3] = {7, 8, 9};
    written.blob.assign(blobBytes, blobBytes + 3);

    dynamic_array<uint8_t> bytes = WriteStreamed(written);

    // The stream reaches these offsets after each line: 8 for flag and number, 20 for the text (8
    // + 4 + 5 = 17, padded), 32 for the floats, 60 for the map, 72 for the reference and 80 for
    // the blob (72 + 4 + 3 = 79, padded).
    ByteStreamBuilder expected;
    expected.Byte(1).Int(0x01020304).Align();              // bool then int: 5 bytes, then the class's Align
    expected.String("hello").Align();                      // a string aligns after its characters
    expected.Int(2).Float(1.5f).Float(-2.0f);              // a plain array
    expected.Int(2).String("a").Align().Int(1).String("b").Align().Int(2); // a map in key order
    expected.Int(target->GetInstanceID()).Int64(0);        // no kFileLocalReferences: the ID and 0
    expected.UInt(3).Byte(7).Byte(8).Byte(9).Align();      // typeless data, padded
    EXPECT_EQ(expected.GetBytes(), ToVector(bytes));

    Sample read;
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, read));
    EXPECT_TRUE(read.flag);
    EXPECT_EQ(written.number, read.number);
    EXPECT_EQ("hello", read.text);
    ASSERT_EQ(2u, read.values.size());
    EXPECT_EQ(-2.0f, read.values[1]);
    EXPECT_EQ(written.table, read.table);
    EXPECT_EQ(target->GetInstanceID(), read.reference.GetInstanceID());
    EXPECT_EQ(ToVector(written.blob), ToVector(read.blob));
}

TEST_F(StreamedBinaryTest, EmptyValuesTakeOnlyTheirCounts)
{
    Sample empty;
    dynamic_array<uint8_t> bytes = WriteStreamed(empty);
    ByteStreamBuilder expected;
    // After the padded 8 bytes come three counts of 4 bytes for text, values and table, ending at
    // 20, then 12 bytes of reference and the blob's count: 36 bytes in all. Every part already
    // ends on a multiple of 4, so no further padding appears.
    expected.Byte(0).Int(0).Align().Int(0).Int(0).Int(0).Int(0).Int64(0).UInt(0);
    EXPECT_EQ(expected.GetBytes(), ToVector(bytes));

    Sample read;
    // Reading into a text that already has contents shows that a stored count of 0 clears the
    // field instead of leaving it alone.
    read.text = "old";
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, read));
    EXPECT_EQ("", read.text);
    EXPECT_EQ(0, read.reference.GetInstanceID());
}

/// A typeless block placed after a bool, so that alignment shows.
struct TypelessAfterBool
{
    bool flag = true;
    unsigned size = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.TransferTypeless(&size, "data");
        // The null pointer is acceptable only because size is 0 in every stream these tests use; a
        // larger count would need a real buffer here.
        transfer.TransferTypelessData(size, nullptr);
    }
};

TEST(StreamedBinary, EmptyTypelessDataIsPaddedByTheWriterOnly)
{
    TypelessAfterBool value;
    dynamic_array<uint8_t> bytes = WriteStreamed(value);
    // One byte of flag, four of count, then three bytes of padding from 5 up to 8.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}), ToVector(bytes));

    TypelessAfterBool read;
    // A stale size that the stored count must replace before TransferTypelessData runs; if 99
    // survived, the next call would be asked for 99 bytes at a null pointer.
    read.size = 99;
    EXPECT_EQ(5u, ReadStreamed(bytes, read)); // the count and nothing else
    EXPECT_EQ(0u, read.size);
}

TEST_F(StreamedBinaryTest, FileLocalReferencesGoThroughThePersistentManager)
{
    // Not passed to either transfer call, so it has to exist before the write and stay alive until
    // the read is done.
    PersistentManagerDouble manager;
    Object* target = Produce(1);
    Sample written;
    written.reference = PPtr<Object>(target);
    dynamic_array<uint8_t> bytes = WriteStreamed(written, kFileLocalReferences);

    // The double maps an ID to file index 1 and local ID = the ID.
    ByteStreamBuilder reference;
    reference.Int(1).Int64(target->GetInstanceID());
    const std::vector<uint8_t> all = ToVector(bytes);
    // With all other fields empty, the reference starts at 8 + 3 * 4 = 20 and takes 4 bytes of
    // file index and 8 of local ID, ending at 32.
    EXPECT_EQ(reference.GetBytes(), std::vector<uint8_t>(all.begin() + 20, all.begin() + 32));

    Sample read;
    ReadStreamed(bytes, read, kFileLocalReferences);
    EXPECT_EQ(target->GetInstanceID(), read.reference.GetInstanceID());
}

TEST_F(StreamedBinaryTest, ReadReferencesArePreallocatedInTheLoadingThreadsMode)
{
    PersistentManagerDouble manager;
    Sample written;
    // Sets the bare ID without producing an object for it. The write below has no
    // kFileLocalReferences, so this number itself is what the stream holds.
    written.reference.SetInstanceID(20002);
    dynamic_array<uint8_t> bytes = WriteStreamed(written);

    Sample read;
    ReadStreamed(bytes, read, kLoadingThreadRead);
    // Comparing the whole list also checks that the one reference led to exactly one preallocation
    // request.
    EXPECT_EQ(std::vector<int>{20002}, manager.preallocateCalls);
    // The reference keeps its ID even when nothing could be preallocated for it.
    EXPECT_EQ(20002, read.reference.GetInstanceID());
}

/// Arrays of floats and of bytes, for the swapped reader.
struct SwappedArrays
{
    dynamic_array<float> floats;
    dynamic_array<uint8_t> bytes;
    std::string text;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(floats, "floats");
        transfer.Transfer(bytes, "bytes");
        // Three bytes of array data end at 23, so the text's count has to be moved up to 24. The
        // byte array is not padded by its own transfer, which is why the expected stream needs an
        // explicit Align at the same place.
        transfer.Align();
        transfer.Transfer(text, "text");
    }
};

TEST(StreamedBinary, SwappedReaderReversesEachValueButNotBytes)
{
    ByteStreamBuilder bigEndian(true);
    bigEndian.Int(3).Float(1.5f).Float(-2.0f).Float(1e10f);
    bigEndian.Int(3).Byte(0x11).Byte(0x22).Byte(0x33).Align();
    bigEndian.String("abc").Align();
    dynamic_array<uint8_t> bytes = bigEndian.ToArray();
    EXPECT_EQ(0u, bytes[0]); // the count really is big-endian
    EXPECT_EQ(3u, bytes[3]);

    SwappedArrays read;
    EXPECT_EQ(bytes.size(), ReadStreamed<true>(bytes, read));
    ASSERT_EQ(3u, read.floats.size());
    EXPECT_EQ(1.5f, read.floats[0]);
    EXPECT_EQ(-2.0f, read.floats[1]);
    EXPECT_EQ(1e10f, read.floats[2]);
    EXPECT_EQ((std::vector<uint8_t>{0x11, 0x22, 0x33}), ToVector(read.bytes));
    EXPECT_EQ("abc", read.text);

    // The swapped writer gives the same bytes back.
    EXPECT_EQ(bigEndian.GetBytes(), ToVector(WriteStreamed<true>(read)));
}

struct ReferenceAndBlob
{
    PPtr<Object> reference;
    dynamic_array<uint8_t> blob;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(reference, "reference");
        unsigned size = (unsigned)blob.size();
        transfer.TransferTypeless(&size, "blob");
        if constexpr (TransferFunction::IsReading())
            blob.resize_initialized(size, 0);
        transfer.TransferTypelessData(size, blob.data());
    }
};

TEST(StreamedBinary, SwappedReferencesAndTypelessCounts)
{
    ByteStreamBuilder bigEndian(true);
    // The reference is read without flags, so its first 4 bytes are the ID itself, negative values
    // included. The blob then takes 4 + 2 bytes after the 12 of the reference, and 18 is padded to
    // 20.
    bigEndian.Int(-12).Int64(0).UInt(2).Byte(5).Byte(6).Align();
    dynamic_array<uint8_t> bytes = bigEndian.ToArray();

    ReferenceAndBlob read;
    EXPECT_EQ(bytes.size(), ReadStreamed<true>(bytes, read));
    EXPECT_EQ(-12, read.reference.GetInstanceID());
    EXPECT_EQ((std::vector<uint8_t>{5, 6}), ToVector(read.blob));
}

/// A plain struct streamed in one piece, and the same fields without the optimisation.
struct PlainPair
{
    float x;
    int y;
    static const char* GetTypeString() { return "PlainPair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
// Inherits the fields and Transfer of PlainPair but is a different type, so the traits specialised
// for PlainPair below do not apply to it and its elements go through Transfer field by field.
struct FieldPair : PlainPair
{
    static const char* GetTypeString() { return "FieldPair"; }
};
}

// An explicit specialisation has to stand in a namespace enclosing the primary template, so the
// unnamed namespace is closed before it and reopened after it. It must also precede the first use
// of the traits for PlainPair, which comes with PairArrays.
template<>
struct SerializeTraits<PlainPair> : SerializeTraitsForPlainStruct<PlainPair>
{
};

namespace
{
struct PairArrays
{
    dynamic_array<PlainPair> plain;
    std::vector<FieldPair> fields;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(plain, "plain");
        transfer.Transfer(fields, "fields");
    }
};

TEST(StreamedBinary, PlainAndFieldByFieldContainersShareTheLayout)
{
    PairArrays written;
    for (int i = 0; i < 100; ++i)
    {
        written.plain.push_back(PlainPair{i * 0.5f, -i});
        FieldPair field;
        field.x = i * 0.5f;
        field.y = -i;
        written.fields.push_back(field);
    }
    dynamic_array<uint8_t> bytes = WriteStreamed(written);
    // Each container is a 4-byte count and 100 elements of 8 bytes, 804 bytes. Comparing the first
    // 804 bytes with the next 804 therefore covers the counts as well as the elements.
    ASSERT_EQ(2u * (4 + 100 * 8), bytes.size());
    EXPECT_EQ(0, memcmp(bytes.data(), bytes.data() + 804, 804));

    for (bool swap : {false, true})
    {
        PairArrays read;
        // The swapped stream is as long as the native one, because swapping reorders bytes inside
        // a value and never adds any; the end position can be compared with bytes.size() in both
        // passes.
        dynamic_array<uint8_t> input = swap ? WriteStreamed<true>(written) : bytes;
        const size_t end = swap ? ReadStreamed<true>(input, read) : ReadStreamed(input, read);
        EXPECT_EQ(bytes.size(), end);
        ASSERT_EQ(100u, read.plain.size());
        ASSERT_EQ(100u, read.fields.size());
        EXPECT_EQ(49.5f, read.plain[99].x);
        EXPECT_EQ(-99, read.fields[99].y);
    }
}

TEST(StreamedBinary, ArraysWithoutStorageTakeTheReadersLabel)
{
    SwappedArrays written;
    written.floats.push_back(1.0f);
    dynamic_array<uint8_t> bytes = WriteStreamed(written);
    // Freshly made, so neither array has storage yet; that is the condition under which the
    // reader's label is taken.
    SwappedArrays read;
    ReadStreamed(bytes, read, kNoTransferInstructionFlags, kMemSerialization);
    EXPECT_EQ(kMemSerialization, read.floats.get_memory_label());
    // The written byte array is empty, so this also covers the label being set when the stored
    // count is 0.
    EXPECT_EQ(kMemSerialization, read.bytes.get_memory_label());
}

TEST(StreamedBinary, AnyNonZeroByteReadsAsTrue)
{
    // The four zeros are the typeless count that Transfer reads after the flag.
    dynamic_array<uint8_t> bytes = ByteStreamBuilder().Byte(2).Zeros(4).ToArray();
    TypelessAfterBool read;
    // The default is true, so without this line the expectation below would hold even if the flag
    // were never read.
    read.flag = false;
    ReadStreamed(bytes, read);
    EXPECT_TRUE(read.flag);
}

TEST(StreamedBinary, LargeValuesCrossManyBlocks)
{
    SwappedArrays written;
    for (int i = 0; i < 1000; ++i)
        written.floats.push_back((float)i);
    // With the floats (4 + 4000 bytes), the empty byte array's count (4) and the text (4 + 700),
    // the stream is 4712 bytes long.
    written.text.assign(700, 'x');
    dynamic_array<uint8_t> bytes = WriteStreamed(written);
    for (bool swap : {false, true})
    {
        SwappedArrays read;
        dynamic_array<uint8_t> input = swap ? WriteStreamed<true>(written) : bytes;
        EXPECT_EQ(bytes.size(), swap ? ReadStreamed<true>(input, read) : ReadStreamed(input, read));
        // Writing the result again in native order compares every value at once, whichever byte
        // order it was read from.
        EXPECT_EQ(ToVector(bytes), ToVector(WriteStreamed(read)));
    }
}

struct ResourceImageHolder
{
    StreamingInfo info;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferResourceImage(kResourceImage1, "m_StreamData", info, nullptr, 0);
    }
};

TEST(StreamedBinary, ResourceImageReferenceIsItsStreamingInfoThenPadding)
{
    ResourceImageHolder written;
    written.info.offset = 16;
    written.info.size = 300;
    written.info.path = "a.resS";
    dynamic_array<uint8_t> bytes = WriteStreamed(written);
    // Two 4-byte numbers, then a count of 4 and 6 characters, make 18 bytes, padded to 20.
    EXPECT_EQ(ByteStreamBuilder().UInt(16).UInt(300).String("a.resS").Align().GetBytes(), ToVector(bytes));

    ResourceImageHolder read;
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, read));
    EXPECT_EQ(300u, read.info.size);
    EXPECT_EQ("a.resS", read.info.path);
}

struct FloatArray
{
    dynamic_array<float> floats;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(floats, "floats");
    }
};

// A count that is negative or cannot fit the bytes left is an out-of-bounds
// read (one check: past the stream and past the readable range, two lines):
// the container stays empty and nothing is allocated for it.
TEST(StreamedBinary, ImpossibleCountsLeaveContainersEmpty)
{
    const struct
    {
        int32_t count;
        bool accepted;
    } cases[] = {
        {-1, false},
        {0x7FFFFFFF, false},
        {5, false},
        {4, true},
        {0, true},
    };
    for (const auto& c : cases)
    {
        ByteStreamBuilder stream;
        stream.Int(c.count);
        // Every non-zero count is followed by the same four floats, 16 bytes. A count of 5 needs
        // 20 and is refused, while 4 fits exactly, so the limit is tested from both sides.
        const int following = c.count == 0 ? 0 : 4;
        for (int i = 0; i < following; ++i)
            stream.Float(2.0f);
        dynamic_array<uint8_t> bytes = stream.ToArray();

        LogCapture log;
        FloatArray read;
        ReadStreamed(bytes, read);
        const size_t expected = c.accepted ? (size_t)c.count : 0;
        EXPECT_EQ(expected, read.floats.size()) << c.count;
        // Size alone would not show a reservation made before the count was refused. For accepted
        // counts it also requires that exactly the stored number of elements is reserved.
        EXPECT_EQ(expected, read.floats.capacity()) << c.count;
        EXPECT_EQ(c.accepted ? 0 : 2, log.Count(kStreamOutOfBounds)) << c.count;
    }
}

// Elements whose traits state no streamed size, larger in memory than in the
// stream (as the settings' and animation readers' records are): 12 bytes
// stored at least, 136 in memory.
struct CachedEntry
{
    int32_t id = 0;
    std::vector<int32_t> values;
    // Never transferred; it only makes the element much larger in memory than in the stream.
    uint64_t cache[12] = {};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The smallest stored form is an empty values: 4 bytes of id, 4 of count and 4 for the id
        // transferred a second time, 12 in all. As a map value it is preceded by a 4-byte key,
        // which gives 16 bytes per pair.
        transfer.Transfer(id, "id");
        transfer.Transfer(values, "values");
        transfer.Transfer(id, "again");
    }
};

struct CachedEntries
{
    std::vector<CachedEntry> entries;
    std::map<int32_t, CachedEntry> byID;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(entries, "entries");
        transfer.Transfer(byID, "byID");
    }
};

// A count is believed only when that many elements of the smallest stored
// size the element's layout allows fit the bytes left; one byte per element
// would let each stored byte ask for a whole element in memory.
TEST(StreamedBinary, ElementCountsAreCheckedWithTheSmallestSizeTheirLayoutAllows)
{
    // The bytes left after the vector's count include the map's count of 4 bytes. So 8 * 12 - 5 =
    // 91 filler bytes leave 95, one less than the 96 that eight elements need. For the map, 96
    // pairs would need 1536 bytes and only 480 follow.
    const struct
    {
        const char* name;
        int32_t vectorCount;
        int32_t mapCount;
        size_t following;
        bool accepted;
    } cases[] = {
        {"vector, one byte per element", 96, 0, 96, false},
        {"vector, one byte short (with the map's count)", 8, 0, 8 * 12 - 5, false},
        {"vector, every element", 8, 0, 8 * 12, true},
        {"map, one byte per entry after its key", 0, 96, 96 * 5, false},
        {"map, every pair", 0, 3, 3 * 16, true},
    };
    for (const auto& c : cases)
    {
        ByteStreamBuilder stream;
        stream.Int(c.vectorCount);
        if (c.vectorCount != 0)
        {
            // Zero bytes decode as id 0, an empty values and id 0 again, so each element takes
            // exactly its minimum of 12 bytes and the accepted case ends right at the map's count.
            for (size_t i = 0; i < c.following; ++i)
                stream.Byte(0);
        }
        stream.Int(c.mapCount);
        if (c.mapCount != 0)
        {
            // Every sixteenth byte is the low byte of a pair's key. The accepted case thus gets
            // the keys 0, 16 and 32; with equal keys the pairs would collapse into one entry and
            // the size could not be 3.
            for (size_t i = 0; i < c.following; ++i)
                stream.Byte(i % 16 == 0 ? (uint8_t)i : 0);
        }
        dynamic_array<uint8_t> bytes = stream.ToArray();

        LogCapture log;
        CachedEntries read;
        ReadStreamed(bytes, read);
        EXPECT_EQ(c.accepted ? (size_t)c.vectorCount : 0u, read.entries.size()) << c.name;
        EXPECT_EQ(c.accepted ? (size_t)c.vectorCount : 0u, read.entries.capacity()) << c.name;
        EXPECT_EQ(c.accepted ? (size_t)c.mapCount : 0u, read.byID.size()) << c.name;
        EXPECT_EQ(c.accepted ? 0 : 2, log.Count(kStreamOutOfBounds)) << c.name;
    }
}

// An element whose layout depends on the read's flags: 8 bytes, or 4 when
// reading with kSkipObjectLinks.
struct LinkedEntry
{
    int32_t id = 0;
    int32_t link = 0;
    uint64_t cache[8] = {};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        // The flags are asked at transfer time, so the minimum size of an element belongs to a
        // particular read and cannot be fixed for the type.
        if ((transfer.GetFlags() & kSkipObjectLinks) == 0)
            transfer.Transfer(link, "link");
    }
};

struct LinkedEntries
{
    std::vector<LinkedEntry> entries;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(entries, "entries");
    }
};

TEST(StreamedBinary, ElementSizesFollowTheFlagsOfTheRead)
{
    // Six elements of 4 bytes: they fit only when the flags leave the link out.
    ByteStreamBuilder stream;
    stream.Int(6);
    for (int i = 0; i < 6; ++i)
        stream.Int(i + 1);
    dynamic_array<uint8_t> bytes = stream.ToArray();
    // The 24 bytes after the count hold six elements of 4 bytes but not six of 8, which need 48.
    // The second pass repeats the read with links after one without them, so a size remembered for
    // the type regardless of flags would show as a wrongly accepted count.
    for (int pass = 0; pass < 2; ++pass)
    {
        LogCapture log;
        LinkedEntries withLinks;
        ReadStreamed(bytes, withLinks);
        EXPECT_TRUE(withLinks.entries.empty()) << pass;
        LinkedEntries withoutLinks;
        ReadStreamed(bytes, withoutLinks, kSkipObjectLinks);
        ASSERT_EQ(6u, withoutLinks.entries.size()) << pass;
        EXPECT_EQ(6, withoutLinks.entries[5].id) << pass;
        // Both reads share one log, so the two lines come from the refused read and the one
        // without links must add none.
        EXPECT_EQ(2, log.Count(kStreamOutOfBounds)) << pass;
    }
}

struct MapAndTypeless
{
    std::map<int, int> table;
    // Set by the count transfer alone; no data transfer follows, so a test can look at what a
    // refused count leaves here.
    unsigned size = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(table, "table");
        transfer.TransferTypeless(&size, "blob");
    }
};

TEST(StreamedBinary, ImpossibleMapAndTypelessCountsAreRefused)
{
    {
        // Two pairs need 16 bytes; only 12 follow.
        dynamic_array<uint8_t> bytes = ByteStreamBuilder().Int(2).Int(1).Int(2).Int(3).ToArray();
        LogCapture log;
        MapAndTypeless read;
        ReadStreamed(bytes, read);
        EXPECT_TRUE(read.table.empty());
        // The total covers the whole Transfer, so the typeless count that follows the refused map
        // must add no report of its own.
        EXPECT_EQ(2, log.Count(kStreamOutOfBounds));
    }
    {
        // The map's count of 0 is valid and gets the reader to the typeless count, which has no
        // bytes at all behind it.
        dynamic_array<uint8_t> bytes = ByteStreamBuilder().Int(0).UInt(0xFFFFFFF0u).ToArray();
        LogCapture log;
        MapAndTypeless read;
        ReadStreamed(bytes, read);
        EXPECT_EQ(0u, read.size);
        EXPECT_EQ(2, log.Count(kStreamOutOfBounds));
    }
}

TEST(StreamedBinary, VersionQueriesReportTheCurrentLayout)
{
    StreamedBinaryRead<false> reader;
    reader.SetVersion(3);
    EXPECT_FALSE(reader.IsOldVersion(2));
    EXPECT_TRUE(reader.IsCurrentVersion());
    EXPECT_FALSE(reader.IsVersionSmallerOrEqual(2));
    // No version is set on the writer: it reports the current layout without one, whereas the
    // reader above was given version 3 and still does not call 2 old.
    StreamedBinaryWrite<false> writer;
    EXPECT_FALSE(writer.IsOldVersion(1));
    EXPECT_TRUE(writer.IsCurrentVersion());
}

TEST_F(StreamedBinaryTest, ObjectsAreNeverWrittenSwapped)
{
    Object* gameObject = Produce(1);
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<true> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    gameObject->VirtualRedirectTransfer(transfer);
    // The position is checked before CompleteWriting and the target array after it, so data still
    // held by the cached writer would be noticed as well as data already passed on.
    EXPECT_EQ(0u, transfer.GetCachedWriter().GetPosition());
    transfer.GetCachedWriter().CompleteWriting();
    EXPECT_TRUE(bytes.empty());
}
}
