/*
 * Manages render textures from their description to their device surfaces and their binding as
 * targets. The setters and AwakeFromLoad settle the description, Create turns it into a colour
 * surface, a depth surface and sometimes a resolve surface, and Release takes them down. The
 * SetActive overloads funnel into the one taking a GfxRenderTargetSetup, which resolves the
 * targets being left, binds the new ones and sets viewport and projection flip. RenderTextureMap
 * leads from a device surface back to its texture, and a linked list of awoken textures lets
 * ReleaseAll reach them.
 */
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/RepeatingLogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

// Bytes per pixel, indexed directly by the format enum, so each entry must stay at its format's
// position.
const int kRenderTextureFormatBPP[kRTFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4};
const int kDepthFormatBPP[kDepthFormatCount] = {0, 2, 4};
/// The most slices of a volume render texture: the side limit of volume textures.
const int kMaxVolumeDepth = 2048;

namespace
{
// The pointers start out null, so each call through them is preceded by a null test.
RenderTextureCameraHooks s_CameraHooks = {};

void OnGfxDeviceCreated()
{
    // The map must exist first, because SetActive may query it for the targets being left.
    RenderTextureMap::Initialize();
    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
}

void OnGfxDeviceDestroyed()
{
    RenderTextureMap::Cleanup();
}

void ReleaseAllRenderTexturesForDevice()
{
    RenderTexture::ReleaseAll();
}

// The device's set-up, tear-down and reloads reach the render textures through
// these; installed before main.
const bool s_DeviceHooksInstalled = [] {
    // Starts from the hooks already installed and replaces three of them, so that others set
    // earlier survive the write back.
    GfxDeviceTextureHooks hooks = GetGfxDeviceTextureHooks();
    hooks.deviceCreated = &OnGfxDeviceCreated;
    hooks.deviceDestroyed = &OnGfxDeviceDestroyed;
    hooks.releaseRenderTextures = &ReleaseAllRenderTexturesForDevice;
    SetGfxDeviceTextureHooks(hooks);
    return true;
}();


// Colour surface creation flags.
enum
{
    kSurfaceCreateMipmap = 2,
    kSurfaceCreateSRGB = 4,
    kSurfaceCreateShadowmap = 8,
    kSurfaceCreateRandomWrite = 16,
    kSurfaceCreateDepthResolve = 32,
    kSurfaceCreateNeverUsed = 64,
    kSurfaceCreateAutoGenMips = 128,
    kSurfaceCreateVR = 1024,
    // Create never sets this bit; SetActive reads it from a bound back-buffer surface when it
    // chooses the projection flip.
    kSurfaceCreateNoFlip = 2048
};

// Render-target setup flags.
enum
{
    // These bits go into GfxRenderTargetSetup::flags. They are a separate set from the
    // kRTSetActive flags that callers pass, which SetActive translates one by one.
    kSetupDontRestoreColor = 1,
    kSetupDontRestoreDepth = 2,
    kSetupMarkRestoreExpected = 8,
    kSetupForceRebind = 16
};

const uint8_t kLoadActionDontCare = 2;

/// The list of live (awoken, not yet cleaned-up) render textures; a sentinel ring.
struct RenderTextureList
{
    RenderTextureListNode head;
    int count = 0;
    // An empty list is the head linked to itself, so linking and unlinking need no null tests on
    // the neighbours.
    RenderTextureList() { head.prev = head.next = &head; }
    // Detaches the textures that are still listed, so none keeps a link to the head once it is
    // gone.
    ~RenderTextureList()
    {
        while (head.next != &head)
            Unlink(*head.next);
    }
    void PushFront(RenderTextureListNode& node)
    {
        node.prev = &head;
        node.next = head.next;
        head.next->prev = &node;
        head.next = &node;
        ++count;
    }
    void Unlink(RenderTextureListNode& node)
    {
        // Makes a second Unlink of the same node do nothing, which keeps the count right;
        // AwakeFromLoad unlinks without asking whether the node is listed.
        if (!node.IsInList())
            return;
        node.prev->next = node.next;
        node.next->prev = node.prev;
        node.prev = node.next = nullptr;
        --count;
    }
};

RenderTextureList& gRenderTextures()
{
    // Built on first use, so the list does not depend on the order in which static objects are
    // constructed.
    static RenderTextureList list;
    return list;
}

bool IsPositivePowerOfTwo(int value)
{
    // Clearing the lowest set bit leaves nothing only for a power of two: 8 & 7 is 0, while 6 & 5
    // is 4. The first test rejects zero and negative sizes.
    return value > 0 && (value & (value - 1)) == 0;
}

bool LinearColorSpaceActive()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

bool ValidRTFormat(RenderTextureFormat format)
{
    // As unsigned, a negative value becomes huge, so one comparison covers both ends of the range.
    return (unsigned)format < (unsigned)kRTFormatCount;
}

void LogWarning(const char* message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
}

// Reads and clears in one step, so that an action set on a surface affects the next bind and not
// the ones after it.
void TakePendingActions(RenderSurfaceBase* surface, uint8_t& load, uint8_t& store)
{
    load = surface->loadAction;
    store = surface->storeAction;
    surface->loadAction = 0;
    surface->storeAction = 0;
}
}

