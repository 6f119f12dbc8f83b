#pragma once

// Metal programs and parameter tables for the Metal device tests: sources the
// stand-in compiles, a constant buffer of chosen parameters, and value buffers
// laid out as the engine's parameter preparation lays them out.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"

namespace metaltest
{
const char kVertexSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "// orvel-metal-standin: transform position=0 clip=0\n"
    "vertex float4 xlatMtlMain(const device float4* v [[buffer(1)]]) { return v[0]; }\n";
const char kFragmentSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "// orvel-metal-standin: constant color=0\n"
    "fragment float4 xlatMtlMain(constant float4& c [[buffer(0)]]) { return c; }\n";

inline GpuProgramMetal* NewProgram(int programType, const std::string& source)
{
    GpuProgramMetal* program = ORVEL_NEW(GpuProgramMetal, kMemGfxDevice)();
    program->CreateFromLumoraSource(programType, source.data(), source.size());
    return program;
}

struct Param
{
    const char* name;
    int offset;
    int type;
    int rows; // 1: a vector of `cols` components
    int cols;
};

/// Parameters whose values all lie in one constant buffer of the given size.
inline void FillConstantBuffer(GpuProgramParameters& params, int size, const std::vector<Param>& list)
{
    params.GetConstantBuffers().resize(1);
    params.GetConstantBuffers()[0].size = size;
    for (const Param& p : list)
    {
        if (p.rows == 1)
            params.AddVectorParam(p.offset, p.type, p.cols, p.name, 0, nullptr);
        else
            params.AddMatrixParam(p.offset, p.type, p.name, p.rows, p.cols, 0, nullptr);
    }
    params.MakeReady();
}

/// A value buffer: the empty loose run, the constant buffer's run with the given
/// values of the parameters at the given byte offsets, no textures.
inline std::vector<uint8_t> ValueBuffer(const GpuProgramParameters& params,
                                        const std::vector<std::pair<int, std::vector<float>>>& values)
{
    std::vector<uint8_t> out;
    auto word = [&out](uint32_t w) {
        const size_t at = out.size();
        out.resize(at + 4);
        std::memcpy(out.data() + at, &w, 4);
    };
    word(0xFFFFFFFFu);
    const std::vector<GpuProgramParameters::ValueParameter>& list = params.GetConstantBuffers()[0].valueParams;
    for (const auto& value : values)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i].index != value.first)
                continue;
            word((uint32_t)i);
            const size_t bytes = list[i].isMatrix || list[i].arraySize > 1 ? 64 : 16;
            std::vector<float> data = value.second;
            data.resize(bytes / 4, 0.0f);
            const size_t at = out.size();
            out.resize(at + bytes);
            std::memcpy(out.data() + at, data.data(), bytes);
        }
    }
    word(0xFFFFFFFFu);
    word(0); // no textures
    word(0xFFFFFFFFu);
    return out;
}
} // namespace metaltest
