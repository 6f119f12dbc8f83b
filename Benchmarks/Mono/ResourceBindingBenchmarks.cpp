/*
 * Compares two resource operations called from C# with the native work beneath them: loading by
 * path, and fetching the bytes of a large text asset. BenchmarkResources and BigTextAsset build
 * their data on first use and keep it for the process, so the rows of each comparison work on the
 * same objects. The script benchmarks abort on an exception or a wrong result, so a failed call
 * can't pass for a fast one. The bare-copy row also needs BareByteCopy, which main registers as an
 * internal call.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Benchmarks/Mono/ManagedBenchmarkMain.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Serialize/ResourceManager.h"

// Resources.Load by path from C# over a table of 1000 resources (the script
// call, path normalisation, the look-up, acceptance and wrapping) against the
// table look-ups of the same lower-case paths called directly; and
// TextAsset.bytes of a 1 MiB asset from C# against its floor, a bare internal
// call from the same kind of script that makes the same managed byte array
// and copies the same bytes into it (ArrayCopyAnchors.Calls.BareBytesLength),
// with a plain copy of the bytes beside them for what the new array costs.

namespace
{
const int kResourceCount = 1000;
const int kLoads = 10000;
const size_t kTextBytes = 1u << 20;

std::string ResourcePath(int index)
{
    // The paths are lower case already, so the direct look-up can use them as they stand.
    return "bench/items/item" + std::to_string(index);
}

ResourceManager& BenchmarkResources()
{
    static ResourceManager* resources = nullptr;
    if (resources != nullptr)
        return *resources;
    resources = static_cast<ResourceManager*>(
        Object::Produce(ResourceManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Publishes the table in the manager context, where engine code looks up its managers, and not
    // only to callers of this function.
    SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
    for (int i = 0; i < kResourceCount; ++i)
    {
        TextAsset* asset =
            static_cast<TextAsset*>(Object::Produce(ClassTraits_TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetScriptDontDirty(OrvelStr("text"));
        const std::string path = ResourcePath(i);
        resources->m_Container.insert(std::make_pair(OrvelStr(path.c_str()), PPtr<Object>(asset)));
    }
    return *resources;
}

/// The paths of kLoads loads, cycling through the table.
std::vector<std::string> LoadPaths()
{
    std::vector<std::string> paths;
    for (int i = 0; i < kLoads; ++i)
        paths.push_back(ResourcePath((i * 7) % kResourceCount));
    return paths;
}

void ResourcesLoadFromScript(benchmark::State& state)
{
    BenchmarkResources();
    const std::vector<std::string> paths = LoadPaths();
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), paths.size());
    // A strong handle, so the collector keeps the array and its strings alive while the benchmark
    // runs; false means that the array is not pinned.
    mono_gchandle_new(reinterpret_cast<MonoObject*>(array), false);
    for (size_t i = 0; i < paths.size(); ++i)
        mono_array_setref(array, i, mono_string_new(mono_domain_get(), paths[i].c_str()));
    MonoMethod* method = mono_class_get_method_from_name(TestClass("AssetCalls", "Calls"), "LoadEach", 1);
    if (method == nullptr)
        std::abort();
    void* arguments[] = {array};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        // LoadEach has to return the full 10,000, so one missed load stops the run.
        if (exception != nullptr || *static_cast<int*>(mono_object_unbox(result)) != kLoads)
            std::abort();
    }
    state.SetItemsProcessed(state.iterations() * kLoads);
}
BENCHMARK(ResourcesLoadFromScript)->Unit(benchmark::kMicrosecond);

void ResourcesPathRangeDirect(benchmark::State& state)
{
    ResourceManager& resources = BenchmarkResources();
    const std::vector<std::string> paths = LoadPaths();
    for (auto _ : state)
    {
        int found = 0;
        for (const std::string& path : paths)
        {
            ResourceManager::range range = resources.GetPathRange(path);
            // An empty range means that the path is not in the table.
            found += range.first != range.second ? 1 : 0;
        }
        if (found != kLoads)
            std::abort();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLoads);
}
BENCHMARK(ResourcesPathRangeDirect)->Unit(benchmark::kMicrosecond);

TextAsset* BigTextAsset()
{
    static TextAsset* asset = nullptr;
    if (asset != nullptr)
        return asset;
    asset = static_cast<TextAsset*>(Object::Produce(ClassTraits_TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    std::string bytes(kTextBytes, 'x');
    // A zero byte early in the data shows up any copy that treats it as a C string: such a copy
    // would end after 17 bytes and fail the check for 1,048,576. For the same reason the size is
    // passed explicitly below.
    bytes[17] = '\0';
    asset->SetScriptDontDirty(OrvelStr(bytes.data(), bytes.size()));
    return asset;
}

void TextAssetBytesFromScript(benchmark::State& state)
{
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(BigTextAsset());
    MonoMethod* method = mono_class_get_method_from_name(TestClass("AssetCalls", "Calls"), "BytesLength", 1);
    if (method == nullptr || wrapper == nullptr)
        std::abort();
    void* arguments[] = {wrapper};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        if (exception != nullptr || *static_cast<int*>(mono_object_unbox(result)) != (int)kTextBytes)
            std::abort();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kTextBytes);
}
BENCHMARK(TextAssetBytesFromScript)->Unit(benchmark::kMicrosecond);

void TextAssetBytesMemcpy(benchmark::State& state)
{
    const TextAssetString& source = BigTextAsset()->GetScript();
    // Allocated outside the loop, so this row times the copy alone and not a new buffer for each
    // pass.
    std::vector<uint8_t> destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        // Together with DoNotOptimize this makes the compiler treat the copied bytes as read;
        // otherwise it could drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)source.size());
}
BENCHMARK(TextAssetBytesMemcpy)->Unit(benchmark::kMicrosecond);

MonoArray* BareByteCopy()
{
    // Looked up on the first call and then reused, so later calls pay only for the allocation and
    // the copy.
    static MonoVTable* byteArray = mono_class_vtable(mono_domain_get(), mono_array_class_get(mono_get_byte_class(), 1));
    const TextAssetString& source = BigTextAsset()->GetScript();
    MonoArray* array = mono_array_new_specific(byteArray, source.size());
    std::memcpy(mono_array_addr_with_size(array, 1, 0), source.data(), source.size());
    return array;
}

void TextAssetBytesBareInternalCall(benchmark::State& state)
{
    // Builds the asset before timing starts; otherwise the first BareByteCopy could pay for
    // filling 1 MiB.
    BigTextAsset();
    MonoMethod* method = mono_class_get_method_from_name(TestClass("ArrayCopyAnchors", "Calls"), "BareBytesLength", 0);
    if (method == nullptr)
        std::abort();
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
        if (exception != nullptr || *static_cast<int*>(mono_object_unbox(result)) != (int)kTextBytes)
            std::abort();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kTextBytes);
}
BENCHMARK(TextAssetBytesBareInternalCall)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunManagedBenchmarks(argc, argv, [] {
        // The string must match the C# namespace, class and method, since Mono binds the script's
        // extern method to this function by that name.
        mono_add_internal_call("ArrayCopyAnchors.Calls::BareByteCopy", reinterpret_cast<const void*>(&BareByteCopy));
    });
}
