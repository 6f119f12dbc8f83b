#pragma once
// The engine's side of the kit's texture interfaces: an updater over a block of
// CPU memory the engine's output textures own, the texture that wraps it, and
// the allocator the update manager is given, which lends no 2D or 3D textures.

#include "Platform/Enlighten/EnlightenInterfaces.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/ColorUtility.h"

class OrvelGPUTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    // Records where the kit writes; allocated through the kit's allocator.
    static OrvelGPUTextureUpdater* Create(Enlighten::TextureFormat format, int rowPitch, void* cpuData, int width, int height,
                                          ColorSpace colorSpace, RGBMRanges rgbmRange, Enlighten::OutputTextureType outputType);
    // Frees the updater; null does nothing.
    static void Release(OrvelGPUTextureUpdater* updater);

    void Release() override;
    void* GetCpuAccessiblePointer(int) override { return m_CpuData; }
    int GetRowPitch() const override { return m_RowPitch; }
    int GetSlicePitch() const override { return 0; }
    int GetNumMipLevels() const override { return 1; }
    // The kit has written the texels already; the engine uploads them itself.
    void Update() override {}
    void Update(const Enlighten::TextureSubSection&) override {}
    void UpdateOnWorkerThread() override {}
    void UpdateOnWorkerThread(const Enlighten::TextureSubSection&) override {}
    bool IsFormat(Enlighten::TextureFormat format) const override { return format == m_Format; }

    Enlighten::OutputTextureType GetOutputType() const { return m_OutputType; }

private:
    OrvelGPUTextureUpdater() = default;

    Enlighten::TextureFormat m_Format = Enlighten::TextureFormat_RGBM8;
    int m_RowPitch = 0;
    int m_TextureWidth = 0;
    int m_TextureHeight = 0;
    void* m_CpuData = nullptr;
    ColorSpace m_ColorSpace = (ColorSpace)0;
    RGBMRanges m_RGBMRange = 0;
    Enlighten::OutputTextureType m_OutputType = Enlighten::OutputTextureType_Irradiance;
};

class OrvelGPUTexture : public Enlighten::IGpuTexture
{
public:
    // A texture owning the updater; null for a null updater.
    static OrvelGPUTexture* Create(OrvelGPUTextureUpdater* updater);
    // Releases the updater, then frees the texture.
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    explicit OrvelGPUTexture(OrvelGPUTextureUpdater* updater) : m_Updater(updater) {}
    OrvelGPUTextureUpdater* m_Updater;
};

class Cubemap;

// Exposes the six faces of an engine cubemap it owns to the kit; the cubemap
// is destroyed with the updater.
class OrvelGPUCubeMapTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    OrvelGPUCubeMapTextureUpdater(Cubemap* cubemap, Enlighten::TextureFormat format);
    ~OrvelGPUCubeMapTextureUpdater() override;
    OrvelGPUCubeMapTextureUpdater(const OrvelGPUCubeMapTextureUpdater&) = delete;
    OrvelGPUCubeMapTextureUpdater& operator=(const OrvelGPUCubeMapTextureUpdater&) = delete;

    // Deletes the updater; null does nothing.
    static void Release(OrvelGPUCubeMapTextureUpdater* updater);
    void Release() override;
    void* GetCpuAccessiblePointer(int face) override { return face >= 0 && face < 6 ? m_FaceData[face] : nullptr; }
    int GetRowPitch() const override { return m_RowPitch; }
    int GetSlicePitch() const override { return -1; }
    int GetNumMipLevels() const override { return m_NumMipLevels; }
    // Uploads the cubemap's CPU data without rebuilding its mips.
    void Update() override;
    void Update(const Enlighten::TextureSubSection&) override {}
    bool IsFormat(Enlighten::TextureFormat format) const override { return format == m_Format; }

    int GetCubemapInstanceID() const { return m_Cubemap; }

private:
    int m_Cubemap;
    void* m_FaceData[6];
    int m_RowPitch;
    int m_NumMipLevels;
    Enlighten::TextureFormat m_Format;
};

class OrvelGPUTextureAllocator : public Enlighten::IGpuTextureAllocator
{
public:
    Enlighten::IGpuTexture* CreateRenderable(int, int, Enlighten::TextureFormat) override { return nullptr; }
    Enlighten::IGpuTexture* Create(int, int, Enlighten::TextureFormat) override { return nullptr; }
    Enlighten::IGpuTexture* CreateCubeMap(int faceSize, Enlighten::TextureFormat format) override;
    Enlighten::IGpuTexture* Create3D(int, int, int, Enlighten::TextureFormat) override { return nullptr; }
};
