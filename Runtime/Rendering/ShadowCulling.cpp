/*
 * Finds, for each shadowed light, the renderers whose shadows can reach what the camera sees.
 * SetupShadowCullData records the camera's shadow range, PrepareParametersCullShadowCasters turns
 * it into a volume extended toward the light, and jobs then filter each renderer list in blocks
 * before a combine job packs the survivors into visibleCasters. Directional lights can add an
 * occlusion test built from the camera's visible objects. The jobs hold pointers into CullResults,
 * so its lights and parameters must stay in place until each light's cullFence completes.
 * CullDirectionalCascades narrows casters down to single cascades.
 */
#include "Runtime/Rendering/ShadowCulling.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobSet.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Rendering/SceneCulling.h"
#include "Runtime/Rendering/TypedJobEntry.h"

namespace
{
// These values index the plane arrays as well as kOffsets in AddShadowCasterCullPlane, so their
// order must match the order in which CalculateFrustumPlanes writes its planes.
enum { kLeft = 0, kRight = 1, kBottom = 2, kTop = 3, kNear = 4, kFar = 5 };

const int kMinCasterIndicesPerJob = 4096;

// A camera without a game object or transform counts as standing at the origin.
Vector3f CameraWorldPosition(const Camera& camera)
{
    const Orvel::GameObject* gameObject = camera.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Falls back to 0 without quality settings, the value for which CalculateSphericalShadowRange uses
// no sphere.
int ShadowProjection()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
}

Matrix4x4f FullInverse(const Matrix4x4f& m)
{
    Matrix4x4f result;
    InvertMatrix4x4_Full(m.GetPtr(), result.GetPtr());
    return result;
}

// The exclusion applies only when the scene's renderPath is 1 and a light other than an area light
// is flagged as actually lightmapped with m_Lightmapping equal to 1. Without scene parameters the
// answer is false.
bool ExcludeLightmapped(const ShadowCullData& cullData, const SharedLightData& light)
{
    const SceneCullingParameters* scene = cullData.sceneCullParameters;
    const bool forward = scene != nullptr && scene->renderPath == 1;
    return forward && light.m_Type != kLightArea && light.m_ActuallyLightmapped && light.m_Lightmapping == 1;
}

/// Runs the per-range prefilter and the scene node test over one job's range.
IndexList CullRangeWithoutUmbra(IndexList& output, const SceneCullingParameters& parameters, int listIndex,
                                const BlockRange& range)
{
    const RendererCullData& list = parameters.renderers[listIndex];
    // The view aliases this block's own slice of the shared output, so parallel jobs do not write
    // to the same elements. A block that starts at 4096 with 1000 nodes uses elements 4096 to 5095
    // at most, and the values stored there are indices into the whole list, not into the block.
    IndexList view(output.indices + range.startIndex, 0, (int)range.rangeSize);
    CullShadowCastersWithoutUmbra(view, parameters, list.bounds, range.startIndex,
                                  range.startIndex + range.rangeSize);
    ProcessIndexListIsNodeVisibleInOut(parameters, list.nodes, list.bounds, view);
    return view;
}

/// Caster culling needs the camera's shadow culling data with its camera and scene parameters.
bool CanCullCasters(const CullResults& results)
{
    const ShadowCullData* data = results.shadowCullData;
    return data != nullptr && data->camera != nullptr && data->sceneCullParameters != nullptr;
}

// The result is the count given to BeginJobSet, so this test must stay the same as the one that
// skips empty lists in the scheduling loops.
int CountListsWithNodes(const SceneCullingParameters& parameters)
{
    int n = 0;
    for (int k = 0; k < kVisibleListCount; ++k)
        if (parameters.renderers[k].rendererCount != 0)
            ++n;
    return n;
}
}

// ---------------------------------------------------------------------------
// The shadowed region of a camera

