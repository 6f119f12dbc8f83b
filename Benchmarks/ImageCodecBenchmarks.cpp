// PNG and JPEG encoding and decoding of a 1024x1024 image through the engine's
// codec functions against calling libpng and libjpeg directly; a block read of
// a 256x256 RGBA32 image against memcpy; a 64x64 DXT region read against
// decoding the whole 1024x1024 image.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/ImageDecoder.h"
#include "Runtime/Textures/ImageEncoder.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/Tests/ImageCodecFixtures.h"

namespace
{
// PNG, JPEG and DXT benchmarks share this side length; as RGB24 the image takes 1024 * 1024 * 3 =
// 3,145,728 bytes.
const int kCodecSide = 1024;

// The first call builds the pixels and later calls return the same vector, so the engine and
// direct encoders compress identical input.
const std::vector<uint8_t>& SourceRGB()
{
    static const std::vector<uint8_t> pixels = codecfixtures::Gradient(kCodecSide, kCodecSide);
    return pixels;
}

/// A direct libpng encode at the engine's settings (zlib level 1, RGB, rows last to first).
std::vector<uint8_t> DirectPngEncode(const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> out;
    out.reserve(4096);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point. The structs are then freed and the
    // caller gets an empty vector, so an empty result means failure.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // libpng hands over compressed bytes as it produces them, with &out as the io pointer. The
    // vector must therefore stay alive until png_write_end has returned.
    png_set_write_fn(png, &out, codecfixtures::AppendBytes, codecfixtures::NoFlush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kCodecSide, kCodecSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The test compares before it decrements, so the body sees rows 1023 down to 0. The first row
    // written starts at byte 1023 * 3072 = 3,142,656, which makes the last row in memory the top
    // row of the file.
    for (int row = kCodecSide; row-- > 0;)
        png_write_row(png, rgb.data() + (size_t)row * kCodecSide * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Encoded once with libpng itself, so both decode benchmarks read the same bytes and neither
// depends on the engine's encoder.
const std::vector<uint8_t>& EncodedPng()
{
    static const std::vector<uint8_t> file = DirectPngEncode(SourceRGB());
    return file;
}

// Quality 75 matches the value the two JPEG encode benchmarks pass, which keeps the decode input
// in line with what they produce.
const std::vector<uint8_t>& EncodedJpeg()
{
    static const std::vector<uint8_t> file = codecfixtures::WriteJpeg(kCodecSide, kCodecSide, SourceRGB(), 75);
    return file;
}

void BM_PngEncodeEngine(benchmark::State& state)
{
    // The cast only satisfies the constructor's pointer type. These are the shared static pixels,
    // so a write through this image would change the input of the other encoders.
    ImageReference image(kCodecSide, kCodecSide, kCodecSide * 3, kTexFormatRGB24,
                         const_cast<uint8_t*>(SourceRGB().data()));
    for (auto _ : state)
    {
        // A new output buffer in each pass keeps its growth inside the measured time, as
        // DirectPngEncode does with its own vector.
        dynamic_array<unsigned char, 1> out(kMemTempAlloc);
        ConvertImageToPNGBuffer(image, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PngEncodeEngine)->Unit(benchmark::kMillisecond);

void BM_PngEncodeDirect(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DirectPngEncode(SourceRGB()).data());
}
BENCHMARK(BM_PngEncodeDirect)->Unit(benchmark::kMillisecond);

void BM_PngDecodeEngine(benchmark::State& state)
{
    // Four bytes per pixel for ARGB32, allocated before the loop so that the destination's
    // allocation is not timed.
    std::vector<uint8_t> pixels((size_t)kCodecSide * kCodecSide * 4);
    for (auto _ : state)
    {
        // The decoder is rebuilt in each pass, so its setup and teardown count towards the result.
        PngDecoder decoder;
        decoder.SetData(EncodedPng().data(), (unsigned)EncodedPng().size());
        decoder.DecodePixelsImpl(pixels.data(), kCodecSide * 4, true, kTexFormatARGB32);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PngDecodeEngine)->Unit(benchmark::kMillisecond);

void BM_PngDecodeDirect(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(codecfixtures::ReadPng(EncodedPng()).rgba.data());
}
BENCHMARK(BM_PngDecodeDirect)->Unit(benchmark::kMillisecond);

void BM_JpegEncodeEngine(benchmark::State& state)
{
    for (auto _ : state)
    {
        dynamic_array<unsigned char, 1> out(kMemTempAlloc);
        // Takes tightly packed rows of 1024 * 3 = 3072 bytes; &out is the destination that goes
        // along with WriteToBufferFunc.
        ConvertBufferToJPGBuffer(SourceRGB().data(), kCodecSide, kCodecSide, kCodecSide * 3, 75, &out,
                                 WriteToBufferFunc);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_JpegEncodeEngine)->Unit(benchmark::kMillisecond);

void BM_JpegEncodeDirect(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(codecfixtures::WriteJpeg(kCodecSide, kCodecSide, SourceRGB(), 75).data());
}
BENCHMARK(BM_JpegEncodeDirect)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeEngine(benchmark::State& state)
{
    // RGB24 output needs three bytes per pixel, where the PNG decode above writes four.
    std::vector<uint8_t> pixels((size_t)kCodecSide * kCodecSide * 3);
    for (auto _ : state)
    {
        JpegDecoder decoder;
        decoder.SetData(EncodedJpeg().data(), (unsigned)EncodedJpeg().size());
        decoder.DecodePixelsImpl(pixels.data(), kCodecSide * 3, true, kTexFormatRGB24);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_JpegDecodeEngine)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeDirect(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(codecfixtures::ReadJpeg(EncodedJpeg()).rgb.data());
}
BENCHMARK(BM_JpegDecodeDirect)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- pixel blocks

const int kBlockSide = 256;

// Source format and destination type have the same four-byte pixel size, which makes the memcpy
// benchmark below a fair lower bound for this read.
void BM_GetImagePixelBlockRGBA32(benchmark::State& state)
{
    std::vector<uint8_t> image((size_t)kBlockSide * kBlockSide * 4, 7);
    std::vector<ColorRGBA32> colors((size_t)kBlockSide * kBlockSide);
    for (auto _ : state)
    {
        GetImagePixelBlock(image.data(), kBlockSide, kBlockSide, kTexFormatRGBA32, 0, 0, kBlockSide, kBlockSide,
                           colors.data());
        benchmark::DoNotOptimize(colors.data());
    }
    // Counts source bytes, 256 * 256 * 4 = 262,144 per pass, as the memcpy benchmark does, so the
    // two throughputs compare directly.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)image.size());
}
BENCHMARK(BM_GetImagePixelBlockRGBA32);

void BM_MemcpyRGBA32(benchmark::State& state)
{
    std::vector<uint8_t> image((size_t)kBlockSide * kBlockSide * 4, 7);
    std::vector<ColorRGBA32> colors((size_t)kBlockSide * kBlockSide);
    for (auto _ : state)
    {
        // Copies image.size() bytes into the colour array, which relies on ColorRGBA32 being
        // exactly four bytes.
        memcpy(colors.data(), image.data(), image.size());
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)image.size());
}
BENCHMARK(BM_MemcpyRGBA32);

const std::vector<uint8_t>& DXT1Image()
{
    // The lambda runs once, on first use. Each byte is bits 24 to 31 of the index times the
    // multiplier, which gives repeatable noise: index 1 yields 158 and index 2 yields 60.
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> rgba((size_t)kCodecSide * kCodecSide * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = (uint8_t)(i * 2654435761u >> 24);
        // DXT1 packs each 4x4 block into 8 bytes, so this image takes 256 * 256 * 8 = 524,288
        // bytes.
        std::vector<uint8_t> dxt((size_t)CalculateImageSize(kCodecSide, kCodecSide, kTexFormatDXT1));
        FastCompressImage(kCodecSide, kCodecSide, rgba.data(), dxt.data(), false, false);
        return dxt;
    }();
    return data;
}

void BM_DXTRegionRead64(benchmark::State& state)
{
    std::vector<ColorRGBA32> colors(64 * 64);
    for (auto _ : state)
    {
        // Offset 512 and size 64 are multiples of 4, so the region covers 16 * 16 = 256 whole
        // blocks out of the image's 65,536. An unaligned region would touch partly used blocks and
        // measure something else.
        GetImagePixelBlock(DXT1Image().data(), kCodecSide, kCodecSide, kTexFormatDXT1, 512, 512, 64, 64,
                           colors.data());
        benchmark::DoNotOptimize(colors.data());
    }
}
BENCHMARK(BM_DXTRegionRead64)->Unit(benchmark::kMicrosecond);

void BM_DXTWholeImageDecode(benchmark::State& state)
{
    std::vector<uint32_t> pixels((size_t)kCodecSide * kCodecSide);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(kTexFormatDXT1, kCodecSide, kCodecSide,
                                      (const unsigned int*)DXT1Image().data(), kCodecSide, kCodecSide, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_DXTWholeImageDecode)->Unit(benchmark::kMicrosecond);
} // namespace
