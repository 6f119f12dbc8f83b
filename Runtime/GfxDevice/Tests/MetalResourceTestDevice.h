/*
 * Sets up the surroundings that the Metal buffer and texture code works in, and a device that runs
 * that code behind the ordinary device interface. The scope object is built before the device and
 * outlives it, since it supplies the module's device pointer, the descriptor classes and the
 * texture-ID map. The device forwards its overrides to the metal functions or to its own texture
 * object and drops the arguments those do not take. Deleting and registering textures are static
 * calls that find a texture by its ID alone.
 */
#pragma once

// The Metal stand-in made ready for the device's buffer and texture code, and
// a recording device whose buffer and texture operations are the Metal ones,
// for tests, the texture-upload fuzz entry and the buffer benchmark.

#include <cstdint>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

/// While alive: the stand-in's device is on and is the module's device, the
/// descriptor classes are looked up, and the texture-ID map exists.
class MetalStandInScope
{
public:
    MetalStandInScope()
        : m_Saved(GetMetalShellCallbacks())
    {
        MetalShellCallbacks shell = {};
        shell.getMetalDevice = []() -> MTLDevice* { return MetalStandIn::IsDeviceEnabled() ? MetalStandIn::Device() : nullptr; };
        shell.getMetalBundle = [] { return MTLFrameworkBundle(); };
        SetMetalShellCallbacks(shell);
        MetalStandIn::SetDeviceEnabled(true);
        MetalStandIn::SetHeldCompletions(0);
        MetalStandIn::WaitForIdle();
        // Cleared only after the wait, so that work still finishing from an earlier user is not
        // counted in this scope.
        MetalStandIn::ResetCounters();
        metal::InitMetalSupport();
        MTLAssign(metal::g_Device, MetalStandIn::Device());
        // A map that already exists belongs to someone else; the destructor cleans up only one
        // that this scope made.
        m_OwnsTextureIdMap = !TextureIdMap::IsInitialized();
        if (m_OwnsTextureIdMap)
            TextureIdMap::Initialize();
    }
    ~MetalStandInScope()
    {
        MetalStandIn::SetHeldCompletions(0);
        MetalStandIn::WaitForIdle();
        // Support objects are released while the device is still on, and the saved callbacks go
        // back last.
        metal::ReleaseMetalSupport();
        if (m_OwnsTextureIdMap)
            TextureIdMap::Cleanup();
        MetalStandIn::SetDeviceEnabled(false);
        SetMetalShellCallbacks(m_Saved);
    }
    // A copy would run the teardown twice.
    MetalStandInScope(const MetalStandInScope&) = delete;
    MetalStandInScope& operator=(const MetalStandInScope&) = delete;

private:
    MetalShellCallbacks m_Saved;
    bool m_OwnsTextureIdMap;
    // As a member it exists before the constructor's body starts and is destroyed after the
    // destructor's body has ended, so it spans both.
    MTLAutoreleasePool m_Pool;
};

/// A recording device that keeps its buffers and textures in Metal objects.
class MetalResourceTestDevice : public RecordingGfxDeviceBase
{
public:
    // Runs here because in the base class's destructor virtual calls no longer reach the Metal
    // overrides below.
    ~MetalResourceTestDevice() override { DeleteDynamicVBO(); }

    // Public, so that tests can reach calls the device interface lacks or narrows, such as
    // GetSampler.
    TexturesMetal textures;

    GfxBuffer* CreateIndexBuffer() override { return metal::CreateIndexBuffer(*this); }
    GfxBuffer* CreateVertexBuffer() override { return metal::CreateVertexBuffer(*this); }
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data,
                      unsigned flags) override
    {
        metal::UpdateBuffer(*this, buffer, mode, label, size, data, flags);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        return metal::BeginBufferWrite(*this, buffer, offset, size);
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override { metal::EndBufferWrite(buffer, bytesWritten); }
    void DeleteBuffer(GfxBuffer* buffer) override { metal::DeleteBuffer(*this, buffer); }
    void SetBufferName(GfxBuffer* buffer, const char* name) override { metal::SetBufferName(buffer, name); }
    DynamicVBO* CreateDynamicVBO() override { return metal::CreateDynamicVBO(*this); }

    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width,
                         int height, TextureFormat format, int mipCount, unsigned, TextureUsageMode,
                         TextureColorSpace colorSpace) override
    {
        // A negative size becomes 0; cast directly, -1 would turn into the largest size_t and pass
        // for plenty of data.
        textures.UploadTexture2D(texture, dimension, data, dataSize < 0 ? 0 : (size_t)dataSize, width, height, format,
                                 mipCount, colorSpace);
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, TextureColorSpace) override
    {
        // The colour space is dropped: the pixel format was settled when the whole texture was
        // uploaded.
        textures.UploadTextureSubData2D(texture, data, dataSize < 0 ? 0 : (size_t)dataSize, mipLevel, x, y, width,
                                        height, format);
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, unsigned, TextureColorSpace colorSpace) override
    {
        // Only the total size is raised to 0; faceDataSize stays signed and is passed on even when
        // negative.
        textures.UploadTextureCube(texture, data, dataSize < 0 ? 0 : (size_t)dataSize, faceDataSize, size, format,
                                   mipCount, colorSpace);
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         TextureFormat format, int mipCount, unsigned) override
    {
        textures.UploadTexture3D(texture, data, dataSize < 0 ? 0 : (size_t)dataSize, width, height, depth, format,
                                 mipCount);
    }
    void DeleteTexture(TextureID texture) override { TexturesMetal::DeleteTexture(texture); }
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension) override
    {
        TexturesMetal::RegisterNativeTexture(texture, nativeTexture);
    }
    void UnregisterNativeTexture(TextureID texture) override { TexturesMetal::RemoveCreatedTexture(texture); }
};
