#include "Runtime/Rendering/PrePassRenderLoop.h"

#include <cstring>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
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
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/DeferredLighting.h"
#include "Runtime/Rendering/DeferredShared.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/QSortMT.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/RenderRecords/ShadowCullData.h"
#include "Runtime/Rendering/RenderObjectSorters.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Renderers/BaseRenderer.h"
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
const int kPrePassLoopRenderPathSlot = 3;
// Neither device back end has a GPU that removes hidden surfaces itself.
const bool kPrePassGPURemovesHiddenSurfaces = false;

Orvel::Material* s_PrePassLightMaterial = nullptr;

RegisterRuntimeInitializeAndCleanup s_PrePassCleanup(nullptr, CleanupPrepassRenderLoop);

/// The sub-shader the pre-pass draws object with, -1 for none.
int LoopPrePassSubShader(const RenderObjectData& object)
{
    const Lumora::IntShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return -1;
    const int subShader =
        object.subShaderIndex != kActiveSubShader ? object.subShaderIndex : parsed->GetRenderPathSubShader(kPrePassLoopRenderPathSlot);
    return subShader >= 0 && subShader < (int)parsed->GetSubShaders().size() ? subShader : -1;
}
}

void CleanupPrepassRenderLoop(void*)
{
    s_PrePassLightMaterial = nullptr;
}

namespace PrePassPrivate
{
Orvel::Material* GetLightMaterial()
{
    if (s_PrePassLightMaterial == nullptr)
    {
        if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
            settings->GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting)
                .CreateMaterialIfNeeded(&s_PrePassLightMaterial, 2);
    }
    return s_PrePassLightMaterial;
}
}

