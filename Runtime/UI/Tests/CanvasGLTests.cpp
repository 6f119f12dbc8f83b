#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/UI/Tests/UIDefaultShader.h"
#include "Runtime/UI/Tests/UITestSupport.h"

// Overlay canvases drawn on the GL core device over Mesa's software
// rasteriser with the "UI/Default" fixture shader: the whole path from the
// canvas renderers through the batching jobs, the geometry job writing the
// device's buffers and the overlay drawing, read back as pixels.

using namespace UI;

namespace
{
const int kSize = 64;

class CanvasGLTest : public UITest
{
protected:
    void SetUp() override
    {
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        UITest::SetUp();
        m_UISetUp = true;
        ShaderTests::EnsureShaderSystem();
        ScriptMapper& mapper = ShaderTests::EnsureScriptMapper();
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(kSize, kSize);
        ASSERT_TRUE(StartLlvmpipeDevice(m_Device));
        if (!LlvmpipeBackBufferAtLeast(*m_Device, kSize))
            GTEST_SKIP() << "the back buffer is smaller than " << kSize;

        // The fixture shader, found by name as a game's always-included shader.
        m_Shader.reset(new ShaderTests::ShaderObject());
        Shader* shader = m_Shader->get();
        const std::vector<uint8_t> blob = UITests::UIDefaultShaderBlob();
        shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
        shader->SetScript(OrvelStr(UITests::UIDefaultShaderText().c_str()));
        mapper.AddShader(*shader);
        ASSERT_EQ(shader, mapper.FindShader("UI/Default"));
        m_Material = GetDefaultUIMaterial();
        ASSERT_NE(nullptr, m_Material);
        // Made earlier in this process without the fixture (the whole executable in one run).
        if (m_Material->GetShader() == nullptr)
            m_Material->SetShader(shader);
        ASSERT_EQ(shader, m_Material->GetShader());
        ASSERT_EQ(1, m_Material->GetPassCount());
    }
    void TearDown() override
    {
        if (m_UISetUp)
            UITest::TearDown();
        if (m_Material != nullptr)
            m_Material->SetShader(nullptr);
        m_Shader.reset();
        if (m_Device != nullptr)
        {
            GetMeshVertexFormatManager().ReleaseAll();
            SetRealGfxDevice(nullptr);
            SetGfxDevice(nullptr);
            m_Device.reset();
            gGraphicsCaps = GraphicsCaps();
        }
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    /// A quad from (x0, y0) to (x1, y1) in canvas units (origin at the screen centre), white, with UVs.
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

    /// A 4 x 4 texture of one colour, uploaded to the device.
    Texture2D* NewTexture(const ColorRGBA32& colour)
    {
        Texture2D* texture = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
        uint8_t* bytes = texture->GetRawImageData();
        for (int i = 0; i < 16; ++i)
            std::memcpy(bytes + 4 * i, &colour, 4);
        texture->UploadTexture(false);
        return texture;
    }

    /// An element under parent drawing a quad in colour with the default UI material.
    CanvasRenderer& NewElement(const char* name, Orvel::GameObject& parent, Mesh* mesh, const ColorRGBAf& colour,
                               Texture* texture)
    {
        Orvel::GameObject& go = NewUIObject(name, &parent, {ClassTraits_CanvasRenderer::kClassID});
        CanvasRenderer& renderer = RendererOf(go);
        renderer.SetMesh(mesh);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(m_Material, 0);
        renderer.SetTexture(texture);
        renderer.SetColor(colour);
        return renderer;
    }

    /// Clears the back buffer to black, rebuilds every canvas and draws the overlays of display 0.
    void DrawFrame()
    {
        m_Device->BeginFrame();
        m_Device->SetViewport(RectT<int>(0, 0, kSize, kSize));
        m_Device->Clear(7, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        GetCanvasManager()->WillRenderCanvases();
        GetCanvasManager()->RenderOverlays(0);
    }

    /// The RGBA bytes of a back-buffer pixel (from the bottom left).
    std::vector<int> Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        ImageReference image(1, 1, 4, (TextureFormat)4, rgba);
        EXPECT_TRUE(m_Device->ReadbackImage(image, x, y, 1, 1, 0, 0));
        return std::vector<int>(rgba, rgba + 4);
    }

    ScopedJobQueue m_Jobs{2};
    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::unique_ptr<ShaderTests::ShaderObject> m_Shader;
    Orvel::Material* m_Material = nullptr;
    bool m_OwnScreen = false;
    bool m_UISetUp = false;
};

/// Whether two colours differ by at most one step per channel.
::testing::AssertionResult NearPixels(const std::vector<int>& expected, const std::vector<int>& actual)
{
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(expected[i] - actual[i]) > 1)
            return ::testing::AssertionFailure() << "expected " << ::testing::PrintToString(expected) << ", got "
                                                 << ::testing::PrintToString(actual);
    return ::testing::AssertionSuccess();
}
}

