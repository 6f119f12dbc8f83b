/*
 * Maps render-target setups to GL framebuffer objects, building one on a cache miss and keeping it
 * under the GL names of its attachments. A target switch has two stages: Activate records a
 * pending setup and finds its framebuffer, then Prepare binds it with the viewport and scissor
 * requested by that time. Surfaces owned by the cache stand for the back buffer and fill in for a
 * missing first colour or depth target. Releasing a surface evicts the framebuffers that use it,
 * directly in one cache and through deferred lists in the others, with GfxContextGLES holding one
 * cache per native handle.
 */
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/gles/FramebufferGLES.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"

namespace
{
// Counts characters without the terminator, so the buffer that receives a label is one larger.
const int kMaxLabelLength = 128;

// Unchecked downcast: the object must really be a RenderSurfaceGLES. Null stays null, so callers
// can test the result instead of the argument.
RenderSurfaceGLES* GL(RenderSurfaceBase* s) { return static_cast<RenderSurfaceGLES*>(s); }

// Puts a surface into the state of a window-owned one: no GL names, format 0, load action kLoad
// and store action kStore, all of which are zero. The nonzero fields have to be set after the
// memset. Width and height stay 0 until UpdateDefaultFramebufferViewport fills them in.
void ResetSurface(RenderSurfaceGLES& s, bool color)
{
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    s.samples = 1;
    s.dim = kTexDim2D;
    s.colorSurface = color;
    s.backBuffer = true;
}
} // namespace

GLESRenderTargetSetup::GLESRenderTargetSetup()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    // -1 is the face used by the default setups too. Leaving 0 here would give a different key,
    // because operator< compares the face.
    cubeFace = -1;
}

// Builds the cache key from GL names rather than surface pointers, so two surface records with the
// same names, mip level and face share one framebuffer. Slots with a null surface keep the zeros
// from the memset.
GLESRenderTargetSetup::GLESRenderTargetSetup(const GfxRenderTargetSetup& setup)
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    const int count = std::min(std::max(setup.colorCount, 0), 8);
    // A lone dummy colour target counts as no colour at all, which makes the setup depth-only.
    // With two or more targets a dummy keeps its slot, so the later attachments keep their
    // indices. The clamp turns a count of -1 into 0 and 9 into 8, the size of the arrays.
    colorCount = (count == 1 && gles::IsDummySurface(setup.color[0].object)) ? 0 : (uint32_t)count;
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        const RenderSurfaceGLES* s = GL(setup.color[i].object);
        if (s == nullptr)
            continue;
        colorTexture[i] = s->textureID;
        colorRenderbuffer[i] = s->renderbuffer;
    }
    const RenderSurfaceGLES* d = GL(setup.depth.object);
    // A dummy depth surface is treated like a missing one: hasDepth stays 0 and the depth names
    // stay zero.
    if (d != nullptr && !gles::IsDummySurface(d))
    {
        hasDepth = 1;
        depthTexture = d->textureID;
        depthRenderbuffer = d->renderbuffer;
        stencilRenderbuffer = d->stencilRenderbuffer;
    }
    mipLevel = setup.mipLevel;
    cubeFace = setup.cubemapFace;
}

// Strict ordering for the map, and the basis of operator== as well. A field that changes what gets
// attached must be compared here, or two different setups would share one framebuffer. Colour
// slots past colorCount are not compared, and depth names count only when both keys have depth.
bool GLESRenderTargetSetup::operator<(const GLESRenderTargetSetup& o) const
{
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        if (colorTexture[i] != o.colorTexture[i])
            return colorTexture[i] < o.colorTexture[i];
        if (colorRenderbuffer[i] != o.colorRenderbuffer[i])
            return colorRenderbuffer[i] < o.colorRenderbuffer[i];
    }
    if (hasDepth != o.hasDepth)
        return hasDepth < o.hasDepth;
    if (hasDepth)
    {
        if (depthRenderbuffer != o.depthRenderbuffer)
            return depthRenderbuffer < o.depthRenderbuffer;
        if (depthTexture != o.depthTexture)
            return depthTexture < o.depthTexture;
        if (stencilRenderbuffer != o.stencilRenderbuffer)
            return stencilRenderbuffer < o.stencilRenderbuffer;
    }
    if (mipLevel != o.mipLevel)
        return mipLevel < o.mipLevel;
    return cubeFace < o.cubeFace;
}

GfxFramebufferGLES::GfxFramebufferGLES(ApiGLES& api, void* owner)
    : m_SampleCount(0), m_BoundName(0), m_PendingName(0), m_Prepared(false), m_Owner(owner), m_Api(api), m_DefaultName(0),
      m_DefaultRegistered(false), m_DefaultOffscreen(false)
{
    // The setups start out with no surfaces and no GL names. The default setup gets its surfaces
    // later, from SetupDefaultFramebuffer or CopyDefaultSurfaces.
    for (GfxRenderTargetSetup* s : {&m_DefaultSetup, &m_CurrentSetup, &m_PendingSetup})
    {
        std::memset(static_cast<void*>(s), 0, sizeof(*s));
        s->cubemapFace = -1;
    }
    std::memset(&m_BlitQuad, 0, sizeof(m_BlitQuad));
    ResetSurface(m_DefaultColor, true);
    ResetSurface(m_DefaultDepth, false);
}

