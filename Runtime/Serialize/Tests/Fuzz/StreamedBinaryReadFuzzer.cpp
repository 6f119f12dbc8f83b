// Fuzz entry of the streamed binary read. Bit 0 of the first byte picks the
// byte order; the rest is read with StreamedBinaryRead into a struct with
// every value and container kind. Properties: what was read writes and reads
// back to the same bytes (the reader keeps nothing it could not write); the
// same bytes read as arrays of declared records (with their size and with one
// short of what they read) give what the same fields read one by one give;
// and nothing crashes, hangs or grows without bound.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Serialize/Tests/DeclaredRecordTypes.h"
#include "Runtime/Serialize/Tests/Fuzz/BinaryFuzzValues.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

namespace
{
/// A fixed run of records (no count), long enough to cross a block of the memory stream.
template<class Record>
struct RecordRun
{
    Record records[12];
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (Record& record : records)
            transfer.Transfer(record, "record");
    }
};

template<bool kSwap, class Declared>
void CheckRecordsReadAsFields(dynamic_array<uint8_t>& bytes)
{
    RecordRun<declaredrecords::PlainRecord> plain;
    RecordRun<Declared> records;
    bool same = ReadStreamed<kSwap>(bytes, plain) == ReadStreamed<kSwap>(bytes, records);
    for (size_t i = 0; same && i < 12; ++i)
        same = records.records[i] == plain.records[i];
    if (!same)
    {
        fprintf(stderr, "streamed read: declared records differ from their fields read one by one\n");
        abort();
    }
}

template<bool kSwap>
void ReadAndCheck(dynamic_array<uint8_t>& bytes)
{
    CheckRecordsReadAsFields<kSwap, declaredrecords::DeclaredRecord>(bytes);
    CheckRecordsReadAsFields<kSwap, declaredrecords::ShortDeclaredRecord>(bytes);
    BinaryFuzzValues value;
    ReadStreamed<kSwap>(bytes, value);
    dynamic_array<uint8_t> first = WriteStreamed<kSwap>(value);
    BinaryFuzzValues again;
    ReadStreamed<kSwap>(first, again);
    dynamic_array<uint8_t> second = WriteStreamed<kSwap>(again);
    if (first.size() != second.size() ||
        (first.size() != 0 && memcmp(first.data(), second.data(), first.size()) != 0))
    {
        fprintf(stderr, "streamed read: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n",
                first.size(), second.size());
        abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 1, data + size);
    if ((data[0] & 1) != 0)
        ReadAndCheck<true>(bytes);
    else
        ReadAndCheck<false>(bytes);
    return 0;
}

// Seeds: a default and a filled struct in both byte orders.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeFuzzEntry();
    binaryfuzz::ForEachSeedValue([&](const std::string& name, BinaryFuzzValues& value, bool swap) {
        dynamic_array<uint8_t> seed(kMemDefault);
        seed.push_back((uint8_t)swap);
        const dynamic_array<uint8_t> bytes = binaryfuzz::WriteValue(value, swap);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    });
}
