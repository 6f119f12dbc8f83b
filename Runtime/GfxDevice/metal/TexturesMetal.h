#pragma once

// Textures and samplers of the Metal device. The engine names textures by
// TextureID; the texture-ID map holds, per ID, a pointer to a 16-byte record
// with the Metal texture and the sampling parameters of that texture. Records
// come from a pool of 255-record blocks (StaticMetalTexturesInit), so that
// registering and deleting textures does not call the general allocator.
// Samplers are created once per distinct set of parameters and cached.
//
// The records are process-wide (the exported C functions reach them without a
// device); the sampler cache belongs to the device's TexturesMetal. Everything
// runs on the thread that drives the device.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace metal
{
/// The Metal pixel format of a texture format (0 when Metal has none), and in
/// outUploadFormat the format the data must be converted to before upload.
MTLPixelFormat PixelFormat(TextureFormat format, bool sRGB, TextureFormat& outUploadFormat);
} // namespace metal

class TexturesMetal
{
public:
    /// Sampling parameters, compared as raw bytes (the leading word stays 0).
    struct MetalSampler
    {
        uint32_t unused;
        uint8_t filter;     ///< 0 point, 1 bilinear, 2 trilinear
        uint8_t wrap;       ///< 0 repeat, 1 clamp
        uint8_t anisotropy; ///< 0 or 1 for none
        uint8_t flags;      ///< bit 0: the texture has mip maps
    };
    enum { kSamplerHasMipMaps = 1 };

    /// What the texture-ID map points at.
    struct TextureRecord
    {
        MTLTexture* texture; // strong
        MetalSampler sampler;
    };

    TexturesMetal();
    ~TexturesMetal();
    TexturesMetal(const TexturesMetal&) = delete;
    TexturesMetal& operator=(const TexturesMetal&) = delete;

    // Records.
    /// Replaces the texture of the ID's record (its sampler stays), or enters a
    /// new record with a zero sampler.
    static void AddCreatedTexture(TextureID textureID, MTLTexture* texture);
    /// Releases the ID's texture, returns its record to the pool and erases the ID.
    static void RemoveCreatedTexture(TextureID textureID);
    static void DeleteTexture(TextureID textureID) { RemoveCreatedTexture(textureID); }
    /// The ID's record, or null.
    static TextureRecord* GetRecord(TextureID textureID);
    /// The ID's texture, or nil.
    static MTLTexture* GetNativeTexture(TextureID textureID);
    /// A native Metal texture (an MTLTexture*) under the ID, as AddCreatedTexture.
    static void RegisterNativeTexture(TextureID textureID, intptr_t nativeTexture)
    {
        AddCreatedTexture(textureID, reinterpret_cast<MTLTexture*>(nativeTexture));
    }
    /// Registers the shared 4 x 4 dummy texture under the ID, bilinear and clamped.
    static void RegisterDummyTexture2D(TextureID textureID);
    /// The shared dummy texture (made on first use; its contents are never written).
    static MTLTexture* GetDummyTexture2D();

    void SetTextureParams(TextureID textureID, int filter, int wrap, int anisotropy, bool hasMipMaps);
    void SetTextureName(TextureID textureID, const char* name);

    // Samplers and binding.
    /// The cached sampler state for these parameters, made on first use (nil when Metal refuses it).
    MTLSamplerState* GetSampler(const MetalSampler& sampler);
    /// Binds the ID's texture and sampler to a vertex (1) or fragment (2) stage
    /// of the encoder; false when the ID has no record.
    bool SetTexture(MTLRenderCommandEncoder* encoder, ShaderType shaderType, int textureIndex, int samplerIndex,
                    TextureID textureID);
    /// Releases every cached sampler.
    void ClearTextureResources();
    size_t GetSamplerCount() const { return m_Samplers.size(); }

    // Uploads. dataSize bounds every read of data.
    void UploadTexture2D(TextureID textureID, TextureDimension dimension, const uint8_t* data, size_t dataSize, int width,
                         int height, TextureFormat format, int mipCount, TextureColorSpace colorSpace);
    void UploadTextureCube(TextureID textureID, const uint8_t* data, size_t dataSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, TextureColorSpace colorSpace);
    void UploadTexture3D(TextureID textureID, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                         TextureFormat format, int mipCount);
    /// Writes a rectangle of one level as given, without conversion.
    void UploadTextureSubData2D(TextureID textureID, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format);
    void UploadTexture(TextureID textureID, TextureDimension dimension, TextureFormat format, const uint8_t* data,
                       size_t dataSize, int faceDataSize, int width, int height, int depth, int mipCount,
                       TextureColorSpace colorSpace);

private:
    struct SamplerLess
    {
        bool operator()(const MetalSampler& a, const MetalSampler& b) const;
    };
    std::map<MetalSampler, MTLSamplerState*, SamplerLess> m_Samplers; // strong values
};

/// The record pool, created at start-up and freed (every block) at shut-down.
void StaticMetalTexturesInit(void* unused);
void StaticMetalTexturesDestroy(void* unused);
/// The pool's blocks and the records in use, for checks.
size_t GetMetalTextureRecordBlockCount();
size_t GetMetalTextureRecordCount();

/// Points a texture ID at a Metal texture (the shell's texture to blit to the screen).
extern "C" void Metal_UpdateNativeTexture(TextureID textureID, MTLTexture* texture);
extern "C" void Metal_RegisterDummyTexture2D(TextureID textureID);
