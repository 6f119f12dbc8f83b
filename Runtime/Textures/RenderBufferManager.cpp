/*
 * Lends out render textures and takes them back, so that repeated requests of one description
 * reuse the same objects. GetTempBuffer resolves the request to concrete formats and sizes, looks
 * for an exact match in the free list, and creates a texture only when none fits; either way the
 * result is recorded in the taken set. ReleaseTempBuffer moves it back to the free list, stamped
 * with the current frame. GarbageCollect advances that frame counter and destroys entries that
 * have sat unused too long, so ageing depends on it being called regularly.
 */
#include "Runtime/Textures/RenderBufferManager.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
RenderBufferManager* gRenderBufferManager = nullptr;

/// Internal objects: hidden, not saved, not unloaded.
const int kTempBufferHideFlags = 61;

// The sign test matters because 0 & -1 is 0 and would pass. 8 & 7 is 0, so 8 passes; 6 & 5 is 4,
// so 6 fails.
bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
}

void RenderBufferManager::InitRenderBufferManager()
{
    if (gRenderBufferManager == nullptr)
        gRenderBufferManager = ORVEL_NEW(RenderBufferManager, kMemRenderer)();
}

void RenderBufferManager::CleanupRenderBufferManager()
{
    if (gRenderBufferManager == nullptr)
        return;
    ORVEL_DELETE(gRenderBufferManager, kMemRenderer);
    // Clearing the pointer lets a later GetRenderBufferManager build a fresh pool instead of
    // returning a deleted one.
    gRenderBufferManager = nullptr;
}

RenderBufferManager& GetRenderBufferManager()
{
    RenderBufferManager::InitRenderBufferManager();
    return *gRenderBufferManager;
}

// Unlike GetRenderBufferManager this creates nothing, so it returns null before the first
// initialisation and after cleanup.
RenderBufferManager* GetRenderBufferManagerPtr()
{
    return gRenderBufferManager;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, DepthBufferFormat depthFormat,
                                                  RenderTextureFormat colorFormat, unsigned flags,
                                                  RenderTextureReadWrite readWrite, int antiAliasing)
{
    GfxDevice& device = GetGfxDevice();
    // Placeholder formats are resolved first, because the free list is matched on the concrete
    // format.
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = device.GetDefaultHDRRTFormat();
    else if (colorFormat == kRTFormatDefault)
        colorFormat = device.GetDefaultRTFormat();

    bool sRGB = false;
    // A format equal to the device's default HDR format is never marked sRGB, even when sRGB was
    // asked for explicitly.
    if (readWrite == kRTReadWriteSRGB || (readWrite == kRTReadWriteDefault && GetActiveColorSpace() == kLinearColorSpace))
        sRGB = colorFormat != device.GetDefaultHDRRTFormat();

    const bool cubemap = (flags & kTempBufferCubemap) != 0;
    if (width <= 0 || height <= 0)
    {
        if (cubemap)
            return nullptr;
        const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
        RectT<int> viewport;
        if (hooks.currentCameraViewport == nullptr || !hooks.currentCameraViewport(viewport))
            return nullptr;
        // A negative size is a divisor of the camera viewport: -2 with a viewport 1920 wide gives
        // 960. Zero takes the full viewport size.
        width = width >= 0 ? viewport.width : viewport.width / -width;
        height = height >= 0 ? viewport.height : viewport.height / -height;
    }

    // The unsigned cast makes 0 wrap to a huge value, so one comparison limits the count to 1 to
    // 8; the power of two test below leaves 1, 2, 4 and 8.
    if ((unsigned)(antiAliasing - 1) > 7u)
        return nullptr;
    if (cubemap && (width != height || !IsPowerOfTwo(width)))
        return nullptr;
    if (!IsPowerOfTwo(antiAliasing))
        return nullptr;

    const TextureDimension dimension = cubemap ? kTexDimCube : kTexDim2D;
    const bool depthResolve = (flags & kTempBufferDepthResolve) != 0;

    for (FreeList::iterator it = m_FreeTextures.begin(); it != m_FreeTextures.end(); ++it)
    {
        RenderTexture* texture = it->texture;
        // The entry's texture may have been destroyed elsewhere; such an entry is passed over here
        // and stays until it ages out.
        if (texture == nullptr)
            continue;
        if (texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != colorFormat ||
            texture->GetDimension() != dimension || texture->GetSRGBReadWrite() != sRGB ||
            texture->GetAntiAliasing() != antiAliasing || texture->GetDepthResolveTarget() != depthResolve ||
            texture->GetWidth() != width || texture->GetHeight() != height)
            continue;
        m_TakenTextures.insert(PPtr<RenderTexture>(texture));
        m_FreeTextures.erase(it);
        TextureSettings& settings = texture->GetSettings();
        // The previous borrower may have changed the sampling settings, and they are not part of
        // the match, so they are set back before reuse.
        settings.Reset();
        settings.m_WrapMode = 1;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        texture->SetFromScriptPool((flags & kTempBufferFromScript) != 0);
        if (texture->GetFromScriptPool())
            texture->DiscardContents();
        return texture;
    }

    // Counts creations, not requests: a reused texture keeps its old number and name.
    ++m_TempBufferCounter;
    RenderTexture* texture = new (kMemBaseObject, 16, __FILE__, __LINE__) RenderTexture(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->SetHideFlags(kTempBufferHideFlags);
    texture->SetName(Format("TempBuffer %d %ix%i", m_TempBufferCounter, width, height).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    texture->SetSRGBReadWrite(sRGB);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthResolveTarget(depthResolve);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if ((flags & kTempBufferFromScript) == 0)
        texture->Create();
    m_TakenTextures.insert(PPtr<RenderTexture>(texture));
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    TakenSet::iterator it = m_TakenTextures.find(PPtr<RenderTexture>(texture));
    // A second release of the same texture also ends here, which keeps it from entering the free
    // list twice and being lent to two callers.
    if (it == m_TakenTextures.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture->GetInstanceID());
        return;
    }
    m_TakenTextures.erase(it);
    m_FreeTextures.push_back(FreeEntry{m_CurrentFrame, PPtr<RenderTexture>(texture)});
}

void RenderBufferManager::GarbageCollect(int framesDelay)
{
    ++m_CurrentFrame;
    for (FreeList::iterator it = m_FreeTextures.begin(); it != m_FreeTextures.end();)
    {
        // With a delay of 2, a texture released at frame 10 survives frame 12 (age 2) and is
        // destroyed at frame 13 (age 3). A negative age, from a stamp ahead of the counter, also
        // counts as expired.
        const int age = m_CurrentFrame - it->frame;
        if (age > framesDelay || age < 0)
        {
            DestroySingleObject(it->texture);
            it = m_FreeTextures.erase(it);
        }
        else
            ++it;
    }
}

void RenderBufferManager::Cleanup()
{
    TakenSet taken;
    // Both containers are emptied into locals before anything is destroyed, so the pool no longer
    // lists a texture while it is being destroyed.
    taken.swap(m_TakenTextures);
    for (const PPtr<RenderTexture>& texture : taken)
        DestroySingleObject(texture);
    FreeList free;
    free.swap(m_FreeTextures);
    for (const FreeEntry& entry : free)
        DestroySingleObject(entry.texture);
}
