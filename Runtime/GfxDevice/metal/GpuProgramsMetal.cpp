/*
 * Compiles Metal shader source into programs and writes their values into the device's constant
 * block. A program gets its MTLFunction through LoadBinary, whichever creation call was used. At
 * draw time SetShadersThreadable records each stage's program and parameters, reserves constant
 * space for all stages, and then has each program walk its value buffer. That buffer holds the
 * loose run, one run per constant buffer and then the texture part, so the position one step
 * returns is where the next one starts. SetShaderPropertiesCopied reuses the recorded programs and
 * therefore has to come after SetShadersThreadable.
 */
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/DebugUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/PipelinesMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"

namespace
{
const char kMetalEntryName[] = "xlatMtlMain";
const uint32_t kValueRunEnd = 0xFFFFFFFFu;

// The copy through memcpy works for a position that is not aligned to 4 bytes, where reading
// through a cast pointer would be undefined.
uint32_t ReadValueWord(const uint8_t* at)
{
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// The skipping and the writing walk both take their step from here, so this size must agree with
// whatever fills the buffer. A float4 with arraySize 1 takes 16 bytes, a matrix 64.
size_t ValueRecordBytes(const GpuProgramParameters::ValueParameter& param)
{
    return param.isMatrix || param.arraySize > 1 ? 64 : 16;
}

// Steps over one run of value records (index, 16 or 64 bytes) ended by -1.
// Null when an index names no parameter of the list.
const uint8_t* SkipMetalValueRun(const uint8_t* at, const std::vector<GpuProgramParameters::ValueParameter>& list)
{
    for (;;)
    {
        const uint32_t index = ReadValueWord(at);
        at += 4;
        // The end marker has to be tested before the range check: as an unsigned number it is
        // larger than any real index and would otherwise be taken for an unknown parameter. A run
        // with one vector is 4 + 16 + 4 = 24 bytes long.
        if (index == kValueRunEnd)
            return at;
        if (index >= list.size())
            return nullptr;
        at += ValueRecordBytes(list[index]);
    }
}
} // namespace

// ------------------------------------------------------------------ programs

GpuProgramMetal::GpuProgramMetal() : m_HasName(false), m_Function(nullptr), m_ShaderType(kShaderVertex)
{
    m_SecondKind = 2;
}

GpuProgramMetal::~GpuProgramMetal()
{
    MTLReleaseAndNil(m_Function);
}

// A null name and an empty one both store "", and only m_HasName tells them apart. The pipeline
// cache labels a pipeline only when it is set.
void GpuProgramMetal::SetName(const char* name)
{
    m_Name = name != nullptr ? name : "";
    m_HasName = name != nullptr;
}

void GpuProgramMetal::CreateFromLumoraSource(int programType, const char* source, size_t length)
{
    m_ShaderType = programType == kMetalVertexProgramType ? kShaderVertex : kShaderFragment;
    m_Stage = m_ShaderType;
    // The pool must be open before the library is made, because the library and a possible error
    // are autoreleased into it. The function taken from the library carries its own count and
    // outlives the pool.
    MTLAutoreleasePool pool;
    MTLLibrary* library = metal::CreateMTLLibraryFromSource(source, length);
    if (library == nullptr || !LoadBinary(library, kMetalEntryName))
        SetNotSupported(true);
}

bool GpuProgramMetal::CreateFromSource(int shaderType, const char* source, size_t length, const char* entryName)
{
    m_ShaderType = shaderType;
    // m_Stage is reduced to vertex or fragment here, while m_ShaderType keeps the type as given
    // and later selects the stage's constant data.
    m_Stage = shaderType == kShaderVertex ? kShaderVertex : kShaderFragment;
    return CompileSource(source, length, entryName);
}

// Failure is only returned; unlike CreateFromLumoraSource, this does not mark the program
// unsupported.
bool GpuProgramMetal::CompileSource(const char* source, size_t length, const char* entryName)
{
    MTLAutoreleasePool pool;
    MTLLibrary* library = metal::CreateMTLLibraryFromSource(source, length);
    return library != nullptr && LoadBinary(library, entryName);
}

bool GpuProgramMetal::LoadFromLibrary(int shaderType, MTLLibrary* library, const char* entryName)
{
    m_ShaderType = shaderType;
    m_Stage = shaderType == kShaderVertex ? kShaderVertex : kShaderFragment;
    return LoadBinary(library, entryName);
}

bool GpuProgramMetal::LoadBinary(MTLLibrary* library, const char* entryName)
{
    MTLFunction* function = library != nullptr ? library->newFunctionWithName(entryName) : nullptr;
    // The former function is dropped even when the lookup failed, so a program never goes on using
    // an entry point from an earlier load.
    MTLReleaseAndNil(m_Function);
    m_Function = function; // already counted once
    if (function == nullptr)
        printf_console("Metal: Failed to get shader entry point '%s'\n", entryName != nullptr ? entryName : "");
    return function != nullptr;
}

void GpuProgramMetal::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer)
{
    if (buffer == nullptr)
        return;
    // A null position means the value part could not be followed. The start of the texture part is
    // then unknown, so no textures are set.
    const uint8_t* textures = ApplyValueParams(params, buffer);
    if (textures != nullptr && HasMetalGfxDevice())
        SetTextureParametersOnGfxDevice(textures, GetMetalGfxDevice(), (ShaderType)m_ShaderType, params);
}

