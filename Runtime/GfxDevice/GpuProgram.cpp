#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"

bool GpuProgramParameters::PrepareValues(const ShaderPropertySheet*, const ShaderPropertySheet*,
                                         dynamic_array<uint8_t>& buffer, GfxPatchInfo* patches,
                                         uint64_t patchBase) const
{
    const uint64_t start = buffer.size();
    for (uint32_t i = 0; i < m_ValueSize; ++i)
        buffer.push_back((uint8_t)i);
    bool patchable = false;
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
    {
        for (const GfxPatch& patch : m_Patchable[kind])
        {
            patchable = true;
            if (patches == nullptr)
                continue;
            GfxPatch record = patch;
            record.patchOffset += patchBase + start;
            patches->patches[kind].push_back(record);
        }
    }
    return patchable;
}

void GpuProgramParameters::AddPatchableValue(ShaderPropertyKind kind, const GfxPatch& patch)
{
    m_Patchable[kind].push_back(patch);
}

int ShaderPropertySheet::AddProperty(ShaderPropertyKind kind, int32_t name, const void* value, size_t size)
{
    const int offset = (int)m_Values.size();
    m_Values.resize_uninitialized(m_Values.size() + size);
    std::memcpy(m_Values.data() + offset, value, size);
    const int at = m_KindBegin[kind + 1];
    m_Names.insert(m_Names.begin() + at, name);
    m_Offsets.insert(m_Offsets.begin() + at, offset);
    for (int later = kind + 1; later <= kShaderPropKindCount; ++later)
        ++m_KindBegin[later];
    return offset;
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
