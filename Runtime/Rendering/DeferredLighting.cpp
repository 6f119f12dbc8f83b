/*
 * Draws the lights of a deferred camera and prepares what they need: shadow maps, light volumes,
 * depth and normals textures, and the stencil bits that decide which pixels a light may touch.
 * SetupActiveLightsContext finds a cached shadow map or prepares a shadow job for each light,
 * RenderDeferredLight uses it and draws the light, and CleanupActiveLightsContext releases the
 * jobs. Objects (CalculateObjectStencilRef) and lights (LightMask) meet in the stencil buffer, so
 * both must work from the same LightingLayers. InitLightMeshes has to run before point and spot
 * volumes are drawn. Much of the work changes global device state, so the order of calls inside
 * each function matters.
 */
#include "Runtime/Rendering/DeferredLighting.h"
#include "Runtime/Rendering/DeferredShared.h"

#include <cmath>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/CachedMaterial.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/RenderRecords/ShadowCullData.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Rendering/ShadowMaps.h"
#include "Runtime/Rendering/ShadowReceiving.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include <cstring>
#include "Runtime/Objects/ObjectDestruction.h"
#include <vector>
#include <limits>
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Rendering/ForwardShaderRenderLoop.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"

// Hands out stencil bits from kStencilBitCount - 1 downwards, lowest layer first. With mask 0x104,
// layer 2 gets kStencilBitCount - 1 and layer 8 gets kStencilBitCount - 2. Layers outside the
// mask, and those that come after the bits run out, keep -1.
LightingLayers::LightingLayers(uint32_t mask) : lightingLayerMask(mask), lightingLayerCount(0)
{
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        layerToStencil[layer] = -1;
        if ((mask & (1u << layer)) == 0)
            continue;
        if (lightingLayerCount < kStencilBitCount)
            layerToStencil[layer] = kStencilBitCount - 1 - lightingLayerCount;
        // Counted even when no bit was left, so a total above kStencilBitCount shows that some
        // layers got none.
        ++lightingLayerCount;
    }
}

// Finds the layers that at least one light leaves out, since only those need a stencil bit. Masks
// 0xFFFFFFFF and 0xFFFFFEFF combine to 0xFFFFFEFF, and the complement 0x100 names layer 8. Without
// lights the result is 0.
uint32_t CalculateLightingLayers()
{
    uint32_t litByAll = ~0u;
    GetLightManager().ForEachLight([&litByAll](const Light& light) {
        const uint32_t cullingMask = light.GetCullingMask();
        // A light with an empty mask is left out of the sum; otherwise it alone would claim every
        // layer.
        litByAll &= cullingMask == 0 ? ~0u : cullingMask;
    });
    return ~litByAll;
}

// Collects the stencil bits of the layers this light excludes. RenderDeferredLight adds them to
// its read mask, which brings an object's layer bit into the test. A layer without a bit cannot be
// excluded this way and adds nothing.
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
    // The light's instance ID is the key; SetupDeferredLightShadows stores maps under the same
    // one.
    entry.cachedShadowMap = FindShadowMapInCache(cache, light.lightData->m_LightInstanceID);
    // A job is prepared only when the cache has no map, so a light never carries both.
    if (entry.cachedShadowMap == nullptr && light.shadowedLight != nullptr && qualityShadows)
        entry.shadowJob = PrepareShadowMaps(culling, light, receiverBounds);
    return entry;
}

// Goes through the device when there is one and releases the header directly otherwise. Null is
// accepted because many lights have no shadow job.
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

// Puts the main light, which is the first in the array when there is one, into its own entry and
// packs the other usable lights into the list. The entries point into the given lights, which must
// therefore outlive the context. Each call needs a matching CleanupActiveLightsContext.
void SetupActiveLightsContext(ActiveLightingContext& context, const ActiveLights& lights, const CullResults& culling,
                              ShadowMapCache* cache, const MinMaxAABB& receiverBounds)
{
    const size_t lightCount = lights.lights.size();
    const ActiveLight* mainLight = lights.hasMainLight && lightCount > 0 ? &lights.lights[0] : nullptr;
    context.count = 0;
    context.mainLight = LightingContext();
    // An upper bound: five lights with a main light give room for four, and hidden ones leave the
    // tail unused. With no room needed the list stays null.
    const size_t capacity = lightCount - (mainLight != nullptr ? 1 : 0);
    context.list = capacity > 0 ? static_cast<LightingContext*>(
                                      ORVEL_MALLOC_ALIGNED(kMemTempAlloc, capacity * sizeof(LightingContext), 16))
                                : nullptr;

    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool qualityShadows = quality != nullptr && quality->GetCurrent().shadows != 0;
    for (size_t i = 0; i < lightCount; ++i)
    {
        const ActiveLight& light = lights.lights[i];
        // The main light is recognised by its address, so it cannot also end up in the list.
        if (&light == mainLight || !light.isVisible || light.lightData == nullptr)
            continue;
        // The list is raw memory, so each entry is constructed in place; only the first count
        // entries are valid.
        new (&context.list[context.count++])
            LightingContext(MakeLightingContext(light, culling, cache, receiverBounds, qualityShadows));
    }
    // Unlike the other lights, the main light gets its entry even when it is not marked visible.
    if (mainLight != nullptr && mainLight->lightData != nullptr)
        context.mainLight = MakeLightingContext(*mainLight, culling, cache, receiverBounds, qualityShadows);
}

// Releases the shadow jobs before the array that holds their pointers. Everything is reset
// afterwards, so a second call does nothing.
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
        // Every light type without its own cookie gets the default spot cookie, not just spot
        // lights.
        RenderSettings* settings = GetRenderSettingsPtr();
        cookie = settings != nullptr ? settings->GetDefaultSpotCookie() : nullptr;
    }
    // Set even when null, so the cookie of an earlier light does not stay on the material.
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
    kLightMeshCube,
    kLightMeshCount
};