// ---------------------------------------------------------------------------
// Construction and description

RenderTexture::RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Width(256)
    , m_Height(256)
    , m_AntiAliasing(1)
    , m_VolumeDepth(1)
    , m_ColorFormat(kRTFormatColor32)
    , m_DepthFormat(kDepthFormat24)
    , m_Dimension(kTexDim2D)
    , m_ShadowSamplingMode((ShadowSamplingMode)2)
    , m_MipMap(false)
    , m_GenerateMips(true)
    , m_SRGB(false)
    , m_VRMode(false)
    , m_EnableRandomWrite(false)
    , m_FromScriptPool(false)
    , m_DepthResolveTarget(false)
    , m_InvertProjection(true)
    , m_DepthTexID(GetApiGfxDevicePtr() != nullptr ? GetRealGfxDevice().CreateTextureID() : 0)
    , m_RegisteredMemorySize(0)
    , m_DepthTexIDInUse(false)
{
    // ReleaseAll walks nodes and gets back to the texture through this pointer.
    m_ListNode.texture = this;
    m_TextureSettings.m_WrapMode = 1;
}

RenderTexture::~RenderTexture()
{
    ThreadedCleanup();
}

void RenderTexture::ThreadedCleanup()
{
    if (m_DepthTexID != 0)
    {
        // The ID can only be handed back while a device exists. Zeroing it afterwards keeps a
        // second cleanup, such as the destructor's, from freeing it twice.
        if (GfxDevice* device = GetApiGfxDevicePtr())
            device->FreeTextureID(m_DepthTexID);
        m_DepthTexID = 0;
    }
}

// Returns true when the setter must stop. The surfaces are built from the description, so changing
// it while they exist would make the two disagree; the texture has to be released first.
bool RenderTexture::RefuseWhenCreated(const char* what)
{
    if (!IsCreated())
        return false;
    ErrorStringObject(std::string("Setting ") + what + " of already created render texture is not supported!",
                      GetInstanceID());
    return true;
}

void RenderTexture::OnUpdateExtents(bool hasMips)
{
    // A zero width or height leaves one mip and the old texel sizes, which avoids a division by
    // zero. Otherwise a 512 by 256 texture gets 1/512 and 1/256, both positive, which also undoes
    // a sign set by CorrectVerticalTexelSize.
    m_MipCount = 1;
    if (m_Width != 0 && m_Height != 0)
    {
        m_TexelSizeX = 1.0f / (float)m_Width;
        m_TexelSizeY = 1.0f / (float)m_Height;
        if (hasMips)
            m_MipCount = CalculateMipMapCount3D(m_Width, m_Height, 1);
    }
}

void RenderTexture::OnSizeChanged()
{
    OnUpdateExtents(m_MipMap);
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("width"))
        return;
    m_Width = width;
    OnSizeChanged();
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("height"))
        return;
    m_Height = height;
    OnSizeChanged();
}

void RenderTexture::SetAntiAliasing(int antiAliasing)
{
    // The value is tested before the created state, so a bad number gets its own message even on a
    // created texture.
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (RefuseWhenCreated("anti-aliasing"))
        return;
    m_AntiAliasing = antiAliasing;
}

void RenderTexture::SetDepthFormat(DepthBufferFormat format)
{
    if ((unsigned)format >= (unsigned)kDepthFormatCount)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    if (RefuseWhenCreated("depth format"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(RenderTextureFormat format)
{
    // Replaced by the device's concrete format before the range check, so the stored format is the
    // real one.
    if (format == kRTFormatDefault)
        format = GetGfxDevice().GetDefaultRTFormat();
    if (!ValidRTFormat(format))
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhenCreated("color format"))
        return;
    m_ColorFormat = format;
    if (IsDepthRTFormat(format) || m_VRMode)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(TextureDimension dimension)
{
    if (RefuseWhenCreated("dimension"))
        return;
    m_Dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (RefuseWhenCreated("volume depth"))
        return;
    m_VolumeDepth = depth;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhenCreated("mipmap mode"))
        return;
    // The answer depends on the current dimension, so the dimension should be set first. Create
    // asks again with the final one.
    m_MipMap = GetSupportedMipMapFlag(mipMap);
    OnSizeChanged();
}

void RenderTexture::SetGenerateMips(bool generate)
{
    // Looks at the mipmap flag and the depth format as they are now, so both should be set before
    // this call. A mipmapped texture with a depth buffer is switched to automatic generation with
    // a warning rather than refused.
    if (m_MipMap && m_DepthFormat != kDepthFormatNone && !generate)
    {
        LogWarning("Mipmapped RenderTextures with manual mip generation can't have depth buffer", GetInstanceID());
        generate = true;
    }
    if (RefuseWhenCreated("mipmap generation"))
        return;
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (RefuseWhenCreated("sRGB mode"))
        return;
    // The request is dropped silently outside linear colour space or when the colour format is the
    // default HDR one. The format is read at this moment, so it has to be set beforehand.
    m_SRGB = sRGB && LinearColorSpaceActive() && m_ColorFormat != GetGfxDevice().GetDefaultHDRRTFormat();
}

void RenderTexture::SetVR(bool vr)
{
    if (RefuseWhenCreated("VR mode"))
        return;
    m_VRMode = vr;
}

void RenderTexture::SetEnableRandomWrite(bool enable)
{
    if (RefuseWhenCreated("random write mode"))
        return;
    m_EnableRandomWrite = enable;
}

void RenderTexture::SetShadowSamplingMode(ShadowSamplingMode mode)
{
    // This is a sampling setting and not part of the surfaces, so it may change on a created
    // texture and is applied at once. Create puts shadow maps back to mode 0, so a mode chosen
    // earlier does not outlast it.
    if (mode == m_ShadowSamplingMode || m_ColorFormat != kRTFormatShadowMap)
        return;
    m_ShadowSamplingMode = mode;
    ApplySettings();
}

// Can only turn a wanted flag off, never on.
bool RenderTexture::GetSupportedMipMapFlag(bool wanted) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supportsRenderTextureMipMaps)
        return false;
    if (m_Dimension == kTexDimCube && caps.noMipMapsOnCubeRenderTextures)
        return false;
    if (m_Dimension == kTexDim3D && caps.noMipMapsOn3DRenderTextures)
        return false;
    return wanted;
}

