#pragma once

#include "Runtime/Core/Allocator/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

/// The codec of an archive block or section (6 bits of archive flags).
enum CompressionType : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
    kCompressionCount = 5
};

/// A level handed to compression calls; codecs may ignore it.
typedef int CompressionLevel;

/// Compresses buffers. Codec objects hold no state and may be shared by threads.
class Compressor
{
public:
    virtual ~Compressor() {}
    virtual CompressionType GetType() const = 0;
    /// The worst-case output size for an input size.
    virtual size_t CalculateCompressedBufferSize(size_t inputSize) const = 0;
    /// *destinationSize is the capacity on entry and the bytes written on success.
    virtual bool CompressMemory(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                                CompressionLevel level) = 0;
    virtual bool CompressStreamInit(void** state, CompressionLevel level) = 0;
    virtual void CompressStreamDeinit(void* state) = 0;
    /// Sizes are what is offered on entry and what was consumed and produced on return.
    virtual bool CompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                size_t* destinationSize, bool finish) = 0;
};

/// Decompresses buffers or streams. The object holds no state; a stream's state
/// is a separate object that belongs to one decode at a time.
class Decompressor
{
public:
    virtual ~Decompressor() {}
    virtual CompressionType GetType() const = 0;
    /// *destinationSize is the capacity on entry and the bytes produced on success.
    virtual bool DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                                  size_t* destinationSize) = 0;
    /// Creates *state when null, else resets it for a new stream.
    virtual bool DecompressStreamInit(void** state) = 0;
    virtual void DecompressStreamDeinit(void* state) = 0;
    /// One step; sizes are what is offered on entry and what was consumed and produced on return.
    virtual bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                  size_t* destinationSize, bool finish) = 0;
};

/// An LZ4 compressor for kCompressionLz4, else null. Destroy with ORVEL_DELETE under the same label.
Compressor* CreateCompressor(CompressionType type, MemLabelIdentifier label);
/// LZMA for kCompressionLzma, LZ4 for kCompressionLz4 and kCompressionLz4HC, else null.
Decompressor* CreateDecompressor(CompressionType type, MemLabelIdentifier label);

/// Decodes only the first prefixSize bytes of a whole compressed buffer into
/// destination (room for prefixSize bytes), so that a reader can look at what
/// a buffer begins with before it makes room for all of it. False when the
/// data fails to decode or gives fewer bytes.
bool DecompressMemoryPrefix(Decompressor& decompressor, const void* source, size_t sourceSize, void* destination,
                            size_t prefixSize);

/// Inflates one whole compressed buffer (as DecompressMemory takes it) a
/// prefix at a time into a destination that grows between calls, so that a
/// reader can look at what the data begins with before it makes room for
/// more. LZMA goes on where the last call stopped (each byte is decoded once);
/// LZ4, which has no stream mode here, decodes each longer prefix from the
/// start. The source must outlive the inflater.
class MemoryPrefixInflater
{
public:
    MemoryPrefixInflater(Decompressor& decompressor, const void* source, size_t sourceSize);
    ~MemoryPrefixInflater();
    MemoryPrefixInflater(const MemoryPrefixInflater&) = delete;
    MemoryPrefixInflater& operator=(const MemoryPrefixInflater&) = delete;

    /// Makes the first length bytes of the data in destination, which holds
    /// the bytes made by the calls before (wherever it lies now). False when
    /// the data fails to decode or gives fewer bytes; every later call fails too.
    bool Extend(void* destination, size_t length);
    /// How many bytes the calls so far have made.
    size_t Made() const { return m_Made; }

private:
    Decompressor& m_Decompressor;
    const uint8_t* m_Source;
    size_t m_SourceSize;
    size_t m_Consumed;
    size_t m_Made;
    bool m_Failed;
    struct LzmaPrefixState* m_Lzma;
};

class Lz4Compressor : public Compressor
{
public:
    CompressionType GetType() const override { return kCompressionLz4; }
    size_t CalculateCompressedBufferSize(size_t inputSize) const override;
    bool CompressMemory(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                        CompressionLevel level) override;
    bool CompressStreamInit(void**, CompressionLevel) override { return false; }
    void CompressStreamDeinit(void*) override {}
    bool CompressStream(void*, const void*, size_t*, void*, size_t*, bool) override { return false; }
};

class Lz4Decompressor : public Decompressor
{
public:
    /// Whether a size can be handed to the LZ4 library's 32-bit interface.
    static bool ValidateBufferSize(size_t size) { return size < 2147483647u; }

    CompressionType GetType() const override { return kCompressionLz4; }
    bool DecompressMemory(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) override;
    bool DecompressStreamInit(void**) override { return false; }
    void DecompressStreamDeinit(void*) override {}
    bool DecompressStream(void*, const void*, size_t*, void*, size_t*, bool) override { return false; }
};

/// LZMA data: 5 property bytes followed directly by the compressed bytes.
class LzmaDecompressor : public Decompressor
{
public:
    enum { kPropertiesSize = 5 };

    CompressionType GetType() const override { return kCompressionLzma; }
    bool DecompressMemory(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) override;
    bool DecompressStreamInit(void** state) override;
    void DecompressStreamDeinit(void* state) override;
    bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, bool finish) override;
};
