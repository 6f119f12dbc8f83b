// Fuzz entry of stored shaders. The first byte picks the input's form:
// - a program blob: four bytes of decompressed size, then the LZ4-compressed
//   blob. The blob is decompressed, every entry of its table fetched and read
//   as a compiled program record; the rest is also taken as an uncompressed blob;
// - a stored shader asset in its streamed form (native or swapped byte order,
//   or read through the type tree of a shader written here): the shader is
//   read, its entries fetched, and it is awoken (its text parsed).
// Properties: no crash, no read outside the bytes produced, no leak.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/FileIO/Archive/Compression.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Shaders/Lumora/GpuProgramBlob.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace
{
bool Initialize()
{
    static bool done = false;
    if (!done)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        ShaderTests::EnsureShaderSystem();
        done = true;
    }
    return true;
}

enum Form
{
    kBlob = 0,
    kStreamed = 1,
    kStreamedSwapped = 2,
    kTypeTree = 3,
    kFormCount = 4
};

const TypeTree& ReferenceTree()
{
    static TypeTree* tree = nullptr;
    if (tree == nullptr)
    {
        tree = new TypeTree();
        ShaderTests::ShaderObject shader;
        GenerateTypeTree(*shader, tree);
    }
    return *tree;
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

void WriteSeed(const char* folder, const char* name, Form form, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> seed(1, (uint8_t)form);
    seed.insert(seed.end(), data, data + size);
    FuzzEntrySupport::WriteSeed(folder, name, seed.data(), seed.size());
}

void ReadBlob(uint8_t* copy, size_t size)
{
    ShaderTests::ShaderObject shader;
    if (size >= 4)
    {
        uint32_t decompressedSize;
        std::memcpy(&decompressedSize, copy, 4);
        shader->DecompressSubProgramBlob(copy + 4, size - 4, decompressedSize);
        ReadEntries(*shader);
    }
    shader->GetSubProgramBlob().assign(copy, copy + size);
    ReadEntries(*shader);
}

void ReadAsset(Form form, uint8_t* copy, size_t size)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(copy, copy + size);
    ShaderTests::ShaderObject shader(kCreateObjectFromNonMainThread);
    shader->AwakeFromLoadThreaded();
    if (form == kStreamed)
        ShaderTests::ReadStreamedShader<StreamedBinaryRead<false> >(bytes, *shader);
    else if (form == kStreamedSwapped)
        ShaderTests::ReadStreamedShader<StreamedBinaryRead<true> >(bytes, *shader);
    else
    {
        MemoryCacheReader source(bytes);
        SafeBinaryRead transfer;
        CachedReader& reader =
            transfer.Init(ReferenceTree().Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
        reader.InitRead(source, 0, bytes.size());
        TransferObjectRoot(*shader, transfer);
        reader.End();
    }
    ReadEntries(*shader);
    shader->AwakeFromLoad(kDidLoadFromDisk);
}
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    using ShaderTests::BlobWriter;
    Initialize();
    const std::vector<uint8_t> blob =
        ShaderTests::MakeShaderBlob({ BlobWriter::Minimal(2, { "SEED" }, "code"), BlobWriter::Minimal(5) });
    const std::vector<uint8_t> compressed = ShaderTests::CompressBlob(blob);
    std::vector<uint8_t> stored(4);
    const uint32_t decompressedSize = (uint32_t)blob.size();
    std::memcpy(stored.data(), &decompressedSize, 4);
    stored.insert(stored.end(), compressed.begin(), compressed.end());
    WriteSeed(folder, "two-entries", kBlob, stored.data(), stored.size());
    WriteSeed(folder, "raw-table", kBlob, blob.data(), blob.size());
    // Metal programs (types 23 and 24) with sources the Metal device refuses:
    // bytes that are not ASCII, none, no functions, a malformed execution line.
    const std::vector<uint8_t> metal = ShaderTests::MakeShaderBlob(
        { BlobWriter::Minimal(23, {}, "vertex float4 xlatMtlMain() { \xC3\xA9 }\n"), BlobWriter::Minimal(24, {}, ""),
          BlobWriter::Minimal(23, {}, "int x = 1;\n"),
          BlobWriter::Minimal(24, {}, "// orvel-metal-standin: lambert color=\nfragment float4 xlatMtlMain() {}\n") });
    WriteSeed(folder, "metal-sources", kBlob, metal.data(), metal.size());

    const std::string text = "Shader \"Seed/Stored\" { SubShader { Pass { Program \"vp\" { SubProgram { "
                             "GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 1 } } } } }";
    const dynamic_array<uint8_t> asset =
        ShaderTests::StoredShaderBytes("Stored", text, compressed, decompressedSize, true);
    WriteSeed(folder, "stored-asset", kStreamed, asset.data(), asset.size());
    WriteSeed(folder, "stored-asset-tree", kTypeTree, asset.data(), asset.size());
    // The writer's own form: text and dependencies, no programs.
    ShaderTests::ShaderObject shader;
    shader->SetScriptDontDirty(OrvelStr(text.c_str()));
    dynamic_array<uint8_t> written(kMemTempAlloc);
    WriteObjectToVector(*shader, &written);
    WriteSeed(folder, "written-asset", kStreamed, written.data(), written.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    if (size < 1)
        return 0;
    const Form form = (Form)(data[0] % kFormCount);
    uint8_t* copy = (uint8_t*)malloc(size);
    if (copy == nullptr)
        return 0;
    if (size > 1)
        memcpy(copy, data + 1, size - 1);
    if (form == kBlob)
        ReadBlob(copy, size - 1);
    else
        ReadAsset(form, copy, size - 1);
    free(copy);
    return 0;
}
