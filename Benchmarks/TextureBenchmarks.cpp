// Image conversion and copy against memcpy, mip-chain generation against the
// resampler doing the same reductions, DXT decode throughput, and the fast DXT
// encoder against calling the block compressor on pre-gathered blocks.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/ImageResize.h"

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_dxt.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace
{
// A power of two, so the mip chain halves evenly down to 1, and a multiple of 4, so the image
// divides into whole DXT blocks.
const int kSide = 2048;

// Repeatable noise from a linear congruential generator: the same seed gives the same bytes in
// each run, so timings compare like with like.
void FillBytes(uint8_t* data, size_t count, uint32_t seed)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Unsigned arithmetic wraps modulo 2^32 by design. The top byte is used because the low
        // bits of such a generator repeat after short periods. Seed 1 becomes 1,015,568,748, whose
        // top byte is 60.
        seed = seed * 1664525u + 1013904223u;
        data[i] = (uint8_t)(seed >> 24);
    }
}

void SetImageBytes(benchmark::State& state, size_t bytesPerIteration)
{
    // Widened before multiplying: at 16 MiB an iteration, 128 iterations already reach 2^31 and
    // would overflow a 32-bit int.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytesPerIteration);
}

// A 2048x2048 copy from one format into another (the same format: a row copy).
void ImageBlitBenchmark(benchmark::State& state, TextureFormat from, TextureFormat to)
{
    Image source(kSide, kSide, from);
    // Writes four bytes a pixel, so the source format must be a 32-bit one; a narrower format
    // would be written past its end.
    FillBytes(source.GetImageData(), (size_t)kSide * kSide * 4, 1);
    Image dest(kSide, kSide, to);
    for (auto _ : state)
    {
        dest.BlitImage(source, ImageReference::kBlitCopy);
        benchmark::ClobberMemory();
    }
    // Counts the bytes once, not once for reading and once for writing, as the memcpy baseline
    // does, so the rates can be compared directly.
    SetImageBytes(state, (size_t)kSide * kSide * 4);
}

void BM_ImageConvertARGB32ToRGBA32(benchmark::State& state)
{
    // The two formats order their channels differently, so the bytes of each pixel have to be
    // rearranged and rows can't simply be copied.
    ImageBlitBenchmark(state, kTexFormatARGB32, kTexFormatRGBA32);
}
BENCHMARK(BM_ImageConvertARGB32ToRGBA32)->Unit(benchmark::kMillisecond);

void BM_ImageCopySameFormat(benchmark::State& state)
{
    ImageBlitBenchmark(state, kTexFormatRGBA32, kTexFormatRGBA32);
}
BENCHMARK(BM_ImageCopySameFormat)->Unit(benchmark::kMillisecond);

