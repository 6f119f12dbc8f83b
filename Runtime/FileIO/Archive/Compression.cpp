/*
 * Wraps the LZ4 and LZMA libraries behind codec objects that keep no state of their own, so
 * whatever a decode must remember lives in a separate state struct or in a MemoryPrefixInflater.
 * Whole-buffer calls do their work in one library call. LZMA can also go on over several calls,
 * either into a growing destination that doubles as its dictionary or through a decoder with a
 * dictionary of its own. A stream state goes through DecompressStreamInit, then DecompressStream
 * calls, then DecompressStreamDeinit. Failures come back as false or null.
 */
#include "Runtime/FileIO/Archive/Compression.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"

#include <lz4.h>

extern "C" {
#include <lzma/LzmaDec.h>
}

#include <cstring>

namespace
{
// Every allocation of the LZMA library goes to the engine allocator. A block
// that cannot be had is reported to the library, which fails the call.
void* SzAlloc(void* /*p*/, size_t size)
{
    if (size == 0)
        return nullptr;
    return malloc_internal(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// The library may pass null here, for instance when a decoder whose tables were never allocated is
// freed.
void SzFree(void* /*p*/, void* address)
{
    free_alloc_internal(address, kMemFile);
}

// Handed to each LZMA call that allocates or frees, so a block is released under the same kMemFile
// label it was taken with.
ISzAlloc s_SzAlloc = { SzAlloc, SzFree };

// The largest dictionary a stream may ask for; its properties come from the
// archive, so a larger one is refused rather than allocated.
const uint32_t kMaxStreamDictionarySize = 256u << 20;

struct LzmaStreamState
{
    CLzmaDec decoder;
    // True while decoder holds memory. It is set once the property bytes are accepted, so false
    // also means that the next input must begin with them.
    bool allocated;
};

// The size is a little-endian 32-bit field after the first property byte: 00 00 80 00 in bytes 1
// to 4 gives 0x80 << 16, which is 8 MiB.
uint32_t DictionarySizeOf(const uint8_t* properties)
{
    return (uint32_t)properties[1] | ((uint32_t)properties[2] << 8) | ((uint32_t)properties[3] << 16) |
           ((uint32_t)properties[4] << 24);
}
}

Compressor* CreateCompressor(CompressionType type, MemLabelIdentifier label)
{
    if (type == kCompressionLz4)
        return ORVEL_NEW(Lz4Compressor, label)();
    return nullptr;
}

Decompressor* CreateDecompressor(CompressionType type, MemLabelIdentifier label)
{
    switch (type)
    {
        case kCompressionLzma:
            return ORVEL_NEW(LzmaDecompressor, label)();
        // Both LZ4 types share one block format and differ only in how hard the compressor
        // searches, so one decoder serves both. It reports kCompressionLz4 from GetType in either
        // case.
        case kCompressionLz4:
        case kCompressionLz4HC:
            return ORVEL_NEW(Lz4Decompressor, label)();
        default:
            return nullptr;
    }
}

bool DecompressMemoryPrefix(Decompressor& decompressor, const void* source, size_t sourceSize, void* destination,
                            size_t prefixSize)
{
    if (prefixSize == 0)
        return true;
    size_t produced = prefixSize;
    if (decompressor.GetType() == kCompressionLz4)
    {
        if (!Lz4Decompressor::ValidateBufferSize(sourceSize) || !Lz4Decompressor::ValidateBufferSize(prefixSize))
            return false;
        // The whole-buffer decoder refuses a destination smaller than the data; this one stops there.
        const int decoded = LZ4_decompress_safe_partial((const char*)source, (char*)destination, (int)sourceSize,
                                                        (int)prefixSize, (int)prefixSize);
        // Data that ends early can decode without an error and give a smaller count, so the count
        // must match as well.
        return decoded >= 0 && (size_t)decoded == prefixSize;
    }
    // The LZMA decoder stops when its destination is full.
    size_t consumed = sourceSize;
    return decompressor.DecompressMemory(source, &consumed, destination, &produced) && produced == prefixSize;
}

// Declared outside the unnamed namespace because the header names it as the type of m_Lzma, which
// keeps the LZMA headers out of there.
struct LzmaPrefixState
{
    CLzmaDec decoder;
};

MemoryPrefixInflater::MemoryPrefixInflater(Decompressor& decompressor, const void* source, size_t sourceSize)
    : m_Decompressor(decompressor)
    , m_Source((const uint8_t*)source)
    , m_SourceSize(sourceSize)
    , m_Consumed(0)
    , m_Made(0)
    , m_Failed(false)
    , m_Lzma(nullptr)
{
}

MemoryPrefixInflater::~MemoryPrefixInflater()
{
    if (m_Lzma == nullptr)
        return;
    LzmaDec_FreeProbs(&m_Lzma->decoder, &s_SzAlloc);
    ORVEL_DELETE(m_Lzma, kMemFile);
}

bool MemoryPrefixInflater::Extend(void* destination, size_t length)
{
    // Tested before the length, so after a failure even a prefix that was already made is refused.
    if (m_Failed)
        return false;
    // Nothing is written in this case: the destination must already hold these bytes from the
    // earlier calls.
    if (length <= m_Made)
        return true;
    if (m_Decompressor.GetType() != kCompressionLzma)
    {
        // Starts over from the first source byte, so extending to 4096 and then to 8192 bytes
        // decodes 12288 bytes in all. Callers keep this cheap by growing in large steps.
        m_Failed = !DecompressMemoryPrefix(m_Decompressor, m_Source, m_SourceSize, destination, length);
        if (!m_Failed)
            m_Made = length;
        return !m_Failed;
    }
    if (m_Lzma == nullptr)
    {
        // As the whole-buffer decoder does: the destination itself is the
        // decoder's dictionary, so nothing but its probabilities is allocated.
        m_Failed = m_SourceSize < LzmaDecompressor::kPropertiesSize;
        if (m_Failed)
            return false;
        m_Lzma = ORVEL_NEW(LzmaPrefixState, kMemFile)();
        LzmaDec_Construct(&m_Lzma->decoder);
        m_Failed = LzmaDec_AllocateProbs(&m_Lzma->decoder, m_Source, LzmaDecompressor::kPropertiesSize, &s_SzAlloc) != SZ_OK;
        if (m_Failed)
            return false;
        // Sets the write position to 0. This must happen only once, since later calls continue
        // from the position the decoder keeps.
        LzmaDec_Init(&m_Lzma->decoder);
        m_Consumed = LzmaDecompressor::kPropertiesSize;
    }
    // The bytes made so far stay where the destination now lies; back
    // references reach no further back than the bytes made.
    CLzmaDec& decoder = m_Lzma->decoder;
    // Set again on each call because the destination may have moved or grown. The limit given to
    // the decoder is a position in the dictionary, not a count: after 4096 bytes, a call with
    // length 8192 resumes at dicPos 4096 and writes 4096 more.
    decoder.dic = (Byte*)destination;
    decoder.dicBufSize = length;
    SizeT inputSize = m_SourceSize - m_Consumed;
    ELzmaStatus status;
    const SRes result = LzmaDec_DecodeToDic(&decoder, length, m_Source + m_Consumed, &inputSize, LZMA_FINISH_ANY, &status);
    m_Consumed += inputSize;
    // The library also returns SZ_OK when the input runs out or an end mark comes early; only the
    // position shows that the prefix is complete.
    m_Failed = result != SZ_OK || decoder.dicPos != length;
    if (!m_Failed)
        m_Made = length;
    return !m_Failed;
}

size_t Lz4Compressor::CalculateCompressedBufferSize(size_t inputSize) const
{
    // The bound is the input plus a 255th of it plus 16, so 1000 bytes need room for 1000 + 3 + 16
    // = 1019.
    return (size_t)LZ4_compressBound((int)inputSize);
}

bool Lz4Compressor::CompressMemory(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                                   CompressionLevel /*level*/)
{
    if (!Lz4Decompressor::ValidateBufferSize(sourceSize) || !Lz4Decompressor::ValidateBufferSize(*destinationSize))
        return false;
    // Bounded by the capacity: 0 when the output does not fit.
    const int written = LZ4_compress_default((const char*)source, (char*)destination, (int)sourceSize,
                                             (int)*destinationSize);
    *destinationSize = (size_t)(written > 0 ? written : 0);
    return written > 0;
}

bool Lz4Decompressor::DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                                       size_t* destinationSize)
{
    if (!ValidateBufferSize(*sourceSize) || !ValidateBufferSize(*destinationSize))
        return false;
    const int produced = LZ4_decompress_safe((const char*)source, (char*)destination, (int)*sourceSize,
                                             (int)*destinationSize);
    *destinationSize = (size_t)(produced > 0 ? produced : 0);
    // A result of zero bytes counts as failure, just like a negative error code.
    return produced > 0;
}

bool LzmaDecompressor::DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                                        size_t* destinationSize)
{
    if (*sourceSize < kPropertiesSize)
        return false;
    const uint8_t* bytes = (const uint8_t*)source;
    SizeT inputSize = *sourceSize - kPropertiesSize;
    SizeT outputSize = *destinationSize;
    ELzmaStatus status;
    // LZMA_FINISH_ANY accepts a destination that fills before the data ends, which
    // DecompressMemoryPrefix relies on. Success may also mean fewer bytes than the capacity, so
    // callers compare the count. On failure both sizes keep their entry values.
    const SRes result = LzmaDecode((Byte*)destination, &outputSize, bytes + kPropertiesSize, &inputSize, bytes,
                                   kPropertiesSize, LZMA_FINISH_ANY, &status, &s_SzAlloc);
    if (result != SZ_OK)
        return false;
    *sourceSize = inputSize + kPropertiesSize;
    *destinationSize = outputSize;
    return true;
}

