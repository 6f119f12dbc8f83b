// Stored GUI texts: the first byte picks the reader (streamed in file byte
// order, streamed byte-swapped, or the safe reader over the class's own type
// tree), the rest is the stored object. Properties: no crash or hang, and the
// element's values read back are usable (a screen rectangle without a screen
// is empty or finite).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/TextRendering/GUIText.h"

using namespace TextRenderingPrivate;

namespace
{
// Runs once, from FuzzedGUIText. Both class registrations come before InitializeAllClasses, and
// the element is produced after it, since Produce needs the class to be set up.
GUIText* StartGUITextReader()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterObjectModelClasses();
    RegisterModuleClasses_TextRendering();
    Object::InitializeAllClasses();
    return static_cast<GUIText*>(Object::Produce(ClassTraits_GUIText::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// The static is filled on the first call, so whichever entry point runs first also starts the
// object model. The one element is then shared by all inputs and by the seed writer.
GUIText& FuzzedGUIText()
{
    static GUIText* element = StartGUITextReader();
    return *element;
}

// The tree is made by sending the element's own transfer through a proxy that records the fields,
// not by hand, so it follows the class when fields change. The made flag keeps later calls from
// running the proxy over a filled tree.
const TypeTree& GUITextTypeTree()
{
    static TypeTree tree;
    static bool made = false;
    if (!made)
    {
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &FuzzedGUIText(), 0);
        FuzzedGUIText().VirtualRedirectTransfer(proxy);
        made = true;
    }
    return tree;
}

// The reader covers exactly the bytes given, from 0 to their size. InitRead has to come before the
// transfer and End after it, while source is still alive.
template<bool kSwap>
void ReadGUITextStreamed(GUIText& element, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.SetMemoryLabel(kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    element.VirtualRedirectTransfer(transfer);
    transfer.GetCachedReader().End();
}

void ReadGUITextSafe(GUIText& element, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    // Init takes the layout the bytes are said to have, here the class's current one, and hands
    // back the reader that must then be opened on the source.
    CachedReader& reader = transfer.Init(GUITextTypeTree().Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags,
                                         kMemBaseObject);
    reader.InitRead(source, 0, bytes.size());
    element.VirtualRedirectTransfer(transfer);
    reader.End();
}

// Uses the same transfer flags as the safe reader and the type tree, so that the written layout
// agrees with them. CompleteWriting has to run before bytes is returned, so that what the writer
// still holds reaches it.
template<bool kSwap>
dynamic_array<uint8_t> WriteGUITextSeed(GUIText& element)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    element.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GUIText& element = FuzzedGUIText();
    if (size == 0)
        return 0;
    // The remainder picks the reader, so every byte value is valid: 7 gives 1, the swapped one.
    // The empty input has returned before this read, and a single byte leaves an empty stream.
    const int reader = data[0] % 3;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    if (reader == 0)
        ReadGUITextStreamed<false>(element, bytes);
    else if (reader == 1)
        ReadGUITextStreamed<true>(element, bytes);
    else
        ReadGUITextSafe(element, bytes);

    // The size still counts the selector byte, so the limit is one byte looser than the stream
    // itself.
    if (element.GetText().size() > size)
    {
        std::fprintf(stderr, "GUIText read property broken: a text longer than its stream\n");
        std::abort();
    }
    const Rectf rect = element.GetScreenRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    if (!std::isfinite(rect.width) || !std::isfinite(rect.height))
    {
        std::fprintf(stderr, "GUIText read property broken: a screen rectangle that is not finite\n");
        std::abort();
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    GUIText& element = FuzzedGUIText();
    element.Reset();
    const char* const texts[] = {"", "Score: 12", "<b>bold</b> <color=#ff0000>red</color>\nline two"};
    int index = 0;
    // The index varies the fields along with the text: the last round gives anchor 8, alignment 2,
    // font size 32 and green 200. Three texts, three readers and a cut copy of each make 18 seeds.
    for (const char* text : texts)
    {
        element.SetText(text);
        element.SetAnchor((short)(index * 4));
        element.SetAlignment((short)index);
        element.SetFontSize(index * 16);
        element.SetPixelOffset(Vector2f(1.5f * index, -2.0f));
        element.SetColor(ColorRGBA32(255, (uint8_t)(index * 100), 0, 255));
        element.SetPixelCorrect(index != 1);
        for (int reader = 0; reader < 3; ++reader)
        {
            // Readers 0 and 2 both take the unswapped stream; reader 1 needs it swapped.
            dynamic_array<uint8_t> stream = reader == 1 ? WriteGUITextSeed<true>(element) : WriteGUITextSeed<false>(element);
            dynamic_array<uint8_t> seed(kMemTempAlloc);
            seed.push_back((uint8_t)reader);
            seed.insert(seed.end(), stream.begin(), stream.end());
            FuzzEntrySupport::WriteSeed(folder, "guitext" + std::to_string(index) + "_" + std::to_string(reader), seed);
            // A truncated copy of every stream.
            seed.resize_uninitialized(seed.size() / 2 + 1);
            // Half the size plus one keeps the selector byte, so the cut copy still goes to the
            // same reader: 101 bytes become 51.
            FuzzEntrySupport::WriteSeed(folder, "guitext" + std::to_string(index) + "_" + std::to_string(reader) + "_cut",
                                        seed);
        }
        ++index;
    }
    // The element is shared, so the last seed's values are cleared from it.
    element.Reset();
}
