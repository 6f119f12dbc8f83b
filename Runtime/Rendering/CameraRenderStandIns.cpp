// The camera render sequence in its least form, until it lands: a render makes
// the camera current, fires the before-render callbacks and is recorded.

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderStandIns.h"

std::vector<CameraRenderRecord>& GetCameraRenderRecords()
{
    static std::vector<CameraRenderRecord> records;
    return records;
}

void Camera::Render(CullResults&, ShaderPassContext&, int renderFlags)
{
    GetRenderManager().SetCurrentCamera(this);
    GlobalCallbacks::Get().beforeCameraRender.Invoke(this);
    GetCameraRenderRecords().push_back(CameraRenderRecord{ GetInstanceID(), renderFlags, false });
}

void Camera::RenderStereo(int renderFlags)
{
    GetCameraRenderRecords().push_back(CameraRenderRecord{ GetInstanceID(), renderFlags, true });
}

void Camera::ClearNoSkybox(bool)
{
}

void Camera::RenderSkybox()
{
}

void Camera::OnRenderSurfaceDestroyed(RenderSurfaceBase*, RenderTexture*)
{
}
