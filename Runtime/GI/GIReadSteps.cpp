/*
 * Fills a counted block by growing it one step at a time, so the next step is allocated once the
 * earlier bytes have arrived.
 */
#include "Runtime/GI/GIReadSteps.h"

#include "Platform/Enlighten/GeoBase.h"

namespace GIReadSteps
{
bool ReadGrowing(Geo::IGeoStream& stream, uint64_t totalBytes, uint64_t itemSize, MemLabelIdentifier label, int align, void*& block)
{
    block = nullptr;
    // An item larger than a step still moves, one per pass; 24-byte items go 43690 at a time.
    const uint64_t stepItems = kStepBytes / itemSize > 0 ? kStepBytes / itemSize : 1;
    uint64_t done = 0;
    while (done < totalBytes)
    {
        const uint64_t items = (totalBytes - done) / itemSize < stepItems ? (totalBytes - done) / itemSize : stepItems;
        const uint64_t bytes = items * itemSize;
        void* grown = realloc_internal(block, (size_t)(done + bytes), align, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (grown == nullptr)
            return false;
        block = grown;
        if (stream.Read((uint8_t*)block + done, itemSize, items) != items)
            return false;
        done += bytes;
    }
    return true;
}
} // namespace GIReadSteps
