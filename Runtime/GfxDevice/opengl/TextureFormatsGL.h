#pragma once

// The legacy OpenGL device's texture format table and format classes.

#include <cstdint>

/// GL internal format, internal format for sRGB sampling, pixel format and
/// pixel type of one TextureFormat.
struct TextureFormatGL
{
    int32_t internalFormat;
    int32_t internalFormatSRGB;
    int32_t pixelFormat;
    int32_t pixelType;
};

/// Rows for TextureFormat 0 to 21 (0 and 21 are all zero; the compressed rows
/// have pixel format and type -1).
extern const TextureFormatGL kTextureFormatTable[22];

/// The GL forms of an uncompressed (or DXT) format; false, with all zero, for
/// a format without a row.
bool GetUncompressedTextureFormatGL(int format, bool sRGB, int& internalFormat, int& pixelFormat, int& pixelType);

/// GL target by TextureDimension: 1 1D, 2 2D, 3 3D, 4 cube; others 0.
const uint32_t* GetGLTextureDimensionTable();
/// The table entry for a dimension, 0 outside it.
uint32_t GetGLTextureTargetGL(int dimension);

/// Compressed formats: 10-12, 28-36 and 41-59.
bool IsCompressedTextureFormatGL(int format);
/// DXT1, DXT3, DXT5 (10-12).
bool IsDXTTextureFormatGL(int format);
/// Formats always decoded on the CPU to RGBA32 (format 4): 30-36 and 45-59.
bool IsAlwaysDecodedTextureFormatGL(int format);
/// Whether uploads of the format go through CPU decoding: the always-decoded
/// formats, and DXT when the driver's S3TC support is missing.
bool NeedsCPUDecodingGL(int format, bool hasS3TCCompression);
