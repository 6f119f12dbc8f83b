#include "Runtime/GfxDevice/GpuProgram.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/GpuProgramsGLES.h"

namespace
{
GpuProgramFactoryForTests s_TestFactory;
}

void SetGpuProgramFactoryForTests(const GpuProgramFactoryForTests& factory)
{
    s_TestFactory = factory;
}

namespace
{
bool IsGLFamily(GfxDeviceRenderer renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

/// Whether the OpenGL core and ES device runs GLSL programs of the type at the caps' level.
bool GLProgramTypeRuns(int type)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const int level = gles.level;
    switch (type)
    {
        case 2: return level == 4 || gles.hasES31Compatibility;
        case 3: return (level >= 3 && level <= 4) || gles.hasES31Compatibility;
        case 4: return (level >= 2 && level <= 4) || gles.hasES3Compatibility;
        case 5: return (level >= 1 && level <= 4) || gles.hasES2Compatibility;
        case 6: return level >= 6 && level <= 13;
        case 7: return level >= 9 && level <= 13;
        case 8: return level >= 11 && level <= 13;
        default: return false;
    }
}
} // namespace

int CheckGpuProgramUsable(ShaderGpuProgramType type)
{
    if ((int)type == 0 || !IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
        return 0;
    if (s_TestFactory.isUsable != nullptr)
        return s_TestFactory.isUsable((int)type) ? 0 : 1;
    if (IsGLFamily(GetGfxDevice().GetRenderer()))
        return GLProgramTypeRuns((int)type) ? 0 : 1;
    return 1;
}

GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& code,
                             CreateGpuProgramOutput& output)
{
    if (s_TestFactory.create != nullptr)
        return s_TestFactory.create((int)type, code, output);
    GfxDevice* device = GetRealGfxDevicePtr();
    if (device != nullptr && IsGLFamily(device->GetRenderer()) && GLProgramTypeRuns((int)type))
        return ORVEL_NEW(GlslGpuProgramGLES, kMemGfxDevice)(type, code, output);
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
    m_BuiltinParams = other.m_BuiltinParams;
    m_AtomicCounterBuffers = other.m_AtomicCounterBuffers;
    m_ImageParams = other.m_ImageParams;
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