// True when the depth surface itself is what gets sampled. Create then gives the texture's main ID
// to the depth surface instead of the colour surface.
bool RenderTexture::IsNativeDepthTexture() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (m_ColorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
           (m_ColorFormat == kRTFormatShadowMap && caps.hasNativeShadowMap);
}

// ---------------------------------------------------------------------------
// Sizes

namespace
{
int ColorBytesPerPixel(RenderTextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!ValidRTFormat(format))
        return 0;
    // A native depth or shadow texture keeps its pixels in the depth surface, which EstimateSize
    // adds separately, so counting them here as well would double them.
    if (format == kRTFormatShadowMap && caps.hasNativeShadowMap)
        return 0;
    if (format == kRTFormatDepth && caps.hasNativeDepthTexture)
        return 0;
    return kRenderTextureFormatBPP[format];
}

int32_t EstimateSize(int width, int height, int depth, RenderTextureFormat format, DepthBufferFormat depthFormat,
                     TextureDimension dimension, bool mipmaps)
{
    // 32-bit arithmetic throughout, wrapping as the stored sizes do.
    uint32_t color = (uint32_t)ColorBytesPerPixel(format) * (uint32_t)width * (uint32_t)height;
    // Six faces or all slices multiply the colour part only; the depth part is counted once.
    if (dimension == kTexDimCube)
        color *= 6u;
    else if (dimension == kTexDim3D)
        color *= (uint32_t)depth;
    // A full mip chain adds about a third. At 256 by 256 with 4 bytes per pixel, 262144 becomes
    // 349525, and a 4-byte depth buffer then brings the total to 611669.
    if (mipmaps && GetGraphicsCaps().supportsRenderTextureMipMaps)
        color = (uint32_t)((int32_t)color + (int32_t)color / 3);
    const uint32_t depthBytes =
        (unsigned)depthFormat < (unsigned)kDepthFormatCount ? (uint32_t)kDepthFormatBPP[depthFormat] : 0u;
    return (int32_t)((uint32_t)width * (uint32_t)height * depthBytes + color);
}
}

int EstimateRenderTextureSize(int width, int height, int depth, RenderTextureFormat format,
                              DepthBufferFormat depthFormat, TextureDimension dimension, bool mipmaps)
{
    return EstimateSize(width, height, depth, format, depthFormat, dimension, mipmaps);
}

size_t RenderTexture::GetRuntimeMemorySize() const
{
    const int32_t total = EstimateSize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension,
                                       m_MipMap);
    // Every sample is charged for colour and depth alike: an estimate of 611669 at 4 samples gives
    // 2446676. The product wraps at 32 bits before it is widened.
    return (size_t)(uint32_t)((uint32_t)total * (uint32_t)m_AntiAliasing);
}

// ---------------------------------------------------------------------------
// Life on the device

