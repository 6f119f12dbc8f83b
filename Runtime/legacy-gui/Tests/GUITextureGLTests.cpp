/*
 * Renders one whole frame and compares single pixels with the nine-slice layout worked out by
 * hand. SetUp starts the device and installs a material as the shared GUI material before any
 * element exists, since an element builds its property sheet from it. The test then sets texture,
 * inset and borders, renders, and reads the target back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/legacy-gui/DrawGUITexture.h"
#include "Runtime/legacy-gui/GUILayer.h"
#include "Runtime/legacy-gui/GUITexture.h"
#include "Runtime/legacy-gui/Tests/GUITextureShader.h"

// A camera with a GUI layer on the GL core device over Mesa's software
// rasteriser: the camera clears its target, the layer draws a bordered GUI
// texture with the fixture GUI shader, and the pixels are read back.

namespace
{
const int kTargetSize = 64;

class GUITextureGLTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kTargetSize);
        // A skip or fatal failure in StartDevice returns from that function only, so SetUp has to
        // look for it before it makes a shader.
        if (IsSkipped() || HasFatalFailure())
            return;
        Shader* shader =
            MakeShaderFromBlob(GUITextureTests::GUITextureShaderText(), GUITextureTests::GUITextureShaderBlob());
        ASSERT_TRUE(shader->IsSupported());
        m_GUIMaterial = Orvel::Material::CreateMaterial(shader, 0);
        m_Materials.push_back(m_GUIMaterial);
        gGUI2DMaterial = m_GUIMaterial;
        gGUI2DShader = shader;
    }
    void TearDown() override
    {
        // Clears the shared pointers before the base class tears down, so that they do not outlast
        // the material and shader.
        ForgetGUI2DMaterial();
        LlvmpipeRenderTest::TearDown();
    }

    /// A 32 x 32 texture: an 8-pixel red frame around a blue centre, sampled without filtering.
    Texture2D* NewFrameTexture()
    {
        Texture2D* texture = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(32, 32, kTexFormatRGBA32, 0));
        std::vector<ColorRGBA32> pixels;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                // Texels 8 to 23 are blue in both directions.
                const bool frame = x < 8 || x >= 24 || y < 8 || y >= 24;
                pixels.push_back(frame ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 0, 255, 255));
            }
        texture->SetPixels32(0, pixels.data(), (int)pixels.size());
        // With filtering, red would bleed into the blue texels along the inside of the frame, and
        // the pixel checks there would fail.
        texture->SetFilterMode(0);
        texture->UploadTexture(false);
        return texture;
    }

    static bool Near(const std::vector<int>& pixel, int r, int g, int b)
    {
        // Allows a difference of 10 in 255 for each colour channel, since the tint passes through
        // 8 bits: 0.5 is stored as 128, and twice that is not exactly 1.
        return std::abs(pixel[0] - r) <= 10 && std::abs(pixel[1] - g) <= 10 && std::abs(pixel[2] - b) <= 10;
    }

    Orvel::Material* m_GUIMaterial = nullptr;
};

TEST_F(GUITextureGLTest, BordersStayUnscaledAndTheCentreStretches)
{
    Camera& camera = NewCamera();
    RenderIntoNewTarget(camera, kTargetSize);
    ASSERT_NE(nullptr, AddComponentUnchecked(camera.GetGameObject(), ClassTraits_GUILayer::kClassID, nullptr, nullptr));
    // A 48 x 48 box from (8, 8): corners of 8 pixels, a centre of 32 pixels from 16 texels.
    Orvel::GameObject& go = NewGameObject("Frame");
    go.GetComponentTransform().SetPosition(Vector3f(0.5f, 0.5f, 0));
    // A scale of 0 in x and y leaves the size to the inset. The centre is 0.5 * 64 = 32, so the
    // box runs from 32 - 24 = 8 to 56.
    go.GetComponentTransform().SetLocalScale(Vector3f(0, 0, 1));
    GUITexture* element =
        static_cast<GUITexture*>(AddComponentUnchecked(go, ClassTraits_GUITexture::kClassID, nullptr, nullptr));
    ASSERT_NE(nullptr, element);
    element->SetTexture(NewFrameTexture());
    element->SetPixelInset(Rectf(-24, -24, 48, 48));
    element->SetBorders(8, 8, 8, 8);
    RenderFrame();

    // The points lie on both sides of the borders' edges. The frame ends at 8 + 8 = 16; if the
    // whole texture were stretched by 48/32 = 1.5, it would reach 20 and the pixel at (17, 17)
    // would be red.
    const struct
    {
        int x, y;
        int r, g, b;
        const char* what;
    } cases[] = {
        {4, 4, 0, 0, 0, "outside the box: the clear colour"},
        {8, 8, 255, 0, 0, "the lower left corner"},
        {15, 15, 255, 0, 0, "the corner's last pixel"},
        {55, 55, 255, 0, 0, "the upper right corner"},
        {48, 48, 255, 0, 0, "the upper right corner's first pixel"},
        {12, 32, 255, 0, 0, "the left border, unscaled beside the stretched centre"},
        {32, 51, 255, 0, 0, "the top border"},
        {17, 17, 0, 0, 255, "the centre's first pixel"},
        {32, 32, 0, 0, 255, "the middle"},
        {46, 46, 0, 0, 255, "the centre's last pixel"},
        {60, 60, 0, 0, 0, "outside the box again"},
    };
    for (const auto& c : cases)
    {
        const std::vector<int> pixel = TargetPixel(c.x, c.y);
        EXPECT_TRUE(Near(pixel, c.r, c.g, c.b))
            << c.what << " at " << c.x << ", " << c.y << ": " << pixel[0] << " " << pixel[1] << " " << pixel[2];
    }
}
}
