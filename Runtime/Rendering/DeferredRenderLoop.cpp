#include "Runtime/Rendering/DeferredRenderLoop.h"

#include <cmath>
#include <limits>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbeQueries.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionSample.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/DeferredLighting.h"
#include "Runtime/Rendering/DeferredShared.h"
#include "Runtime/Rendering/ForwardShaderRenderLoop.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/QSortMT.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/RenderRecords/ShadowCullData.h"
#include "Runtime/Rendering/RenderObjectSorters.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/ShadowCulling.h"
#include "Runtime/Rendering/ShadowReceiving.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const int kDeferredRenderPathSlot = 4;

Orvel::Material* s_LightMaterial = nullptr;
Orvel::Material* s_ReflectionsMaterial = nullptr;

// Neither device back end has a GPU that removes hidden surfaces itself, nor
// needs the driver workaround that makes G-buffers 0 and 1 linear.
const bool kGPURemovesHiddenSurfaces = false;
const bool kGBuffers01Linear = false;

int DeferredSubShader(const RenderObjectData& object)
{
    if (object.subShaderIndex != kActiveSubShader)
        return object.subShaderIndex;
    const Lumora::IntShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
    return parsed != nullptr ? parsed->GetRenderPathSubShader(kDeferredRenderPathSlot) : -1;
}

RenderTextureFormat GBufferFormat(int index, bool hdr)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool has2101010 = caps.supportsRenderTextureFormat[8];
    if (index < 2)
        return kRTFormatColor32;
    (void)hdr;
    return has2101010 ? (RenderTextureFormat)8 : kRTFormatColor32;
}


}

namespace DeferredPrivate
{
Orvel::Material* GetLightMaterial()
{
    if (s_LightMaterial == nullptr)
    {
        if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
            settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading)
                .CreateMaterialIfNeeded(&s_LightMaterial, 2);
    }
    return s_LightMaterial;
}

Orvel::Material* GetReflectionsMaterial()
{
    if (s_ReflectionsMaterial == nullptr)
    {
        if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
            settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections)
                .CreateMaterialIfNeeded(&s_ReflectionsMaterial, 1);
    }
    return s_ReflectionsMaterial;
}

void ResetMaterials()
{
    s_LightMaterial = nullptr;
    s_ReflectionsMaterial = nullptr;
}
}

