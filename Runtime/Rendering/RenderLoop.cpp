/*
 * Draws one camera's frame from its cull results. The visible nodes are turned into one record per
 * material slot, split by render queue into an opaque and a transparent list. The opaque list goes
 * through the deferred, pre-pass or forward path, then come the skybox and the opaque image
 * filters, and the transparent list is drawn forward last. The loop object carries the camera
 * state, both lists and the temporary buffers between these steps. Temporary buffers outlive
 * DoRenderLoop, and CleanupAfterRenderLoop must release them before the next frame is prepared.
 */
#include "Runtime/Rendering/RenderLoop.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

RenderLoop::RenderLoop(Camera& camera)
{
    m_Camera = &camera;
    m_RenderLoop = this;
    // The slots need a defined null, because cleanup releases whatever is not null.
    for (RenderTexture*& slot : m_TempBuffers)
        slot = nullptr;
}

RenderLoop::~RenderLoop()
{
    m_OpaqueObjects.clear_dealloc();
    m_TransparentObjects.clear_dealloc();
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return ORVEL_NEW(RenderLoop, kMemRenderer)(camera);
}

// Accepts null. The memory label has to match the one used in CreateRenderLoop.
void DeleteRenderLoop(RenderLoop* loop)
{
    if (loop != nullptr)
        ORVEL_DELETE(loop, kMemRenderer);
}

ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop)
{
    return loop.m_ImageFilters;
}

// Registers a texture that CleanupAfterRenderLoop will hand back to the render buffer manager.
// Types outside the table are ignored, and in that case the texture is not registered for release.
void AddRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type, RenderTexture* texture)
{
    if (type >= 0 && type < kBuiltinRenderTextureTypeCount)
        loop->m_TempBuffers[type] = texture;
}

RenderTexture* GetRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type)
{
    // The active texture is looked up live and not read from the table, so this test has to come
    // before the range check.
    if (type == kBuiltinRTCurrentActive)
        return RenderTexture::GetActive(0);
    if (type < 0 || type >= kBuiltinRenderTextureTypeCount)
        return nullptr;
    return loop->m_TempBuffers[type];
}

// Returns the registered buffers to their manager and clears the per-frame grab pass state. Slots
// are nulled as they are released, so a second call releases nothing twice.
void CleanupAfterRenderLoop(RenderLoop& loop)
{
    for (RenderTexture*& slot : loop.m_TempBuffers)
    {
        if (slot == nullptr)
            continue;
        GetRenderBufferManager().ReleaseTempBuffer(slot);
        slot = nullptr;
    }
    Lumora::ClearGrabPassFrameState();
}

// Takes a snapshot of the camera for this frame and empties both lists. It must run before
// BuildRenderObjects, which reads the matrix, position and sort mode stored here and only appends
// to the lists.
void RenderLoop::PrepareFrame(bool skipCameraRenderables, bool usingReplacementShader)
{
    Camera& camera = *m_Camera;
    m_CurCameraMatrix = camera.GetWorldToCameraMatrix();
    const Orvel::GameObject* gameObject = camera.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    // A camera without a game object or transform sorts as if it stood at the origin.
    m_CurCameraPos = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_CameraViewport = camera.GetRenderRectangle();
    const int sortMode = camera.GetTransparencySortMode();
    // Mode 2 forces orthographic sorting and mode 1 perspective sorting; other values follow the
    // camera's own projection.
    m_SortOrthographic = sortMode == 2 ? true : sortMode == 1 ? false : camera.GetOrthographic();
    m_SkipCameraRenderables = skipCameraRenderables;
    m_UsingReplacementShader = usingReplacementShader;
    m_OpaqueObjects.resize_uninitialized(0);
    m_TransparentObjects.resize_uninitialized(0);
    // This only forgets the pointers and releases nothing, so the previous frame's cleanup must
    // already have run.
    for (RenderTexture*& slot : m_TempBuffers)
        slot = nullptr;
}