bool RenderTexture::Create()
{
    // All checks come before the first surface is made, so a failure among them leaves nothing to
    // free. The size or depth format may already have been adjusted by then, and those changes
    // stay in the description.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture)
        return false;
    // Lets callers such as SetActive call Create before each use at little cost.
    if (IsCreated())
        return true;
    DestroySurfaces();

    const int instanceID = GetInstanceID();
    auto fail = [&](const char* message) {
        ErrorStringObject(message, instanceID);
        return false;
    };

    if (m_Width < 1 || m_Height < 1)
        return fail("RenderTexture.Create failed: width & height must be larger than 0");
    if (m_Dimension == kTexDimCube && (!IsPositivePowerOfTwo(m_Width) || !IsPositivePowerOfTwo(m_Height) || m_Width != m_Height))
        return fail("RenderTexture.Create failed: cube maps must be power of two and width must match height");

    GfxDevice& device = GetGfxDevice();
    // Shrinks a power-of-two texture until the device takes it: if 8192 by 1024 is refused, 4096
    // by 512 is tried next. Other sizes fail at once, as halving would not keep them exact.
    while (!device.IsRenderTargetConfigValid(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        if (!IsPositivePowerOfTwo(m_Width) || !IsPositivePowerOfTwo(m_Height))
            return fail("RenderTexture.Create failed: requested size is too large.");
        // Halving stops at 4, so a limit of 3 or less could never be met and the loop would not
        // end.
        if (caps.maxRenderTextureSize <= 3)
            return fail("RenderTexture.Create failed: maxRenderTextureSize is too small");
        m_Width = std::max(m_Width / 2, 4);
        m_Height = std::max(m_Height / 2, 4);
    }

    // The range test must come first, because the format indexes the capability table.
    if (!ValidRTFormat(m_ColorFormat) || !caps.supportsRenderTextureFormat[m_ColorFormat])
        return fail("RenderTexture.Create failed: format unsupported.");
    // Taken after the loop above, so it describes the size that will really be created.
    const bool isPOT = IsPositivePowerOfTwo(m_Width) && IsPositivePowerOfTwo(m_Height);
    if (!isPOT && caps.npotRenderTextureSupport == 0)
        return fail("RenderTexture.Create failed: non-power-of-two sizes not supported.");
    if (m_Dimension == kTexDimCube && (!caps.hasRenderToCubemap || IsDepthRTFormat(m_ColorFormat)))
        return fail("RenderTexture.Create failed: cubemap not supported.");
    if (m_Dimension == kTexDim3D && !(caps.has3DTexture && caps.supportsRenderTo3DTexture))
        return fail("RenderTexture.Create failed: volume texture not supported.");
    // The device checks width and height only: a volume holds no more slices
    // than a volume texture may (int.MaxValue would ask the device for a
    // surface of terabytes).
    if (m_Dimension == kTexDim3D && m_VolumeDepth > kMaxVolumeDepth)
        return fail("RenderTexture.Create failed: volume depth is too large.");

    const bool nativeDepth = IsNativeDepthTexture();
    // The depth surface is the texture here, so without a depth format there would be nothing to
    // render into or sample. The change is written to the description and lasts.
    if (nativeDepth && m_DepthFormat == kDepthFormatNone)
    {
        LogWarning("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to "
                   "a 16 bit depth buffer.",
                   instanceID);
        m_DepthFormat = kDepthFormat16;
    }

    const bool wantMips = GetSupportedMipMapFlag(m_MipMap);

    // Only the surface gets the resolved format; m_ColorFormat keeps the symbolic default.
    RenderTextureFormat surfaceFormat = m_ColorFormat;
    if (surfaceFormat == kRTFormatDefaultHDR)
        surfaceFormat = device.GetDefaultHDRRTFormat();
    else if (surfaceFormat == kRTFormatDefault)
        surfaceFormat = device.GetDefaultRTFormat();

    int samples = std::min(std::max(m_AntiAliasing, 1), 8);
    if (caps.hasMultiSample)
    {
        const bool validFormat = ValidRTFormat(surfaceFormat);
        const uint32_t mask = !validFormat ? 0u
                              : m_SRGB     ? caps.sRGBRenderTextureSampleCountMask[surfaceFormat]
                                           : caps.renderTextureSampleCountMask[surfaceFormat];
        const uint32_t depthMask = caps.depthSampleCountMask[m_DepthFormat];
        // Walks down to a sample count that colour and depth both support, where bit n of a mask
        // stands for n samples. With colour bits 2 and 4 but depth bit 2 only, a request for 8
        // fails, 4 fails on depth, and 2 is taken. If nothing fits, it ends at 1.
        while (samples >= 2)
        {
            const uint32_t bit = 1u << samples;
            if ((mask & bit) != 0 && (depthMask & bit) != 0)
                break;
            if (samples > 3)
                samples /= 2;
            else
                samples = 1;
        }
    }
    else
        samples = 1;
    // Multisampling is kept for plain 2D textures only.
    if (m_Dimension != kTexDim2D)
        samples = 1;

    TextureID colorTexture = 0;
    TextureID depthTexture = 0;
    bool resolve = false;
    if (nativeDepth)
    {
        // A multisampled native depth surface gets no texture ID.
        depthTexture = samples == 1 ? m_TexID : 0;
        m_DepthTexIDInUse = false;
    }
    else
    {
        // The colour surface takes the main texture ID when it can be sampled directly or the
        // device resolves it by itself. Otherwise it goes without an ID, and a separate
        // single-sample resolve surface takes the ID further down.
        if (samples < 2 || caps.hasMultiSampleAutoResolve)
            colorTexture = m_TexID;
        else
            resolve = true;
        // Under these conditions the depth buffer is backed by its own texture ID, apart from the
        // colour texture. ApplySettings and the ID map depend on this flag, so it is settled
        // before either is used.
        m_DepthTexIDInUse = m_Dimension == kTexDim2D && samples == 1 && m_DepthFormat != kDepthFormatNone &&
                            caps.supportsDepthStencilTexture && !caps.buggyPackedDepthStencil;
        depthTexture = m_DepthTexIDInUse ? m_DepthTexID : 0;
    }

    unsigned colorFlags = 0;
    // Mips are asked for only with power-of-two sizes and a single sample, even if the description
    // wants them.
    if (wantMips && isPOT && samples < 2)
        colorFlags |= kSurfaceCreateMipmap;
    if (m_GenerateMips)
        colorFlags |= kSurfaceCreateAutoGenMips;
    if (m_SRGB)
        colorFlags |= kSurfaceCreateSRGB;
    if (m_EnableRandomWrite)
        colorFlags |= kSurfaceCreateRandomWrite;
    if (nativeDepth || (samples < 2 && colorTexture == 0))
        colorFlags |= kSurfaceCreateNeverUsed;
    if (m_VRMode)
        colorFlags |= kSurfaceCreateVR;

    m_ColorSurface = device.CreateRenderColorSurface(colorTexture, m_Width, m_Height, samples, m_VolumeDepth,
                                                     m_Dimension, surfaceFormat, colorFlags);
    // This is the target of the multisample resolve, so it has one sample and the texture ID that
    // shaders read, with otherwise the same description.
    if (resolve)
        m_ResolveSurface = device.CreateRenderColorSurface(m_TexID, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension,
                                                           surfaceFormat, colorFlags);

    unsigned depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
    {
        depthFlags |= kSurfaceCreateShadowmap;
        m_ShadowSamplingMode = (ShadowSamplingMode)0;
    }
    if (m_DepthResolveTarget)
        depthFlags |= kSurfaceCreateDepthResolve;
    if (depthTexture == 0 && m_DepthFormat == kDepthFormatNone)
        depthFlags |= kSurfaceCreateNeverUsed;
    m_DepthSurface = device.CreateRenderDepthSurface(depthTexture, m_Width, m_Height, samples, m_Dimension,
                                                     m_DepthFormat, depthFlags);

    if (!m_ColorSurface.IsValid() || !m_DepthSurface.IsValid())
    {
        ErrorStringObject("RenderTexture.Create failed", instanceID);
        // Frees whichever of the pair was made. The registered size is still 0 here, so the
        // device's memory total does not change.
        DestroySurfaces();
        // A resolve surface without a colour or depth surface is not seen by DestroySurfaces.
        device.DestroyRenderSurface(m_ResolveSurface);
        m_ColorSurface.Reset();
        m_DepthSurface.Reset();
        return false;
    }

    // The amount is remembered so that DestroySurfaces subtracts exactly what was added, without
    // estimating again.
    m_RegisteredMemorySize = (int)GetRuntimeMemorySize();
    device.AddRenderTextureMemory(m_RegisteredMemorySize);
    AddToTextureIDMap(m_TexID, this);
    if (m_DepthTexIDInUse)
        AddToTextureIDMap(m_DepthTexID, this);
    if (m_FromScriptPool)
    {
        device.SetSurfaceFlags(m_ColorSurface, 2, ~3u);
        device.SetSurfaceFlags(m_DepthSurface, 2, ~3u);
    }
    device.SetRenderSurfaceName(m_ColorSurface.object, GetName());
    device.SetRenderSurfaceName(m_DepthSurface.object, GetName());
    // Both surfaces are entered, so that GetActive and SetActive can find the texture from the
    // depth surface when no colour surface is active.
    RenderTextureMap::Update(m_ColorSurface.object, this);
    RenderTextureMap::Update(m_DepthSurface.object, this);
    SetStoredColorSpaceNoDirtyNoApply(m_SRGB ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
    // Uses the mips that were granted, not those wanted: a 300 by 200 texture with mipmaps
    // requested ends with a count of 1. It also brings the texel sizes in line with a size halved
    // above.
    OnUpdateExtents((colorFlags & kSurfaceCreateMipmap) != 0);
    ApplySettings();
    return true;
}

void RenderTexture::Release()
{
    if (IsCreated() && GetActive(0) == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        // The screen is bound before the surfaces go, so the device is not left with destroyed
        // surfaces as its active target.
        SetActive(nullptr, 0, (CubemapFace)-1, 0);
    }
    DestroySurfaces();
}

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated())
        return;
    // The map is keyed by the surface object, so the entries go while the handles still hold it.
    RenderTextureMap::Remove(m_ColorSurface.object);
    RenderTextureMap::Remove(m_DepthSurface.object);
    GfxDevice& device = GetGfxDevice();
    device.AddRenderTextureMemory(-(int64_t)m_RegisteredMemorySize);
    m_RegisteredMemorySize = 0;
    RenderSurfaceHandle* surfaces[3] = {&m_ColorSurface, &m_ResolveSurface, &m_DepthSurface};
    for (RenderSurfaceHandle* surface : surfaces)
    {
        if (!surface->IsValid())
            continue;
        // The hook runs before the surface is destroyed, so whoever listens can still compare or
        // drop its own reference to it.
        if (s_CameraHooks.surfaceDestroyed != nullptr)
            s_CameraHooks.surfaceDestroyed(surface->object, this);
        device.DestroyRenderSurface(*surface);
        surface->Reset();
    }
}

