// Fuzz entry of the MonoManager reader: the input is read as the manager's
// streamed form (script references, then assembly names) and, once more, as
// the first version's layout through the type-tree reader (script references,
// assembly names, then the set of custom assemblies). Nothing is loaded: the
// scripting runtime is not started. Properties: no crash or hang; every name
// read takes at least its 4-byte length from the input, so there are never
// more names than the input has room for (the first two may be replaced).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/Support/MonoManagerLayouts.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
struct Fixture
{
    MonoManager* manager;
    TypeTree version1;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    new PersistentManagerDouble();
    fixture.manager = static_cast<MonoManager*>(Object::Produce(116, 0, kMemBaseObject, kCreateObjectDefault));

    MonoManagerVersion1 layout;
    ProxyTransfer proxy(fixture.version1, kNoTransferInstructionFlags, &layout, (int)sizeof(layout));
    proxy.BeginTransfer("Base", "MonoManager", &layout, kNoTransferFlags);
    proxy.SetVersion(1);
    layout.Transfer(proxy);
    proxy.EndTransfer();
    initialized = true;
    return fixture;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "MonoManager read property broken: %s\n", what);
    abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    MonoManager& manager = *fixture.manager;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    MemoryCacheReader source(bytes);

    {
        manager.SetAssemblyNames({});
        StreamedBinaryRead<false> transfer;
        transfer.SetMemoryLabel(kMemBaseObject);
        transfer.GetCachedReader().InitRead(source, 0, size);
        manager.VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
        Check(manager.GetAssemblyNames().size() <= size / 4, "no more names than the input holds");
    }
    {
        manager.SetAssemblyNames({});
        SafeBinaryRead transfer;
        CachedReader& reader =
            transfer.Init(fixture.version1.Root(), 0, (int)size, kNoTransferInstructionFlags, kMemBaseObject);
        reader.InitRead(source, 0, size);
        manager.VirtualRedirectTransfer(transfer);
        reader.End();
        Check(manager.GetAssemblyNames().size() <= size / 4 + 2, "no more names than the input holds");
    }
    RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
    manager.VirtualRedirectTransfer(remap);
    manager.GetAvailableDllAssemblyMask();
    return 0;
}
