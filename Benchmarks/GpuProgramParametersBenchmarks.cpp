/*
 * Times the packing of shader parameter values into a byte block and sets it against a memcpy of a
 * block of equal size. A fixture describes the parameters, spreads their values over two property
 * sheets and packs them once to learn the size of the block. Each benchmark builds its own fixture
 * before its loop and reports bytes per second from that size, so the two rates can be divided
 * directly.
 */
#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

// Packing a typical program's values (12 vectors, 4 matrices, 4 textures)
// against copying the same number of bytes: the ratio of the two is the
// cost of the per-value look-ups.

namespace
{
struct TypicalProgram
{
    GpuProgramParameters params;
    ShaderPropertySheet local;
    ShaderPropertySheet global;
    size_t blockBytes = 0;

    TypicalProgram()
    {
        Lumora::CommonPropertyNames::StaticInitialize();
        // Vectors with an even index go to the local sheet and those with an odd one to the
        // global: 1000 is found in the first, 1001 only in the second. The look-ups thus meet both
        // cases.
        for (int i = 0; i < 12; ++i)
        {
            GpuProgramParameters::ValueParameter v;
            v.name = 1000 + i;
            v.colCount = 4;
            params.AddValueParam(v);
            (i % 2 == 0 ? local : global).SetVector(v.name, Vector4f((float)i, 1, 2, 3));
        }
        // Matrices are set only in the global sheet and textures only in the local one. The names
        // start at 2000 and 3000, so they can't collide with the vectors.
        for (int i = 0; i < 4; ++i)
        {
            GpuProgramParameters::ValueParameter m;
            m.name = 2000 + i;
            m.rowCount = 4;
            m.colCount = 4;
            m.isMatrix = true;
            params.AddValueParam(m);
            Matrix4x4f value;
            value.SetIdentity();
            global.SetMatrix(m.name, value);
            params.AddTextureParam(GpuProgramParameters::TextureParameter{ 3000 + i, i, i, kTexDim2D });
            local.SetTextureWithNoAuxiliaryProperties(3000 + i, (TextureID)(10 + i), kTexDim2D);
        }
        // Comes after the last parameter has been added and before the first PrepareValues.
        params.MakeReady();
        dynamic_array<uint8_t> buffer;
        params.PrepareValues(&local, &global, buffer);
        // Taken from a real packing instead of being summed by hand, so the memcpy baseline
        // follows any change of the layout.
        blockBytes = buffer.size();
    }
};

void BM_GpuProgramParameters_PrepareValues(benchmark::State& state)
{
    TypicalProgram program;
    dynamic_array<uint8_t> buffer;
    for (auto _ : state)
    {
        // Back to length zero, so that a pass doesn't start behind the block of the previous one.
        buffer.resize_uninitialized(0);
        program.params.PrepareValues(&program.local, &program.global, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * program.blockBytes));
}
BENCHMARK(BM_GpuProgramParameters_PrepareValues);

void BM_GpuProgramParameters_MemcpySameBytes(benchmark::State& state)
{
    TypicalProgram program;
    dynamic_array<uint8_t> source;
    source.resize_initialized(program.blockBytes, 7);
    dynamic_array<uint8_t> buffer;
    buffer.resize_uninitialized(program.blockBytes);
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), source.data(), program.blockBytes);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * program.blockBytes));
}
BENCHMARK(BM_GpuProgramParameters_MemcpySameBytes);
} // namespace