GfxFramebufferGLES::~GfxFramebufferGLES() {}

// Returns the cached framebuffer for the setup, or creates one, attaches the surfaces and caches
// it. The draw binding is the same afterwards as before, so a lookup does not switch targets;
// MakeCurrentFramebuffer does that.
uint32_t GfxFramebufferGLES::GetFramebufferName(const GfxRenderTargetSetup& setup)
{
    const GLESRenderTargetSetup key(setup);
    FBOMap::const_iterator found = m_FBOs.find(key);
    if (found != m_FBOs.end())
        return found->second;

    const GraphicsCaps& caps = GetGraphicsCaps();
    // Attaching works on the bound framebuffer, so the new one has to be bound for a while. The
    // old binding is saved here and put back at the end.
    const uint32_t previous = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const uint32_t fbo = m_Api.CreateFramebuffer();
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, fbo);

    int level = setup.mipLevel;
    // Only the attached level falls back to 0; the key keeps the requested one. A request for
    // level 2 on such a device attaches level 0 and is cached under level 2, so the warning is
    // printed again only when that setup misses the cache.
    if (level != 0 && !caps.gles.framebufferFlag)
    {
        printf_console("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        level = 0;
    }
    uint32_t drawBuffers[8];
    const int count = (int)key.colorCount;
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceGLES* s = GL(setup.color[i].object);
        const bool dummy = s == nullptr || gles::IsDummySurface(s);
        // GL ES requires draw buffer i to be either attachment i or GL_NONE, so a dummy leaves a
        // hole instead of shifting the rest. Three targets with a dummy in the middle give
        // attachment 0, GL_NONE, attachment 2.
        drawBuffers[i] = dummy ? GL_NONE : GL_COLOR_ATTACHMENT0 + i;
        if (dummy)
            continue;
        const GLenum point = GL_COLOR_ATTACHMENT0 + i;
        const uint32_t texture = GetGLTextureName(s->textureID);
        // A surface counts as a texture only if it has both a GL texture and a format. Otherwise
        // its renderbuffer is attached. LabelFramebuffer repeats this test and has to agree with
        // it.
        if (texture != 0 && s->format != 0)
        {
            if (s->dim == kTexDimCube)
            {
                // The six face enumerants are consecutive, so the face is an offset from positive
                // X: 3 selects negative Y. The clamp turns the "no face" value -1 into 0 and keeps
                // larger values at 5.
                const int face = std::min(std::max(setup.cubemapFace, 0), 5);
                m_Api.glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, level);
            }
            else if (s->samples >= 2 && caps.gles.hasMultisampleRenderToTexture && m_Api.glFramebufferTexture2DMultisample != nullptr)
                m_Api.glFramebufferTexture2DMultisample(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, texture, level, s->samples);
            else
                m_Api.glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, texture, level);
        }
        else
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, s->renderbuffer);
    }

    if (key.hasDepth)
    {
        const RenderSurfaceGLES* d = GL(setup.depth.object);
        // Stencil is attached only when the device has it and the depth format carries it. A
        // format of 0 means none is known and rules stencil out.
        const bool depthStencil = caps.hasStencil && d->format != 0 && gl::IsFormatDepthStencil((gl::TexFormat)d->format);
        const uint32_t texture = GetGLTextureName(d->textureID);
        if (texture != 0)
        {
            m_Api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            if (depthStencil && caps.gles.hasRenderTargetStencil && d->stencilRenderbuffer != 0)
                m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d->stencilRenderbuffer);
            else
                m_Api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                             depthStencil && caps.gles.hasRenderTargetStencil ? texture : 0, 0);
        }
        else
        {
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d->renderbuffer);
            // A packed depth-stencil renderbuffer is attached to both points under the same name.
            // A separate stencil renderbuffer replaces it at the stencil point, and 0 leaves that
            // point empty for a depth-only format.
            const uint32_t stencil = depthStencil ? (d->stencilRenderbuffer != 0 ? d->stencilRenderbuffer : d->renderbuffer) : 0;
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
    }

    // Draw buffers are state of the framebuffer object, so setting them once at creation is
    // enough. A framebuffer without colour gets a single GL_NONE on devices that ask for it.
    if (count > 0 && caps.gles.hasDrawBuffers)
        m_Api.BindFramebufferDrawBuffers(fbo, count, drawBuffers);
    else if (count == 0 && caps.gles.requireDrawBufferNone)
    {
        const uint32_t none = GL_NONE;
        m_Api.BindFramebufferDrawBuffers(fbo, 1, &none);
    }

    if (caps.gles.hasDebugLabel)
        LabelFramebuffer(fbo, setup, key);

    m_Api.BindFramebuffer(gl::kDrawFramebuffer, previous);
    m_FBOs[key] = fbo;
    return fbo;
}

