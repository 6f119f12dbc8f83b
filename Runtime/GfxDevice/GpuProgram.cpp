#include "Runtime/GfxDevice/GpuProgram.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/FastPropertyName.h"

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

// Parameter layouts

void PropertyNamesSet::Insert(int32_t code)
{
    std::vector<int32_t>::iterator it = std::lower_bound(names.begin(), names.end(), code);
    if (it == names.end() || *it != code)
        names.insert(it, code);
}

void GpuProgramParameters::NoteName(int32_t code, PropertyNamesSet* names)
{
    m_Status = 1;
    m_Ready = false;
    if (names != nullptr && (code == -1 || (uint32_t)code < Lumora::FastPropertyName::kBuiltinVectorMask))
        names->Insert(code);
}

void GpuProgramParameters::AddVectorParam(int index, ShaderParamType type, int dimension, const char* name, int cbIndex, PropertyNamesSet* names)
{
    const int32_t code = Lumora::FastPropertyName(name).index;
    const ValueParameter value = {code, index, 1, type, 1, (uint8_t)dimension, false};
    (cbIndex < 0 ? m_ValueParams : m_ConstantBuffers[cbIndex].values).push_back(value);
    NoteName(code, names);
}

void GpuProgramParameters::AddMatrixParam(int index, ShaderParamType type, const char* name, int rows, int cols, int cbIndex,
                                          PropertyNamesSet* names)
{
    const int cbKey = cbIndex < 0 ? 0 : (int)(((uint32_t)m_ConstantBuffers[cbIndex].size << 16) | ((uint32_t)m_ConstantBuffers[cbIndex].name & 0xFFFFu));
    m_Status = 1;
    m_Ready = false;
    if (m_BuiltinParams.CheckMatrixParam(name, index, rows, cols, cbKey))
        return;
    const int32_t code = Lumora::FastPropertyName(name).index;
    const ValueParameter value = {code, index, 1, type, (uint8_t)rows, (uint8_t)cols, true};
    (cbIndex < 0 ? m_ValueParams : m_ConstantBuffers[cbIndex].values).push_back(value);
    NoteName(code, names);
}

void GpuProgramParameters::AddTextureParam(int index, int samplerIndex, const char* name, TextureDimension dimension, PropertyNamesSet* names)
{
    const int32_t code = Lumora::FastPropertyName(name).index;
    m_TextureParams.push_back(TextureParameter{code, index, samplerIndex, dimension});
    NoteName(code, names);
}

void GpuProgramParameters::AddBufferParam(int index, const char* name, PropertyNamesSet* names, int counterBinding, int counterOffset)
{
    const int32_t code = Lumora::FastPropertyName(name).index;
    const BufferParameter record = {code, index, counterBinding, counterOffset};
    const GfxDevice* device = GetRealGfxDevicePtr();
    const int renderer = device != nullptr ? (int)device->GetRenderer() : -1;
    if ((renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore) && index >= 0)
    {
        const BufferParameter placeholder = {-1, 0, -1, -1};
        while ((int)m_BufferParams.size() <= index)
            m_BufferParams.push_back(placeholder);
        m_BufferParams[index] = record;
    }
    else
        m_BufferParams.push_back(record);
    NoteName(code, names);
}

void GpuProgramParameters::MakeReady()
{
    if (m_Status == 1)
    {
        m_NameTable.clear_dealloc();
        auto byName = [](const ValueParameter& a, const ValueParameter& b) { return a.name < b.name; };
        auto addList = [this, &byName](ValueParameterArray& list, int cbIndex) {
            std::stable_sort(list.begin(), list.end(), byName);
            for (size_t i = 0; i < list.size(); ++i)
                m_NameTable.push_back(NameToValueIndex{list[i].name, (int16_t)cbIndex, (uint16_t)i});
        };
        addList(m_ValueParams, -1);
        for (size_t cb = 0; cb < m_ConstantBuffers.size(); ++cb)
            addList(m_ConstantBuffers[cb].values, (int)cb);
        std::stable_sort(m_NameTable.begin(), m_NameTable.end(), [](const NameToValueIndex& a, const NameToValueIndex& b) { return a.name < b.name; });
        m_Status = 2;
    }
    m_Ready = true;
}

const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(int32_t name, int* cbIndex) const
{
    for (const NameToValueIndex& entry : m_NameTable)
    {
        if (entry.name != name)
            continue;
        if (cbIndex != nullptr)
            *cbIndex = entry.cbIndex;
        return entry.cbIndex < 0 ? &m_ValueParams[entry.index] : &m_ConstantBuffers[entry.cbIndex].values[entry.index];
    }
    return nullptr;
}

CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    delete params;
    delete channelAssigns;
}

GpuProgramParameters& CreateGpuProgramOutput::CreateParams()
{
    params = new GpuProgramParameters();
    return *params;
}

ChannelAssigns& CreateGpuProgramOutput::CreateChannelAssigns()
{
    channelAssigns = new ChannelAssigns();
    return *channelAssigns;
}

bool IsShaderParameterArray(const char* name, size_t length, int arraySize, bool* endsWithZeroIndex)
{
    const bool zero = length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    if (endsWithZeroIndex != nullptr)
        *endsWithZeroIndex = zero;
    return arraySize > 1 || zero;
}

const uint8_t* SetTextureParametersOnGfxDevice(const uint8_t* buffer, GfxDevice& device, ShaderType shaderType, const GpuProgramParameters&)
{
    uint32_t count;
    std::memcpy(&count, buffer, 4);
    if (count == 0)
        return buffer + 4;
    device.SetTextures(shaderType, (int)count, reinterpret_cast<const GfxTextureParam*>(buffer + 4));
    return buffer + 4 + 12 * (size_t)count;
}

namespace glsl
{
OrvelStr ExtractDefineBlock(const char* define, const OrvelStr& source, OrvelStr* rest)
{
    const OrvelStr open = OrvelStr("#ifdef ") + define;
    static const char kClose[] = "#endif";
    const size_t closeLength = sizeof(kClose) - 1;
    OrvelStr result;
    if (rest != nullptr)
        rest->clear();
    size_t search = 0;
    size_t restFrom = 0;
    bool found = false;
    while (true)
    {
        const size_t start = source.find(open, search);
        if (start == OrvelStr::npos)
            break;
        const size_t bodyStart = start + open.size();
        const char after = bodyStart < source.size() ? source[bodyStart] : '\0';
        if (!(after == '\t' || after == '\n' || after == '\v' || after == '\f' || after == '\r' || after == ' '))
        {
            search = bodyStart;
            continue;
        }
        size_t position = bodyStart;
        int depth = 1;
        size_t end = OrvelStr::npos;
        while (depth > 0)
        {
            const size_t nextIf = source.find("#if", position);
            const size_t nextEnd = source.find(kClose, position);
            if (nextEnd == OrvelStr::npos)
                break;
            if (nextIf != OrvelStr::npos && nextIf < nextEnd)
            {
                ++depth;
                position = nextIf + 3;
                continue;
            }
            --depth;
            position = nextEnd + closeLength;
            if (depth == 0)
                end = nextEnd;
        }
        if (end == OrvelStr::npos)
            break;
        result.append(source, bodyStart, end - bodyStart);
        if (rest != nullptr)
            rest->append(source, restFrom, start - restFrom);
        restFrom = std::min(end + closeLength + 1, source.size());
        found = true;
        search = end + closeLength;
    }
    if (rest != nullptr)
    {
        if (result.empty())
            *rest = source;
        else
            rest->append(source, restFrom, OrvelStr::npos);
    }
    return result;
}
} // namespace glsl