const uint8_t* GpuProgramMetal::ApplyValueParams(const GpuProgramParameters& params, const uint8_t* buffer)
{
    // The loose run is empty for Metal programs (a lone -1), but is walked as
    // what it is so that the constant-buffer run is found in any case.
    const uint8_t* at = SkipMetalValueRun(buffer, params.GetValueParams());
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
    if (at == nullptr || buffers.empty())
        return at;

    const GpuProgramParameters::ConstantBuffer& cb = buffers[0];
    // Without a device the destination is null, yet the loop still steps over each record to find
    // where the value part ends.
    uint8_t* destination = HasMetalGfxDevice() ? GetMetalGfxDevice().GetConstantBuffers().GetStageData(m_ShaderType) : nullptr;
    for (;;)
    {
        const uint32_t index = ReadValueWord(at);
        at += 4;
        if (index == kValueRunEnd)
            break;
        if (index >= cb.valueParams.size())
            return nullptr;
        const GpuProgramParameters::ValueParameter& param = cb.valueParams[index];
        const size_t recordBytes = ValueRecordBytes(param);
        float values[16];
        std::memcpy(values, at, recordBytes);
        // The position moves on before any check can skip the parameter; otherwise a skipped value
        // would shift all records after it.
        at += recordBytes;

        const bool vector = param.rowCount == 1;
        // Only recordBytes of the local array were filled, so the count is capped to that: a
        // 16-byte record yields at most 4 values, a 64-byte one at most 16.
        int count = vector ? param.colCount : 16;
        if (count > (int)(recordBytes / 4))
            count = (int)(recordBytes / 4);
        // The sum below is made in 64 bits so that a large index cannot overflow. With a buffer
        // size of 64 and 16 bytes to write, index 48 ends exactly at 64 and is written, while 52
        // would end at 68 and is skipped.
        const int bytes = metal::ConstantBytesOfType(param.type, count);
        // A parameter outside its constant buffer's reserved part is not written.
        if (destination == nullptr || param.index < 0 || (int64_t)param.index + bytes > (int64_t)cb.size)
            continue;
        if (vector)
            metal::WriteToCB(destination, param.type, param.index, values, count);
        else
            metal::WriteMatrixToCB(destination, param.type, param.index, values);
    }
    // Space is reserved for the first constant buffer only, so the runs of the others are stepped
    // over without being written.
    for (size_t i = 1; i < buffers.size() && at != nullptr; ++i)
        at = SkipMetalValueRun(at, buffers[i].valueParams);
    return at;
}

// The program is returned even if compilation failed, in which case it is marked unsupported.
// DestroyGpuProgram frees it under the same memory label.
GpuProgram* CreateMetalShaderLumora(int programType, const dynamic_array<uint8_t>& code)
{
    GpuProgramMetal* program = ORVEL_NEW(GpuProgramMetal, kMemGfxDevice)();
    program->CreateFromLumoraSource(programType, reinterpret_cast<const char*>(code.data()), code.size());
    return program;
}