bool DeferredRenderLoop::RenderGBuffer(RenderTexture* target, const LightingLayers& layers,
                                       RenderObjectDataContainer& remaining, bool& forwardReceiversNeedShadows,
                                       MinMaxAABB& receiverBounds, RenderTexture** gbuffers, bool hdr,
                                       bool deferredReflections)
{
    RenderLoopContext& context = *m_Context;
    Camera& camera = *context.m_Camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = *g_SharedPassContext;
    device.SetBackfaceMode(false);
    const DeviceStencilState* stencil = device.CreateStencilState(MakeDeferredStencilState(true, 0xFF, 0xEF, 8, 2, 0, 0));

    // The G-buffer temporaries: four, or three with HDR, where the camera target is the fourth. When one
    // cannot be had, those already taken go back to the pool and nothing is drawn.
    const int temporaries = hdr ? 3 : 4;
    for (int i = 0; i < 4; ++i)
        gbuffers[i] = nullptr;
    for (int i = 0; i < temporaries; ++i)
    {
        const RenderTextureReadWrite readWrite =
            i < 2 && !kGBuffers01Linear ? kRTReadWriteDefault : kRTReadWriteLinear;
        RenderTexture* buffer = GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, GBufferFormat(i, hdr),
                                                                       0, readWrite, 1);
        if (buffer == nullptr)
        {
            for (int k = 0; k < i; ++k)
                GetRenderBufferManager().ReleaseTempBuffer(gbuffers[k]);
            for (int k = 0; k < 4; ++k)
                gbuffers[k] = nullptr;
            return false;
        }
        buffer->SetName("Deferred GBuffer");
        buffer->SetFilterMode(0);
        buffer->Create();
        gbuffers[i] = buffer;
    }
    for (int i = 0; i < temporaries; ++i)
        AddRenderLoopTempBuffer(context.m_RenderLoop, (BuiltinRenderTextureType)(kDeferredTempGBuffer0 + i),
                                gbuffers[i]);
    if (hdr)
        gbuffers[3] = target;

    // Bind and clear the G-buffer (with HDR the target is first cleared on its own without the skybox).
    const bool keepDepth = camera.GetClearFlags() == Camera::kDontClear;
    const unsigned flags = (hdr ? 1u : 0u) | 4u | (keepDepth ? 0u : 8u);
    RenderSurfaceHandle colors[4];
    RenderTexture* textures[4];
    RenderSurfaceHandle depth = target->GetDepthSurfaceHandle();
    if (hdr)
    {
        RenderTexture::SetActive(target, 0, (CubemapFace)-1, 1);
        camera.ClearNoSkybox(true);
    }
    for (int i = 0; i < 4; ++i)
    {
        textures[i] = gbuffers[i];
        colors[i] = gbuffers[i]->GetColorSurfaceHandle();
    }
    RenderTexture::SetActive(temporaries, colors, depth, textures, 0, (CubemapFace)-1, flags);
    device.Clear(keepDepth ? 1u : 7u, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    if (hdr)
        RenderTexture::SetActive(4, colors, depth, textures, 0, (CubemapFace)-1, flags);

    // The camera's view, then the before-G-buffer command buffers.
    device.SetViewMatrix(context.m_CurCameraMatrix);
    ExecuteDeferredCameraEvent(camera, 4);

    // Lightmaps, probe state and the per-draw caches; with deferred reflections the objects get black
    // probes, the reflections being added later over the whole screen.
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool probesBaked = lightmaps != nullptr && lightmaps->AreLightProbesBaked();
    const bool probeTetrahedra = lightmaps != nullptr && lightmaps->HasLightProbeTetrahedra();
    const SphericalHarmonicsL2 ambientSH = DeferredAmbientProbe();
    if (lightmaps != nullptr)
        SetupLightmaps(*lightmaps, passContext);
    RenderLoopStats stats;
    BatchRenderer batch(stats);
    SHConstantCache shCache(batch, stats);
    ReflectionProbeCache probeCache(batch, stats);
    LightmapSTCache lightmapCache(batch, stats);
    ReflectionSample defaultSample;
    GetDefaultReflectionSample(defaultSample);
    if (deferredReflections)
    {
        ReflectionSample black; // all zero
        for (int i = 0; i < 2; ++i)
        {
            black.probe[i].cubemap = builtintex::GetBlackCubeTextureID();
            black.probe[i].hdrDecode[0] = 1.0f;
            black.probe[i].hdrDecode[1] = 1.0f;
        }
        probeCache.Apply(black);
    }

    // Room in the forward list, and the shadow distance the objects are tested against.
    remaining.reserve(remaining.size() + m_Objects->size() / 16);
    forwardReceiversNeedShadows = false;
    const float shadowDistance = context.m_ShadowCullData != nullptr ? context.m_ShadowCullData->shadowDistance : 0.0f;

    // Each object's deferred passes with its lightmap, spherical harmonics, reflection and stencil
    // reference; an object without a deferred sub-shader goes to the forward list (and grows the
    // receiver bounds when it receives shadows).
    DeferredDrawState last;
    int lastPass = -1;
    int lastRef = -1;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_VisitOrder.size(); ++i)
    {
        RenderObjectData& object = (*m_Objects)[(size_t)m_VisitOrder[i]];
        VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const int subShader = DeferredSubShader(object);
        const bool beyond = IsBeyondShadowDistance(object.distanceAlongView, shadowDistance,
                                                   context.m_CurCameraMatrix, node.transformInfo.worldAABB.GetExtent());
        const bool receives = !beyond && renderer.m_ReceiveShadows;
        const Lumora::IntShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
        if (subShader < 0 || parsed == nullptr || subShader >= (int)parsed->GetSubShaders().size())
        {
            if (receives)
            {
                GrowDeferredReceiverBounds(receiverBounds, node.transformInfo.worldAABB);
                forwardReceiversNeedShadows = true;
            }
            remaining.push_back(object);
            continue;
        }

        const DeferredDrawState state = MakeDeferredDrawState(object, subShader);
        bool stateChanged;
        bool flushed = false;
        if (state == last)
        {
            if (ShaderDisablesBatching(object.shader, node.lodFade))
                batch.Flush();
            stateChanged = false;
        }
        else
        {
            batch.Flush();
            flushed = true;
            SetupLODFade(device, passContext, node.lodFade);
            SetupOddNegativeScale(device, object.oddNegativeScale != 0);
            last = state;
            stateChanged = true;
        }

        lightmapCache.Apply(renderer, object.staticBatchIndex);
        // A probe-lit object gets its probe lighting alone, any other the ambient probe.
        const bool probeLit = IsUsingLightProbesForRendering(&renderer, probeTetrahedra, probesBaked);
        SphericalHarmonicsL2 sh;
        GetAmbientAndLightProbeSHConstants(node, ambientSH, probeLit, sh);
        shCache.Apply(sh);
        if (!deferredReflections)
        {
            ReflectionSample sample;
            GetReflectionSample(renderer, node.transformInfo.worldAABB, defaultSample, sample);
            probeCache.Apply(sample);
        }

        const bool lightmapped = (object.lightmapIndices & 0xFFFF) < 0xFFFE;
        const int ref = CalculateObjectStencilRef(lightmapped || probeLit, beyond, renderer.GetLayer(), layers);
        const Lumora::SubShader& sub = *parsed->GetSubShaders()[(size_t)subShader];
        for (int p = 0; p < sub.GetValidPassCount(); ++p)
        {
            Lumora::Pass* pass = sub.GetPass(p);
            if (pass->GetLightMode() != Lumora::kPassDeferred)
                continue;
            if (p != lastPass || ref != lastRef || stateChanged)
            {
                if (!flushed)
                    batch.Flush();
                flushed = true;
                if (lightmaps != nullptr)
                    SetupObjectLightmaps(*lightmaps, object.lightmapIndices, passContext);
                channels = object.material->SetPassFast(pass, passContext, object.shader, p, true);
                device.SetStencilState(stencil, device.GetStencilRefWhenStencilWasSkipped() | ref);
                lastPass = p;
                lastRef = ref;
                stateChanged = false;
            }
            if (receives)
                GrowDeferredReceiverBounds(receiverBounds, node.transformInfo.worldAABB);
            if (channels != nullptr)
                batch.Add(renderer, node.transformInfo, object.subsetIndex, channels);
        }
    }

    // Draw what is still batched, then the after-G-buffer command buffers.
    batch.Flush();
    ExecuteDeferredCameraEvent(camera, 5);
    return true;
}