// Reads the debug label of each real attachment and copies it to the framebuffer if those found
// are identical. Attachments without a GL name or a label are ignored: "Shadow", "Shadow" and an
// unlabelled depth give "Shadow", while "A" and "B" give no label.
void GfxFramebufferGLES::LabelFramebuffer(uint32_t fbo, const GfxRenderTargetSetup& setup, const GLESRenderTargetSetup& key)
{
    std::string shared;
    bool differ = false;
    auto read = [&](const RenderSurfaceGLES* s) {
        const uint32_t texture = GetGLTextureName(s->textureID);
        const bool isTexture = texture != 0 && s->format != 0;
        const uint32_t name = isTexture ? texture : s->renderbuffer;
        if (name == 0)
            return;
        char text[kMaxLabelLength + 1] = {};
        int length = 0;
        m_Api.GetDebugLabel(isTexture ? gl::kObjectTypeTexture : gl::kObjectTypeRenderbuffer, name, sizeof(text), &length, text);
        // The reported length is clamped to 0..128 before it is used, so the string cannot reach
        // past the 129-byte buffer.
        const std::string label(text, (size_t)std::min(std::max(length, 0), kMaxLabelLength));
        if (label.empty())
            return;
        if (shared.empty())
            shared = label;
        else if (label != shared)
            differ = true;
    };
    for (uint32_t i = 0; i < key.colorCount; ++i)
        if (setup.color[i].object != nullptr && !gles::IsDummySurface(setup.color[i].object))
            read(GL(setup.color[i].object));
    // hasDepth is set only for a depth surface that is neither null nor a dummy, so it can be read
    // without another check.
    if (key.hasDepth)
        read(GL(setup.depth.object));
    if (!differ && !shared.empty())
        m_Api.DebugLabel(gl::kObjectTypeFramebuffer, fbo, (int)shared.size(), shared.c_str());
}

// Looks up the framebuffer that has this surface as its colour target and no depth surface. It
// shares the cache with full setups but has its own key, since hasDepth is part of the key.
uint32_t GfxFramebufferGLES::GetFramebufferNameFromColorAttachment(RenderSurfaceBase* surface)
{
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, surface, nullptr);
    return GetFramebufferName(setup);
}

uint32_t GfxFramebufferGLES::GetFramebufferNameFromDepthAttachment(RenderSurfaceBase* surface)
{
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, nullptr, surface);
    return GetFramebufferName(setup);
}

// Enters a framebuffer made elsewhere, replacing any entry with the same key. From then on it is
// handled like the others: with a nonzero name, it is passed to DeleteFramebuffer once one of its
// attachments is released.
void GfxFramebufferGLES::RegisterExternalFBO(const GfxRenderTargetSetup& setup, uint32_t name) { m_FBOs[GLESRenderTargetSetup(setup)] = name; }

// Makes the default surfaces the default, current and pending setup alike and maps their key to
// the given name. A name of 0xFFFFFFFF means that none was supplied, and GetFramebufferName finds
// one. The returned surface pointers refer to members, so they stay valid as long as this object
// lives.
void GfxFramebufferGLES::SetupDefaultFramebuffer(RenderSurfaceBase** color, RenderSurfaceBase** depth, uint32_t defaultName)
{
    // A context activated again while offscreen surfaces stand for its back
    // buffer keeps them: reset to the window's records, the default setup
    // would name the window while its framebuffer is the offscreen one.
    const bool keepOffscreen = m_DefaultOffscreen && defaultName == m_DefaultName && defaultName != 0xFFFFFFFFu;
    if (!keepOffscreen)
    {
        ResetSurface(m_DefaultColor, true);
        ResetSurface(m_DefaultDepth, false);
        m_DefaultOffscreen = false;
    }
    std::memset(static_cast<void*>(&m_DefaultSetup), 0, sizeof(m_DefaultSetup));
    m_DefaultSetup.color[0].object = &m_DefaultColor;
    m_DefaultSetup.depth.object = &m_DefaultDepth;
    m_DefaultSetup.colorCount = 1;
    m_DefaultSetup.cubemapFace = -1;
    const uint32_t name = defaultName == 0xFFFFFFFFu ? GetFramebufferName(m_DefaultSetup) : defaultName;
    m_FBOs[GLESRenderTargetSetup(m_DefaultSetup)] = name;
    m_PendingSetup = m_CurrentSetup = m_DefaultSetup;
    m_PendingKey = GLESRenderTargetSetup(m_DefaultSetup);
    m_PendingName = name;
    if (!keepOffscreen)
        UpdateDefaultFramebufferViewport();
    else
        m_AppliedViewport = m_AppliedScissor = RectT<int>();
    if (color != nullptr)
        *color = &m_DefaultColor;
    if (depth != nullptr)
        *depth = &m_DefaultDepth;
    m_DefaultName = name;
}

// Copies by value, so the default surfaces keep their address and setups that already point at
// them see the new contents. A null argument leaves that surface as it was. The key of the default
// setup may change here, so both callers register the framebuffer name again afterwards.
void GfxFramebufferGLES::CopyDefaultSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Whole records: the GL objects behind a surface (its renderbuffers and
    // format) are part of the cache key and of what gets attached.
    if (color != nullptr)
        m_DefaultColor = *GL(color);
    if (depth != nullptr)
        m_DefaultDepth = *GL(depth);
    std::memset(static_cast<void*>(&m_DefaultSetup), 0, sizeof(m_DefaultSetup));
    m_DefaultSetup.color[0].object = &m_DefaultColor;
    m_DefaultSetup.depth.object = &m_DefaultDepth;
    m_DefaultSetup.colorCount = 1;
    m_DefaultSetup.cubemapFace = -1;
}

