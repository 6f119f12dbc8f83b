// Fuzz entry of a material's saved properties. The first byte picks the form:
// streamed native, streamed byte-swapped, or read through the type tree the
// sheet generates. Whatever was read is written again, read back and written
// once more: the two written forms must match.
// Properties: no crash, no read outside the bytes, a stable written form.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/OrvelPropertySheet.h"
#include "Runtime/Shaders/OrvelPropertySheetTransfer.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// These values are stored as the first byte of each seed, so renumbering them changes how existing
// inputs are read.
enum Form
{
    kStreamed = 0,
    kStreamedSwapped = 1,
    kTypeTree = 2,
    kFormCount = 3
};

// Returns a value so that the fuzz entry can run it from a static initializer; the flag keeps a
// further call from repeating the set-up.
bool Initialize()
{
    static bool done = false;
    if (!done)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        ShaderTests::EnsureShaderSystem();
        done = true;
    }
    return true;
}

// Built on first use by passing a default sheet through its own Transfer, then kept for the life
// of the process, so later inputs share one tree.
const TypeTree& SheetTree()
{
    static TypeTree* tree = nullptr;
    if (tree == nullptr)
    {
        tree = new TypeTree();
        OrvelPropertySheet sheet;
        ProxyTransfer proxy(*tree, kNoTransferInstructionFlags, &sheet, (int)sizeof(sheet));
        proxy.Transfer(sheet, "Base");
    }
    return *tree;
}

template<bool kSwap>
dynamic_array<uint8_t> Write(OrvelPropertySheet& sheet)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    sheet.Transfer(transfer);
    // The cached writer has to finish before the bytes are handed back, or the end of the output
    // could be missing.
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// No layout description goes with the bytes: fields are taken in the order Transfer visits them,
// so kSwap must match the byte order they were written in.
template<bool kSwap>
void ReadStreamed(dynamic_array<uint8_t>& bytes, OrvelPropertySheet& sheet)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    sheet.Transfer(transfer);
    transfer.GetCachedReader().End();
}

// The tree describes the sheet's current layout, and the name "Base" is the one SheetTree gave its
// root; the two must stay the same.
void ReadSafe(dynamic_array<uint8_t>& bytes, OrvelPropertySheet& sheet)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(SheetTree().Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    transfer.Transfer(sheet, "Base");
    reader.End();
}

// Puts the form byte in front of the payload, the layout that LLVMFuzzerTestOneInput takes apart
// again.
void WriteSeed(const char* folder, const char* name, Form form, const dynamic_array<uint8_t>& bytes)
{
    dynamic_array<uint8_t> seed(kMemTempAlloc);
    seed.push_back((uint8_t)form);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    FuzzEntrySupport::WriteSeed(folder, name, seed);
}
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Initialize();
    OrvelPropertySheet sheet;
    OrvelPropertySheet::OrvelTexEnv slot;
    slot.m_Scale = Vector2f(2, 3);
    slot.m_Offset = Vector2f(0.5f, 0.25f);
    sheet.m_TexEnvs[Lumora::FastPropertyName("_MainTex")] = slot;
    sheet.m_TexEnvs[Lumora::FastPropertyName("_BumpMap")] = OrvelPropertySheet::OrvelTexEnv();
    sheet.m_Floats[Lumora::FastPropertyName("_Glossiness")] = 0.5f;
    sheet.m_Floats[Lumora::FastPropertyName("_Cutoff")] = 0.25f;
    sheet.m_Colors[Lumora::FastPropertyName("_Color")] = ColorRGBAf(1, 0.5f, 0.25f, 1);
    const dynamic_array<uint8_t> native = Write<false>(sheet);
    WriteSeed(folder, "filled", kStreamed, native);
    WriteSeed(folder, "filled-swapped", kStreamedSwapped, Write<true>(sheet));
    // The native bytes serve here too, because the tree is generated from the same Transfer that
    // wrote them.
    WriteSeed(folder, "filled-tree", kTypeTree, native);
    OrvelPropertySheet empty;
    WriteSeed(folder, "empty", kStreamed, Write<false>(empty));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    // Without a first byte there is no form to pick; a single byte is enough and gives an empty
    // payload.
    if (size < 1)
        return 0;
    // The remainder maps any byte to a form: 7 % 3 is 1, the swapped read.
    const Form form = (Form)(data[0] % kFormCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    OrvelPropertySheet sheet;
    if (form == kStreamed)
        ReadStreamed<false>(bytes, sheet);
    else if (form == kStreamedSwapped)
        ReadStreamed<true>(bytes, sheet);
    else
        ReadSafe(bytes, sheet);

    // The input itself is not compared, as arbitrary bytes need not be what the writer would
    // produce. Whatever the form read, this write is native, so one check serves all three.
    dynamic_array<uint8_t> first = Write<false>(sheet);
    OrvelPropertySheet again;
    ReadStreamed<false>(first, again);
    const dynamic_array<uint8_t> second = Write<false>(again);
    // Sizes are compared first, which keeps memcmp inside both buffers; abort makes a mismatch
    // count as a crash for the fuzzer.
    if (first.size() != second.size() || std::memcmp(first.data(), second.data(), first.size()) != 0)
        abort();
    return 0;
}
