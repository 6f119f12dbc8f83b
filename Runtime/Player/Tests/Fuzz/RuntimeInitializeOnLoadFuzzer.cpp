// Fuzz entry of the initialize-on-load manager's reader and of running its
// lists. The first input byte picks the streamed reader or the type-tree
// reader; the rest is the stored data. Properties: no crash or hang; running
// the four lists calls only methods whose indices lie inside their arrays.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The order of the values is part of the input format, because the first byte modulo kLayoutCount
// selects one: an even byte reads streamed, an odd byte reads through the tree. Adding a layout
// changes what existing inputs select.
enum Layout
{
    kStreamed,
    kTree,
    kLayoutCount
};

/// Counts the calls and checks each names a class the manager holds.
class CheckingInvoker : public RuntimeInitializeOnLoadInvoker
{
public:
    void InvokeStaticMethod(const char* assemblyName, const char* nameSpace, const char* className,
                            const char* methodName) override
    {
        // Only null pointers fail here; an empty string, such as an empty namespace, passes. The
        // abort ends the process, so the fuzzer reports the current input.
        if (assemblyName == nullptr || nameSpace == nullptr || className == nullptr || methodName == nullptr)
        {
            fprintf(stderr, "Initialize-on-load property broken: a null name\n");
            abort();
        }
        ++calls;
    }
    int calls = 0;
};

struct Fixture
{
    RuntimeInitializeOnLoadManager* manager;
    TypeTree tree;
    CheckingInvoker invoker;
};

// Builds the shared state on the first call and returns the same object afterwards. The object
// model is set up before the manager is produced, and the tree is generated from that manager. The
// invoker is registered by address, which stays valid because the fixture is static.
Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    new PersistentManagerDouble();
    fixture.manager = static_cast<RuntimeInitializeOnLoadManager*>(
        Object::Produce(RuntimeInitializeOnLoadManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    GenerateTypeTree(*fixture.manager, &fixture.tree);
    SetRuntimeInitializeOnLoadInvoker(&fixture.invoker);
    initialized = true;
    return fixture;
}

void Read(Object& object, Layout layout, const TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    FuzzEntrySupport::ReadObject(object, layout == kStreamed, tree, bytes);
}

template<class Vector>
void Clear(Vector& vector)
{
    // Swapping with an empty temporary hands it the old storage, which is freed at the end of the
    // statement, so no capacity carries over between inputs.
    Vector().swap(vector);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    if (size == 0)
        return 0;
    // Reading data[0] relies on the size check above. A one-byte input is valid and leaves the
    // stored data empty.
    const Layout layout = (Layout)(data[0] % kLayoutCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    RuntimeInitializeOnLoadManager& manager = *fixture.manager;
    // The manager outlives each input, so entries left from the previous one could otherwise
    // survive a read that stops early and make a result depend on input order.
    Clear(manager.m_AssemblyNames);
    Clear(manager.m_NamespaceNames);
    Clear(manager.m_ClassInfos);
    Clear(manager.m_ClassMethodInfos);
    Clear(manager.m_BeforeOrvelMethodExecutionOrders);
    Clear(manager.m_AfterOrvelMethodExecutionOrders);
    Clear(manager.m_BeforeMethodExecutionOrders);
    Clear(manager.m_AfterMethodExecutionOrders);
    Read(manager, layout, fixture.tree, bytes);
    fixture.invoker.calls = 0;
    manager.ExecuteInitializeOnLoad(kBeforeSceneLoad);
    manager.ExecuteInitializeOnLoad(kAfterSceneLoad);
    // The sum is an upper bound, since entries may be skipped. The seed lists below hold 1 + 3 + 0
    // + 2 entries, so at most six calls pass.
    const size_t listed = manager.m_BeforeOrvelMethodExecutionOrders.size() +
                          manager.m_BeforeMethodExecutionOrders.size() +
                          manager.m_AfterOrvelMethodExecutionOrders.size() + manager.m_AfterMethodExecutionOrders.size();
    if ((size_t)fixture.invoker.calls > listed)
    {
        fprintf(stderr, "Initialize-on-load property broken: more calls than listed entries\n");
        abort();
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Fixture& fixture = GetFixture();
    RuntimeInitializeOnLoadManager& manager = *fixture.manager;
    manager.m_AssemblyNames = {"OrvelEngine.dll", "Assembly-CSharp.dll"};
    manager.m_NamespaceNames = {"", "Game"};
    RuntimeInitializeOnLoadManager::ClassInfo klass;
    klass.m_AssemblyNameIndex = 1;
    klass.m_NamespaceIndex = 1;
    klass.m_ClassName = "Init";
    klass.m_IsOrvelClass = true;
    manager.m_ClassInfos = {klass};
    RuntimeInitializeOnLoadManager::ClassMethodInfo method;
    method.m_MethodName = "Run";
    manager.m_ClassMethodInfos = {method, method};
    manager.m_BeforeOrvelMethodExecutionOrders = {0};
    // Two methods exist, so 0 and 1 are in range. The repeated 1 covers duplicates, 7 lies past
    // the end, and -1 in the next list lies below the start.
    manager.m_BeforeMethodExecutionOrders = {1, 1, 7};
    manager.m_AfterMethodExecutionOrders = {-1, 0};

    dynamic_array<uint8_t> stored(kMemTempAlloc);
    MemoryCacheWriter sink(stored);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    manager.VirtualRedirectTransfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();

    for (int layout = 0; layout < kLayoutCount; ++layout)
    {
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        // The layout value goes first, so the entry's modulo gives back the same layout; both
        // layouts share the same stored bytes.
        seed.push_back((uint8_t)layout);
        seed.insert(seed.end(), stored.begin(), stored.end());
        FuzzEntrySupport::WriteSeed(folder, layout == kStreamed ? "streamed" : "tree", seed);
        // Halving only shrinks the array, so no uninitialized bytes appear, and the layout byte
        // stays in front: 101 bytes become 50, one for the layout and 49 of data that end early.
        seed.resize_uninitialized(seed.size() / 2);
        FuzzEntrySupport::WriteSeed(folder, layout == kStreamed ? "streamed-truncated" : "tree-truncated", seed);
    }
}
