#pragma once

#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Textures/Texture.h"

struct GfxRenderTargetSetup;
struct ShaderPassContext;
class RenderTexture;

// Render texture colour formats (RenderTextureFormat values).
constexpr RenderTextureFormat kRTFormatColor32 = (RenderTextureFormat)0;
constexpr RenderTextureFormat kRTFormatDepth = (RenderTextureFormat)1;
constexpr RenderTextureFormat kRTFormatColorHalf = (RenderTextureFormat)2;
constexpr RenderTextureFormat kRTFormatShadowMap = (RenderTextureFormat)3;
constexpr RenderTextureFormat kRTFormatColor565 = (RenderTextureFormat)4;
constexpr RenderTextureFormat kRTFormatDefault = (RenderTextureFormat)7;
constexpr RenderTextureFormat kRTFormatDefaultHDR = (RenderTextureFormat)9;
constexpr RenderTextureFormat kRTFormatRFloat = (RenderTextureFormat)14;
constexpr RenderTextureFormat kRTFormatR8 = (RenderTextureFormat)16;
constexpr int kRTFormatCount = 22;

// Depth buffer formats (DepthBufferFormat values).
constexpr DepthBufferFormat kDepthFormatNone = (DepthBufferFormat)0;
constexpr DepthBufferFormat kDepthFormat16 = (DepthBufferFormat)1;
constexpr DepthBufferFormat kDepthFormat24 = (DepthBufferFormat)2;
constexpr int kDepthFormatCount = 3;

/// Bytes per pixel of each colour and depth format.
extern const int kRenderTextureFormatBPP[kRTFormatCount];
extern const int kDepthFormatBPP[kDepthFormatCount];

/// Flags of RenderTexture::SetActive.
enum RenderTextureSetActiveFlags
{
    kRTSetActiveKeepViewport = 1,
    kRTSetActiveMarkRestoreExpected = 2,
    kRTSetActiveDontRestoreColor = 4,
    kRTSetActiveDontRestoreDepth = 8,
    kRTSetActiveForceRebind = 16
};

/// A node of the list of live render textures.
struct RenderTextureListNode
{
    RenderTextureListNode* prev = nullptr;
    RenderTextureListNode* next = nullptr;
    RenderTexture* texture = nullptr;

    bool IsInList() const { return prev != nullptr; }
};

