#pragma once

#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

/// The cube texture asset (class 89): six square power-of-two faces held as the
/// six images of the Texture2D store, uploaded as one cube texture with
/// clamped addressing.
class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    Cubemap(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Cubemap() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    TextureDimension GetDimension() const override { return kTexDimCube; }
    /// Square power-of-two faces only; the image count is always 6.
    bool InitTexture(int width, int height, TextureFormat format, int flags = kMipmapMask, int imageCount = 6,
                     int mipCount = -1, intptr_t nativeTexture = 0) override;
    void UploadTexture(bool forceFullUpload) override;
    void UpdateFileTextureUploadInstruction(FileTextureUploadInstruction* instruction) override;
    void RebuildMipMap() override;

    /// Smooths the seams between faces on every mip level over width texels.
    void FixupEdges(int width);

    void SetSourceTexture(CubemapFace face, PPtr<Texture2D> texture) { m_SourceTextures[(size_t)face] = texture; }
    PPtr<Texture2D> GetSourceTexture(CubemapFace face) const { return m_SourceTextures[(size_t)face]; }
    const std::vector<PPtr<Texture2D> >& GetSourceTextures() const { return m_SourceTextures; }

private:
    std::vector<PPtr<Texture2D> > m_SourceTextures;
};

/// The colour conversions of the edge fix-up: a stored value to linear and back.
float CubemapFixupToLinear(float value, TextureColorSpace colorSpace);
float CubemapFixupFromLinear(float value, TextureColorSpace colorSpace);
