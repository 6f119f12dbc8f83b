/*
 * Creates, frees, reads and writes a chart mask. The stored form is width, height and then the
 * IDs, 4 bytes each, and Load and Save keep to the same order.
 */
#include "Runtime/GI/ChartMask.h"

#include "Platform/Enlighten/GeoBase.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GI/GIReadSteps.h"

ChartMask* ChartMask::Create(int32_t width, int32_t height)
{
    ChartMask* mask = ORVEL_NEW_ALIGNED(ChartMask, kMemGI, 16)();
    if (mask == nullptr)
        return nullptr;
    mask->width = width;
    mask->height = height;
    // Multiplied in 64 bits: 65536 × 65536 would wrap to 0 in 32 bits and pass for an empty mask.
    const int64_t count = (int64_t)width * (int64_t)height;
    // The limit of 2^28 IDs is reached at 16384 × 16384, which is 1 GiB.
    if (width > 0 && height > 0 && (uint64_t)count <= kMaxIds)
    {
        mask->data = (int32_t*)malloc_internal((size_t)count * sizeof(int32_t), 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory,
                                               __FILE__, __LINE__);
        if (mask->data == nullptr)
        {
            ORVEL_DELETE(mask, kMemGI);
            return nullptr;
        }
    }
    return mask;
}

void ChartMask::Release()
{
    ORVEL_FREE(kMemGI, data);
    data = nullptr;
    // The object deletes itself, so no caller may use the pointer after this.
    ChartMask* self = this;
    ORVEL_DELETE(self, kMemGI);
}

bool ChartMask::Load(Geo::IGeoStream& stream)
{
    int32_t newWidth = 0;
    int32_t newHeight = 0;
    if (stream.Read(&newWidth, 4, 1) != 1 || stream.Read(&newHeight, 4, 1) != 1)
        return false;
    const int64_t count = (int64_t)newWidth * (int64_t)newHeight;
    // A mask of 0 × 5 ends here, with its two sides read and the old contents kept.
    if (count < 1 && newWidth >= 0 && newHeight >= 0)
        return true;
    if (newWidth < 0 || newHeight < 0 || (uint64_t)count > kMaxIds)
        return false;
    ORVEL_FREE(kMemGI, data);
    data = nullptr;
    width = newWidth;
    height = newHeight;
    void* block = nullptr;
    // A 64 × 32 mask asks for 2048 × 4 = 8192 bytes.
    const bool complete = GIReadSteps::ReadGrowing(stream, (uint64_t)count * 4, 4, kMemGI, 16, block);
    data = (int32_t*)block;
    return complete;
}

bool ChartMask::Save(Geo::IGeoStream& stream) const
{
    if (stream.Write(&width, 4, 1) != 1 || stream.Write(&height, 4, 1) != 1)
        return false;
    const int64_t count = (int64_t)width * (int64_t)height;
    if (count < 1 || data == nullptr)
        return true;
    return stream.Write(data, 4, (uint64_t)count) == (uint64_t)count;
}