/// The texture the graphics device renders into (class 84). Its description
/// may change until it is created; once created it holds a colour, a resolve
/// (multisampled colour without self-resolve) and a depth surface.
class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RenderTexture() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void ThreadedCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    size_t GetRuntimeMemorySize() const override;

    TextureDimension GetDimension() const override { return m_Dimension; }
    ShadowSamplingMode GetShadowSamplingMode() const override { return m_ShadowSamplingMode; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImageImpl(ImageReference*, int, bool, int) const override { return false; }

    // The description; each setter refuses (with an error) once the texture is created.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int antiAliasing);
    void SetDepthFormat(DepthBufferFormat format);
    void SetColorFormat(RenderTextureFormat format);
    void SetDimension(TextureDimension dimension);
    void SetVolumeDepth(int depth);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetVR(bool vr);
    void SetEnableRandomWrite(bool enable);
    void SetShadowSamplingMode(ShadowSamplingMode mode);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    RenderTextureFormat GetColorFormat() const { return m_ColorFormat; }
    DepthBufferFormat GetDepthFormat() const { return m_DepthFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetVR() const { return m_VRMode; }
    bool GetEnableRandomWrite() const { return m_EnableRandomWrite; }
    bool GetFromScriptPool() const { return m_FromScriptPool; }
    void SetFromScriptPool(bool value) { m_FromScriptPool = value; }
    bool GetDepthResolveTarget() const { return m_DepthResolveTarget; }
    void SetDepthResolveTarget(bool value) { m_DepthResolveTarget = value; }
    TextureID GetDepthTextureID() const { return m_DepthTexID; }
    bool IsDepthTextureIDInUse() const { return m_DepthTexIDInUse; }
    int GetRegisteredMemorySize() const { return m_RegisteredMemorySize; }

    /// The mip flag the device allows for this texture's dimension.
    bool GetSupportedMipMapFlag(bool wanted) const;
    /// Texel size and mip count from the current size.
    void OnUpdateExtents(bool hasMips);

    bool IsCreated() const { return m_ColorSurface.IsValid() || m_DepthSurface.IsValid(); }
    /// Makes the device surfaces; true when created afterwards.
    bool Create();
    /// Destroys the surfaces, first leaving the texture when it is the active target.
    void Release();
    void DestroySurfaces();
    void DiscardContents();
    void DiscardContents(bool color, bool depth);
    void MarkRestoreExpected();
    void ResolveAntiAliasedSurface();
    void GrabPixels(int x, int y, int width, int height);
    void CorrectVerticalTexelSize(bool positive);
    /// Publishes the texture as the texture property name of the context's sheet.
    void SetGlobalProperty(int name, ShaderPassContext& context);

    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorSurface; }
    RenderSurfaceHandle GetResolveSurfaceHandle() const { return m_ResolveSurface; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthSurface; }

    static bool SetActive(RenderTexture* texture, int mipLevel, CubemapFace face, unsigned flags);
    static bool SetActive(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture** textures,
                          int mipLevel, CubemapFace face, unsigned flags);
    static bool SetActive(GfxRenderTargetSetup& setup, RenderTexture** textures, unsigned flags);
    /// The render texture of the device's active colour surface index, else of its depth surface.
    static RenderTexture* GetActive(int index = 0);

    static void ReleaseAll();
    static int GetLiveRenderTextureCount();

    template<class TransferFunction>
    void TransferRenderTextureFields(TransferFunction& transfer);

private:
    bool IsNativeDepthTexture() const;
    void OnSizeChanged();
    bool RefuseWhenCreated(const char* what);

    int m_Width;
    int m_Height;
    int m_AntiAliasing;
    int m_VolumeDepth;
    RenderTextureFormat m_ColorFormat;
    DepthBufferFormat m_DepthFormat;
    TextureDimension m_Dimension;
    ShadowSamplingMode m_ShadowSamplingMode;
    bool m_MipMap;
    bool m_GenerateMips;
    bool m_SRGB;
    bool m_VRMode;
    bool m_EnableRandomWrite;
    bool m_FromScriptPool;
    bool m_DepthResolveTarget;
    bool m_InvertProjection;
    TextureID m_DepthTexID;
    RenderSurfaceHandle m_ColorSurface;
    RenderSurfaceHandle m_ResolveSurface;
    RenderSurfaceHandle m_DepthSurface;
    int m_RegisteredMemorySize;
    RenderTextureListNode m_ListNode;
    bool m_DepthTexIDInUse;
};

/// Bytes a render texture of this description takes (32-bit arithmetic).
int EstimateRenderTextureSize(int width, int height, int depth, RenderTextureFormat format,
                              DepthBufferFormat depthFormat, TextureDimension dimension, bool mipmaps);
/// Creates rt unless render textures are unsupported; rt when it then has a surface, else null.
RenderTexture* EnsureRenderTextureIsCreated(RenderTexture* texture);
bool RenderTextureSupportsStencil(RenderTexture* texture);
/// Discards the contents of rt's surfaces (created or not), or of the back buffer for null.
void RenderTextureDiscardContents(RenderTexture* texture, bool color, bool depth);

/// What render textures, the temporary buffers and grab passes ask of the rendering area.
/// The rendering area installs them before main (Runtime/Rendering/RenderManager.cpp);
/// without them nobody is told of released surfaces and there is no current camera.
struct RenderTextureCameraHooks
{
    /// Tells the render manager and its cameras that texture lets go of surface.
    void (*surfaceDestroyed)(RenderSurfaceBase* surface, RenderTexture* texture);
    /// The current camera's pixel rectangle while it renders; false otherwise.
    bool (*renderingCameraRect)(RectT<int>& rect);
    /// The current camera's screen viewport; false without a current camera.
    bool (*currentCameraViewport)(RectT<int>& rect);
    /// What a grab pass copies from: the current camera's pixel rectangle, the
    /// rectangle it renders into now and whether it renders in HDR; false
    /// without a current camera (the grab pass then copies nothing).
    bool (*grabPassCamera)(RectT<float>& cameraRect, RectT<float>& renderRectangle, bool& usingHDR);
};
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks);
const RenderTextureCameraHooks& GetRenderTextureCameraHooks();

/// From device render surfaces to the render textures that own them.
class RenderTextureMap
{
public:
    static void Initialize();
    static void Cleanup();
    /// Inserts or overwrites; a null surface is ignored.
    static void Update(const RenderSurfaceBase* surface, RenderTexture* texture);
    static void Remove(const RenderSurfaceBase* surface);
    static RenderTexture* Query(const RenderSurfaceBase* surface);
};
