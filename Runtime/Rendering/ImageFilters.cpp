/*
 * Runs a camera's image filters as a chain in which each filter reads the texture the one before
 * it wrote. Prepare takes the camera targets from the pool, DoRender runs the opaque list and
 * later the other list, and the second run returns the targets. The blits that filters call bind
 * their destination through the same surface lookup as the chain, which reads the file-level chain
 * state to decide which depth surface goes with a target. That state and the cached blit material
 * are shared by all instances.
 */
#include "Runtime/Rendering/ImageFilters.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The chain being run; saved and restored around every chain so that a chain
// started from inside a filter nests.
bool s_InsideChain = false;
// Together with the final target, this lets GetDestRenderTargetSurfaces recognise the one target
// that borrows the source's depth.
RenderTexture* s_CurrentSource = nullptr;
RenderTexture* s_CurrentFinalTarget = nullptr;
Orvel::Material* s_BlitMaterial = nullptr;

const int kBlitMaterialHideFlags = 61;
const TextureUsageMode kTextureUsageLargerDeviceTexture = (TextureUsageMode)6;

RegisterRuntimeInitializeAndCleanup s_ImageFilterGlobals(nullptr, &CleanupImageFilterGlobals);

int MainTexName()
{
    // A function-local static is built on the first call, so the name is not looked up during
    // static initialization.
    static Lumora::FastPropertyName name("_MainTex");
    return name.index;
}

int BlurOffsetsName()
{
    static Lumora::FastPropertyName name("_BlurOffsets");
    return name.index;
}

bool RenderTexturesUsable()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderToTexture && caps.npotRenderTextureSupport != 0;
}

/// The position of the filter's component on its game object, -1 when not found.
int FilterPosition(const ImageFilter& filter)
{
    // A filter without a component or game object gets -1 and therefore sorts before every placed
    // filter.
    Orvel::Component* component = dynamic_cast<Orvel::Component*>(filter.behaviour);
    if (component == nullptr)
        return -1;
    const Orvel::GameObject* gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        return -1;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (&gameObject->GetComponentAtIndex(i) == component)
            return i;
    return -1;
}

bool SameFilter(const ImageFilter& a, const ImageFilter& b)
{
    // The afterOpaque and transformsToLDR flags are left out, so a filter can be removed without
    // knowing which list holds it.
    return a.behaviour == b.behaviour && a.callback == b.callback;
}

/// A pool texture of the camera's size with a fresh name and texel-size sign; null when refused.
RenderTexture* TakeTemporary(int width, int height, DepthBufferFormat depth, RenderTextureFormat format,
                             int antiAliasing)
{
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, depth, format, 0,
                                                                      kRTReadWriteDefault, antiAliasing);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("ImageEffects Temp");
    texture->CorrectVerticalTexelSize(true);
    return texture;
}

void ReleaseTemporary(RenderTexture* texture)
{
    if (texture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}

RenderTextureFormat ColorFormat(bool hdr)
{
    GfxDevice& device = GetGfxDevice();
    return hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
}

/// The surfaces to bind for texture (the back buffer's for null); false when it cannot be created.
bool GetDestRenderTargetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    GfxDevice& device = GetGfxDevice();
    if (texture == nullptr)
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        return true;
    }
    // Textures are created on demand here; on failure the handles stay unset and callers must not
    // bind them.
    if (!texture->IsCreated() && !texture->Create())
        return false;
    RenderTexture* source = s_CurrentSource;
    // The chain's intermediate textures have no depth, so a filter drawing to the final target
    // gets the source's depth to work with. Sizes must match: a 1920x1080 source lends its depth
    // to a 1920x1080 target, while a 960x540 target keeps its own. The flag is set only around a
    // filter's turn, so blits outside a chain never borrow.
    if (s_InsideChain && texture == s_CurrentFinalTarget && source != nullptr &&
        texture->GetWidth() == source->GetWidth() && texture->GetHeight() == source->GetHeight())
    {
        if (!source->IsCreated())
            source->Create();
        color = texture->GetColorSurfaceHandle();
        depth = source->GetDepthSurfaceHandle();
        return true;
    }
    color = texture->GetColorSurfaceHandle();
    depth = texture->GetDepthSurfaceHandle();
    return true;
}

