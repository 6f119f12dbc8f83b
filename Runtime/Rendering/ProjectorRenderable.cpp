// A projector drawn as a camera renderable: each camera render hands the
// projector its visible nodes, whether it renders with a replacement shader,
// and the culling mask of the camera being rendered.

#include "Runtime/Rendering/ProjectorRenderable.h"

#include <map>
#include <memory>

#include "Runtime/Lighting/Projector.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
// Adapts a Projector to the Renderable interface. It holds a plain reference, so it must be
// removed before its projector is destroyed.
class ProjectorCameraRenderable : public Renderable
{
public:
    explicit ProjectorCameraRenderable(Projector& projector) : m_Projector(projector) {}

    void RenderRenderable(const CullResults& cullResults, ShaderPassContext& context) override
    {
        ProjectorCameraView view;
        // Borrowed from cullResults, not copied: the view is valid only while that node array
        // stays unchanged.
        view.nodes = cullResults.nodes.data();
        view.nodeCount = cullResults.nodes.size();
        view.replacementShader = cullResults.replacement.replacementShader != nullptr;
        const Camera* camera = GetRenderManager().GetCurrentCameraPtr();
        // With no current camera the mask is 0, which has no layer bit set.
        view.cullingMask = camera != nullptr ? camera->GetCullingMask() : 0u;
        m_Projector.RenderRenderable(view, context);
    }

private:
    Projector& m_Projector;
};

// The map owns one renderable per projector, keyed by address; the render manager is handed raw
// pointers to them.
std::map<Projector*, std::unique_ptr<ProjectorCameraRenderable> >& ProjectorRenderables()
{
    static std::map<Projector*, std::unique_ptr<ProjectorCameraRenderable> > renderables;
    return renderables;
}

void RemoveProjectorCameraRenderable(Projector& projector)
{
    auto& renderables = ProjectorRenderables();
    auto it = renderables.find(&projector);
    if (it == renderables.end())
        return;
    // Must come before the erase, which deletes the renderable whose pointer the manager was
    // given. Without a manager, the entry is still erased.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCameraRenderable(it->second.get());
    renderables.erase(it);
}

void AddProjectorCameraRenderable(Projector& projector, int queue)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    // Indexing creates an empty slot for a new projector. A repeated add finds the slot filled and
    // passes the same renderable on with the new queue.
    std::unique_ptr<ProjectorCameraRenderable>& slot = ProjectorRenderables()[&projector];
    if (slot == nullptr)
        slot.reset(new ProjectorCameraRenderable(projector));
    manager->AddCameraRenderable(slot.get(), queue);
}
} // namespace

void InstallProjectorRenderableHooks()
{
    gProjectorRenderableHooks = {&AddProjectorCameraRenderable, &RemoveProjectorCameraRenderable};
}

void UninstallProjectorRenderableHooks()
{
    RenderManager* manager = GetRenderManagerPtr();
    // Each renderable is taken out of the manager before clear() deletes them all.
    for (auto& entry : ProjectorRenderables())
        if (manager != nullptr)
            manager->RemoveCameraRenderable(entry.second.get());
    ProjectorRenderables().clear();
    gProjectorRenderableHooks = {nullptr, nullptr};
}
