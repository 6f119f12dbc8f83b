/*
 * Checks how a compiled program record is read from bytes: which field lands where, and which
 * inputs are refused. Each test builds its bytes with BlobWriter and passes them through Load,
 * which hands the reader a heap block of just the wanted length and wraps the result in an owning
 * pointer. A refused record comes back as null. EnsureShaderSystem runs first in each test, before
 * any record is loaded.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/Lumora/GpuProgramBlob.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

using namespace ShaderTests;

namespace
{
struct RecordDeleter
{
    void operator()(Lumora::ParserSubProgram* record) const { Lumora::DeleteParserRecord(record); }
};
typedef std::unique_ptr<Lumora::ParserSubProgram, RecordDeleter> RecordPtr;

// The copy is freed on return while the record lives on, so the record must own all its data; a
// pointer kept into the input would dangle. length must not exceed bytes.size().
RecordPtr Load(const std::vector<uint8_t>& bytes, size_t length)
{
    // A copy of exactly length bytes, so that AddressSanitizer sees any read past it.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[length == 0 ? 1 : length]);
    if (length != 0)
        std::memcpy(copy.get(), bytes.data(), length);
    return RecordPtr(LoadGpuProgramFromData(copy.get(), copy.get() + length));
}

RecordPtr Load(const std::vector<uint8_t>& bytes)
{
    return Load(bytes, bytes.size());
}

/// A record with keywords, code, channels, two constant buffers and every resource kind.
std::vector<uint8_t> FullRecord()
{
    BlobWriter w;
    w.Header(5, { "BLOB_KEY_A", "SHADOWS_DEPTH" }).Code("abcdef");
    // A source mask with bit 5, then three source and target pairs: 0 to 0, 2 to 1, and 4 with no
    // target.
    w.U32(1u << 5).U32(3).U32(0).U32(0).U32(2).U32(1).U32(4).U32(0xFFFFFFFFu);
    w.U32(2);
    // In each parameter the third value is the row count, the fourth the column count, the fifth
    // marks a matrix and the last is the index.
    w.ConstantBuffer("$Globals", 64, { { "_Color", 0, 1, 4, 0, 0, 0 }, { "_Mat", 0, 4, 4, 1, 0, 16 } });
    w.ConstantBuffer("PerDraw", 33, { { "_Tint", 0, 1, 3, 0, 0, 4 }, { "_Obj", 0, 3, 4, 1, 0, 32 } });
    w.U32(5);
    // The extra word of a texture holds the dimension in its low byte and the sampler index above
    // it: 0x503 is dimension 3 with sampler 5, and 0xFFFFFF04 is dimension 4 with sampler -1.
    w.Resource("_MainTex", 0, 3, 0x00000503u);
    w.Resource("_Cube", 0, 1, 0xFFFFFF04u);
    w.Resource("PerDraw", 1, 7, 0);
    w.Resource("_Buffer", 2, 9, 0);
    // Kind 17 matches no known resource kind. The reader must step over it, so only four of the
    // five resources turn up in the record.
    w.Resource("_Other", 17, 1, 2);
    return w.bytes;
}
}

TEST(GpuProgramBlob, FullRecordReadsBackFieldForField)
{
    EnsureShaderSystem();
    const std::vector<uint8_t> bytes = FullRecord();
    EXPECT_EQ(5, (int)GetGpuProgramTypeFromData(bytes.data(), bytes.data() + bytes.size()));
    RecordPtr record = Load(bytes);
    ASSERT_TRUE(record != nullptr);
    EXPECT_EQ(5, record->type);
    EXPECT_TRUE(record->keywords.IsEnabled(keywords::Create("BLOB_KEY_A")));
    // The second keyword is checked by number, so this line relies on SHADOWS_DEPTH having number
    // 6.
    EXPECT_TRUE(record->keywords.IsEnabled(6));
    EXPECT_EQ(std::string("abcdef"), std::string((const char*)record->code.data(), record->code.size()));
    // channels is indexed by target and holds the source, with -1 for an unused target. The source
    // map joins the mask (bit 5) with the sources of all pairs, even source 4, which has no
    // target.
    EXPECT_EQ(0, record->channels.channels[0]);
    EXPECT_EQ(2, record->channels.channels[1]);
    EXPECT_EQ(-1, record->channels.channels[2]);
    EXPECT_EQ((1u << 0) | (1u << 1), record->channels.targetMap);
    EXPECT_EQ((1u << 0) | (1u << 2) | (1u << 4) | (1u << 5), record->channels.sourceMap);

    // Parameters of the first buffer, "$Globals", become loose parameters of the record; only
    // "PerDraw" stays a constant buffer.
    ASSERT_EQ(1u, record->vectorParams.size());
    EXPECT_EQ("_Color", record->vectorParams[0].name);
    EXPECT_EQ(4, record->vectorParams[0].componentCount);
    ASSERT_EQ(1u, record->matrixParams.size());
    EXPECT_EQ("_Mat", record->matrixParams[0].name);
    EXPECT_EQ(16, record->matrixParams[0].index);
    EXPECT_EQ(4, record->matrixParams[0].rowCount);
    ASSERT_EQ(1u, record->constantBuffers.size());
    EXPECT_EQ("PerDraw", record->constantBuffers[0].name);
    EXPECT_EQ(33, record->constantBuffers[0].size);
    ASSERT_EQ(1u, record->constantBuffers[0].vectorParams.size());
    EXPECT_EQ(3, record->constantBuffers[0].vectorParams[0].componentCount);
    ASSERT_EQ(1u, record->constantBuffers[0].matrixParams.size());
    EXPECT_EQ(3, record->constantBuffers[0].matrixParams[0].rowCount);

    ASSERT_EQ(2u, record->textureParams.size());
    EXPECT_EQ(3, record->textureParams[0].dimension);
    EXPECT_EQ(5, record->textureParams[0].samplerIndex);
    EXPECT_EQ(3, record->textureParams[0].index);
    EXPECT_EQ(4, record->textureParams[1].dimension);
    EXPECT_EQ(-1, record->textureParams[1].samplerIndex);
    ASSERT_EQ(1u, record->constantBufferBindings.size());
    EXPECT_EQ(7, record->constantBufferBindings[0].index);
    ASSERT_EQ(1u, record->bufferParams.size());
    EXPECT_EQ("_Buffer", record->bufferParams[0].name);
    EXPECT_EQ(9, record->bufferParams[0].index);
}

TEST(GpuProgramBlob, EveryStrictPrefixIsRefused)
{
    EnsureShaderSystem();
    const std::vector<uint8_t> bytes = FullRecord();
    // The last field ends 4 bytes before the end of the record (the extra word of the last binding).
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_TRUE(Load(bytes, length) == nullptr) << length;
    // The whole record must load, which shows that the refusals above come from the cut alone.
    EXPECT_TRUE(Load(bytes) != nullptr);
}

TEST(GpuProgramBlob, LengthsAndBounds)
{
    EnsureShaderSystem();
    // A keyword of length 6 needs 8 bytes after its length word.
    for (size_t after : { 6u, 7u })
    {
        BlobWriter w;
        // These are the header words written by hand: one keyword that claims 6 characters. With 7
        // bytes behind it the text fits, but its padding to 8 does not.
        w.U32(kGpuProgramBlobMagic).U32(2).U32(0).U32(0).U32(0).U32(1).U32(6);
        w.bytes.resize(w.bytes.size() + after, 'k');
        EXPECT_TRUE(Load(w.bytes) == nullptr) << after;
    }
    {
        BlobWriter w;
        // 4294967294 rounded up to a multiple of 4 wraps to 0 in 32 bits. A bounds check on the
        // wrapped value would pass, so the length has to be refused before that.
        w.U32(kGpuProgramBlobMagic).U32(2).U32(0).U32(0).U32(0).U32(1).U32(4294967294u).U32(0).U32(0);
        EXPECT_TRUE(Load(w.bytes) == nullptr);
    }
    {
        // The code block's last byte is the buffer's last byte: the channel section is missing.
        BlobWriter w;
        w.Header(2, {}).Code("abcdef", false);
        EXPECT_TRUE(Load(w.bytes) == nullptr);
    }
    {
        // Exactly 24 bytes: no code size.
        BlobWriter w;
        w.Header(2, {});
        EXPECT_EQ(24u, w.bytes.size());
        EXPECT_TRUE(Load(w.bytes) == nullptr);
        EXPECT_TRUE(Load(BlobWriter::Minimal(2)) != nullptr);
    }
    {
        std::vector<uint8_t> wrongMagic = BlobWriter::Minimal(2);
        wrongMagic[0] ^= 1;
        EXPECT_TRUE(Load(wrongMagic) == nullptr);
        EXPECT_EQ(0, (int)GetGpuProgramTypeFromData(wrongMagic.data(), wrongMagic.data() + wrongMagic.size()));
        EXPECT_EQ(0, (int)GetGpuProgramTypeFromData(wrongMagic.data(), wrongMagic.data() + 6));
    }
}

TEST(GpuProgramBlob, ChannelTargets)
{
    EnsureShaderSystem();
    struct Case
    {
        uint32_t source, target;
        bool accepted;
        uint32_t targetMap, sourceMap;
    };
    // 27 is the highest target accepted and 28 the first refused. A pair without target still sets
    // its source bit: source 2 gives source map 4 and target map 0. The maps of a refused case are
    // not looked at.
    const Case cases[] = {
        { 2, 0xFFFFFFFFu, true, 0, 1u << 2 },
        { 3, 27, true, 1u << 27, 1u << 3 },
        { 3, 28, false, 0, 0 },
    };
    for (const Case& c : cases)
    {
        BlobWriter w;
        w.Header(2, {}).Code("").U32(0).U32(1).U32(c.source).U32(c.target).U32(0).U32(0);
        RecordPtr record = Load(w.bytes);
        ASSERT_EQ(c.accepted, record != nullptr) << c.target;
        if (!record)
            continue;
        EXPECT_EQ(c.targetMap, record->channels.targetMap);
        EXPECT_EQ(c.sourceMap, record->channels.sourceMap);
    }
}

// A single constant buffer is always dissolved into loose parameters, whatever its name, and
// leaves the buffer list empty.
TEST(GpuProgramBlob, OneConstantBufferGivesLooseParameters)
{
    EnsureShaderSystem();
    BlobWriter w;
    w.Header(2, {}).Code("x").U32(0).U32(0).U32(1);
    w.ConstantBuffer("AnyName", 32, { { "_A", 0, 1, 4, 0, 0, 0 }, { "_B", 0, 1, 2, 0, 0, 16 } });
    w.U32(0);
    RecordPtr record = Load(w.bytes);
    ASSERT_TRUE(record != nullptr);
    EXPECT_EQ(2u, record->vectorParams.size());
    EXPECT_TRUE(record->constantBuffers.empty());
}
