#include "Runtime/Rendering/CullingStandIns.h"

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"

namespace CullingGroupManager
{
void CullAndSendEvents(const SceneCullingParameters&, int, const IndexList&, CullResults&)
{
}
}

void SetupShadowCullData(const Camera& camera, const Vector3f& position, const ShaderReplaceData& replacement,
                         const SceneCullingParameters& parameters, ShadowCullData& data)
{
    data.camera = &camera;
    data.worldToClip = camera.GetWorldToClipMatrix();
    data.eyePos = position;
    const Vector3f forward = camera.GetCameraToWorldMatrix().GetColumn3(2);
    const float length = Magnitude(forward);
    data.viewDir = length > Vector3f::epsilon ? forward * (-1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
    // No sphere: the shadowed region is the shadow frustum alone.
    data.shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    data.shadowCullRadius = 1e15f;
    data.shadowCullSquareRadius = 1e15f * 1e15f;
    data.useSphereCulling = false;
    data.shadowDistance = camera.CalculateShadowDistance();
    // Until shadow culling fills the frustum cut at the shadow distance, the far
    // plane alone bounds the range: facing the camera, shadowDistance ahead of it.
    for (Plane& plane : data.shadowCullPlanes)
        plane = Plane(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    data.shadowCullPlanes[5] = Plane(-data.viewDir, Dot(data.viewDir, position) + data.shadowDistance);
    data.baseFarDistance = 0.0f;
    data.projectionNear = camera.GetProjectionNear();
    data.sceneCullParameters = &parameters;
    data.shaderReplaceData = replacement;
}

bool ShouldUseShadows(bool checkQuality)
{
    if (!checkQuality)
        return true;
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().shadows != 0;
}

void CullDirectionalShadowCasters(size_t, const SceneCullingParameters&, CullResults&)
{
}

void CullLocalLightShadowCasters(size_t, size_t, bool, CullResults&)
{
}
