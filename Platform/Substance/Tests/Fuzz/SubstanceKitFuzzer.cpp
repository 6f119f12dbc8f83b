// Fuzz entry of the procedural texture kit's readers. The first byte picks
// the reader, the rest are its bytes:
// - even: a package pushed into a fresh linker; when accepted, every output is
//   selected and linked and a handle is made on the linked data;
// - odd: the bytes given to a handle as linked data.
// A handle whose outputs are all at most 256 x 256 computes them all once.
// Properties: nothing crashes, hangs or reads outside the bytes given; every
// buffer the kit allocates through its callbacks is freed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Substance/Substance.h"
#include "Platform/Substance/Tests/SubstancePackageWriter.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

namespace
{
long gFuzzLiveBuffers = 0;

void* FuzzMalloc(size_t size, size_t alignment)
{
    ++gFuzzLiveBuffers;
    return aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void FuzzFree(void* pointer)
{
    --gFuzzLiveBuffers;
    free(pointer);
}

void FuzzTakeOutput(SubstanceHandle_* handle, unsigned int index, size_t)
{
    SubstanceOutputDesc_ description;
    SubstanceTexture_ result;
    if (substanceHandleGetOutputDesc(handle, index, &description) != 0)
        abort();
    if (substanceHandleGetOutputs(handle, 2, description.outputId, 1, &result) != 0)
        abort();
    FuzzFree(result.buffer);
}

// Whether every output of the linked data is at most 256 x 256.
bool FuzzOutputsSmall(const void* data, size_t size)
{
    using namespace SubstanceFormat;
    LinkedGraphData linked;
    if (ReadLinkedData(data, size, linked) != 0)
        abort();   // the handle took it
    for (const LinkedNode& node : linked.nodes)
    {
        if (node.size.kind == kParameterNone)
            continue;
        const uint8_t* value = node.size.kind == kParameterInput ? linked.inputs[node.size.input].value : node.size.value;
        int32_t exponents[2];
        std::memcpy(exponents, value, 8);
        if (exponents[0] > 8 || exponents[1] > 8)
            return false;
    }
    return true;
}

void FuzzRun(SubstanceContext_* context, const void* data, size_t size)
{
    SubstanceHandle_* handle = nullptr;
    if (substanceHandleInit(&handle, context, data, size, 0) != 0)
    {
        if (handle != nullptr)
            abort();
        return;
    }
    if (FuzzOutputsSmall(data, size))
    {
        std::vector<unsigned int> uids;
        SubstanceOutputDesc_ description;
        for (unsigned int i = 0; substanceHandleGetOutputDesc(handle, i, &description) == 0; ++i)
            uids.push_back(description.outputId);
        SubstanceInputDesc_ input;
        for (unsigned int i = 0; substanceHandleGetInputDesc(handle, i, &input) == 0; ++i)
            (void)substanceHandlePushSetInput(handle, 0x800, i, input.inputType, nullptr, 0);
        if (substanceHandlePushOutputs(handle, 2, uids.data(), (unsigned int)uids.size(), 0) != 0)
            abort();
        if (substanceHandleStart(handle, 0) != 0)
            abort();
        substanceHandleFlush(handle);
    }
    substanceHandleRelease(handle);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size == 0)
        return 0;
    // The reader's bytes in a block of exactly their size, so over-reads are caught.
    std::vector<uint8_t> bytes(data + 1, data + size);
    SubstanceContext_* context = nullptr;
    if (substanceContextInitImpl(&context, nullptr, 0x10004, 0) != 0)
        abort();
    substanceContextSetCallback(context, 5, (void*)&FuzzMalloc);
    substanceContextSetCallback(context, 6, (void*)&FuzzFree);
    substanceContextSetCallback(context, 2, (void*)&FuzzTakeOutput);
    if ((data[0] & 1) == 0)
    {
        SubstanceLinkerContext_* linkerContext = nullptr;
        SubstanceLinkerHandle_* linker = nullptr;
        if (substanceLinkerContextInit(&linkerContext, 0x10001, 19) != 0 || substanceLinkerHandleInit(&linker, linkerContext) != 0)
            abort();
        if (substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()) == 0)
        {
            const void* linked = nullptr;
            size_t linkedSize = 0;
            if (substanceLinkerHandleSelectOutputs(linker, 2, 0) != 0 || substanceLinkerHandleLink(linker, &linked, &linkedSize) != 0)
                abort();
            FuzzRun(context, linked, linkedSize);
        }
        substanceLinkerHandleRelease(linker);
        substanceLinkerContextRelease(linkerContext);
    }
    else
        FuzzRun(context, bytes.data(), bytes.size());
    substanceContextRelease(context);
    if (gFuzzLiveBuffers != 0)
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    using namespace SubstanceFormat;
    SubstancePackageWriter writer;
    writer.AddGraph("checker")
        .AddIntInput(1, "$outputsize", kInputInteger2, 5, 4)
        .AddFloatInput(2, "a", kInputFloat4, 1, 0, 0, 1)
        .AddFloatInput(3, "b", kInputFloat4, 1, 1, 1, 1)
        .AddFloatInput(4, "tiling", kInputFloat1, 4)
        .AddFloatInput(5, "$time", kInputFloat1, 0.5f)
        .AddOutput(10, "diffuse", kGeneratorChecker, 2, 3, 4, 5)
        .AddOutput(11, "flat", kGeneratorSolid, 2);
    writer.AddGraph("noise")
        .AddIntInput(20, "$outputsize", kInputInteger2, 3, 3)
        .AddIntInput(21, "$randomseed", kInputInteger1, 7)
        .AddImageInput(22, "picture", 12)
        .AddOutput(30, "height", kGeneratorNoise, 21)
        .AddOutput(31, "picture", kGeneratorImage, 22);
    std::vector<uint8_t> package = writer.Bytes();
    std::vector<uint8_t> seed(1, 0);
    seed.insert(seed.end(), package.begin(), package.end());
    FuzzEntrySupport::WriteSeed(folder, "package", seed.data(), seed.size());
    FuzzEntrySupport::WriteSeed(folder, "package-truncated", seed.data(), seed.size() - 9);

