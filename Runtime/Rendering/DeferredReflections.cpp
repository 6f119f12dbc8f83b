/*
 * Draws the reflections of the deferred path into a buffer of their own, then blends that buffer
 * into the emission light buffer. RenderReflections lays the default reflection over the whole
 * screen and draws the sorted probes on top, using the stencil bits the G-buffer pass left to pick
 * pixels for the probe boxes. AddReflectionsToEmission runs after it, on the buffer it handed
 * back, and before the lights. Both use the same reflections material and shared pass context, so
 * each sets the blend factors and _LightAsQuad again before it draws.
 */
#include "Runtime/Rendering/DeferredRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/DeferredLighting.h"
#include "Runtime/Rendering/DeferredShared.h"
#include "Runtime/Renderers/ApplyBuiltinInstanceProperty.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

// Orders probes for drawing, where a later probe covers an earlier one. Importance ascends; on a
// tie the larger squared extents come first, so a small probe stays visible inside a big one.
// Probes with (importance, size) of (2, 900), (1, 4) and (1, 100) are drawn as (1, 100), (1, 4),
// (2, 900). A null entry counts as importance 1 and size 0.
bool ReflProbeSorter::operator()(const ReflectionProbe* a, const ReflectionProbe* b) const
{
    const int importanceA = a != nullptr ? a->GetImportance() : 1;
    const int importanceB = b != nullptr ? b->GetImportance() : 1;
    if (importanceA != importanceB)
        return importanceA < importanceB;
    const float sizeA = a != nullptr ? SqrMagnitude(a->GetGlobalExtents()) : 0.0f;
    const float sizeB = b != nullptr ? SqrMagnitude(b->GetGlobalExtents()) : 0.0f;
    return sizeA > sizeB;
}

namespace
{
Texture* TextureFromID(int instanceID)
{
    PPtr<Texture> texture;
    texture.SetInstanceID(instanceID);
    return texture;
}

// Falls back step by step: the half-float format only with HDR and device support, then format 8
// when supported, then plain 32-bit colour. HDR without half-float support therefore ends in the
// same formats as no HDR.
RenderTextureFormat ReflectionBufferFormat(bool hdr)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (hdr && caps.supportsRenderTextureFormat[kRTFormatColorHalf])
        return kRTFormatColorHalf;
    if (caps.supportsRenderTextureFormat[8])
        return (RenderTextureFormat)8;
    return kRTFormatColor32;
}

/// The probe's values as built-in instance properties, handed to the device for the next draw.
void ApplyProbeProperties(ApplyBuiltinInstanceProperty& sheet, Texture* texture, const Vector4f& hdr,
                          const Vector4f& boxMin, const Vector4f& boxMax, const Vector4f& position,
                          const Vector4f& blend)
{
    static const Lumora::FastPropertyName kCube("orvel_SpecCube0");
    static const Lumora::FastPropertyName kHDR("orvel_SpecCube0_HDR");
    static const Lumora::FastPropertyName kBoxMin("orvel_SpecCube0_BoxMin");
    static const Lumora::FastPropertyName kBoxMax("orvel_SpecCube0_BoxMax");
    static const Lumora::FastPropertyName kPosition("orvel_SpecCube0_ProbePosition");
    static const Lumora::FastPropertyName kBlend("orvel_SpecCube1_ProbePosition");
    // A null texture is bound as ID 0, so a probe without a cubemap does not keep the one set for
    // the previous draw.
    sheet.SetTextureWithNoAuxiliaryProperties(kCube.index, texture != nullptr ? texture->GetTextureID() : 0,
                                              kTexDimCube);
    sheet.SetBuiltinVector(kHDR, hdr);
    sheet.SetBuiltinVector(kBoxMin, boxMin);
    sheet.SetBuiltinVector(kBoxMax, boxMax);
    sheet.SetBuiltinVector(kPosition, position);
    sheet.SetBuiltinVector(kBlend, blend);
    sheet.PerformFlushProperties();
}

}

