// Fuzz entry of the readers of script fields: the input is read into an
// instance of a fixture class with one field of every kind (arrays, lists,
// strings, references, nested objects and collections of them), streamed in
// the native and the swapped byte order and by name with the class's own type
// tree in both byte orders, then the instances are written again.
// Properties: no crash or hang; nothing is read or written out of bounds; a
// second read of the written bytes gives the same bytes again.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
MonoClass* FixtureClass()
{
    static MonoClass* klass = nullptr;
    if (klass != nullptr)
        return klass;
    if (!StartManagedTestRuntime())
    {
        fprintf(stderr, "the scripting runtime did not start\n");
        abort();
    }
    klass = TestClass("SerializationCases", "AllKinds");
    if (klass == nullptr)
        abort();
    return klass;
}

MonoObject* NewInstance()
{
    MonoObject* object = scripting_object_new(FixtureClass());
    Scripting::RuntimeObjectInitLogException(object);
    return object;
}

template<bool kSwap>
void Read(MonoObject* object, const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    TransferScriptingObject(transfer, object, FixtureClass(), nullptr);
    transfer.GetCachedReader().End();
}

/// The fixture class's own layout, as the type-tree kind describes it.
const TypeTree& FixtureTree()
{
    static TypeTree* tree = nullptr;
    if (tree != nullptr)
        return *tree;
    tree = new TypeTree();
    MonoObject* object = NewInstance();
    ProxyTransfer proxy(*tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    TransferScriptingObject(proxy, object, FixtureClass(), nullptr);
    proxy.EndTransfer();
    InitializeStdConverters();
    return *tree;
}

void ReadByName(MonoObject* object, const uint8_t* data, size_t size, TransferInstructionFlags flags)
{
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(FixtureTree().Root(), 0, (int)size, flags, kMemDefault);
    reader.InitRead(source, 0, size);
    SafeBinaryRead::ConversionFunction* converter = nullptr;
    if (transfer.BeginTransfer("Base", "MonoBehaviour", &converter, true) != SafeBinaryRead::kNotFound)
    {
        TransferScriptingObject(transfer, object, FixtureClass(), nullptr);
        transfer.EndTransfer();
    }
    reader.End();
}

dynamic_array<uint8_t> Write(MonoObject* object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    TransferScriptingObject(transfer, object, FixtureClass(), nullptr);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "script field read property broken: %s\n", what);
    abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MonoObject* native = NewInstance();
    Read<false>(native, data, size);
    MonoObject* swapped = NewInstance();
    Read<true>(swapped, data, size);
    // What was read writes a stream that reads back to the same stream.
    const dynamic_array<uint8_t> written = Write(native);
    MonoObject* again = NewInstance();
    Read<false>(again, written.data(), written.size());
    const dynamic_array<uint8_t> rewritten = Write(again);
    Check(written.size() == rewritten.size() &&
              std::equal(written.begin(), written.end(), rewritten.begin()),
          "a written stream reads back to the same stream");
    Write(swapped);
    // The same bytes read by name with the class's own layout, in both byte orders.
    MonoObject* byName = NewInstance();
    ReadByName(byName, data, size, kNoTransferInstructionFlags);
    ReadByName(byName, data, size, kSwapByteOrder);
    Write(byName);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    auto save = [folder](const char* name, const dynamic_array<uint8_t>& bytes, size_t keep) {
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)std::min(keep, bytes.size()));
    };
    MonoObject* filled = NewInstance();
    MonoObject* exception = nullptr;
    InvokeInstance(filled, "Fill", {}, &exception);
    const dynamic_array<uint8_t> full = Write(filled);
    save("filled", full, full.size());
    save("truncated", full, full.size() / 2);
    // Counts and lengths turned huge or negative from the middle on.
    dynamic_array<uint8_t> corrupt = full;
    for (size_t i = corrupt.size() / 3; i < corrupt.size(); i += 7)
        corrupt[i] = 0xFF;
    save("corrupt", corrupt, corrupt.size());
    const dynamic_array<uint8_t> empty = Write(NewInstance());
    save("defaults", empty, empty.size());
}
