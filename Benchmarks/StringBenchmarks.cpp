// Format against snprintf into a std::string of the right size.
#include <benchmark/benchmark.h>

#include "Runtime/Core/Strings/Format.h"

#include <cstdio>
#include <string>

namespace
{
// Compares building one short formatted string through Format with the usual two-pass snprintf,
// using the same format and arguments.
void BM_Format(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string text = Format("%s %d: %.3f (%s)", "Frame", 1234, 16.667, "ok");
        benchmark::DoNotOptimize(text);
    }
}

void BM_SnprintfToString(benchmark::State& state)
{
    for (auto _ : state)
    {
        int length = std::snprintf(nullptr, 0, "%s %d: %.3f (%s)", "Frame", 1234, 16.667, "ok");
        std::string text((size_t)length, '\0');
        // The extra byte is for the terminating zero, which snprintf writes over the string's own
        // terminator.
        std::snprintf(&text[0], (size_t)length + 1, "%s %d: %.3f (%s)", "Frame", 1234, 16.667, "ok");
        benchmark::DoNotOptimize(text);
    }
}
}

BENCHMARK(BM_Format);
BENCHMARK(BM_SnprintfToString);
