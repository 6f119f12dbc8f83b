#pragma once

// How receivers read a light's shadows: the shadow keywords of a pass context
// and a directional light's cascade values in the device's built-in values.

#include "Runtime/Lighting/LightTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Camera;
class RenderTexture;
class SharedLightData;
struct ShaderPassContext;
namespace Lumora
{
struct FastPropertyName;
}

namespace ShadowsPrivate
{
/// "_ShadowMapTexture", interned on first use.
const Lumora::FastPropertyName& GetShadowMapTextureName();
}

/// Keyword indices of the shadow keywords (the built-in keyword table's order).
enum ShadowKeyword
{
    kShadowKeywordOff = 5,
    kShadowKeywordDepth = 6,
    kShadowKeywordScreen = 7,
    kShadowKeywordCube = 8,
    kShadowKeywordSoft = 9,
    kShadowKeywordSplitSpheres = 10,
    kShadowKeywordNative = 11,
    kShadowKeywordSingleCascade = 12
};

/// Clears every shadow keyword and sets SHADOWS_OFF.
void SetNoShadowsKeywords(ShaderPassContext& context);
/// The keywords for receiving a light's shadows from its map or (screenSpace) from the screen-space mask.
void SetShadowsKeywords(ShaderPassContext& context, LightType lightType, ShadowType shadowType, bool screenSpace,
                        bool softAllowed);
/// Cascade matrices 1-3, split distances and spheres, cascade scales; SHADOWS_SINGLE_CASCADE below 2 cascades.
void SetCascadedShadowShaderParams(const Matrix4x4f* matrices, int cascadeCount, const float* splitDistances,
                                   const Vector4f* splitSpheres, const Vector2f& mapSize, ShaderPassContext& context);
/// The screen-sized shadow mask of a directional light drawn from its shadow map
/// (the caller owns it), or null when the pool has no texture. Outside stereo the
/// shadow map goes back to the pool here.
RenderTexture* ComputeScreenSpaceShadowMap(const Camera& camera, const SharedLightData& light,
                                           RenderTexture* shadowMap, ShadowType shadowType,
                                           ShaderPassContext& context);
