#pragma once

// The fixtures of the camera render tests: a camera's clearing with its
// skybox, and its render sequence (filters, GUI layer, callbacks) recorded.

#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/CameraRender.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingScriptHooks.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Rendering/Tests/RenderTraceTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
class CameraClearTest : public CameraRenderTest
{
protected:
    /// A skybox component with a material on camera's game object.
    Orvel::Material* GiveSkybox(Camera& camera)
    {
        Skybox* skybox = static_cast<Skybox*>(
            AddComponentUnchecked(camera.GetGameObject(), Skybox::GetClassIDStatic(), nullptr, nullptr));
        Orvel::Material* material = NewObject<Orvel::Material>(Orvel::Material::GetClassIDStatic());
        skybox->SetMaterial(material);
        return material;
    }
};
}

namespace
{
class CameraSequenceTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        GetHeadlessScreenManagerPtr()->SetSize(64, 64);
    }
    /// Renders camera from complete (empty) cull results.
    void RenderOnce(Camera& camera, int flags)
    {
        CullResults results;
        MarkComplete(results);
        camera.Render(results, context, flags);
    }
};

Camera* g_ReenteredCamera = nullptr;
ShaderPassContext* g_ReentryContext = nullptr;

inline void RenderAgain(Object*, void*, void*)
{
    CullResults results;
    results.isComplete = true;
    g_ReenteredCamera->Render(results, *g_ReentryContext, 2);
    HeardMessages().push_back("filter");
}
}

namespace
{
inline void CanvasHook()
{
    HeardMessages().push_back("canvas hook");
}
inline void BeforeStandalone(Camera*)
{
    HeardMessages().push_back("before stand-alone");
}
inline void BeforeCamera(Camera*)
{
    HeardMessages().push_back("before camera");
}
}

namespace
{
/// Records the GUI layers the camera asks to draw, while it is installed in place of the GUI area's.
struct RecordingGUILayerHook
{
    RecordingGUILayerHook() : installed(GetRenderGUILayerHook()) { SetRenderGUILayerHook(&Record); }
    ~RecordingGUILayerHook() { SetRenderGUILayerHook(installed); }
    static void Record(Behaviour& layer)
    {
        Drawn().push_back(&layer);
        GetRenderStandInCalls().push_back("RenderGUILayer");
    }
    static std::vector<Behaviour*>& Drawn()
    {
        static std::vector<Behaviour*> drawn;
        return drawn;
    }
    RenderGUILayerHook installed;
};
}
