#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/DeclaredRecordTypes.h"
#include "Runtime/Serialize/Tests/RecordingCacheReader.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

// Declared records (ReadsAsRecord) are read with one bounds test per record;
// what every read yields must stay what reading the same fields one by one
// gives, in both byte orders, whole and cut short anywhere: values, the end
// position, the out-of-bounds reports and the blocks locked, in order.

namespace
{
const char* const kRecordOutOfBounds = "[Position out of bounds!]";
using namespace declaredrecords;

template<class Record>
struct RecordRun
{
    std::vector<Record> records;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (Record& record : records)
            transfer.Transfer(record, "record");
    }
};

void Fill(std::vector<DeclaredRecord>& records, size_t count)
{
    records.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        DeclaredRecord& r = records[i];
        r.x = i * 1.5f;
        r.flag = (i & 1) != 0;
        r.id = (int64_t)i << 40 | (int64_t)i;
        r.inner.a = -(int)i;
        r.inner.b = (int16_t)(i * 300);
        r.inner.c = (uint8_t)i;
        r.inner.d = i % 3 == 0;
        r.last = (int16_t)-(int)i;
    }
}

void Fill(std::vector<Quad<true> >& records, size_t count)
{
    records.resize(count);
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
            records[i].values[k] = (int)(i * 4 + k) * 12345;
}

template<class Record>
struct Outcome
{
    std::vector<Record> records;
    size_t end = 0;
    int errors = 0;
    std::vector<size_t> locks;
    int locksHeld = 0;
};

template<bool kSwap, class Record, class Source = RecordingReader>
Outcome<Record> ReadRun(const std::vector<uint8_t>& bytes, size_t count, size_t blockSize)
{
    Outcome<Record> outcome;
    RecordRun<Record> run;
    run.records.resize(count);
    Source source(bytes.data(), bytes.size(), blockSize);
    LogCapture log;
    StreamedBinaryRead<kSwap> transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    run.Transfer(transfer);
    outcome.end = transfer.GetCachedReader().End();
    outcome.errors = log.Count(kRecordOutOfBounds);
    outcome.records = run.records;
    outcome.locks = source.locks;
    outcome.locksHeld = source.lockCount;
    return outcome;
}

template<class A, class B>
void ExpectSameOutcome(const Outcome<A>& plain, const Outcome<B>& records)
{
    EXPECT_EQ(plain.end, records.end);
    EXPECT_EQ(plain.errors, records.errors);
    EXPECT_EQ(plain.locks, records.locks);
    EXPECT_EQ(0, records.locksHeld);
    ASSERT_EQ(plain.records.size(), records.records.size());
    for (size_t i = 0; i < plain.records.size(); ++i)
        EXPECT_TRUE(records.records[i] == plain.records[i]) << "record " << i;
}

// Reads the same bytes as declared records and as plain ones (field by field),
// whole and cut short in steps of step bytes, through blocks of 16, 64 and 256
// bytes: records inside a window, across a block's end, starting on one, and
// (23 bytes in blocks of 16) larger than a block; the declared records also
// from a source whose blocks are pieces of one run of memory.
template<bool kSwap, class Written, class Plain, class... Declared>
void CheckRun(size_t count, size_t step)
{
    RecordRun<Written> written;
    Fill(written.records, count);
    dynamic_array<uint8_t> whole = WriteStreamed<kSwap>(written);
    // Bytes that are neither 0 nor 1 where a bool may be read.
    for (size_t i = 4; i < whole.size(); i += 23)
        whole[i] = 7;
    int cutShort = 0;
    for (size_t blockSize : {16u, 64u, 256u})
    {
        for (size_t length = whole.size(); length + 16 * step > whole.size() && length > 0; length -= step)
        {
            const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + length);
            SCOPED_TRACE(testing::Message() << "swap " << kSwap << " block " << blockSize << " length " << length);
            const auto plain = ReadRun<kSwap, Plain>(bytes, count, blockSize);
            EXPECT_EQ(length == whole.size(), plain.errors == 0);
            cutShort += plain.errors > 0;
            (ExpectSameOutcome(plain, ReadRun<kSwap, Declared>(bytes, count, blockSize)), ...);
            (ExpectSameOutcome(plain, ReadRun<kSwap, Declared, ContiguousRecordingReader>(bytes, count, blockSize)),
             ...);
        }
    }
    EXPECT_GT(cutShort, 0);
}

TEST(StreamedRecordRead, DeclaredRecordsReadAsTheirFieldsOneByOne)
{
    CheckRun<false, DeclaredRecord, PlainRecord, DeclaredRecord, ShortDeclaredRecord>(40, 5);
    CheckRun<true, DeclaredRecord, PlainRecord, DeclaredRecord, ShortDeclaredRecord>(40, 5);
}

TEST(StreamedRecordRead, RecordsStartingOnBlockEndsReadAsTheirFieldsOneByOne)
{
    CheckRun<false, Quad<true>, Quad<false>, Quad<true> >(20, 3);
    CheckRun<true, Quad<true>, Quad<false>, Quad<true> >(20, 3);
}

TEST(StreamedRecordRead, AnyNonZeroByteOfADeclaredRecordsBoolReadsAsTrue)
{
    RecordRun<DeclaredRecord> written;
    Fill(written.records, 1);
    dynamic_array<uint8_t> bytes = WriteStreamed(written);
    bytes[4] = 2;
    RecordRun<DeclaredRecord> read;
    read.records.resize(1);
    EXPECT_EQ(23u, ReadStreamed(bytes, read));
    EXPECT_TRUE(read.records[0].flag);
    EXPECT_EQ(0, read.records[0].id);
}
}