TEST_F(CanvasGLTest, OverlayCanvasDrawsTintedTexturedClippedAndFadedElements)
{
    Orvel::GameObject& rootGo = NewCanvasObject("Root");
    Canvas& canvas = CanvasOf(rootGo);
    canvas.SetRenderMode(Canvas::kScreenSpaceOverlay);
    Texture2D* texture = NewTexture(ColorRGBA32(255, 128, 255, 255));
    // Bottom left: the texture tinted yellow -> (255, 128, 0).
    NewElement("Tinted", rootGo, NewQuad(-28, -28, -4, -4), ColorRGBAf(1, 1, 0, 1), texture);
    // Bottom right: blue, clipped to its left half (canvas units).
    Texture2D* white = NewTexture(ColorRGBA32(255, 255, 255, 255));
    CanvasRenderer& clipped = NewElement("Clipped", rootGo, NewQuad(4, -28, 28, -4), ColorRGBAf(0, 0, 1, 1), white);
    clipped.EnableRectClipping(Rectf(4, -28, 12, 24));
    // Top left: white at half alpha through a group, blended over black.
    Orvel::GameObject& faded = NewUIObject("Faded", &rootGo, {ClassTraits_CanvasGroup::kClassID});
    GroupOf(faded).SetAlpha(0.5f);
    NewElement("FadedElement", faded, NewQuad(-28, 4, -4, 28), ColorRGBAf(1, 1, 1, 1), texture);

    DrawFrame();
    EXPECT_TRUE(NearPixels({255, 128, 0, 255}, Pixel(16, 16))) << "tinted texture";
    EXPECT_TRUE(NearPixels({0, 0, 0, 255}, Pixel(2, 2))) << "outside every element";
    EXPECT_TRUE(NearPixels({0, 0, 255, 255}, Pixel(40, 16))) << "inside the clip rectangle";
    EXPECT_TRUE(NearPixels({0, 0, 0, 255}, Pixel(54, 16))) << "clipped away";
    const std::vector<int> fadedPixel = Pixel(16, 48);
    EXPECT_TRUE(NearPixels({128, 64, 128, fadedPixel[3]}, fadedPixel)) << "half alpha over black";
    EXPECT_TRUE(NearPixels({0, 0, 0, 255}, Pixel(48, 48))) << "top right stays clear";
    m_Device->EndFrame();

    // An overlay batch without a vertex or index buffer draws nothing.
    ASSERT_FALSE(canvas.GetBatches().batches.empty());
    m_Device->BeginFrame();
    m_Device->Clear(7, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    const Batch batch = canvas.GetBatches().batches[0];
    canvas.DrawRawMesh(batch, nullptr, canvas.GetBatches().indexBuffer);
    canvas.DrawRawMesh(batch, canvas.GetBatches().vertexBuffer, nullptr);
    EXPECT_TRUE(NearPixels({0, 0, 0, 255}, Pixel(16, 16)));
    m_Device->EndFrame();
}

TEST_F(CanvasGLTest, LaterSortingOrderDrawsOnTop)
{
    // Two overlay canvases covering the same pixels: order 1 over order 0,
    // whatever order they were made in.
    Orvel::GameObject& topGo = NewCanvasObject("Top");
    CanvasOf(topGo).SetRenderMode(Canvas::kScreenSpaceOverlay);
    CanvasOf(topGo).SetSortingOrder(1);
    Texture2D* white = NewTexture(ColorRGBA32(255, 255, 255, 255));
    NewElement("Red", topGo, NewQuad(-20, -20, 20, 20), ColorRGBAf(1, 0, 0, 1), white);
    Orvel::GameObject& bottomGo = NewCanvasObject("Bottom");
    CanvasOf(bottomGo).SetRenderMode(Canvas::kScreenSpaceOverlay);
    CanvasOf(bottomGo).SetSortingOrder(0);
    NewElement("Green", bottomGo, NewQuad(-28, -28, 28, 28), ColorRGBAf(0, 1, 0, 1), white);
    GetCanvasManager()->SortList();

    DrawFrame();
    EXPECT_TRUE(NearPixels({255, 0, 0, 255}, Pixel(32, 32)));
    EXPECT_TRUE(NearPixels({0, 255, 0, 255}, Pixel(6, 6)));
    m_Device->EndFrame();
}

TEST_F(CanvasGLTest, ABatchWhoseMaterialIsGoneIsSkipped)
{
    Orvel::GameObject& rootGo = NewCanvasObject("Root");
    CanvasOf(rootGo).SetRenderMode(Canvas::kScreenSpaceOverlay);
    Texture2D* white = NewTexture(ColorRGBA32(255, 255, 255, 255));
    Orvel::Material* own = Orvel::Material::CreateMaterial(m_Material->GetShader(), 0);
    CanvasRenderer& doomed = NewElement("Doomed", rootGo, NewQuad(-28, -28, -4, -4), ColorRGBAf(1, 0, 0, 1), white);
    doomed.SetMaterial(own, 0);
    NewElement("Kept", rootGo, NewQuad(4, 4, 28, 28), ColorRGBAf(0, 0, 1, 1), white);
    DrawFrame();
    EXPECT_TRUE(NearPixels({255, 0, 0, 255}, Pixel(16, 16)));
    m_Device->EndFrame();

    // Destroyed after the batches were made: the overlay skips its batch and draws the rest.
    DestroySingleObject(own);
    DrawFrame();
    EXPECT_TRUE(NearPixels({0, 0, 0, 255}, Pixel(16, 16)));
    EXPECT_TRUE(NearPixels({0, 0, 255, 255}, Pixel(48, 48)));
    m_Device->EndFrame();
}

TEST_F(CanvasGLTest, Alpha8TexturesDrawTheElementColourWithTheTextureAsAlpha)
{
    // Glyph textures: only alpha; "_TextureSampleAdd" (1, 1, 1, 0) makes the
    // sample white so the element's colour shows through the alpha.
    Orvel::GameObject& rootGo = NewCanvasObject("Root");
    CanvasOf(rootGo).SetRenderMode(Canvas::kScreenSpaceOverlay);
    Texture2D* glyph = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
    ASSERT_TRUE(glyph->InitTexture(4, 4, kTexFormatAlpha8, 0));
    std::memset(glyph->GetRawImageData(), 128, 16);
    glyph->UploadTexture(false);
    NewElement("Text", rootGo, NewQuad(-28, -28, 28, 28), ColorRGBAf(1, 0, 1, 1), glyph);
    DrawFrame();
    const std::vector<int> pixel = Pixel(32, 32);
    EXPECT_TRUE(NearPixels({128, 0, 128, pixel[3]}, pixel));
    m_Device->EndFrame();
}
