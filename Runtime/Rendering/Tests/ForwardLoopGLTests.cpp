#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingCommandBuffer.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Lumora/ParseShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

// Forward-rendered frames on the GL core device over Mesa's software
// rasteriser: a camera renders a mesh through culling, the render loop and the
// forward loop, and the back buffer is read back.

namespace
{
using namespace FixtureShaders;

class ForwardLoopLlvmpipeTest : public CameraTest
{
protected:
    void SetUp() override
    {
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        CameraTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        ASSERT_TRUE(StartLlvmpipeDevice(m_Device));
        RenderTextureMap::Initialize();
        if (!LlvmpipeBackBufferAtLeast(*m_Device, 64))
            GTEST_SKIP() << "the back buffer is smaller than 64x64";
        GetHeadlessScreenManagerPtr()->SetSize(64, 64);
    }
    void TearDown() override
    {
        if (m_Device == nullptr)
            return;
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

    Shader* MakeShader(const std::string& text, const char* code)
    {
        m_Shaders.emplace_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        const std::vector<uint8_t> blob = GLSLBlob(code);
        shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
        shader->SetScript(OrvelStr(text.c_str()));
        return shader;
    }
    Orvel::Material* MakeMaterial(Shader* shader, const ColorRGBAf& color)
    {
        Orvel::Material* material = Orvel::Material::CreateMaterial(shader, 0);
        material->SetColor(Lumora::FastPropertyName("_Color").index, color);
        m_Materials.push_back(material);
        return material;
    }

    /// A unit cube made in code.
    Mesh* CubeMesh()
    {
        Mesh* mesh = NewObject<Mesh>(43);
        FillCube(*mesh);
        return mesh;
    }

    /// A game object with a filter showing mesh and a mesh renderer drawing material at position.
    MeshRenderer& AddMeshObject(Mesh* mesh, Orvel::Material* material, const Vector3f& position)
    {
        Orvel::GameObject& go = CreateGameObject("Cube", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        go.GetComponentTransform().SetPosition(position);
        static_cast<MeshFilter*>(go.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID))
            ->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer& renderer =
            *static_cast<MeshRenderer*>(go.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvel::Material>(material), 0);
        return renderer;
    }

    /// A camera rendering into a new 64x64 render texture with depth.
    Camera& BlackCamera()
    {
        Camera& camera = NewCamera();
        m_Target = static_cast<RenderTexture*>(Object::Produce(84, 0, kMemBaseObject, kCreateObjectDefault));
        m_Target->SetWidth(64);
        m_Target->SetHeight(64);
        m_Target->SetDepthFormat(kDepthFormat24);
        m_Target->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        EXPECT_TRUE(m_Target->Create());
        camera.SetTargetTexture(m_Target);
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetFov(60.0f);
        return camera;
    }

    void RenderFrame()
    {
        RenderManager::UpdateAllRenderers();
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
    }

    std::vector<int> Pixel(int x, int y)
    {
        RenderTexture::SetActive(m_Target, 0, (CubemapFace)-1, 0);
        uint8_t pixel[4] = {};
        ImageReference image(1, 1, 4, (TextureFormat)4, pixel);
        EXPECT_TRUE(m_Device->ReadbackImage(image, x, y, 1, 1, 0, 0));
        return std::vector<int>(pixel, pixel + 4);
    }

    static void ExpectNear(const std::vector<int>& expected, const std::vector<int>& actual, int tolerance)
    {
        ASSERT_EQ(4u, actual.size());
        for (size_t i = 0; i < 4; ++i)
            EXPECT_LE(std::abs(expected[i] - actual[i]), tolerance) << "channel " << i << " is " << actual[i];
    }

    /// A directional light on a new game object, shining along +z (the camera's view).
    Light& NewSun()
    {
        Orvel::GameObject& go = NewGameObject("Sun");
        Light* light = static_cast<Light*>(AddComponentUnchecked(go, ClassTraits_Light::kClassID, nullptr, nullptr));
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(1, 1, 1, 1));
        light->SetIntensity(1.0f);
        return *light;
    }

    ScopedJobQueue m_Jobs{ 2 };
    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
    RenderTexture* m_Target = nullptr;
};
}

