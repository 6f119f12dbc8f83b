/*
 * Gives the GI kit access to engine memory through its texture interfaces. A plain updater records
 * a CPU block with its format and row pitch, and a texture wraps that updater and releases it
 * along with itself. The cubemap updater works on an engine cubemap instead: it takes face
 * pointers when constructed, uploads on request and destroys the cubemap at the end. Both plain
 * classes live in memory from the kit's aligned allocator, so they must be freed through their own
 * release functions.
 */
#include "Runtime/GI/OrvelGPUTexture.h"

#include <new>

#include "Platform/Enlighten/GeoBase.h"
#include "Runtime/GI/AtlasedSystem.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/TextureFormats/TextureFormat.h"

static const char* const kOrvelGPUTextureUpdaterDescription = "OrvelGPUTextureUpdater";
static const char* const kOrvelGPUTextureDescription = "OrvelGPUTexture";

// Returns null when the allocation fails. Only the pointer to the texels is stored, so the block
// must outlive the updater, which never frees it.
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
    // The object was built by placement new in aligned kit memory, so its destructor is run by
    // hand before the block goes back under the same description.
    updater->~OrvelGPUTextureUpdater();
    Geo::AlignedFree(updater, kOrvelGPUTextureUpdaterDescription);
}

void OrvelGPUTextureUpdater::Release()
{
    Release(this);
}

// On success the texture takes over the updater. If the allocation fails the updater is not
// released and stays with the caller.
OrvelGPUTexture* OrvelGPUTexture::Create(OrvelGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* memory = Geo::AlignedMalloc(sizeof(OrvelGPUTexture), 8, kOrvelGPUTextureDescription);
    return memory != nullptr ? new (memory) OrvelGPUTexture(updater) : nullptr;
}

void OrvelGPUTexture::Release()
{
    // The updater goes first, while the member naming it still exists. After the free below, no
    // member may be touched.
    OrvelGPUTextureUpdater::Release(m_Updater);
    m_Updater = nullptr;
    this->~OrvelGPUTexture();
    Geo::AlignedFree(this, kOrvelGPUTextureDescription);
}

namespace
{
Cubemap* ResolveGICubemap(int instanceID)
{
    PPtr<Cubemap> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}
} // namespace

// Without a cubemap the face pointers stay null and the pitch and mip count stay 0.
OrvelGPUCubeMapTextureUpdater::OrvelGPUCubeMapTextureUpdater(Cubemap* cubemap, Enlighten::TextureFormat format)
    : m_Cubemap(cubemap != nullptr ? cubemap->GetInstanceID() : 0), m_RowPitch(0), m_NumMipLevels(0), m_Format(format)
{
    Cubemap* resolved = ResolveGICubemap(m_Cubemap);
    for (int face = 0; face < 6; ++face)
    {
        m_FaceData[face] = nullptr;
        if (resolved == nullptr)
            continue;
        // Unsharing comes before the pointer is taken, so that the kit writes into data belonging
        // to this cubemap alone.
        resolved->UnshareTextureData();
        const SharedTextureData* data = resolved->GetSharedTextureData();
        // Faces lie one after another, each m_ImageSize bytes long: with 1024 bytes per image,
        // face 2 starts at byte 2048.
        if (data != nullptr && !data->m_Data.empty())
            m_FaceData[face] = resolved->GetRawImageData() + (size_t)face * data->m_ImageSize;
    }
    if (resolved != nullptr)
    {
        const SharedTextureData* data = resolved->GetSharedTextureData();
        TextureFormat textureFormat = data != nullptr ? data->m_Format : resolved->GetTextureFormat();
        if ((int)textureFormat == -1)
            textureFormat = (TextureFormat)5;
        m_RowPitch = GetRowBytesFromWidthAndFormat(resolved->GetDataWidth(), textureFormat);
        m_NumMipLevels = resolved->CountDataMipmaps();
    }
}

OrvelGPUCubeMapTextureUpdater::~OrvelGPUCubeMapTextureUpdater()
{
    // The cubemap is looked up again by instance ID, so one that no longer resolves is skipped
    // rather than destroyed through a stale pointer.
    if (Cubemap* cubemap = ResolveGICubemap(m_Cubemap))
        DestroySingleObject(cubemap);
}

void OrvelGPUCubeMapTextureUpdater::Release(OrvelGPUCubeMapTextureUpdater* updater)
{
    // Uses plain delete, so this updater must come from new and not from the kit's allocator.
    delete updater;
}

void OrvelGPUCubeMapTextureUpdater::Release()
{
    Release(this);
}

void OrvelGPUCubeMapTextureUpdater::Update()
{
    if (Cubemap* cubemap = ResolveGICubemap(m_Cubemap))
        cubemap->Apply(false, false);
}

Enlighten::IGpuTexture* OrvelGPUTextureAllocator::CreateCubeMap(int faceSize, Enlighten::TextureFormat)
{
    // The cubemap is built for the solution of the given face size, but the kit
    // is handed no texture: the runtime loads no cube-map data, so nothing
    // would read what the solver wrote into it.
    if (BuildSystemTexture(faceSize, kTexFormatRGBA32, (TextureUsageMode)0, true) == nullptr)
        ErrorString("Error allocating texture for dynamic cubemap.");
    return nullptr;
}