void SetupShadowCullData(const Camera& camera, const Vector3f& position, const ShaderReplaceData& replacement,
                         const SceneCullingParameters& parameters, ShadowCullData& data)
{
    // The record keeps the addresses of the camera and of the scene parameters, not copies, so
    // both must outlive it.
    data.camera = &camera;
    data.eyePos = position;
    const Vector3f forward = camera.GetCameraToWorldMatrix().GetColumn3(2);
    const float length = Magnitude(forward);
    // The camera looks along its negative z axis, hence the minus sign. A near-zero axis gives a
    // zero viewDir instead of a division by a tiny length.
    data.viewDir = length > Vector3f::epsilon ? forward * (-1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);

    data.shadowDistance = camera.CalculateShadowDistance();
    data.projectionNear = camera.GetProjectionNear();
    data.projectionFar = camera.GetProjectionFar();
    camera.GetImplicitProjectionMatrix(data.projectionNear, data.projectionFar, data.implicitProjection);
    data.cameraToWorld = camera.GetCameraToWorldMatrix();
    data.shadowSphereOffset = CalculateShadowSphereOffset(camera);
    data.cameraCullingMask = camera.GetCullingMask();
    data.cameraNear = camera.GetNear();
    data.cameraFar = camera.GetFar();
    // Far-plane points scaled about the eye by this factor land at the shadow distance: a distance
    // of 150 with a far plane at 1000 gives 0.15.
    data.farPlaneScale = data.shadowDistance / data.projectionFar;
    const Rectf rect = camera.GetCameraRect(true);
    data.viewWidth = rect.width;
    data.viewHeight = rect.height;

    data.worldToClip = camera.GetWorldToClipMatrix();
    data.clipToWorld = FullInverse(data.worldToClip);

    // A projection whose far corners do not lie on the rays from the eye through the
    // near ones (oblique or custom) is culled with the implicit projection instead.
    Vector3f corners[8];
    GetFrustumPoints(data.clipToWorld, corners);
    // In a regular perspective, a near corner moved out from the eye by far / near lands on its
    // far corner; with near 0.5 and far 100 its offset grows 200 times. The comparison below is on
    // squared lengths, so 0.01 allows a miss of up to a tenth of the near-to-far edge.
    const float ratio = data.projectionFar / data.projectionNear;
    bool irregular = false;
    for (int i = 0; i < 4 && !irregular; ++i)
    {
        const Vector3f& n = corners[i];
        const Vector3f& f = corners[i + 4];
        const Vector3f predicted = position + (n - position) * ratio;
        irregular = SqrMagnitude(predicted - f) > 0.01f * SqrMagnitude(n - f);
    }
    if (irregular)
    {
        Matrix4x4f projection;
        camera.GetImplicitProjectionMatrix(camera.GetNear(), camera.GetFar(), projection);
        MultiplyMatrices4x4(&projection, &camera.GetWorldToCameraMatrix(), &data.cullWorldToClip);
        // clipToWorld has to change along with cullWorldToClip, because CalculateShadowCasterCull
        // combines its corners with the planes taken from that matrix. worldToClip keeps the
        // camera's own projection.
        data.clipToWorld = FullInverse(data.cullWorldToClip);
    }
    else
    {
        data.cullWorldToClip = data.worldToClip;
    }

    camera.CalculateFrustumPlanes(data.shadowCullPlanes, data.cullWorldToClip, data.shadowDistance,
                                  data.baseFarDistance, true);
    for (int i = 0; i < 6; ++i)
        data.cameraCullPlanes[i] = data.shadowCullPlanes[i];
    // Both plane sets share their normals and differ only in the far plane, which is moved here
    // from the shadow distance out to the camera's far distance, measured from baseFarDistance.
    data.cameraCullPlanes[kFar].distance = data.baseFarDistance + camera.GetFar();

    // These defaults hold when no sphere is used, since CalculateSphericalShadowRange then returns
    // before writing either value. The square of 1e15 is 1e30, which still fits a float.
    data.shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    data.shadowCullRadius = 1e15f;
    data.useSphereCulling = CalculateSphericalShadowRange(camera, data.shadowCullCenter, data.shadowCullRadius);
    data.shadowCullSquareRadius = data.shadowCullRadius * data.shadowCullRadius;

    const float* distances = camera.GetLayerCullDistances();
    for (int i = 0; i < 32; ++i)
        data.layerCullDistances[i] = distances[i];
    data.layerCullSpherical = camera.GetLayerCullSpherical();
    data.shaderReplaceData = replacement;
    data.sceneCullParameters = &parameters;
}

// Gives the share of the shadow distance by which the sphere's centre moves ahead of the camera,
// larger for a narrower view. A field of 60 degrees gives 0.4 * (1 - 60 / 180), about 0.267, one
// of 180 degrees gives 0, and orthographic cameras get the full 0.4.
float CalculateShadowSphereOffset(const Camera& camera)
{
    if (camera.GetOrthographic())
        return 0.4f;
    const float x = 1.0f - camera.GetFov() / 180.0f;
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 0.4f;
    return 0.4f * x;
}

// Moves the centre forward and shrinks the radius by the same amount, so the sphere still touches
// the shadow distance straight ahead. With a distance of 100 and an offset of 0.25, the centre
// lies 25 ahead and the radius is 75, which reaches 100 in front and 50 behind. On a false return
// center and radius are untouched, and callers rely on that for their defaults.
bool CalculateSphericalShadowRange(const Camera& camera, Vector3f& center, float& radius)
{
    if (ShadowProjection() == 0)
        return false;
    center = CameraWorldPosition(camera);
    radius = camera.CalculateShadowDistance();
    const float offset = CalculateShadowSphereOffset(camera);
    center += camera.GetCameraToWorldMatrix().MultiplyVector3(Vector3f(0.0f, 0.0f, -radius * offset));
    radius *= 1.0f - offset;
    return true;
}

// The w component is 1 when centre and fade distance describe the shadow sphere. It is 0 when they
// are the camera position and the plain shadow distance, which are stored first because a false
// return leaves them alone.
void CalculateLightShadowCenterAndType(const Camera& camera, Vector4f& centerAndType, float& shadowDistance,
                                       float& fadeDistance)
{
    shadowDistance = camera.CalculateShadowDistance();
    fadeDistance = shadowDistance;
    Vector3f center = CameraWorldPosition(camera);
    const bool useSphere = CalculateSphericalShadowRange(camera, center, fadeDistance);
    centerAndType = Vector4f(center.x, center.y, center.z, useSphere ? 1.0f : 0.0f);
}

// Builds a linear ramp over a distance d, read as d * z + w, that covers the last fifth of the
// shadow distance. With both distances at 100, t is 80, z is 0.05 and w is -4, so the ramp is 0 at
// 80 and 1 at 100.
void CalculateLightShadowFade(const Camera& camera, float strength, float shadowDistance, float fadeDistance,
                              Vector4f& fade)
{
    fade.x = 1.0f - strength;
    if (fadeDistance > 0.0f)
    {
        const float t = fadeDistance - 0.2f * shadowDistance;
        fade.y = camera.GetFar() / shadowDistance;
        fade.z = 1.0f / (fadeDistance - t);
        fade.w = -t * fade.z;
    }
    else
    {
        // Without a fade distance the slope is 0 and the offset 1, so the ramp is 1 at any
        // distance and no division by zero takes place.
        fade.y = std::numeric_limits<float>::infinity();
        fade.z = 0.0f;
        fade.w = 1.0f;
    }
}

