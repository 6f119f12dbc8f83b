#pragma once

// Textures of the legacy OpenGL device: per-TextureID GL records kept in the
// texture-ID map, binding through per-unit records, and the image uploads.

#include <cstdint>
#include <utility>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct DeviceStateGL;
enum TextureUsageMode : int32_t;

/// The value the texture-ID map holds for a texture of the legacy device.
struct TextureGL
{
    uint32_t name; ///< GL texture name; 0 = none
    TextureDimension dimension;
};

/// The record of id, or null.
TextureGL* TextureIdMapGL_Query(TextureID id);
/// The record of id, made (with a new GL name and the given dimension) when missing.
TextureGL* TextureIdMapGL_QueryOrCreate(TextureID id, TextureDimension dimension);
/// Makes unit the active texture unit unless it is recorded as active.
void ActivateTextureUnitGL(DeviceStateGL& state, int unit);

void UploadTexture2DGL(TextureID id, TextureDimension dimension, const uint8_t* data, int width, int height,
                       TextureFormat format, int mipCount, unsigned uploadFlags, TextureUsageMode usageMode,
                       TextureColorSpace colorSpace);
void UploadTextureSubData2DGL(TextureID id, const uint8_t* data, int mip, int x, int y, int width, int height,
                              TextureFormat format, TextureColorSpace colorSpace);
void UploadTextureCubeGL(TextureID id, const uint8_t* data, int faceDataSize, int size, TextureFormat format,
                         int mipCount, unsigned uploadFlags, TextureColorSpace colorSpace);
void UploadTexture3DGL(TextureID id, const uint8_t* data, int width, int height, int depth, TextureFormat format,
                       int mipCount, unsigned uploadFlags);

/// A sparse (partially resident) texture: its size, tile size, how many of its
/// levels are sparse, and its GL pixel format and type.
struct SparseTextureInfoGL
{
    int32_t width, height, tileWidth, tileHeight, sparseLevels, pixelFormat, pixelType;
};

/// Makes id a sparse texture; returns its tile size, (1, 1) when it cannot be one.
std::pair<int, int> CreateSparseTextureGL(TextureID id, int width, int height, TextureFormat format, int mipCount,
                                          TextureColorSpace colorSpace);
/// Forgets id's sparse record, when it has one.
void DeleteSparseTextureGL(TextureID id);
/// Commits and fills (with data) or uncommits (without) one tile of a sparse level.
void UploadSparseTextureTileGL(TextureID id, int tileX, int tileY, int mip, const uint8_t* data);
/// The sparse record of id, or null.
const SparseTextureInfoGL* FindSparseTextureGL(TextureID id);