// Needs a reflections material, which is used here without a null check; DoDeferredRenderLoop
// calls this only when there is one. The output is nulled first, so when no buffer can be had the
// caller sees null and skips AddReflectionsToEmission.
void DeferredRenderLoop::RenderReflections(RenderTexture* target, RenderTexture** reflectionBuffer)
{
    static const Lumora::FastPropertyName kLightAsQuad("_LightAsQuad");
    static const Lumora::FastPropertyName kSrcBlend("_SrcBlend");
    static const Lumora::FastPropertyName kDstBlend("_DstBlend");
    *reflectionBuffer = nullptr;
    const RenderLoopContext& context = *m_Context;
    Camera& camera = *context.m_Camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = *g_SharedPassContext;
    Orvel::Material* material = DeferredPrivate::GetReflectionsMaterial();

    // A temporary reflection buffer with the camera's depth, cleared to black; then the
    // before-reflections command buffers.
    const RenderTextureFormat format = ReflectionBufferFormat(camera.GetUsingHDR());
    RenderTexture* buffer =
        GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, format, 0, kRTReadWriteDefault, 1);
    if (buffer == nullptr)
    {
        ErrorString(Format("Failed to create RenderTexture with format %d", (int)format));
        return;
    }
    buffer->SetName("Deferred Reflections");
    buffer->SetFilterMode(0);
    buffer->Create();
    *reflectionBuffer = buffer;
    // The buffer is registered with the render loop under its type; neither method here releases
    // it.
    AddRenderLoopTempBuffer(context.m_RenderLoop, (BuiltinRenderTextureType)kDeferredTempReflections, buffer);
    RenderSurfaceHandle color = buffer->GetColorSurfaceHandle();
    // Pairs the new colour buffer with the target's own depth surface, because the probe boxes are
    // tested against the scene's depth and stencil. The clear that follows must touch colour only
    // for the same reason.
    RenderTexture::SetActive(1, &color, target->GetDepthSurfaceHandle(), &buffer, 0, (CubemapFace)-1, 0);
    device.Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    camera.GetRenderEventsContext().ExecuteCommandBuffers(21, passContext, nullptr, camera.GetInstanceID());

    // No stencil test yet; the states the probe volumes draw with.
    const DeviceStencilState* stencilOff = device.CreateStencilState(DeferredStencilOff());
    // The caller has set stencilAllowed to 0, so materials keep off the stencil and the states set
    // here and in the probe loop stay in force across SetPassSlow.
    device.SetStencilState(stencilOff, 0);
    const DeviceRasterState* cullFront = DeferredRasterState(kCullFront);
    const DeviceDepthState* depthGreater = DeferredDepthState(5);
    const DeviceDepthState* depthAlways = DeferredDepthState(8);

    // The default reflection over every pixel.
    const float inf = std::numeric_limits<float>::infinity();
    ApplyBuiltinInstanceProperty sheet;
    sheet.Init(device);
    const ReflectionProbes* probes = GetReflectionProbes();
    // Without a probe manager the default pass still runs, with no texture and the decode values
    // (1, 1, 0, 0), and the probe list below stays empty.
    const Vector4f defaultDecode =
        probes != nullptr ? probes->CalculateHDRDecodeValuesForDefaultTexture() : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    passContext.properties.SetFloat(kLightAsQuad.index, 1.0f);
    material->SetFloat(kSrcBlend.index, 1.0f);
    material->SetFloat(kDstBlend.index, 0.0f);
    const float nearQuad = camera.GetNear() * 1.001f;
    {
        const ChannelAssigns* channels = material->SetPassSlow(0, passContext);
        device.SetDepthState(depthAlways);
        // The infinite box has no outside, so no pixel falls beyond the default reflection, and a
        // position w of 0 is the value a probe without box projection gets.
        ApplyProbeProperties(sheet, probes != nullptr ? TextureFromID(probes->GetDefaultTexture()) : nullptr,
                             defaultDecode, Vector4f(-inf, -inf, -inf, 1.0f),
                             Vector4f(inf, inf, inf, 1.0f), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 1));
        RenderFullScreenQuad(context, channels, 0.0f, 1.0f, 0.0f, 1.0f, nearQuad);
    }

    // The probes, least important and largest first, blended over it by their alpha.
    std::vector<ReflectionProbe*> sorted;
    // Sorts a copy of the pointers, which leaves the manager's own list in its order.
    if (probes != nullptr)
        sorted.assign(probes->GetProbes().begin(), probes->GetProbes().end());
    std::sort(sorted.begin(), sorted.end(), ReflProbeSorter());
    material->SetFloat(kSrcBlend.index, 5.0f);
    material->SetFloat(kDstBlend.index, 10.0f);

    // Each probe's box, grown by its blend distance, over the pixels that have scene. A box that
    // crosses neither clip plane first marks in the stencil the pixels whose scene point lies inside
    // it (each face behind the scene flips a bit) and shades only those; one that crosses the near
    // plane draws its back faces where they lie behind the scene; one that crosses both is a
    // full-screen quad.
    const float nearPlane = camera.GetNear() * 1.001f;
    const float farPlane = camera.GetFar() * 0.999f;
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // The camera looks along its negative z axis, hence the minus sign. A degenerate matrix gives
    // a zero direction instead of a division by almost zero; every probe then has d = 0 and counts
    // as crossing the near plane.
    Vector3f viewDir = -cameraToWorld.GetColumn3(2);
    const float viewLength = Magnitude(viewDir);
    viewDir = viewLength < 1e-5f ? Vector3f(0, 0, 0) : viewDir / viewLength;
    const Vector3f cameraPosition = cameraToWorld.GetColumn3(3);
    Mesh* cube = GetDeferredCubeMesh();
    ChannelAssigns meshChannels;
    meshChannels.Bind(kShaderChannelVertex, kVertexCompVertex);
    meshChannels.Bind(kShaderChannelNormal, kVertexCompNormal);
    for (ReflectionProbe* probe : sorted)
    {
        const float b = probe->GetBlendDistance();
        const Vector3f c = probe->GetGlobalAABB().GetCenter();
        const Vector3f e = probe->GetGlobalAABB().GetExtent();
        const Vector3f grown = e + Vector3f(b, b, b);
        Matrix4x4f model;
        // The cube mesh has half-size 0.5, so the scale is twice the grown extents. Extents (5, 3,
        // 5) with blend distance 1 grow to (6, 4, 6) and give a scale of (12, 8, 12).
        model.SetScale(grown * 2.0f);
        model.Get(0, 3) = c.x;
        model.Get(1, 3) = c.y;
        model.Get(2, 3) = c.z;

        const Vector3f p = probe->GetPosition();
        // The shader gets the box without the blend distance, which travels separately in the
        // blend vector; only the drawn volume is grown.
        const Vector3f boxMin = c - e, boxMax = c + e;
        // The clip plane tests use the sphere around the grown box, so they may report a crossing
        // that the box itself does not make, but do not miss one. For (6, 4, 6) the radius is
        // about 9.38: at d = 20 the span 10.62 to 29.38 is clear of a 0.3003 near plane, at d = 5
        // it is not.
        const float radius = Magnitude(grown);
        const float d = Dot(c - cameraPosition, viewDir);
        const bool intersectsNear = nearPlane >= d - radius;
        const bool intersectsFar = d + radius >= farPlane;
        passContext.properties.SetFloat(kLightAsQuad.index, intersectsNear && intersectsFar ? 1.0f : 0.0f);

        bool marked = false;
        // Marking counts faces, so it needs the whole box: a face cut off by a clip plane would
        // leave the bit wrong.
        if (!intersectsNear && !intersectsFar && cube != nullptr)
        {
            Orvel::Material* plain = Orvel::Material::GetDefault();
            if (plain != nullptr)
                plain->SetPassSlow(0, passContext);
            device.SetBlendState(DeferredColorWrites(0));
            // Culling is off because front and back faces must both reach the depth test.
            device.SetRasterState(DeferredRasterState(kCullOff));
            device.SetDepthState(DeferredDepthState(4));
            // Only bit 0x10 is written, which the G-buffer pass leaves alone through its write
            // mask 0xEF. The bit flips where a face fails the depth test. Scene inside the box:
            // only the back face fails, one flip, bit set. Scene in front of the box: both fail,
            // two flips, bit clear. Scene beyond the box: neither fails, bit clear.
            device.SetStencilState(device.CreateStencilState(MakeDeferredStencilState(true, 0xFF, 0x10, 8, 0, 0, 5)), 128);
            DrawUtil::DrawMesh(meshChannels, *cube, model, -1);
            device.SetBlendState(DeferredColorWrites(15));
            marked = true;
        }

        // Must follow the marking, which replaced the current pass with the default material's,
        // and the _LightAsQuad value set above.
        const ChannelAssigns* channels = material->SetPassSlow(0, passContext);
        // Position w switches box projection on, and the blend distance is kept at 0.001 or more,
        // so a probe with none does not pass 0 to the shader.
        ApplyProbeProperties(sheet, TextureFromID(probe->GetTexture()), probe->CalculateHDRDecodeValues(),
                             Vector4f(boxMin.x, boxMin.y, boxMin.z, 1.0f), Vector4f(boxMax.x, boxMax.y, boxMax.z, 1.0f),
                             Vector4f(p.x, p.y, p.z, probe->GetBoxProjection() ? 1.0f : 0.0f),
                             Vector4f(0, 0, 0, std::max(b, 0.001f)));
        if (intersectsNear && intersectsFar)
        {
            RenderFullScreenQuad(context, channels, 0.0f, 1.0f, 0.0f, 1.0f, nearPlane);
            continue;
        }
        if (intersectsNear)
        {
            // The near plane may cut away the front faces, or the camera may be inside the box, so
            // the back faces stand in for the volume. Testing for greater depth drops pixels whose
            // scene lies beyond them.
            device.SetRasterState(cullFront);
            device.SetDepthState(depthGreater);
        }
        // A marked box shades where both 0x80 (drawn by the G-buffer pass) and 0x10 are set, hence
        // reference 144, and zeroes 0x10 whatever the outcome, so the next probe starts with a
        // clear bit. An unmarked box tests 0x80 alone and changes nothing in the stencil.
        const GfxStencilState test = marked ? MakeDeferredStencilState(true, 0x90, 0x10, 3, 1, 1, 1) : MakeDeferredStencilState(true, 0x80, 0xFF, 3, 0, 0, 0);
        device.SetStencilState(device.CreateStencilState(test), marked ? 144 : 128);
        if (cube != nullptr)
            DrawUtil::DrawMesh(meshChannels, *cube, model, -1);
    }

    // Stencil off again, then the after-reflections command buffers.
    device.SetStencilState(stencilOff, 0);
    camera.GetRenderEventsContext().ExecuteCommandBuffers(22, passContext, nullptr, camera.GetInstanceID());
}