// ---------------------------------------------------------------------------
// The cull volume of one light

bool AddShadowCasterCullPlane(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld,
                              const Vector3f& eyePos, float nearScale, float farScale, int a, int b, int c,
                              LightType lightType, const Vector3f& lightVector, Plane& plane)
{
    // Clip-space corners are sums of these unit offsets. Faces a and b fix two coordinates and c
    // spans the third, which gives both ends of the edge the two faces share: left, bottom and far
    // give (-1, -1, -1) and (-1, -1, 1).
    static const Vector3f kOffsets[6] = { Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                          Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1) };
    const Vector3f middle = kOffsets[a] + kOffsets[b];
    Vector3f clip[2] = { middle - kOffsets[c], middle + kOffsets[c] };
    Vector3f q[2];
    for (int i = 0; i < 2; ++i)
    {
        q[i] = ProjectPointWithDivide(clipToWorld, clip[i]);
        // Scaling about the eye slides a perspective corner along its ray to the wanted depth,
        // with the near or far scale chosen by the sign of clip z. Orthographic edges do not meet
        // at the eye, so their corners stay as projected.
        if (!orthographic)
            q[i] = eyePos + (q[i] - eyePos) * (clip[i].z < 0.0f ? nearScale : farScale);
    }
    const Vector3f edge = q[1] - q[0];
    // Both face normals point inward, so their sum shows on which side of the new plane the view
    // volume lies; the plane is flipped when it disagrees.
    const Vector3f sideSum = planes[a].normal + planes[b].normal;
    if (lightType == kLightDirectional)
    {
        const float length = Magnitude(edge);
        const Vector3f u = length > Vector3f::epsilon ? edge / length : Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f n = Cross(u, lightVector);
        const float nLength = Magnitude(n);
        // Light parallel to the edge spans no plane with it. Returning false leaves plane
        // unwritten, and the caller's count does not advance, so the next edge reuses the slot.
        if (nLength < 0.001f)
            return false;
        n /= nLength;
        if (Dot(n, sideSum) < 0.0f)
            n = -n;
        plane = Plane(n, -Dot(n, q[0]));
        return true;
    }
    // For a light with a position, the plane runs through the edge and the light itself. A light
    // on the line of the edge yields a zero cross product, and skipping the division then keeps
    // NaN out of the normal.
    Vector3f n = Cross(edge, lightVector - q[0]);
    const float nLength = Magnitude(n);
    if (nLength > 0.0f)
        n /= nLength;
    plane = Plane(n, -Dot(n, q[0]));
    if (Dot(n, sideSum) < 0.0f)
        plane = Plane(-plane.normal, -plane.distance);
    return true;
}

// Bounds the view volume extended toward the light, which is where a caster must be for its shadow
// to fall into view. Faces with the light on their inner side are kept, the others are dropped,
// and edges between a kept and a dropped face get a plane that also contains the light or its
// direction. A plane can only remove casters, so stopping at kMaxPlanes leaves the volume larger
// than needed, not smaller.
void CalculateShadowCasterCull(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld,
                               const Vector3f& eyePos, float nearScale, float farScale, LightType lightType,
                               const Vector3f& lightVector, ShadowCasterCull& cull, const bool* skipPlanes)
{
    static const bool kNoSkip[6] = { false, false, false, false, false, false };
    const bool* skip = skipPlanes != nullptr ? skipPlanes : kNoSkip;
    bool faces[6];
    bool usable[6];
    cull.count = 0;
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = planes[i];
        if (lightType == kLightDirectional)
        {
            // With a lightVector of (0, -1, 0), a bottom face with inward normal (0, 1, 0) gives
            // -1 and stays, while a top face with normal (0, -1, 0) gives 1 and is dropped, so
            // casters above the view remain inside. The flag is stored before the skip check
            // because the edge loops also need it for skipped faces.
            faces[i] = Dot(plane.normal, lightVector) < 0.0f;
            usable[i] = true;
            if (!faces[i] || skip[i])
                continue;
        }
        else
        {
            // s is the light's signed distance from the face, positive on the inner side. At -2
            // the face is dropped. At 0.005 it is kept but marked unusable for edges, as the light
            // lies almost in its plane. At -0.005 it is also moved out by 0.005, which puts the
            // light exactly on it.
            const float s = Dot(plane.normal, lightVector) + plane.distance;
            faces[i] = false;
            usable[i] = true;
            if (!(s > -0.01f))
                continue;
            faces[i] = true;
            if (s < 0.01f)
                usable[i] = false;
            if (s < 0.0f)
                plane.distance -= s;
            if (skip[i])
                continue;
        }
        cull.planes[cull.count++] = plane;
        if (cull.count == ShadowCasterCull::kMaxPlanes)
            return;
    }

    // Neighbours in this cycle share a frustum edge, and the & 3 wraps from top back to left. A
    // plane is added only where one neighbour is kept and the other dropped, which is the outline
    // of the volume as seen from the light.
    static const int kCycle[4] = { kLeft, kBottom, kRight, kTop };
    for (int e = 0; e < 4; ++e)
    {
        const int a = kCycle[e];
        const int b = kCycle[(e + 1) & 3];
        if (skip[a] || faces[a] == faces[b] || !usable[a] || !usable[b])
            continue;
        if (AddShadowCasterCullPlane(orthographic, planes, clipToWorld, eyePos, nearScale, farScale, a, b, kFar,
                                     lightType, lightVector, cull.planes[cull.count]) &&
            ++cull.count == ShadowCasterCull::kMaxPlanes)
            return;
    }

    // The four edges around each cap get the same treatment; b only supplies the axis along which
    // the edge between cap and a runs. Skipping a cap drops its edges, but a skipped side still
    // takes part here, which lets CullDirectionalCascades bound a cascade by its caps alone.
    const int caps[2] = { kNear, kFar };
    for (int capIndex = 0; capIndex < 2; ++capIndex)
    {
        const int cap = caps[capIndex];
        if (skip[cap])
            continue;
        for (int e = 0; e < 4; ++e)
        {
            const int a = kCycle[e];
            const int b = kCycle[(e + 1) & 3];
            if (faces[cap] == faces[a] || !usable[cap] || !usable[a])
                continue;
            if (AddShadowCasterCullPlane(orthographic, planes, clipToWorld, eyePos, nearScale, farScale, cap, a, b,
                                         lightType, lightVector, cull.planes[cull.count]) &&
                ++cull.count == ShadowCasterCull::kMaxPlanes)
                return;
        }
    }
}

