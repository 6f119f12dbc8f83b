// Fuzz entry of the input manager's readers. The first input byte picks the
// reader: the streamed form of the axes, the type-tree reader with the current
// layout or with that of version 1 (which appends the GUI axes), or the input
// state record. The rest is the stored data. Properties: no crash or hang;
// every key field holds a code of the key table; the key sets keep no bit
// above the last key; the joystick table keeps its 12 entries of 28 axes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The values are stored as the first byte of each seed, and the entry point takes that byte modulo
// kReaderCount. Inserting or reordering readers therefore changes which reader an already saved
// input exercises.
enum Reader
{
    kStreamed,
    kCurrentTree,
    kVersionOneTree,
    kStateRecord,
    kReaderCount
};

// Built once and shared by all runs in the process, so whatever one input leaves in the manager is
// still there when the next one starts.
struct Fixture
{
    InputManager* input;
    TypeTree current;
    TypeTree versionOne;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    // The object model has to be up before the class is initialized, and the class before an
    // instance is produced.
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    InputManager::InitializeClass();
    fixture.input = static_cast<InputManager*>(Object::Produce(13, 0, kMemBaseObject, kCreateObjectDefault));
    GenerateTypeTree(*fixture.input, &fixture.current);
    GenerateTypeTree(*fixture.input, &fixture.versionOne);
    // Both trees are generated from the same object, so only the root's version number tells them
    // apart. Overwriting it makes the reader treat the same layout as version 1 data.
    const_cast<TypeTreeNode&>(fixture.versionOne.Root().GetNode()).m_Version = 1;
    initialized = true;
    return fixture;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    // The abort turns a broken property into a crash, which the fuzzer records together with the
    // input that caused it.
    fprintf(stderr, "Input manager read property broken: %s\n", what);
    abort();
}

bool ValidKey(int code)
{
    // Code 0, meaning no key, passes; kKeyCodeCount itself does not.
    return code >= 0 && code < kKeyCodeCount;
}

// Produces the bytes that the kStateRecord branch reads back, through the same
// VirtualTransferState call but with a writing transfer.
dynamic_array<uint8_t> WriteState(InputManager& input)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    input.VirtualTransferState(transfer);
    // The writer is cached, so it must be completed before the array is returned; otherwise the
    // tail of the data could be missing.
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The counterpart for the axes: VirtualRedirectTransfer writes here what the three other readers
// take in.
dynamic_array<uint8_t> WriteAxes(InputManager& input)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    input.VirtualRedirectTransfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    if (size == 0)
        return 0;
    InputManager& input = *fixture.input;
    // Clears what the previous input left in the shared manager, so that a failure depends on the
    // current input alone and can be replayed.
    input.Reset();
    input.ResetInputAxes();
    // With four readers, a first byte of 6 gives 6 % 4 = 2, the version 1 tree.
    const Reader reader = (Reader)(data[0] % kReaderCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // An input of one byte leaves this array empty, so the chosen reader also meets data that ends
    // at once.
    bytes.assign(data + 1, data + size);
    MemoryCacheReader source(bytes);
    if (reader == kStreamed || reader == kStateRecord)
    {
        StreamedBinaryRead<false> transfer;
        transfer.SetMemoryLabel(kMemBaseObject);
        transfer.GetCachedReader().InitRead(source, 0, bytes.size());
        if (reader == kStreamed)
            input.VirtualRedirectTransfer(transfer);
        else
            input.VirtualTransferState(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        // The tree describes how the bytes are laid out; the bytes themselves come straight from
        // the fuzzer and need not match it.
        const TypeTree& tree = reader == kCurrentTree ? fixture.current : fixture.versionOne;
        SafeBinaryRead transfer;
        CachedReader& cached =
            transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemBaseObject);
        cached.InitRead(source, 0, bytes.size());
        input.VirtualRedirectTransfer(transfer);
        cached.End();
    }

    // These checks run after every reader, including the state record, which shares the manager
    // with the axes.
    for (const InputAxis& axis : input.m_Axes)
    {
        Check(ValidKey(axis.positiveKey) && ValidKey(axis.negativeKey) && ValidKey(axis.altPositiveKey) &&
                  ValidKey(axis.altNegativeKey),
              "key fields hold table codes");
    }
    // Masks the unused high bits of the last 32-bit word. If kKeyCodeCount % 32 were 5, the mask
    // would be ~31 and cover bits 5 to 31. The count must not be a multiple of 32: the mask would
    // then cover the whole word and reject valid keys.
    const uint32_t spare = ~((1u << (kKeyCodeCount % 32)) - 1u);
    for (const KeyBitSet* set : {&input.m_CurrentKeyState, &input.m_ThisFrameKeyDown, &input.m_ThisFrameKeyUp})
        Check((set->Words()[KeyBitSet::kWordCount - 1] & spare) == 0, "no bit above the last key");
    Check(input.m_JoystickPos.size() == (size_t)kJoystickEntryCount, "joystick entries kept");
    for (const std::vector<float>& entry : input.m_JoystickPos)
        Check(entry.size() == (size_t)kJoystickAxisCount, "joystick axes kept");
    // Looks up axes by name in whatever list was just read. The results are ignored, because only
    // a crash or hang counts here.
    input.GetAxis("Horizontal");
    input.GetButtonDown("Jump");
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Fixture& fixture = GetFixture();
    InputManager& input = *fixture.input;
    input.Reset();
    auto write = [folder](const std::string& name, Reader reader, const dynamic_array<uint8_t>& stored) {
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        // The reader's own value survives the modulo in the entry point, so each seed reaches the
        // reader it names.
        seed.push_back((uint8_t)reader);
        seed.insert(seed.end(), stored.begin(), stored.end());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    };
    const dynamic_array<uint8_t> axes = WriteAxes(input);
    write("axes-streamed", kStreamed, axes);
    write("axes-tree", kCurrentTree, axes);
    write("axes-version1", kVersionOneTree, axes);
    dynamic_array<uint8_t> cut(axes);
    // Keeps the first third of the bytes, so the tree reader runs out of data partway through the
    // axes.
    cut.resize_uninitialized(cut.size() / 3);
    write("axes-truncated", kCurrentTree, cut);
    // Held keys and a moved joystick axis give the state seed some nonzero content for the fuzzer
    // to mutate.
    input.SetKeyState(275, true);
    input.SetKeyState(569, true);
    input.SetJoystickPosition(3, 7, -0.5f);
    write("state", kStateRecord, WriteState(input));
    input.Reset();
}
