/*
 * Keeps the registry of cameras and drives their culling and rendering: off-screen ones through
 * RenderOffscreenCameras, on-screen ones per display through RenderCameras. Cameras are held as
 * instance IDs and resolved at each use, so an entry that no longer resolves is skipped rather
 * than dereferenced. While either loop runs, m_IsRenderingCameras diverts AddCamera and
 * RemoveCamera to pending lists, which AddRemoveCamerasDelayed applies once the flag is cleared.
 * Hook functions let render textures, command buffers and mesh drawing reach the current camera
 * through the single gRenderManager instance.
 */
#include "Runtime/Rendering/RenderManager.h"

#include <algorithm>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/HaloManager.h"
#include "Runtime/Rendering/HaloRenderable.h"
#include "Runtime/Rendering/ProjectorRenderable.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Rendering/RenderingScriptHooks.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Constant-initialized, so it is already null when the hook installers below run during static
// initialization. CreateRenderManager fills it and CleanupClass deletes it.
RenderManager* gRenderManager = nullptr;

// Tests the pointer instead of calling GetRenderManager, so that a surface destroyed before the
// manager is made or after CleanupClass does not create one.
void NotifyRenderSurfaceDestroyed(RenderSurfaceBase* surface, RenderTexture* texture)
{
    if (gRenderManager != nullptr)
        gRenderManager->OnRenderSurfaceDestroyed(surface, texture);
}

// Leaves rect untouched when it returns false. The current camera ID stays set after a render loop
// ends, so having a current camera is not enough: it must also be in the middle of rendering.
bool RenderingCameraRect(RectT<int>& rect)
{
    Camera* camera = gRenderManager != nullptr ? gRenderManager->GetCurrentCameraPtr() : nullptr;
    if (camera == nullptr || !camera->IsCurrentlyRendering())
        return false;
    rect = RectfToRectInt(camera->GetCameraRect(false));
    return true;
}

// Unlike RenderingCameraRect, this also answers for a current camera that is not rendering at the
// moment.
bool CurrentCameraViewport(RectT<int>& rect)
{
    Camera* camera = gRenderManager != nullptr ? gRenderManager->GetCurrentCameraPtr() : nullptr;
    if (camera == nullptr)
        return false;
    rect = camera->GetScreenViewportRectInt();
    return true;
}

// Writes all three outputs or, without a current camera, none of them.
bool GrabPassCamera(Rectf& cameraRect, Rectf& renderRectangle, bool& usingHDR)
{
    Camera* camera = gRenderManager != nullptr ? gRenderManager->GetCurrentCameraPtr() : nullptr;
    if (camera == nullptr)
        return false;
    cameraRect = camera->GetCameraRect();
    renderRectangle = camera->GetRenderRectangle();
    usingHDR = camera->GetUsingHDR();
    return true;
}

// Render textures and grab passes reach the render manager and the current
// camera through these; installed before main.
const bool s_RenderTextureHooksInstalled = (SetRenderTextureCameraHooks({&NotifyRenderSurfaceDestroyed,
                                                                         &RenderingCameraRect, &CurrentCameraViewport,
                                                                         &GrabPassCamera}),
                                            true);

// Goes through GetRenderManager, which makes the instance when there is none, so only the camera
// needs a null test here.
RenderTexture* CurrentCameraBuiltinRenderTexture(int type)
{
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    return camera != nullptr ? camera->GetBuiltinRenderTexture(type) : nullptr;
}

void BlitForCommandBuffer(Texture* source, RenderTexture* destination, Orvel::Material* material, int pass)
{
    // Without a material the pass number has no effect, because the two-argument blit does not
    // take it.
    if (material == nullptr)
        ImageFilters::Blit(source, destination);
    else
        ImageFilters::Blit(source, destination, material, pass, true, (CubemapFace)-1, Vector2f(1, 1), Vector2f(0, 0));
}

// The command buffers' replay reaches the current camera's targets and the
// image filters through these; installed before main. No event trace: only
// tests install one (a trace kept here grew by every event of every frame).
const bool s_CommandBufferHooksInstalled =
    (gRenderingCommandBufferHooks = {&CurrentCameraBuiltinRenderTexture, &BlitForCommandBuffer, nullptr}, true);