void PrepareParametersCullShadowCasters(const ActiveLight& light, const ShadowCullData& cullData,
                                        SceneCullingParameters& lightParameters, ShadowedLight& shadowedLight)
{
    // lightParameters must arrive as a copy of the scene parameters, because its renderer lists
    // are already read here, before the values of this light are filled in.
    CreateCullingOutput(lightParameters.renderers, shadowedLight.visibleCasters);
    const SharedLightData& data = *light.lightData;
    const LightType type = (LightType)data.m_Type;
    // Column 2 is the light's z axis and column 3 its position, so lightVector is a direction for
    // a directional light and a point for the others. CalculateShadowCasterCull picks its reading
    // of the vector by the type passed with it.
    const Vector3f lightVector =
        type == kLightDirectional ? data.m_WorldMatrix.GetColumn3(2) : data.m_WorldMatrix.GetColumn3(3);
    const Camera& camera = *cullData.camera;
    ShadowCasterCull casterCull;
    // The near corners keep a scale of 1, while farPlaneScale pulls the far corners in to the
    // shadow distance, where the far plane of shadowCullPlanes lies as well.
    CalculateShadowCasterCull(camera.GetOrthographic(), cullData.shadowCullPlanes, cullData.clipToWorld,
                              cullData.eyePos, 1.0f, cullData.farPlaneScale, type, lightVector, casterCull, nullptr);
    lightParameters.worldToClipMatrix = camera.GetWorldToClipMatrix();
    lightParameters.position = CameraWorldPosition(camera);
    camera.CalculateCustomCullingParameters(lightParameters, casterCull.planes, casterCull.count);
    // Stored as the reverse of lightVector; CreateShadowCullerJob negates it again when it builds
    // the occlusion culler.
    if (type == kLightDirectional)
        lightParameters.lightDirection = -lightVector;
}

// ---------------------------------------------------------------------------
// Caster culling jobs

int CombineShadowCasterRanges(IndexList& output, BlockRange* ranges, int rangeCount)
{
    if (rangeCount <= 0)
    {
        output.size = 0;
        return 0;
    }
    // Block 0 is taken to start at element 0, so its survivors are already in place and only later
    // blocks have to move.
    size_t total = ranges[0].rangeSize;
    for (int r = 1; r < rangeCount; ++r)
    {
        const size_t count = ranges[r].rangeSize;
        // Blocks only shrink, so the target does not lie past the source, and going in ascending
        // order overwrites no survivor still to be moved. The two areas can overlap, hence
        // memmove. Blocks at 0, 4096 and 8192 with 100, 0 and 50 survivors move the last 50 to
        // element 100, for a total of 150.
        if (count != 0 && ranges[r].startIndex != total)
            std::memmove(output.indices + total, output.indices + ranges[r].startIndex, count * sizeof(int));
        total += count;
    }
    output.size = (int)total;
    return (int)total;
}

// Filters one block of one list for a spot or point light; other types get only the plane and node
// tests. rangeSize goes in as the block's node count and comes out as its survivor count, which
// the combine job reads, so the last write has to follow the last filter.
void CullLocalShadowCastersJob(LocalShadowCullingJobData* data, unsigned int rangeIndex)
{
    BlockRange& range = data->ranges[rangeIndex];
    const SceneCullingParameters& parameters = *data->cullParameters;
    const RendererCullData& list = parameters.renderers[data->listIndex];
    IndexList view = CullRangeWithoutUmbra(*data->output, parameters, data->listIndex, range);
    range.rangeSize = (size_t)view.size;

    const SharedLightData& light = *data->light;
    const ShadowCullData& cullData = *data->shadowCullData;
    // A caster's layer has to be set in both the camera's mask and the light's; without a camera
    // only the light's mask counts.
    const uint32_t cameraMask = cullData.camera != nullptr ? cullData.camera->GetCullingMask() : ~0u;
    if (light.m_Type == kLightSpot)
    {
        SpotCullContext context;
        context.shadowCullData = &cullData;
        context.excludeLightmapped = ExcludeLightmapped(cullData, light);
        context.cullingMask = cameraMask & light.m_CullingMask;
        context.worldToLightMatrix = light.m_WorldToLocalMatrix;
        Matrix4x4f perspective;
        // A perspective cannot start at depth 0, so the near distance is a tiny positive value.
        // The products below apply from right to left: world to light space, the z flip, then the
        // perspective. The context carries the matrices as well as the world-space planes, because
        // CullSpotShadows repeats the test in each renderer's own space.
        perspective.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, 0.0001f, light.m_Range);
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        MultiplyMatrices4x4(&perspective, &flip, &context.projectionMatrix);
        Matrix4x4f clip;
        MultiplyMatrices4x4(&context.projectionMatrix, &context.worldToLightMatrix, &clip);
        ExtractProjectionPlanes(clip, context.frustumPlanes);
        CullSpotShadows(view, list.nodes, list.bounds, context);
    }
    else if (light.m_Type == kLightPoint)
    {
        PointCullContext context;
        context.shadowCullData = &cullData;
        context.excludeLightmapped = ExcludeLightmapped(cullData, light);
        context.cullingMask = cameraMask & light.m_CullingMask;
        context.lightSphere = Sphere(Vector3f(data->lightSphere.x, data->lightSphere.y, data->lightSphere.z),
                                     data->lightSphere.w);
        CullPointShadows(view, list.nodes, list.bounds, context);
    }
    range.rangeSize = (size_t)view.size;
}