RenderTexture* PrePassRenderLoop::RenderBasePass(RenderTexture* cameraTarget, const LightingLayers& layers,
                                                 RenderObjectDataContainer& remaining,
                                                 bool& forwardReceiversNeedShadows, MinMaxAABB& receiverBounds)
{
    RenderLoopContext& context = *m_Context;
    Camera& camera = *context.m_Camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = *g_SharedPassContext;

    // Bind a temporary normals-and-specular buffer with the camera's depth and clear it (depth and
    // stencil too unless the camera keeps them); then the before-G-buffer command buffers.
    device.SetBackfaceMode(false);
    const DeviceStencilState* stencil = device.CreateStencilState(MakeDeferredStencilState(true, 0xFF, 0xEF, 8, 2, 0, 0));
    RenderTexture* normals = GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatColor32, 0,
                                                                    kRTReadWriteLinear, 1);
    if (normals == nullptr)
        return nullptr;
    normals->SetName("Deferred NormalsSpec");
    normals->SetFilterMode(0);
    normals->Create();
    const bool keepDepth = camera.GetClearFlags() == Camera::kDontClear;
    RenderSurfaceHandle color = normals->GetColorSurfaceHandle();
    RenderTexture::SetActive(1, &color, cameraTarget->GetDepthSurfaceHandle(), &normals, 0, (CubemapFace)-1,
                             keepDepth ? 4u : 12u);
    AddRenderLoopTempBuffer(context.m_RenderLoop, (BuiltinRenderTextureType)kPrePassTempNormals, normals);
    device.Clear(keepDepth ? 1u : 7u, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetViewMatrix(context.m_CurCameraMatrix);
    ExecuteDeferredCameraEvent(camera, 4);

    // The default reflection, the light-probe state and the shadow distance the objects are tested against.
    ReflectionSample defaultSample, lastSample;
    GetDefaultReflectionSample(defaultSample);
    lastSample = defaultSample;
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool probesBaked = lightmaps != nullptr && lightmaps->AreLightProbesBaked();
    const bool probeTetrahedra = lightmaps != nullptr && lightmaps->HasLightProbeTetrahedra();
    remaining.reserve(remaining.size() + m_Objects->size() / 16);
    forwardReceiversNeedShadows = false;
    const float shadowDistance = context.m_ShadowCullData != nullptr ? context.m_ShadowCullData->shadowDistance : 0.0f;

    // Each object's pre-pass base passes with its stencil reference; an object without a pre-pass
    // sub-shader goes to the forward list (and grows the receiver bounds when it receives shadows).
    RenderLoopStats stats;
    BatchRenderer batch(stats);
    ReflectionProbeCache probeCache(batch, stats);
    probeCache.Apply(defaultSample);
    DeferredDrawState last;
    int lastPass = -1, lastRef = -1;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_PrePassObjects.size(); ++i)
    {
        RenderObjectData& object = (*m_Objects)[(size_t)m_PrePassObjects[i]];
        VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const bool beyond = IsBeyondShadowDistance(object.distanceAlongView, shadowDistance,
                                                   context.m_CurCameraMatrix, node.transformInfo.worldAABB.GetExtent());
        const bool receiver = !beyond && renderer.m_ReceiveShadows;
        const int subShader = LoopPrePassSubShader(object);
        if (subShader < 0)
        {
            if (receiver)
            {
                GrowDeferredReceiverBounds(receiverBounds, node.transformInfo.worldAABB);
                forwardReceiversNeedShadows = true;
            }
            remaining.push_back(object);
            continue;
        }

        const DeferredDrawState state = MakeDeferredDrawState(object, subShader);
        bool stateChanged = false;
        if (!(state == last))
        {
            batch.Flush();
            SetupLODFade(device, passContext, node.lodFade);
            SetupOddNegativeScale(device, object.oddNegativeScale != 0);
            last = state;
            stateChanged = true;
        }
        ReflectionSample sample;
        GetReflectionSample(renderer, node.transformInfo.worldAABB, defaultSample, sample);
        probeCache.Apply(sample);

        const bool lightmapped = (object.lightmapIndices & 0xFFFF) < 0xFFFE;
        const bool probeLit = IsUsingLightProbesForRendering(&renderer, probeTetrahedra, probesBaked);
        const int ref = CalculateObjectStencilRef(lightmapped || probeLit, beyond, renderer.GetLayer(), layers);
        const Lumora::SubShader& sub = *object.shader->GetParsedShader()->GetSubShaders()[(size_t)subShader];
        for (int p = 0; p < sub.GetValidPassCount(); ++p)
        {
            Lumora::Pass* pass = sub.GetPass(p);
            if (pass->GetLightMode() != Lumora::kPassPrePassBase)
                continue;
            if (p == lastPass && ref == lastRef)
            {
                if (stateChanged)
                    channels = object.material->SetPassFast(pass, passContext, object.shader, p, true);
            }
            else
            {
                batch.Flush();
                channels = object.material->SetPassFast(pass, passContext, object.shader, p, true);
                device.SetStencilState(stencil, ref | device.GetStencilRefWhenStencilWasSkipped());
                lastPass = p;
                lastRef = ref;
            }
            stateChanged = false;
            if (receiver)
                GrowDeferredReceiverBounds(receiverBounds, node.transformInfo.worldAABB);
            if (channels != nullptr)
                batch.Add(renderer, node.transformInfo, object.subsetIndex, channels);
        }
    }

    // Draw what is still batched, then the after-G-buffer command buffers.
    batch.Flush();
    ExecuteDeferredCameraEvent(camera, 5);
    return normals;
}

