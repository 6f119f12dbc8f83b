// The Metal device's buffer and texture operations: each forwards to the
// buffers (BuffersMetal.h) and the texture records and samplers (TexturesMetal.h).

#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

namespace
{
// Turns the interface's signed byte count into the size_t the texture code compares against. A
// negative count becomes 0: cast directly, -1 would be the largest size_t and would pass the check
// that the data is long enough, whereas 0 makes an upload with data fail it.
size_t MetalDataSize(int dataSize)
{
    return dataSize > 0 ? (size_t)dataSize : 0;
}
} // namespace

// Buffers

GfxBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    return metal::CreateIndexBuffer(*this);
}

GfxBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    return metal::CreateVertexBuffer(*this);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size,
                                  const void* data, unsigned flags)
{
    metal::UpdateBuffer(*this, buffer, mode, label, size, data, flags);
}

// Hands back the pointer the caller writes through; EndBufferWrite then closes the write with the
// number of bytes written.
void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    return metal::BeginBufferWrite(*this, buffer, offset, size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    metal::EndBufferWrite(buffer, bytesWritten);
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    metal::DeleteBuffer(*this, buffer);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    metal::SetBufferName(buffer, name);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return metal::CreateDynamicVBO(*this);
}

// Textures

void GfxDeviceMetal::SetTextureParams(TextureID texture, TextureDimension, TextureFilterMode filter, TextureWrapMode wrap,
                                      int anisoLevel, float, bool hasMipMap, TextureColorSpace, ShadowSamplingMode)
{
    // Only filter, wrap, anisotropy and the mip flag reach the texture's record. The dimension,
    // the float, the colour space and the shadow mode are dropped, so they have no influence on
    // the sampler.
    m_TexturesMetal.SetTextureParams(texture, (int)filter, (int)wrap, anisoLevel, hasMipMap);
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize,
                                     int width, int height, TextureFormat format, int mipCount, unsigned,
                                     TextureUsageMode, TextureColorSpace colorSpace)
{
    m_TexturesMetal.UploadTexture2D(texture, dimension, data, MetalDataSize(dataSize), width, height, format, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                            int y, int width, int height, TextureFormat format, TextureColorSpace)
{
    m_TexturesMetal.UploadTextureSubData2D(texture, data, MetalDataSize(dataSize), mipLevel, x, y, width, height, format);
}

// faceDataSize stays signed on its way down, because UploadTexture rejects a negative distance
// between faces itself.
void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                       TextureFormat format, int mipCount, unsigned, TextureColorSpace colorSpace)
{
    m_TexturesMetal.UploadTextureCube(texture, data, MetalDataSize(dataSize), faceDataSize, size, format, mipCount, colorSpace);
}

// There is no colour space to pass on: 3D textures are stored as linear data.
void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                     int depth, TextureFormat format, int mipCount, unsigned)
{
    m_TexturesMetal.UploadTexture3D(texture, data, MetalDataSize(dataSize), width, height, depth, format, mipCount);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    TexturesMetal::DeleteTexture(texture);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension)
{
    TexturesMetal::RegisterNativeTexture(texture, nativeTexture);
}

// Frees the record and gives up its reference to the texture, then drops the id from the id map,
// even when the id had no record.
void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    TexturesMetal::RemoveCreatedTexture(texture);
}

// The pointer is borrowed from the record, which keeps the reference. It is null for an id without
// a record, and a caller that outlives the record must retain the texture.
void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    return TexturesMetal::GetNativeTexture(texture);
}

// Does nothing for an id that has no texture yet, so a name has to be set after the upload or
// registration.
void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    m_TexturesMetal.SetTextureName(texture, name);
}
