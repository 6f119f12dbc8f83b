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
    /// Inserts the camera after every camera of lower or equal depth (once).
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    /// The added cameras in depth order.
    const std::vector<Camera*>& GetCameras() const { return m_Cameras; }

    /// The camera being rendered, null for none (kept as an instance ID).
    Camera* GetCurrentCameraPtr() const;
    int GetCurrentCameraID() const { return m_CurrentCameraID; }
    void SetCurrentCamera(Camera* camera);
    /// A destroyed render surface of a render texture: cameras that target it go back
    /// to the back buffer (nothing yet: the render manager's own issue brings it).
    void OnRenderSurfaceDestroyed(RenderSurfaceBase*, RenderTexture*) {}
    /// The screen's size changed: every camera updates what depends on it.
    void WindowSizeHasChanged();

private:
    std::vector<Camera*> m_Cameras;
    int m_CurrentCameraID = 0;
};

RenderManager& GetRenderManager();
