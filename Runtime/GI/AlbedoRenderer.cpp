/*
 * Finds a material's meta pass and turns rendered albedo or emissive images into packed pixel
 * arrays. PostprocessAlbedo is the way in for both kinds of image: it either copies the rows or
 * hands over to DilateAndDownsample. That function works on two scratch buffers, grows the covered
 * texels outwards with Dilate, which swaps the buffers after each pass, and then halves the result
 * in place. An alpha of zero marks a texel as empty throughout.
 */
#include "Runtime/GI/AlbedoRenderer.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextureFormats/Image.h"

namespace
{
// Buffers below this many bytes live on the stack.
const size_t kStackDilationBytes = 2000;

// Averages the covered texels at the given offsets, weighting colour by alpha. Offsets are
// relative to source, which points at the texel being filled, so chartIds must point at the same
// texel's entry and use the same row stride. Red 200 at alpha 255 and red 80 at alpha 51 give
// about (200 + 80 * 0.2) / 1.2 = 180, with alpha about 153.
void WeightedAverage(const ColorRGBA32* source, ColorRGBA32* destination, const int* offsets, int count, const int32_t* chartIds)
{
    float sumAlpha = 0.0f, sumR = 0.0f, sumG = 0.0f, sumB = 0.0f;
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const ColorRGBA32& t = source[offsets[i]];
        if (t.a == 0 || (chartIds != nullptr && chartIds[offsets[i]] != chartIds[0]))
            continue;
        const float a = t.a / 255.0f;
        sumAlpha += a;
        sumR += t.r / 255.0f * a;
        sumG += t.g / 255.0f * a;
        sumB += t.b / 255.0f * a;
        ++n;
    }
    // Also avoids a division by zero. The destination keeps what it held, so the caller must have
    // put something valid there.
    if (n == 0)
        return;
    destination->r = (uint8_t)(int)(sumR / sumAlpha * 255.0f);
    destination->g = (uint8_t)(int)(sumG / sumAlpha * 255.0f);
    destination->b = (uint8_t)(int)(sumB / sumAlpha * 255.0f);
    destination->a = (uint8_t)(int)(sumAlpha / n * 255.0f);
}
} // namespace

// Yields null and -1 unless a meta pass is found, so callers need only test one of the two.
void GetMetaShaderPass(const Orvel::Material& material, Lumora::Pass*& pass, int& index)
{
    pass = nullptr;
    index = -1;
    Shader* shader = material.GetShader();
    Lumora::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return;
    const int active = parsed->GetActiveSubShaderIndex();
    if (active < 0 || (size_t)active >= parsed->GetSubShaders().size())
        return;
    const Lumora::SubShader& subShader = *parsed->GetSubShaders()[active];
    // Searches from the end: with several meta passes the one with the highest index wins.
    for (int i = subShader.GetValidPassCount() - 1; i >= 0; --i)
    {
        Lumora::Pass* candidate = subShader.GetPass(i);
        if (candidate != nullptr && candidate->GetLightMode() == Lumora::kPassMeta)
        {
            pass = candidate;
            index = i;
            return;
        }
    }
}

int GetMetaShaderPassIndex(const Orvel::Material& material)
{
    Lumora::Pass* pass = nullptr;
    int index = -1;
    GetMetaShaderPass(material, pass, index);
    return index;
}

void Extrapolate(const ColorRGBA32* source, ColorRGBA32* destination, const int* offsets, int count)
{
    WeightedAverage(source, destination, offsets, count, nullptr);
}

void Extrapolate(const ColorRGBA32* source, ColorRGBA32* destination, const int* offsets, int count, const int32_t* chartIds)
{
    WeightedAverage(source, destination, offsets, count, chartIds);
}

// Grows the covered area by one texel in each direction. Texels are read from one buffer and
// written to the other, so one filled in this pass does not spread further until the next; three
// passes reach three texels.
void Dilate(ColorRGBA32** source, ColorRGBA32** destination, int width, int height, int pitch, const ChartMask* mask)
{
    // A mask of another size would be read out of range: dilate as without one.
    const int32_t* charts = mask != nullptr && mask->GetData() != nullptr && mask->GetWidth() == width && mask->GetHeight() == height ? mask->GetData() : nullptr;
    ColorRGBA32* src = *source;
    ColorRGBA32* dst = *destination;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int at = y * pitch + x;
            if (src[at].a != 0)
            {
                dst[at] = src[at];
                continue;
            }
            // The window's texels inside the image (p itself included), of
            // p's chart when there is a mask.
            int offsets[9];
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || nx >= width || ny < 0 || ny >= height)
                        continue;
                    // Mask rows are width long while pixel rows are pitch long. The chart test is
                    // therefore done here with separate indices, and the overload without charts
                    // is called below.
                    if (charts != nullptr && charts[ny * width + nx] != charts[y * width + x])
                        continue;
                    offsets[count++] = dy * pitch + dx;
                }
            Extrapolate(&src[at], &dst[at], offsets, count);
        }
    // Leaves the result behind *source, ready to be the input of the next pass.
    std::swap(*source, *destination);
}

