#pragma once

// A camera test that renders on the GL core device over Mesa's software
// rasteriser: the device, its back buffer of a given size, the objects a
// rendering test makes (shaders, materials, a target texture) and their
// release, mesh objects, a frame and a pixel read back from the target.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

class LlvmpipeRenderTest : public CameraTest
{
protected:
    /// Starts the device with a back buffer of at least size x size; the test
    /// is skipped without a surfaceless EGL display or such a back buffer. A
    /// caller's SetUp goes on only when !IsSkipped() && !HasFatalFailure().
    void StartDevice(int size)
    {
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        CameraTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        // Vertex formats that earlier tests made on their recording devices
        // hold those devices' declarations: this device makes its own.
        GetMeshVertexFormatManager().ReleaseAll();
        ASSERT_TRUE(StartLlvmpipeDevice(m_Device));
        RenderTextureMap::Initialize();
        if (!LlvmpipeBackBufferAtLeast(*m_Device, size))
            GTEST_SKIP() << "the back buffer is smaller than " << size << "x" << size;
        GetHeadlessScreenManagerPtr()->SetSize(size, size);
    }
    void TearDown() override
    {
        if (m_Device == nullptr)
            return;
        // What a frame emitted into the process-wide renderer scene (canvas
        // batches, for one) goes as at a frame's end, before what it draws is
        // destroyed: left there, it is drawn or counted by the next test.
        Orvel::GetRendererScene().ClearIntermediateRenderers();
        // The mesh objects leave the renderer scene (and the renderers' update
        // list) themselves, before the scene is emptied.
        for (int instanceID : m_MeshObjects)
            DestroyObjectHighLevel(Object::IDToPointer(instanceID), true);
        m_MeshObjects.clear();
        for (Orvel::Material* material : m_Materials)
            DestroySingleObject(material);
        m_Shaders.clear();
        Orvel::GetRendererScene().ResetForTests();
        GetRenderBufferManager().Cleanup();
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        if (m_Target != nullptr)
        {
            LockObjectCreation();
            delete_object_internal(m_Target);
            UnlockObjectCreation();
        }
        GetMeshVertexFormatManager().ReleaseAll();
        CameraTest::TearDown();
        SetRealGfxDevice(nullptr);
        m_Device.reset();
        gGraphicsCaps = GraphicsCaps();
    }

    /// A shader the test owns, parsed from text with the given program blob.
    Shader* MakeShaderFromBlob(const std::string& text, const std::vector<uint8_t>& blob)
    {
        m_Shaders.emplace_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
        shader->SetScript(OrvelStr(text.c_str()));
        return shader;
    }
    /// A material the test owns on shader, with _Color set.
    Orvel::Material* MakeColorMaterial(Shader* shader, const ColorRGBAf& color)
    {
        Orvel::Material* material = Orvel::Material::CreateMaterial(shader, 0);
        material->SetColor(Lumora::FastPropertyName("_Color").index, color);
        m_Materials.push_back(material);
        return material;
    }

    /// A game object at position with a filter showing mesh and a mesh renderer drawing material.
    MeshRenderer& AddMeshObject(Mesh* mesh, Orvel::Material* material, const Vector3f& position)
    {
        Orvel::GameObject& go = CreateGameObject("Object", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_MeshObjects.push_back(go.GetInstanceID());
        go.GetComponentTransform().SetPosition(position);
        static_cast<MeshFilter*>(go.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID))
            ->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer& renderer =
            *static_cast<MeshRenderer*>(go.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvel::Material>(material), 0);
        return renderer;
    }

    /// camera renders into a new size x size render texture with depth, cleared to black.
    void RenderIntoNewTarget(Camera& camera, int size)
    {
        m_Target = static_cast<RenderTexture*>(Object::Produce(84, 0, kMemBaseObject, kCreateObjectDefault));
        m_Target->SetWidth(size);
        m_Target->SetHeight(size);
        m_Target->SetDepthFormat(kDepthFormat24);
        m_Target->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        EXPECT_TRUE(m_Target->Create());
        camera.SetTargetTexture(m_Target);
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetFov(60.0f);
    }

    void RenderFrame()
    {
        RenderManager::UpdateAllRenderers();
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
    }

    /// The RGBA bytes of a pixel of the target.
    std::vector<int> TargetPixel(int x, int y)
    {
        RenderTexture::SetActive(m_Target, 0, (CubemapFace)-1, 0);
        uint8_t pixel[4] = {};
        ImageReference image(1, 1, 4, (TextureFormat)4, pixel);
        EXPECT_TRUE(m_Device->ReadbackImage(image, x, y, 1, 1, 0, 0));
        return std::vector<int>(pixel, pixel + 4);
    }

    ScopedJobQueue m_Jobs{ 2 };
    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
    RenderTexture* m_Target = nullptr;
    /// The game objects AddMeshObject made, destroyed after the test.
    std::vector<int> m_MeshObjects;
};