bool ActiveTargetIsMultisampled()
{
    RenderTexture* active = RenderTexture::GetActive(0);
    return active != nullptr && active->GetAntiAliasing() > 1;
}
}

// ---------------------------------------------------------------------------
// The lists

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    std::vector<ImageFilter>& list = filter.afterOpaque ? m_OpaqueFilters : m_Filters;
    const int position = FilterPosition(filter);
    size_t insertAt = 0;
    // Scanning from the back keeps filters with equal positions in the order they were added. With
    // positions 1, 3, 5 and a new filter at 3, the entry 5 is passed over, the entry 3 matches and
    // the insert index is 2, giving 1, 3, 3, 5. Without a match the filter goes to the front.
    for (size_t i = list.size(); i > 0; --i)
    {
        if (FilterPosition(list[i - 1]) <= position)
        {
            insertAt = i;
            break;
        }
    }
    list.insert(list.begin() + (ptrdiff_t)insertAt, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    for (std::vector<ImageFilter>* list : { &m_OpaqueFilters, &m_Filters })
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&filter](const ImageFilter& entry) { return SameFilter(entry, filter); }),
                    list->end());
}

// ---------------------------------------------------------------------------
// Camera targets

void ImageFilters::Prepare(bool needsTexture, bool hdr, int antiAliasing)
{
    ++prepareCalls;
    // With no filter and no need for a texture, nothing is taken from the pool and the target
    // fields stay as they are.
    if (IsEmpty() && !needsTexture)
        return;
    if (!RenderTexturesUsable())
    {
        static bool s_Reported = false;
        if (!s_Reported)
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        s_Reported = true;
        return;
    }
    // Only this target gets a depth buffer, since the opaque geometry is drawn into it; the
    // after-opaque one receives filter output.
    m_TargetBeforeOpaque = TakeTemporary(-1, -1, kDepthFormat24, ColorFormat(hdr), antiAliasing);
    // One converting filter anywhere in the opaque list makes its whole output LDR, so the second
    // target does not need an HDR format.
    bool afterOpaqueHDR = hdr;
    for (const ImageFilter& filter : m_OpaqueFilters)
        if (filter.transformsToLDR)
            afterOpaqueHDR = false;
    m_TargetAfterOpaque = TakeTemporary(-1, -1, kDepthFormatNone, ColorFormat(afterOpaqueHDR), antiAliasing);
}

RenderTexture* ImageFilters::GetTargetAfterOpaque(bool needsTexture, bool usesScreen) const
{
    // The after-opaque texture is used only if opaque filters fill it and something later reads
    // it. This test must agree with the destination chosen in DoRender, or the second run would
    // read a texture the first never wrote. With opaque filters, no later ones and no need for a
    // texture, the opaque run writes straight to the final target.
    if (!m_OpaqueFilters.empty() && (needsTexture || (!m_Filters.empty() && !usesScreen)))
        return m_TargetAfterOpaque;
    return m_TargetBeforeOpaque;
}

void ImageFilters::ReleaseCameraTargets()
{
    ReleaseTargetForLDR(&m_TargetBeforeOpaque);
    RenderTexture* afterOpaque = m_TargetAfterOpaque;
    ReleaseTargetForLDR(&afterOpaque);
    m_TargetAfterOpaque = nullptr;
}

RenderTexture* ImageFilters::SwitchTargetToLDR(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    // The replacement is taken before the old texture goes back, so the pool cannot hand out the
    // same one. If the pool refuses, the old texture is still returned and the matching fields
    // become null.
    RenderTexture* ldr = TakeTemporary(-1, -1, kDepthFormatNone, ColorFormat(false), 1);
    ReleaseTemporary(texture);
    if (texture == m_TargetBeforeOpaque)
        m_TargetBeforeOpaque = ldr;
    if (texture == m_TargetAfterOpaque)
        m_TargetAfterOpaque = ldr;
    return ldr;
}