// Takes the framebuffer name from the caller, with 0 meaning the window.
// SetBackBufferColorDepthSurface instead derives the name from the surfaces.
void GfxFramebufferGLES::UpdateDefaultFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t name)
{
    CopyDefaultSurfaces(color, depth);
    m_FBOs[GLESRenderTargetSetup(m_DefaultSetup)] = name;
    m_DefaultName = name;
    m_DefaultOffscreen = name != 0;
}

void GfxFramebufferGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    CopyDefaultSurfaces(color, depth);
    // The window's own surfaces (no GL objects of ours) are framebuffer 0;
    // offscreen surfaces get the framebuffer their attachments name.
    const GLESRenderTargetSetup key(m_DefaultSetup);
    m_DefaultOffscreen = !m_DefaultColor.backBuffer;
    const uint32_t name = m_DefaultOffscreen ? GetFramebufferName(m_DefaultSetup) : 0;
    m_FBOs[key] = name;
    m_DefaultName = name;
}

// Takes the size of the default surfaces from the screen manager; without one, the old size stays.
// Resetting the applied rectangles makes the next apply compare against a blank rectangle instead
// of the last one sent.
void GfxFramebufferGLES::UpdateDefaultFramebufferViewport()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        m_DefaultColor.width = m_DefaultDepth.width = screen->GetWidth();
        m_DefaultColor.height = m_DefaultDepth.height = screen->GetHeight();
    }
    m_AppliedViewport = m_AppliedScissor = RectT<int>();
}

void GfxFramebufferGLES::EnsureDefaultFBOInited()
{
    // Runs once, until Invalidate clears the cache and the flag with it. Activate calls this
    // before it looks up a framebuffer, so that the default setup is found in the cache rather
    // than built.
    if (m_DefaultRegistered)
        return;
    m_DefaultRegistered = true;
    m_FBOs[GLESRenderTargetSetup(m_DefaultSetup)] = m_DefaultName;
    if (m_DefaultName != 0)
    {
        GLESRenderTargetSetup nameless;
        nameless.colorCount = 1;
        nameless.hasDepth = 1;
        m_FBOs[nameless] = 0;
    }
}

// Reports which current attachments are marked for discard and sets them back to kStore, so one
// DiscardContents leads to at most one invalidation. A second call without new marks reports
// nothing.
void GfxFramebufferGLES::StoreActionFlags(bool colors[8], bool& depth)
{
    for (int i = 0; i < 8; ++i)
        colors[i] = false;
    for (int i = 0; i < m_CurrentSetup.colorCount && i < 8; ++i)
    {
        RenderSurfaceGLES* s = GL(m_CurrentSetup.color[i].object);
        if (s != nullptr && s->storeAction == RenderSurfaceGLES::kDiscard)
        {
            colors[i] = true;
            s->storeAction = RenderSurfaceGLES::kStore;
        }
    }
    RenderSurfaceGLES* d = GL(m_CurrentSetup.depth.object);
    depth = d != nullptr && d->storeAction == RenderSurfaceGLES::kDiscard;
    if (depth)
        d->storeAction = RenderSurfaceGLES::kStore;
}

// Makes a setup pending without binding it; Prepare does the binding. The viewport and scissor
// requests are reset to the full first colour target, so SetViewport and SetScissor have to come
// after this call to have an effect.
void GfxFramebufferGLES::Activate(const GfxRenderTargetSetup& setup)
{
    EnsureDefaultFBOInited();
    bool colors[8];
    bool depth;
    // Discards belong to the targets being left and are handled while their framebuffer is still
    // the bound one. InvalidateAttachments takes its attachment points from the current setup and
    // the bound name.
    StoreActionFlags(colors, depth);
    for (int i = 0; i < 8; ++i)
        colors[i] = colors[i] && i < setup.colorCount && setup.color[i].object != nullptr;
    InvalidateAttachments(colors, depth);

    m_PendingSetup = setup;
    RenderSurfaceBase* color0 = m_PendingSetup.color[0].object;
    // A missing or zero-sized target is replaced by the default surface, so there is a size for
    // the viewport and a surface for Clear to examine. colorCount is not changed, so loops over
    // the colour targets of a depth-only setup still visit none.
    if (color0 == nullptr || color0->width == 0 || color0->height == 0)
        m_PendingSetup.color[0].object = &m_DefaultColor;
    RenderSurfaceBase* depthSurface = m_PendingSetup.depth.object;
    if (depthSurface == nullptr || depthSurface->width == 0 || depthSurface->height == 0)
        m_PendingSetup.depth.object = &m_DefaultDepth;
    m_Prepared = false;
    color0 = m_PendingSetup.color[0].object;
    m_RequestedViewport = m_RequestedScissor = RectT<int>(0, 0, color0->width, color0->height);
    // The name and the key come from the setup as requested, not from the substituted copy. With
    // the copy, a colour-only setup would get the default depth in its key and its framebuffer.
    m_PendingName = GetFramebufferName(setup);
    m_PendingKey = GLESRenderTargetSetup(setup);
}

