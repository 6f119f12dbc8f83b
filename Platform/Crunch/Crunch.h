#pragma once

// The calls the engine makes of the crunch texture decompressor. The library
// is not available on this system: the production back end accepts any data
// but cannot read its header, so every crunched texture is reported as
// unsupported. Tests install a back end of their own.

#include <cstdint>

/// Format codes of crunched data.
enum CrunchFormat : uint32_t
{
    kCrunchFormatDXT1 = 0,
    kCrunchFormatDXT3 = 1,
    kCrunchFormatDXT5 = 2,
    kCrunchFormatDXT5A = 3,
    kCrunchFormatDXN = 4,
    kCrunchFormatETC1 = 5
};

/// The texture information record; m_StructSize must be 40 on entry.
struct CrunchTextureInfo
{
    uint32_t m_StructSize;
    uint32_t m_Width;
    uint32_t m_Height;
    uint32_t m_Levels;
    uint32_t m_Faces;
    uint32_t m_BytesPerBlock;
    uint32_t m_UserData0;
    uint32_t m_UserData1;
    uint32_t m_Format;
    uint32_t m_Reserved;
};
static_assert(sizeof(CrunchTextureInfo) == 40, "the info record is 40 bytes");

typedef void* CrunchUnpackContext;

/// Starts unpacking data of size bytes; null when it cannot start.
CrunchUnpackContext CrunchUnpackBegin(const void* data, uint32_t size);
/// Fills info (m_StructSize 40 on entry) from the data's header; false when it cannot be read.
bool CrunchGetTextureInfo(CrunchUnpackContext context, CrunchTextureInfo* info);
/// Unpacks mip level `level` of every face into destinations[face], each with
/// room for destinationSize bytes, rows rowPitch bytes apart; false on refusal
/// (among other causes for level 16 and above).
bool CrunchUnpackLevel(CrunchUnpackContext context, void** destinations, uint32_t destinationSize, uint32_t rowPitch,
                       uint32_t level);
/// Ends unpacking and releases the context; false without a valid context.
bool CrunchUnpackEnd(CrunchUnpackContext context);

/// A decompressor implementation behind the four calls.
struct CrunchBackend
{
    CrunchUnpackContext (*begin)(const void* data, uint32_t size);
    bool (*getTextureInfo)(CrunchUnpackContext context, CrunchTextureInfo* info);
    bool (*unpackLevel)(CrunchUnpackContext context, void** destinations, uint32_t destinationSize, uint32_t rowPitch,
                        uint32_t level);
    bool (*end)(CrunchUnpackContext context);
};

/// Routes the four calls to backend; null restores the production back end.
void SetCrunchBackend(const CrunchBackend* backend);