void BM_ImageMemcpyBaseline(benchmark::State& state)
{
    // The declarators are initialised left to right, so source already has its size when dest asks
    // for it.
    std::vector<uint8_t> source((size_t)kSide * kSide * 4), dest(source.size());
    FillBytes(source.data(), source.size(), 3);
    for (auto _ : state)
    {
        memcpy(dest.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    SetImageBytes(state, source.size());
}
BENCHMARK(BM_ImageMemcpyBaseline)->Unit(benchmark::kMillisecond);

void BM_CreateMipMapRGBA32(benchmark::State& state)
{
    const int chainBytes = CalculateImageMipMapSize(kSide, kSide, kTexFormatRGBA32);
    std::vector<uint8_t> chain((size_t)chainBytes + 16);
    // Fills level 0 only. The timed call writes the smaller levels behind it and leaves level 0 as
    // it was, so each iteration repeats the same work.
    FillBytes(chain.data(), (size_t)kSide * kSide * 4, 4);
    for (auto _ : state)
    {
        CreateMipMap(chain.data(), kSide, kSide, 1, kTexFormatRGBA32);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CreateMipMapRGBA32)->Unit(benchmark::kMillisecond);

void BM_ResamplerMipChainRGBA32(benchmark::State& state)
{
    const int chainBytes = CalculateImageMipMapSize(kSide, kSide, kTexFormatRGBA32);
    std::vector<uint8_t> chain((size_t)chainBytes + 16);
    FillBytes(chain.data(), (size_t)kSide * kSide * 4, 4);
    for (auto _ : state)
    {
        uint8_t* level = chain.data();
        // Levels lie back to back in the buffer. The passes go from 2048 to 1024 and so on down to
        // 2 to 1, eleven in all.
        for (int side = kSide; side > 1; side /= 2)
        {
            uint8_t* next = level + (size_t)side * side * 4;
            // The strides are in bytes: side * 4 for the source row and side * 2 for the target,
            // which is side / 2 pixels of four bytes. At side 2048 that is 8192 and 4096.
            const ImageResizeRequest request = {level, side, side, side * 4, next, side / 2, side / 2, side * 2,
                                                false, 4, 3, false};
            if (!ResizeImagePixels(request))
                state.SkipWithError("resampler failed");
            // The next pass reads the level just written, so the passes can't be reordered.
            level = next;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ResamplerMipChainRGBA32)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> CompressedTestImage(bool withAlpha)
{
    std::vector<uint8_t> pixels((size_t)kSide * kSide * 4);
    FillBytes(pixels.data(), pixels.size(), 5);
    // A 4x4 block takes 16 bytes with alpha (DXT5) and 8 without (DXT1). The 512 * 512 blocks need
    // 4,194,304 or 2,097,152 bytes.
    std::vector<uint8_t> blocks((size_t)(kSide / 4) * (kSide / 4) * (withAlpha ? 16 : 8));
    FastCompressImage(kSide, kSide, pixels.data(), blocks.data(), withAlpha, false);
    return blocks;
}

void DecodeBenchmark(benchmark::State& state, TextureFormat format)
{
    // Any format other than DXT5 gets 8-byte DXT1 blocks, so callers may pass only these two.
    const std::vector<uint8_t> blocks = CompressedTestImage(format == kTexFormatDXT5);
    // The decoder is handed 32-bit words, so the bytes are copied into storage aligned for them.
    // Adding 3 rounds a partial last word up.
    std::vector<unsigned int> aligned((blocks.size() + 3) / 4);
    memcpy(aligned.data(), blocks.data(), blocks.size());
    std::vector<unsigned int> pixels((size_t)kSide * kSide);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(format, kSide, kSide, aligned.data(), kSide, kSide, pixels.data());
        benchmark::ClobberMemory();
    }
    // Items are decoded pixels, which lets the DXT1 and DXT5 rates be compared although their
    // input sizes differ.
    state.SetItemsProcessed((int64_t)state.iterations() * kSide * kSide);
}

void BM_DecodeDXT1(benchmark::State& state)
{
    DecodeBenchmark(state, kTexFormatDXT1);
}
BENCHMARK(BM_DecodeDXT1)->Unit(benchmark::kMillisecond);

void BM_DecodeDXT5(benchmark::State& state)
{
    DecodeBenchmark(state, kTexFormatDXT5);
}
BENCHMARK(BM_DecodeDXT5)->Unit(benchmark::kMillisecond);

const int kEncodeSide = 512;

void BM_FastCompressImageDXT5(benchmark::State& state)
{
    std::vector<uint8_t> pixels((size_t)kEncodeSide * kEncodeSide * 4);
    FillBytes(pixels.data(), pixels.size(), 6);
    std::vector<uint8_t> blocks((size_t)(kEncodeSide / 4) * (kEncodeSide / 4) * 16);
    for (auto _ : state)
    {
        // The pixels arrive in row order, so collecting each 4x4 block is part of the measured
        // time.
        FastCompressImage(kEncodeSide, kEncodeSide, pixels.data(), blocks.data(), true, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kEncodeSide * kEncodeSide);
}
BENCHMARK(BM_FastCompressImageDXT5)->Unit(benchmark::kMillisecond);

// The same blocks, gathered once beforehand: the difference is the cost of gathering.
void BM_BlockCompressorDirectDXT5(benchmark::State& state)
{
    std::vector<uint8_t> pixels((size_t)kEncodeSide * kEncodeSide * 4);
    // Size and seed match the benchmark above, so both encode identical blocks.
    FillBytes(pixels.data(), pixels.size(), 6);
    const int blocksPerRow = kEncodeSide / 4;
    std::vector<uint8_t> gathered(pixels.size());
    // Rearranges rows into 64-byte blocks, 16 bytes (four pixels) at a time. For by = 1, bx = 2, y
    // = 3 the target is ((128 + 2) * 16 + 12) * 4 = 8368 and the source is (7 * 512 + 8) * 4 =
    // 14368.
    for (int by = 0; by < blocksPerRow; ++by)
        for (int bx = 0; bx < blocksPerRow; ++bx)
            for (int y = 0; y < 4; ++y)
                memcpy(&gathered[((size_t)(by * blocksPerRow + bx) * 16 + y * 4) * 4],
                       &pixels[((size_t)(by * 4 + y) * kEncodeSide + bx * 4) * 4], 16);
    std::vector<uint8_t> blocks((size_t)blocksPerRow * blocksPerRow * 16);
    for (auto _ : state)
    {
        // Each step reads 64 bytes of pixels and writes 16 bytes of output; the argument 1 asks
        // for an alpha block, without which only 8 would be written.
        for (size_t b = 0; b < (size_t)blocksPerRow * blocksPerRow; ++b)
            stb_compress_dxt_block(&blocks[b * 16], &gathered[b * 64], 1, STB_DXT_NORMAL);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kEncodeSide * kEncodeSide);
}
BENCHMARK(BM_BlockCompressorDirectDXT5)->Unit(benchmark::kMillisecond);
}
