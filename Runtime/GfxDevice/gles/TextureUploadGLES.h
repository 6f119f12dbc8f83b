#pragma once

// Texture uploads of the GL core device: every level and face of a texture, or
// a rectangle of one level, converted or decompressed where the GL cannot take
// the engine's format; and sparse textures filled one tile at a time.

#include <cstdint>
#include <utility>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/gles/TranslateGLES.h"

class ApiGLES;
enum TextureUsageMode : int32_t;

namespace gles
{
/// Bytes uploaded (all faces and levels, in the format sent to GL).
int UploadTexture(ApiGLES& api, uint32_t texture, TextureDimension dimension, TextureFormat format, const void* data, int faceStride, int width,
                  int height, int depth, int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace, TextureUsageMode usageMode);
void UploadTexture2DSubData(ApiGLES& api, uint32_t texture, TextureFormat format, const void* data, int mipLevel, int x, int y, int width,
                            int height, TextureColorSpace colorSpace);
/// The format a source format is sent to GL in; decompress is set when the CPU must decode it first.
TextureFormat UploadFormat(TextureFormat format, bool& decompress);
} // namespace gles

void ConvertUncompressedMipLevel(TextureFormat source, TextureFormat destination, int width, int height, int depth, const uint8_t* from,
                                 uint8_t* to);

/// The tile size of the new sparse texture; (1, 1) when the GL could not make it.
std::pair<int, int> CreateSparseTextureGLES(TextureID texture, int width, int height, gl::TexFormat format, int mipCount);
void DeleteSparseTextureGLES(TextureID texture);
void UploadSparseTextureTileGLES(TextureID texture, int tileX, int tileY, int mipLevel, const void* data, int, int);
void DestroySparseTexturesGLES();