void DeferredRenderLoop::AddReflectionsToEmission(RenderTexture* reflectionBuffer, RenderTexture* lightBuffer)
{
    static const Lumora::FastPropertyName kLightAsQuad("_LightAsQuad");
    static const Lumora::FastPropertyName kSrcBlend("_SrcBlend");
    static const Lumora::FastPropertyName kDstBlend("_DstBlend");
    static const Lumora::FastPropertyName kReflections("_CameraReflectionsTexture");
    Orvel::Material* material = DeferredPrivate::GetReflectionsMaterial();
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const Lumora::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    // The blend into the light buffer is pass 1 of the first sub-shader. When the shader is absent
    // or has fewer than two passes, the light buffer stays as it was and the reflections do not
    // show.
    if (parsed == nullptr || parsed->GetSubShaders().empty() || parsed->GetSubShaders()[0]->GetValidPassCount() < 2)
        return;
    const bool hdr = m_Context->m_Camera->GetUsingHDR();
    // RenderReflections leaves 5 and 10 in these factors of the same material, so both are set
    // again, before SetPassSlow reads them.
    material->SetFloat(kSrcBlend.index, hdr ? 1.0f : 2.0f);
    material->SetFloat(kDstBlend.index, hdr ? 1.0f : 0.0f);
    ShaderPassContext& passContext = *g_SharedPassContext;
    reflectionBuffer->SetGlobalProperty(kReflections.index, passContext);
    passContext.properties.SetFloat(kLightAsQuad.index, 1.0f);
    // Moves drawing off the reflection buffer, which the pass is about to read as a texture. With
    // HDR the light buffer is the camera target itself.
    RenderTexture::SetActive(lightBuffer, 0, (CubemapFace)-1, 0);
    const ChannelAssigns* channels = material->SetPassSlow(1, passContext);
    RenderFullScreenQuad(*m_Context, channels, 0.0f, 1.0f, 0.0f, 1.0f, m_Context->m_Camera->GetNear() * 1.001f);
}