void PrePassRenderLoop::RenderLighting(ActiveLightingContext& lights, RenderTexture* cameraTarget,
                                       TextureID depthTexture, RenderTexture* normalsBuffer,
                                       RenderTexture*& lightBuffer, const Vector4f& lightFade,
                                       const LightingLayers& layers, bool forwardReceiversNeedShadows)
{
    static const Lumora::FastPropertyName kDepth("_CameraDepthTexture");
    static const Lumora::FastPropertyName kLastDepth("_LastCameraDepthTexture");
    static const Lumora::FastPropertyName kNormals("_CameraNormalsTexture");
    static const Lumora::FastPropertyName kLastNormals("_LastCameraNormalsTexture");
    ShaderPassContext& passContext = *g_SharedPassContext;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *m_Context->m_Camera;

    // The light material and the light meshes; without the material no light is drawn.
    const QualitySettings* quality = GetQualitySettingsPtr();
    Orvel::Material* material = PrePassPrivate::GetLightMaterial();
    if (material == nullptr)
        return;
    InitLightMeshes();

    // Depth (where depth textures are supported) and normals as global textures for the light shaders.
    if (GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth])
    {
        for (int name : { kDepth.index, kLastDepth.index })
            passContext.properties.SetTextureWithExplicitSize(name, depthTexture, normalsBuffer->GetWidth(),
                                                              normalsBuffer->GetHeight(), cameraTarget->GetTexelSizeX(),
                                                              cameraTarget->GetTexelSizeY());
    }
    normalsBuffer->SetGlobalProperty(kNormals.index, passContext);
    normalsBuffer->SetGlobalProperty(kLastNormals.index, passContext);

    // Lights draw solid, both faces, at an identity world matrix; the matrices are saved for the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetBackfaceMode(false);
    const DeviceStencilState* noStencil = device.CreateStencilState(DeferredStencilOff());
    DeferredLightingMatrices saved;
    saved.world = device.GetWorldMatrix();
    saved.view = device.GetViewMatrix();
    saved.projection = device.GetProjectionMatrix();
    device.SetWorldMatrix(Matrix4x4f::identity);
    ExecuteDeferredCameraEvent(camera, 6);

    // Every light into the light buffer, the main light last. The buffer is made at the first light
    // and cleared to black for HDR, white otherwise.
    const bool hdr = camera.GetUsingHDR();
    const ColorRGBAf clearColor = hdr ? ColorRGBAf(0, 0, 0, 0) : ColorRGBAf(1, 1, 1, 1);
    DeferredLightParams params;
    params.context = m_Context;
    params.shadowQuality = quality != nullptr ? quality->GetCurrent().shadows : 0;
    params.material = material;
    params.materialPass = 0;
    params.target = cameraTarget;
    params.stencilOff = noStencil;
    params.savedMatrices = &saved;
    params.fade = lightFade;
    params.layers = &layers;
    params.forwardReceiversNeedShadows = forwardReceiversNeedShadows;
    params.hdr = hdr;
    params.storeRule = kStoreShadowsPrePass;
    auto drawLight = [&](const LightingContext& entry) {
        if (lightBuffer == nullptr)
        {
            const RenderTextureFormat format = hdr ? device.GetDefaultHDRRTFormat() : kRTFormatColor32;
            lightBuffer = GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, format, 0,
                                                                 kRTReadWriteLinear, 1);
            if (lightBuffer == nullptr)
                return;
            lightBuffer->SetName("Light Buffer");
            lightBuffer->Create();
            lightBuffer->SetFilterMode(0);
            RenderSurfaceHandle color = lightBuffer->GetColorSurfaceHandle();
            RenderTexture::SetActive(1, &color, cameraTarget->GetDepthSurfaceHandle(), &lightBuffer, 0,
                                     (CubemapFace)-1, 4);
            device.Clear(1, clearColor, 1.0f, 0);
        }
        params.lightBuffer = lightBuffer;
        params.light = &entry;
        RenderDeferredLight(params, passContext);
    };
    for (int i = 0; i < lights.count; ++i)
        drawLight(lights.list[i]);
    if (lights.mainLight.light != nullptr)
        drawLight(lights.mainLight);

    // No shadow keywords, the lightmap fade without its distance fade (z and w at 1), and the stencil
    // test off.
    SetNoShadowsKeywords(passContext);
    SetBuiltinVectorParam("orvel_LightmapFade", Vector4f(lightFade.x, lightFade.y, 1.0f, 1.0f));
    device.SetStencilState(noStencil, 0);

    // When no light was drawn, a 16 x 16 buffer cleared to the no-light colour stands in.
    if (lightBuffer == nullptr)
    {
        lightBuffer = GetRenderBufferManager().GetTempBuffer(16, 16, kDepthFormatNone, kRTFormatColor32, 0,
                                                             kRTReadWriteLinear, 1);
        if (lightBuffer != nullptr)
        {
            lightBuffer->SetName("Fake Light Buffer");
            RenderTexture::SetActive(lightBuffer, 0, (CubemapFace)-1, 0);
            device.Clear(1, clearColor, 1.0f, 0);
            device.IgnoreNextUnresolveOnRS(cameraTarget->GetDepthSurfaceHandle());
        }
    }

    // Hand the light buffer to the loop, run the after-lighting command buffers and restore the state.
    if (lightBuffer != nullptr)
        AddRenderLoopTempBuffer(m_Context->m_RenderLoop, (BuiltinRenderTextureType)kPrePassTempLightBuffer,
                                lightBuffer);
    ExecuteDeferredCameraEvent(camera, 7);
    device.SetProjectionMatrix(saved.projection);
    device.SetViewMatrix(saved.view);
    device.SetWorldMatrix(saved.world);
    device.SetWireframe(wireframe);
}