namespace
{
/// Appends one record per drawable material slot of every visible node.
void BuildRenderObjects(RenderLoop& loop, CullResults& cullResults)
{
    Shader* replacement = cullResults.replacement.replacementShader;
    const int replacementTag = cullResults.replacement.replacementTagID;
    const Matrix4x4f& view = loop.m_CurCameraMatrix;

    for (VisibleNode& visible : cullResults.nodes)
    {
        BaseRenderer* renderer = visible.renderer;
        if (renderer == nullptr || renderer->m_CastShadows == 3)
            continue;
        const Vector3f center = visible.transformInfo.worldAABB.GetCenter();
        // Only the third row of the view matrix is needed: z is the bounds centre's depth in view
        // space, negated below to give the distance along the view.
        const float z = view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z +
                        view.Get(2, 3);
        const float fudge = renderer->GetSortingFudge();
        const int materialCount = renderer->GetMaterialCount();
        const int staticBatchIndex = renderer->GetStaticBatchIndex();
        if (materialCount <= 0)
            continue;
        const Vector3f offset = center - loop.m_CurCameraPos;
        // Farther objects get smaller values in both modes. With the camera at the origin, a
        // centre at (3, 0, 4) and a fudge of 2, the perspective value is -25 - 2 = -27, so a
        // positive fudge makes the object count as farther away.
        const float sortDistance =
            (loop.m_SortOrthographic ? z : -(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z)) - fudge;
        // Packs two indices into one word, m_LightmapIndex in the low half and
        // m_LightmapIndexDynamic in the high half: 2 and 1 give 0x00010002.
        const uint32_t lightmapIndices =
            (uint32_t)renderer->m_LightmapIndex | ((uint32_t)renderer->m_LightmapIndexDynamic << 16);
        const bool oddNegativeScale = (visible.transformInfo.transformType & 4) != 0;

        for (int i = 0; i < materialCount; ++i)
        {
            Orvel::Material* material = renderer->GetMaterial(i);
            // An empty material slot is drawn with the default material and is skipped only when
            // there is no default either.
            if (material == nullptr)
                material = Orvel::Material::GetDefault();
            if (material == nullptr)
                continue;
            Shader* shader = material->GetShader();

            // Stays -1 when no replacement shader is set.
            int subShader = -1;
            if (replacement != nullptr)
            {
                const int tagValue = replacementTag >= 0 ? material->GetOverrideTag(replacementTag) : -1;
                subShader = CalculateSubShaderIndexToUse(shader, replacement, replacementTag, tagValue);
                // The replacement shader has no subshader for this material, so the slot is not
                // drawn at all.
                if (subShader < 0)
                    continue;
            }

            // A custom queue of 0 or more wins even under a replacement shader. Otherwise the
            // queue comes from the chosen replacement subshader, or from the material when nothing
            // is replaced.
            int queue = material->GetCustomRenderQueue();
            if (queue < 0)
            {
                if (replacement != nullptr)
                {
                    const Lumora::IntShader* parsed = replacement->GetParsedShader();
                    queue = parsed != nullptr ? parsed->GetRenderQueue(subShader) : 2000;
                }
                else
                {
                    queue = material->GetActualRenderQueue();
                }
            }

            RenderObjectDataContainer& list =
                queue <= kLastOpaqueRenderQueue ? loop.m_OpaqueObjects : loop.m_TransparentObjects;
            list.push_back(RenderObjectData());
            RenderObjectData& record = list.back();
            record.material = material;
            record.renderQueue = (int16_t)queue;
            record.subsetIndex = (uint16_t)renderer->GetSubsetIndex(i);
            // Keeps the low 15 bits, so the -1 of an unreplaced shader is stored as 32767.
            record.subShaderIndex = (uint16_t)(subShader & 0x7FFF);
            record.oddNegativeScale = oddNegativeScale ? 1 : 0;
            record.sourceMaterialIndex = (uint16_t)i;
            record.lightmapIndices = lightmapIndices;
            record.staticBatchIndex = staticBatchIndex;
            record.sortDistance = sortDistance;
            record.distanceAlongView = -z;
            // Points into the cull results' node array, so the records are usable only while that
            // array stays alive and is not reallocated.
            record.visibleNode = &visible;
            record.shader = replacement != nullptr ? replacement : shader;
            record.distanceSortPriority = (uint16_t)renderer->GetDistanceSortPriority();
            record.sortingKey = renderer->m_SortingKey;
        }
    }
}

RenderTexture* ResolvedTargetTexture(const Camera& camera)
{
    return camera.GetTargetTexture();
}
}