namespace metal
{
MTLLibrary* CreateMTLLibraryFromSource(const char* source, size_t length)
{
    // The source comes with a length and need not end in a zero, but the Metal call takes a C
    // string, hence the copy.
    const std::string text = source != nullptr ? std::string(source, length) : std::string();
    if (g_Device == nullptr)
        return nullptr;
    NSError* error = nullptr;
    MTLLibrary* library = g_Device->newLibraryWithSource(text.c_str(), &error);
    if (error != nullptr)
    {
        printf_console("%s\n%s\n\n",
                       error->localizedDescription.empty() ? "<unknown>" : error->localizedDescription.c_str(),
                       error->localizedFailureReason.c_str());
        DebugTextLineByLine(text.c_str());
        // The error is autoreleased: the pool the caller drains owns it.
    }
    if (library != nullptr)
        library->autorelease();
    return library;
}
} // namespace metal

// ------------------------------------------------------- the device's operations

void GfxDeviceMetal::SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                                          const uint8_t* const* paramsBuffer)
{
    metal::PrepareRenderTargetIfNeeded();
    // All stages reserve their space between the begin and end calls, before the last loop writes
    // the first value.
    m_ConstantBuffers.BeginAllocConstants();
    int blockBytes = 0;
    for (int type = kShaderVertex; type < kShaderTypeCount; ++type)
    {
        m_CurrentPrograms[type] = programs != nullptr ? programs[type] : nullptr;
        m_CurrentParams[type] = params != nullptr ? params[type] : nullptr;
        if (m_CurrentPrograms[type] != nullptr && m_CurrentParams[type] != nullptr &&
            !m_CurrentParams[type]->GetConstantBuffers().empty())
        {
            const int size = m_CurrentParams[type]->GetConstantBuffers()[0].size;
            m_ConstantBuffers.AllocConstantSpace(type, size);
            blockBytes = m_ConstantBuffers.GetBlockSize();
        }
    }
    if (!m_ConstantBuffers.EndAllocConstants())
    {
        // Reported once for each program the block holds.
        bool report = false;
        // The flag sits on the program, so a draw repeated with the same programs logs once. A new
        // fragment program beside an already reported vertex program logs again, since one
        // unreported program is enough.
        for (int type = kShaderVertex; type < kShaderTypeCount; ++type)
            if (GpuProgramMetal* program = dynamic_cast<GpuProgramMetal*>(m_CurrentPrograms[type]))
            {
                report = report || !program->m_ReportedOversizedBlock;
                program->m_ReportedOversizedBlock = true;
            }
        if (report)
        {
            char message[128];
            std::snprintf(message, sizeof(message), "Metal: constant block of %d bytes does not fit a constant buffer",
                          blockBytes);
            DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
        }
    }
    for (int type = kShaderVertex; type < kShaderTypeCount; ++type)
        if (m_CurrentPrograms[type] != nullptr && m_CurrentParams[type] != nullptr && paramsBuffer != nullptr)
            m_CurrentPrograms[type]->ApplyGpuProgram(*m_CurrentParams[type], paramsBuffer[type]);
}

// Nothing is reserved here: the overriding values go into the space the current programs already
// hold, through the same walk as their first values.
void GfxDeviceMetal::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    for (int type = kShaderVertex; type < kShaderTypeCount; ++type)
    {
        if (m_CurrentPrograms[type] == nullptr || m_CurrentParams[type] == nullptr)
            continue;
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        m_CurrentParams[type]->PrepareOverridingValues(properties, buffer);
        m_CurrentPrograms[type]->ApplyGpuProgram(*m_CurrentParams[type], buffer.data());
    }
}

bool GfxDeviceMetal::IsShaderActive(ShaderType type) const
{
    return type >= 0 && type < kShaderTypeCount && m_CurrentPrograms[type] != nullptr;
}

void GfxDeviceMetal::DestroySubProgram(Lumora::SubProgram* subProgram)
{
    delete subProgram;
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // The current slots are emptied first so that later calls such as SetShaderPropertiesCopied
    // cannot reach the deleted program.
    for (int type = 0; type < kShaderTypeCount; ++type)
        if (m_CurrentPrograms[type] == program)
        {
            m_CurrentPrograms[type] = nullptr;
            m_CurrentParams[type] = nullptr;
        }
    // The cached pipelines are keyed by the program's address, which a later program may get.
    if (GpuProgramMetal* metalProgram = dynamic_cast<GpuProgramMetal*>(program))
        if (m_Pipelines.ForgetProgram(metalProgram))
            m_LastPipelineState = nullptr;
    // Deletion comes last, since the cast and the pipeline lookup above still need the live
    // object.
    ORVEL_DELETE(program, kMemGfxDevice);
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (GpuProgramMetal* metalProgram = dynamic_cast<GpuProgramMetal*>(program))
        metalProgram->SetName(name);
}