TEST_F(ForwardLoopLlvmpipeTest, FirstForwardRenderedFrameShowsAnUnlitCube)
{
    LogCapture log;
    Shader* unlit = MakeShader(UnlitShaderText("Test/Unlit"),
                               kUnlitGLSL);
    ASSERT_NE(nullptr, unlit->GetParsedShader()) << Joined(log);
    Orvel::Material* material = MakeMaterial(unlit, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    Mesh* cube = CubeMesh();
    AddMeshObject(cube, material, Vector3f(0, 0, 3));
    BlackCamera();

    RenderFrame();
    for (const auto& corner : { std::make_pair(0, 0), std::make_pair(63, 0), std::make_pair(0, 63),
                                std::make_pair(63, 63) })
        EXPECT_EQ((std::vector<int>{ 0, 0, 0, 255 }), Pixel(corner.first, corner.second));
    ExpectNear({ 64, 128, 191, 255 }, Pixel(32, 32), 2);
}

TEST_F(ForwardLoopLlvmpipeTest, LitCubeInADirectionalLight)
{
    LogCapture log;
    Shader* diffuse = MakeShader(DiffuseShaderText("Test/Diffuse"),
                                 kDiffuseGLSL);
    ASSERT_NE(nullptr, diffuse->GetParsedShader()) << Joined(log);
    const ColorRGBAf albedo(0.8f, 0.6f, 0.4f, 1.0f);
    Orvel::Material* material = MakeMaterial(diffuse, albedo);
    MeshRenderer& renderer = AddMeshObject(CubeMesh(), material, Vector3f(0, 0, 3));
    // Turned 30 degrees about y: the face the centre ray meets has N.L = cos 30.
    const float half = 15.0f * 3.14159265f / 180.0f;
    renderer.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
    Light& sun = NewSun();
    BlackCamera();

    RenderFrame();
    const float nDotL = std::cos(2.0f * half);
    const std::vector<int> expected = { (int)(albedo.r * nDotL * 255.0f + 0.5f), (int)(albedo.g * nDotL * 255.0f + 0.5f),
                                        (int)(albedo.b * nDotL * 255.0f + 0.5f), 255 };
    ExpectNear(expected, Pixel(32, 32), 3);
    EXPECT_EQ((std::vector<int>{ 0, 0, 0, 255 }), Pixel(1, 1));

    sun.SetEnabled(false);
    RenderFrame();
    ExpectNear({ 0, 0, 0, 255 }, Pixel(32, 32), 1);
}

TEST_F(ForwardLoopLlvmpipeTest, NearerOpaqueCubeWinsInEitherOrder)
{
    Shader* unlit = MakeShader(UnlitShaderText("Test/Unlit"),
                               kUnlitGLSL);
    Orvel::Material* nearMaterial = MakeMaterial(unlit, ColorRGBAf(1, 0, 0, 1));
    Orvel::Material* farMaterial = MakeMaterial(unlit, ColorRGBAf(0, 1, 0, 1));
    Mesh* cube = CubeMesh();
    BlackCamera();
    for (bool nearFirst : { true, false })
    {
        std::vector<MeshRenderer*> added;
        if (nearFirst)
            added.push_back(&AddMeshObject(cube, nearMaterial, Vector3f(0, 0, 3)));
        added.push_back(&AddMeshObject(cube, farMaterial, Vector3f(0.2f, 0, 5)));
        if (!nearFirst)
            added.push_back(&AddMeshObject(cube, nearMaterial, Vector3f(0, 0, 3)));
        RenderFrame();
        ExpectNear({ 255, 0, 0, 255 }, Pixel(32, 32), 1);
        for (MeshRenderer* renderer : added)
            DestroyObjectHighLevel(&renderer->GetGameObject(), true);
        RenderManager::UpdateAllRenderers();
    }
}

TEST_F(ForwardLoopLlvmpipeTest, CommandBuffersRunAtTheForwardEvents)
{
    Shader* unlit = MakeShader(UnlitShaderText("Test/Unlit"),
                               kUnlitGLSL);
    Orvel::Material* material = MakeMaterial(unlit, ColorRGBAf(0, 0, 1, 1));
    Mesh* cube = CubeMesh();
    Camera& camera = BlackCamera();

    // Event 10 (before the opaque draws): clear to green, then draw a blue cube 3 ahead.
    RenderingCommandBuffer* before = new (kMemRenderer, 16, __FILE__, __LINE__) RenderingCommandBuffer();
    before->AddClearRenderTarget(1, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.Get(2, 3) = 3.0f;
    before->AddDrawMesh(matrix, cube, material, 0, -1, nullptr);
    camera.GetRenderEventsContext().AddCommandBuffer(10, before);
    // Event 17 (after the transparent draws): a temporary texture, a copy into it and back to the target.
    RenderingCommandBuffer* after = new (kMemRenderer, 16, __FILE__, __LINE__) RenderingCommandBuffer();
    const Lumora::FastPropertyName temp("_CmdTemp");
    after->AddGetTempRT(temp, 64, 64, (RenderTextureFormat)0, (DepthBufferFormat)0, 1, 0, 1);
    after->AddBlitRenderTarget(RenderTextureParam(2, -1, 0), RenderTextureParam(15, temp.index, 0), nullptr, 0);
    after->AddSetRenderTarget(RenderTextureParam(2, -1, 0), 0, (CubemapFace)-1);
    camera.GetRenderEventsContext().AddCommandBuffer(17, after);

    LogCapture log;
    RenderFrame();
    EXPECT_EQ((std::vector<int>{ 0, 255, 0, 255 }), Pixel(1, 1)) << Joined(log);
    EXPECT_EQ((std::vector<int>{ 0, 0, 255, 255 }), Pixel(32, 32)) << Joined(log);
    EXPECT_TRUE(after->GetTempRTs().empty()) << "released after the camera render";

    camera.GetRenderEventsContext().RemoveAllCommandBuffers();
    before->Release();
    after->Release();
}