// Activates one of the stored setups. With discard, the load action is changed in the local copy
// and also on the surfaces themselves, since Prepare reads it from the surfaces.
void GfxFramebufferGLES::Activate(Builtin builtin, bool discard)
{
    GfxRenderTargetSetup setup = GetSetup(builtin);
    if (discard)
    {
        setup.colorLoadAction[0] = setup.depthLoadAction = RenderSurfaceGLES::kDontCare;
        if (setup.color[0].object != nullptr)
            GL(setup.color[0].object)->loadAction = RenderSurfaceGLES::kDontCare;
        if (setup.depth.object != nullptr)
            GL(setup.depth.object)->loadAction = RenderSurfaceGLES::kDontCare;
    }
    Activate(setup);
}

// Carries out the pending switch, at most once per Activate or InvalidateActiveFramebufferState.
// Code that draws or clears through this class has to go through here first, as Clear does.
void GfxFramebufferGLES::Prepare()
{
    if (m_Prepared)
        return;
    // Copied before the switch because MakeCurrentFramebuffer overwrites the current setup, and
    // the steps below still need the surfaces that were just left.
    const GfxRenderTargetSetup previous = m_CurrentSetup;
    MakeCurrentFramebuffer(kPending);
    bool colors[8] = {};
    for (int i = 0; i < previous.colorCount && i < 8; ++i)
        colors[i] = previous.color[i].object != nullptr && GL(previous.color[i].object)->loadAction == RenderSurfaceGLES::kDontCare;
    const bool depth = previous.depth.object != nullptr && GL(previous.depth.object)->loadAction == RenderSurfaceGLES::kDontCare;
    const GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
    if (caps.hasAdrenoQuirks)
        InvalidateAttachments(colors, depth);
    if (caps.isPowerVROrMali && g_DeviceStateGLES != nullptr && (colors[0] || depth))
    {
        const float black[4] = {0, 0, 0, 1};
        gles::ClearCurrentFramebuffer(*g_DeviceStateGLES, colors[0], depth, depth, black, 1.0f, 0);
    }
    for (int i = 0; i < previous.colorCount && i < 8; ++i)
    {
        RenderSurfaceGLES* s = GL(previous.color[i].object);
        if (s == nullptr)
            continue;
        s->loadAction = RenderSurfaceGLES::kLoad;
        // Rendering to these surfaces is over, so their lower mips are rebuilt from what was
        // drawn. Both bits are needed: flags of 0x86 masked with 0x82 give 0x82 and generate mips,
        // while 0x02 alone does not.
        if ((s->flags & (RenderSurfaceGLES::kFlagMipBit | RenderSurfaceGLES::kFlagAutoMip)) ==
            (RenderSurfaceGLES::kFlagMipBit | RenderSurfaceGLES::kFlagAutoMip))
            m_Api.GenerateMipmap(GetGLTextureName(s->textureID), s->dim);
    }
    m_Prepared = true;
}

// The argument selects only the setup to record as current. The framebuffer bound is m_PendingName
// in each case, so a caller passing kDefault must first set that name to the default one, as
// ReleaseFramebuffer does.
void GfxFramebufferGLES::MakeCurrentFramebuffer(Builtin builtin)
{
    m_CurrentSetup = GetSetup(builtin);
    m_BoundName = m_PendingName;
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, m_BoundName);
    ApplyViewport();
    ApplyScissor();
}

// Makes the next Prepare bind the pending framebuffer again even if no new setup has been
// activated, and drops what is remembered about the viewport and scissor.
void GfxFramebufferGLES::InvalidateActiveFramebufferState()
{
    m_Prepared = false;
    m_AppliedViewport = m_AppliedScissor = RectT<int>();
}

// Before Prepare the rectangle is only stored, because the old framebuffer may still be bound;
// binding the pending one applies it. After Prepare it goes to GL directly.
void GfxFramebufferGLES::SetViewport(const RectT<int>& rect)
{
    m_RequestedViewport = rect;
    if (m_Prepared)
        ApplyViewport();
}

void GfxFramebufferGLES::SetScissor(const RectT<int>& rect)
{
    m_RequestedScissor = rect;
    if (m_Prepared)
        ApplyScissor();
}

// Skips the GL call if the rectangle equals the last one sent. This relies on the viewport being
// set through here, or on the applied rectangle being reset when it was changed elsewhere.
void GfxFramebufferGLES::ApplyViewport()
{
    const RectT<int>& r = m_RequestedViewport;
    const RectT<int>& a = m_AppliedViewport;
    if (r.x == a.x && r.y == a.y && r.width == a.width && r.height == a.height)
        return;
    m_Api.glViewport(r.x, r.y, r.width, r.height);
    m_AppliedViewport = r;
}

void GfxFramebufferGLES::ApplyScissor()
{
    const RectT<int>& r = m_RequestedScissor;
    const RectT<int>& a = m_AppliedScissor;
    if (r.x == a.x && r.y == a.y && r.width == a.width && r.height == a.height)
        return;
    m_Api.glScissor(r.x, r.y, r.width, r.height);
    m_AppliedScissor = r;
}

