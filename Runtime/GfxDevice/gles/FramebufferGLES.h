#pragma once

// Render-target setups turned into GL framebuffer objects, one cache per GL
// context, with deferred binding, lazy viewport and scissor, load and store
// actions, and clean-up when surfaces die.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/gles/BlitFramebufferGLES.h"
#include "Runtime/Math/Rect.h"

class ApiGLES;
class GfxContextGLES;
class ImageReference;
struct DeviceStateGLES;

/// The GL core render surface: the engine's record and the GL objects behind it.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    enum Flags : uint32_t { kFlagMipBit = 0x02, kFlagSRGB = 0x04, kFlagDummy = 0x40, kFlagAutoMip = 0x80 };
    enum LoadAction : uint8_t { kLoad = 0, kClear = 1, kDontCare = 2 };
    enum StoreAction : uint8_t { kStore = 0, kDiscard = 1 };
    uint8_t loadAction;
    uint8_t storeAction;
    uint32_t renderbuffer;
    uint32_t format; ///< gl::TexFormat; 0 = none
    uint32_t stencilRenderbuffer;
};

namespace gles
{
inline bool IsDummySurface(const RenderSurfaceBase* s) { return s != nullptr && (s->flags & RenderSurfaceGLES::kFlagDummy) != 0; }
} // namespace gles

/// The attachments of a setup, as the key of the framebuffer cache.
struct GLESRenderTargetSetup
{
    uint32_t colorCount;
    uint32_t colorTexture[8];
    uint32_t colorRenderbuffer[8];
    uint32_t depthTexture;
    uint32_t depthRenderbuffer;
    uint32_t stencilRenderbuffer;
    int32_t mipLevel;
    int32_t cubeFace;
    uint8_t hasDepth;

    GLESRenderTargetSetup();
    explicit GLESRenderTargetSetup(const GfxRenderTargetSetup& setup);
    bool operator<(const GLESRenderTargetSetup& o) const;
    bool operator==(const GLESRenderTargetSetup& o) const { return !(*this < o) && !(o < *this); }
};

class GfxFramebufferGLES
{
public:
    enum Builtin { kDefault = 0, kPending = 1, kCurrent = 2 };
    enum ClearFlags { kClearColor = 1, kClearDepth = 2, kClearStencil = 4 };

    GfxFramebufferGLES(ApiGLES& api, void* owner);
    ~GfxFramebufferGLES();

    uint32_t GetFramebufferName(const GfxRenderTargetSetup& setup);
    uint32_t GetFramebufferNameFromColorAttachment(RenderSurfaceBase* surface);
    uint32_t GetFramebufferNameFromDepthAttachment(RenderSurfaceBase* surface);
    void RegisterExternalFBO(const GfxRenderTargetSetup& setup, uint32_t name);

    void SetupDefaultFramebuffer(RenderSurfaceBase** color, RenderSurfaceBase** depth, uint32_t defaultName);
    void UpdateDefaultFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t name);
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void UpdateDefaultFramebufferViewport();
    void EnsureDefaultFBOInited();

    void Activate(const GfxRenderTargetSetup& setup);
    void Activate(Builtin builtin, bool discard);
    void Prepare();
    void MakeCurrentFramebuffer(Builtin builtin);
    uint32_t GetCurrentFramebufferName() const { return m_BoundName; }
    void InvalidateActiveFramebufferState();
    bool IsPrepared() const { return m_Prepared; }

    void SetViewport(const RectT<int>& rect);
    void SetScissor(const RectT<int>& rect);
    void ApplyViewport();
    void ApplyScissor();

    void Clear(DeviceStateGLES& state, uint32_t flags, const float color[4], float depth, int stencil);
    void InvalidateAttachments();
    void InvalidateAttachments(const bool colors[8], bool depth);
    void DiscardContents(RenderSurfaceBase* surface);
    /// The device's SetRenderTargets: nothing for the pending setup unless flag 0x10 forces it.
    void SetRenderTargets(DeviceStateGLES& state, const GfxRenderTargetSetup& setup);

    void ReleaseFramebuffer(RenderSurfaceBase* surface, GfxContextGLES* context);
    void CleanupFBOMapForTextureID(uint32_t id);
    void CleanupFBOMapForRBID(uint32_t name);
    void AddRenderSurfaceToDeferredFBOInvalidateList(const RenderSurfaceBase* surface);
    void ProcessInvalidatedRenderSurfaces();
    void Invalidate();

    gles::BlitFramebufferDrawQuad& BlitQuad(DeviceStateGLES& state);

    // Grabs and readbacks; each leaves the draw and read bindings as it found them.
    void GrabIntoRenderTexture(DeviceStateGLES& state, RenderSurfaceBase* destination, int x, int y, int width, int height);
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY);
    void ReadbackResolveMSAA(RenderSurfaceBase* destination, RenderSurfaceBase* source);
    void ReadbackDepthIntoRenderTexture(RenderSurfaceBase* destination);
    /// A single-sample copy of a multisampled source bound for reading, or null when none is needed.
    RenderSurfaceGLES* PrepareReadbackResolveMSAA(RenderSurfaceGLES* source, RenderSurfaceGLES* other);
    void DisposeReadbackSurface(RenderSurfaceGLES* temporary, uint32_t drawBinding);
    int GetSamplesCount() const { return m_SampleCount; }
    const GfxRenderTargetSetup& GetSetup(Builtin builtin) const { return builtin == kDefault ? m_DefaultSetup : builtin == kPending ? m_PendingSetup : m_CurrentSetup; }
    uint32_t GetDefaultName() const { return m_DefaultName; }
    size_t GetCachedCount() const { return m_FBOs.size(); }
    const RectT<int>& GetRequestedViewport() const { return m_RequestedViewport; }

