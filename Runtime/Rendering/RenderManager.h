#pragma once

// The render manager's camera list, in its least form until the render
// manager itself lands: the enabled cameras ordered by depth, and the camera
// being rendered.

#include <vector>

class Camera;
class RenderTexture;
struct RenderSurfaceBase;

class RenderManager
{
public:
    /// Inserts the camera after every camera of lower or equal depth (once), into
    /// the off-screen list when it renders into a texture, else the on-screen list.
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    /// The added on-screen cameras in depth order.
    const std::vector<Camera*>& GetCameras() const { return m_Cameras; }
    /// The added cameras that render into textures, in depth order.
    const std::vector<Camera*>& GetOffscreenCameras() const { return m_OffscreenCameras; }
    /// Brings moved renderers up to date (records "UpdateAllRenderers" until renderers are tracked).
    void UpdateAllRenderers();
    /// Sends OnRenderObject (records "InvokeOnRenderObjectCallbacks" until the callbacks are kept).
    void InvokeOnRenderObjectCallbacks();
    /// Clears the renderer scene's intermediate renderers and those of every camera.
    void RemoveAllIntermediateRenderers();

    /// The camera being rendered, null for none (kept as an instance ID).
    Camera* GetCurrentCameraPtr() const;
    int GetCurrentCameraID() const { return m_CurrentCameraID; }
    void SetCurrentCamera(Camera* camera);
    /// A destroyed render surface of a render texture: every added camera hears of it.
    void OnRenderSurfaceDestroyed(RenderSurfaceBase* surface, RenderTexture* texture);
    /// The screen's size changed: every camera updates what depends on it.
    void WindowSizeHasChanged();

private:
    std::vector<Camera*> m_Cameras;
    std::vector<Camera*> m_OffscreenCameras;
    int m_CurrentCameraID = 0;
};

RenderManager& GetRenderManager();
