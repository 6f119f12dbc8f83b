#pragma once

// Per-object forward lighting helpers: the render-mode sort bias and the light
// attenuation curves that the per-object light culling and the built-in
// attenuation texture share, the world-to-light matrices, and the per-light
// scissor rectangle of additive passes.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Lighting/LightTypes.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/RenderRecords/LightAttenuation.h"

class GfxDevice;
class Light;
class Matrix4x4f;
class SharedLightData;
struct ActiveLight;
struct ActiveLights;
struct CulledLight;
struct VisibleNode;
struct GfxVertexLight;
struct ShaderPassContext;

/// One object's forward lights, as appended to the render loop's byte buffer: the
/// header, then addLightCount + vertexLightCount ActiveLight pointers (the additive
/// lights, then the vertex lights) directly after it.
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;        ///< ambient, lights folded into SH and probes
    const ActiveLight* mainLight;   ///< the base pass's directional light, or null
    int32_t addLightCount;
    int32_t vertexLightCount;
    float lastAddLightFade;         ///< 1 without a cross-fade
    float lastVertexLightFade;      ///< 1 without a cross-fade

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + addLightCount; }
};
static_assert(sizeof(ForwardLightsBlock) % sizeof(void*) == 0, "the light pointers follow the header aligned");

/// What the render loop says about one object when its forward lights are found.
struct FindForwardLightsParams
{
    enum
    {
        kLightmapped = 1,          ///< the object is lightmapped
        kVertexLit = 2,            ///< drawn with a vertex-lit sub-shader (no forward base pass)
        kNoAdditivePass = 4,       ///< the sub-shader has no forward additive pass
        kProbesHaveTetrahedra = 8, ///< the scene's light probes are tetrahedralised
        kSceneHasProbes = 16       ///< the scene has light probes
    };
    uint8_t flags;
    int32_t pixelLightCount;       ///< the quality level's "pixelLightCount"
    SphericalHarmonicsL2 ambientSH;
};

/// Ranks the object's culled lights (sorted by decreasing key) into a main light, additive
/// lights, up to four vertex lights and SH, with the cross-fades at the pixel-light and
/// vertex-light boundaries, and appends the block to buffer (which grows by doubling).
/// Off-screen lights are left out for a node whose list holds some (a temporary copy).
void FindForwardLightsForObject(dynamic_array<unsigned char>& buffer, const CulledLight* lights, uint32_t count,
                                const ActiveLights& activeLights, const VisibleNode& node,
                                const FindForwardLightsParams& params);
/// Appends an int32 count n = min(count, 8), then the ActiveLight pointers of the first n
/// culled lights packed directly after it.
void FindVertexLightsForObject(dynamic_array<unsigned char>& buffer, const CulledLight* lights, uint32_t count,
                               const ActiveLights& activeLights, const VisibleNode& node);
/// Adds the light, attenuated for a local light by its distance to the node's bounds, to
/// the block's SH with weight.
void AddLightToSH(const VisibleNode& node, const SharedLightData& light, ForwardLightsBlock& block, float weight);

/// Sort-key bias per LightRenderMode: auto 0, important +1000, not important -1000.
extern const float kRenderModeSortBias[3];

/// The kRenderModeSortBias entry of mode.
float GetRenderModeSortBias(LightRenderMode mode);
/// 25 / range².
float CalculateLightQuadFac(float range);
/// 1 / (1 + 25 / range² · squared distance).
float LightAttenuateApprox(float sqrDistance, float range);

/// The world-to-light matrix of light. A directional light without a cookie and an
/// area light leave out as it was.
void CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& out);

/// Sets the device scissor to the light's viewport-normalised rectangle in the
/// pixel viewport; with viewportRelative set the viewport's position is not added.
void SetLightScissorRect(const RectT<float>& lightRect, const RectT<float>& viewRect, bool viewportRelative,
                         GfxDevice& device);
/// Restores previous when scissoring was on, else disables scissoring.
void ClearScissorRect(bool scissorWasEnabled, const RectT<int>& previous, GfxDevice& device);

/// Interns "_LightTexture0"; called at start-up (the setup calls it too when it was not).
void InitializeForwardLightPropertyNames();

/// Clears the five light-type keywords, then sets the one of the light's type and cookie.
void SetupLightShaderKeyword(const SharedLightData& light, ShaderPassContext& context);
/// "_LightColor0" = the vertex-light colour × fade; "_LightTexture0" = the cookie, or the
/// attenuation texture (point) or default spot cookie (spot); a missing texture sets nothing.
void SetupLightShaderProperties(const SharedLightData& light, float fade, ShaderPassContext& context);
/// The base pass: up to four vertex lights (the first faded out against the last additive
/// light, the last by the vertex fade) with "VERTEXLIGHT_ON", and the main light or a black
/// "_LightColor0" without one.
void SetupForwardBaseLights(const ForwardLightsBlock& block, ShaderPassContext& context);
/// One additive light: position, light matrix, keyword and properties.
void SetupForwardAddLight(const SharedLightData& light, float fade, ShaderPassContext& context);
/// The eight fixed-function vertex lights in view space (count clamped to 8) and their keyword.
void SetupVertexLightShaderParams(int count, const GfxVertexLight* lights, ShaderPassContext& context);
/// The first eight records' vertex lights, colour faded by their visibility (alpha 1).
void SetupVertexLights(int count, const ActiveLight* const* lights, ShaderPassContext& context);
/// The fixed-function ambient, then the vertex lights of the non-null lights (at most 8).
void SetupVertexLights(const std::vector<Light*>& lights, ShaderPassContext& context);
