// The procedural texture kit generating a 512 x 512 checker with its full mip
// chain, raw and as DXT5, each against a hand-written loop doing the same work
// (the raw pattern and its box-filtered chain in one buffer; stb's block
// compressor, through the kit's one-line wrapper, called directly on the same chain): the kit's own cost over the
// bare computation.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Substance/Substance.h"
#include "Platform/Substance/SubstanceDxt.h"
#include "Platform/Substance/Tests/SubstancePackageWriter.h"

namespace
{
// Compares the kit with bare loops that produce the same checker chain, first as raw texels and
// then as DXT5 blocks. BenchSubstance links a small package once and keeps a handle on it;
// Generate then pushes inputs and one output and runs the handle, and the output callback fetches
// and frees the result. The hand-written side fills one buffer with all the levels, which the raw
// benchmark rebuilds in its loop and the compressor benchmark only reads. The side and tiling
// constants feed both sides, so that their work stays equal.
const uint32_t kBenchSide = 512;
const uint32_t kBenchTiling = 8;

// aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up: 100
// bytes at alignment 16 become 112.
void* SubstanceBenchMalloc(size_t size, size_t alignment)
{
    return aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void SubstanceBenchFree(void* pointer)
{
    free(pointer);
}

void SubstanceBenchTakeOutput(SubstanceHandle_* handle, unsigned int index, size_t)
{
    SubstanceOutputDesc_ description;
    SubstanceTexture_ result;
    // The description has to be read first, because its outputId selects the output to fetch. The
    // buffer is touched only if both calls return 0, and is freed at once so that repeated runs do
    // not pile up chains.
    if (substanceHandleGetOutputDesc(handle, index, &description) == 0 && substanceHandleGetOutputs(handle, 2, description.outputId, 1, &result) == 0)
    {
        benchmark::DoNotOptimize(result.buffer);
        SubstanceBenchFree(result.buffer);
    }
}

// A linked checker (output 10) with a DXT5 copy of it (the created output).
struct BenchSubstance
{
    // Kept as a member so that the bytes given to substanceHandleInit stay in place until the
    // destructor has released the handle.
    std::vector<uint8_t> linked;
    uint32_t dxt5 = 0;
    SubstanceContext_* context = nullptr;
    SubstanceHandle_* handle = nullptr;

    BenchSubstance()
    {
        using namespace SubstanceFormat;
        SubstancePackageWriter writer;
        // The output size is given as powers of two: 9 means 2^9 = 512, which must agree with
        // kBenchSide.
        writer.AddGraph("checker")
            .AddIntInput(1, "$outputsize", kInputInteger2, 9, 9)
            .AddFloatInput(2, "a", kInputFloat4, 1, 0, 0, 1)
            .AddFloatInput(3, "b", kInputFloat4, 1, 1, 1, 1)
            .AddFloatInput(4, "tiling", kInputFloat1, (float)kBenchTiling)
            .AddOutput(10, "diffuse", kGeneratorChecker, 2, 3, 4);
        const std::vector<uint8_t> package = writer.Bytes();
        SubstanceLinkerContext_* linkerContext = nullptr;
        SubstanceLinkerHandle_* linker = nullptr;
        substanceLinkerContextInit(&linkerContext, 0x10001, 19);
        substanceLinkerHandleInit(&linker, linkerContext);
        substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size());
        SubstanceLinkerShuffle_ record = {};
        // Slot s takes channel s of output 10, so the created output keeps the channel order.
        for (uint32_t s = 0; s < 4; ++s)
            record.slots[s] = { 10, s, 0.0f, 1.0f };
        substanceLinkerHandleCreateOutput(linker, &dxt5, 17, 0, 2, &record);
        substanceLinkerHandleSelectOutputs(linker, 2, 0);
        const void* data = nullptr;
        size_t size = 0;
        substanceLinkerHandleLink(linker, &data, &size);
        // Copied before the linker handle is released, since the pointer was handed out by that
        // handle.
        linked.assign((const uint8_t*)data, (const uint8_t*)data + size);
        substanceLinkerHandleRelease(linker);
        substanceLinkerContextRelease(linkerContext);
        substanceContextInitImpl(&context, nullptr, 0x10004, 0);
        substanceContextSetCallback(context, 5, (void*)&SubstanceBenchMalloc);
        substanceContextSetCallback(context, 6, (void*)&SubstanceBenchFree);
        substanceContextSetCallback(context, 2, (void*)&SubstanceBenchTakeOutput);
        substanceHandleInit(&handle, context, linked.data(), linked.size(), 0);
    }

    ~BenchSubstance()
    {
        // The reverse of construction: the handle was made from the context, so it goes first.
        substanceHandleRelease(handle);
        substanceContextRelease(context);
    }

    // The uid picks the form: 10 for the raw chain, the dxt5 member for the compressed one. Inputs
    // 1 to 3 are a, b and tiling in the order the package lists them; input 0, the output size, is
    // not pushed.
    void Generate(uint32_t uid)
    {
        const float a[4] = { 1, 0, 0, 1 }, b[4] = { 1, 1, 1, 1 }, tiling[4] = { (float)kBenchTiling, 0, 0, 0 };
        substanceHandlePushSetInput(handle, 0, 1, 3, a, 0);
        substanceHandlePushSetInput(handle, 0, 2, 3, b, 0);
        substanceHandlePushSetInput(handle, 0, 3, 0, tiling, 0);
        substanceHandlePushOutputs(handle, 2, &uid, 1, 0);
        substanceHandleStart(handle, 0);
        substanceHandleFlush(handle);
    }
};

// The same checker and its box-filtered chain, written by hand into one buffer.
void HandWrittenCheckerChain(std::vector<uint8_t>& chain)
{
    const uint8_t colours[2][4] = { { 255, 0, 0, 255 }, { 255, 255, 255, 255 } };
    uint8_t* level = chain.data();
    // With 8 tiles over 512 texels a square is 64 wide. Texel (70, 10) lies in column 1, row 0;
    // the sum is odd, so it is white.
    for (uint32_t y = 0; y < kBenchSide; ++y)
        for (uint32_t x = 0; x < kBenchSide; ++x)
            std::memcpy(level + ((size_t)y * kBenchSide + x) * 4, colours[((x * kBenchTiling) / kBenchSide + (y * kBenchTiling) / kBenchSide) & 1], 4);
    // Each level is averaged from the one before and written directly behind it. Adding 2 rounds
    // to nearest: 255, 255, 0, 0 gives 512 / 4 = 128. Sides are powers of two, so 2 * x + 1 stays
    // inside the level.
    for (uint32_t side = kBenchSide; side > 1; side >>= 1)
    {
        const uint32_t next = side >> 1;
        uint8_t* out = level + (size_t)side * side * 4;
        for (uint32_t y = 0; y < next; ++y)
            for (uint32_t x = 0; x < next; ++x)
                for (int k = 0; k < 4; ++k)
                {
                    const size_t row0 = (size_t)(2 * y) * side, row1 = row0 + side;
                    out[((size_t)y * next + x) * 4 + k] = (uint8_t)((level[(row0 + 2 * x) * 4 + k] + level[(row0 + 2 * x + 1) * 4 + k]
                                                                   + level[(row1 + 2 * x) * 4 + k] + level[(row1 + 2 * x + 1) * 4 + k] + 2) / 4);
                }
        level = out;
    }
}

size_t SubstanceBenchChainBytes()
{
    size_t bytes = 0;
    // Ends after side 1, as the shift then gives 0. The total is 349525 texels, or 1398100 bytes.
    for (uint32_t side = kBenchSide; side >= 1; side >>= 1)
        bytes += (size_t)side * side * 4;
    return bytes;
}

void BM_SubstanceCheckerRawChain(benchmark::State& state)
{
    // Built outside the loop, so packaging and linking are not timed.
    BenchSubstance substance;
    for (auto _ : state)
        substance.Generate(10);
}

void BM_SubstanceCheckerRawChainHandWritten(benchmark::State& state)
{
    std::vector<uint8_t> chain(SubstanceBenchChainBytes());
    for (auto _ : state)
    {
        HandWrittenCheckerChain(chain);
        benchmark::DoNotOptimize(chain.data());
    }
}

void BM_SubstanceCheckerDXT5(benchmark::State& state)
{
    BenchSubstance substance;
    for (auto _ : state)
        substance.Generate(substance.dxt5);
}

void BM_SubstanceCheckerDXT5BlockCompressor(benchmark::State& state)
{
    std::vector<uint8_t> chain(SubstanceBenchChainBytes());
    HandWrittenCheckerChain(chain);
    // A block turns 64 bytes into 16, hence the quarter. The levels of side 2 and 1 still take a
    // whole block each, which brings the need to 349552 bytes; the quarter alone is 349525, and
    // the added 64 cover the rest.
    std::vector<uint8_t> blocks(SubstanceBenchChainBytes() / 4 + 64);
    for (auto _ : state)
    {
        const uint8_t* level = chain.data();
        uint8_t* out = blocks.data();
        for (uint32_t side = kBenchSide; side >= 1; side >>= 1)
        {
            uint8_t block[64];
            for (uint32_t by = 0; by < side; by += 4)
                for (uint32_t bx = 0; bx < side; bx += 4)
                {
                    for (uint32_t y = 0; y < 4; ++y)
                        for (uint32_t x = 0; x < 4; ++x)
                        {
                            // Levels narrower than a block repeat their last texel: at side 2,
                            // columns 2 and 3 both read column 1.
                            const uint32_t sx = bx + x < side ? bx + x : side - 1, sy = by + y < side ? by + y : side - 1;
                            std::memcpy(block + (y * 4 + x) * 4, level + ((size_t)sy * side + sx) * 4, 4);
                        }
                    SubstanceCompressDxtBlock(out, block, true);
                    out += 16;
                }
            level += (size_t)side * side * 4;
        }
        benchmark::DoNotOptimize(blocks.data());
    }
}
} // namespace

BENCHMARK(BM_SubstanceCheckerRawChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstanceCheckerRawChainHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstanceCheckerDXT5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstanceCheckerDXT5BlockCompressor)->Unit(benchmark::kMillisecond);
