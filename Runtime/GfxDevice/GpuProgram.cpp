#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
GpuProgramFactoryForTests s_TestFactory;
}

void SetGpuProgramFactoryForTests(const GpuProgramFactoryForTests& factory)
{
    s_TestFactory = factory;
}

int CheckGpuProgramUsable(ShaderGpuProgramType type)
{
    if ((int)type == 0 || !IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
        return 0;
    if (s_TestFactory.isUsable != nullptr)
        return s_TestFactory.isUsable((int)type) ? 0 : 1;
    return 1;
}

GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& code,
                             CreateGpuProgramOutput& output)
{
    if (s_TestFactory.create != nullptr)
        return s_TestFactory.create((int)type, code, output);
    return nullptr;
}

GpuProgramParameters& CreateGpuProgramOutput::CreateParams()
{
    if (params == nullptr)
        params = ORVEL_NEW(GpuProgramParameters, kMemShader)();
    return *params;
}

ChannelAssigns& CreateGpuProgramOutput::CreateChannelAssigns()
{
    if (channels == nullptr)
        channels = ORVEL_NEW(ChannelAssigns, kMemShader)();
    return *channels;
}

CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    ORVEL_DELETE(params, kMemShader);
    ORVEL_DELETE(channels, kMemShader);
}

GpuProgramParameters& GpuProgramParameters::operator=(const GpuProgramParameters& other)
{
    if (this == &other)
        return *this;
    m_Ready = other.m_Ready;
    m_ValueSize = other.m_ValueSize;
    m_ValueParams = other.m_ValueParams;
    m_TextureParams = other.m_TextureParams;
    m_BufferParams = other.m_BufferParams;
    m_ConstantBuffers = other.m_ConstantBuffers;
    m_BuiltinMatrices = other.m_BuiltinMatrices;
    return *this;
}

bool GpuProgramParameters::PrepareValues(const ShaderPropertySheet*, const ShaderPropertySheet*,
                                         dynamic_array<uint8_t>& buffer) const
{
    for (uint32_t i = 0; i < m_ValueSize; ++i)
        buffer.push_back((uint8_t)i);
    return false;
}

namespace Lumora
{
SubProgram::SubProgram(GpuProgram* program, GpuProgramParameters* params)
    : m_Params(params), m_OwnsParams(false), m_GpuProgram(program), m_ProgramType(0), m_PropertyNames(nullptr)
{
}

SubProgram::~SubProgram()
{
    if (m_OwnsParams)
    {
        DestroyGpuProgram();
        ORVEL_DELETE(m_Params, kMemShader);
    }
}

void SubProgram::DestroyGpuProgram()
{
    if (m_GpuProgram != nullptr && IsGfxDevice())
        GetUncheckedGfxDevice().DestroyGpuProgram(m_GpuProgram);
    m_GpuProgram = nullptr;
}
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