void DeferredRenderLoop::RenderLighting(ActiveLightingContext& lights, RenderTexture* target, TextureID,
                                        RenderTexture** gbuffers, int, const Vector4f& shadowFade,
                                        const LightingLayers& layers, MinMaxAABB&, bool forwardReceiversNeedShadows)
{
    static const Lumora::FastPropertyName kNormals("_CameraNormalsTexture");
    static const Lumora::FastPropertyName kLastNormals("_LastCameraNormalsTexture");
    ShaderPassContext& passContext = *g_SharedPassContext;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *m_Context->m_Camera;
    const QualitySettings* quality = GetQualitySettingsPtr();

    InitLightMeshes();
    if (gbuffers[2] != nullptr)
    {
        gbuffers[2]->SetGlobalProperty(kNormals.index, passContext);
        gbuffers[2]->SetGlobalProperty(kLastNormals.index, passContext);
    }
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetBackfaceMode(false);
    const DeviceStencilState* stencilOff = device.CreateStencilState(DeferredStencilOff());
    DeferredLightingMatrices saved;
    saved.world = device.GetWorldMatrix();
    saved.view = device.GetViewMatrix();
    saved.projection = device.GetProjectionMatrix();
    device.SetWorldMatrix(Matrix4x4f::identity);
    ExecuteDeferredCameraEvent(camera, 6);

    DeferredLightParams params;
    params.context = m_Context;
    params.shadowQuality = quality != nullptr ? quality->GetCurrent().shadows : 0;
    params.material = s_LightMaterial;
    params.materialPass = 0;
    params.lightBuffer = gbuffers[3];
    params.target = target;
    params.stencilOff = stencilOff;
    params.savedMatrices = &saved;
    params.fade = shadowFade;
    params.layers = &layers;
    params.forwardReceiversNeedShadows = forwardReceiversNeedShadows;
    params.hdr = camera.GetUsingHDR();
    params.storeRule = kStoreShadowsDeferredShading;
    for (int i = 0; i < lights.count; ++i)
    {
        params.light = &lights.list[i];
        RenderDeferredLight(params, passContext);
    }
    if (lights.mainLight.light != nullptr)
    {
        params.light = &lights.mainLight;
        RenderDeferredLight(params, passContext);
    }

    SetNoShadowsKeywords(passContext);
    device.SetStencilState(stencilOff, 0);
    ExecuteDeferredCameraEvent(camera, 7);
    device.SetProjectionMatrix(saved.projection);
    device.SetViewMatrix(saved.view);
    device.SetWorldMatrix(saved.world);
    device.SetWireframe(wireframe);
}

