#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/UIDefaultShader.h"

// A world-space canvas seen by a camera on the GL core device over Mesa's
// software rasteriser: its batches go to the renderer scene as canvas batch
// renderers and the camera's render loop draws them with "UI/Default".

namespace
{
class CanvasCameraGLTest : public LlvmpipeRenderTest
{
protected:
    static void SetUpTestSuite()
    {
        LlvmpipeRenderTest::SetUpTestSuite();
        UI::Canvas::CleanupClass();
        RebuildMessageTables([]() {
            UI::RectTransform::InitializeClass();
            UI::Canvas::InitializeClass();
            UI::CanvasRenderer::InitializeClass();
            UI::CanvasGroup::InitializeClass();
        });
    }

    void SetUp() override
    {
        StartDevice(64);
        if (IsSkipped() || HasFatalFailure())
            return;
        m_UIShader = MakeShaderFromBlob(UITests::UIDefaultShaderText(), UITests::UIDefaultShaderBlob());
        m_UIMaterial = Orvel::Material::CreateMaterial(m_UIShader, 0);
        m_Materials.push_back(m_UIMaterial);
        ASSERT_EQ(1, m_UIMaterial->GetPassCount());
        m_White = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        ASSERT_TRUE(m_White->InitTexture(4, 4, kTexFormatRGBA32, 0));
        std::memset(m_White->GetRawImageData(), 255, 64);
        m_White->UploadTexture(false);
    }

    /// An active game object with a rect transform and the component of classID, under parent when given.
    Orvel::GameObject& NewUIObject(const char* name, Orvel::GameObject* parent, int classID)
    {
        Orvel::GameObject& go = NewBareGameObject(name);
        EXPECT_NE(nullptr, AddComponentUnchecked(go, ClassTraits_RectTransform::kClassID, nullptr, nullptr));
        go.AwakeFromLoad(kDefaultAwakeFromLoad);
        go.Activate();
        if (parent != nullptr)
        {
            EXPECT_TRUE(go.GetComponentTransform().SetParent(&parent->GetComponentTransform(), Transform::kKeepLocalPose));
        }
        EXPECT_NE(nullptr, AddComponentUnchecked(go, classID, nullptr, nullptr));
        return go;
    }

    /// A white quad from (x0, y0) to (x1, y1) in canvas units.
    Mesh* NewQuad(float x0, float y0, float x1, float y1)
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        const Vector3f positions[] = {Vector3f(x0, y0, 0), Vector3f(x0, y1, 0), Vector3f(x1, y1, 0),
                                      Vector3f(x1, y0, 0)};
        mesh->SetVertices(positions, 4);
        const ColorRGBA32 white(255, 255, 255, 255);
        const ColorRGBA32 colours[] = {white, white, white, white};
        mesh->SetColors(colours, 4);
        const Vector2f uvs[] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
        mesh->SetUv(0, uvs, 4);
        const uint16_t indices[] = {0, 1, 2, 2, 3, 0};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        return mesh;
    }

    UI::CanvasRenderer& NewElement(const char* name, Orvel::GameObject& parent, Mesh* mesh, const ColorRGBAf& colour)
    {
        Orvel::GameObject& go = NewUIObject(name, &parent, ClassTraits_CanvasRenderer::kClassID);
        UI::CanvasRenderer& renderer = *static_cast<UI::CanvasRenderer*>(
            go.QueryComponentExactTypeImplementation(ClassTraits_CanvasRenderer::kClassID));
        renderer.SetMesh(mesh);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(m_UIMaterial, 0);
        renderer.SetTexture(m_White);
        renderer.SetColor(colour);
        return renderer;
    }

    /// The canvas hooks of a frame before the cameras render, then the cameras;
    /// the last frame's intermediate renderers go first, as at a frame's end.
    void CanvasFrame()
    {
        Orvel::GetRendererScene().ClearIntermediateRenderers();
        UI::GetCanvasManager()->WillRenderCanvases();
        UI::GetCanvasManager()->EmitWorldGeometry();
        RenderFrame();
    }