void PrePassRenderLoop::RenderFinalPass(RenderTexture* cameraTarget, RenderTexture* lightBuffer, bool hdr)
{
    static const Lumora::FastPropertyName kLightBuffer("_LightBuffer");
    RenderLoopContext& context = *m_Context;
    Camera& camera = *context.m_Camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = *g_SharedPassContext;

    // Into the camera target cleared without the skybox, with the light buffer as "_LightBuffer"
    // (without one, black for HDR, white otherwise).
    device.SetBackfaceMode(false);
    RenderTexture::SetActive(cameraTarget, 0, (CubemapFace)-1, 0);
    camera.ClearNoSkybox(true);
    if (lightBuffer != nullptr)
        lightBuffer->SetGlobalProperty(kLightBuffer.index, passContext);
    else
        passContext.properties.SetTextureWithPlacement(kLightBuffer.index, hdr ? builtintex::GetBlackTexture() : builtintex::GetWhiteTexture(),
                                                       Vector2f(1, 1), Vector2f(0, 0));

    // The before-final-pass command buffers, the scene's lightmaps, the light-probe state and the ambient probe.
    ExecuteDeferredCameraEvent(camera, 8);
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    if (lightmaps != nullptr)
        SetupLightmaps(*lightmaps, passContext);
    const bool probesBaked = lightmaps != nullptr && lightmaps->AreLightProbesBaked();
    const bool probeTetrahedra = lightmaps != nullptr && lightmaps->HasLightProbeTetrahedra();
    const SphericalHarmonicsL2 ambientSH = DeferredAmbientProbe();

    // Each object's final passes with its lightmaps and its spherical-harmonics lighting.
    RenderLoopStats stats;
    BatchRenderer batch(stats);
    SHConstantCache shCache(batch, stats);
    LightmapSTCache lightmapCache(batch, stats);
    DeferredDrawState last;
    int lastPass = -1;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_PrePassObjects.size(); ++i)
    {
        RenderObjectData& object = (*m_Objects)[(size_t)m_PrePassObjects[i]];
        const int subShader = LoopPrePassSubShader(object);
        if (subShader < 0)
            continue;
        VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const DeferredDrawState state = MakeDeferredDrawState(object, subShader);
        bool stateChanged = false;
        if (!(state == last))
        {
            batch.Flush();
            SetupLODFade(device, passContext, node.lodFade);
            SetupOddNegativeScale(device, object.oddNegativeScale != 0);
            last = state;
            stateChanged = true;
        }
        lightmapCache.Apply(renderer, object.staticBatchIndex);
        // A probe-lit object gets its probe lighting alone, any other the ambient probe.
        SphericalHarmonicsL2 sh;
        GetAmbientAndLightProbeSHConstants(node, ambientSH,
                                           IsUsingLightProbesForRendering(&renderer, probeTetrahedra, probesBaked), sh);
        shCache.Apply(sh);
        const Lumora::SubShader& sub = *object.shader->GetParsedShader()->GetSubShaders()[(size_t)subShader];
        for (int p = 0; p < sub.GetValidPassCount(); ++p)
        {
            Lumora::Pass* pass = sub.GetPass(p);
            if (pass->GetLightMode() != Lumora::kPassPrePassFinal)
                continue;
            if (p != lastPass || stateChanged)
            {
                if (p != lastPass)
                    batch.Flush();
                if (lightmaps != nullptr)
                    SetupObjectLightmaps(*lightmaps, object.lightmapIndices, passContext);
                channels = object.material->SetPassFast(pass, passContext, object.shader, p, true);
                lastPass = p;
                stateChanged = false;
            }
            if (channels != nullptr)
                batch.Add(renderer, node.transformInfo, object.subsetIndex, channels);
        }
    }

    // Draw what is still batched, then the after-final-pass command buffers.
    batch.Flush();
    ExecuteDeferredCameraEvent(camera, 9);
}

void DoPrePassRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects,
                         RenderObjectDataContainer& remaining, RenderTexture*& depthTexture,
                         RenderTexture*& depthNormalsTexture, bool& depthWasCopied, const ActiveLights& activeLights)
{
    Camera& camera = *context.m_Camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = *g_SharedPassContext;

    // The outputs start empty. The objects are sorted on worker threads (coarse depth first when the
    // camera asks for front to back or the GPU does not remove hidden surfaces).
    depthTexture = nullptr;
    depthNormalsTexture = nullptr;
    depthWasCopied = false;
    PrePassRenderLoop loop;
    loop.m_Context = &context;
    loop.m_Objects = &objects;
    const size_t count = objects.size();
    loop.m_PrePassObjects.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        loop.m_PrePassObjects[i] = (int32_t)i;
    const int sortMode = camera.GetOpaqueSortMode();
    const bool coarse = sortMode == 1 || (sortMode == 0 && !kPrePassGPURemovesHiddenSurfaces);
    JobFence sortFence;
    qsort_internal::QSortMultiThreaded(objects.data(), objects.data() + count, RenderPrePassObjectSorter{ coarse },
                                       sortFence);

    // The shadow fade, the shadow centre and type, and the flat ambient colour as shader parameters.
    Vector4f centerAndType, fade;
    float shadowDistance = 0.0f, fadeDistance = 0.0f;
    CalculateLightShadowCenterAndType(camera, centerAndType, shadowDistance, fadeDistance);
    CalculateLightShadowFade(camera, 1.0f, shadowDistance, fadeDistance, fade);
    SetBuiltinVectorParam("orvel_LightmapFade", fade);
    SetBuiltinVectorParam("orvel_ShadowFadeCenterAndType", centerAndType);
    SetDeferredFlatAmbient();

    // Create the target and the lighting layers, keep materials off the stencil until lighting is done
    // and wait for the sort.
    RenderTexture* target = camera.GetCurrentTargetTexture();
    if (target != nullptr)
        target->Create();
    const LightingLayers layers(CalculateLightingLayers());
    passContext.stencilAllowed = 0;
    CompleteFenceInternal(sortFence);
    MinMaxAABB receiverBounds;

    // The base pass. Without a target or a normals buffer the forward loop draws everything this frame.
    bool forwardReceiversNeedShadows = false;
    RenderTexture* normals =
        target != nullptr ? loop.RenderBasePass(target, layers, remaining, forwardReceiversNeedShadows, receiverBounds)
                          : nullptr;
    if (normals == nullptr)
    {
        passContext.stencilAllowed = 1;
        remaining.insert(remaining.end(), objects.begin(), objects.end());
        return;
    }
    depthTexture = normals;
    if (!IsEmptyReceiverBounds(receiverBounds))
    {
        receiverBounds.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
        receiverBounds.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    }

    // The active lights with their shadows, for the receivers inside the bounds.
    ActiveLightingContext lights;
    SetupActiveLightsContext(lights, activeLights, *context.m_CullResults, context.m_ShadowCache, receiverBounds);

    // Where packed depth-stencil cannot be read (OpenGL ES 2.0, or OpenGL with buggy packed
    // depth-stencil), the base pass's depth is drawn into a texture of its own.
    TextureID depthID = target->GetDepthTextureID();
    RenderSurfaceHandle colorSurface = normals->GetColorSurfaceHandle();
    RenderSurfaceHandle depthSurface = target->GetDepthSurfaceHandle();
    bool depthRendered = false;
    const GfxDeviceRenderer renderer = device.GetRenderer();
    if (renderer == kGfxRendererOpenGLES20 ||
        (renderer == kGfxRendererOpenGL && GetGraphicsCaps().buggyPackedDepthStencil))
    {
        RenderTexture* baseDepth = RenderBasePassDepth(context, objects, loop.m_PrePassObjects, passContext);
        if (baseDepth != nullptr)
        {
            depthTexture = baseDepth;
            depthID = baseDepth->GetTextureID();
            colorSurface = baseDepth->GetColorSurfaceHandle();
            depthSurface = baseDepth->GetDepthSurfaceHandle();
            depthRendered = true;
            depthWasCopied = true;
        }
    }

    // Forward objects add their depth when the main directional light casts shadows; all of them
    // when the camera asks for a depth texture, else only the shadow receivers.
    const uint32_t depthMode = camera.GetDepthTextureMode();
    if (GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth])
    {
        const ActiveLight* main =
            activeLights.hasMainLight && !activeLights.lights.empty() ? &activeLights.lights[0] : nullptr;
        const bool mainShadows = main != nullptr && main->lightType == kLightDirectional && main->lightData != nullptr &&
                                 main->lightData->m_Shadows.m_Type != kShadowNone;
        if (mainShadows || (depthMode & 1) != 0)
            RenderForwardObjectsIntoDepth(context, target, &remaining, colorSurface, depthSurface, target->GetWidth(),
                                          target->GetHeight(), (depthMode & 1) != 0);
    }

    // Otherwise the target's depth is resolved into a texture when the device needs that.
    if (!depthRendered)
        ResolveDepthIntoTextureIfNeeded(device, *context.m_RenderLoop, target->GetDepthFormat(), depthTexture,
                                        &depthID, &depthWasCopied);

    // The lighting pass; then materials may use the stencil again.
    RenderTexture* lightBuffer = nullptr;
    loop.RenderLighting(lights, target, depthID, normals, lightBuffer, fade, layers, forwardReceiversNeedShadows);
    passContext.stencilAllowed = 1;

    // Clear the stencil when the camera asks for it after lighting.
    if (camera.GetClearStencilAfterLightingPass())
        device.Clear(4, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);

    // The final pass; then the light buffer's surfaces lose their two low surface flags.
    const bool hdr = camera.GetUsingHDR();
    loop.RenderFinalPass(target, lightBuffer, hdr);
    if (lightBuffer != nullptr)
    {
        device.SetSurfaceFlags(lightBuffer->GetColorSurfaceHandle(), 0, 0xFFFFFFFCu);
        device.SetSurfaceFlags(lightBuffer->GetDepthSurfaceHandle(), 0, 0xFFFFFFFCu);
    }

    // The depth-normals texture when the camera asks for one, then back to the camera target.
    if ((depthMode & 2) != 0)
    {
        depthNormalsTexture = CombineDepthNormalsTexture(context, remaining);
        RenderTexture::SetActive(target, 0, (CubemapFace)-1, 0);
    }

    // Restore the view matrix and face mode, and free the lights' context.
    device.SetViewMatrix(context.m_CurCameraMatrix);
    device.SetBackfaceMode(false);
    CleanupActiveLightsContext(lights);
}
