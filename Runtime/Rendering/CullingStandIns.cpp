#include "Runtime/Rendering/CullingStandIns.h"

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"

void CullDynamicScene(CullResults& results, const SceneCullingParameters& parameters, const JobFence& dependsOn)
{
    JobFence wait = dependsOn;
    if (!wait.IsEmpty())
        CompleteFenceInternal(wait);
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        const RendererCullData& list = parameters.renderers[i];
        IndexList& visible = results.output.visible[i];
        visible.size = 0;
        for (uint64_t n = 0; n < list.rendererCount && visible.size < visible.reservedSize; ++n)
        {
            const SceneNode& node = list.nodes[n];
            if ((parameters.cullingMask & (1u << (node.layer & 31))) == 0)
                continue;
            if (!IntersectAABBPlaneBounds(list.bounds[n], parameters.cullingPlanes, parameters.cullingPlaneCount))
                continue;
            visible.indices[visible.size++] = (int)n;
        }
        if (parameters.nodeFilter != nullptr)
            parameters.nodeFilter(list.nodes, list.bounds, visible, parameters.nodeFilterUserData);
    }
}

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
    data.projectionNear = camera.GetProjectionNear();
    data.sceneCullParameters = &parameters;
    data.shaderReplaceData = replacement;
}

bool IsObjectWithinShadowRange(const ShadowCullData&, const AABB&)
{
    return true;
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