    Shader* m_UIShader = nullptr;
    Orvel::Material* m_UIMaterial = nullptr;
    Texture2D* m_White = nullptr;
};

::testing::AssertionResult Near(const std::vector<int>& expected, const std::vector<int>& actual)
{
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(expected[i] - actual[i]) > 1)
            return ::testing::AssertionFailure() << "expected " << ::testing::PrintToString(expected) << ", got "
                                                 << ::testing::PrintToString(actual);
    return ::testing::AssertionSuccess();
}
}

TEST_F(CanvasCameraGLTest, WorldCanvasInFrontOfTheCameraIsDrawnByItsRenderLoop)
{
    Camera& camera = NewCamera();
    RenderIntoNewTarget(camera, 64);
    Orvel::GameObject& world = NewUIObject("World", nullptr, ClassTraits_Canvas::kClassID);
    UI::Canvas& canvas =
        *static_cast<UI::Canvas*>(world.QueryComponentExactTypeImplementation(ClassTraits_Canvas::kClassID));
    canvas.SetRenderMode(UI::Canvas::kWorldSpace);
    world.GetComponentTransform().SetPosition(Vector3f(0, 0, 5));
    // Two units wide at five units with a 60 degree view: about a fifth of the picture.
    NewElement("Green", world, NewQuad(-1, -1, 1, 1), ColorRGBAf(0, 1, 0, 1));

    CanvasFrame();
    EXPECT_TRUE(Near({0, 255, 0, 255}, TargetPixel(32, 32)));
    EXPECT_TRUE(Near({0, 0, 0, 255}, TargetPixel(4, 4)));
    EXPECT_TRUE(Near({0, 0, 0, 255}, TargetPixel(32, 50)));

    // A canvas behind the camera: nothing.
    world.GetComponentTransform().SetPosition(Vector3f(0, 0, -5));
    CanvasFrame();
    EXPECT_TRUE(Near({0, 0, 0, 255}, TargetPixel(32, 32)));
}

TEST_F(CanvasCameraGLTest, CameraCanvasCoversItsCameraPixelForPixel)
{
    Camera& camera = NewCamera();
    RenderIntoNewTarget(camera, 64);
    Orvel::GameObject& root = NewUIObject("CameraRoot", nullptr, ClassTraits_Canvas::kClassID);
    UI::Canvas& canvas =
        *static_cast<UI::Canvas*>(root.QueryComponentExactTypeImplementation(ClassTraits_Canvas::kClassID));
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    canvas.SetCamera(PPtr<Camera>(&camera));
    canvas.SetPlaneDistance(10);
    // Canvas units are the camera's pixels, from its centre: this quad fills
    // the upper right quarter but for a 4-pixel margin.
    NewElement("Red", root, NewQuad(4, 4, 28, 28), ColorRGBAf(1, 0, 0, 1));

    UI::GetCanvasManager()->UpdateCanvasRectTransform();
    UI::GetCanvasManager()->AlignCanvasRectTransformWithCamera();
    Orvel::GetRendererScene().ClearIntermediateRenderers();
    UI::GetCanvasManager()->WillRenderCanvases();
    UI::GetCanvasManager()->EmitScreenSpaceCamerasGeometry();
    RenderFrame();
    EXPECT_TRUE(Near({255, 0, 0, 255}, TargetPixel(48, 48)));
    EXPECT_TRUE(Near({255, 0, 0, 255}, TargetPixel(37, 59)));
    EXPECT_TRUE(Near({0, 0, 0, 255}, TargetPixel(34, 48))) << "the margin";
    EXPECT_TRUE(Near({0, 0, 0, 255}, TargetPixel(16, 16)));
    EXPECT_TRUE(Near({0, 0, 0, 255}, TargetPixel(48, 16)));
}