void RenderTexture::DiscardContents()
{
    DiscardContents(true, true);
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (!IsCreated())
        return;
    RenderTextureDiscardContents(this, color, depth);
}

// A null texture stands for the screen, whose back buffer has no resolve surface; that handle then
// stays empty and is skipped. Colour covers both the multisampled surface and its resolved copy.
void RenderTextureDiscardContents(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle colorSurface, resolveSurface, depthSurface;
    if (texture != nullptr)
    {
        colorSurface = texture->GetColorSurfaceHandle();
        resolveSurface = texture->GetResolveSurfaceHandle();
        depthSurface = texture->GetDepthSurfaceHandle();
    }
    else
    {
        colorSurface = device.GetBackBufferColorSurface();
        depthSurface = device.GetBackBufferDepthSurface();
    }
    if (color && colorSurface.IsValid())
        device.DiscardContents(colorSurface);
    if (color && resolveSurface.IsValid())
        device.DiscardContents(resolveSurface);
    if (depth && depthSurface.IsValid())
        device.DiscardContents(depthSurface);
}

void RenderTexture::MarkRestoreExpected()
{
    GfxDevice& device = GetGfxDevice();
    device.IgnoreNextUnresolveOnRS(m_ColorSurface);
    device.IgnoreNextUnresolveOnRS(m_DepthSurface);
    device.IgnoreNextUnresolveOnRS(m_ResolveSurface);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    // Does nothing unless Create made a separate resolve surface, as with single-sample textures
    // or devices that resolve by themselves.
    if (m_ResolveSurface.IsValid())
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, m_ResolveSurface);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!IsCreated())
        Create();
    RenderSurfaceHandle surface = m_AntiAliasing < 2 ? m_ColorSurface : m_ResolveSurface;
    if (!surface.IsValid())
        return;
    const int grabX = std::max(x, 0);
    const int grabY = std::max(y, 0);
    // A negative origin is moved to 0 and the part cut off is taken from the size: x = -10 with
    // width 100 grabs 90 pixels from 0. The result is then capped at the texture's own size.
    const int grabWidth = std::min(m_Width, width + std::min(x, 0));
    const int grabHeight = std::min(m_Height, height + std::min(y, 0));
    GetGfxDevice().GrabIntoRenderTexture(surface, m_DepthSurface, grabX, grabY, grabWidth, grabHeight);
}