// Runs the whole frame for one camera. The cull results and shadow cache are borrowed: the loop
// points at them during the call and drops the pointers at the end. The device's wireframe state
// is read at the start and written back at the end.
void DoRenderLoop(RenderLoop& loop, int renderingPath, CullResults& cullResults, ShadowMapCache& shadowCache,
                  bool skipCameraRenderables)
{
    loop.m_CullResults = &cullResults;
    loop.m_ShadowCullData = cullResults.shadowCullData;
    loop.m_ShadowCache = &shadowCache;
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();

    // Preparation must come first, since it empties the lists that the next call fills.
    loop.PrepareFrame(skipCameraRenderables, cullResults.replacement.replacementShader != nullptr);
    BuildRenderObjects(loop, cullResults);

    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);

    Camera& camera = *loop.m_Camera;
    const ActiveLights& lights = cullResults.activeLights;
    // Handed to the deferred and pre-pass loops to be filled in. On the forward path these stay
    // null, which turns the depth texture update near the end into an immediate return.
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthWasCopied = false;

    loop.m_RenderQueueStart = 0;
    loop.m_RenderQueueEnd = kFirstTransparentRenderQueue;
    if (renderingPath == kRenderPathDeferred || renderingPath == kRenderPathPrePass)
    {
        // Receives the opaque objects that the chosen path did not draw; they are rendered forward
        // right afterwards.
        RenderObjectDataContainer remaining(kMemTempAlloc);
        if (renderingPath == kRenderPathDeferred)
            DoDeferredRenderLoop(loop, loop.m_OpaqueObjects, remaining, depthTexture, depthNormalsTexture,
                                 depthWasCopied, lights);
        else
            DoPrePassRenderLoop(loop, loop.m_OpaqueObjects, remaining, depthTexture, depthNormalsTexture,
                                depthWasCopied, lights);
        RenderRemainingObjectsThatCantHandleDeferred(renderingPath, loop, cullResults, depthWasCopied, depthTexture,
                                                     depthNormalsTexture, remaining);
    }
    else
    {
        DoForwardShaderRenderLoop(loop, loop.m_OpaqueObjects, true, false, lights, true, 0);
    }

    camera.RenderSkybox();
    // When filters do not composite through the screen, this can switch the camera's current
    // target. The transparent objects must therefore be drawn after it, or they would miss the
    // filtered image.
    RenderImageFilters(loop, ResolvedTargetTexture(camera), true);

    loop.m_RenderQueueStart = kFirstTransparentRenderQueue;
    loop.m_RenderQueueEnd = kRenderQueueEnd;
    DoForwardShaderRenderLoop(loop, loop.m_TransparentObjects, false, false, lights, false, 0);

    // Transparent objects are added to the depth textures only now, after their colour pass, and
    // with skipDepth false, so the depth part can run as well.
    UpdateCameraDepthTextures(camera, depthTexture, depthNormalsTexture, loop.m_TransparentObjects,
                              cullResults.replacement, depthWasCopied, false, false, *g_SharedPassContext);

    loop.m_CullResults = nullptr;
    loop.m_ShadowCullData = nullptr;
    loop.m_ShadowCache = nullptr;
    device.SetWireframe(wireframe);
}

