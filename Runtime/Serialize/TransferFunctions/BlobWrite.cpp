/*
 * Grows one byte array by regions and fills them through a stack of contexts, so a target can be
 * appended while the structure pointing to it is still open. A pointer is written before its
 * target: TransferPtrImpl predicts where the next Push will land, so that Push must follow at the
 * same alignment with nothing appended in between. ReduceCopyImpl runs last, once the target is
 * complete, and may cut it off again.
 */
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"

#include <cstring>

bool IsBuildTarget64BitBlob(BuildTargetPlatform platform)
{
    return platform == -2 || platform == 19 || platform == 24 || platform == 25;
}

bool DoesBuildTargetSupportBlobification(BuildTargetPlatform, TransferInstructionFlags flags)
{
    return (flags & kBlobificationSupported) != 0;
}

BlobWrite::BlobWrite(dynamic_array<uint8_t, 16>& blob, TransferInstructionFlags flags, BuildTargetPlatform platform)
    : m_Data(blob)
    , m_Platform(platform)
    , m_PointerSize(IsBuildTarget64BitBlob(platform) ? 8 : 4)
    , m_PushPending(true)
    , m_ReduceCopy(false)
{
    m_Flags = flags;
}

void BlobWrite::Push(size_t size, const void* source, size_t alignment)
{
    // With 13 bytes in the blob, a size of 8 and an alignment of 8, the region starts at 16 and
    // the blob ends at 24.
    const size_t offset = BlobSize::AlignUp(m_Data.size(), alignment);
    TypeContext context;
    context.offset = offset;
    context.position = 0;
    context.source = source;
    context.size = size;
    m_Context.push_back(context);
    m_Data.resize_initialized(offset + size, 0, true);
    // Fields of this structure now go into its region; without the reset each would open one of
    // its own.
    m_PushPending = false;
}

void BlobWrite::Pop()
{
    if (!m_Context.empty())
        m_Context.pop_back();
}

void BlobWrite::AlignPosition(size_t alignment)
{
    TypeContext& context = Top();
    // Alignment counts from the blob's start, not the region's: offset 4, position 2 and alignment
    // 8 give position 4, blob offset 8.
    context.position = BlobSize::AlignUp((size_t)(context.offset + context.position), alignment) - context.offset;
}

void BlobWrite::WriteAt(size_t location, const void* data, size_t size, bool swappable)
{
    // A blob that could not grow (out of memory, already reported) takes nothing more.
    if (location > m_Data.size() || size > m_Data.size() - location)
        return;
    uint8_t* out = m_Data.data() + location;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (swappable && ConvertEndianess())
    {
        // Reverses the whole run, so a swappable call must pass exactly one value.
        for (size_t i = 0; i < size; ++i)
            out[i] = in[size - 1 - i];
    }
    else
    {
        std::memcpy(out, in, size);
    }
}

void BlobWrite::WritePtrValueAtLocation(size_t location, int64_t value)
{
    if (m_PointerSize == 8)
    {
        WriteAt(location, &value, 8, true);
    }
    else
    {
        // Narrowing by value rather than copying four of the eight bytes picks the low half on a
        // host of either byte order; small negative distances survive.
        const int32_t low = (int32_t)value;
        WriteAt(location, &low, 4, true);
    }
}

void BlobWrite::TransferPtrImpl(bool isValidPtr, ReduceCopyData* data, size_t alignment)
{
    // A valid pointer makes its target open a new region; after a null one the next field stays in
    // the current region.
    m_PushPending = isValidPtr;
    TypeContext& context = Top();
    const size_t location = (size_t)(context.offset + context.position);
    const size_t target = BlobSize::AlignUp(m_Data.size(), alignment);
    // A pointer at 8 in a 20-byte blob, with target alignment 8, gets target 24 and stores 16.
    const int64_t value = isValidPtr ? (int64_t)target - (int64_t)location : 0;
    WritePtrValueAtLocation(location, value);
    if (data != nullptr)
    {
        if (isValidPtr)
        {
            data->ptrPosition = location;
            data->targetDataPosition = target;
            // Taken before the alignment gap, so that a cut removes the gap too.
            data->blobDataStart = m_Data.size();
        }
        else
        {
            *data = ReduceCopyData();
        }
    }
    context.position += m_PointerSize;
}

void BlobWrite::ReduceCopyImpl(const ReduceCopyData& data, size_t alignment)
{
    if (!m_ReduceCopy || data.targetDataPosition == 0 || data.targetDataPosition == ReduceCopyData::kNullReduceCopy)
        return;
    if (alignment == 0 || data.targetDataPosition > m_Data.size() || data.blobDataStart > data.targetDataPosition)
        return;
    // Runs to the blob's end, so nested targets are compared and cut along with their owner.
    const size_t length = m_Data.size() - data.targetDataPosition;
    const uint8_t* target = m_Data.data() + data.targetDataPosition;
    // An earlier identical run must end before the target was appended, so that it survives the cut.
    for (size_t candidate = 0; candidate < data.targetDataPosition && candidate + length <= data.blobDataStart;
         candidate += alignment)
    {
        if (std::memcmp(m_Data.data() + candidate, target, length) == 0)
        {
            // The distance is now negative: a pointer at 40 sharing a run at 16 stores -24. The
            // pointer lies before blobDataStart and so outlives the cut.
            WritePtrValueAtLocation(data.ptrPosition, (int64_t)candidate - (int64_t)data.ptrPosition);
            m_Data.resize_uninitialized(data.blobDataStart);
            return;
        }
    }
}