bool LzmaDecompressor::DecompressStreamInit(void** state)
{
    LzmaStreamState* stream = (LzmaStreamState*)*state;
    if (stream == nullptr)
    {
        stream = ORVEL_NEW(LzmaStreamState, kMemFile)();
        *state = stream;
    }
    else if (stream->allocated)
    {
        // Frees the old tables and dictionary first, because LzmaDec_Construct below only clears
        // the pointers to them.
        LzmaDec_Free(&stream->decoder, &s_SzAlloc);
    }
    stream->allocated = false;
    LzmaDec_Construct(&stream->decoder);
    return true;
}

void LzmaDecompressor::DecompressStreamDeinit(void* state)
{
    LzmaStreamState* stream = (LzmaStreamState*)state;
    if (stream == nullptr)
        return;
    if (stream->allocated)
        LzmaDec_Free(&stream->decoder, &s_SzAlloc);
    ORVEL_DELETE(stream, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                        size_t* destinationSize, bool finish)
{
    LzmaStreamState* stream = (LzmaStreamState*)state;
    if (stream == nullptr)
        return false;
    const uint8_t* input = (const uint8_t*)source;
    size_t consumed = 0;
    if (!stream->allocated)
    {
        if (*sourceSize < kPropertiesSize)
            return false;
        // Checked before LzmaDec_Allocate, which would reserve a dictionary of the size the stream
        // states. Exactly 256 MiB still passes.
        if (DictionarySizeOf(input) > kMaxStreamDictionarySize)
            return false;
        if (LzmaDec_Allocate(&stream->decoder, input, kPropertiesSize, &s_SzAlloc) != SZ_OK)
            return false;
        LzmaDec_Init(&stream->decoder);
        stream->allocated = true;
        consumed = kPropertiesSize;
    }

    size_t produced = 0;
    while (produced < *destinationSize)
    {
        // The property bytes count as consumed: if the first call offers 100 bytes, the decoder
        // gets 95 and a full read reports 100.
        SizeT inputStep = *sourceSize - consumed;
        SizeT outputStep = *destinationSize - produced;
        ELzmaStatus status;
        // With finish set, output that fills up before the stream has ended is an error instead of
        // a pause.
        const SRes result = LzmaDec_DecodeToBuf(&stream->decoder, (Byte*)destination + produced, &outputStep,
                                                input + consumed, &inputStep,
                                                finish ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK)
            return false;
        consumed += inputStep;
        produced += outputStep;
        // Running out of input is no failure: the caller sees the counts, and offers the unread
        // bytes and more on the next call.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // A step that moves nothing would repeat forever.
        if (inputStep == 0 && outputStep == 0)
            break;
    }
    *sourceSize = consumed;
    *destinationSize = produced;
    return true;
}
