#pragma once

// PNG and JPEG decoders over the system libpng and libjpeg. A decoder is used
// once: constructed, given its data (which reads the header), decoded and
// destroyed. Any library error sets the error flag and zeroes the size; every
// later call then does nothing. A header is refused with a reason (the same
// error state) when the data given in memory is too short to hold the image
// it describes, or when the image has more pixels than the caller's limit:
// before any pixel storage is asked for. Decoders keep all state in
// themselves and may run on any thread.

#include <cstdint>
#include <string>

#include "Runtime/TextureFormats/TextureFormat.h"

struct png_struct_def;
struct png_info_def;
struct jpeg_decompress_struct;

class ImageDecoder
{
public:
    /// (user pointer, destination, requested byte count) -> bytes delivered.
    typedef unsigned long (*ReadFunc)(void* user, unsigned char* destination, unsigned long count);

    struct UserContext
    {
        void* user;
        ReadFunc read;
    };

    ImageDecoder();
    virtual ~ImageDecoder() {}

    /// The most pixels (width x height) a header may describe; 0, the
    /// default, for no limit. Set before the data.
    void SetMaxPixelCount(uint64_t count) { m_MaxPixelCount = count; }

    /// Installs the in-memory file (null data: error) and reads the header.
    void SetData(const unsigned char* data, unsigned int size);
    /// Stores the read function and reads the header.
    virtual void SetReadFunc(void* user, ReadFunc read);
    virtual void InitDecoder() = 0;
    /// Decodes into destination (rows rowBytes apart); with flip the file's first
    /// row lands in the last destination row.
    virtual void DecodePixelsImpl(unsigned char* destination, int rowBytes, bool flip, TextureFormat format) = 0;

    static unsigned long MemoryReadFunc(void* decoder, unsigned char* destination, unsigned long count);

    void SetError();
    bool HasError() const { return m_Error; }
    /// Why the header was refused; empty when it was not (a library error is no refusal).
    const std::string& GetRefusal() const { return m_Refusal; }
    unsigned int GetWidth() const { return m_Width; }
    unsigned int GetHeight() const { return m_Height; }
    UserContext* GetUserContext() { return &m_Context; }

protected:
    /// Checks the header's size against the data and the pixel limit; false,
    /// with the refusal stored, when the image must not be decoded. kind names
    /// the format in the refusal; minimumDataBytes is the least data of any
    /// file of that size.
    bool AcceptsImageSize(const char* kind, uint64_t minimumDataBytes);

    bool m_Error;
    unsigned int m_Width;
    unsigned int m_Height;
    UserContext m_Context;
    const unsigned char* m_MemoryData;
    unsigned long m_MemoryRemaining;
    /// The byte count of the whole file when it was given in memory, else 0 (not known).
    uint64_t m_DataSize;
    uint64_t m_MaxPixelCount;
    std::string m_Refusal;
};

class PngDecoder : public ImageDecoder
{
public:
    PngDecoder() : m_Png(nullptr), m_Info(nullptr), m_ComputeCrc(false), m_Crc(0) {}
    ~PngDecoder() override { Cleanup(); }

    void InitDecoder() override;
    void DecodePixelsImpl(unsigned char* destination, int rowBytes, bool flip, TextureFormat format) override;
    /// Destroys the library records, if any.
    void Cleanup();

    /// With the flag set, CRC errors are errors; clear (the default), they are ignored.
    void SetComputeCrc(bool compute) { m_ComputeCrc = compute; }
    /// The running CRC after the rows were read. Debian's shared libpng does not
    /// expose it, so this is always 0 (nothing reads it).
    uint32_t GetCrc() const { return m_Crc; }

private:
    void Fail();

    png_struct_def* m_Png;
    png_info_def* m_Info;
    bool m_ComputeCrc;
    uint32_t m_Crc;
};

class JpegDecoder : public ImageDecoder
{
public:
    struct ErrorRecord;

    JpegDecoder() : m_Decompress(nullptr), m_ErrorRecord(nullptr) {}
    ~JpegDecoder() override { Cleanup(); }

    void InitDecoder() override;
    void DecodePixelsImpl(unsigned char* destination, int rowBytes, bool flip, TextureFormat format) override;
    /// Destroys the decompressor and frees both records.
    void Cleanup();

    /// The library's error exit: prints its message, then jumps to the decoder's target.
    static void ErrorExit(struct jpeg_common_struct* info);

private:
    void Fail();

    jpeg_decompress_struct* m_Decompress;
    ErrorRecord* m_ErrorRecord;
};