private:
    typedef std::map<GLESRenderTargetSetup, uint32_t> FBOMap;
    /// Unbinds, detaches and deletes the cached FBOs the predicate names; true when the bound one went.
    template<class Predicate>
    bool DeleteFBOs(Predicate uses);
    static bool SetupUses(const GfxRenderTargetSetup& setup, const RenderSurfaceBase* surface);
    void StoreActionFlags(bool colors[8], bool& depth);
    /// Gives a new framebuffer the label its attachments share, if they share one.
    void LabelFramebuffer(uint32_t fbo, const GfxRenderTargetSetup& setup, const GLESRenderTargetSetup& key);
    /// Copies the surfaces' records into the default surfaces and maps the rebuilt default setup to name.
    void CopyDefaultSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);

    FBOMap m_FBOs;
    int m_SampleCount;
    GfxRenderTargetSetup m_DefaultSetup;
    GfxRenderTargetSetup m_CurrentSetup;
    uint32_t m_BoundName;
    RectT<int> m_AppliedViewport, m_AppliedScissor;
    GfxRenderTargetSetup m_PendingSetup;
    uint32_t m_PendingName;
    GLESRenderTargetSetup m_PendingKey; ///< key of the setup as requested, before the default substitution
    RectT<int> m_RequestedViewport, m_RequestedScissor;
    bool m_Prepared;
    void* m_Owner;
    ApiGLES& m_Api;
    gles::BlitFramebufferDrawQuad m_BlitQuad;
    uint32_t m_DefaultName;
    RenderSurfaceGLES m_DefaultColor, m_DefaultDepth;
    std::vector<uint32_t> m_DeferredTextures, m_DeferredRenderbuffers;
    bool m_DefaultRegistered;
    bool m_DefaultOffscreen; ///< offscreen surfaces stand for the back buffer
};

/// Per native GL context: its framebuffer cache and default vertex array.
class GfxContextGLES
{
public:
    class Instance
    {
    public:
        explicit Instance(ApiGLES& api);
        ~Instance();
        GfxFramebufferGLES& GetFramebuffer() { return m_Framebuffer; }
        void Invalidate();
        uint32_t defaultVertexArray;

    private:
        GfxFramebufferGLES m_Framebuffer;
    };

    GfxContextGLES() : m_CurrentHandle(nullptr), m_Current(nullptr), m_FirstHandle(nullptr), m_First(nullptr) {}
    ~GfxContextGLES();

    Instance* MakeCurrent(ApiGLES& api, void* handle);
    void Invalidate(ApiGLES& api);
    Instance* GetCurrent() const { return m_Current; }
    GfxFramebufferGLES& GetFramebuffer() const { return m_Current->GetFramebuffer(); }
    uint32_t GetDefaultFBO() const { return m_Current->GetFramebuffer().GetDefaultName(); }
    uint32_t GetDefaultVertexArray();
    void AddRenderSurfaceToDeferredFBOInvalidateList(const RenderSurfaceBase* surface);
    size_t GetInstanceCount() const { return m_Instances.size(); }

private:
    std::map<void*, Instance*> m_Instances;
    void* m_CurrentHandle;
    Instance* m_Current;
    void* m_FirstHandle;
    Instance* m_First;
};
