#pragma once

// Metal GPU programs: Metal Shading Language source from a shader's compiled
// program blob, compiled into a library at load time, with the entry function
// taken from it. The values of a program live in its stage's part of the
// device's constant block (ConstantBuffersMetal).

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgram.h"

/// The program types of Metal programs in a compiled program blob.
enum { kMetalVertexProgramType = 23, kMetalFragmentProgramType = 24 };

class GpuProgramMetal : public GpuProgram
{
public:
    GpuProgramMetal();
    ~GpuProgramMetal() override;

    /// Program type 23 makes a vertex program, any other a fragment program;
    /// the entry function is "xlatMtlMain". Failure marks the program unsupported.
    void CreateFromLumoraSource(int programType, const char* source, size_t length);
    /// Compiles and loads the named entry point for a shader type; whether it worked.
    bool CreateFromSource(int shaderType, const char* source, size_t length, const char* entryName);
    /// Compiles and loads the named entry point without touching the types.
    bool CompileSource(const char* source, size_t length, const char* entryName);
    /// Loads the named entry point of an existing library for a shader type.
    bool LoadFromLibrary(int shaderType, MTLLibrary* library, const char* entryName);
    /// Takes the named function of the library; whether it has one.
    bool LoadBinary(MTLLibrary* library, const char* entryName);

    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) override;
    /// Writes the constant-buffer values of the buffer into this program's part
    /// of the current constant block; returns the position after the value part.
    const uint8_t* ApplyValueParams(const GpuProgramParameters& params, const uint8_t* buffer);

    MTLFunction* GetFunction() const { return m_Function; }
    int GetShaderType() const { return m_ShaderType; }
    const std::string& GetName() const { return m_Name; }
    bool HasName() const { return m_HasName; }
    void SetName(const char* name);

    /// Whether this program's oversized constant block was already reported.
    bool m_ReportedOversizedBlock = false;

private:
    std::string m_Name;
    bool m_HasName;
    MTLFunction* m_Function; // strong
    int m_ShaderType;
};

/// The program factory's Metal programs (types 23 and 24).
GpuProgram* CreateMetalShaderLumora(int programType, const dynamic_array<uint8_t>& code);

namespace metal
{
/// Compiles ASCII source into a library (autoreleased; nil on failure). An
/// error object, also one that came with a library (warnings), is printed with
/// the whole source.
MTLLibrary* CreateMTLLibraryFromSource(const char* source, size_t length);
} // namespace metal
