#pragma once

// The Metal device's constant data: a ring of four large managed buffers into
// which each draw's shader values go as one block, aligned to 256 bytes, with
// one part per shader stage. A frame starts in the next buffer of the ring; a
// block that does not fit moves on to the next buffer, which is reused only
// once the GPU finished the frame that last took it, and replaced otherwise.

#include <cstdint>

#include "Platform/Metal/Metal.h"

class ConstantBuffersMetal
{
public:
    enum
    {
        kBufferSize = 524288,
        kBlockAlignment = 256,
        kRingLength = 4,
        kStageCount = 6,
    };

    ConstantBuffersMetal();
    ~ConstantBuffersMetal();
    ConstantBuffersMetal(const ConstantBuffersMetal&) = delete;
    ConstantBuffersMetal& operator=(const ConstantBuffersMetal&) = delete;

    /// Releases the ring and zeroes every position.
    void Clear();
    /// Moves to the next ring buffer and starts with an empty block.
    void NewFrame();
    /// Takes the next ring buffer (a new one when the GPU may still read it).
    void PrepareNewBuffer();

    /// Starts the next block right after the current one.
    void BeginAllocConstants();
    /// Reserves the stage's part of the block.
    void AllocConstantSpace(int shaderType, int bytes);
    /// Places the block, moving to the next ring buffer when it does not fit.
    /// A block larger than a whole buffer is refused: it gets no bytes, and
    /// false comes back.
    bool EndAllocConstants();
    /// Copies the current block forward, so that the next draw starts from
    /// this draw's values.
    void CopyPreviousBlockForNewDrawCall();
    /// Binds the stage's part of the block at buffer index 0.
    void BindBuffer(int shaderType, MTLRenderCommandEncoder* encoder) const;
    /// Flushes what was written to the current buffer.
    void Sync();

    /// Where the stage's part of the current block lies in CPU memory (null
    /// without a buffer or for a refused block).
    uint8_t* GetStageData(int shaderType) const;
    /// Whether the current block was refused (its draws draw nothing).
    bool IsBlockRefused() const { return m_BlockRefused; }

    int GetBlockStart() const { return m_BlockStart; }
    int GetBlockSize() const { return m_BlockSize; }
    int GetStageOffset(int shaderType) const;
    int GetCurrentIndex() const { return m_CurrentIndex; }
    MTLBuffer* GetCurrentBuffer() const { return m_Buffers[m_CurrentIndex]; }
    MTLBuffer* GetBuffer(int index) const { return m_Buffers[index]; }
    int32_t GetStamp(int index) const { return m_Stamps[index]; }

private:
    void FlushCurrent(int end);

    int32_t m_BlockStart;
    int32_t m_StageOffsets[kStageCount];
    int32_t m_BlockSize;
    MTLBuffer* m_Buffers[kRingLength]; // strong
    uint8_t* m_Contents;
    int32_t m_CurrentIndex;
    int32_t m_Stamps[kRingLength];
    bool m_BlockRefused;
};

namespace metal
{
/// Writes count values of a shader parameter type at destination + offset:
/// float as is; int (and any type above short) as truncated 32-bit integers;
/// bool as one byte each, 1 for any non-zero value (NaN included); half
/// through the engine's converter; short as the low 16 bits of the truncated value.
void WriteToCB(uint8_t* destination, int type, int offset, const float* values, int count);
/// Writes a 4 x 4 matrix of a parameter type whole (float 64 bytes, bool 16,
/// half and short 32, int and others 64).
void WriteMatrixToCB(uint8_t* destination, int type, int offset, const float* values);
/// The bytes WriteToCB writes for count values of the type.
int ConstantBytesOfType(int type, int count);
} // namespace metal
