#include "Runtime/Rendering/DeferredLighting.h"

#include <cmath>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtil.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Rendering/ShadowMaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CullingTypes.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

LightingLayers::LightingLayers(uint32_t mask) : lightingLayerMask(mask), lightingLayerCount(0)
{
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        layerToStencil[layer] = -1;
        if ((mask & (1u << layer)) == 0)
            continue;
        if (lightingLayerCount < kStencilBitCount)
            layerToStencil[layer] = kStencilBitCount - 1 - lightingLayerCount;
        ++lightingLayerCount;
    }
}

uint32_t CalculateLightingLayers()
{
    uint32_t litByAll = ~0u;
    GetLightManager().ForEachLight([&litByAll](const Light& light) {
        const uint32_t cullingMask = light.GetCullingMask();
        litByAll &= cullingMask == 0 ? ~0u : cullingMask;
    });
    return ~litByAll;
}

uint32_t LightMask(uint32_t cullingMask, const LightingLayers& layers)
{
    if (cullingMask == ~0u)
        return 0;
    uint32_t bits = 0;
    for (int layer = 0; layer < LightingLayers::kLayerCount; ++layer)
    {
        const int32_t bit = layers.layerToStencil[layer];
        if ((cullingMask & (1u << layer)) == 0 && bit != -1)
            bits |= 1u << bit;
    }
    return bits;
}

namespace
{
/// The cached map of the light, else its shadow job when it has shadow data and the quality level draws shadows.
LightingContext MakeLightingContext(const ActiveLight& light, const CullResults& culling, ShadowMapCache* cache,
                                    const MinMaxAABB& receiverBounds, bool qualityShadows)
{
    LightingContext entry;
    entry.light = &light;
    entry.cachedShadowMap = FindShadowMapInCache(cache, light.lightData->m_LightInstanceID);
    if (entry.cachedShadowMap == nullptr && light.shadowedLight != nullptr && qualityShadows)
        entry.shadowJob = PrepareShadowMaps(culling, light, receiverBounds);
    return entry;
}

void ReleaseShadowJob(ShadowMapJobHeader* header)
{
    if (header == nullptr)
        return;
    if (IsGfxDevice())
        GetGfxDevice().ReleaseAsyncCommandHeader(header);
    else
        header->Release();
}
}

void SetupActiveLightsContext(ActiveLightingContext& context, const ActiveLights& lights, const CullResults& culling,
                              ShadowMapCache* cache, const MinMaxAABB& receiverBounds)
{
    const size_t lightCount = lights.lights.size();
    const ActiveLight* mainLight = lights.hasMainLight && lightCount > 0 ? &lights.lights[0] : nullptr;
    context.count = 0;
    context.mainLight = LightingContext();
    const size_t capacity = lightCount - (mainLight != nullptr ? 1 : 0);
    context.list = capacity > 0 ? static_cast<LightingContext*>(
                                      ORVEL_MALLOC_ALIGNED(kMemTempAlloc, capacity * sizeof(LightingContext), 16))
                                : nullptr;

    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool qualityShadows = quality != nullptr && quality->GetCurrent().shadows != 0;
    for (size_t i = 0; i < lightCount; ++i)
    {
        const ActiveLight& light = lights.lights[i];
        if (&light == mainLight || !light.isVisible || light.lightData == nullptr)
            continue;
        new (&context.list[context.count++])
            LightingContext(MakeLightingContext(light, culling, cache, receiverBounds, qualityShadows));
    }
    if (mainLight != nullptr && mainLight->lightData != nullptr)
        context.mainLight = MakeLightingContext(*mainLight, culling, cache, receiverBounds, qualityShadows);
}

void CleanupActiveLightsContext(ActiveLightingContext& context)
{
    for (int32_t i = 0; i < context.count; ++i)
    {
        ReleaseShadowJob(context.list[i].shadowJob);
        context.list[i].shadowJob = nullptr;
    }
    ReleaseShadowJob(context.mainLight.shadowJob);
    context.mainLight.shadowJob = nullptr;
    if (context.list != nullptr)
        ORVEL_FREE(kMemTempAlloc, context.list);
    context.list = nullptr;
    context.count = 0;
}

Texture* AssignCookieToMaterial(const SharedLightData& light, Orvel::Material* material)
{
    static const Lumora::FastPropertyName kLightTexture0("_LightTexture0");
    Texture* cookie = light.GetCookie();
    if (cookie == nullptr)
    {
        RenderSettings* settings = GetRenderSettingsPtr();
        cookie = settings != nullptr ? settings->GetDefaultSpotCookie() : nullptr;
    }
    material->SetTexture(kLightTexture0.index, cookie);
    return cookie;
}

namespace
{
enum LightMesh
{
    kLightMeshCoarseSphere,
    kLightMeshFineSphere,
    kLightMeshSpotPyramid,
    kLightMeshCount
};

const char* const kLightMeshNames[kLightMeshCount] = { "icosahedron.fbx", "icosphere.fbx", "pyramid.fbx" };
int s_LightMeshIDs[kLightMeshCount] = {};

Mesh* ResolveLightMesh(LightMesh which)
{
    PPtr<Mesh> mesh;
    mesh.SetInstanceID(s_LightMeshIDs[which]);
    return mesh;
}
}

