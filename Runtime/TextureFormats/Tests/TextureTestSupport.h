#pragma once

// Small image fixtures for the texture tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Runtime/TextureFormats/Image.h"

namespace texturetests
{
/// An owning image filled with the given bytes, row after row.
inline void Fill(Image& image, std::initializer_list<uint8_t> bytes)
{
    std::vector<uint8_t> data(bytes);
    const size_t rowBytes = (size_t)image.GetRowBytes();
    for (int y = 0; y < image.GetHeight(); ++y)
        memcpy(image.GetRowPtr(y), data.data() + y * rowBytes, rowBytes);
}

/// The image's pixel bytes, row after row (padding left out).
inline std::vector<uint8_t> Bytes(const ImageReference& image)
{
    std::vector<uint8_t> out;
    const size_t rowBytes = (size_t)image.GetWidth() * GetImageBytesPerPixel(image.GetFormat());
    for (int y = 0; y < image.GetHeight(); ++y)
        out.insert(out.end(), image.GetRowPtr(y), image.GetRowPtr(y) + rowBytes);
    return out;
}

/// Fills every byte with a pattern derived from its offset and a seed.
inline void FillPattern(ImageReference& image, uint32_t seed)
{
    const size_t rowBytes = (size_t)image.GetWidth() * GetImageBytesPerPixel(image.GetFormat());
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (size_t i = 0; i < rowBytes; ++i)
        {
            state = state * 1103515245u + 12345u;
            row[i] = (uint8_t)(state >> 16);
        }
    }
}

inline void StoreFloats(ImageReference& image, std::initializer_list<float> values)
{
    memcpy(image.GetImageData(), std::vector<float>(values).data(), values.size() * sizeof(float));
}

inline float LoadFloat(const ImageReference& image, int index)
{
    float value;
    memcpy(&value, image.GetImageData() + index * sizeof(float), sizeof(value));
    return value;
}
}