void RenderTexture::CorrectVerticalTexelSize(bool positive)
{
    if (GetGraphicsCaps().renderTargetsNeedNoFlip)
        return;
    // Only the sign changes, so repeating the call with the same argument has no effect.
    // OnUpdateExtents makes the value positive again.
    if (positive ? m_TexelSizeY < 0.0f : m_TexelSizeY > 0.0f)
        m_TexelSizeY = -m_TexelSizeY;
}

void RenderTexture::ApplySettings()
{
    const GfxDeviceRenderer renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
        renderer == kGfxRendererOpenGLCore)
    {
        // On the OpenGL renderers, half and float formats may not support filtering, so the stored
        // filter mode itself is forced to 0.
        if ((IsHalfRTFormat(m_ColorFormat) && !caps.halfRenderTextureFilterable) ||
            (IsFloatRTFormat(m_ColorFormat) && !caps.floatRenderTextureFilterable))
            m_TextureSettings.m_FilterMode = 0;
    }
    if (IsDepthRTFormat(m_ColorFormat) || m_DepthTexIDInUse || m_VRMode)
        m_TextureSettings.m_Aniso = 0;
    // The adjustments above hold without a device; from here on one is needed.
    if (!IsGfxDevice())
        return;
    // A stored sRGB or linear tag counts only in linear colour space; otherwise 0 is passed.
    const TextureColorSpace colorSpace = LinearColorSpaceActive() ? m_ColorSpace : (TextureColorSpace)0;
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode());
    // The depth texture is a second device texture, so it needs the same sampling settings applied
    // under its own ID.
    if (m_DepthTexIDInUse)
        m_TextureSettings.Apply(m_DepthTexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode());
}

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode)
{
    // Loading writes the fields directly and bypasses the setters, so their limits are restored
    // here. The sample count is only clamped: a loaded 3 stays 3, and Create brings it down to a
    // supported count.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::min(std::max(m_AntiAliasing, 1), 8);
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    // Cube faces must be square, so the width wins.
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    // Wrap mode 0 is replaced by 1 for sizes that are not powers of two, and below for depth
    // formats whatever the stored mode.
    if ((!IsPositivePowerOfTwo(m_Width) || !IsPositivePowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    RenderTextureList& list = gRenderTextures();
    // A texture can be awoken more than once, so it is taken out first to avoid being linked and
    // counted twice.
    list.Unlink(m_ListNode);
    list.PushFront(m_ListNode);
    OnUpdateExtents(m_MipMap);
}

void RenderTexture::MainThreadCleanup()
{
    // Release runs first, while the texture is still registered, and rebinds the screen if this
    // texture is active. The base class cleanup comes last.
    Release();
    gRenderTextures().Unlink(m_ListNode);
    RemoveFromTextureIDMap(m_DepthTexID);
    Super::MainThreadCleanup();
}

// ---------------------------------------------------------------------------
// Binding

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, CubemapFace face, unsigned flags)
{
    if (!IsGfxDevice())
        return false;
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
    RenderTexture* textures[1] = {nullptr};
    int mip = 0;
    if (texture != nullptr && GetGraphicsCaps().hasRenderToTexture)
    {
        // Surfaces are made on first use. If that fails, the screen is bound instead, so a true
        // result does not prove that this texture became the target.
        texture->Create();
        if (texture->IsCreated())
        {
            color = texture->m_ColorSurface;
            depth = texture->m_DepthSurface;
            textures[0] = texture;
            // A texture without mips has only level 0, whatever the caller asked for.
            mip = texture->HasMipMap() ? mipLevel : 0;
        }
    }
    if (textures[0] == nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
    }
    return SetActive(1, &color, depth, textures, mip, face, flags);
}

bool RenderTexture::SetActive(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTexture** textures, int mipLevel, CubemapFace face, unsigned flags)
{
    GfxDevice& device = GetGfxDevice();
    const bool renderTextures = GetGraphicsCaps().hasRenderToTexture;
    GfxRenderTargetSetup setup = {};
    // The setup is filled for at most 8 colour targets, and for just one, the screen, when
    // textures cannot be rendered to.
    setup.colorCount = renderTextures ? std::min(count, 8) : 1;
    for (int i = 0; i < setup.colorCount; ++i)
    {
        RenderSurfaceHandle surface = colors[i];
        // An empty handle in any slot means the back buffer.
        if (!surface.IsValid() || !renderTextures)
            surface = device.GetBackBufferColorSurface();
        setup.color[i] = surface;
        if (surface.IsValid())
        {
            // The pending actions are taken even when the flag below overrides the load action, so
            // that they do not linger until a later bind.
            TakePendingActions(surface.object, setup.colorLoadAction[i], setup.colorStoreAction[i]);
            if (flags & kRTSetActiveDontRestoreColor)
                setup.colorLoadAction[i] = kLoadActionDontCare;
        }
    }
    RenderSurfaceHandle depthSurface = depth;
    if (!depthSurface.IsValid() || !renderTextures)
        depthSurface = device.GetBackBufferDepthSurface();
    setup.depth = depthSurface;
    if (depthSurface.IsValid())
    {
        TakePendingActions(depthSurface.object, setup.depthLoadAction, setup.depthStoreAction);
        if (flags & kRTSetActiveDontRestoreDepth)
            setup.depthLoadAction = kLoadActionDontCare;
    }
    setup.cubemapFace = (int32_t)face;
    const RenderSurfaceBase* first = setup.color[0].object;
    if (first == nullptr || first->backBuffer)
        setup.mipLevel = 0;
    else
    {
        const int mipCount = CalculateMipMapCount3D(first->width, first->height, 1);
        // The level is held within the first surface's chain: if the count comes to 9, a request
        // for 20 becomes 8 and -1 becomes 0. Screen targets use level 0.
        setup.mipLevel = std::min(std::max(mipLevel, 0), mipCount - 1);
    }
    setup.flags = 0;
    if (flags & kRTSetActiveDontRestoreColor)
        setup.flags |= kSetupDontRestoreColor;
    if (flags & kRTSetActiveDontRestoreDepth)
        setup.flags |= kSetupDontRestoreDepth;
    if (flags & kRTSetActiveMarkRestoreExpected)
        setup.flags |= kSetupMarkRestoreExpected;
    if (flags & kRTSetActiveForceRebind)
        setup.flags |= kSetupForceRebind;
    return SetActive(setup, textures, flags);
}

bool RenderTexture::SetActive(GfxRenderTargetSetup& setup, RenderTexture** textures, unsigned flags)
{
    // Only the first texture is looked at, and a volume is refused before any device state
    // changes.
    RenderTexture* first = textures != nullptr ? textures[0] : nullptr;
    if (first != nullptr && first->GetDimension() == kTexDim3D)
    {
        LogRepeatingStringWithFlags("3D RenderTexture cannot be set as active render target", kLogModeError,
                                    first->GetInstanceID());
        return false;
    }

    GfxDevice& device = GetGfxDevice();
    const int activeCount = device.GetActiveRenderTargetCount();
    // Before the switch, each colour target that is being left has its multisampled surface
    // resolved into the one shaders read. This must precede SetRenderTargets, because the device's
    // active list is the only record here of what was bound.
    for (int i = 0; i < activeCount; ++i)
    {
        RenderSurfaceHandle active = device.GetActiveRenderColorSurface(i);
        bool stays = false;
        if (active.IsValid() && (setup.flags & kSetupDontRestoreDepth) == 0)
            for (int j = 0; j < setup.colorCount; ++j)
                stays = stays || setup.color[j].object == active.object;
        if (stays)
            continue;
        // Without a colour surface, the active depth surface still identifies the texture being
        // left.
        if (!active.IsValid())
            active = device.GetActiveRenderDepthSurface();
        RenderTexture* leaving = RenderTextureMap::Query(active.object);
        if (leaving != nullptr && leaving->m_AntiAliasing > 1 && leaving->m_ResolveSurface.IsValid())
            device.ResolveColorSurface(leaving->m_ColorSurface, leaving->m_ResolveSurface);
    }

    device.SetRenderTargets(setup);

    const RenderSurfaceBase* color0 = setup.color[0].object;
    const bool backBuffer = color0 == nullptr || color0->backBuffer;
    if ((flags & kRTSetActiveKeepViewport) == 0)
    {
        RectT<int> viewport;
        // Each mip level halves the size, so a 1024 by 512 surface at level 2 gets a 256 by 128
        // viewport.
        if (!backBuffer)
            viewport = RectT<int>(0, 0, color0->width >> setup.mipLevel, color0->height >> setup.mipLevel);
        else
        {
            // On the screen, a camera that is rendering supplies the rectangle. Failing that it is
            // the whole screen, or an empty rectangle when there is no screen manager.
            if (s_CameraHooks.renderingCameraRect == nullptr || !s_CameraHooks.renderingCameraRect(viewport))
            {
                ScreenManager* screen = GetScreenManagerPtr();
                viewport = screen != nullptr ? RectT<int>(0, 0, screen->GetWidth(), screen->GetHeight()) : RectT<int>(0, 0, 0, 0);
            }
        }
        ApplyViewportOffsetIfNeeded(device, viewport);
        device.SetViewport(viewport);
    }

    // Textures are flipped by default, each through its own setting, while the back buffer is
    // flipped only if its surface carries the no-flip bit. Devices that need no flip skip the
    // question.
    bool invert;
    if (GetGraphicsCaps().renderTargetsNeedNoFlip)
        invert = false;
    else if (backBuffer)
        invert = color0 != nullptr && (color0->flags & kSurfaceCreateNoFlip) != 0;
    else
        invert = first != nullptr ? first->m_InvertProjection : true;
    device.SetInvertProjectionMatrix(invert);
    return true;
}

RenderTexture* RenderTexture::GetActive(int index)
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle surface = device.GetActiveRenderColorSurface(index);
    // A depth-only target is found through its depth surface. The result is null when there is no
    // device or no valid surface.
    if (!surface.IsValid())
        surface = device.GetActiveRenderDepthSurface();
    return surface.IsValid() ? RenderTextureMap::Query(surface.object) : nullptr;
}

