#pragma once

// The render manager: the registry of enabled cameras (off-screen and
// on-screen, each ordered by depth), the per-frame drivers that cull and
// render them, the per-camera renderables and the scripts that receive
// OnRenderObject.

#include <list>
#include <map>
#include <vector>

class Camera;
class RenderTexture;
class RenderNodeQueue;
struct ShaderPassContext;
struct CullResults;
struct RenderSurfaceBase;

/// Something every camera draws at a fixed render queue (halos, projectors).
class Renderable
{
public:
    virtual ~Renderable() {}
    /// Appends an all-zero node of kind 1 whose first caller value is callerValue
    /// and whose renderer field holds this renderable; returns its index.
    virtual int AddAsRenderNode(RenderNodeQueue& queue, int callerValue);
    /// Draws the renderable for one camera.
    virtual void RenderRenderable(const CullResults& cullResults, ShaderPassContext& context) = 0;
};

class RenderManager
{
public:
    typedef std::list<int> CameraList;
    typedef std::multimap<int, Renderable*> Renderables;

    /// Creates the single instance, the halo manager, and hooks
    /// RemoveAllIntermediateRenderers into the device's reset callbacks.
    static void InitializeClass();
    /// Undoes InitializeClass in reverse order.
    static void CleanupClass();

    /// Puts the camera into its list (off-screen when its target texture
    /// resolves) before the first camera of strictly greater depth; while
    /// cameras render, only records the request.
    void AddCamera(Camera* camera);
    /// Takes the camera out (or records the request while cameras render); a
    /// removed current camera gives way to the first on-screen camera.
    void RemoveCamera(Camera* camera);
    /// Applies the requests recorded while cameras rendered.
    void AddRemoveCamerasDelayed();

    /// Culls and renders every off-screen camera, then the due reflection probes.
    void RenderOffscreenCameras();
    /// Culls and renders the on-screen cameras of one active display.
    void RenderCameras(int display);
    /// The per-frame work without graphics: bounds, and the cameras' intermediate renderers.
    void BatchModeUpdate();
    bool IsDisplayReferencedByCameras(int display) const;

    /// Inserts after the entries of the same queue.
    void AddCameraRenderable(Renderable* renderable, int queue);
    /// Erases every entry of the renderable, whatever its queue.
    void RemoveCameraRenderable(Renderable* renderable);
    const Renderables& GetCameraRenderables() const { return m_CameraRenderables; }

    /// Calls OnRenderObject of every registered script once, oldest first.
    void InvokeOnRenderObjectCallbacks();

    void OnWindowSizeHasChanged();
    /// Off-screen cameras drawing into texture hear of its destroyed surface.
    void OnRenderSurfaceDestroyed(RenderSurfaceBase* surface, RenderTexture* texture);

    /// The particle systems' jobs, then every queued renderer (next-frame ones included).
    static void UpdateAllRenderers();
    /// The scene's and every camera's intermediate renderers are dropped.
    static void RemoveAllIntermediateRenderers();

    /// The camera being rendered, null for none (kept as an instance ID).
    Camera* GetCurrentCameraPtr() const;
    int GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera);

    /// Every listed camera that resolves: off-screen ones, then on-screen ones.
    std::vector<Camera*> GetCameras() const;
    const CameraList& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    bool IsRenderingCameras() const { return m_IsRenderingCameras; }

private:
    int m_CurrentCamera = 0;
    CameraList m_OnscreenCameras;
    CameraList m_OffscreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_IsRenderingCameras = false;
    Renderables m_CameraRenderables;
};

/// The instance; made on first use when InitializeClass has not run yet
/// (code that only asks for the current camera works without graphics).
RenderManager& GetRenderManager();
/// The instance or null.
RenderManager* GetRenderManagerPtr();
