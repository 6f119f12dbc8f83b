#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/SharedTextureData.h"
#include "Runtime/Textures/Texture.h"

class GfxDevice;

/// The 2D texture asset (class 28): a pixel store shared by reference with the
/// device and pending uploads, its size and format, and up to two device
/// copies (the texture as the device holds it and, when the device needed a
/// scaled copy, the padded copy at the data's own size).
class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// Flags of InitTexture.
    enum
    {
        kMipmapMask = 1,
        kPlain2DTexture = 8,
        kDontInitializeStorage = 16,
        kKeepDeviceCopies = 32,
        kNativeTexture = 64
    };

    Texture2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture2D() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void ThreadedCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override;

    TextureDimension GetDimension() const override { return (TextureDimension)m_TextureDimension; }
    TextureID GetUnscaledTextureID() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool IsNPOTAllowed() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ExtractImageImpl(ImageReference* image, int blitMode, bool pickSourceMip, int imageIndex) const override;

    virtual void UploadTexture(bool forceFullUpload);
    virtual void UpdateFileTextureUploadInstruction(FileTextureUploadInstruction* instruction);
    virtual const AsyncFence& GetAsyncFence() const { return m_AsyncFence; }
    virtual TextureFormat GetDataFormat() const { return (TextureFormat)m_TextureFormat; }
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags = kMipmapMask, int imageCount = 1,
                             int mipCount = -1, intptr_t nativeTexture = 0);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    void InitTextureInternal(int width, int height, TextureFormat format, int imageSize, int flags, int imageCount,
                             int mipCount);
    void UpdatePOTStatus();
    void UnshareTextureData();
    /// Takes other's store (a shared reference, copied before a write) and its description.
    void ShareTextureData(const Texture2D& other);
    SharedTextureData* AcquireSharedTextureData();
    const SharedTextureData* GetSharedTextureData() const { return m_TexData; }
    bool GetImageReferenceInternal(ImageReference* image, int imageIndex, int mipLevel) const;
    bool GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel);
    int CountDataMipmaps() const;
    bool ExtractImageInternal(ImageReference* image, int blitMode, bool pickSourceMip, int imageIndex) const;
    void ExtractCompressedImageInternal(uint8_t* destination, int width, int height, int imageIndex) const;
    /// The store's format, else the stored one (ARGB32 when none was given).
    TextureFormat GetTextureFormat() const;

    bool CreateFileTextureUploadInstruction();
    void CreateScaledAndPaddedData(SharedTextureData** scaled, SharedTextureData** padded);
    SharedTextureData* AllocateScaledOrPaddedData(TextureFormat format);
    void ExtractMipLevel(SharedTextureData* destination, int imageIndex, int mipLevel, bool compressedCopy, bool scale);
    void DestroyTexture();
    void DeleteGfxTexture();

    static void ConvertTextureEndianessRead(TextureFormat format, uint8_t* bytes, size_t byteCount);

    // Pixel access and editing (main thread). Failures are logged; reads that
    // fail give opaque white or false.

    /// True with a store of non-zero size; else logs (once per texture and message) why not.
    bool CheckHasPixelData() const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    void SetPixels(int x, int y, int width, int height, int pixelCount, const ColorRGBAf* pixels, int mipLevel,
                   int image);
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* output, int image) const;
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBA32* output, int image) const;
    /// A whole level of image 0, decompressing DXT (and decrunching) stores.
    bool GetPixels32(int mipLevel, ColorRGBA32* output, int outputCount) const;
    void SetPixels32(int mipLevel, const ColorRGBA32* pixels, int pixelCount);
    void SetPixels32(int x, int y, int width, int height, int mipLevel, const ColorRGBA32* pixels);
    /// Copies a rectangle of the current render target into level 0 of image at (destX, destY).
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flipped,
                    bool computeMipMap);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    bool ResizeWithFormat(int width, int height, TextureFormat format, int flags);
    /// Turns an uncompressed texture into DXT1 (no alpha) or DXT5 on the CPU.
    void Compress(bool highQuality);
    bool EncodeToPNG(dynamic_array<unsigned char, 1>& output);
    bool EncodeToJPG(dynamic_array<unsigned char, 1>& output, int quality);
    /// Replaces one image's bytes (a crunched store takes every byte); false with too few.
    bool LoadRawTextureData(const unsigned char* bytes, size_t count);

    bool HasPixelData() const { return m_TexData != nullptr; }
    /// The store's bytes (null without a store) and their count.
    uint8_t* GetRawImageData() const { return m_TexData != nullptr ? m_TexData->m_Data.data() : nullptr; }
    size_t GetRawImageDataSize() const { return m_TexData != nullptr ? m_TexData->m_Data.size() : 0; }
    void SetStoredFormat(int format) { m_TextureFormat = format; }

    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetIsUnreloadable() const { return m_IsUnreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    bool IsUploaded() const { return m_TextureUploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledTextureUploaded; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    int GetInitFlags() const { return m_InitFlags; }
    StreamingInfo& GetStreamData() { return m_StreamData; }

    /// Whether scripts may read the screen into textures.
    static bool s_ScreenReadAllowed;

    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_IsUnreloadable;

protected:
    SharedTextureData* m_TexData;
    int m_TextureDimension;
    int m_Width;
    int m_Height;
    int m_TextureFormat;
    int m_GLWidth;
    int m_GLHeight;
    int m_InitFlags;
    bool m_PowerOfTwo;
    bool m_TextureUploaded;
    bool m_UnscaledTextureUploaded;
    TextureID m_UnscaledTexID;
    StreamingInfo m_StreamData;
    AsyncFence m_AsyncFence;

private:
    bool CheckImageIndex(int image, const char* operation) const;
    bool CheckMipLevel(int mipLevel) const;
    /// The bytes of one level of one image and the level's size.
    uint8_t* GetLevelData(int image, int mipLevel, int& width, int& height) const;
    void DropTextureData();
    void SetTexelSizeFromGLSize();
    void MakeStore(int width, int height, TextureFormat format, int imageSize, int imageCount, int mipCount,
                   bool initialize, bool allocate);
};

/// Encodes level 0 of texture as PNG (kind 0) or JPEG (kind 1, at quality) into output.
bool Texture2D_EncodeTo(Texture2D& texture, dynamic_array<unsigned char, 1>& output, int kind, int quality);