// Filters one block for a directional light, using the occlusion culler when there is one and the
// plane test otherwise. As in the local job, rangeSize turns from the block's node count into its
// survivor count.
void CullDirectionalShadowCastersJob(ShadowCullingJobData* data, unsigned int rangeIndex)
{
    BlockRange& range = data->ranges[rangeIndex];
    const SceneCullingParameters& parameters = *data->cullParameters;
    const RendererCullData& list = parameters.renderers[data->listIndex];
    IndexList view;
    IUmbra* umbra = data->umbraShadowCuller != nullptr ? GetIUmbra() : nullptr;
    if (umbra != nullptr)
    {
        // The occlusion kit keeps the casters whose shadow can reach a visible surface.
        view.indices = data->output->indices + range.startIndex;
        // The view starts empty with room for one block, and the number the module returns becomes
        // its size.
        view.size = 0;
        view.reservedSize = (int)range.rangeSize;
        view.size = umbra->CullShadowCastersWithUmbraThreaded(parameters, data->umbraShadowCuller, data->listIndex,
                                                              range, (int)rangeIndex, data->rangeCount, view);
        // The kit knows nothing of layers, LOD groups or removals the scene
        // deferred (whose renderers may be gone): the node tests drop those.
        ProcessIndexListIsNodeVisibleInOut(parameters, list.nodes, list.bounds, view);
    }
    else
    {
        view = CullRangeWithoutUmbra(*data->output, parameters, data->listIndex, range);
    }
    range.rangeSize = (size_t)view.size;

    DirectionalCullContext context;
    context.shadowCullData = data->shadowCullData;
    context.excludeLightmapped = ExcludeLightmapped(*data->shadowCullData, *data->light);
    context.cullingMask = data->cullingMask;
    CullDirectionalShadows(view, list.nodes, list.bounds, context);
    // The optional filter comes last, so it is given only indices that passed the tests above; a
    // size it changes is picked up by the write that follows.
    if (parameters.nodeFilter != nullptr)
        parameters.nodeFilter(list.nodes, list.bounds, view, parameters.nodeFilterUserData);
    range.rangeSize = (size_t)view.size;
}

// Must run after all blocks of the list are done. The block ranges live inside data, so data is
// freed only after the merge has read them.
void CombineLocalShadowCasterCullignIndexListsAndDestroyJob(LocalShadowCullingJobData* data)
{
    CombineShadowCasterRanges(*data->output, data->ranges, data->rangeCount);
    ORVEL_FREE(kMemTempJobAlloc, data);
}

void CombineDirectionalShadowCasterCullignIndexListsAndDestroyJob(ShadowCullingJobData* data)
{
    CombineShadowCasterRanges(*data->output, data->ranges, data->rangeCount);
    ORVEL_FREE(kMemTempJobAlloc, data);
}

// Joins the lists from 1 on into one index space and leaves out list 0. Visible indices are
// shifted by the node counts of the lists before them, not by the visible counts, because
// dynamicNodeBounds holds the boxes of visible and hidden nodes alike. If list 1 has 10 nodes,
// index 3 of list 2 becomes 13, and its minimum and maximum are at elements 26 and 27.
void GenerateCombinedDynamicVisibleListJob(CullResults* results)
{
    const SceneCullingParameters& parameters = results->sceneCullParameters;
    // The label is set only while the array has no storage, so memory it already holds keeps the
    // label it was allocated with.
    if (results->combinedDynamicVisibleList.capacity() == 0)
        results->combinedDynamicVisibleList.set_memory_label(kMemTempJobAlloc);
    if (results->dynamicNodeBounds.capacity() == 0)
        results->dynamicNodeBounds.set_memory_label(kMemTempJobAlloc);
    size_t visibleTotal = 0;
    size_t nodeTotal = 0;
    for (int k = 1; k < kVisibleListCount; ++k)
    {
        visibleTotal += (size_t)results->output.visible[k].size;
        nodeTotal += (size_t)parameters.renderers[k].rendererCount;
    }
    results->combinedDynamicVisibleList.resize_uninitialized(visibleTotal);
    results->dynamicNodeBounds.resize_uninitialized(nodeTotal * 2);
    size_t written = 0;
    size_t boundsWritten = 0;
    int offset = 0;
    for (int k = 1; k < kVisibleListCount; ++k)
    {
        const IndexList& visible = results->output.visible[k];
        for (int i = 0; i < visible.size; ++i)
            results->combinedDynamicVisibleList[written++] = visible.indices[i] + offset;
        const RendererCullData& list = parameters.renderers[k];
        for (uint64_t n = 0; n < list.rendererCount; ++n)
        {
            const AABB& box = list.bounds[n];
            results->dynamicNodeBounds[boundsWritten++] = box.GetCenter() - box.GetExtent();
            results->dynamicNodeBounds[boundsWritten++] = box.GetCenter() + box.GetExtent();
        }
        offset += (int)list.rendererCount;
    }
}

