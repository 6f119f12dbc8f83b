// Setting the cursor: the same texture again (a cache hit) against building a
// 32 x 32 platform cursor from a texture's pixels each time. No X display:
// the platform cursor keeps its pixels only, so this measures the engine's part.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Player/Cursors.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
Texture2D* CursorTexture()
{
    static Texture2D* texture = nullptr;
    if (texture == nullptr)
    {
        unsetenv("DISPLAY");
        EnsureObjectModelForBenchmarks();
        texture = static_cast<Texture2D*>(Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1);
        std::vector<ColorRGBA32> pixels(32 * 32, ColorRGBA32(200, 100, 50, 255));
        texture->SetPixels32(0, pixels.data(), (int)pixels.size());
    }
    return texture;
}

void BM_SetCursorCacheHit(benchmark::State& state)
{
    Texture2D* texture = CursorTexture();
    Cursors::SetCursor(texture, Vector2f(3, 4), kCursorModeAuto);
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
            Cursors::SetCursor(texture, Vector2f(3, 4), kCursorModeAuto);
    Cursors::CleanupCursors();
}
BENCHMARK(BM_SetCursorCacheHit)->Unit(benchmark::kMicrosecond);

void BM_SetCursorFirstBuild32x32(benchmark::State& state)
{
    Texture2D* texture = CursorTexture();
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
        {
            // A hotspot never seen before: the entry is rebuilt.
            Cursors::SetCursor(texture, Vector2f((float)(i & 1), 4), kCursorModeAuto);
        }
    Cursors::CleanupCursors();
}
BENCHMARK(BM_SetCursorFirstBuild32x32)->Unit(benchmark::kMicrosecond);
} // namespace