// Draws the leftovers of a deferred or pre-pass render with the forward loop, then adds them to
// the depth-normals texture. On the deferred path fog is off during these draws and its earlier
// value is restored afterwards; on the pre-pass path settings stays null and fog is untouched.
void RenderRemainingObjectsThatCantHandleDeferred(int renderingPath, RenderLoop& loop, CullResults& cullResults,
                                                  bool depthWasCopied, RenderTexture* depthTexture,
                                                  RenderTexture* depthNormalsTexture,
                                                  RenderObjectDataContainer& remaining)
{
    if (remaining.empty())
        return;
    // Without render settings (no scene has set them up) there is no fog to switch off.
    RenderSettings* settings = renderingPath == kRenderPathDeferred ? GetRenderSettingsPtr() : nullptr;
    const bool fog = settings != nullptr && settings->GetUseFog();
    if (settings != nullptr)
        settings->SetUseFogNoDirty(false);
    DoForwardShaderRenderLoop(loop, remaining, true, true, cullResults.activeLights, false, kRenderFlagDontCopyTarget);
    // The first true skips the depth part, so only depth-normals can be updated here.
    UpdateCameraDepthTextures(*loop.m_Camera, depthTexture, depthNormalsTexture, remaining, cullResults.replacement,
                              depthWasCopied, true, true, *g_SharedPassContext);
    if (settings != nullptr)
        settings->SetUseFogNoDirty(fog);
}

// Draws the given objects into the camera's depth and depth-normals textures. A null depthTexture
// ends the call even if a depth-normals texture exists. Each pass redirects the render target, so
// each is followed by SetupRender to return to the camera's own setup.
void UpdateCameraDepthTextures(Camera& camera, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                               RenderObjectDataContainer& objects, const ShaderReplaceData& replacement,
                               bool depthWasCopied, bool skipDepth, bool setupWithoutFinalTarget,
                               ShaderPassContext& passContext)
{
    if (depthTexture == nullptr || objects.empty())
        return;
    const int flags = setupWithoutFinalTarget ? kRenderFlagSetRenderTarget
                                              : kRenderFlagSetRenderTarget | kRenderFlagRenderToFinalTarget;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // Without a target texture a default-constructed handle stands in for the depth surface.
    RenderSurfaceHandle targetDepth = target != nullptr ? target->GetDepthSurfaceHandle() : RenderSurfaceHandle();

    if (!skipDepth && GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] && (camera.GetDepthTextureMode() & 1) != 0)
    {
        // A copied depth texture is bound as the target itself. Otherwise its colour surface is
        // paired with the camera target's depth surface, so the objects are drawn against the
        // depth already there.
        if (depthWasCopied)
        {
            RenderTexture::SetActive(depthTexture, 0, (CubemapFace)-1, 0);
        }
        else
        {
            RenderSurfaceHandle color = depthTexture->GetColorSurfaceHandle();
            RenderTexture::SetActive(1, &color, targetDepth, &depthTexture, 0, (CubemapFace)-1, 0);
        }
        RenderSceneDepthPass(objects, replacement, false, passContext);
        camera.SetupRender(passContext, flags);
    }

    Shader* depthNormals = nullptr;
    // Bit 2 of the mode asks for depth-normals, as bit 1 above asks for depth; mode 3 runs both
    // passes. The shader is fetched last, only once a texture and the mode call for it.
    if (depthNormalsTexture != nullptr && (camera.GetDepthTextureMode() & 2) != 0 &&
        (depthNormals = GetCameraDepthNormalsTextureShader()) != nullptr)
    {
        RenderSurfaceHandle color = depthNormalsTexture->GetColorSurfaceHandle();
        RenderTexture::SetActive(1, &color, targetDepth, &depthNormalsTexture, 0, (CubemapFace)-1, 0);
        RenderSceneShaderReplacement(objects, depthNormals, "RenderType", passContext);
        camera.SetupRender(passContext, flags);
    }
}