// In the order of LightMesh, which indexes all the tables here. A name serves both for the
// resource lookup and for a mesh made in code.
const char* const kLightMeshNames[kLightMeshCount] = { "icosahedron.fbx", "icosphere.fbx", "pyramid.fbx", "Cube.fbx" };
// Instance IDs rather than pointers: a mesh destroyed elsewhere then resolves to null, and
// InitLightMeshes fetches or makes it again.
int s_LightMeshIDs[kLightMeshCount] = {};
/// Which of the kept meshes were made in code (and are ours to destroy).
bool s_LightMeshGenerated[kLightMeshCount] = {};

Mesh* ResolveLightMesh(LightMesh which)
{
    PPtr<Mesh> mesh;
    mesh.SetInstanceID(s_LightMeshIDs[which]);
    return mesh;
}

// Triangles share no vertices, so each corner can carry its face's flat normal and the indices
// simply count up.
struct MeshData
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint32_t> indices;

    /// A triangle with its face normal, counter-clockwise seen from outside.
    void Triangle(const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        const Vector3f n = Normalize(Cross(b - a, c - a));
        for (const Vector3f& p : { a, b, c })
        {
            indices.push_back((uint32_t)positions.size());
            positions.push_back(p);
            normals.push_back(n);
        }
    }
};

/// A sphere of rings x segments whose faces all lie outside the unit sphere.
MeshData SphereData(int rings, int segments)
{
    const float pi = 3.14159265f;
    // Flat faces cut inside the sphere their corners lie on, so the corners are pushed outwards
    // until the faces clear radius 1. With 4 rings and 8 segments both cosines are about 0.924 and
    // the radius is about 1.172; with 12 and 24 it is about 1.017. Without this, pixels near the
    // edge of a light's range would fall outside its volume.
    const float radius = 1.0f / (std::cos(pi / (2.0f * (float)rings)) * std::cos(pi / (float)segments));
    auto point = [&](int r, int s) {
        const float theta = pi * (float)r / (float)rings;
        const float phi = 2.0f * pi * (float)s / (float)segments;
        return Vector3f(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)) * radius;
    };
    MeshData data;
    for (int r = 0; r < rings; ++r)
    {
        for (int s = 0; s < segments; ++s)
        {
            const Vector3f a = point(r, s), b = point(r, s + 1), c = point(r + 1, s), d = point(r + 1, s + 1);
            // At the first pole a and b coincide, and at the last one c and d do, so the triangle
            // that would have no area is left out. A sphere of 4 rings and 8 segments thus has 6
            // triangles per segment, 48 in all.
            if (r > 0)
                data.Triangle(a, b, c);
            if (r < rings - 1)
                data.Triangle(b, d, c);
        }
    }
    return data;
}

/// Apex at the origin, opening along +z to z = 1 with half-size 1.
MeshData PyramidData()
{
    const Vector3f apex(0, 0, 0);
    const Vector3f corners[4] = { Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1) };
    MeshData data;
    // The next corner comes before the current one, which turns the normals outwards: for i = 0
    // the normal points along (0, -1, -1), away from the inside. The base below runs in plain
    // corner order and faces +z.
    for (int i = 0; i < 4; ++i)
        data.Triangle(apex, corners[(i + 1) % 4], corners[i]);
    data.Triangle(corners[0], corners[1], corners[2]);
    data.Triangle(corners[0], corners[2], corners[3]);
    return data;
}

/// A unit cube centred on the origin.
MeshData CubeData()
{
    MeshData data;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : { -1.0f, 1.0f })
        {
            // The face centre n lies half a unit along the axis, and u and v span the face along
            // the other two axes in cyclic order, so u x v points along the positive axis.
            Vector3f n(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
            n[axis] = sign * 0.5f;
            u[(axis + 1) % 3] = 0.5f;
            v[(axis + 2) % 3] = 0.5f;
            const Vector3f a = n - u - v, b = n + u - v, c = n + u + v, d = n - u + v;
            if (sign > 0.0f)
            {
                data.Triangle(a, b, c);
                data.Triangle(a, c, d);
            }
            else
            {
                // On the negative side that same winding would face inwards, so the last two
                // corners are swapped.
                data.Triangle(a, c, b);
                data.Triangle(a, d, c);
            }
        }
    }
    return data;
}

/// The built-in shape made in code when the resource file lacks it.
Mesh* GenerateLightMesh(LightMesh which)
{
    // The coarse sphere has 48 triangles and the fine one 528; RenderLightGeom picks between them
    // by size on screen.
    const MeshData data = which == kLightMeshCoarseSphere ? SphereData(4, 8)
                          : which == kLightMeshFineSphere ? SphereData(12, 24)
                          : which == kLightMeshSpotPyramid ? PyramidData()
                                                           : CubeData();
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad((AwakeFromLoadMode)4);
    mesh->SetHideFlags(61);
    mesh->SetName(kLightMeshNames[which]);
    mesh->SetVertices(data.positions.data(), data.positions.size());
    mesh->SetNormals(data.normals.data(), data.normals.size());
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(data.indices.data(), (unsigned)data.indices.size(), 0, kPrimitiveTriangles);
    // Comes after the vertices and indices, from which the bounds are worked out.
    mesh->RecalculateBounds();
    return mesh;
}
}

// Fills only the slots whose mesh no longer resolves, so it can be called again at any time at
// little cost. The built-in resource is tried first, then the shape made in code.
void InitLightMeshes()
{
    for (int i = 0; i < kLightMeshCount; ++i)
    {
        if (ResolveLightMesh((LightMesh)i) != nullptr)
            continue;
        Object* mesh = GetBuiltinResourceManager().GetResource(ClassTraits_Mesh::kClassID, kLightMeshNames[i]);
        // Remembered because CleanupLightMeshes may destroy only meshes made here; built-in ones
        // belong to the resource manager.
        s_LightMeshGenerated[i] = mesh == nullptr;
        if (mesh == nullptr)
            mesh = GenerateLightMesh((LightMesh)i);
        // Zero after a failure, so the next call tries this shape again.
        s_LightMeshIDs[i] = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
}

void CleanupLightMeshes(void*)
{
    for (int i = 0; i < kLightMeshCount; ++i)
    {
        // Built-in meshes are only forgotten, not destroyed. Resetting the ID and the flag lets
        // InitLightMeshes start afresh later.
        Mesh* mesh = s_LightMeshGenerated[i] ? ResolveLightMesh((LightMesh)i) : nullptr;
        if (mesh != nullptr)
            DestroySingleObject(mesh);
        s_LightMeshIDs[i] = 0;
        s_LightMeshGenerated[i] = false;
    }
}

// Makes sure of the meshes itself, so callers need no earlier InitLightMeshes, unlike those of
// RenderLightGeom.
Mesh* GetDeferredCubeMesh()
{
    InitLightMeshes();
    return ResolveLightMesh(kLightMeshCube);
}

// Takes its rectangle in viewport units, where 0 to 1 spans the screen, and draws it under an
// orthographic matrix. Since the flat quad has no depth of its own, each corner also carries the
// camera-space point it stands for at the given distance.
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
        // The normal slot carries that camera-space point, not a normal. It is interpolated across
        // the quad, so a shader can build a view ray for each pixel from it.
        device.ImmediateNormal(cameraPoints[i].x, cameraPoints[i].y, cameraPoints[i].z);
        device.ImmediateVertex(corners[i][0], corners[i][1], 0.0f);
    }
    device.ImmediateEnd();
}

