/*
 * Hands out constant memory for draws from a ring of buffers and converts shader values into it. A
 * block is laid out by BeginAllocConstants, an AllocConstantSpace for each stage, then
 * EndAllocConstants; only then are GetStageData and BindBuffer final, since EndAllocConstants may
 * move the block to another buffer. CopyPreviousBlockForNewDrawCall carries the values on to fresh
 * bytes for a further draw. CPU writes are flushed when a buffer is left or Sync is called, so
 * Sync must come before the GPU runs the commands.
 */
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/Math/FloatToHalfConverter.h"

namespace
{
int32_t RoundUpToBlockAlignment(int32_t bytes)
{
    // Works because the alignment is a power of two: 300 + 255 = 555, and clearing the low eight
    // bits gives 512. A multiple of 256 stays as it is.
    const int32_t mask = ConstantBuffersMetal::kBlockAlignment - 1;
    return (bytes + mask) & ~mask;
}

bool IsStageType(int shaderType)
{
    return shaderType >= 0 && shaderType < ConstantBuffersMetal::kStageCount;
}

// Truncation toward zero; values outside the 32-bit range saturate and NaN gives 0.
int32_t TruncateConstantToInt32(float value)
{
    // Casting a float outside the integer's range is undefined in C++, so these cases are taken
    // out first. The upper test uses 2^31, since INT32_MAX has no exact float; -2^31 itself fits
    // and goes through the cast.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value < -2147483648.0f)
        return INT32_MIN;
    return (int32_t)value;
}

uint8_t ConstantBoolByte(float value)
{
    return value != 0.0f ? 1 : 0; // NaN compares unequal to 0
}
} // namespace

ConstantBuffersMetal::ConstantBuffersMetal()
    : m_BlockStart(0), m_BlockSize(0), m_Contents(nullptr), m_CurrentIndex(0), m_BlockRefused(false)
{
    for (int i = 0; i < kRingLength; ++i)
    {
        m_Buffers[i] = nullptr;
        m_Stamps[i] = 0;
    }
    for (int32_t& offset : m_StageOffsets)
        offset = 0;
}

ConstantBuffersMetal::~ConstantBuffersMetal()
{
    Clear();
}

void ConstantBuffersMetal::Clear()
{
    for (int i = 0; i < kRingLength; ++i)
    {
        MTLReleaseAndNil(m_Buffers[i]);
        m_Stamps[i] = 0;
    }
    for (int32_t& offset : m_StageOffsets)
        offset = 0;
    m_BlockSize = 0;
    m_CurrentIndex = 0;
    m_Contents = nullptr;
    m_BlockStart = 0;
    m_BlockRefused = false;
}

void ConstantBuffersMetal::NewFrame()
{
    PrepareNewBuffer();
    for (int32_t& offset : m_StageOffsets)
        offset = 0;
    m_BlockSize = 0;
    m_BlockRefused = false;
}

void ConstantBuffersMetal::PrepareNewBuffer()
{
    m_CurrentIndex = (m_CurrentIndex + 1) % kRingLength;
    MTLBuffer*& slot = m_Buffers[m_CurrentIndex];
    const int32_t safeFrame = (int32_t)metal::g_SafeFrame.load(std::memory_order_relaxed);
    const int32_t frame = (int32_t)metal::g_FrameCounter.load(std::memory_order_relaxed);
    // The stamp is the frame that last took the slot. With a safe frame of 7, a slot stamped 7 is
    // reused and one stamped 8 is replaced. This also covers a frame that goes round the whole
    // ring and meets its own buffers again.
    if (slot == nullptr || m_Stamps[m_CurrentIndex] > safeFrame)
    {
        // Command buffers that still use the old buffer keep it alive.
        MTLReleaseAndNil(slot);
        if (metal::g_Device != nullptr)
            slot = metal::g_Device->newBufferWithLength(kBufferSize, MTLResourceStorageModeManaged);
        if (slot != nullptr)
        {
            char label[32];
            std::snprintf(label, sizeof(label), "ConstBuffer_%i", frame);
            slot->label = label;
        }
    }
    m_Stamps[m_CurrentIndex] = frame;
    // Without a buffer the contents are null, which GetStageData and the block copy both check.
    m_Contents = slot != nullptr ? static_cast<uint8_t*>(slot->contents()) : nullptr;
    m_BlockStart = 0;
}

void ConstantBuffersMetal::BeginAllocConstants()
{
    // Block sizes are multiples of 256, so the new start keeps the alignment that buffer offsets
    // need.
    m_BlockStart += m_BlockSize;
    for (int32_t& offset : m_StageOffsets)
        offset = 0;
    m_BlockSize = 0;
    m_BlockRefused = false;
}

void ConstantBuffersMetal::AllocConstantSpace(int shaderType, int bytes)
{
    if (!IsStageType(shaderType) || bytes < 0)
        return;
    // Each part begins on a 256-byte boundary. With 100 bytes for one stage and then 300 for
    // another, the offsets are 0 and 256 and the block grows to 256, then 768.
    m_StageOffsets[shaderType] = m_BlockSize;
    // Sizes far past a buffer are refused at the block's end anyway; capping
    // them keeps the sum from overflowing.
    const int64_t kCap = 0x7FFFFF00;
    const int64_t size = (int64_t)m_BlockSize + bytes;
    m_BlockSize = size > kCap ? (int32_t)kCap : RoundUpToBlockAlignment((int32_t)size);
}

