#pragma once

// A GLSL program of the legacy GL device: one source compiled as vertex and as
// fragment shader and linked with the ARB shader objects, its uniforms and
// attributes reflected into the engine's parameters and channels, and its
// uniform values sent only when they change.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GpuProgram.h"

class ChannelAssigns;
class Matrix4x4f;

/// The last values sent, 4 floats per uniform location (a matrix takes 16
/// from its location's entry); new entries hold quiet-NaN bits, so the first
/// value always goes out. Compared bit for bit.
class UniformCacheGL
{
public:
    void Resize(const GpuProgramParameters& parameters);
    /// False when the n floats at location equal values; else they are stored.
    bool Update(int location, const float* values, int count);
    size_t GetSize() const { return m_Values.size(); }

private:
    std::vector<uint32_t> m_Values;
};

class GlslGpuProgram : public GpuProgram
{
public:
    GlslGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& code, CreateGpuProgramOutput& output);
    ~GlslGpuProgram() override;

    void ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* buffer) override;

    uint32_t GetGLProgram() const { return m_Program; }
    UniformCacheGL* GetUniformCache() { return &m_Cache; }

private:
    bool Create(const char* code, size_t size);
    void FillParams(GpuProgramParameters& parameters, PropertyNamesSet* names);
    void FillChannels(ChannelAssigns& channels);

    uint32_t m_VertexShader = 0;
    uint32_t m_FragmentShader = 0;
    uint32_t m_Program = 0;
    UniformCacheGL m_Cache;
};

/// Sets a matrix uniform of the bound program, skipped when the cache holds it already.
void GLSetShaderMatrixConstant(int location, const Matrix4x4f& matrix, UniformCacheGL* cache);
