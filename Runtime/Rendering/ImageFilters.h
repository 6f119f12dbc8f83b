#pragma once

// A camera's post-processing chain: the filters of the components on its game
// object, in two lists (after the opaque queues, after everything), the two
// intermediate textures the camera renders into when filters exist, the
// ping-pong run of a list through temporary textures, and the blits.

#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Rendering/CameraImageFilters.h"

class ChannelAssigns;
class GfxDevice;
class RenderTexture;
class Texture;
namespace Orvel
{
class Material;
}

class ImageFilters
{
public:
    /// Inserts after the last filter (from the back) whose component comes no later on the game object.
    void AddImageFilter(const ImageFilter& filter);
    /// Removes every entry of that component and render function from both lists.
    void RemoveImageFilter(const ImageFilter& filter);

    /// Takes the two camera targets of a coming render from the pool.
    void Prepare(bool needsTexture, bool hdr, int antiAliasing);
    RenderTexture* GetTargetBeforeOpaque() const { return m_TargetBeforeOpaque; }
    RenderTexture* GetTargetFinal() const { return m_TargetFinal; }
    RenderTexture* GetFinalTarget() const { return m_TargetFinal; }
    RenderTexture* GetTargetAfterOpaque(bool needsTexture, bool usesScreen) const;
    /// Runs the opaque list or the after-everything list into finalTarget.
    void DoRender(RenderTexture* finalTarget, bool needsTexture, bool opaque, bool usesScreen, bool hdr);
    /// An LDR pool texture in place of texture (returned to the pool); null for null.
    RenderTexture* SwitchTargetToLDR(RenderTexture* texture);
    /// Returns *texture to the pool, forgets it in the target fields and nulls it.
    void ReleaseTargetForLDR(RenderTexture** texture);
    /// Returns the camera targets still held to the pool.
    void ReleaseCameraTargets();

    bool IsEmpty() const { return m_OpaqueFilters.empty() && m_Filters.empty(); }
    const std::vector<ImageFilter>& GetOpaqueFilters() const { return m_OpaqueFilters; }
    const std::vector<ImageFilter>& GetAfterEverythingFilters() const { return m_Filters; }

    /// Copies source into destination (the screen into destination without a source).
    static void Blit(Texture* source, RenderTexture* destination);
    static void Blit(Texture* source, RenderTexture* destination, Orvel::Material* material, int pass,
                     bool setRenderTarget, CubemapFace face, const Vector2f& scale, const Vector2f& offset);
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Orvel::Material* material, int tapCount,
                             const Vector2f* offsets, CubemapFace face);
    static void DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool invertY, float u, float v);
    static void SetCurrentRenderTarget(RenderTexture* texture, unsigned flags, CubemapFace face);
    /// The "Hidden/BlitCopy" material, made on first use; null (with an error) while the shader is missing.
    static Orvel::Material* GetBlitCopyMaterial();

    /// For tests: counts of Prepare calls.
    int prepareCalls = 0;

private:
    std::vector<ImageFilter> m_OpaqueFilters;
    std::vector<ImageFilter> m_Filters;
    RenderTexture* m_TargetBeforeOpaque = nullptr;
    RenderTexture* m_TargetAfterOpaque = nullptr;
    RenderTexture* m_TargetFinal = nullptr;
};

/// A pool texture of the current camera's size (halved on request), named and corrected.
RenderTexture* GetTemporaryRT(bool depth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight);
/// Forgets the blit material at shut-down (it is not destroyed).
void CleanupImageFilterGlobals(void*);