/// The object of an instance ID, loaded when persistent and not in memory; null for 0.
Object* ResolveID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return static_cast<Object*>(reference);
}

Camera* ResolveCamera(int instanceID)
{
    // The class table answers for a camera without a walk of the type information.
    return CastObjectByClassTable<Camera>(ResolveID(instanceID));
}

/// What DrawMesh draws under: the view of the camera rendering now.
bool CurrentCameraView(Matrix4x4f& worldToCamera)
{
    Camera* camera = gRenderManager != nullptr ? gRenderManager->GetCurrentCameraPtr() : nullptr;
    if (camera == nullptr)
        return false;
    worldToCamera = camera->GetWorldToCameraMatrix();
    return true;
}

/// Makes the render manager and hands mesh drawing the current camera's view.
void CreateRenderManager()
{
    gRenderManager = ORVEL_NEW(RenderManager, kMemRenderer)();
    DrawUtil::SetCurrentCameraViewFunc(&CurrentCameraView);
}

// Erases each entry equal to the ID and does nothing when there is none, so callers need not check
// membership first.
void RemoveAll(RenderManager::CameraList& list, int instanceID)
{
    list.remove(instanceID);
}

/// Calls function on each off-screen camera, then on each on-screen camera, skipping unresolved entries.
template<class Function>
void ForEachCamera(const RenderManager& manager, Function function)
{
    // Walks the manager's own lists, not copies: function must not add or remove cameras, since
    // erasing the entry being visited would invalidate the iterator.
    for (int id : manager.GetOffscreenCameras())
        if (Camera* camera = ResolveCamera(id))
            function(*camera);
    for (int id : manager.GetOnscreenCameras())
        if (Camera* camera = ResolveCamera(id))
            function(*camera);
}
}

int Renderable::AddAsRenderNode(RenderNodeQueue& queue, int callerValue)
{
    const uint32_t index = queue.AddNode();
    RenderNodeQueue::Node& node = queue.GetNode(index);
    // Clears the fields that are not set below, so readers of the node see zero in them.
    memset(static_cast<void*>(&node), 0, sizeof(node));
    node.callerValue1 = callerValue;
    node.nodeKind = 1;
    // The field's type is only borrowed: the pointer is stored unconverted and must be cast back
    // to Renderable, never used as a BaseRenderer.
    node.renderer = reinterpret_cast<BaseRenderer*>(this);
    return (int)index;
}

void RenderManager::InitializeClass()
{
    // GetRenderManager may already have made the instance, which is then kept along with any
    // cameras registered in it.
    if (gRenderManager == nullptr)
        CreateRenderManager();
    InitializeHaloManager();
    AddHaloCameraRenderable(*gRenderManager);
    InstallProjectorRenderableHooks();
    GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks.Register(&RenderManager::RemoveAllIntermediateRenderers);
}

void RenderManager::CleanupClass()
{
    GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks.Unregister(&RenderManager::RemoveAllIntermediateRenderers);
    UninstallProjectorRenderableHooks();
    // The halo renderable is taken out while both the render manager and the halo manager still
    // exist.
    if (gRenderManager != nullptr)
        RemoveHaloCameraRenderable(*gRenderManager);
    CleanupHaloManager();
    DrawUtil::SetCurrentCameraViewFunc(nullptr);
    ORVEL_DELETE(gRenderManager, kMemRenderer);
    gRenderManager = nullptr;
}

RenderManager& GetRenderManager()
{
    if (gRenderManager == nullptr)
        CreateRenderManager();
    return *gRenderManager;
}

RenderManager* GetRenderManagerPtr()
{
    return gRenderManager;
}

