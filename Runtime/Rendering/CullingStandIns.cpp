#include "Runtime/Rendering/CullingStandIns.h"

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Player/QualitySettings.h"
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
                         const SceneCullingParameters&, ShadowCullData& data)
{
    data.camera = &camera;
    data.eyePos = position;
    data.replacementShader = replacement.replacementShader;
    data.replacementTag = replacement.replacementTagID;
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

size_t CountRegisteredLights()
{
    return 0;
}

void FindActiveLights(dynamic_array<void*>&, dynamic_array<void*>&, dynamic_array<Vector4f>&, const ShadowCullData*)
{
}

void AddDirectionalLights(void* const*, size_t count, ActiveLights& activeLights)
{
    activeLights.numDirLights = count;
}

void CullLocalLights(JobFence&, const SceneCullingParameters&, const dynamic_array<Vector4f>&, IndexList&,
                     IndexList&)
{
}

void AddActiveLocalLights(const dynamic_array<void*>&, IndexList&, IndexList&, ActiveLights&)
{
}

void CullAllPerObjectLights(JobFence&, int, const dynamic_array<VisibleNode>&, const ActiveLights&,
                            dynamic_array<CulledLight>&, dynamic_array<uint32_t>&)
{
}
