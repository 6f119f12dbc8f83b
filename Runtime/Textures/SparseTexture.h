#pragma once

// The sparse texture (class 171): a 2D texture whose storage lives only on the
// graphics device and is filled tile by tile. It keeps no pixels in CPU memory.

#include "Runtime/Math/Color.h"
#include "Runtime/Textures/Texture.h"

class SparseTexture : public Texture
{
    DECLARE_OBJECT_CLASS(SparseTexture, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    SparseTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SparseTexture() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void ThreadedCleanup() override { DeleteGfxTexture(); }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override {}
    bool ExtractImageImpl(ImageReference*, int, bool, int) const override { return false; }

    /// Creates the device texture; false (with an error) for an invalid or
    /// unsampleable format, no sparse support, or a side outside 1..16384.
    bool InitTexture(int width, int height, TextureFormat format, int mipCount, bool linear);
    /// The size of a tile's upload at a mip level.
    void GetUploadTileSize(int mip, int& width, int& height) const;
    bool TileUploadErrorCheck(int tileX, int tileY, int mip) const;
    /// Raw bytes in the texture's format; null data unloads the tile.
    void UploadTile(int tileX, int tileY, int mip, const unsigned char* data, unsigned long dataSize);
    /// 32-bit colours converted to the texture's format; null colours unload the tile.
    void UploadTileColor32(int tileX, int tileY, int mip, const ColorRGBA32* colors, unsigned long count);
    void DeleteGfxTexture();

    int GetTileWidth() const { return m_TileWidth; }
    int GetTileHeight() const { return m_TileHeight; }
    bool IsCreated() const { return m_IsCreated; }
    TextureFormat GetTextureFormat() const { return m_Format; }

private:
    int m_Width;
    int m_Height;
    int m_TileWidth;
    int m_TileHeight;
    TextureFormat m_Format;
    bool m_IsCreated;
};