// Also serves to move a camera that is already listed: it is taken out of both lists first, then
// inserted according to its present target and depth.
void RenderManager::AddCamera(Camera* camera)
{
    const int id = camera != nullptr ? camera->GetInstanceID() : 0;
    if (m_IsRenderingCameras)
    {
        // Dropping older requests for the same ID makes the last one win, so a camera has at most
        // one pending entry across the two lists.
        RemoveAll(m_CamerasToRemove, id);
        RemoveAll(m_CamerasToAdd, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    RemoveAll(m_OnscreenCameras, id);
    RemoveAll(m_OffscreenCameras, id);
    if (camera == nullptr)
        return;

    CameraList& target =
        camera->GetTargetTextureID() != 0 && ResolveID(camera->GetTargetTextureID()) != nullptr ? m_OffscreenCameras
                                                                                               : m_OnscreenCameras;
    // With listed depths 0, 1, 1, 3, a new camera of depth 1 stops at the 3 and lands behind both
    // equal ones, so equal depths keep their order of arrival. Entries that do not resolve are
    // stepped over, and when no camera is deeper the insert appends.
    const float depth = camera->GetDepth();
    CameraList::iterator position = target.begin();
    for (; position != target.end(); ++position)
    {
        Camera* other = ResolveCamera(*position);
        if (other != nullptr && other->GetDepth() > depth)
            break;
    }
    target.insert(position, id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int id = camera != nullptr ? camera->GetInstanceID() : 0;
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    if (m_IsRenderingCameras)
    {
        // The camera stays in its list until the loop ends, because erasing it now could
        // invalidate the iterator of the loop that is rendering.
        m_CamerasToRemove.push_back(id);
    }
    else
    {
        RemoveAll(m_OnscreenCameras, id);
        RemoveAll(m_OffscreenCameras, id);
    }
    // Compares resolved pointers, so the current ID is also replaced when camera is null and that
    // ID no longer resolves. An empty on-screen list leaves 0, meaning no current camera.
    if (GetCurrentCameraPtr() == camera)
        m_CurrentCamera = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras.front();
}

// Must run with m_IsRenderingCameras false. Otherwise RemoveCamera and AddCamera would merely
// record each request again, and the clear after each walk would discard it.
void RenderManager::AddRemoveCamerasDelayed()
{
    // The calls edit the pending lists: each list is detached before its walk.
    CameraList removals;
    removals.swap(m_CamerasToRemove);
    for (int id : removals)
        RemoveCamera(ResolveCamera(id));
    m_CamerasToRemove.clear();

    CameraList additions;
    additions.swap(m_CamerasToAdd);
    for (int id : additions)
        AddCamera(ResolveCamera(id));
    m_CamerasToAdd.clear();
}

void RenderManager::RenderOffscreenCameras()
{
    m_IsRenderingCameras = true;
    for (int id : m_OffscreenCameras)
    {
        Camera* camera = ResolveCamera(id);
        // An entry that does not resolve sets 0, so the previous camera does not remain current
        // during this iteration.
        m_CurrentCamera = camera != nullptr ? id : 0;
        CullResults results;
        if (camera != nullptr && camera->GetEnabled())
        {
            camera->Cull(results);
            // Enabled is tested again because the camera may have been disabled during Cull; its
            // results are then left undrawn.
            if (camera->GetEnabled())
                camera->Render(results, *g_SharedPassContext, kRenderFlagSetRenderTarget);
        }
        // Runs on every path, including a disabled or unresolved camera, before results goes out
        // of scope at the end of the iteration.
        SyncFenceCullResults(results);
    }
    // Still under the flag, so camera changes requested during the probe update are deferred too.
    if (ReflectionProbes* probes = GetReflectionProbes())
        probes->Update();
    // Cleared before the pending requests are applied, as AddRemoveCamerasDelayed depends on it.
    m_IsRenderingCameras = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::RenderCameras(int display)
{
    m_IsRenderingCameras = true;
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    for (int id : m_OnscreenCameras)
    {
        Camera* camera = ResolveCamera(id);
        // Skipped cameras leave before BeginCameraRender, which keeps the begin and end calls
        // paired, and they do not become the current camera.
        if (camera == nullptr || camera->GetTargetDisplay() != display || !OrvelDisplayManager_DisplayActive(display))
            continue;
        scene.BeginCameraRender();
        m_CurrentCamera = id;
        if (camera->GetEnabled() && camera->GetStereoEnabled())
        {
            // The stereo path is handed no CullResults, so the results and their sync exist only
            // in the other branch.
            camera->RenderStereo(kRenderFlagSetRenderTarget);
        }
        else
        {
            CullResults results;
            if (camera->GetEnabled())
            {
                camera->Cull(results);
                if (camera->GetEnabled())
                    camera->Render(results, *g_SharedPassContext, kRenderFlagSetRenderTarget);
            }
            SyncFenceCullResults(results);
        }
        scene.EndCameraRender();
    }
    m_IsRenderingCameras = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::BatchModeUpdate()
{
    // Only a cull reads the scene's boxes, and it recalculates the dirty ones
    // first: refreshing every moved renderer here would redo, each frame, work
    // whose result nothing reads before the next refresh.
    Orvel::GetRendererScene().RecalculateDirtyBoundsIfOutgrown();
    ForEachCamera(*this, [](Camera& camera) { camera.ClearIntermediateRenderers(0); });
}

// Disabled cameras do not count, and neither do off-screen ones, whatever their target display.
bool RenderManager::IsDisplayReferencedByCameras(int display) const
{
    for (int id : m_OnscreenCameras)
    {
        Camera* camera = ResolveCamera(id);
        if (camera != nullptr && camera->GetTargetDisplay() == display && camera->GetEnabled())
            return true;
    }
    return false;
}

void RenderManager::AddCameraRenderable(Renderable* renderable, int queue)
{
    // A multimap inserts after the entries of an equal key.
    m_CameraRenderables.insert(std::make_pair(queue, renderable));
}

void RenderManager::RemoveCameraRenderable(Renderable* renderable)
{
    // The map is keyed by queue, so finding a renderable takes a full walk. Continuing from the
    // iterator that erase returns keeps the walk valid after an entry is removed.
    for (Renderables::iterator it = m_CameraRenderables.begin(); it != m_CameraRenderables.end();)
    {
        if (it->second == renderable)
            it = m_CameraRenderables.erase(it);
        else
            ++it;
    }
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    // The hook is optional; with none installed the call does nothing.
    if (RenderObjectScriptsHook hook = GetRenderObjectScriptsHook())
        hook();
}

void RenderManager::OnWindowSizeHasChanged()
{
    for (int id : m_OnscreenCameras)
        if (Camera* camera = ResolveCamera(id))
            camera->WindowSizeHasChanged();
}

void RenderManager::OnRenderSurfaceDestroyed(RenderSurfaceBase* surface, RenderTexture* texture)
{
    // A copy: a camera that falls back to the back buffer moves to the on-screen list.
    const CameraList cameras = m_OffscreenCameras;
    for (int id : cameras)
        if (Camera* camera = ResolveCamera(id))
            camera->OnRenderSurfaceDestroyed(surface, texture);
}

void RenderManager::UpdateAllRenderers()
{
    // The particle jobs are synced before the renderers are updated; the step is skipped when
    // there is no particle interface.
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncJobs();
    Renderer::UpdateAllRenderersInternal(true);
}

// Registered as a static device-reset callback, so it must also work without an instance: the
// scene is cleared regardless, the cameras only when a manager exists.
void RenderManager::RemoveAllIntermediateRenderers()
{
    Orvel::GetRendererScene().ClearIntermediateRenderers();
    if (gRenderManager != nullptr)
        ForEachCamera(*gRenderManager, [](Camera& camera) { camera.ClearIntermediateRenderers(0); });
}

// Resolves the stored ID on each call, so a camera destroyed since then gives null instead of a
// dangling pointer. Callers that need it repeatedly should keep the result only while the camera
// is sure to live.
Camera* RenderManager::GetCurrentCameraPtr() const
{
    return ResolveCamera(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

// Returns a snapshot without null entries; later changes to the camera lists do not affect it.
std::vector<Camera*> RenderManager::GetCameras() const
{
    std::vector<Camera*> cameras;
    ForEachCamera(*this, [&cameras](Camera& camera) { cameras.push_back(&camera); });
    return cameras;
}
