// Property sheets: setting and finding floats in a sheet of 32 properties
// against std::unordered_map<int, float>, and hashing plus flattening a sheet
// of 64 properties against a memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"

namespace
{
// Sheets compare interned names as integers: plain user-name values serve here.
const int kFirstName = 1000;

// Even offsets become floats and odd ones vectors: 32 properties give floats at 1000, 1002 up to
// 1030 and vectors at 1001 up to 1031.
void FillSheet(ShaderPropertySheet& sheet, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (i % 2 == 0)
            sheet.SetFloat(kFirstName + i, (float)i);
        else
            sheet.SetVector(kFirstName + i, Vector4f((float)i, 1, 2, 3));
    }
}

void BM_SheetSetAndGetFloat32(benchmark::State& state)
{
    ShaderPropertySheet sheet;
    FillSheet(sheet, 32);
    Lumora::shaderprops::PropertyLocation location;
    float value = 0.0f;
    for (auto _ : state)
    {
        // The step of 2 visits just the names that `FillSheet` stored as floats, 16 set-and-get
        // pairs per iteration.
        for (int i = 0; i < 32; i += 2)
        {
            sheet.SetFloat(kFirstName + i, value);
            value += Lumora::shaderprops::GetFloat(&sheet, nullptr, kFirstName + i, location);
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_SheetSetAndGetFloat32);

void BM_UnorderedMapSetAndGetFloat32(benchmark::State& state)
{
    std::unordered_map<int, float> map;
    // All 32 names are floats here, so the map has as many entries as the sheet although only the
    // even ones are used below.
    for (int i = 0; i < 32; ++i)
        map[kFirstName + i] = (float)i;
    float value = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < 32; i += 2)
        {
            map[kFirstName + i] = value;
            // The key was stored on the line before, so `find` cannot return `end()`. Adding the
            // result to `value` makes the next store depend on this load.
            value += map.find(kFirstName + i)->second;
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_UnorderedMapSetAndGetFloat32);

void BM_SheetHashAndSerialize64(benchmark::State& state)
{
    ShaderPropertySheet sheet;
    FillSheet(sheet, 64);
    // Sized once: the sheet does not change inside the loop, so the buffer fits every
    // `SerializeTo`.
    std::vector<uint8_t> flat(sheet.GetSerializeSize());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sheet.ComputeHash());
        sheet.SerializeTo(flat.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)flat.size());
}
BENCHMARK(BM_SheetHashAndSerialize64);

void BM_MemcpySheetBytes64(benchmark::State& state)
{
    ShaderPropertySheet sheet;
    FillSheet(sheet, 64);
    std::vector<uint8_t> source(sheet.GetSerializeSize()), flat(sheet.GetSerializeSize());
    // The source is a real flattened sheet, made outside the timing, so the copy moves as many
    // bytes as the benchmark above reports.
    sheet.SerializeTo(source.data());
    for (auto _ : state)
    {
        std::memcpy(flat.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)flat.size());
}
BENCHMARK(BM_MemcpySheetBytes64);
}
