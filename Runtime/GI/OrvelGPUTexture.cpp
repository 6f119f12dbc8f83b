#include "Runtime/GI/OrvelGPUTexture.h"

#include <new>

#include "Platform/Enlighten/GeoBase.h"

static const char* const kOrvelGPUTextureUpdaterDescription = "OrvelGPUTextureUpdater";
static const char* const kOrvelGPUTextureDescription = "OrvelGPUTexture";

OrvelGPUTextureUpdater* OrvelGPUTextureUpdater::Create(Enlighten::TextureFormat format, int rowPitch, void* cpuData, int width, int height,
                                                       ColorSpace colorSpace, RGBMRanges rgbmRange, Enlighten::OutputTextureType outputType)
{
    void* memory = Geo::AlignedMalloc(sizeof(OrvelGPUTextureUpdater), 8, kOrvelGPUTextureUpdaterDescription);
    if (memory == nullptr)
        return nullptr;
    OrvelGPUTextureUpdater* updater = new (memory) OrvelGPUTextureUpdater();
    updater->m_Format = format;
    updater->m_RowPitch = rowPitch;
    updater->m_CpuData = cpuData;
    updater->m_TextureWidth = width;
    updater->m_TextureHeight = height;
    updater->m_ColorSpace = colorSpace;
    updater->m_RGBMRange = rgbmRange;
    updater->m_OutputType = outputType;
    return updater;
}

void OrvelGPUTextureUpdater::Release(OrvelGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return;
    updater->~OrvelGPUTextureUpdater();
    Geo::AlignedFree(updater, kOrvelGPUTextureUpdaterDescription);
}

void OrvelGPUTextureUpdater::Release()
{
    Release(this);
}

OrvelGPUTexture* OrvelGPUTexture::Create(OrvelGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* memory = Geo::AlignedMalloc(sizeof(OrvelGPUTexture), 8, kOrvelGPUTextureDescription);
    return memory != nullptr ? new (memory) OrvelGPUTexture(updater) : nullptr;
}

void OrvelGPUTexture::Release()
{
    OrvelGPUTextureUpdater::Release(m_Updater);
    m_Updater = nullptr;
    this->~OrvelGPUTexture();
    Geo::AlignedFree(this, kOrvelGPUTextureDescription);
}

Enlighten::IGpuTexture* OrvelGPUTextureAllocator::CreateCubeMap(int, Enlighten::TextureFormat)
{
    // The kit gets no cube-map texture: the solver writes no cube maps.
    return nullptr;
}
