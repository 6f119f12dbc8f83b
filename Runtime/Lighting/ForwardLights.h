#pragma once

// Per-object forward lighting helpers: the render-mode sort bias and the light
// attenuation curves that the per-object light culling and the built-in
// attenuation texture share, the world-to-light matrices, and the per-light
// scissor rectangle of additive passes.

#include <vector>

#include "Runtime/Lighting/LightTypes.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;
class Light;
class Matrix4x4f;
class SharedLightData;
struct ActiveLight;
struct GfxVertexLight;
struct ShaderPassContext;

/// Sort-key bias per LightRenderMode: auto 0, important +1000, not important -1000.
extern const float kRenderModeSortBias[3];

/// The kRenderModeSortBias entry of mode.
float GetRenderModeSortBias(LightRenderMode mode);
/// 25 / range².
float CalculateLightQuadFac(float range);
/// 1 / (1 + 25 / range² · squared distance).
float LightAttenuateApprox(float sqrDistance, float range);
/// The attenuation lookup curve over normalised distance d: 1 / (1 + 25 d), faded
/// linearly to zero between d = 0.64 and d = 1, zero beyond.
float LightAttenuateNormalized(float distance);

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
/// One additive light: position, light matrix, keyword and properties.
void SetupForwardAddLight(const SharedLightData& light, float fade, ShaderPassContext& context);
/// The eight fixed-function vertex lights in view space (count clamped to 8) and their keyword.
void SetupVertexLightShaderParams(int count, const GfxVertexLight* lights, ShaderPassContext& context);
/// The first eight records' vertex lights, colour faded by their visibility (alpha 1).
void SetupVertexLights(int count, const ActiveLight* const* lights, ShaderPassContext& context);
/// The fixed-function ambient, then the vertex lights of the non-null lights (at most 8).
void SetupVertexLights(const std::vector<Light*>& lights, ShaderPassContext& context);
