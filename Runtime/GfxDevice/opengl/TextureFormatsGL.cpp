/*
 * Maps texture format and dimension numbers to GL enumerants and sorts the formats into classes
 * for the uploads. A format number indexes the table directly, while the class tests use number
 * ranges that reach past its 22 rows. The uploads first settle on the format itself or on RGBA32
 * after CPU decoding, then look up the GL forms of that choice, so the table and the ranges must
 * agree on the numbering.
 */
#include "Runtime/GfxDevice/opengl/TextureFormatsGL.h"

namespace
{
// GL enumerants of the table, several of them compatibility-profile or
// extension names the core header lacks.
enum : int32_t
{
    kFmtGL_UnsignedByte = 0x1401,
    kFmtGL_UnsignedShort = 0x1403,
    kFmtGL_Float = 0x1406,
    kFmtGL_HalfFloat = 0x140B,
    kFmtGL_Red = 0x1903,
    kFmtGL_Alpha = 0x1906,
    kFmtGL_RGB = 0x1907,
    kFmtGL_RGBA = 0x1908,
    kFmtGL_UnsignedShort4444 = 0x8033,
    kFmtGL_UnsignedInt8888 = 0x8035,
    kFmtGL_Alpha16 = 0x803E,
    kFmtGL_RGB5 = 0x8050,
    kFmtGL_RGB8 = 0x8051,
    kFmtGL_RGBA4 = 0x8056,
    kFmtGL_RGBA8 = 0x8058,
    kFmtGL_BGR = 0x80E0,
    kFmtGL_BGRA = 0x80E1,
    kFmtGL_RG = 0x8227,
    kFmtGL_R16F = 0x822D,
    kFmtGL_R32F = 0x822E,
    kFmtGL_RG16F = 0x822F,
    kFmtGL_RG32F = 0x8230,
    kFmtGL_UnsignedShort565 = 0x8363,
    kFmtGL_UnsignedShort4444Rev = 0x8365,
    kFmtGL_DXT1 = 0x83F0,
    kFmtGL_DXT3 = 0x83F2,
    kFmtGL_DXT5 = 0x83F3,
    kFmtGL_RGBA32F = 0x8814,
    kFmtGL_RGBA16F = 0x881A,
    kFmtGL_SRGB8 = 0x8C41,
    kFmtGL_SRGBAlpha = 0x8C42,
    kFmtGL_SRGB8Alpha8 = 0x8C43,
    kFmtGL_SRGB_DXT1 = 0x8C4C,
    kFmtGL_SRGBAlpha_DXT3 = 0x8C4E,
    kFmtGL_SRGBAlpha_DXT5 = 0x8C4F,
};

const uint32_t kTexDimTableGL[5] = {0, 0x0DE0 /* 1D */, 0x0DE1 /* 2D */, 0x806F /* 3D */, 0x8513 /* cube map */};
} // namespace

