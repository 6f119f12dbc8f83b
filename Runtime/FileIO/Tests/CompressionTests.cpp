/*
 * Checks the LZ4 and LZMA codecs on whole buffers, the LZMA stream interface on input and output
 * cut into uneven pieces, and an inflater that makes growing prefixes of the data. Sizes travel by
 * pointer: a call reads them as limits and leaves the amounts used or made, so they are set again
 * before a call that depends on them. Codecs come from factories that take the kMemFile label and
 * are released with the same label. The sample data is generated from fixed seeds, so each run
 * sees the same bytes.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/Archive/Compression.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace archivetest;

namespace
{
// Releases with the label the factory was given, which the default deleter of unique_ptr would not
// do. A null pointer never gets here, since unique_ptr skips its deleter then.
struct DecompressorDeleter
{
    void operator()(Decompressor* d) const { ORVEL_DELETE(d, kMemFile); }
};
typedef std::unique_ptr<Decompressor, DecompressorDeleter> DecompressorPtr;

// Comes back empty for a type without a decompressor, so callers that do not test the result must
// pass a type that has one.
DecompressorPtr MakeDecompressor(CompressionType type)
{
    return DecompressorPtr(CreateDecompressor(type, kMemFile));
}

// Decodes a whole LZMA stream through the stream interface, offering input
// in pieces of inputStep bytes and room in windows of outputStep bytes.
bool DecodeLzmaStream(Decompressor& lzma, void*& state, const std::string& input, size_t inputStep,
                      size_t outputStep, size_t expectedSize, std::string& out)
{
    // Success means expectedSize bytes were made, not that they are right; the caller compares
    // them.
    out.clear();
    size_t consumed = 0;
    while (out.size() < expectedSize)
    {
        // Becomes 0 once the input is used up. The loop still calls the decoder then, because it
        // may hold output that did not fit the earlier windows.
        const size_t offered = std::min(inputStep, input.size() - consumed);
        size_t sourceSize = offered;
        // Never larger than what is still missing, so the output cannot overshoot: with 262144 of
        // 320000 bytes made, a window of 131072 shrinks to 57856.
        std::string window(std::min(outputStep, expectedSize - out.size()), '\0');
        size_t produced = window.size();
        // True only if this call offers the last of the input and also has room for the last of
        // the output; either one alone is not the end.
        const bool finish = consumed + offered == input.size() && out.size() + window.size() == expectedSize;
        if (!lzma.DecompressStream(state, input.data() + consumed, &sourceSize, &window[0], &produced, finish))
            return false;
        // With no input left and no progress made, further calls would change nothing and the loop
        // would never end.
        if (sourceSize == 0 && produced == 0 && consumed == input.size())
            return false;
        // Moves on by what was used, not by what was offered; the unused rest is offered again in
        // the next round.
        consumed += sourceSize;
        out.append(window, 0, produced);
    }
    return true;
}
}

TEST(Compression, FactoriesMakeTheCodecsOfTheirTypes)
{
    struct Case
    {
        CompressionType type;
        bool compressor;
        bool decompressor;
        CompressionType decompressorType;
    };
    // LZ4HC differs from LZ4 only in how the encoder searches, so its decompressor reports plain
    // LZ4. The values 4 and 63 name no codec here and must give null from both factories.
    const Case cases[] = {
        { kCompressionNone, false, false, kCompressionNone },
        { kCompressionLzma, false, true, kCompressionLzma },
        { kCompressionLz4, true, true, kCompressionLz4 },
        { kCompressionLz4HC, false, true, kCompressionLz4 },
        { (CompressionType)4, false, false, kCompressionNone },
        { (CompressionType)63, false, false, kCompressionNone },
    };
    for (const Case& c : cases)
    {
        Compressor* compressor = CreateCompressor(c.type, kMemFile);
        EXPECT_EQ(c.compressor, compressor != nullptr) << c.type;
        if (compressor != nullptr)
        {
            EXPECT_EQ(kCompressionLz4, compressor->GetType());
            // A raw pointer, unlike the decompressor below, so it has to be released within the
            // round.
            ORVEL_DELETE(compressor, kMemFile);
        }
        DecompressorPtr decompressor = MakeDecompressor(c.type);
        EXPECT_EQ(c.decompressor, decompressor != nullptr) << c.type;
        if (decompressor)
        {
            EXPECT_EQ(c.decompressorType, decompressor->GetType());
        }
    }
}

TEST(Compression, Lz4RoundTripAndLimits)
{
    Compressor* lz4 = CreateCompressor(kCompressionLz4, kMemFile);
    ASSERT_NE(nullptr, lz4);
    const std::string text = CompressibleBytes(100000);
    // Room for the worst case, so that compression cannot fail for lack of space. The size
    // variable then goes in as capacity and comes out as the bytes really written.
    std::string compressed(lz4->CalculateCompressedBufferSize(text.size()), '\0');
    size_t compressedSize = compressed.size();
    ASSERT_TRUE(lz4->CompressMemory(text.data(), text.size(), &compressed[0], &compressedSize, 5));
    EXPECT_LT(compressedSize, text.size());

    DecompressorPtr decoder = MakeDecompressor(kCompressionLz4);
    std::string out(text.size(), '\0');
    // An LZ4 block does not record its own length, so the decoder must be told exactly where it
    // ends, not the larger size of the buffer.
    size_t sourceSize = compressedSize;
    size_t outSize = out.size();
    ASSERT_TRUE(decoder->DecompressMemory(compressed.data(), &sourceSize, &out[0], &outSize));
    EXPECT_EQ(compressedSize, sourceSize);
    EXPECT_EQ(text.size(), outSize);
    EXPECT_EQ(text, out);

    // LZ4HC data decodes with the same decompressor.
    const std::string hc = CompressLz4HC(text);
    sourceSize = hc.size();
    outSize = out.size();
    ASSERT_TRUE(MakeDecompressor(kCompressionLz4HC)->DecompressMemory(hc.data(), &sourceSize, &out[0], &outSize));
    EXPECT_EQ(text, out);

    // Incompressible data does not fit a capacity of its own size.
    const std::string noise = IncompressibleBytes(4096);
    // LZ4 stores bytes it cannot match as literals plus their length. One run of 4096 literals
    // takes a token, 17 length bytes and the data, 4114 in all, which is more than the 4096
    // offered.
    std::string small(noise.size(), '\0');
    size_t smallSize = small.size();
    EXPECT_FALSE(lz4->CompressMemory(noise.data(), noise.size(), &small[0], &smallSize, 5));
    // A failed compression reports 0 bytes written, not the capacity it was given.
    EXPECT_EQ(0u, smallSize);

    // Sizes the library's 32-bit interface cannot take fail before it is called.
    EXPECT_TRUE(Lz4Decompressor::ValidateBufferSize(2147483646u));
    // 2147483647, the largest signed 32-bit value, is already refused; one less is the largest
    // size accepted.
    EXPECT_FALSE(Lz4Decompressor::ValidateBufferSize(2147483647u));
    // The stated size is far beyond the real buffer, so the refusal has to come before a single
    // byte is touched.
    sourceSize = 2147483647u;
    outSize = 16;
    EXPECT_FALSE(decoder->DecompressMemory(compressed.data(), &sourceSize, &out[0], &outSize));
    sourceSize = compressedSize;
    outSize = 2147483647u;
    EXPECT_FALSE(decoder->DecompressMemory(compressed.data(), &sourceSize, &out[0], &outSize));
    size_t hugeSource = 2147483647u;
    size_t capacity = 64;
    EXPECT_FALSE(lz4->CompressMemory(text.data(), hugeSource, &small[0], &capacity, 5));

    // Damaged input and too little room fail.
    std::string damaged = compressed.substr(0, compressedSize);
    // In an LZ4 token the upper four bits give the literal length, and 15 means that more length
    // bytes follow. The bytes after it are thus misread, and only half of the block is offered as
    // well.
    damaged[0] = (char)0xFF;
    sourceSize = damaged.size() / 2;
    outSize = out.size();
    EXPECT_FALSE(decoder->DecompressMemory(damaged.data(), &sourceSize, &out[0], &outSize));
    sourceSize = compressedSize;
    // One byte short is a failure too; the decoder does not pass off a cut text as success.
    outSize = text.size() - 1;
    EXPECT_FALSE(decoder->DecompressMemory(compressed.data(), &sourceSize, &out[0], &outSize));

    // No stream mode.
    void* state = nullptr;
    EXPECT_FALSE(lz4->CompressStreamInit(&state, 1));
    EXPECT_FALSE(decoder->DecompressStreamInit(&state));
    size_t in = 0, produced = 0;
    // Null buffers and zero sizes: even a request to do nothing fails.
    EXPECT_FALSE(lz4->CompressStream(state, nullptr, &in, nullptr, &produced, true));
    EXPECT_FALSE(decoder->DecompressStream(state, nullptr, &in, nullptr, &produced, true));
    ORVEL_DELETE(lz4, kMemFile);
}

TEST(Compression, LzmaMemoryMode)
{
    const std::string text = CompressibleBytes(50000, 7);
    const std::string compressed = CompressLzma(text);
    DecompressorPtr lzma = MakeDecompressor(kCompressionLzma);
    std::string out(text.size(), '\0');
    size_t sourceSize = compressed.size() + 10; // more is offered than the stream needs
    std::string padded = compressed + std::string(10, '\0');
    size_t outSize = out.size();
    ASSERT_TRUE(lzma->DecompressMemory(padded.data(), &sourceSize, &out[0], &outSize));
    EXPECT_EQ(text, out);
    // Decoding stops when the output is full, so the count covers neither the ten padding bytes
    // nor necessarily the stream's last ones. It must exceed 5, as the property bytes are counted
    // in it.
    EXPECT_LE(sourceSize, compressed.size());
    EXPECT_GT(sourceSize, 5u);

    struct Case
    {
        const char* name;
        std::string input;
    };
    // The first property byte packs three settings and is valid only below 9 * 5 * 5 = 225, so
    // 0xFF is refused. The truncated stream runs out before the 50000 bytes are made.
    const Case bad[] = {
        { "shorter than the properties", compressed.substr(0, 4) },
        { "bad properties", std::string(1, (char)0xFF) + compressed.substr(1) },
        { "truncated", compressed.substr(0, compressed.size() / 2) },
    };
    for (const Case& c : bad)
    {
        sourceSize = c.input.size();
        outSize = out.size();
        EXPECT_FALSE(lzma->DecompressMemory(c.input.data(), &sourceSize, &out[0], &outSize)) << c.name;
    }
}

TEST(Compression, LzmaStreamMode)
{
    // 320000 bytes: a long compressible part and then noise, so the decoder meets both matches and
    // long stretches without them.
    const std::string text = CompressibleBytes(300000, 3) + IncompressibleBytes(20000);
    const std::string compressed = CompressLzma(text, true);
    DecompressorPtr lzma = MakeDecompressor(kCompressionLzma);

    // The first call needs the 5 property bytes; they alone produce nothing.
    void* state = nullptr;
    ASSERT_TRUE(lzma->DecompressStreamInit(&state));
    ASSERT_NE(nullptr, state);
    char room[64];
    size_t sourceSize = 4;
    size_t produced = sizeof(room);
    EXPECT_FALSE(lzma->DecompressStream(state, compressed.data(), &sourceSize, room, &produced, false));
    // Starts again from the stream's first byte: the four bytes offered before were not taken, and
    // the failed call left the state usable.
    sourceSize = 5;
    produced = sizeof(room);
    EXPECT_TRUE(lzma->DecompressStream(state, compressed.data(), &sourceSize, room, &produced, false));
    EXPECT_EQ(5u, sourceSize);
    EXPECT_EQ(0u, produced);

    // Any split of input and output gives the same bytes; a reset state decodes a new stream.
    const size_t steps[][2] = { { 1 << 20, 1 << 20 }, { 7, 131072 }, { 131072, 333 }, { 1000, 1 } };
    for (const auto& step : steps)
    {
        // Reuses the state made above instead of making one per round, so a single deinit at the
        // end is enough.
        ASSERT_TRUE(lzma->DecompressStreamInit(&state));
        std::string out;
        ASSERT_TRUE(DecodeLzmaStream(*lzma, state, compressed, step[0], step[1], text.size(), out))
            << step[0] << "/" << step[1];
        // Compared as a plain condition, so a mismatch prints the step sizes and not two strings
        // of 320000 bytes.
        EXPECT_TRUE(out == text) << step[0] << "/" << step[1];
    }

    // A damaged stream fails; a null state fails; a dictionary too large for memory is refused.
    std::string damaged = compressed;
    // Starts at byte 100 to leave the five property bytes whole; the damage is in the compressed
    // data alone.
    for (size_t i = 100; i < damaged.size(); i += 97)
        damaged[i] = (char)~damaged[i];
    ASSERT_TRUE(lzma->DecompressStreamInit(&state));
    std::string out;
    // LZMA data carries no checksum, so damage may decode to wrong bytes without an error. Either
    // outcome passes; only the right text would not.
    EXPECT_FALSE(DecodeLzmaStream(*lzma, state, damaged, 4096, 4096, text.size(), out) && out == text);
    sourceSize = compressed.size();
    produced = sizeof(room);
    EXPECT_FALSE(lzma->DecompressStream(nullptr, compressed.data(), &sourceSize, room, &produced, false));
    std::string hugeDictionary = compressed;
    hugeDictionary[4] = (char)0x7F; // 2 GiB and more
    ASSERT_TRUE(lzma->DecompressStreamInit(&state));
    sourceSize = hugeDictionary.size();
    produced = sizeof(room);
    EXPECT_FALSE(lzma->DecompressStream(state, hugeDictionary.data(), &sourceSize, room, &produced, false));

    // Frees the one state used all through the test; the call with null must be harmless.
    lzma->DecompressStreamDeinit(state);
    lzma->DecompressStreamDeinit(nullptr);
}

TEST(Compression, APrefixInflaterMakesLongerPrefixesOfTheDataAsItsDestinationGrows)
{
    // Prefixes of growing length in a destination that moves between calls
    // (as a growing array's does), each the data's first bytes; a longer
    // prefix than the data holds, or damaged data, fails then and after.
    const std::string data = CompressibleBytes(300000, 3);
    for (CompressionType type : { kCompressionLzma, kCompressionLz4 })
    {
        DecompressorPtr decompressor = MakeDecompressor(type);
        const std::string stored = Compress(type, data);
        MemoryPrefixInflater inflater(*decompressor, stored.data(), stored.size());
        std::string made;
        // The repeated 5000 asks for nothing new. The other steps add 1, 4999, 65000, 61073 and
        // 168927 bytes, so the calls stop at uneven places in the data.
        for (size_t length : { (size_t)1, (size_t)5000, (size_t)5000, (size_t)70000, (size_t)131073, data.size() })
        {
            // A separate string, so the destination's address differs from the last call's. The
            // caller carries over the bytes made so far, and the zeros added by resize would show
            // up in the comparison if Extend left a gap.
            std::string moved = made;
            moved.resize(length, '\0');
            ASSERT_TRUE(inflater.Extend(&moved[0], length)) << type << " " << length;
            EXPECT_EQ(data.substr(0, length), moved) << type << " " << length;
            EXPECT_EQ(length, inflater.Made()) << type;
            made = moved;
        }
        // Asks for 300010 bytes of data that holds 300000.
        std::string more = made + std::string(10, '\0');
        EXPECT_FALSE(inflater.Extend(&more[0], more.size())) << type << ": past the data's end";

        std::string damaged = stored;
        // Inverts 64 bytes a third of the way in, so the start of the stream is still intact when
        // decoding begins.
        for (size_t i = damaged.size() / 3; i < damaged.size() / 3 + 64; ++i)
            damaged[i] = (char)~damaged[i];
        MemoryPrefixInflater failing(*decompressor, damaged.data(), damaged.size());
        std::string out(data.size(), '\0');
        EXPECT_FALSE(failing.Extend(&out[0], out.size())) << type << ": damaged";
        // A single byte lies well before the damage, yet it is refused: after one failure the
        // inflater stays failed.
        EXPECT_FALSE(failing.Extend(&out[0], 1)) << type << ": failed before";
    }
}
