#include "Runtime/Rendering/RenderManager.h"

#include <algorithm>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Rendering/Camera.h"

void RenderManager::AddCamera(Camera* camera)
{
    RemoveCamera(camera);
    std::vector<Camera*>::iterator position = m_Cameras.begin();
    while (position != m_Cameras.end() && (*position)->GetDepth() <= camera->GetDepth())
        ++position;
    m_Cameras.insert(position, camera);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    m_Cameras.erase(std::remove(m_Cameras.begin(), m_Cameras.end(), camera), m_Cameras.end());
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
    for (Camera* camera : m_Cameras)
        camera->WindowSizeHasChanged();
}

RenderManager& GetRenderManager()
{
    static RenderManager manager;
    return manager;
}