void ImageFilters::ReleaseTargetForLDR(RenderTexture** texture)
{
    if (*texture == nullptr)
        return;
    // After the release the pointer is only compared, not followed, so that no target field keeps
    // naming a texture the pool may give to someone else.
    ReleaseTemporary(*texture);
    if (*texture == m_TargetBeforeOpaque)
        m_TargetBeforeOpaque = nullptr;
    if (*texture == m_TargetAfterOpaque)
        m_TargetAfterOpaque = nullptr;
    if (*texture == m_TargetFinal)
        m_TargetFinal = nullptr;
    *texture = nullptr;
}

// ---------------------------------------------------------------------------
// Running a list

void ImageFilters::DoRender(RenderTexture* finalTarget, bool needsTexture, bool opaque, bool usesScreen, bool hdr)
{
    if (!RenderTexturesUsable())
        return;
    GfxDevice& device = GetGfxDevice();
    // This stays the result when no filter runs and nothing is copied.
    m_TargetFinal = RenderTexture::GetActive(0);

    RenderTexture* source;
    RenderTexture* destination;
    // The opaque run stops at the after-opaque texture when later work reads it; the other run
    // starts from whichever texture GetTargetAfterOpaque names.
    if (opaque)
    {
        source = m_TargetBeforeOpaque;
        destination = needsTexture || (!m_Filters.empty() && !usesScreen) ? m_TargetAfterOpaque : finalTarget;
    }
    else
    {
        source = GetTargetAfterOpaque(needsTexture, usesScreen);
        destination = finalTarget;
    }

    // A filter may render another camera, which enters this function again, so the outer chain's
    // state is put back at the end. The flag starts false because it is true only during a
    // filter's turn.
    const bool savedInside = s_InsideChain;
    RenderTexture* const savedSource = s_CurrentSource;
    RenderTexture* const savedFinal = s_CurrentFinalTarget;
    s_InsideChain = false;
    s_CurrentSource = source;
    s_CurrentFinalTarget = destination;

    // A copy is walked, so a callback that adds or removes filters cannot invalidate the loop.
    const std::vector<ImageFilter> filters = opaque ? m_OpaqueFilters : m_Filters;
    const size_t count = filters.size();
    bool chainHDR = hdr;
    // Holds the pool textures this run must return at the end; forget drops one that has already
    // gone back, which prevents a second release.
    std::vector<RenderTexture*> temporaries;
    auto forget = [&temporaries](RenderTexture* texture) {
        temporaries.erase(std::remove(temporaries.begin(), temporaries.end(), texture), temporaries.end());
    };
    // The input of one filter becomes the output of the next. With three filters on source S, the
    // first draws S into a new texture T, the second draws T back into S, and the third draws S
    // into the destination, so one temporary is enough. The source's contents are therefore
    // overwritten.
    RenderTexture* spare = nullptr;
    RenderTexture* previous = source;
    for (size_t i = 0; i < count; ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* target;
        if (i + 1 == count)
        {
            target = destination;
        }
        else
        {
            // From the first converting filter on, intermediate textures are LDR, so an HDR spare
            // is exchanged before use. A null spare stays null and is filled below, by then in the
            // LDR format. If the exchanged texture is a camera target, its field owns the
            // replacement and it stays off the temporaries list.
            if (chainHDR && filter.transformsToLDR)
            {
                RenderTexture* old = spare;
                spare = SwitchTargetToLDR(spare);
                if (old != nullptr)
                {
                    forget(old);
                    if (spare != nullptr && spare != m_TargetBeforeOpaque && spare != m_TargetAfterOpaque)
                        temporaries.push_back(spare);
                }
                chainHDR = false;
            }
            if (spare == nullptr)
            {
                // Intermediate textures carry no depth and a single sample; a null result makes
                // the filter draw to the back buffer.
                spare = TakeTemporary(-1, -1, kDepthFormatNone, ColorFormat(chainHDR), 1);
                if (spare != nullptr)
                    temporaries.push_back(spare);
            }
            target = spare;
            spare = nullptr;
        }

        s_InsideChain = true;
        RenderSurfaceHandle color, depth;
        if (GetDestRenderTargetSurfaces(target, color, depth))
        {
            // The target's old colour is not needed, so it is dropped; a null target means the
            // back buffer, which is left alone.
            if (target != nullptr)
                device.DiscardContents(color);
            // True when the depth about to be bound is the source's own, borrowed for the final
            // target.
            const bool sourceDepth = s_CurrentSource != nullptr && depth.object != nullptr &&
                                     depth.object == s_CurrentSource->GetDepthSurfaceHandle().object;
            if (depth.IsValid())
            {
                // Depth belonging to the source or the back buffer is not discarded, because
                // drawing after this filter may still test against it. Only a target's private
                // depth is thrown away.
                if (sourceDepth || depth.object == device.GetBackBufferDepthSurface().object)
                    device.IgnoreNextUnresolveOnRS(depth);
                else
                    device.DiscardContents(depth);
            }
            filter.callback(filter.behaviour, previous, target);
        }
        s_InsideChain = false;

        // Once the chain has become LDR, the input of a converting filter must not serve as the
        // next output, since it may be HDR. It goes back to the pool at once, and the next
        // intermediate filter takes a fresh texture. It is forgotten first because the release
        // nulls the pointer.
        if (filter.transformsToLDR && hdr && previous != nullptr && !chainHDR)
        {
            forget(previous);
            ReleaseTargetForLDR(&previous);
            spare = nullptr;
        }
        else
        {
            // The input will be written by the next filter, so its vertical texel sign is reset as
            // for a new pool texture.
            spare = previous;
            if (spare != nullptr)
                spare->CorrectVerticalTexelSize(true);
        }
        previous = target;
    }

    bool copied = false;
    // Without filters nothing has moved the camera's image out of its intermediate texture, so it
    // is copied to the final target here.
    if (needsTexture && !opaque && count == 0)
    {
        Blit(source, finalTarget);
        copied = true;
    }

    // Puts the source's depth behind the active colour target, so that later drawing can test
    // against the camera's depth. It happens only if samples, width and height match the active
    // depth surface; with no active depth the size counts as 0 by 0, which a real surface does not
    // match.
    if (s_CurrentSource != nullptr && s_CurrentSource->GetDepthSurfaceHandle().IsValid() &&
        s_CurrentFinalTarget != nullptr)
    {
        RenderSurfaceHandle sourceDepth = s_CurrentSource->GetDepthSurfaceHandle();
        RenderSurfaceHandle activeDepth = device.GetActiveRenderDepthSurface();
        const RenderSurfaceBase* a = sourceDepth.object;
        const RenderSurfaceBase* b = activeDepth.object;
        const int samplesB = b != nullptr ? b->samples : 1;
        const int widthB = b != nullptr ? b->width : 0;
        const int heightB = b != nullptr ? b->height : 0;
        if (a != b && a->samples == samplesB && a->width == widthB && a->height == heightB)
        {
            RenderSurfaceHandle activeColor = device.GetActiveRenderColorSurface(0);
            RenderTexture* owner = RenderTexture::GetActive(0);
            RenderTexture::SetActive(1, &activeColor, sourceDepth, &owner, 0, (CubemapFace)-1, 0);
        }
    }

    if (count != 0 || copied)
        m_TargetFinal = destination;

    // Camera targets are skipped because ReleaseCameraTargets returns them; releasing them here
    // too would return them twice.
    for (RenderTexture* texture : temporaries)
        if (texture != m_TargetBeforeOpaque && texture != m_TargetAfterOpaque)
            ReleaseTemporary(texture);
    // The opaque run keeps the camera targets because the later run reads from them. Only the
    // after-everything run gives them back, so it has to come last.
    if (!opaque)
    {
        if (m_TargetFinal == m_TargetAfterOpaque)
            m_TargetFinal = nullptr;
        RenderTexture* final = m_TargetFinal;
        ReleaseCameraTargets();
        m_TargetFinal = final;
    }

    s_InsideChain = savedInside;
    s_CurrentSource = savedSource;
    s_CurrentFinalTarget = savedFinal;
}