void InitLightMeshes()
{
    for (int i = 0; i < kLightMeshCount; ++i)
    {
        if (ResolveLightMesh((LightMesh)i) != nullptr)
            continue;
        Object* mesh = GetBuiltinResourceManager().GetResource(ClassTraits_Mesh::kClassID, kLightMeshNames[i]);
        s_LightMeshIDs[i] = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
}

void RenderFullScreenQuad(const RenderLoopContext& context, const ChannelAssigns* channels, float left, float right,
                          float bottom, float top, float distance)
{
    GfxDevice& device = GetGfxDevice();
    DeviceViewProjMatricesState savedMatrices(device);
    const Camera& camera = *context.m_Camera;
    const float corners[4][2] = { { left, bottom }, { left, top }, { right, top }, { right, bottom } };
    Vector3f cameraPoints[4];
    for (int i = 0; i < 4; ++i)
        cameraPoints[i] = camera.ViewportToCameraPoint(Vector3f(corners[i][0], corners[i][1], distance));

    LoadFullScreenOrthoMatrix(0.0f, camera.GetFar(), false, device);
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateNormal(cameraPoints[i].x, cameraPoints[i].y, cameraPoints[i].z);
        device.ImmediateVertex(corners[i][0], corners[i][1], 0.0f);
    }
    device.ImmediateEnd();
}

void RenderLightGeom(const RenderLoopContext& context, const ActiveLight& light, const Vector3f& position,
                     const Matrix4x4f& lightToWorld, bool asQuad, const ChannelAssigns* channels)
{
    ChannelAssigns meshChannels;
    meshChannels.Bind(kShaderChannelVertex, kVertexCompVertex);
    meshChannels.Bind(kShaderChannelNormal, kVertexCompNormal);

    const SharedLightData& data = *light.lightData;
    const LightType type = (LightType)data.m_Type;
    if (asQuad || (type != kLightPoint && type != kLightSpot))
    {
        const RectT<float>& rect = light.screenRect;
        RenderFullScreenQuad(context, channels, rect.x, rect.x + rect.width, rect.y, rect.y + rect.height,
                             context.m_Camera->GetNear() * 1.001f);
        return;
    }

    Matrix4x4f model;
    Mesh* mesh = nullptr;
    const float range = data.m_Range;
    if (type == kLightPoint)
    {
        mesh = ResolveLightMesh(light.screenRect.height > 0.25f ? kLightMeshFineSphere : kLightMeshCoarseSphere);
        model.SetScale(Vector3f(range, range, range));
        model.Get(0, 3) = position.x;
        model.Get(1, 3) = position.y;
        model.Get(2, 3) = position.z;
    }
    else
    {
        mesh = ResolveLightMesh(kLightMeshSpotPyramid);
        const float halfAngle = Deg2Rad(data.m_SpotAngle * 0.5f);
        const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(range / cotangent, range / cotangent, range));
        MultiplyMatrices4x4(&lightToWorld, &scale, &model);
    }
    if (mesh != nullptr)
        DrawUtil::DrawMesh(meshChannels, *mesh, model, -1);
}

void ResolveDepthIntoTextureIfNeeded(GfxDevice& device, RenderLoop& loop, DepthBufferFormat format,
                                     RenderTexture*& depthTexture, TextureID* depthID, bool* resolved)
{
    const GfxDeviceRenderer renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGL && renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return;
    RenderTexture* resolvedDepth = GetRenderBufferManager().GetTempBuffer(
        -1, -1, format, kRTFormatDepth, kTempBufferDepthResolve, kRTReadWriteLinear, 1);
    if (resolvedDepth == nullptr)
        return;
    resolvedDepth->SetName("Deferred Depth");
    resolvedDepth->SetFilterMode(0);
    resolvedDepth->Create();
    AddRenderLoopTempBuffer(&loop, (BuiltinRenderTextureType)kDeferredTempResolvedDepth, resolvedDepth);
    device.ResolveDepthIntoTexture(resolvedDepth->GetColorSurfaceHandle(), resolvedDepth->GetDepthSurfaceHandle());
    depthTexture = resolvedDepth;
    *depthID = resolvedDepth->GetTextureID();
    *resolved = true;
}

namespace
{
/// The sub-shader slot of the forward path.
const int kForwardRenderPathSlot = 2;

bool HasForwardSubShader(const Shader* shader)
{
    const Lumora::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    return parsed != nullptr && parsed->GetRenderPathSubShader(kForwardRenderPathSlot) != -1;
}
}

void RenderForwardObjectsIntoDepth(const RenderLoopContext&, RenderTexture* target,
                                   dynamic_array<RenderObjectData>* objects, RenderSurfaceHandle color,
                                   RenderSurfaceHandle depth, int, int, bool allObjects)
{
    if (objects == nullptr || objects->empty())
        return;
    RenderObjectDataContainer receivers(kMemDynamicArray);
    const RenderObjectDataContainer* toDraw = objects;
    if (!allObjects)
    {
        receivers.reserve(objects->size() / 4);
        for (const RenderObjectData& object : *objects)
        {
            const BaseRenderer* renderer = object.visibleNode != nullptr ? object.visibleNode->renderer : nullptr;
            if (renderer != nullptr && renderer->m_ReceiveShadows && HasForwardSubShader(object.shader))
                receivers.push_back(object);
        }
        if (receivers.empty())
            return;
        toDraw = &receivers;
    }
    RenderTexture::SetActive(1, &color, depth, &target, 0, (CubemapFace)-1, 0);
    RenderSceneDepthPass(*toDraw, ShaderReplaceData(), true, *g_SharedPassContext);
}
