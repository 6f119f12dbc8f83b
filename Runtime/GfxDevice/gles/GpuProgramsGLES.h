#pragma once

// GLSL programs of the GL core device: one text per compiled sub-program with
// each stage in its own "#ifdef <STAGE>" block, compiled, linked, reflected and
// applied with a cache that skips unchanged uniforms.

#include <cstdint>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class ChannelAssigns;

/// The four 32-bit words last uploaded per uniform location (all ones at first).
struct UniformCacheGLES
{
    UniformCacheGLES() : records(nullptr), count(0) {}
    void Create(const GpuProgramParameters& params);
    void Destroy();
    uint32_t* records;
    uint32_t count;
};

void CachedUniform1(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values);
void CachedUniform2(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values);
void CachedUniform3(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values);
void CachedUniform4(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values);

class GlslGpuProgramGLES : public GpuProgram
{
public:
    enum { kProgramKind = 6 };

    GlslGpuProgramGLES(ShaderGpuProgramType type, const dynamic_array<uint8_t>& code, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    bool Create(ShaderGpuProgramType type, const dynamic_array<uint8_t>& code, ChannelAssigns& channels);
    bool CompileProgram(const OrvelStr& vertex, const OrvelStr& fragment, const OrvelStr& geometry, const OrvelStr& hull,
                        const OrvelStr& domain, ChannelAssigns& channels);
    void FillParams(uint32_t program, GpuProgramParameters& params, PropertyNamesSet* names);
    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) override;
    void ApplyGpuProgramGLES(const GpuProgramParameters& params, const uint8_t* buffer);

    uint32_t GetProgram() const { return m_Program; }
    bool HasStage(ShaderType stage) const { return m_StagePresent[stage]; }
    uint32_t GetShader(ShaderType stage) const { return m_Shaders[stage]; }
    GfxPrimitiveType GetGeometryInputPrimitive() const { return (GfxPrimitiveType)m_GeometryInput; }
    int GetPatchVertices() const { return m_PatchVertices; }
    UniformCacheGLES& GetUniformCache() { return m_UniformCache; }
    bool HasTessellation() const { return m_StagePresent[kShaderHull] || m_StagePresent[kShaderDomain]; }

private:
    UniformCacheGLES m_UniformCache;
    uint32_t m_Shaders[kShaderTypeCount];
    bool m_StagePresent[kShaderTypeCount];
    uint32_t m_Program;
    int32_t m_GeometryInput;
    int32_t m_PatchVertices;
};

namespace gles
{
/// The five stage texts of a program's code, in the order vertex, fragment, geometry, hull, domain.
struct ProgramStageTexts
{
    OrvelStr vertex, fragment, geometry, hull, domain;
};
/// Cuts the code into its stage blocks; the text outside them is shared by all stages.
ProgramStageTexts SplitProgramStages(const char* code, size_t length);
}

/// The engine property name a GLSL uniform stands for, or null when it keeps its own.
const char* GetGLSLPropertyNameRemapGLES(const char* name);
/// The reflection of a linked program into a parameter layout.
void FillParamsBaseGLES(uint32_t program, GpuProgramParameters& params, PropertyNamesSet* names);