bool ConstantBuffersMetal::EndAllocConstants()
{
    m_BlockSize = RoundUpToBlockAlignment(m_BlockSize);
    if (m_BlockSize > kBufferSize)
    {
        // No ring buffer can hold it: the block gets no bytes at all.
        for (int32_t& offset : m_StageOffsets)
            offset = 0;
        m_BlockSize = 0;
        m_BlockRefused = true;
        return false;
    }
    // A block never spans two buffers. With 512 bytes left, a block of 768 starts at 0 in the next
    // buffer. Its own bytes are not moved, so stage data must be written after this call.
    if (m_BlockStart + m_BlockSize > kBufferSize)
    {
        FlushCurrent(m_BlockStart);
        PrepareNewBuffer();
    }
    return true;
}

void ConstantBuffersMetal::CopyPreviousBlockForNewDrawCall()
{
    if (m_BlockSize <= 0)
        return;
    // Taken before PrepareNewBuffer, which changes both m_Contents and m_BlockStart. A block of
    // 768 bytes at 1024 is copied to 1792 when that fits.
    const uint8_t* source = m_Contents != nullptr ? m_Contents + m_BlockStart : nullptr;
    const int32_t newStart = m_BlockStart + m_BlockSize;
    if (newStart + m_BlockSize > kBufferSize)
    {
        // The ring's next buffer is another slot, so the source stays alive.
        FlushCurrent(newStart);
        PrepareNewBuffer();
    }
    else
        m_BlockStart = newStart;
    if (source != nullptr && m_Contents != nullptr)
        std::memcpy(m_Contents + m_BlockStart, source, (size_t)m_BlockSize);
}

void ConstantBuffersMetal::BindBuffer(int shaderType, MTLRenderCommandEncoder* encoder) const
{
    if (encoder == nullptr)
        return;
    MTLBuffer* buffer = m_Buffers[m_CurrentIndex];
    if (shaderType == kShaderVertex)
        encoder->setVertexBuffer(buffer, (NSUInteger)(m_BlockStart + m_StageOffsets[kShaderVertex]), 0);
    else
        encoder->setFragmentBuffer(buffer, (NSUInteger)(m_BlockStart + m_StageOffsets[kShaderFragment]), 0);
}

void ConstantBuffersMetal::Sync()
{
    FlushCurrent(m_BlockStart + m_BlockSize);
}

void ConstantBuffersMetal::FlushCurrent(int end)
{
    MTLBuffer* buffer = m_Buffers[m_CurrentIndex];
    // The range starts at byte 0, so it covers every block placed in this buffer so far.
    if (buffer != nullptr && end > 0)
        buffer->didModifyRange(NSMakeRange(0, (NSUInteger)end));
}

uint8_t* ConstantBuffersMetal::GetStageData(int shaderType) const
{
    // A refused block has zeroed offsets but still a start inside the buffer, so without the flag
    // its values would land on bytes that are not its own.
    if (m_Contents == nullptr || m_BlockRefused || !IsStageType(shaderType))
        return nullptr;
    return m_Contents + m_BlockStart + m_StageOffsets[shaderType];
}

int ConstantBuffersMetal::GetStageOffset(int shaderType) const
{
    return IsStageType(shaderType) ? m_StageOffsets[shaderType] : 0;
}

namespace metal
{
int ConstantBytesOfType(int type, int count)
{
    switch (type)
    {
        case kShaderParamBool: return count;
        case kShaderParamHalf:
        case kShaderParamShort: return count * 2;
        default: return count * 4;
    }
}

void WriteToCB(uint8_t* destination, int type, int offset, const float* values, int count)
{
    // Nothing here checks the destination's size; the caller must have made sure that the values
    // fit.
    uint8_t* out = destination + offset;
    switch (type)
    {
        case kShaderParamFloat:
            std::memcpy(out, values, (size_t)count * 4);
            break;
        case kShaderParamBool:
            for (int i = 0; i < count; ++i)
                out[i] = ConstantBoolByte(values[i]);
            break;
        case kShaderParamHalf:
        {
            uint16_t halves[16];
            for (int i = 0; i < count && i < 16; ++i)
                halves[i] = FloatToHalf(values[i]);
            std::memcpy(out, halves, (size_t)(count < 16 ? count : 16) * 2);
            break;
        }
        case kShaderParamShort:
        {
            int16_t shorts[16];
            // Truncates first, then keeps the low 16 bits: 70000 becomes 4464, and -1.5 becomes
            // -1.
            for (int i = 0; i < count && i < 16; ++i)
                shorts[i] = (int16_t)(uint16_t)((uint32_t)TruncateConstantToInt32(values[i]) & 0xFFFFu);
            std::memcpy(out, shorts, (size_t)(count < 16 ? count : 16) * 2);
            break;
        }
        default:
        {
            int32_t ints[16];
            for (int i = 0; i < count && i < 16; ++i)
                ints[i] = TruncateConstantToInt32(values[i]);
            std::memcpy(out, ints, (size_t)(count < 16 ? count : 16) * 4);
            break;
        }
    }
}

void WriteMatrixToCB(uint8_t* destination, int type, int offset, const float* values)
{
    // Sixteen values exactly fill the temporary arrays that WriteToCB converts through.
    WriteToCB(destination, type, offset, values, 16);
}
} // namespace metal