RenderTexture* EnsureRenderTextureIsCreated(RenderTexture* texture)
{
    if (!GetGraphicsCaps().hasRenderToTexture || texture == nullptr)
        return nullptr;
    texture->Create();
    // Callers get either a texture with surfaces or null, so one null test covers missing support,
    // a null argument and failed creation.
    return texture->IsCreated() ? texture : nullptr;
}

bool RenderTextureSupportsStencil(RenderTexture* texture)
{
    if (!GetGraphicsCaps().hasStencil)
        return false;
    if (texture != nullptr)
        return texture->GetDepthFormat() > kDepthFormat16;
    return GetGfxDevice().GetFramebufferDepthFormat() > kDepthFormat16;
}

void RenderTexture::ReleaseAll()
{
    // With the screen bound first, Release does not find its texture active and raises no error
    // for it.
    if (IsGfxDevice())
        SetActive(nullptr, 0, (CubemapFace)-1, 0);
    RenderTextureList& list = gRenderTextures();
    for (RenderTextureListNode* node = list.head.next; node != &list.head;)
    {
        // The next node is read before Release, so the walk goes on even if this one leaves the
        // list meanwhile. Release gives up surfaces only; the textures stay listed and can be
        // created again.
        RenderTextureListNode* next = node->next;
        node->texture->Release();
        node = next;
    }
}

