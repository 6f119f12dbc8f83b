// Fuzz entry of a shader's stored program blob: the first four bytes are the
// decompressed size, the rest the LZ4-compressed blob. The blob is
// decompressed, every entry of its table fetched and read as a compiled
// program record; the input is also taken as an uncompressed blob. Properties:
// no crash, no read outside the bytes produced, no leak.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Files/Archive/Compression.h"
#include "Runtime/Serialize/Tests/Fuzz/FuzzEntrySupport.h"
#include "Runtime/Shaders/Lumora/GpuProgramBlob.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace
{
bool Initialize()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    ShaderTests::EnsureShaderSystem();
    return true;
}

void ReadEntries(const Shader& shader)
{
    for (int index = 0; index < 64; ++index)
    {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!shader.GetBlobData(index, &data, &size))
            break;
        Lumora::DeleteParserRecord(LoadGpuProgramFromData(data, data + size));
    }
}
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    using ShaderTests::BlobWriter;
    const std::vector<uint8_t> blob =
        ShaderTests::MakeShaderBlob({ BlobWriter::Minimal(2, { "SEED" }, "code"), BlobWriter::Minimal(5) });
    Compressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    std::vector<uint8_t> seed(4 + compressor->CalculateCompressedBufferSize(blob.size()));
    size_t size = seed.size() - 4;
    compressor->CompressMemory(blob.data(), blob.size(), seed.data() + 4, &size, (CompressionLevel)0);
    ORVEL_DELETE(compressor, kMemTempAlloc);
    const uint32_t decompressedSize = (uint32_t)blob.size();
    std::memcpy(seed.data(), &decompressedSize, 4);
    seed.resize(4 + size);
    FuzzEntrySupport::WriteSeed(folder, "two-entries", seed.data(), seed.size());
    FuzzEntrySupport::WriteSeed(folder, "raw-table", blob.data(), blob.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    uint8_t* copy = (uint8_t*)malloc(size != 0 ? size : 1);
    if (copy == nullptr)
        return 0;
    if (size != 0)
        memcpy(copy, data, size);
    Shader shader;
    if (size >= 4)
    {
        uint32_t decompressedSize;
        std::memcpy(&decompressedSize, copy, 4);
        shader.DecompressSubProgramBlob(copy + 4, size - 4, decompressedSize);
        ReadEntries(shader);
    }
    shader.GetSubProgramBlob().assign(copy, copy + size);
    ReadEntries(shader);
    free(copy);
    return 0;
}
