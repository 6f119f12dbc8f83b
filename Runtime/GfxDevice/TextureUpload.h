#pragma once

// Texture data to the device: the upload of a 2D mip chain and of the six faces
// of a cubemap, unpacking crunched data first. The texture objects and the
// asynchronous upload queue both upload through these.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/TextureFormats/TextureFormat.h"

class GfxDevice;
enum TextureUsageMode : int32_t;

/// The master texture limit: mip levels skipped at upload (main thread).
extern int gTextureBaseLevel;

/// Uploads a 2D chain to device under the master texture limit and the
/// device's size limit; false when crunched data could not be unpacked.
bool UploadTexture2DData(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                         int mipCount, TextureFormat format, unsigned uploadFlags, TextureUsageMode usageMode,
                         TextureColorSpace colorSpace, int masterTextureLimit, GfxDevice& device);

/// Uploads six faces of faceDataSize bytes each (crunched data is unpacked
/// first); false when unpacking fails.
bool UploadCubemapData(TextureID texture, const uint8_t* data, uint64_t dataSize, int faceDataSize, int width,
                       int height, int mipCount, TextureFormat format, unsigned uploadFlags,
                       TextureColorSpace colorSpace, GfxDevice& device);

/// Unpacks crunched data of six cube faces into DXT data (format becomes the
/// DXT format, dataSize the unpacked size); null (after logging) on failure.
uint8_t* UnpackCrunchedCube(const uint8_t* data, uint64_t& dataSize, TextureFormat& format, int mipCount, int width,
                            int height);