    // The linked data of that package with a created DXT5 output.
    SubstanceLinkerContext_* linkerContext = nullptr;
    SubstanceLinkerHandle_* linker = nullptr;
    substanceLinkerContextInit(&linkerContext, 0x10001, 19);
    substanceLinkerHandleInit(&linker, linkerContext);
    substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size());
    substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size());
    SubstanceLinkerShuffle_ record = {};
    for (int s = 0; s < 4; ++s)
        record.slots[s] = { s < 2 ? 10u : 30u, (uint32_t)s, 1.0f, 0.0f };
    record.applyLevels = 1;
    unsigned int created = 0;
    substanceLinkerHandleCreateOutput(linker, &created, 17, 0, 2, &record);
    const int size[4] = { 4, 4, 0, 0 };
    substanceLinkerConstifyInput(linker, 1, size);
    substanceLinkerHandleSelectOutputs(linker, 2, 0);
    substanceLinkerHandleSelectOutputs(linker, 1, 30);
    const void* linked = nullptr;
    size_t linkedSize = 0;
    if (substanceLinkerHandleLink(linker, &linked, &linkedSize) == 0)
    {
        std::vector<uint8_t> linkedSeed(1, 1);
        linkedSeed.insert(linkedSeed.end(), (const uint8_t*)linked, (const uint8_t*)linked + linkedSize);
        FuzzEntrySupport::WriteSeed(folder, "linked", linkedSeed.data(), linkedSeed.size());
        FuzzEntrySupport::WriteSeed(folder, "linked-truncated", linkedSeed.data(), linkedSeed.size() - 30);
    }
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(linkerContext);
    FuzzEntrySupport::WriteSeed(folder, "empty", seed.data(), 1);
}
