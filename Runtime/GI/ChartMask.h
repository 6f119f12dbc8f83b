#pragma once
// Which UV chart each texel of a GI system's albedo render target belongs to:
// width × height 32-bit chart IDs, row by row, read from the system's "ecm" file.

#include <cstdint>

namespace Geo
{
class IGeoStream;
}

class ChartMask
{
public:
    // A mask object under label GI with width × height IDs (not cleared) when
    // that product is positive; null when the memory cannot be had.
    static ChartMask* Create(int32_t width, int32_t height);
    // Frees the IDs and the object; null does nothing.
    void Release();

    // Reads width, height and the IDs. A product below 1 keeps the old data and
    // succeeds; a negative side or a product above kMaxIds fails before
    // anything is allocated.
    bool Load(Geo::IGeoStream& stream);
    bool Save(Geo::IGeoStream& stream) const;

    const int32_t* GetData() const { return data; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }

    static const uint64_t kMaxIds = (uint64_t)1 << 28;

    int32_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