// Row order is the format numbering, so a row can't be moved or inserted without shifting those
// after it. Format 5, for example, is stored as RGBA8 and read as BGRA with 8888 packing. Formats
// with no sRGB counterpart here repeat their linear internal format in the second column, so
// asking for sRGB still gives a usable value.
const TextureFormatGL kTextureFormatTable[22] = {
    {0, 0, 0, 0},
    {kFmtGL_Alpha, kFmtGL_Alpha, kFmtGL_Alpha, kFmtGL_UnsignedByte},
    {kFmtGL_RGBA4, kFmtGL_RGBA4, kFmtGL_BGRA, kFmtGL_UnsignedShort4444Rev},
    {kFmtGL_RGB8, kFmtGL_SRGB8, kFmtGL_RGB, kFmtGL_UnsignedByte},
    {kFmtGL_RGBA8, kFmtGL_SRGB8Alpha8, kFmtGL_RGBA, kFmtGL_UnsignedByte},
    {kFmtGL_RGBA8, kFmtGL_SRGB8Alpha8, kFmtGL_BGRA, kFmtGL_UnsignedInt8888},
    {kFmtGL_RGBA32F, kFmtGL_SRGBAlpha, kFmtGL_RGBA, kFmtGL_Float},
    {kFmtGL_RGB5, kFmtGL_RGB5, kFmtGL_RGB, kFmtGL_UnsignedShort565},
    {kFmtGL_RGB8, kFmtGL_SRGB8, kFmtGL_BGR, kFmtGL_UnsignedByte},
    {kFmtGL_Alpha16, kFmtGL_Alpha16, kFmtGL_Alpha, kFmtGL_UnsignedShort},
    {kFmtGL_DXT1, kFmtGL_SRGB_DXT1, -1, -1},
    {kFmtGL_DXT3, kFmtGL_SRGBAlpha_DXT3, -1, -1},
    {kFmtGL_DXT5, kFmtGL_SRGBAlpha_DXT5, -1, -1},
    {kFmtGL_RGBA4, kFmtGL_RGBA4, kFmtGL_RGBA, kFmtGL_UnsignedShort4444},
    {kFmtGL_RGBA8, kFmtGL_SRGB8Alpha8, kFmtGL_BGRA, kFmtGL_UnsignedByte},
    {kFmtGL_R16F, kFmtGL_R16F, kFmtGL_Red, kFmtGL_HalfFloat},
    {kFmtGL_RG16F, kFmtGL_RG16F, kFmtGL_RG, kFmtGL_HalfFloat},
    {kFmtGL_RGBA16F, kFmtGL_RGBA16F, kFmtGL_RGBA, kFmtGL_HalfFloat},
    {kFmtGL_R32F, kFmtGL_R32F, kFmtGL_Red, kFmtGL_Float},
    {kFmtGL_RG32F, kFmtGL_RG32F, kFmtGL_RG, kFmtGL_Float},
    {kFmtGL_RGBA32F, kFmtGL_RGBA32F, kFmtGL_RGBA, kFmtGL_Float},
    {0, 0, 0, 0},
};

// The empty rows 0 and 21 also return true, with zeros, so a caller must test internalFormat as
// well as the result.
bool GetUncompressedTextureFormatGL(int format, bool sRGB, int& internalFormat, int& pixelFormat, int& pixelType)
{
    if (format < 0 || format >= (int)(sizeof(kTextureFormatTable) / sizeof(kTextureFormatTable[0])))
    {
        internalFormat = pixelFormat = pixelType = 0;
        return false;
    }
    const TextureFormatGL& row = kTextureFormatTable[format];
    internalFormat = sRGB ? row.internalFormatSRGB : row.internalFormat;
    pixelFormat = row.pixelFormat;
    pixelType = row.pixelType;
    return true;
}

const uint32_t* GetGLTextureDimensionTable()
{
    return kTexDimTableGL;
}

uint32_t GetGLTextureTargetGL(int dimension)
{
    return dimension >= 0 && dimension < 5 ? kTexDimTableGL[dimension] : 0;
}

bool IsCompressedTextureFormatGL(int format)
{
    // Formats 28, 29 and 41 to 44 are compressed here but neither always decoded nor in the table,
    // so the 2D upload finds no GL forms for them and returns.
    return (format >= 10 && format <= 12) || (format >= 28 && format <= 36) || (format >= 41 && format <= 59);
}

bool IsDXTTextureFormatGL(int format)
{
    return format >= 10 && format <= 12;
}

bool IsAlwaysDecodedTextureFormatGL(int format)
{
    return (format >= 30 && format <= 36) || (format >= 45 && format <= 59);
}

bool NeedsCPUDecodingGL(int format, bool hasS3TCCompression)
{
    // The 2D and cube uploads work out their own condition, which also decodes DXT for colour
    // space 2, so a change here doesn't reach them.
    return IsAlwaysDecodedTextureFormatGL(format) || (IsDXTTextureFormatGL(format) && !hasS3TCCompression);
}