// Builds one light's occlusion culler from the camera's visibility result and the boxes of its
// visible dynamic objects. When occlusion is off or one of the pieces is missing the culler is
// left unbuilt; the job data is freed either way.
void CreateShadowCullerJob(CreateUmbraShadowCullerJobData* data)
{
    CullResults& results = *data->cullResults;
    IUmbra* umbra = GetIUmbra();
    if (results.isUsingOcclusion && umbra != nullptr && data->shadowCuller != nullptr &&
        results.output.umbraVisibility != nullptr)
    {
        // The boxes of the visible dynamic objects, as (minimum, maximum) pairs.
        const size_t count = results.combinedDynamicVisibleList.size();
        dynamic_array<Vector3f> pairs(kMemTempAlloc);
        pairs.resize_uninitialized(count * 2);
        for (size_t i = 0; i < count; ++i)
        {
            const size_t e = (size_t)results.combinedDynamicVisibleList[i];
            pairs[2 * i] = results.dynamicNodeBounds[2 * e];
            pairs[2 * i + 1] = results.dynamicNodeBounds[2 * e + 1];
        }
        const SceneCullingParameters& parameters = *data->cullParameters;
        // Negating lightDirection restores the vector PrepareParametersCullShadowCasters started
        // from. The count passed is that of the corner vectors, not of the boxes: 3 boxes give 6.
        umbra->BuildMaskShadowCuller(data->shadowCuller, results.output.umbraVisibility, parameters,
                                     -parameters.lightDirection, pairs.data(), (int)pairs.size());
    }
    ORVEL_FREE(kMemTempJobAlloc, data);
}

// Schedules caster culling for the lights in [first, end) and returns without waiting; each
// light's cullFence stands for its jobs.
void CullLocalLightShadowCasters(size_t first, size_t end, bool, CullResults& results)
{
    if (!CanCullCasters(results))
        return;
    const ShadowCullData& cullData = *results.shadowCullData;
    for (size_t i = first; i < end; ++i)
    {
        ShadowedLight& shadowed = results.shadowedLights[i];
        const ActiveLight& active = results.activeLights.lights[shadowed.activeLightIndex];
        // The copy has to come first, because the next call writes this light's planes into it.
        // The jobs keep the address of the copy and of the light's visible lists, so
        // shadowedLights must not be resized while they run.
        shadowed.cullParameters = *cullData.sceneCullParameters;
        PrepareParametersCullShadowCasters(active, cullData, shadowed.cullParameters, shadowed);
        const SceneCullingParameters& parameters = shadowed.cullParameters;

        // The set is opened for exactly as many groups of jobs as the loop schedules, since both
        // leave out lists without nodes.
        BeginJobSet(shadowed.cullFence, CountListsWithNodes(parameters));
        for (int k = 0; k < kVisibleListCount; ++k)
        {
            const uint64_t count = parameters.renderers[k].rendererCount;
            if (count == 0)
                continue;
            LocalShadowCullingJobData* data = static_cast<LocalShadowCullingJobData*>(
                ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(LocalShadowCullingJobData), 16));
            data->cullParameters = &shadowed.cullParameters;
            data->shadowCullData = &cullData;
            data->light = active.lightData;
            // A negative lightIndex becomes a huge size_t and fails the bound check, so the sphere
            // is then made from the light's own position and range.
            const size_t sphereIndex = (size_t)active.lightIndex;
            data->lightSphere = sphereIndex < results.activeLights.localLightSpheres.size()
                                    ? results.activeLights.localLightSpheres[sphereIndex]
                                    : Vector4f(active.worldPosition.x, active.worldPosition.y,
                                               active.worldPosition.z, active.range);
            data->listIndex = k;
            data->output = &shadowed.visibleCasters.visible[k];
            data->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(data->ranges, (size_t)count,
                                                                        kMinCasterIndicesPerJob);
            // The combine entry frees data when the blocks are done, which can happen at once, so
            // data must not be touched after this call.
            ScheduleJobForEachJobSetInternal(
                shadowed.cullFence, &TypedForEachJobEntry<LocalShadowCullingJobData, CullLocalShadowCastersJob>, data,
                data->rangeCount, results.dynamicCullingFence,
                &TypedJobEntry<LocalShadowCullingJobData, CombineLocalShadowCasterCullignIndexListsAndDestroyJob>, 0);
        }
        EndJobSet(shadowed.cullFence, 0);
    }
}

