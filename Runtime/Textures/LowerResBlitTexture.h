#pragma once

#include "Runtime/Textures/Texture.h"

/// The texture that stands for the screen's lower-resolution buffer when the
/// screen manager blits it to the window. It owns no pixels and never uploads;
/// the screen manager sizes it before each blit. It has no class of its own:
/// it answers the texture class.
class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LowerResBlitTexture() override;

    /// Forgets the texture ID's map entry; the ID itself stays with the device.
    void MainThreadCleanup() override;
    TextureDimension GetDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void ApplySettings() override {}
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImageImpl(ImageReference*, int, bool, int) const override { return false; }
    virtual int GetStorageMemorySize() const { return 0; }

    void SetSize(int width, int height) { m_Width = width; m_Height = height; }
    void SetTexelSize(float x, float y) { m_TexelSizeX = x; m_TexelSizeY = y; }

private:
    int m_Width;
    int m_Height;
};