// Draws the area a light can reach: a sphere for point lights, a pyramid for spot lights, and the
// light's screen rectangle for every other type or when a quad is asked for. The caller sets all
// render states first, since this only issues the draw.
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
        // Keeps the corner points just beyond the near plane: a near distance of 0.3 gives 0.3003.
        RenderFullScreenQuad(context, channels, rect.x, rect.x + rect.width, rect.y, rect.y + rect.height,
                             context.m_Camera->GetNear() * 1.001f);
        return;
    }

    Matrix4x4f model;
    Mesh* mesh = nullptr;
    const float range = data.m_Range;
    if (type == kLightPoint)
    {
        // A light whose rectangle is taller than a quarter of the viewport gets the fine sphere,
        // as the coarse one covers more pixels outside the real range.
        mesh = ResolveLightMesh(light.screenRect.height > 0.25f ? kLightMeshFineSphere : kLightMeshCoarseSphere);
        model.SetScale(Vector3f(range, range, range));
        // The translation is written straight into the scale matrix; a sphere needs no rotation.
        model.Get(0, 3) = position.x;
        model.Get(1, 3) = position.y;
        model.Get(2, 3) = position.z;
    }
    else
    {
        mesh = ResolveLightMesh(kLightMeshSpotPyramid);
        const float halfAngle = Deg2Rad(data.m_SpotAngle * 0.5f);
        // range / cotangent is range * tan(half angle), the radius of the cone at its far end. A
        // 90 degree spot with range 10 has cotangent 1 and gets a half-size of 10; at 60 degrees
        // it is about 5.77. The square base encloses the cone's circle.
        const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(range / cotangent, range / cotangent, range));
        // The scale applies in the light's own space, before the light is placed and turned in the
        // world.
        MultiplyMatrices4x4(&lightToWorld, &scale, &model);
    }
    // A mesh that does not resolve means the light draws nothing, without any error.
    if (mesh != nullptr)
        DrawUtil::DrawMesh(meshChannels, *mesh, model, -1);
}

