// The halo manager drawn as the render manager's camera renderable at queue
// 3000: every camera without a replacement shader draws the halos on its layers.

#include "Runtime/Lighting/HaloManager.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/HaloRenderable.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
class HaloCameraRenderable : public Renderable
{
public:
    void RenderRenderable(const CullResults& cullResults, ShaderPassContext& context) override
    {
        if (HaloManager* halos = GetHaloManager())
            halos->RenderRenderable(cullResults.replacement.replacementShader != nullptr, context);
    }
};

HaloCameraRenderable s_HaloCameraRenderable;
} // namespace

void AddHaloCameraRenderable(RenderManager& manager)
{
    manager.AddCameraRenderable(&s_HaloCameraRenderable, 3000);
}

void RemoveHaloCameraRenderable(RenderManager& manager)
{
    manager.RemoveCameraRenderable(&s_HaloCameraRenderable);
}
