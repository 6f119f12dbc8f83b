#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Tests/SpriteFixtureShader.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"
#include "Runtime/Textures/Texture2D.h"

// Sprites drawn by camera frames on the GL core device over Mesa's software
// rasteriser: a quad sprite and a sprite whose mesh is traced from a disc,
// alone and as a batch, under an orthographic camera; the target is read back
// where their bounds project.

namespace
{
const int kTargetSize = 64;
/// An orthographic camera of size 2 over 64 pixels: 16 pixels per unit.
const float kPixelsPerUnit = 16.0f;

class SpriteLlvmpipeTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kTargetSize);
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Shader = MakeShaderFromBlob(SpriteFixtures::SpriteFixtureShaderText("Test/Sprite"),
                                      FixtureShaders::GLSLBlob(SpriteFixtures::kSpriteFixtureGLSL));
        m_Material = Orvel::Material::CreateMaterial(m_Shader, 0);
        m_Materials.push_back(m_Material);
    }

    /// A 32 x 32 texture: opaque white, or a white disc of radius 15 on transparent pixels.
    Texture2D* NewSpriteTexture(bool disc)
    {
        Texture2D* texture = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(32, 32, kTexFormatRGBA32, 0));
        std::vector<ColorRGBA32> pixels;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const float dx = x + 0.5f - 16.0f, dy = y + 0.5f - 16.0f;
                const bool inside = !disc || dx * dx + dy * dy <= 225.0f;
                pixels.push_back(inside ? ColorRGBA32(255, 255, 255, 255) : ColorRGBA32(0, 0, 0, 0));
            }
        texture->SetPixels32(0, pixels.data(), (int)pixels.size());
        texture->SetFilterMode(0);
        texture->UploadTexture(false);
        return texture;
    }

    /// A one-unit sprite of the whole texture (32 pixels per unit), pivot centred.
    Sprite* NewSprite(Texture2D* texture, SpriteMeshType type)
    {
        Sprite* sprite = NewObject<Sprite>(ClassTraits_Sprite::kClassID);
        sprite->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 32.0f, 0, type, Vector4f(0, 0, 0, 0),
                           false);
        sprite->AwakeFromLoad(kDefaultAwakeFromLoad);
        return sprite;
    }

    SpriteRenderer& AddSpriteObject(Sprite* sprite, const Vector3f& position, float scale, const ColorRGBAf& tint)
    {
        Orvel::GameObject& go = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
        m_MeshObjects.push_back(go.GetInstanceID());
        go.GetComponentTransform().SetPosition(position);
        go.GetComponentTransform().SetLocalScale(Vector3f(scale, scale, 1.0f));
        SpriteRenderer& renderer =
            *static_cast<SpriteRenderer*>(go.QueryComponentImplementation(ClassTraits_SpriteRenderer::kClassID));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvel::Material>(m_Material), 0);
        renderer.SetSprite(PPtr<Sprite>(sprite));
        renderer.SetColor(tint);
        return renderer;
    }

    Camera& OrthographicCamera()
    {
        Camera& camera = NewCamera(Vector3f(0, 0, -10));
        RenderIntoNewTarget(camera, kTargetSize);
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(2.0f);
        return camera;
    }

    /// The target's pixel under a point of the plane z = 0.
    std::vector<int> PixelAt(float x, float y)
    {
        return TargetPixel((int)(kTargetSize / 2 + x * kPixelsPerUnit), (int)(kTargetSize / 2 + y * kPixelsPerUnit));
    }

    static bool Near(const std::vector<int>& pixel, int r, int g, int b)
    {
        return std::abs(pixel[0] - r) <= 10 && std::abs(pixel[1] - g) <= 10 && std::abs(pixel[2] - b) <= 10;
    }

    Shader* m_Shader = nullptr;
    Orvel::Material* m_Material = nullptr;
};
}

TEST_F(SpriteLlvmpipeTest, QuadAndTracedSpritesDrawTheirTexelsWhereTheirBoundsProject)
{
    Sprite* quad = NewSprite(NewSpriteTexture(false), kSpriteMeshTypeFullRect);
    Sprite* disc = NewSprite(NewSpriteTexture(true), kSpriteMeshTypeTight);
    ASSERT_GT(disc->GetRenderData().GetSharedData().vertices.size(), 4u) << "the disc's mesh is traced";
    AddSpriteObject(quad, Vector3f(-1, 0, 0), 1.0f, ColorRGBAf(1, 0, 0, 1));
    AddSpriteObject(disc, Vector3f(1, 0, 0), 1.0f, ColorRGBAf(0, 1, 0, 1));
    OrthographicCamera();
    RenderFrame();

    // The quad covers -1.5 to -0.5; the disc's centre at 1, its rectangle's corners transparent.
    for (const Vector2f& p : {Vector2f(-1.0f, 0.0f), Vector2f(-1.4f, 0.4f), Vector2f(-0.6f, -0.4f)})
        EXPECT_TRUE(Near(PixelAt(p.x, p.y), 255, 0, 0)) << p.x << ", " << p.y;
    EXPECT_TRUE(Near(PixelAt(1.0f, 0.0f), 0, 255, 0));
    EXPECT_TRUE(Near(PixelAt(1.0f, 0.3f), 0, 255, 0));
    for (const Vector2f& p : {Vector2f(0.55f, 0.45f), Vector2f(1.45f, -0.45f), Vector2f(0.0f, 0.0f),
                              Vector2f(-1.0f, 1.0f)})
        EXPECT_TRUE(Near(PixelAt(p.x, p.y), 0, 0, 0)) << p.x << ", " << p.y;
}

TEST_F(SpriteLlvmpipeTest, ABatchOfFiveHundredSpritesDrawsEachOne)
{
    Sprite* quad = NewSprite(NewSpriteTexture(false), kSpriteMeshTypeFullRect);
    Sprite* disc = NewSprite(NewSpriteTexture(true), kSpriteMeshTypeTight);
    // 25 columns by 20 rows 0.125 apart, sprites of 0.125 units: quads on the
    // left half, traced discs on the right.
    std::vector<Vector2f> centres;
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 25; ++column)
        {
            const Vector2f centre(-1.5f + 0.125f * (float)column, -1.25f + 0.125f * (float)row);
            centres.push_back(centre);
            AddSpriteObject(column < 12 ? quad : disc, Vector3f(centre.x, centre.y, 0.0f), 0.125f,
                            ColorRGBAf(1, 1, 0, 1));
        }
    OrthographicCamera();
    RenderFrame();
    int missing = 0;
    for (const Vector2f& c : centres)
        missing += Near(PixelAt(c.x, c.y), 255, 255, 0) ? 0 : 1;
    EXPECT_EQ(0, missing);
    EXPECT_TRUE(Near(PixelAt(1.9f, 1.9f), 0, 0, 0));
}
