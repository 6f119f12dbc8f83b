#include "Runtime/Core/Utilities/ScratchBuffer.h"

#include <cstdlib>

ScratchBuffer::ScratchBuffer(size_t size)
    : m_Data(m_Local)
    , m_Size(size)
{
    if (size >= kScratchStackLimit)
        m_Data = static_cast<char*>(std::aligned_alloc(16, (size + 15) & ~(size_t)15));
}

ScratchBuffer::~ScratchBuffer()
{
    if (m_Data != m_Local)
        std::free(m_Data);
}
