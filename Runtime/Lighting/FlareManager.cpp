#include "Runtime/Lighting/FlareManager.h"

#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Shaders/ScriptMapper.h"

namespace
{
RuntimeStatic<FlareManager> s_FlareManager(kMemRenderer, false, "s_FlareManager");
}

FlareManager::FlareManager() : m_Material(nullptr)
{
    // The flare material is made from the shader once materials can be created from
    // code; without the shader there is none either way.
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (mapper != nullptr)
        (void)mapper->FindShader("Hidden/Internal-Flare");
}

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        if (m_Flares[i].used)
            continue;
        m_Flares[i].used = true;
        for (auto& camera : m_Cameras)
            camera.second[i] = 0.0f;
        return (int)i;
    }
    m_Flares.push_back(FlareEntry());
    for (auto& camera : m_Cameras)
        camera.second.push_back(0.0f);
    return (int)m_Flares.size() - 1;
}

void FlareManager::UpdateFlare(int handle, Object* flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBAf& color, float fadeSpeed, unsigned int layerMask,
                               unsigned int ignoreLayers)
{
    if (handle < 0 || (size_t)handle >= m_Flares.size())
        return;
    FlareEntry& entry = m_Flares[handle];
    entry.flare = flare != nullptr ? flare->GetInstanceID() : 0;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::DeleteFlare(int handle)
{
    if (handle < 0 || (size_t)handle >= m_Flares.size())
        return;
    m_Flares[handle].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    std::vector<float>& visibility = m_Cameras[&camera];
    visibility.assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Cameras.erase(&camera);
}

FlareManager& GetFlareManager()
{
    return *s_FlareManager.Get();
}