// Replaces each 2x2 block by its mean, in place. The write position never passes a texel still to
// be read, and the mean is complete before it is stored. An odd last row or column is dropped (5
// wide becomes 2), and rows end up pitch / 2 apart. Values 10, 20, 30 and 41 give 101 >> 2 = 25.
void Downsample(ColorRGBA32* pixels, int width, int height, int pitch)
{
    const int half = pitch / 2;
    for (int y = 0; y + 1 < height; y += 2)
        for (int x = 0; x + 1 < width; x += 2)
        {
            const ColorRGBA32& a = pixels[y * pitch + x];
            const ColorRGBA32& b = pixels[y * pitch + x + 1];
            const ColorRGBA32& c = pixels[(y + 1) * pitch + x];
            const ColorRGBA32& d = pixels[(y + 1) * pitch + x + 1];
            const ColorRGBA32 mean((uint8_t)((a.r + b.r + c.r + d.r) >> 2), (uint8_t)((a.g + b.g + c.g + d.g) >> 2),
                                   (uint8_t)((a.b + b.b + c.b + d.b) >> 2), (uint8_t)((a.a + b.a + c.a + d.a) >> 2));
            pixels[(y / 2) * half + x / 2] = mean;
        }
}

// Rotates the four bytes of each texel by one place: 1, 2, 3, 4 becomes 2, 3, 4, 1. There is no
// pitch, so the rows must be contiguous.
void Swizzle(ColorRGBA32* pixels, int width, int height)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(pixels);
    for (size_t i = 0, n = (size_t)width * height; i < n; ++i, bytes += 4)
    {
        const uint8_t first = bytes[0];
        bytes[0] = bytes[1];
        bytes[1] = bytes[2];
        bytes[2] = bytes[3];
        bytes[3] = first;
    }
}

// Raises each colour channel to the power 1 / boost, so a boost above 1 brightens. With boost 2,
// 64 becomes 127; 0 and 255 stay, and alpha is not changed.
void BoostAlbedo(ColorRGBA32* pixels, int width, int height, int pitch, float boost)
{
    const float exponent = 1.0f / boost;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            ColorRGBA32& t = pixels[y * pitch + x];
            if (t.a == 0)
                continue;
            t.r = (uint8_t)(int)(std::pow(t.r / 255.0f, exponent) * 255.0f);
            t.g = (uint8_t)(int)(std::pow(t.g / 255.0f, exponent) * 255.0f);
            t.b = (uint8_t)(int)(std::pow(t.b / 255.0f, exponent) * 255.0f);
        }
}

void DilateAndDownsample(const ImageReference& image, int downsamples, int dilations, ColorRGBA32* out, const ChartMask* mask)
{
    int w = image.GetWidth();
    int h = image.GetHeight();
    // Negative sizes count as zero, and an empty image leaves out untouched.
    const size_t texels = (size_t)(w > 0 ? w : 0) * (size_t)(h > 0 ? h : 0);
    if (texels == 0)
        return;
    alignas(16) uint8_t stack[2][kStackDilationBytes];
    dynamic_array<ColorRGBA32> heapA(kMemTempAlloc), heapB(kMemTempAlloc);
    ColorRGBA32* a;
    ColorRGBA32* b;
    // At 4 bytes a texel, 499 texels (1996 bytes) use the stack and 500 go to the heap.
    if (texels * sizeof(ColorRGBA32) < kStackDilationBytes)
    {
        a = reinterpret_cast<ColorRGBA32*>(stack[0]);
        b = reinterpret_cast<ColorRGBA32*>(stack[1]);
    }
    else
    {
        heapA.resize_uninitialized(texels);
        heapB.resize_uninitialized(texels);
        a = heapA.data();
        b = heapB.data();
    }
    // Both buffers need this: Dilate does not write a texel that has no covered neighbour, so it
    // would otherwise show leftover memory.
    memset(static_cast<void*>(a), 0, texels * sizeof(ColorRGBA32));
    memset(static_cast<void*>(b), 0, texels * sizeof(ColorRGBA32));
    for (int y = 0; y < h; ++y)
        memcpy(a + (size_t)y * w, image.GetRowPtr(y), (size_t)w * sizeof(ColorRGBA32));
    // Done before halving, so that the 2x2 means at chart borders take in filled texels instead of
    // empty ones.
    for (int i = 0; i < dilations; ++i)
        Dilate(&a, &b, w, h, w, mask);
    int pitch = w;
    for (int i = 0; i < downsamples; ++i)
    {
        Downsample(a, w, h, pitch);
        w /= 2;
        h /= 2;
        pitch /= 2;
    }
    for (int y = 0; y < h; ++y)
        memcpy(out + (size_t)y * w, a + (size_t)y * pitch, (size_t)w * sizeof(ColorRGBA32));
}

// Without postprocess the downsample count is ignored, and out must hold the full-size image.
void PostprocessAlbedo(const ImageReference& image, ColorRGBA32* out, int downsamples, int dilations, bool postprocess, const ChartMask* mask)
{
    if (postprocess)
    {
        DilateAndDownsample(image, downsamples, dilations, out, mask);
        return;
    }
    for (int y = 0; y < image.GetHeight(); ++y)
        memcpy(out + (size_t)y * image.GetWidth(), image.GetRowPtr(y), (size_t)image.GetWidth() * sizeof(ColorRGBA32));
}

void PostprocessEmissive(const ImageReference& image, ColorRGBA32* out, int downsamples, int dilations, bool postprocess, const ChartMask* mask)
{
    PostprocessAlbedo(image, out, downsamples, dilations, postprocess, mask);
}