int RenderTexture::GetLiveRenderTextureCount()
{
    // Counts awoken textures, whether or not they have surfaces.
    return gRenderTextures().count;
}

// ---------------------------------------------------------------------------
// Serialization

template<class TransferFunction>
void RenderTexture::TransferRenderTextureFields(TransferFunction& transfer)
{
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    // The enums travel as plain ints through locals, which are copied back only when reading.
    int depthFormat = (int)m_DepthFormat;
    transfer.Transfer(depthFormat, "m_DepthFormat");
    int colorFormat = (int)m_ColorFormat;
    transfer.Transfer(colorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // The three flags before this are single bytes, so the stream is padded before the settings
    // follow. Reading and writing share this sequence, so a change of order changes the stored
    // layout.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    if constexpr (TransferFunction::IsReading())
    {
        m_DepthFormat = (DepthBufferFormat)depthFormat;
        m_ColorFormat = (RenderTextureFormat)colorFormat;
    }
}

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A pass that remaps object references has nothing to do with these numbers, flags and
    // sampling settings, so they are left out.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
        TransferRenderTextureFields(transfer);
}

IMPLEMENT_OBJECT_CLASS(RenderTexture, RenderTexture)
IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks)
{
    // Replaces the whole set. To change one hook, start from the set that
    // GetRenderTextureCameraHooks returns.
    s_CameraHooks = hooks;
}

const RenderTextureCameraHooks& GetRenderTextureCameraHooks()
{
    return s_CameraHooks;
}