void GfxFramebufferGLES::Clear(DeviceStateGLES& state, uint32_t flags, const float color[4], float depth, int stencil)
{
    RenderSurfaceGLES* color0 = GL(m_PendingSetup.color[0].object);
    RenderSurfaceGLES* depthSurface = GL(m_PendingSetup.depth.object);
    // A clear over the whole first colour target makes the black clear in Prepare redundant on
    // these GPUs. Prepare decides on that clear from the load actions of the current setup, so
    // they are set to kLoad before it runs.
    if (GetGraphicsCaps().gles.isPowerVROrMali && color0 != nullptr && m_RequestedViewport.x == 0 && m_RequestedViewport.y == 0 &&
        m_RequestedViewport.width == color0->width && m_RequestedViewport.height == color0->height)
    {
        if (m_CurrentSetup.color[0].object != nullptr)
            GL(m_CurrentSetup.color[0].object)->loadAction = RenderSurfaceGLES::kLoad;
        if (m_CurrentSetup.depth.object != nullptr)
            GL(m_CurrentSetup.depth.object)->loadAction = RenderSurfaceGLES::kLoad;
    }
    Prepare();
    const bool depthReal = depthSurface != nullptr && !gles::IsDummySurface(depthSurface);
    const bool clearColor = (flags & kClearColor) != 0 && !gles::IsDummySurface(color0);
    const bool clearDepth = (flags & kClearDepth) != 0 && depthReal;
    // Window surfaces have format 0, so backBuffer admits them without a format check. An
    // offscreen surface needs a format with stencil: flags of 7 on a depth-only target clear
    // colour and depth and drop the stencil bit.
    const bool clearStencil = (flags & kClearStencil) != 0 && depthReal &&
                              (depthSurface->backBuffer || (depthSurface->format != 0 && gl::IsFormatDepthStencil((gl::TexFormat)depthSurface->format)));
    gles::ClearCurrentFramebuffer(state, clearColor, clearDepth, clearStencil, color, depth, stencil);
}

void GfxFramebufferGLES::InvalidateAttachments()
{
    bool colors[8];
    bool depth;
    StoreActionFlags(colors, depth);
    InvalidateAttachments(colors, depth);
}

void GfxFramebufferGLES::InvalidateAttachments(const bool colors[8], bool depth)
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer)
        return;
    // Eight colours plus depth and stencil fill the list exactly.
    uint32_t list[10];
    int n = 0;
    // Framebuffer 0 has no attachment points, and GL names its buffers GL_COLOR, GL_DEPTH and
    // GL_STENCIL instead.
    const bool system = m_BoundName == 0;
    for (int i = 0; i < m_CurrentSetup.colorCount && i < 8; ++i)
        if (colors[i])
            list[n++] = system ? GL_COLOR : GL_COLOR_ATTACHMENT0 + i;
    if (depth)
    {
        list[n++] = system ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        list[n++] = system ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    }
    if (n > 0)
        m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, n, list);
}

// Marks the contents as not needed; no GL call is made here. The store mark is set only on a
// pending target and is consumed by the next Activate or InvalidateAttachments. Without invalidate
// support both actions go back to keeping the contents.
void GfxFramebufferGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    bool active = false;
    if (surface->colorSurface)
    {
        for (int i = 0; i < m_PendingSetup.colorCount && i < 8; ++i)
            active = active || m_PendingSetup.color[i].object == surface;
    }
    else
        active = m_PendingSetup.depth.object == surface;
    const GraphicsCaps& caps = GetGraphicsCaps();
    RenderSurfaceGLES* s = GL(surface);
    s->storeAction = active && caps.gles.hasInvalidateFramebuffer ? RenderSurfaceGLES::kDiscard : RenderSurfaceGLES::kStore;
    s->loadAction = caps.gles.hasInvalidateFramebuffer ? RenderSurfaceGLES::kDontCare : RenderSurfaceGLES::kLoad;
}

void GfxFramebufferGLES::SetRenderTargets(DeviceStateGLES& state, const GfxRenderTargetSetup& setup)
{
    // Compared with the targets as last requested: the pending setup itself has the
    // default surfaces in place of missing ones and would never match a colour-only setup.
    // A setup that looks unchanged is set up again when its framebuffer is no
    // longer the one bound for it (the default framebuffer was rebuilt).
    const GLESRenderTargetSetup key(setup);
    if (key == m_PendingKey && (setup.flags & 0x10) == 0)
    {
        FBOMap::const_iterator found = m_FBOs.find(key);
        if (found == m_FBOs.end() || found->second == m_PendingName)
            return;
    }
    Activate(setup);
    // On such devices sRGB writes depend on the target as well as on the request. The flag is
    // updated for the new target first, and then the unchanged request is applied again. The back
    // buffer does not count as a linear target, even without the sRGB flag.
    if (GetGraphicsCaps().gles.srgbWriteOffForLinearTargets)
    {
        bool anySRGB = false;
        for (int i = 0; i < setup.colorCount && i < 8; ++i)
            anySRGB = anySRGB || (setup.color[i].object != nullptr && (setup.color[i].object->flags & RenderSurfaceGLES::kFlagSRGB) != 0);
        const RenderSurfaceBase* color0 = setup.color[0].object;
        const bool backBuffer = color0 != nullptr && color0->backBuffer;
        state.linearTargetActive = !anySRGB && !backBuffer ? 1 : 0;
        gles::SetSRGBWrite(state, state.srgbWriteRequested != 0);
    }
}

