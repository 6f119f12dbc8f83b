#pragma once

// The texture fed by video frames (class 237, abstract): a CPU buffer of
// 32-bit pixels, rows bottom-up, with one spare row allocated below row 0,
// kept in step with a GPU texture, and YUV conversions into it through
// integer tables. Every live video texture is listed in gVideoList, which the
// audio module walks each frame on the main thread; textures are also made on
// the loading thread, so the list is changed and walked under its lock.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/Texture.h"

struct YuvFrame;

class BaseVideoTexture : public Texture
{
    DECLARE_OBJECT_CLASS(BaseVideoTexture, Texture)
public:
    BaseVideoTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BaseVideoTexture() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void ThreadedCleanup() override { ReleaseVideoMemory(); }
    size_t GetRuntimeMemorySize() const override { return (size_t)m_Width * (size_t)m_Height * 4; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImageImpl(ImageReference* image, int blitMode, bool pickSourceMip, int imageIndex) const override;

    /// A buffer and a GPU texture for a new size (the old buffer is not freed here).
    virtual void InitVideoMemory(int width, int height);
    virtual void ReleaseVideoMemory();
    virtual uint32_t* GetImageBuffer() const { return m_ImageBuffer; }
    /// The buffer into the existing GPU texture; m_DidUpdateThisFrame tells whether it went.
    virtual void UploadTextureData();
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    virtual void Suspend() {}
    virtual void Resume() {}
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    /// Format 5: bytes alpha, red, green, blue.
    virtual TextureFormat GetBufferTextureFormat() const { return kTexFormatARGB32; }

    void CreateGfxTextureAndUploadData();
    void UploadGfxTextureBuffer(uint32_t* pixels);

    /// A planar 4:2:0 frame into the buffer, bottom-up; alpha bytes stay.
    void YuvToRgb(const YuvFrame* frame);
    /// Packed YUYV (stride in 16-bit units; the one-argument form uses the data width).
    void YUYVToRGBA(uint16_t* source);
    void YUYVToRGBA(uint16_t* source, int stride);

    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }

    static void UpdateVideoTextures();
    static void PauseVideoTextures();
    static void StopVideoTextures();
    static void SuspendVideoTextures();
    static void ResumeVideoTextures();

    /// Builds the conversion tables (once; the first texture does it).
    static void GenerateLookupTables();

protected:
    /// The one SetTextureParams call of every video texture.
    void ApplyVideoSamplerSettings();
    /// The stored colour space in linear rendering, else 0.
    TextureColorSpace VideoColorSpace() const;

public:
    uint32_t* m_ImageBuffer;
    int32_t m_Width;
    int32_t m_Height;
    bool m_IsPlaying;
    bool m_DidUpdateThisFrame;

private:
    /// The allocation behind m_ImageBuffer (its spare row), freed from here.
    uint32_t* m_ImageAllocation;
};

typedef dynamic_array<BaseVideoTexture*> VideoList;
/// Every live video texture in creation order.
extern VideoList gVideoList;

// The conversion tables, indexed by a sample value, and the clamp table
// (v from -384 to 639 clamps to 0-255 at index v + 384).
extern int32_t sAdjY[256];
extern int32_t sAdjCrr[256];
extern int32_t sAdjCrg[256];
extern int32_t sAdjCbg[256];
extern int32_t sAdjCbb[256];
extern uint8_t sClampBuff[1024];
