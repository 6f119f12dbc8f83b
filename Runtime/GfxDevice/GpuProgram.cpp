#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"

bool GpuProgramParameters::PrepareValues(const ShaderPropertySheet*, const ShaderPropertySheet*,
                                         dynamic_array<uint8_t>& buffer) const
{
    for (uint32_t i = 0; i < m_ValueSize; ++i)
        buffer.push_back((uint8_t)i);
    return false;
}

void ShaderPropertySheet::SerializeTo(uint8_t* destination) const
{
    const uint32_t count = (uint32_t)m_Values.size();
    std::memcpy(destination, &count, 4);
    if (count != 0)
        std::memcpy(destination + 4, m_Values.data(), count);
}

bool ShaderPropertySheet::DeserializeFrom(const uint8_t* source, size_t size)
{
    uint32_t count;
    if (size < 4)
        return false;
    std::memcpy(&count, source, 4);
    if (count != size - 4)
        return false;
    m_Values.resize_uninitialized(count);
    if (count != 0)
        std::memcpy(m_Values.data(), source + 4, count);
    return true;
}

namespace GraphicsHelper
{
uint8_t* PrepareShaderParameterBuffer(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                      const ShaderPropertySheet* localProperties,
                                      const ShaderPropertySheet* globalProperties, const uint8_t** outBuffers)
{
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    size_t offsets[kShaderTypeCount];
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        offsets[stage] = (size_t)-1;
        if (programs[stage] == nullptr || params[stage] == nullptr)
            continue;
        offsets[stage] = packed.size();
        params[stage]->PrepareValues(localProperties, globalProperties, packed);
    }
    uint8_t* buffer = nullptr;
    if (!packed.empty())
    {
        buffer = (uint8_t*)ORVEL_MALLOC(kMemGfxDevice, packed.size());
        std::memcpy(buffer, packed.data(), packed.size());
    }
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        outBuffers[stage] = offsets[stage] == (size_t)-1 || buffer == nullptr ? nullptr : buffer + offsets[stage];
    return buffer;
}
}