// Compares pointers, not GL names. A null surface would match an empty slot, so ReleaseFramebuffer
// rejects null before it gets here.
bool GfxFramebufferGLES::SetupUses(const GfxRenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
        if (setup.color[i].object == surface)
            return true;
    return setup.depth.object == surface;
}

// Entries with name 0 are kept, because that is the window's framebuffer and cannot be deleted.
// The loop binds each framebuffer it takes apart and does not restore the binding. A caller that
// needs the old one binds it again, unless the result says it was deleted.
template<class Predicate>
bool GfxFramebufferGLES::DeleteFBOs(Predicate uses)
{
    const uint32_t bound = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    bool boundDeleted = false;
    for (FBOMap::iterator it = m_FBOs.begin(); it != m_FBOs.end();)
    {
        if (!uses(it->first) || it->second == 0)
        {
            ++it;
            continue;
        }
        uint32_t name = it->second;
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, name);
        for (uint32_t i = 0; i < it->first.colorCount; ++i)
            m_Api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (it->first.hasDepth)
        {
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        boundDeleted = boundDeleted || name == bound;
        m_Api.DeleteFramebuffer(name, m_DefaultName);
        // erase returns the next entry, so the loop must not advance the iterator as well.
        it = m_FBOs.erase(it);
    }
    return boundDeleted;
}

// Evicts the framebuffers that use the surface, moves the pending and current setups off it, then
// deletes its texture and renderbuffer. The order matters: the names must still be valid while
// they are detached and compared. With a context given, the other instances are told first and do
// their part later.
void GfxFramebufferGLES::ReleaseFramebuffer(RenderSurfaceBase* surface, GfxContextGLES* context)
{
    if (surface == nullptr)
        return;
    if (context != nullptr)
        context->AddRenderSurfaceToDeferredFBOInvalidateList(surface);
    const RenderSurfaceGLES* s = GL(surface);
    const uint32_t bound = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    const bool boundDeleted = DeleteFBOs([s](const GLESRenderTargetSetup& key) {
        // A name of 0 means the surface has no such object. Without the nonzero tests, a surface
        // without a texture would match each key that has a renderbuffer in that slot.
        for (uint32_t i = 0; i < key.colorCount; ++i)
            if ((s->textureID != 0 && key.colorTexture[i] == s->textureID) || (s->renderbuffer != 0 && key.colorRenderbuffer[i] == s->renderbuffer))
                return true;
        return key.hasDepth && ((s->textureID != 0 && key.depthTexture == s->textureID) ||
                                (s->renderbuffer != 0 && key.depthRenderbuffer == s->renderbuffer) ||
                                (s->stencilRenderbuffer != 0 && key.stencilRenderbuffer == s->stencilRenderbuffer));
    });
    if (!boundDeleted)
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, bound);

    const bool pending = SetupUses(m_PendingSetup, surface);
    const bool current = SetupUses(m_CurrentSetup, surface);
    if (pending)
    {
        DebugStringToFile("RenderTexture warning: Destroying active render texture. Switching to main context.", 0, __FILE__, __LINE__, 1);
        // If the surface is also the current target, the default framebuffer is bound right away.
        // If it is only pending, nothing has been bound for it yet, and activating the default
        // setup is enough.
        if (current)
        {
            m_PendingSetup = m_DefaultSetup;
            m_PendingKey = GLESRenderTargetSetup(m_DefaultSetup);
            m_PendingName = GetFramebufferName(m_DefaultSetup);
            MakeCurrentFramebuffer(kDefault);
        }
        else
            Activate(m_DefaultSetup);
    }
    else if (current)
        MakeCurrentFramebuffer(kPending);
    if (s->textureID != 0)
    {
        if (GfxDevice* device = GetApiGfxDevicePtr())
            device->DeleteTexture(s->textureID);
    }
    uint32_t renderbuffer = s->renderbuffer;
    if (renderbuffer != 0)
        m_Api.DeleteRenderbuffer(renderbuffer);
}

void GfxFramebufferGLES::CleanupFBOMapForTextureID(uint32_t id)
{
    DeleteFBOs([id](const GLESRenderTargetSetup& key) {
        for (uint32_t i = 0; i < key.colorCount; ++i)
            if (key.colorTexture[i] == id)
                return true;
        return key.hasDepth && key.depthTexture == id;
    });
}

void GfxFramebufferGLES::CleanupFBOMapForRBID(uint32_t name)
{
    DeleteFBOs([name](const GLESRenderTargetSetup& key) {
        for (uint32_t i = 0; i < key.colorCount; ++i)
            if (key.colorRenderbuffer[i] == name)
                return true;
        // Stencil renderbuffers go through the same deferred list as the others, so a name has to
        // be checked against both depth slots.
        return key.hasDepth && (key.depthRenderbuffer == name || key.stencilRenderbuffer == name);
    });
}

