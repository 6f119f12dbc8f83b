// Fuzz entry of the readers of script assets and script components: the input
// is read as a script asset's streamed form, as a script asset's first
// version through the type-tree reader, and as a script component's streamed
// form in both byte orders and through the type-tree reader with the
// component's own layout. The scripting runtime is not started, so scripts
// resolve to the missing class. Properties: no crash or hang; no name read is
// longer than the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/Support/MonoScriptLayouts.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
struct Fixture
{
    MonoScript* script;
    DizoDadurized* behaviour;
    TypeTree scriptVersion1;
    TypeTree behaviourTree;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    new PersistentManagerDouble();
    SetIsWorldPlaying(false);
    fixture.script = static_cast<MonoScript*>(Object::Produce(115, 0, kMemBaseObject, kCreateObjectDefault));
    fixture.behaviour = static_cast<DizoDadurized*>(Object::Produce(114, 0, kMemBaseObject, kCreateObjectDefault));
    MonoScriptVersion1::BuildTypeTree(fixture.scriptVersion1);
    GenerateTypeTree(*fixture.behaviour, &fixture.behaviourTree);
    initialized = true;
    return fixture;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "script asset read property broken: %s\n", what);
    abort();
}

template<bool kSwap, class T>
void ReadStreamed(T& object, MemoryCacheReader& source, size_t size)
{
    StreamedBinaryRead<kSwap> transfer;
    transfer.SetMemoryLabel(kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, size);
    object.VirtualRedirectTransfer(transfer);
    transfer.GetCachedReader().End();
}

template<class T>
void ReadSafe(T& object, const TypeTree& tree, MemoryCacheReader& source, size_t size)
{
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)size, kNoTransferInstructionFlags, kMemBaseObject);
    reader.InitRead(source, 0, size);
    object.VirtualRedirectTransfer(transfer);
    reader.End();
}

void CheckScript(const MonoScript& script, size_t size)
{
    Check(script.GetScriptClassName().size() <= size, "class name within the input");
    Check(script.GetNameSpace().size() <= size, "namespace within the input");
    Check(script.GetAssemblyName().size() <= size + 16, "assembly name within the input and its decoration");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    MemoryCacheReader source(bytes);

    ReadStreamed<false>(*fixture.script, source, size);
    CheckScript(*fixture.script, size);
    ReadSafe(*fixture.script, fixture.scriptVersion1, source, size);
    CheckScript(*fixture.script, size);

    ReadStreamed<false>(*fixture.behaviour, source, size);
    Check(std::string(fixture.behaviour->GetName()).size() <= size, "name within the input");
    ReadStreamed<true>(*fixture.behaviour, source, size);
    ReadSafe(*fixture.behaviour, fixture.behaviourTree, source, size);
    Check(fixture.behaviour->GetInstance() == nullptr, "no instance without a runtime");
    return 0;
}
