/*
 * Records what texture code asks of the graphics device and builds textures for tests to act on.
 * The recording device appends a copy of the arguments to public vectors, which a test reads
 * afterwards in call order. The fixture makes that device both the real and the current one before
 * a test body runs, so the IDs a texture takes and its uploads go through the same instance.
 * Global state changed on the way, such as the capabilities and the master texture limit, is put
 * back in TearDown.
 */
#pragma once

// A device that records the texture calls with their arguments, and a fixture
// that installs it with chosen device capabilities around texture objects.

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace texturetests
{
struct TextureUpload
{
    TextureID id;
    std::vector<uint8_t> bytes;
    int width, height, mipCount;
    TextureFormat format;
    unsigned flags;
};

struct TextureParams
{
    TextureID id;
    int filter, wrap, aniso;
    float bias;
    bool hasMips;
    int colorSpace;
};

class TextureRecordingDevice : public RecordingGfxDevice
{
public:
    std::vector<TextureUpload> textureUploads;
    std::vector<TextureParams> params;
    std::vector<TextureID> deleted;
    std::vector<TextureID> freed;

    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width,
                         int height, TextureFormat format, int mipCount, unsigned uploadFlags,
                         TextureUsageMode usageMode, TextureColorSpace colorSpace) override
    {
        RecordingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                            uploadFlags, usageMode, colorSpace);
        // The bytes are copied because the caller may give up its pixels right after the call, as
        // Texture2D::UploadTexture does.
        textureUploads.push_back({texture, std::vector<uint8_t>(data, data + dataSize), width, height, mipCount,
                                  format, uploadFlags});
    }
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                          TextureWrapMode wrap, int anisoLevel, float mipBias, bool hasMipMap,
                          TextureColorSpace colorSpace, ShadowSamplingMode shadowSamplingMode) override
    {
        RecordingGfxDevice::SetTextureParams(texture, dimension, filter, wrap, anisoLevel, mipBias, hasMipMap,
                                             colorSpace, shadowSamplingMode);
        params.push_back({texture, (int)filter, (int)wrap, anisoLevel, mipBias, hasMipMap, (int)colorSpace});
    }
    void DeleteTexture(TextureID texture) override
    {
        RecordingGfxDevice::DeleteTexture(texture);
        deleted.push_back(texture);
    }
    // Unlike the other overrides this one does not call the base, so a freed ID is just noted.
    void FreeTextureID(TextureID texture) override { freed.push_back(texture); }
    bool SyncAsyncResourceUpload(TextureID texture, const AsyncFence& fence, int bufferSizeMB) override
    {
        // Noted before the wait, so the size is on record whatever the base returns.
        syncBufferSizes.push_back(bufferSizeMB);
        return RecordingGfxDevice::SyncAsyncResourceUpload(texture, fence, bufferSizeMB);
    }
    /// The buffer size of every wait for a streamed upload, in megabytes.
    std::vector<int> syncBufferSizes;
};

class TextureObjectTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        m_SavedCaps = gGraphicsCaps;
        // Texture2D::UpdatePOTStatus forces clamping when this is 1; with 2 a texture of odd size
        // keeps its wrap mode.
        gGraphicsCaps.npotSupport = 2;
        gGraphicsCaps.maxTextureSize = 16384;
        // Must come before a texture is created, since the constructors take their IDs from the
        // real device.
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        if (Texture::s_TextureIDMap == nullptr)
            Texture::InitializeClass();
    }
    void TearDown() override
    {
        // The base goes first, while the device is still installed, so that textures destroyed
        // there can still delete and free their IDs.
        ObjectModelTest::TearDown();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        gGraphicsCaps = m_SavedCaps;
        // The limit is global and would leak into the next test. No reload is asked for, as the
        // device is gone by now.
        Texture::SetMasterTextureLimit(0, false);
    }

    Texture2D* NewTexture(MemLabelIdentifier label = kMemBaseObject)
    {
        // 28 is the class ID of Texture2D, which is what makes the cast below valid.
        Object* object = Object::Produce(28, 0, label, kCreateObjectDefault);
        return Track(static_cast<Texture2D*>(object));
    }

    /// A texture of w × h in format f (flags as InitTexture), its pixels a byte pattern.
    Texture2D* NewFilledTexture(int w, int h, TextureFormat f, int flags = Texture2D::kMipmapMask)
    {
        Texture2D* texture = NewTexture();
        EXPECT_TRUE(texture->InitTexture(w, h, f, flags));
        SharedTextureData* store = texture->AcquireSharedTextureData();
        // Byte i is 7i + 3 modulo 256: 3, 10, 17 and so on, with byte 36 at 255 and byte 37 at 6.
        // It repeats after 256 bytes, so shifted or swapped data shows up.
        for (size_t i = 0; i < store->m_Data.size(); ++i)
            store->m_Data[i] = (uint8_t)(i * 7 + 3);
        // Gives back the reference taken above. Kept, it would make the next write clone the
        // store.
        store->Release();
        return texture;
    }

    TextureRecordingDevice device;

private:
    GraphicsCaps m_SavedCaps;
};
}
