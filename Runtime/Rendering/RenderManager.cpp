#include "Runtime/Rendering/RenderManager.h"

#include <algorithm>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderStandIns.h"

void RenderManager::AddCamera(Camera* camera)
{
    RemoveCamera(camera);
    const bool offscreen = camera->GetTargetTexture() != nullptr || camera->GetTargetBufferOwner(0) != nullptr;
    std::vector<Camera*>& list = offscreen ? m_OffscreenCameras : m_Cameras;
    std::vector<Camera*>::iterator position = list.begin();
    while (position != list.end() && (*position)->GetDepth() <= camera->GetDepth())
        ++position;
    list.insert(position, camera);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    m_Cameras.erase(std::remove(m_Cameras.begin(), m_Cameras.end(), camera), m_Cameras.end());
    m_OffscreenCameras.erase(std::remove(m_OffscreenCameras.begin(), m_OffscreenCameras.end(), camera),
                             m_OffscreenCameras.end());
}

void RenderManager::UpdateAllRenderers()
{
    GetRenderStandInCalls().push_back("UpdateAllRenderers");
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    GetRenderStandInCalls().push_back("InvokeOnRenderObjectCallbacks");
}

void RenderManager::RemoveAllIntermediateRenderers()
{
    Orvel::GetRendererScene().ClearIntermediateRenderers();
    for (std::vector<Camera*>* list : { &m_Cameras, &m_OffscreenCameras })
        for (Camera* camera : *list)
            camera->ClearIntermediateRenderers(0);
}

void RenderManager::OnRenderSurfaceDestroyed(RenderSurfaceBase* surface, RenderTexture* texture)
{
    // A copy: a camera that falls back to the back buffer moves between the lists.
    std::vector<Camera*> cameras = m_Cameras;
    cameras.insert(cameras.end(), m_OffscreenCameras.begin(), m_OffscreenCameras.end());
    for (Camera* camera : cameras)
        camera->OnRenderSurfaceDestroyed(surface, texture);
}

Camera* RenderManager::GetCurrentCameraPtr() const
{
    if (m_CurrentCameraID == 0)
        return nullptr;
    return static_cast<Camera*>(Object::IDToPointer(m_CurrentCameraID));
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCameraID = camera != nullptr ? camera->GetInstanceID() : 0;
}

void RenderManager::WindowSizeHasChanged()
{
    for (std::vector<Camera*>* list : { &m_Cameras, &m_OffscreenCameras })
        for (Camera* camera : *list)
            camera->WindowSizeHasChanged();
}

RenderManager& GetRenderManager()
{
    static RenderManager manager;
    return manager;
}