void CullDirectionalShadowCasters(size_t count, const SceneCullingParameters& cameraParameters,
                                  CullResults& results)
{
    // The directional lights must fill the first count entries of shadowedLights, as the loop
    // below takes them by position. Nothing is scheduled for a renderPath of 0.
    if (count == 0 || cameraParameters.renderPath == 0 || !CanCullCasters(results))
        return;
    const ShadowCullData& cullData = *results.shadowCullData;
    const bool occlusion = results.isUsingOcclusion;
    // One merge job serves all the lights. It waits for the camera's dynamic culling because it
    // reads the visible lists.
    if (occlusion)
        ScheduleJobDependsInternal(results.shadowCullerInputFence,
                                   &TypedJobEntry<CullResults, GenerateCombinedDynamicVisibleListJob>, &results,
                                   results.dynamicCullingFence, 1);
    for (size_t i = 0; i < count; ++i)
    {
        ShadowedLight& shadowed = results.shadowedLights[i];
        const ActiveLight& active = results.activeLights.lights[shadowed.activeLightIndex];
        shadowed.cullParameters = *cullData.sceneCullParameters;
        PrepareParametersCullShadowCasters(active, cullData, shadowed.cullParameters, shadowed);
        const SceneCullingParameters& parameters = shadowed.cullParameters;
        const int lists = CountListsWithNodes(parameters);
        if (lists == 0)
            continue;
        // With occlusion the order for each light is merge, build the culler, then filter the
        // blocks. Without it this fence stays unset and the block jobs have nothing to wait for.
        JobFence culler;
        IUmbra* umbra = occlusion ? GetIUmbra() : nullptr;
        if (umbra != nullptr)
        {
            shadowed.shadowCuller = umbra->CreateShadowCuller();
            CreateUmbraShadowCullerJobData* data = static_cast<CreateUmbraShadowCullerJobData*>(
                ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CreateUmbraShadowCullerJobData), 16));
            data->cullResults = &results;
            data->cullParameters = &shadowed.cullParameters;
            data->shadowCuller = shadowed.shadowCuller;
            ScheduleJobDependsInternal(culler, &TypedJobEntry<CreateUmbraShadowCullerJobData, CreateShadowCullerJob>, data,
                                       results.shadowCullerInputFence, 1);
        }
        BeginJobSet(shadowed.cullFence, lists);
        for (int k = 0; k < kVisibleListCount; ++k)
        {
            const uint64_t nodeCount = parameters.renderers[k].rendererCount;
            if (nodeCount == 0)
                continue;
            ShadowCullingJobData* data = static_cast<ShadowCullingJobData*>(
                ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullingJobData), 16));
            data->cullParameters = &shadowed.cullParameters;
            data->shadowCullData = &cullData;
            data->umbraShadowCuller = shadowed.shadowCuller;
            data->light = active.lightData;
            data->cullingMask = cameraParameters.cullingMask & active.lightData->m_CullingMask;
            data->listIndex = k;
            data->output = &shadowed.visibleCasters.visible[k];
            data->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(data->ranges, (size_t)nodeCount,
                                                                        kMinCasterIndicesPerJob);
            ScheduleJobForEachJobSetInternal(
                shadowed.cullFence, &TypedForEachJobEntry<ShadowCullingJobData, CullDirectionalShadowCastersJob>, data,
                data->rangeCount, culler,
                &TypedJobEntry<ShadowCullingJobData, CombineDirectionalShadowCasterCullignIndexListsAndDestroyJob>, 0);
        }
        EndJobSet(shadowed.cullFence, 0);
        // Only the handle is given up here, with no wait; the light's cullFence covers block jobs
        // that were already made to depend on the culler job.
        ClearFenceWithoutSync(culler);
    }
    ClearFenceWithoutSync(results.shadowCullerInputFence);
}

// ---------------------------------------------------------------------------
// Cascades

void CullDirectionalCascades(ShadowCasterDataArray& casters, const ShadowCascadeInfo* cascades, int cascadeCount,
                             const Matrix4x4f& lightMatrix, const Vector3f& lightDir, const ShadowCullData& cullData)
{
    // With a single cascade and no spherical range there is nothing to tell apart, so
    // visibleCascades of the casters keeps the value the caller left in it.
    const int projection = ShadowProjection();
    if (cascadeCount == 1 && projection == 0)
        return;
    const Vector3f axisX = lightMatrix.GetColumn3(0);
    const Vector3f axisY = lightMatrix.GetColumn3(1);
    struct Projected
    {
        float x, y, radius;
    };
    Projected projected[4] = {};
    ShadowCasterCull culls[4];
    const Camera& camera = *cullData.camera;
    for (int c = 0; c < cascadeCount && c < 4; ++c)
    {
        const ShadowCascadeInfo& cascade = cascades[c];
        if (!cascade.enabled)
            continue;
        if (projection == 1)
        {
            // Spheres and casters are compared along the light's x and y axes only. Depth along
            // the light plays no part, so a caster far up the light is still found.
            projected[c].x = Dot(cascade.outerSphereCentre, axisX);
            projected[c].y = Dot(cascade.outerSphereCentre, axisY);
            projected[c].radius = cascade.outerSphereRadius;
        }
        if (cascadeCount == 1)
        {
            // A single cascade is judged by its sphere alone; the plane test below is limited to
            // two or more cascades.
            culls[c].count = 0;
            continue;
        }
        Plane planes[6];
        for (int p = 0; p < 6; ++p)
            planes[p] = cullData.shadowCullPlanes[p];
        // Both planes move to the cascade's own depth range (inward normals: the near
        // plane's term falls as it moves forward, the far plane's rises).
        planes[kNear].distance -= cascade.nearDistance - camera.GetNear();
        // With the camera's near distance at 0.5 and shadows up to 100, a cascade from 10 to 25
        // changes the near term by -9.5 and the far term by -75.
        planes[kFar].distance += cascade.farDistance - cullData.shadowDistance;
        // The four sides are the same for each cascade and cannot tell them apart. The near end of
        // the first cascade and the far end of the last border on no other cascade, so they are
        // left open too.
        const bool skip[6] = { true, true, true, true, c == 0, c == cascadeCount - 1 };
        // The scales carry corners from the projection's own near and far depths to those of the
        // cascade: a nearDistance of 10 over a projectionNear of 0.5 gives 20.
        CalculateShadowCasterCull(camera.GetOrthographic(), planes, cullData.clipToWorld, cullData.eyePos,
                                  cascade.nearDistance / cullData.projectionNear,
                                  cascade.farDistance / cullData.projectionFar, kLightDirectional, lightDir, culls[c],
                                  skip);
    }

    // One bit per cascade, so 4 cascades give 15. From here on bits are only cleared, and both
    // tests pass over a disabled cascade, so its bit stays set.
    const uint32_t allMask = (1u << cascadeCount) - 1u;
    for (ShadowCasterData& caster : casters)
    {
        caster.visibleCascades = allMask;
        const AABB& box = *caster.worldAABB;
        if (projection == 1)
        {
            const float x = Dot(box.GetCenter(), axisX);
            const float y = Dot(box.GetCenter(), axisY);
            // The length of the half extents is the radius of a sphere around the box, so the test
            // may keep a caster that just misses but does not lose one that reaches the cascade's
            // sphere. Radii of 10 and 2 give a reach of 12; offsets of 9 and 9 give 162, more than
            // 144, and clear the bit.
            const float extent = Magnitude(box.GetExtent());
            for (int c = 0; c < cascadeCount && c < 4; ++c)
            {
                if (!cascades[c].enabled)
                    continue;
                const float dx = x - projected[c].x;
                const float dy = y - projected[c].y;
                const float reach = projected[c].radius + extent;
                if (dx * dx + dy * dy > reach * reach)
                    caster.visibleCascades &= ~(1u << c);
            }
        }
        if (cascadeCount > 1)
        {
            // Works only on bits the sphere test left set. culls[c] is filled for enabled cascades
            // alone, so the enabled check must come before it is read.
            for (int c = 0; c < cascadeCount && c < 4; ++c)
                if (cascades[c].enabled && (caster.visibleCascades & (1u << c)) != 0 &&
                    !IntersectAABBPlaneBounds(box, culls[c].planes, culls[c].count))
                    caster.visibleCascades &= ~(1u << c);
        }
    }
}

