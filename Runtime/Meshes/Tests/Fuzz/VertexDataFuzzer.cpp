// Fuzz entry of the vertex data reader: the first byte picks the byte order,
// the rest is one stored vertex data read through the streamed reader; what
// was read is then walked channel by channel, and written back.

#include <cstdint>
#include <cstring>

#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
template<bool kSwap>
void ReadOne(dynamic_array<uint8_t>& bytes)
{
    VertexData data;
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    data.Transfer(transfer);
    transfer.GetCachedReader().End();
    if (kSwap)
        data.SwapEndianess();

    // Every vertex of every channel must lie inside the buffer.
    if (data.GetDataPtr() != nullptr && data.GetVertexCount() <= 65536)
    {
        VertexData converted(data, data.GetChannelMask(), VertexLayouts::kVertexStreamsDefault,
                             VertexLayouts::kVertexChannelsDefault);
        ClearVertexDataChannels(0, data.GetVertexCount(), data.GetChannelMask(), data);
    }
    dynamic_array<uint8_t> out;
    MemoryCacheWriter sink(out);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    data.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    if (data[0] & 1)
        ReadOne<true>(bytes);
    else
        ReadOne<false>(bytes);
    return 0;
}