void DeferredRenderLoop::RenderFinalPass(RenderTexture* target, RenderTexture* lightBuffer)
{
    static const Lumora::FastPropertyName kStencilNonBackground("_StencilNonBackground");
    static const Lumora::FastPropertyName kLightBuffer("_LightBuffer");
    ShaderPassContext& passContext = *g_SharedPassContext;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *m_Context->m_Camera;
    device.SetBackfaceMode(false);
    RenderTexture::SetActive(target, 0, (CubemapFace)-1, 0);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    passContext.properties.SetFloat(kStencilNonBackground.index, 128.0f);
    camera.ClearNoSkybox(false);
    if (lightBuffer != nullptr)
        lightBuffer->SetGlobalProperty(kLightBuffer.index, passContext);
    else
        passContext.properties.SetTextureWithPlacement(kLightBuffer.index, builtintex::GetWhiteTexture(), Vector2f(1, 1),
                                                       Vector2f(0, 0));
    ExecuteDeferredCameraEvent(camera, 8);
    ImageFilters::Blit(nullptr, target, s_LightMaterial, 1, true, (CubemapFace)-1, Vector2f(1, 1), Vector2f(0, 0));
    ExecuteDeferredCameraEvent(camera, 9);
    device.SetWireframe(wireframe);
}

void DoDeferredRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects,
                          RenderObjectDataContainer& remaining, RenderTexture*& depthTexture,
                          RenderTexture*& depthNormalsTexture, bool& depthWasCopied, const ActiveLights& activeLights)
{
    // The outputs start empty.
    depthTexture = nullptr;
    depthNormalsTexture = nullptr;
    depthWasCopied = false;
    if (DeferredPrivate::GetLightMaterial() == nullptr)
    {
        // Without the light material nothing of this path can run; the objects
        // are drawn by the forward loop instead of being dropped.
        remaining.insert(remaining.end(), objects.begin(), objects.end());
        return;
    }

    Camera& camera = *context.m_Camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = *g_SharedPassContext;
    DeferredRenderLoop loop;
    loop.m_Context = &context;
    loop.m_Objects = &objects;

    // Sort the objects on worker threads (coarse distance first when the camera asks for front to back
    // or the GPU does not remove hidden surfaces).
    const size_t count = objects.size();
    loop.m_VisitOrder.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        loop.m_VisitOrder[i] = (int32_t)i;
    const int sortMode = camera.GetOpaqueSortMode();
    const bool coarse = sortMode == 1 || (sortMode == 0 && !kGPURemovesHiddenSurfaces);
    JobFence sortFence;
    qsort_internal::QSortMultiThreaded(objects.data(), objects.data() + count, RenderDeferredObjectSorter{ coarse },
                                       sortFence);

    // The shadow centre and type as a shader parameter, the shadow fade, and the flat ambient colour.
    Vector4f centerAndType, fade;
    float shadowDistance = 0.0f, fadeDistance = 0.0f;
    CalculateLightShadowCenterAndType(camera, centerAndType, shadowDistance, fadeDistance);
    SetBuiltinVectorParam("orvel_ShadowFadeCenterAndType", centerAndType);
    CalculateLightShadowFade(camera, 1.0f, shadowDistance, fadeDistance, fade);
    SetDeferredFlatAmbient();

    // Create the target, compute the lighting layers, and see whether deferred reflections are on.
    RenderTexture* target = camera.GetCurrentTargetTexture();
    if (target != nullptr)
        target->Create();
    const LightingLayers layers(CalculateLightingLayers());
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const bool deferredReflections =
        DeferredPrivate::GetReflectionsMaterial() != nullptr && settings != nullptr &&
        settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Mode != 0;

    // Materials keep off the stencil until lighting is done; the lightmap fade without its distance
    // fade (z and w at 1); wait for the sort.
    passContext.stencilAllowed = 0;
    SetBuiltinVectorParam("orvel_LightmapFade", Vector4f(fade.x, fade.y, 1.0f, 1.0f));
    CompleteFenceInternal(sortFence);

    // The G-buffer pass. Without a target or a G-buffer the forward loop draws everything this frame.
    MinMaxAABB receiverBounds;
    bool forwardReceiversNeedShadows = false;
    RenderTexture* gbuffers[4] = {};
    const bool hdr = camera.GetUsingHDR();
    if (target == nullptr || !loop.RenderGBuffer(target, layers, remaining, forwardReceiversNeedShadows,
                                                 receiverBounds, gbuffers, hdr, deferredReflections))
    {
        passContext.stencilAllowed = 1;
        remaining.insert(remaining.end(), objects.begin(), objects.end());
        return;
    }
    depthTexture = gbuffers[0];

    // The active lights with their shadows, for the receivers inside the (slightly grown) bounds.
    if (!IsEmptyReceiverBounds(receiverBounds))
    {
        receiverBounds.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
        receiverBounds.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    }
    ActiveLightingContext lights;
    SetupActiveLightsContext(lights, activeLights, *context.m_CullResults, context.m_ShadowCache, receiverBounds);

    // Forward objects add their depth when the main directional light casts shadows; all of them when
    // the camera asks for a depth texture, else only the shadow receivers. With HDR the target is
    // bound alone again afterwards.
    const bool depthTextures = GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth];
    const uint32_t depthMode = camera.GetDepthTextureMode();
    const ActiveLight* main = activeLights.hasMainLight && !activeLights.lights.empty() ? &activeLights.lights[0] : nullptr;
    const bool mainShadows = main != nullptr && main->lightType == kLightDirectional && main->lightData != nullptr &&
                             main->lightData->m_Shadows.m_Type != kShadowNone;
    if (depthTextures && (mainShadows || (depthMode & 1) != 0))
    {
        RenderForwardObjectsIntoDepth(context, target, &remaining, gbuffers[0]->GetColorSurfaceHandle(),
                                      target->GetDepthSurfaceHandle(), target->GetWidth(), target->GetHeight(),
                                      (depthMode & 1) != 0);
        if (hdr)
        {
            RenderSurfaceHandle color = target->GetColorSurfaceHandle();
            RenderTexture::SetActive(1, &color, target->GetDepthSurfaceHandle(), &target, 0, (CubemapFace)-1, 0);
        }
    }

    // The depth texture (resolved when the device needs that) as a global texture.
    TextureID depthID = target->GetDepthTextureID();
    ResolveDepthIntoTextureIfNeeded(device, *context.m_RenderLoop, target->GetDepthFormat(), depthTexture, &depthID,
                                    &depthWasCopied);
    if (depthTextures)
    {
        static const Lumora::FastPropertyName kDepth("_CameraDepthTexture");
        static const Lumora::FastPropertyName kLastDepth("_LastCameraDepthTexture");
        for (int name : { kDepth.index, kLastDepth.index })
            passContext.properties.SetTextureWithExplicitSize(name, depthID, target->GetWidth(), target->GetHeight(),
                                                              target->GetTexelSizeX(), target->GetTexelSizeY());
    }

    // The G-buffer textures as global textures.
    static const char* const kGBufferNames[4] = { "_CameraGBufferTexture0", "_CameraGBufferTexture1",
                                                  "_CameraGBufferTexture2", "_CameraGBufferTexture3" };
    for (int i = 0; i < 4; ++i)
        gbuffers[i]->SetGlobalProperty(Lumora::FastPropertyName(kGBufferNames[i]).index, passContext);

    // Deferred reflections, added to the emission buffer.
    if (deferredReflections)
    {
        RenderTexture* reflections = nullptr;
        loop.RenderReflections(target, &reflections);
        if (reflections != nullptr)
            loop.AddReflectionsToEmission(reflections, gbuffers[3]);
    }

    // The lightmap fade with its distance fade, then the lighting pass; then materials may use the
    // stencil again.
    SetBuiltinVectorParam("orvel_LightmapFade", fade);
    loop.RenderLighting(lights, target, depthID, gbuffers, 0, fade, layers, receiverBounds,
                        forwardReceiversNeedShadows);
    passContext.stencilAllowed = 1;

    // The final pass; with HDR the lights went straight into the target, so only its command buffers run.
    if (hdr)
    {
        ExecuteDeferredCameraEvent(camera, 8);
        ExecuteDeferredCameraEvent(camera, 9);
    }
    else
    {
        loop.RenderFinalPass(target, gbuffers[3]);
    }

    // The depth-normals texture when the camera asks for one; back to the target, and clear the
    // stencil when the camera asks for it after lighting.
    if ((depthMode & 2) != 0)
        depthNormalsTexture = CombineDepthNormalsTexture(context, objects);
    RenderTexture::SetActive(target, 0, (CubemapFace)-1, 0);
    if (camera.GetClearStencilAfterLightingPass())
        device.Clear(4, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);

    // Restore the view matrix and face modes, and free the lights' context.
    device.SetViewMatrix(context.m_CurCameraMatrix);
    device.SetBackfaceMode(false);
    SetupOddNegativeScale(device, false);
    CleanupActiveLightsContext(lights);
}