// ---------------------------------------------------------------------------
// Availability

bool CheckPlatformSupportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderToTexture && caps.hasNativeDepthTexture && caps.hasRenderToCubemap &&
           caps.npotRenderTextureSupport != 0;
}

// With checkDistance false, a shadow distance of 0 still counts as shadows in use; missing quality
// settings count as shadows turned off.
bool ShouldUseShadows(bool checkDistance)
{
    if (!CheckPlatformSupportsShadows())
        return false;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetCurrent().shadows == 0)
        return false;
    return !checkDistance || quality->GetCurrent().shadowDistance > 0.0f;
}

// The shadows setting counts as soft from 2 up, while 1 is enough for ShouldUseShadows. The
// platform test is not repeated here, so true does not by itself mean that shadows can be drawn.
bool GetSoftShadowsEnabled()
{
    if (GetGraphicsCaps().disableSoftShadows)
        return false;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetCurrent().shadows < 2)
        return false;
    return quality->GetCurrent().shadowDistance > 0.0f;
}

// ---------------------------------------------------------------------------
// Culling callbacks

void SendCullingCallbacks(const CullingOutput& casters, const ShadowCullData& cullData)
{
    typedef GlobalCallbacks::rendererCullingOutputReady0Callback Callback;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // The position in this table is the renderer type, so the order of the entries must follow the
    // values GetRendererType returns.
    CallbackArray<Callback>* lists[kRendererTypeCount] = {
        &callbacks.rendererCullingOutputReady0, &callbacks.rendererCullingOutputReady1,
        &callbacks.rendererCullingOutputReady2, &callbacks.rendererCullingOutputReady3,
        &callbacks.rendererCullingOutputReady4, &callbacks.rendererCullingOutputReady5,
        &callbacks.rendererCullingOutputReady6, &callbacks.rendererCullingOutputReady7,
        &callbacks.rendererCullingOutputReady8, &callbacks.rendererCullingOutputReady9,
        &callbacks.rendererCullingOutputReady10 };
    bool any = false;
    for (int t = 0; t < kRendererTypeCount; ++t)
        any = any || lists[t]->GetNumRegistered() != 0;
    // With no callback registered, the caster lists are not walked at all.
    if (!any)
        return;

    const Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    const SceneCullingParameters* scene = cullData.sceneCullParameters;
    dynamic_array<BaseRenderer*> perType[kRendererTypeCount];
    for (int t = 0; t < kRendererTypeCount; ++t)
        perType[t].set_memory_label(kMemTempAlloc);
    // Caster indices refer to the node arrays of the scene parameters, so the caster jobs must
    // have finished and those arrays must not have changed since. Without scene parameters no
    // renderer is collected and no callback runs.
    for (int k = 0; k < kVisibleListCount && scene != nullptr; ++k)
    {
        const IndexList& list = casters.visible[k];
        const SceneNode* nodes = scene->renderers[k].nodes;
        for (int i = 0; i < list.size; ++i)
        {
            BaseRenderer* renderer = nodes[list.indices[i]].renderer;
            if (renderer == nullptr)
                continue;
            const int type = renderer->GetRendererType();
            if (type >= 0 && type < kRendererTypeCount && lists[type]->GetNumRegistered() != 0)
                perType[type].push_back(renderer);
        }
    }
    // A type is called once with all its collected renderers, in list order, and not at all when
    // it has none. The pointer arrays are temporary and go away when the function returns.
    for (int t = 0; t < kRendererTypeCount; ++t)
        if (!perType[t].empty())
            lists[t]->Invoke(perType[t].data(), (uint64_t)perType[t].size(), camera);
}
