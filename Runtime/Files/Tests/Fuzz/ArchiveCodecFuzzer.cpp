// Fuzz entry of the codecs. The first byte picks the codec and the output
// room. LZ4: DecompressMemory on the rest. LZMA: DecompressMemory and
// DecompressStream, fed in input pieces and output windows of sizes drawn
// from the input, must agree on every byte both produce.

#include "Runtime/Files/Tests/Fuzz/ArchiveFuzzCommon.h"

#include "Runtime/FileIO/Archive/Compression.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The fuzz run keeps dictionaries small: the decoder allocates one of the size the properties ask.
const uint32_t kMaxFuzzDictionary = 1u << 20;

void ClampDictionary(std::vector<uint8_t>& input)
{
    if (input.size() < 5)
        return;
    const uint32_t dictionary = input[1] | (input[2] << 8) | (input[3] << 16) | ((uint32_t)input[4] << 24);
    if (dictionary > kMaxFuzzDictionary)
    {
        input[1] = 0;
        input[2] = 0;
        input[3] = kMaxFuzzDictionary >> 16;
        input[4] = 0;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = archivefuzz::Initialize();
    (void)initialized;
    if (size < 1)
        return 0;
    archivefuzz::Steps steps(data, size);
    const bool lzma = (data[0] & 1) != 0;
    const size_t room = ((size_t)(data[0] >> 1) + 1) * 2048;
    std::vector<uint8_t> input(data + 1, data + size);
    std::vector<uint8_t> memoryOut(room);

    if (!lzma)
    {
        Decompressor* lz4 = CreateDecompressor(kCompressionLz4, kMemFile);
        size_t sourceSize = input.size();
        size_t produced = memoryOut.size();
        if (lz4->DecompressMemory(input.data(), &sourceSize, memoryOut.data(), &produced) && produced > room)
            abort();
        ORVEL_DELETE(lz4, kMemFile);
        return 0;
    }

    ClampDictionary(input);
    Decompressor* decoder = CreateDecompressor(kCompressionLzma, kMemFile);
    size_t memorySource = input.size();
    size_t memoryProduced = memoryOut.size();
    const bool memoryOk = decoder->DecompressMemory(input.data(), &memorySource, memoryOut.data(), &memoryProduced);

    std::vector<uint8_t> streamOut;
    void* state = nullptr;
    decoder->DecompressStreamInit(&state);
    size_t consumed = 0;
    while (streamOut.size() < room)
    {
        const size_t piece = std::min<size_t>(steps.Between1And(4096), input.size() - consumed);
        const size_t window = std::min<size_t>(steps.Between1And(8192), room - streamOut.size());
        std::vector<uint8_t> out(window);
        size_t sourceSize = piece;
        size_t produced = window;
        if (!decoder->DecompressStream(state, input.data() + consumed, &sourceSize, out.data(), &produced, false))
            break;
        if (sourceSize > piece || produced > window)
            abort();
        if (sourceSize == 0 && produced == 0 && consumed == input.size())
            break;
        consumed += sourceSize;
        streamOut.insert(streamOut.end(), out.begin(), out.begin() + produced);
        if (sourceSize == 0 && produced == 0 && piece > 0)
            break;
    }
    decoder->DecompressStreamDeinit(state);
    ORVEL_DELETE(decoder, kMemFile);

    if (memoryOk)
    {
        // A stream that produced nothing has no bytes (and no buffer) to compare.
        const size_t common = std::min(memoryProduced, streamOut.size());
        if (common != 0 && std::memcmp(memoryOut.data(), streamOut.data(), common) != 0)
            abort();
    }
    return 0;
}