// ---------------------------------------------------------------------------
// Blits

void ImageFilters::SetCurrentRenderTarget(RenderTexture* texture, unsigned flags, CubemapFace face)
{
    RenderSurfaceHandle color, depth;
    // If the texture cannot be created, the previous target stays bound. A null texture selects
    // the back buffer.
    if (!GetDestRenderTargetSurfaces(texture, color, depth))
        return;
    RenderTexture* owner = texture;
    RenderTexture::SetActive(1, &color, depth, &owner, 0, face, flags);
}

Orvel::Material* ImageFilters::GetBlitCopyMaterial()
{
    if (s_BlitMaterial != nullptr)
        return s_BlitMaterial;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    // The failure is not remembered, so a later call tries again once the shader can be found.
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    s_BlitMaterial = Orvel::Material::CreateMaterial(shader, kBlitMaterialHideFlags);
    return s_BlitMaterial;
}

void CleanupImageFilterGlobals(void*)
{
    s_BlitMaterial = nullptr;
}

void ImageFilters::DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool invertY, float u, float v)
{
    GraphicsHelper::DrawQuad(device, channels, invertY, u, v);
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination)
{
    // Reads back pixels instead of drawing, so no target is bound and no material is needed. The
    // area is the current camera's rectangle, or the whole destination when no camera is
    // rendering.
    if (source == nullptr && destination != nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        Camera* camera = GetRenderManager().GetCurrentCameraPtr();
        const Rectf rect = camera != nullptr
                               ? camera->GetRenderRectangle()
                               : Rectf(0.0f, 0.0f, (float)destination->GetGLWidth(), (float)destination->GetGLHeight());
        RectT<int> pixels = RectfToRectInt(rect);
        ApplyViewportOffsetIfNeeded(device, pixels);
        destination->GrabPixels(pixels.x, pixels.y, pixels.width, pixels.height);
        return;
    }
    Orvel::Material* material = GetBlitCopyMaterial();
    if (material == nullptr)
        return;
    Blit(source, destination, material, -1, true, (CubemapFace)-1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination, Orvel::Material* material, int pass,
                        bool setRenderTarget, CubemapFace face, const Vector2f& scale, const Vector2f& offset)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Read before the switch below, because binding the destination replaces the active target
    // this test looks at.
    const bool multisampled = ActiveTargetIsMultisampled();
    // Even a caller that asks to keep the current target gets the destination bound when the
    // active one is multisampled or a random-write target is set.
    if (multisampled || device.HasActiveRandomWriteTarget() || setRenderTarget)
        SetCurrentRenderTarget(destination, multisampled ? 2u : 0u, face);

    bool textureSet = false;
    bool flip = false;
    float u = 1.0f;
    float v = 1.0f;
    if (source != nullptr)
    {
        if (material->HasProperty(MainTexName()))
        {
            material->SetTexture(MainTexName(), source);
            material->SetTextureScaleAndOffset(MainTexName(), scale, offset);
            textureSet = true;
        }
        // A negative texel height marks an image stored upside down; the quad is inverted to
        // compensate.
        flip = source->GetTexelSizeY() < 0.0f;
        if (source->GetUsageMode() == kTextureUsageLargerDeviceTexture && source->GetGLWidth() > 0 &&
            source->GetGLHeight() > 0)
        {
            // The image may fill only part of a larger device texture, so the coordinates stop at
            // its edge: 500 texels of data in a 512 wide texture give u = 0.977.
            u = (float)source->GetDataWidth() / (float)source->GetGLWidth();
            v = (float)source->GetDataHeight() / (float)source->GetGLHeight();
        }
    }

    {
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        const int passCount = material->GetPassCount();
        ShaderPassContext& context = *g_SharedPassContext;
        // Pass -1 draws all passes in order onto the same target. With 3 passes, 0 to 2 draw one
        // pass, while 3 or -2 only logs an error, after the target has already been bound.
        if (pass == -1)
        {
            for (int i = 0; i < passCount; ++i)
                DrawQuad(device, material->SetPassSlow(i, context), flip, u, v);
        }
        else if (pass >= 0 && pass < passCount)
        {
            DrawQuad(device, material->SetPassSlow(pass, context), flip, u, v);
        }
        else
        {
            char message[512];
            snprintf(message, sizeof(message), "Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d",
                     pass, material->GetName(), passCount);
            ErrorString(message);
        }
    }
    // The texture is often a pooled one that goes back soon, so the material must not keep
    // pointing at it.
    if (textureSet)
        material->SetTexture(MainTexName(), nullptr);
}