void ResolveDepthIntoTextureIfNeeded(GfxDevice& device, RenderLoop& loop, DepthBufferFormat format,
                                     RenderTexture*& depthTexture, TextureID* depthID, bool* resolved)
{
    const GfxDeviceRenderer renderer = device.GetRenderer();
    // On other renderers, and when no buffer is to be had, the outputs stay untouched, so the
    // caller must set them to its defaults beforehand.
    if (renderer != kGfxRendererOpenGL && renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return;
    RenderTexture* resolvedDepth = GetRenderBufferManager().GetTempBuffer(
        -1, -1, format, kRTFormatDepth, kTempBufferDepthResolve, kRTReadWriteLinear, 1);
    if (resolvedDepth == nullptr)
        return;
    resolvedDepth->SetName("Deferred Depth");
    resolvedDepth->SetFilterMode(0);
    resolvedDepth->Create();
    // Hands the buffer to the render loop's temporary buffers, so it is not released here.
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

// A missing or unparsed shader counts as having no forward sub-shader.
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
    // With allObjects the given list is drawn as it is. Otherwise only objects that receive
    // shadows and have a forward sub-shader are drawn.
    if (!allObjects)
    {
        // A first guess of one object in four; the container grows when more qualify.
        receivers.reserve(objects->size() / 4);
        for (const RenderObjectData& object : *objects)
        {
            const BaseRenderer* renderer = object.visibleNode != nullptr ? object.visibleNode->renderer : nullptr;
            if (renderer != nullptr && renderer->m_ReceiveShadows && HasForwardSubShader(object.shader))
                receivers.push_back(object);
        }
        // Returns before the target is switched, so the active render target is left alone when
        // there is nothing to draw.
        if (receivers.empty())
            return;
        toDraw = &receivers;
    }
    RenderTexture::SetActive(1, &color, depth, &target, 0, (CubemapFace)-1, 0);
    RenderSceneDepthPass(*toDraw, ShaderReplaceData(), true, *g_SharedPassContext);
}

namespace
{
const int kPrePassRenderPathSlot = 3;

// An index already chosen for the object wins; only kActiveSubShader asks the shader. The result
// is -1 when there is no fitting sub-shader.
int PrePassSubShader(const RenderObjectData& object)
{
    if (object.subShaderIndex != kActiveSubShader)
        return object.subShaderIndex;
    const Lumora::IntShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
    return parsed != nullptr ? parsed->GetRenderPathSubShader(kPrePassRenderPathSlot) : -1;
}

}

// Draws the kPassPrePassBase passes of the objects into a new depth texture, in the sequence given
// by order, whose entries index into objects. The texture goes to the render loop's temporary
// buffers, so the caller must not release it. Null means no buffer was available.
RenderTexture* RenderBasePassDepth(const RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                                   dynamic_array<int32_t>& order, ShaderPassContext& passContext)
{
    RenderTexture* depth = GetRenderBufferManager().GetTempBuffer(-1, -1, (DepthBufferFormat)2, kRTFormatDepth, 0,
                                                                  kRTReadWriteLinear, 1);
    if (depth == nullptr)
        return nullptr;
    depth->SetName("Deferred BasePassDepth");
    depth->SetFilterMode(0);
    depth->Create();
    RenderTexture::SetActive(depth, 0, (CubemapFace)-1, 0);
    AddRenderLoopTempBuffer(context.m_RenderLoop, (BuiltinRenderTextureType)kDeferredTempBasePassDepth, depth);
    GfxDevice& device = GetGfxDevice();
    device.Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetViewMatrix(context.m_CurCameraMatrix);

    for (size_t i = 0; i < order.size(); ++i)
    {
        RenderObjectData& object = objects[(size_t)order[i]];
        const int subShader = PrePassSubShader(object);
        const Lumora::IntShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
        // An object may bring its own index, so the upper end is checked as well as -1.
        if (subShader < 0 || parsed == nullptr || subShader >= (int)parsed->GetSubShaders().size())
            continue;
        VisibleNode& node = *object.visibleNode;
        // LOD fade and mirrored winding are device state that would carry over from the previous
        // object, so both are set for each object, even when off.
        SetupLODFade(device, passContext, node.lodFade);
        SetupOddNegativeScale(device, (node.transformInfo.transformType & 4) != 0);
        const Lumora::SubShader& sub = *parsed->GetSubShaders()[(size_t)subShader];
        for (int p = 0; p < sub.GetValidPassCount(); ++p)
        {
            Lumora::Pass* pass = sub.GetPass(p);
            // The loop keeps counting over passes of other light modes, because SetPassFast needs
            // the pass's index within the whole sub-shader.
            if (pass->GetLightMode() != Lumora::kPassPrePassBase)
                continue;
            const ChannelAssigns* channels = object.material->SetPassFast(pass, passContext, object.shader, p, true);
            // No channels means the pass could not be set, and drawing would use the previous
            // object's state.
            if (channels == nullptr)
                continue;
            SetupObjectMatrix(node.transformInfo.worldMatrix, (int)node.transformInfo.transformType);
            node.renderer->Render(object.subsetIndex, *channels);
        }
    }
    return depth;
}

// Blits the combined texture with a material kept between calls, and returns null when the shader,
// the material or the buffer cannot be had. The texture stays with the render loop's temporary
// buffers.
RenderTexture* CombineDepthNormalsTexture(const RenderLoopContext& context, dynamic_array<RenderObjectData>&)
{
    // Held by instance ID: a material destroyed since, or one whose shader
    // went, is made again from the shader found then.
    static PPtr<Orvel::Material> s_CombineMaterialPPtr;
    Orvel::Material* s_CombineMaterial = GetLiveCachedMaterial(s_CombineMaterialPPtr);
    if (s_CombineMaterial == nullptr)
    {
        Shader* shader = GetScriptMapper().FindShader("Hidden/Internal-CombineDepthNormals");
        if (shader == nullptr)
            return nullptr;
        s_CombineMaterial = Orvel::Material::CreateMaterial(shader, 61, false);
        if (s_CombineMaterial == nullptr)
            return nullptr;
        s_CombineMaterialPPtr = s_CombineMaterial;
    }
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatColor32, 0,
                                                                    kRTReadWriteLinear, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetFilterMode(0);
    texture->SetName("Camera DepthNormals");
    RenderTexture::SetActive(texture, 0, (CubemapFace)-1, 0);
    GetGfxDevice().Clear(1, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    ImageFilters::Blit(nullptr, texture, s_CombineMaterial, 0, true, (CubemapFace)-1, Vector2f(1, 1), Vector2f(0, 0));
    AddRenderLoopTempBuffer(context.m_RenderLoop, (BuiltinRenderTextureType)kDeferredTempDepthNormals, texture);
    static const Lumora::FastPropertyName kDepthNormals("_CameraDepthNormalsTexture");
    static const Lumora::FastPropertyName kLastDepthNormals("_LastCameraDepthNormalsTexture");
    // The same texture is published under both names, so shaders that read either one find it.
    texture->SetGlobalProperty(kDepthNormals.index, *g_SharedPassContext);
    texture->SetGlobalProperty(kLastDepthNormals.index, *g_SharedPassContext);
    return texture;
}

// Sorts a light into the mode RenderDeferredLight works from: 0 when it is not lightmapped, 1 when
// it is and m_Lightmapping is 1, otherwise 2. Area lights give 2 whatever their flags say. Only
// mode 0 marks its volume in the stencil, mode 1 reads an additional stencil bit, and mode 2 draws
// twice.
int CalculateLightBakingMode(const SharedLightData& light)
{
    if (light.m_Type == kLightArea)
        return 2;
    if (!light.m_ActuallyLightmapped)
        return 0;
    return light.m_Lightmapping == 1 ? 1 : 2;
}

// Builds the stencil value an object leaves behind for the lights. Bit 0x80 is always set, 0x40
// only when the object is neither lightmapped nor probe lit, and 0x20 when it lies beyond the
// shadow distance. Such an object without lightmaps, beyond that distance and on a layer with bit
// 3, gets 0xC0 | 0x20 | 0x08 = 0xE8.
int CalculateObjectStencilRef(bool lightmappedOrProbeLit, bool beyondShadowDistance, int layer,
                              const LightingLayers& layers)
{
    int ref = lightmappedOrProbeLit ? 0x80 : 0xC0;
    if (beyondShadowDistance)
        ref |= 0x20;
    // A layer out of range is treated like one without a bit, so the table is never read past its
    // ends.
    const int bit = layer >= 0 && layer < LightingLayers::kLayerCount ? layers.layerToStencil[layer] : -1;
    if (bit != -1)
        ref |= 1 << bit;
    return ref;
}

// True only when the whole box lies beyond the distance, so an object that reaches back into the
// shadowed range still counts as inside it.
bool IsBeyondShadowDistance(float distanceAlongView, float shadowDistance, const Matrix4x4f& worldToCamera,
                            const Vector3f& e)
{
    if (distanceAlongView <= shadowDistance)
        return false;
    // The view matrix's third row gives the view axis, so this is half the box's depth along it.
    // Looking straight along z at distance 55 with shadow distance 50, a half size of 3 gives 52
    // and is beyond, while 6 gives 49 and is not.
    const float halfDepth = std::fabs(worldToCamera.Get(2, 0)) * e.x + std::fabs(worldToCamera.Get(2, 1)) * e.y +
                            std::fabs(worldToCamera.Get(2, 2)) * e.z;
    return distanceAlongView - halfDepth > shadowDistance;
}

// Decides whether a fresh shadow map is kept in the cache for the forward passes. Stereo always
// keeps it. Under kStoreShadowsDeferredShading a directional map is kept only with screen-space
// shadows; under the other rule only local lights without screen-space shadows qualify.
bool ShouldStoreDeferredShadowMap(DeferredShadowStoreRule rule, bool stereo, bool forwardReceiversNeedShadows,
                                  bool screenSpaceShadows, bool directional)
{
    if (stereo)
        return true;
    if (rule == kStoreShadowsDeferredShading)
        return forwardReceiversNeedShadows && (screenSpaceShadows || !directional);
    return forwardReceiversNeedShadows && !directional && !screenSpaceShadows;
}

// A name that is not a built-in vector is ignored without notice, so a misspelt one shows up only
// as a value that never changes.
void SetBuiltinVectorParam(const char* name, const Vector4f& value)
{
    int slot = -1;
    if (IsVectorBuiltinParam(name, &slot))
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(slot, value);
}

namespace
{
void SetBuiltinMatrixParam(const char* name, const Matrix4x4f& value)
{
    int slot = -1;
    if (IsMatrixBuiltinParam(name, &slot))
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(slot, value);
}

/// The light's shader values; returns whether it is drawn as a screen quad.
bool SetupDeferredLightProperties(const ActiveLight& active, Orvel::Material* material, ShaderPassContext& context)
{
    static const Lumora::FastPropertyName kLightAsQuad("_LightAsQuad");
    static const Lumora::FastPropertyName kLightPos("_LightPos");
    static const Lumora::FastPropertyName kLightDir("_LightDir");
    static const Lumora::FastPropertyName kLightColor("_LightColor");
    static const Lumora::FastPropertyName kLightTextureB0("_LightTextureB0");
    const SharedLightData& light = *active.lightData;
    SetupLightShaderKeyword(light, context);

    const LightType type = (LightType)light.m_Type;
    Matrix4x4f lightMatrix;
    bool writeMatrix = true;
    if (type == kLightPoint)
    {
        lightMatrix = light.m_WorldToLocalMatrix;
    }
    else if (type == kLightDirectional)
    {
        Matrix4x4f offset, scale;
        offset.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        // Maps a light-space position to cookie coordinates with the centre at 0.5: with size 10,
        // a point 5 units to the side lands at 5 / 10 + 0.5 = 1, the edge. A size of 0 sends every
        // point to the centre instead of dividing by zero.
        const float inverseSize = light.m_CookieSize != 0.0f ? 1.0f / light.m_CookieSize : 0.0f;
        scale.SetScale(Vector3f(inverseSize, inverseSize, 0.0f));
        Matrix4x4f offsetScale;
        MultiplyMatrices4x4(&offset, &scale, &offsetScale);
        MultiplyMatrices4x4(&offsetScale, &light.m_WorldToLocalMatrix, &lightMatrix);
    }
    else if (type == kLightSpot)
    {
        Matrix4x4f offset, projection, scale, a, b;
        offset.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, 0.0f, light.m_Range);
        scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        // The product applies from right to left: world to light space, the halving and flip, the
        // projection, then the offset. The offset acts before the divide by w, so it adds 0.5 * w,
        // which becomes 0.5 after it.
        MultiplyMatrices4x4(&offset, &projection, &a);
        MultiplyMatrices4x4(&a, &scale, &b);
        MultiplyMatrices4x4(&b, &light.m_WorldToLocalMatrix, &lightMatrix);
    }
    else
    {
        // Other light types leave _LightMatrix0 as the previous light set it.
        writeMatrix = false;
    }
    if (writeMatrix)
        SetBuiltinMatrixParam("_LightMatrix0", lightMatrix);
    AssignCookieToMaterial(light, material);

    // A volume cut by both the near and the far plane has neither its front nor its back faces
    // complete, so a quad covers its rectangle instead.
    const bool asQuad = type == kLightDirectional || (active.intersectsNear && active.intersectsFar);
    context.properties.SetFloat(kLightAsQuad.index, asQuad ? 1.0f : 0.0f);
    const Vector3f position = light.m_WorldMatrix.GetColumn3(3);
    const Vector3f direction = light.m_WorldMatrix.GetColumn3(2);
    const float range = light.m_Range;
    // The last component is 1 / range^2, so that times a squared distance reaches 1 at the range:
    // 0.01 for range 10. A zero range gives 0 instead of a division by zero.
    context.properties.SetVector(kLightPos.index,
                                 Vector4f(position.x, position.y, position.z, range != 0.0f ? 1.0f / (range * range) : 0.0f));
    context.properties.SetVector(kLightDir.index, Vector4f(direction.x, direction.y, direction.z, 0.0f));
    // The final colour in the active colour space, as the forward passes get it.
    const ColorRGBAf& color = light.m_VertexLight.color;
    context.properties.SetVector(kLightColor.index, Vector4f(color.r, color.g, color.b, color.a));
    material->SetTexture(kLightTextureB0.index, builtintex::GetAttenuationTexture());
    return asQuad;
}

/// The shadow map the light is drawn with (null: unshadowed), and whether it goes
/// back to the pool after the light.
RenderTexture* SetupDeferredLightShadows(const DeferredLightParams& params, ShaderPassContext& passContext,
                                         bool& releaseAfter)
{
    // Must have a value before the early returns, which hand back no map to release.
    releaseAfter = false;
    const LightingContext& entry = *params.light;
    const SharedLightData& light = *entry.light->lightData;
    // Leaves before any matrix or stencil change, so this path has nothing to restore.
    if (params.shadowQuality == 0 || (entry.shadowJob == nullptr && entry.cachedShadowMap == nullptr))
    {
        SetNoShadowsKeywords(passContext);
        return nullptr;
    }
    const RenderLoopContext& context = *params.context;
    Camera& camera = *context.m_Camera;
    GfxDevice& device = GetGfxDevice();
    const LightType type = (LightType)light.m_Type;
    ShadowType shadowType = (ShadowType)light.m_Shadows.m_Type;
    // Shadow quality 1 turns every shadow type into hard shadows; higher levels keep the light's
    // own type.
    if (params.shadowQuality == 1 && shadowType != kShadowNone)
        shadowType = kShadowHard;
    SetShadowsKeywords(passContext, type, shadowType, false, true);
    // The shadow work needs the camera's view matrix and no stencil test. The matrices are put
    // back from savedMatrices at the end, while RenderDeferredLight sets its own stencil state.
    device.SetViewMatrix(context.m_CurCameraMatrix);
    device.SetStencilState(params.stencilOff, 0);

    const bool stereo = camera.GetStereoEnabled();
    const bool cached = entry.cachedShadowMap != nullptr;
    ShadowCachingData record;
    if (cached)
    {
        // Works on a copy, so replacing the map below cannot alter the cache entry.
        record = *entry.cachedShadowMap;
        if (type == kLightPoint)
        {
            // A cached map skips RenderShadowMaps for this light, so the position and inverse
            // range that go with a point light's map are set here.
            const Vector3f p = light.m_WorldMatrix.GetColumn3(3);
            SetBuiltinVectorParam("_LightPositionRange", Vector4f(p.x, p.y, p.z, 1.0f / light.m_Range));
        }
    }
    else
    {
        const ShadowMapJobHeader& header = *entry.shadowJob;
        const SceneCullingParameters* culling =
            context.m_ShadowCullData != nullptr ? context.m_ShadowCullData->sceneCullParameters : nullptr;
        // In stereo the camera takes the culling matrices while the maps are drawn, so they match
        // the view the culling was done for; its own matrices return straight after.
        const bool cullingMatrices = stereo && culling != nullptr;
        Camera::MatrixState saved;
        if (cullingMatrices)
        {
            camera.SaveMatrixState(saved);
            camera.SetWorldToCameraMatrix(culling->cullingViewMatrix);
            camera.SetProjectionMatrix(culling->cullingProjectionMatrix);
        }
        device.IgnoreNextUnresolveOnCurrentRenderTarget();
        record.shadowMap = RenderShadowMaps(&header, passContext);
        if (cullingMatrices)
            camera.RestoreMatrixState(saved);
        // Copied by value, because the record may go into the cache while the job's header is
        // released by CleanupActiveLightsContext.
        for (int i = 0; i < 4; ++i)
        {
            record.worldToShadow[i] = header.worldToShadow[i];
            record.splitSpheres[i] = header.splitSpheres[i];
        }
        for (int i = 0; i < 5; ++i)
            record.splitDistances[i] = header.splitDistances[i];
        record.cascadeCount = header.cascadeCount;
    }

    RenderTexture* bound = record.shadowMap;
    if (bound == nullptr)
    {
        // Takes back the shadow keywords chosen above, since there is no map to sample.
        SetNoShadowsKeywords(passContext);
    }
    else
    {
        // The light left in full shadow: strength 0.8 gives 0.2. RenderDeferredLight sets this
        // vector again with the fade values before it draws.
        SetBuiltinVectorParam("_LightShadowData", Vector4f(1.0f - light.m_Shadows.m_Strength, 0, 0, 0));
        bool screenSpaceForStereo = false;
        if (type == kLightSpot || type == kLightDirectional)
            SetBuiltinMatrixParam("_World2Shadow", record.worldToShadow[0]);
        if (type == kLightDirectional)
        {
            const Vector2f size((float)bound->GetGLWidth(), (float)bound->GetGLHeight());
            SetCascadedShadowShaderParams(record.worldToShadow, record.cascadeCount, record.splitDistances,
                                          record.splitSpheres, size, passContext);
            // A directional map stored outside stereo is already the screen-space result, so it is
            // used as it is. In stereo the stored map is the cascaded one, and the screen-space
            // map is computed anew each time.
            if (!cached || stereo)
            {
                RenderTexture* screenSpace =
                    ComputeScreenSpaceShadowMap(camera, light, record.shadowMap, shadowType, passContext);
                if (stereo)
                {
                    // The record keeps the cascaded map here, so that map is the one cached, and
                    // only the screen-space map is bound.
                    bound = screenSpace;
                    screenSpaceForStereo = true;
                }
                else
                {
                    // Replaces the record's map as well, so the cache receives the screen-space
                    // result.
                    bound = record.shadowMap = screenSpace;
                }
            }
        }

        bool stored = false;
        if (!cached)
        {
            const GraphicsSettings* settings = GetGraphicsSettingsPtr();
            const bool screenSpaceShadows = settings != nullptr && settings->GetUseScreenSpaceShadows();
            const bool directional = type == kLightDirectional;
            if (ShouldStoreDeferredShadowMap(params.storeRule, stereo, params.forwardReceiversNeedShadows,
                                             screenSpaceShadows, directional))
            {
                StoreShadowMapInCache(context.m_ShadowCache, record, light.m_LightInstanceID);
                stored = true;
            }
        }
        // A map from the cache or just stored in it must not go back to the pool, and only the
        // separate stereo screen-space map is released. A fresh map that was not stored is always
        // released.
        releaseAfter = cached || stored ? screenSpaceForStereo : true;

        // The screen-space step may have returned nothing even though the cascaded map was there.
        if (bound != nullptr)
        {
            // Half a texel, so the four offsets form a square one texel wide around a sample: a
            // map 2048 wide gives about 0.000244.
            const float dx = 0.5f / (float)bound->GetGLWidth();
            const float dy = 0.5f / (float)bound->GetGLHeight();
            SetBuiltinVectorParam("_ShadowOffsets0", Vector4f(-dx, -dy, 0.0f, 0.0f));
            SetBuiltinVectorParam("_ShadowOffsets1", Vector4f(dx, -dy, 0.0f, 0.0f));
            SetBuiltinVectorParam("_ShadowOffsets2", Vector4f(-dx, dy, 0.0f, 0.0f));
            SetBuiltinVectorParam("_ShadowOffsets3", Vector4f(dx, dy, 0.0f, 0.0f));
        }
        else
        {
            SetNoShadowsKeywords(passContext);
        }
        static const Lumora::FastPropertyName kShadowMapTexture("_ShadowMapTexture");
        params.material->SetTexture(kShadowMapTexture.index, bound);
    }

    // Runs even when no map was drawn, because the view matrix was already replaced above.
    device.SetProjectionMatrix(params.savedMatrices->projection);
    device.SetViewMatrix(params.savedMatrices->view);
    SetClippingPlaneShaderProps(device);
    device.SetBackfaceMode(false);
    return bound;
}

}

// Sets the light's properties, gets its shadow map, binds the light buffer again, marks the volume
// in the stencil where that is possible, and then draws one or two lighting passes. The material
// is shared with the calls before and after, so each value that depends on the light is set anew.
void RenderDeferredLight(const DeferredLightParams& params, ShaderPassContext& passContext)
{
    static const Lumora::FastPropertyName kSrcBlend("_SrcBlend");
    static const Lumora::FastPropertyName kDstBlend("_DstBlend");
    const RenderLoopContext& context = *params.context;
    const ActiveLight& active = *params.light->light;
    const SharedLightData& light = *active.lightData;
    GfxDevice& device = GetGfxDevice();
    const int mode = CalculateLightBakingMode(light);
    const bool asQuad = SetupDeferredLightProperties(active, params.material, passContext);

    bool releaseShadowMap = false;
    RenderTexture* shadowMap = SetupDeferredLightShadows(params, passContext, releaseShadowMap);

    RenderSurfaceHandle lightColor = params.lightBuffer->GetColorSurfaceHandle();
    RenderSurfaceHandle targetDepth = params.target->GetDepthSurfaceHandle();
    // Drawing shadow maps switches the render target. It is bound again only when it really
    // changed, which spares lights without shadows a needless switch.
    if (device.GetActiveRenderColorSurface(0).object != lightColor.object ||
        device.GetActiveRenderDepthSurface().object != targetDepth.object)
    {
        RenderTexture* lightBuffer = params.lightBuffer;
        RenderTexture::SetActive(1, &lightColor, targetDepth, &lightBuffer, 0, (CubemapFace)-1, 0);
    }

    const uint32_t lightMask = LightMask(active.cullingMask, *params.layers);
    const LightType type = (LightType)light.m_Type;
    const bool localLight = type == kLightPoint || type == kLightSpot;
    const Vector3f position = light.m_WorldMatrix.GetColumn3(3);

    // The exact volume into stencil bit 4 (the marking pass's depth-fail inverts it).
    bool marked = false;
    // Marking needs the complete closed volume, so a light that touches the near or far plane goes
    // without it.
    if (mode == 0 && localLight && !active.intersectsNear && !active.intersectsFar)
    {
        Orvel::Material* plain = Orvel::Material::GetDefault();
        const ChannelAssigns* channels = plain != nullptr ? plain->SetPassSlow(0, passContext) : nullptr;
        device.SetBlendState(DeferredColorWrites(0));
        // Both sides must be drawn. For a surface inside the volume only the back face fails the
        // depth test, so the bit flips once and stays set. In front of the volume both faces fail
        // and behind it neither does, which leaves the bit as it was.
        device.SetRasterState(DeferredRasterState(kCullOff));
        device.SetDepthState(DeferredDepthState(4));
        // The write mask 0x10 protects the bits the objects wrote.
        const GfxStencilState mark =
            MakeDeferredStencilState(true, 0xFF, 0x10, lightMask != 0 ? 6 : 8, 0, 0, 5);
        device.SetStencilState(device.CreateStencilState(mark), (int)(lightMask | 0xC0));
        RenderLightGeom(context, active, position, light.m_WorldMatrix, false, channels);
        // The marking pass had turned colour writes off; they are turned on again for the
        // lighting.
        device.SetBlendState(DeferredColorWrites(15));
        marked = true;
    }

    // The blend factors are material properties, so they are set before SetPassSlow applies the
    // pass below.
    params.material->SetFloat(kSrcBlend.index, params.hdr ? 1.0f : 2.0f);
    params.material->SetFloat(kDstBlend.index, params.hdr ? 1.0f : 0.0f);
    const int passCount = mode == 2 ? 2 : 1;
    const int refs[2] = { mode == 0 ? 0x80 : 0xC0, 0x80 };
    // Mode 1 also reads bit 0x40, which CalculateObjectStencilRef sets only for objects that are
    // neither lightmapped nor probe lit. The other modes read 0x80, common to all of those
    // objects, plus the layers this light excludes.
    const uint32_t readMask = (mode == 1 ? 0xC0u : 0x80u) | lightMask;
    const Vector4f& fade = params.fade;
    const float shadowTerm = 1.0f - light.m_Shadows.m_Strength;
    // When the near plane cuts the volume its front faces are incomplete, so the back faces are
    // drawn instead, with a different depth comparison.
    const bool backFaces = localLight && active.intersectsNear && !active.intersectsFar;
    for (int pass = 0; pass < passCount; ++pass)
    {
        if (pass == 0)
        {
            // The two passes trade the last two fade components: the first gives them to the
            // shadow data and zeroes them in the lightmap fade, the second does the reverse.
            SetBuiltinVectorParam("orvel_LightmapFade", Vector4f(fade.x, fade.y, 0.0f, 0.0f));
            SetBuiltinVectorParam("_LightShadowData", Vector4f(shadowTerm, fade.y, fade.z, fade.w));
        }
        else
        {
            SetBuiltinVectorParam("orvel_LightmapFade", fade);
            SetBuiltinVectorParam("_LightShadowData", Vector4f(shadowTerm, fade.y, 0.0f, 0.0f));
        }
        // Comes after the built-in vectors of this pass, so the pass is set up with their new
        // values.
        const ChannelAssigns* channels = params.material->SetPassSlow(params.materialPass, passContext);
        // After marking, the test reads bit 0x10 too and may write only that bit. Marking happens
        // in mode 0 alone, which has a single pass, so the mark never has to last for a second
        // one.
        const GfxStencilState test = marked ? MakeDeferredStencilState(true, (uint8_t)(readMask | 0x10), 0x10, 3, 1, 1, 1)
                                            : MakeDeferredStencilState(true, (uint8_t)readMask, 0xFF, 3, 0, 0, 0);
        device.SetStencilState(device.CreateStencilState(test), refs[pass] | (marked ? 0x10 : 0));
        device.SetRasterState(DeferredRasterState(backFaces ? kCullFront : kCullBack));
        device.SetDepthState(DeferredDepthState(backFaces ? 5 : 4));
        RenderLightGeom(context, active, position, light.m_WorldMatrix, asQuad, channels);
    }

    // The map stays bound to the material through all passes, so it goes back to the pool only
    // now.
    if (releaseShadowMap && shadowMap != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(shadowMap);
}

GfxStencilState MakeDeferredStencilState(bool enable, uint8_t readMask, uint8_t writeMask, uint8_t func,
                                         uint8_t passOp, uint8_t failOp, uint8_t depthFailOp)
{
    GfxStencilState state;
    // Clears padding and unnamed fields too, so equal settings give equal bytes.
    std::memset(&state, 0, sizeof(state));
    state.stencilEnable = enable ? 1 : 0;
    state.readMask = readMask;
    state.writeMask = writeMask;
    // Front and back faces get the same settings, which the marking pass relies on, as it draws
    // both without culling.
    state.stencilFuncFront = state.stencilFuncBack = func;
    state.stencilPassOpFront = state.stencilPassOpBack = passOp;
    state.stencilFailOpFront = state.stencilFailOpBack = failOp;
    state.stencilZFailOpFront = state.stencilZFailOpBack = depthFailOp;
    return state;
}

GfxStencilState DeferredStencilOff()
{
    return MakeDeferredStencilState(false, 0xFF, 0xFF, 8, 0, 0, 0);
}

const DeviceRasterState* DeferredRasterState(CullMode cull)
{
    GfxRasterState state;
    std::memset(&state, 0, sizeof(state));
    state.cullMode = cull;
    return GetGfxDevice().CreateRasterState(state);
}

// Depth writes are always off, so light volumes never alter the scene depth they are tested
// against.
const DeviceDepthState* DeferredDepthState(uint8_t func)
{
    GfxDepthState state;
    state.depthWrite = false;
    state.depthFunc = func;
    return GetGfxDevice().CreateDepthState(state);
}

// Plain overwrite blending with a choice of channels; RenderDeferredLight passes 0 to touch only
// the stencil and 15 to open all four channels again.
const DeviceBlendState* DeferredColorWrites(uint32_t writeMask)
{
    GfxBlendState state;
    std::memset(&state, 0, sizeof(state));
    state.renderTargetWriteMask = writeMask;
    state.srcBlend = state.srcBlendAlpha = kBlendOne;
    state.dstBlend = state.dstBlendAlpha = kBlendZero;
    return GetGfxDevice().CreateBlendState(state);
}

namespace
{
float GammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}
}

void SetDeferredFlatAmbient()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Without render settings the ambient is black with zero alpha. The conversion below applies
    // only in linear colour space and leaves alpha alone.
    ColorRGBAf ambient = settings != nullptr ? settings->GetAmbientSkyColor() : ColorRGBAf(0, 0, 0, 0);
    if (GetActiveColorSpace() == kLinearColorSpace)
        ambient = ColorRGBAf(GammaToLinear(ambient.r), GammaToLinear(ambient.g), GammaToLinear(ambient.b), ambient.a);
    SetBuiltinVectorParam("orvel_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
}

// The two opposite corners are enough, since both boxes are aligned to the same axes.
void GrowDeferredReceiverBounds(MinMaxAABB& bounds, const AABB& box)
{
    bounds.Encapsulate(box.CalculateMin());
    bounds.Encapsulate(box.CalculateMax());
}

// Recognises bounds that nothing has grown yet by their starting infinities. Checking x is enough,
// as GrowDeferredReceiverBounds widens all axes together.
bool IsEmptyReceiverBounds(const MinMaxAABB& bounds)
{
    return bounds.GetMin().x == std::numeric_limits<float>::infinity() &&
           bounds.GetMax().x == -std::numeric_limits<float>::infinity();
}

SphericalHarmonicsL2 DeferredAmbientProbe()
{
    SphericalHarmonicsL2 sh;
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (settings != nullptr)
        sh = settings->GetAmbientProbe();
    else
        std::memset(sh.sh, 0, sizeof(sh.sh));
    return sh;
}

void ExecuteDeferredCameraEvent(Camera& camera, int event)
{
    camera.GetRenderEventsContext().ExecuteCommandBuffers(event, *g_SharedPassContext, nullptr,
                                                           camera.GetInstanceID());
}

// An invalid state equals nothing, not even another invalid one, so a fresh state always forces a
// full setup. Custom properties are compared only by hash, so equal hashes count as equal
// properties.
bool DeferredDrawState::operator==(const DeferredDrawState& o) const
{
    return valid && o.valid && material == o.material && customPropertiesHash == o.customPropertiesHash &&
           shader == o.shader && subShaderWord == o.subShaderWord && lightmapIndices == o.lightmapIndices &&
           LODFadesEqual(lodFade, o.lodFade);
}

// Captures what must match for the next object to reuse the current draw setup. The object needs a
// visible node with a renderer.
DeferredDrawState MakeDeferredDrawState(const RenderObjectData& object, int subShader)
{
    DeferredDrawState state;
    BaseRenderer& renderer = *object.visibleNode->renderer;
    state.material = object.material;
    state.customPropertiesHash =
        renderer.m_CustomProperties != nullptr ? renderer.m_CustomProperties->ComputeHash() : 0u;
    state.shader = object.shader;
    // The low 15 bits hold the sub-shader and the top bit the mirrored scale, so sub-shader 2 on a
    // mirrored object gives 0x8002. Mirrored and plain objects therefore never compare equal.
    state.subShaderWord = (uint16_t)((subShader & 0x7FFF) | (object.oddNegativeScale ? 0x8000 : 0));
    state.lightmapIndices = object.lightmapIndices;
    state.lodFade = object.visibleNode->lodFade;
    state.valid = true;
    return state;
}