// Stores the GL names rather than the surface, which may be gone by the time
// ProcessInvalidatedRenderSurfaces runs.
void GfxFramebufferGLES::AddRenderSurfaceToDeferredFBOInvalidateList(const RenderSurfaceBase* surface)
{
    const RenderSurfaceGLES* s = GL(const_cast<RenderSurfaceBase*>(surface));
    if (s->textureID != 0)
        m_DeferredTextures.push_back(s->textureID);
    if (s->renderbuffer != 0)
        m_DeferredRenderbuffers.push_back(s->renderbuffer);
    if (s->stencilRenderbuffer != 0)
        m_DeferredRenderbuffers.push_back(s->stencilRenderbuffer);
}

// Evicts what other contexts released in the meantime. Framebuffer objects are not shared between
// GL contexts, so this has to run with the context of this cache current. Swapping with empty
// vectors also frees their storage.
void GfxFramebufferGLES::ProcessInvalidatedRenderSurfaces()
{
    for (uint32_t id : m_DeferredTextures)
        CleanupFBOMapForTextureID(id);
    for (uint32_t name : m_DeferredRenderbuffers)
        CleanupFBOMapForRBID(name);
    std::vector<uint32_t>().swap(m_DeferredTextures);
    std::vector<uint32_t>().swap(m_DeferredRenderbuffers);
}

// Forgets the cached names without deleting the GL objects, then registers the default framebuffer
// again. The flag must be cleared first, or EnsureDefaultFBOInited would return at once and leave
// the cache empty.
void GfxFramebufferGLES::Invalidate()
{
    m_FBOs.clear();
    m_DefaultRegistered = false;
    EnsureDefaultFBOInited();
    gles::UninitializeBlitFramebuffer(m_BlitQuad);
}

gles::BlitFramebufferDrawQuad& GfxFramebufferGLES::BlitQuad(DeviceStateGLES& state)
{
    gles::InitializeBlitFramebuffer(state, m_BlitQuad, gles::kBlitAlphaKeep, gles::kBlitNoConversion);
    return m_BlitQuad;
}

// Creates a GL object, so the native context the instance stands for must be current already.
GfxContextGLES::Instance::Instance(ApiGLES& api) : defaultVertexArray(0), m_Framebuffer(api, this)
{
    if (GetGraphicsCaps().gles.hasVertexArrayObject && gGL != nullptr)
        defaultVertexArray = gGL->CreateVertexArray();
}

GfxContextGLES::Instance::~Instance()
{
    if (GetGraphicsCaps().gles.hasVertexArrayObject && defaultVertexArray != 0 && gGL != nullptr)
        gGL->DeleteVertexArray(defaultVertexArray);
}

void GfxContextGLES::Instance::Invalidate()
{
    m_Framebuffer.Invalidate();
    if (gGL != nullptr && GetGraphicsCaps().gles.hasVertexArrayObject)
        gGL->BindVertexArray(defaultVertexArray);
}

GfxContextGLES::~GfxContextGLES()
{
    // The map owns the instances. m_Current and m_First point into it and are not deleted
    // separately.
    for (auto& entry : m_Instances)
        delete entry.second;
}

// Selects the instance for a native handle and creates it on first use. The handle value 1 stands
// for the first instance once there is one; in an empty map it is an ordinary key.
GfxContextGLES::Instance* GfxContextGLES::MakeCurrent(ApiGLES& api, void* handle)
{
    if (handle == (void*)1 && !m_Instances.empty())
    {
        m_CurrentHandle = m_FirstHandle;
        m_Current = m_First;
    }
    else if (handle != m_CurrentHandle || m_Current == nullptr)
    {
        std::map<void*, Instance*>::iterator it = m_Instances.find(handle);
        if (it != m_Instances.end())
        {
            m_CurrentHandle = handle;
            m_Current = it->second;
        }
        else
        {
            const bool first = m_Instances.empty();
            Instance* instance = new Instance(api);
            m_Instances[handle] = instance;
            m_CurrentHandle = handle;
            m_Current = instance;
            if (first)
            {
                m_FirstHandle = handle;
                m_First = instance;
            }
        }
    }
    // Runs even when the handle has not changed, so the GL state cached in api is dropped on each
    // call.
    api.Invalidate(nullptr);
    return m_Current;
}

void GfxContextGLES::Invalidate(ApiGLES& api)
{
    (void)api;
    for (auto& entry : m_Instances)
        entry.second->Invalidate();
    // The instances stay in the map, but none is current until the next MakeCurrent.
    // GetFramebuffer and GetDefaultFBO dereference m_Current and must not be called before that.
    m_CurrentHandle = nullptr;
    m_Current = nullptr;
}

uint32_t GfxContextGLES::GetDefaultVertexArray()
{
    if (m_Current == nullptr)
        return 0;
    // Creates a new vertex array if GL no longer knows the stored name, so callers should ask each
    // time rather than keep the result.
    if (GetGraphicsCaps().gles.hasVertexArrayObject && gGL != nullptr && !gGL->IsVertexArray(m_Current->defaultVertexArray))
        m_Current->defaultVertexArray = gGL->CreateVertexArray();
    return m_Current->defaultVertexArray;
}

void GfxContextGLES::AddRenderSurfaceToDeferredFBOInvalidateList(const RenderSurfaceBase* surface)
{
    for (auto& entry : m_Instances)
        if (entry.second != m_Current)
            entry.second->GetFramebuffer().AddRenderSurfaceToDeferredFBOInvalidateList(surface);
}