void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* destination, Orvel::Material* material,
                                int tapCount, const Vector2f* offsets, CubemapFace face)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // The argument is evaluated before the call, so it describes the target that is being left.
    SetCurrentRenderTarget(destination, ActiveTargetIsMultisampled() ? 2u : 0u, face);
    bool textureSet = false;
    if (source != nullptr && material->HasProperty(MainTexName()))
    {
        material->SetTexture(MainTexName(), source);
        textureSet = true;
    }
    // Tap offsets are given in texels and scaled to texture coordinates: 1.5 texels on a 256 wide
    // source is about 0.0059. Without a source the scale is 0 and the offsets vanish.
    const float texelWidth = source != nullptr && source->GetGLWidth() > 0 ? 1.0f / (float)source->GetGLWidth() : 0.0f;
    const float texelHeight =
        source != nullptr && source->GetGLHeight() > 0 ? 1.0f / (float)source->GetGLHeight() : 0.0f;
    // For an upside-down source both the edges and the direction of the vertical offsets are
    // reversed. On a 100 texel high source, an offset of 2 at the lower corner gives v = 0.02
    // normally and 1 - 0.02 = 0.98 when flipped, which is the same place in the image.
    const bool flipped = source != nullptr && source->GetTexelSizeY() < 0.0f;
    const float bottomV = flipped ? 1.0f : 0.0f;
    const float topV = flipped ? 0.0f : 1.0f;
    const float ySign = flipped ? -1.0f : 1.0f;

    {
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        ShaderPassContext& context = *g_SharedPassContext;
        const Vector2f first = tapCount > 0 && offsets != nullptr ? offsets[0] : Vector2f(0.0f, 0.0f);
        const float corners[4][2] = { { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, 0.0f } };
        const int passCount = material->GetPassCount();
        for (int p = 0; p < passCount; ++p)
        {
            // Set before the pass is applied, so that the pass picks up this value.
            material->SetColor(BlurOffsetsName(), ColorRGBAf(first.x, first.y, 0.0f, bottomV));
            const ChannelAssigns* channels = material->SetPassSlow(p, context);
            device.ImmediateBegin((GfxPrimitiveType)2, channels);
            for (const float* corner : corners)
            {
                const float cornerV = corner[1] == 0.0f ? bottomV : topV;
                // Each tap gets its own texture coordinate set, so offsets must hold at least
                // tapCount entries. The coordinates are given before the vertex they belong to.
                for (int t = 0; t < tapCount && offsets != nullptr; ++t)
                    device.ImmediateTexCoord(t, corner[0] + offsets[t].x * texelWidth,
                                             cornerV + ySign * offsets[t].y * texelHeight, 0.0f);
                device.ImmediateVertex(corner[0], corner[1], 0.1f);
            }
            device.ImmediateEnd();
        }
    }
    if (textureSet)
        material->SetTexture(MainTexName(), nullptr);
}

RenderTexture* GetTemporaryRT(bool depth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight)
{
    // A size of -1 asks for the camera's full extent and -2 for half of it. The caller has to cope
    // with null and return the texture to the pool.
    return TakeTemporary(halfWidth ? -2 : -1, halfHeight ? -2 : -1, depth ? kDepthFormat24 : kDepthFormatNone,
                         ColorFormat(hdr), antiAliasing);
}
