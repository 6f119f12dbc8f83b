/*
 * Times a script's read of every pixel of a texture and, beside it, a memcpy of equal size, so the
 * gap between the two rates is the cost of the managed path. The texture is built and filled once
 * through its shared data, then reused for every run. The script hands back a pixel count that is
 * checked on each pass, and a failed setup or a wrong count aborts the process.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Benchmarks/Mono/ManagedBenchmarkMain.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/TextureFormats/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

// Texture2D.GetPixels32 of a 1024x1024 RGBA texture called from C# (the
// managed call, the result array and the copy into it) against a plain copy
// of the same bytes.

namespace
{
// At 4 bytes per pixel this makes 1024 * 1024 * 4 = 4,194,304 bytes for each pass.
const int kSide = 1024;

Texture2D* NewReadableTexture()
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassTraits_Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    if (!texture->InitTexture(kSide, kSide, kTexFormatRGBA32, 0, 1))
        std::abort();
    SharedTextureData* store = texture->AcquireSharedTextureData();
    // The cast wraps at 256, so the bytes repeat 0 to 255 and the first pixel is 0, 1, 2, 3.
    for (size_t i = 0; i < store->m_Data.size(); ++i)
        store->m_Data[i] = (uint8_t)i;
    // Pairs with AcquireSharedTextureData; the store pointer is not used after this.
    store->Release();
    texture->SetIsReadable(true);
    return texture;
}

void TextureGetPixels32FromScript(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles on an
    // iteration count.
    static Texture2D* texture = NewReadableTexture();
    MonoMethod* method = mono_class_get_method_from_name(TestClass("TextureCalls", "Calls"), "ReadPixels32", 2);
    if (method == nullptr)
        std::abort();
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(texture);
    int once = 1;
    void* arguments[] = {wrapper, &once};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        // The exception is tested first, so the result is not unboxed after a throw. The expected
        // count is 1,048,576.
        if (exception != nullptr || *static_cast<int*>(mono_object_unbox(result)) != kSide * kSide)
            std::abort();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kSide * kSide * 4);
}
BENCHMARK(TextureGetPixels32FromScript)->Unit(benchmark::kMicrosecond);

void TextureBytesMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> source((size_t)kSide * kSide * 4, 7);
    std::vector<uint8_t> destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)source.size());
}
BENCHMARK(TextureBytesMemcpy)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunManagedBenchmarks(argc, argv);
}
