/*
 * Sets up global engine state, a device and a scene in one constructor, and undoes the
 * device-bound part in the destructor. The constructor can stop early, so callers test ready
 * before using the render methods, which need the camera and targets made near its end.
 * DeviceFrame and TwoMonoRenders draw through the same camera and leave no VR device or target
 * texture set, so neither affects the other. Finish follows either of them, since the draw calls
 * alone do not show that the pixels exist.
 */
#pragma once

// The scene of the VR benchmarks on the GL core device over Mesa's software
// rasteriser: a stereo camera over 500 small boxes, one frame of it through a
// VR device, and the same camera culled and rendered twice in mono into two
// textures of a given size.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/VR/VRDevice.h"

// The boxes form a grid of 25 columns, so 500 of them fill exactly 20 rows.
inline constexpr int kVRBenchRenderers = 500;
// Side of the square back buffer and screen, and the default size of the mono targets.
inline constexpr int kVRBenchWindowSize = 128;

/// The GL device, a camera looking at 500 small boxes and two mono targets of the given size.
class VRBenchScene
{
public:
    explicit VRBenchScene(int monoWidth = kVRBenchWindowSize, int monoHeight = kVRBenchWindowSize)
    {
        // Stopping here leaves m_Device null, which makes the destructor return at once, and ready
        // false.
        if (!CGLIsDisplayAvailable())
            return;
        EnsureObjectModelForBenchmarks();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        // Managers that already exist are kept: these are process-wide, and the destructor leaves
        // them in place for the next scene.
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        // The class lookup guards Produce: with the class unregistered, the scene goes on without
        // this manager.
        if (GetQualitySettingsPtr() == nullptr && Object::ClassIDToRTTI(QualitySettings::GetClassIDStatic()) != nullptr)
        {
            QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(
                QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            quality->Reset();
            SetQualitySettingsPtr(quality);
        }
        if (GetPlayerSettingsPtr() == nullptr && Object::ClassIDToRTTI(PlayerSettings::GetClassIDStatic()) != nullptr)
        {
            PlayerSettings* player = static_cast<PlayerSettings*>(Object::Produce(
                PlayerSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            player->Reset();
            player->usePlayerLog = false;
            SetPlayerSettingsPtr(player);
        }
        // A device that started but has too small a back buffer also ends here. The destructor
        // then runs its full clean-up, which is why it tests the material and the box for null.
        if (!StartLlvmpipeDevice(m_Device) || !LlvmpipeBackBufferAtLeast(*m_Device, kVRBenchWindowSize))
            return;
        RenderTextureMap::Initialize();
        GetHeadlessScreenManagerPtr()->SetSize(kVRBenchWindowSize, kVRBenchWindowSize);
        CleanupImageFilterGlobals(nullptr);
        const std::vector<uint8_t> blit = ShaderTests::MakeShaderBlob(DeferredShaders::BlitCopyPrograms());
        // Made once the object model exists.
        m_BlitShader.reset(new ShaderTests::ShaderObject());
        m_UnlitShader.reset(new ShaderTests::ShaderObject());
        m_BlitShader->get()->GetSubProgramBlob().assign(blit.data(), blit.data() + blit.size());
        m_BlitShader->get()->SetScript(OrvelStr(DeferredShaders::BlitCopyText().c_str()));
        // The blit shader is registered with the script mapper because nothing here hands it to
        // its user; the unlit shader needs no such entry, as the material takes it by pointer.
        GetScriptMapper().AddShader(*m_BlitShader->get());
        const std::vector<uint8_t> unlit = FixtureShaders::GLSLBlob(FixtureShaders::kUnlitGLSL);
        m_UnlitShader->get()->GetSubProgramBlob().assign(unlit.data(), unlit.data() + unlit.size());
        m_UnlitShader->get()->SetScript(OrvelStr(FixtureShaders::UnlitShaderText("Bench/Unlit").c_str()));
        m_Material = Orvel::Material::CreateMaterial(m_UnlitShader->get(), 0);
        m_Material->SetColor(Lumora::FastPropertyName("_Color").index, ColorRGBAf(1, 1, 1, 1));
        // One mesh and one material serve all the renderers, so both must outlive every box.
        m_Box = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        FixtureShaders::FillCube(*m_Box);
        for (int i = 0; i < kVRBenchRenderers; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Box", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            m_Objects.push_back(&go);
            // Box 0 gives x = -12 and y = -10, so it stands at (-6, -5, 12). Box 499 gives 499 %
            // 25 = 24 and 499 / 25 = 19, so x = 12 and y = 9, and it stands at (6, 4.5, 12).
            const float x = (float)(i % 25) - 12.0f;
            const float y = (float)(i / 25) - 10.0f;
            go.GetComponentTransform().SetPosition(Vector3f(x * 0.5f, y * 0.5f, 12.0f));
            go.GetComponentTransform().SetLocalScale(Vector3f(0.3f, 0.3f, 0.3f));
            static_cast<MeshFilter*>(go.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID))
                ->SetSharedMesh(PPtr<Mesh>(m_Box));
            MeshRenderer& renderer =
                *static_cast<MeshRenderer*>(go.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID));
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(PPtr<Orvel::Material>(m_Material), 0);
        }
        Orvel::GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Objects.push_back(&cameraObject);
        m_Camera = static_cast<Camera*>(cameraObject.QueryComponentImplementation(ClassTraits_Camera::kClassID));
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        // At depth 12, a 60 degree field of view reaches 12 * tan(30) = 6.9 units above and below
        // the axis, so the rows from -5 to 4.5 fit in it. Moving the grid or narrowing the angle
        // would change how many boxes are culled.
        m_Camera->SetFov(60.0f);
        m_Camera->SetStereoSeparation(0.064f);
        m_Camera->SetTargetEye(3);
        // The loop variable is a reference to the pointer, so the assignment fills m_MonoTargets
        // itself; a plain pointer would leave the array null.
        for (RenderTexture*& texture : m_MonoTargets)
        {
            texture = GetRenderBufferManager().GetTempBuffer(monoWidth, monoHeight, (DepthBufferFormat)2,
                                                             (RenderTextureFormat)0, 0, (RenderTextureReadWrite)0, 1);
        }
        // Comes after the last transform, mesh and material change, so that the first cull works
        // on the finished scene.
        RenderManager::UpdateAllRenderers();
        ready = true;
    }
    ~VRBenchScene()
    {
        if (m_Device == nullptr)
            return;
        SetIVRDevice(nullptr);
        // Objects go before the material and the mesh, so no renderer is left pointing at a
        // destroyed one.
        for (Orvel::GameObject* go : m_Objects)
            DestroyObjectHighLevel(go, true);
        if (m_Material != nullptr)
            DestroySingleObject(m_Material);
        if (m_Box != nullptr)
            DestroySingleObject(m_Box);
        // Buffers are released while the device is still installed, since freeing them may need
        // it.
        GetRenderBufferManager().Cleanup();
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        CleanupImageFilterGlobals(nullptr);
        GetMeshVertexFormatManager().ReleaseAll();
        // Both global pointers are cleared before the device is freed, otherwise they would
        // dangle.
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        m_Device.reset();
    }

    /// One frame of the device as the player loop runs it: begin, update, the
    /// camera's stereo render, end (the split device composes there).
    void DeviceFrame(VRDevice& device)
    {
        // The device is current only during this call; a caller that needs it current for other
        // calls must set it again.
        SetIVRDevice(&device);
        device.BeginFrame();
        device.Update();
        m_Camera->RenderStereo(0);
        device.EndFrame();
        SetIVRDevice(nullptr);
    }

    /// The same camera culled and rendered twice in mono, into a texture each time.
    void TwoMonoRenders()
    {
        for (RenderTexture* texture : m_MonoTargets)
        {
            m_Camera->SetTargetTexture(texture);
            // Fresh results for each texture make this two full culls, which is the cost the
            // stereo frame is compared with.
            CullResults results;
            m_Camera->Cull(results);
            m_Camera->Render(results, *g_SharedPassContext, 0);
        }
        // Without this, a later DeviceFrame would start with the second mono texture still set on
        // the camera.
        m_Camera->SetTargetTexture(nullptr);
    }

    /// Waits for the rasteriser: every frame's pixels are drawn inside its iteration.
    void Finish()
    {
        // A readback into client memory cannot return before the earlier drawing to that target is
        // done. One pixel of 4 bytes is enough to force the wait and adds almost no copying.
        uint8_t pixel[4] = {};
        ImageReference image(1, 1, 4, (TextureFormat)4, pixel);
        m_Device->ReadbackImage(image, 0, 0, 1, 1, 0, 0);
    }

    bool ready = false;

private:
    // Declared first, so the job queue exists before the constructor body runs and is destroyed
    // after all the other members.
    ScopedJobQueue m_Jobs{2};
    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::unique_ptr<ShaderTests::ShaderObject> m_BlitShader;
    std::unique_ptr<ShaderTests::ShaderObject> m_UnlitShader;
    // Plain pointers here are not freed with the scene; the destructor destroys these objects
    // explicitly.
    Orvel::Material* m_Material = nullptr;
    Mesh* m_Box = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<Orvel::GameObject*> m_Objects;
    // Borrowed from the render buffer manager, whose Cleanup call in the destructor deals with
    // them.
    RenderTexture* m_MonoTargets[2] = {nullptr, nullptr};
};

/// The reference of the VR pairs: the camera culled and rendered twice in mono
/// into two textures of width x height, every iteration's pixels drawn in it.
inline void BenchmarkTwoMonoRenders(benchmark::State& state, int width, int height)
{
    VRBenchScene scene(width, height);
    if (!scene.ready)
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    // One untimed round first, so that work done only on first use stays out of the measured
    // iterations.
    scene.TwoMonoRenders();
    scene.Finish();
    for (auto _ : state)
    {
        scene.TwoMonoRenders();
        scene.Finish();
    }
}
