// Projectors and lens flares in camera renders on the GL core device over
// Mesa's software rasteriser: a projector's material drawn over a ground quad
// where its frustum meets it, and a flare's elements at its projected point
// and at the centre of the view.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/Tests/FlareShaders.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Side of the square target in pixels. The literal sample points below depend on 64: 32 is the
// middle of the view and 48 is halfway from there to an edge.
const int kProjectorGLSize = 64;

// Replaces two process-wide settings for the length of a test, the raycast interface and the flare
// manager's material, and puts them back in TearDown.
class ProjectorFlareLlvmpipeTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kProjectorGLSize);
        // StartDevice can skip or fail the test, but a return inside it ends only that call, so
        // the outcome has to be looked at here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_SavedRaycast = GetRaycastInterface();
        SetRaycastInterface(nullptr);
        m_SavedFlareMaterial = GetFlareManager().GetMaterial();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // Done before the base TearDown, so that the flare manager no longer refers to this
            // test's material while the fixture is taken down.
            GetFlareManager().SetMaterialForTests(m_SavedFlareMaterial);
            SetRaycastInterface(m_SavedRaycast);
        }
        LlvmpipeRenderTest::TearDown();
    }

    /// A size x size texture of one colour, clamped.
    Texture2D& SolidTexture(int size, const ColorRGBA32& colour)
    {
        Texture2D* texture = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        texture->InitTexture(size, size, kTexFormatRGBA32, 0);
        // A size of 4 needs 16 pixels. As they are all equal, filtering and the exact sample point
        // cannot change the colour a test reads.
        std::vector<ColorRGBA32> pixels((size_t)(size * size), colour);
        texture->SetPixels32(0, pixels.data(), (int)pixels.size());
        texture->SetWrapMode(1);
        texture->Apply(false, false);
        return *texture;
    }

    // Compares red, green and blue and leaves alpha out, so expected needs three values while
    // actual must have four. The ASSERT returns from this helper only; the calling test runs on.
    static void ExpectNear(const std::vector<int>& expected, const std::vector<int>& actual, int tolerance,
                           const char* what)
    {
        ASSERT_EQ(4u, actual.size());
        for (size_t i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(expected[i] - actual[i]), tolerance) << what << ": channel " << i << " is " << actual[i];
    }

    IRaycast* m_SavedRaycast = nullptr;
    Orvel::Material* m_SavedFlareMaterial = nullptr;
};

Quaternionf QuarterTurnDown()
{
    // A quarter turn about X: both numbers are sin 45 = cos 45. It takes the forward axis +Z to -Y
    // and the up axis +Y to +Z.
    return Quaternionf(0.70710678f, 0.0f, 0.0f, 0.70710678f);
}

TEST_F(ProjectorFlareLlvmpipeTest, AProjectorDrawsItsTextureWhereItsFrustumMeetsTheGround)
{
    Shader* unlit = MakeShaderFromBlob(FixtureShaders::UnlitShaderText("Test/Unlit"),
                                       FixtureShaders::GLSLBlob(FixtureShaders::kUnlitGLSL));
    Mesh* ground = NewObject<Mesh>(43);
    FixtureShaders::FillGround(*ground, 4.0f);
    AddMeshObject(ground, MakeColorMaterial(unlit, ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 0));

    Shader* projected = MakeShaderFromBlob(FlareShaders::ProjectedText(),
                                           FixtureShaders::GLSLBlob(FlareShaders::kProjectedGLSL));
    ASSERT_NE(nullptr, projected->GetParsedShader());
    Orvel::Material* material = MakeColorMaterial(projected, ColorRGBAf(1, 1, 1, 1));
    material->SetTexture(Lumora::FastPropertyName("_ShadowTex").index, &SolidTexture(4, ColorRGBA32(255, 0, 0, 255)));

    // A projector 2 above the origin looking straight down over a 2 x 2 square.
    Orvel::GameObject& projectorObject = NewGameObject("Projector");
    projectorObject.GetComponentTransform().SetPositionAndRotation(Vector3f(0, 2, 0), QuarterTurnDown());
    Projector* projector = static_cast<Projector*>(
        AddComponentUnchecked(projectorObject, ClassTraits_Projector::kClassID, nullptr, nullptr));
    projector->m_Orthographic = true;
    projector->m_OrthographicSize = 1.0f;
    projector->m_NearClipPlane = 0.1f;
    projector->m_FarClipPlane = 5.0f;
    projector->m_Material = PPtr<Orvel::Material>(material);
    // The fields above are written directly, after the component was added, so the projector is
    // taken out of the manager and put in again once they hold their final values.
    projector->RemoveFromManager();
    projector->AddToManager();

    // The camera 5 above looking down: the ground's half width 2 is 2 / (5 tan 30) of the half view.
    Camera& camera = NewCamera(Vector3f(0, 5, 0));
    camera.GetGameObject().GetComponentTransform().SetRotation(QuarterTurnDown());
    RenderIntoNewTarget(camera, kProjectorGLSize);
    RenderFrame();

    const float half = kProjectorGLSize * 0.5f;
    // At distance 5 the half view is 5 * 0.57735 = 2.887 wide. World 0.7 falls on 32 + 7.76, pixel
    // 40; 1.5 falls on pixel 49 and -1.5 on pixel 15. The projected square ends near pixel 43 and
    // the ground near 54, so 40 is inside the square and 49 is on bare ground.
    auto pixelOf = [half](float worldX) { return (int)std::lround(half + half * worldX / (5.0f * 0.57735027f)); };
    ExpectNear({255, 0, 0}, TargetPixel(32, 32), 8, "the projected square's centre");
    ExpectNear({255, 0, 0}, TargetPixel(pixelOf(0.7f), 32), 8, "inside the square");
    ExpectNear({255, 255, 255}, TargetPixel(pixelOf(1.5f), 32), 8, "the ground outside the square");
    ExpectNear({255, 255, 255}, TargetPixel(32, pixelOf(-1.5f)), 8, "the ground outside the square");
    ExpectNear({0, 0, 0}, TargetPixel(1, 1), 8, "beyond the ground");

    // Projectors drop out with their component: the ground is white again.
    projector->RemoveFromManager();
    RenderFrame();
    ExpectNear({255, 255, 255}, TargetPixel(32, 32), 8, "without the projector");
}

TEST_F(ProjectorFlareLlvmpipeTest, FlareElementsSitAtTheFlaresPointAndAtTheViewCentre)
{
    Shader* flareShader = MakeShaderFromBlob(FlareShaders::FlareText(),
                                             FlareShaders::Blob(FlareShaders::kFlareFragment));
    ASSERT_NE(nullptr, flareShader->GetParsedShader());
    Orvel::Material* flareMaterial = Orvel::Material::CreateMaterial(flareShader, 61);
    m_Materials.push_back(flareMaterial);
    GetFlareManager().SetMaterialForTests(flareMaterial);

    Flare* flare = NewObject<Flare>(ClassTraits_Flare::kClassID);
    flare->Reset();
    flare->m_FlareTexture = PPtr<Texture>(&SolidTexture(4, ColorRGBA32(255, 255, 255, 255)));
    flare->m_TextureLayout = 2;
    flare->m_UseFog = false;
    flare->m_Elements.resize(2);
    const ColorRGBAf colours[2] = {ColorRGBAf(1, 1, 0, 1), ColorRGBAf(0, 1, 1, 1)};
    for (int i = 0; i < 2; ++i)
    {
        Flare::FlareElement& element = flare->m_Elements[(size_t)i];
        // Position 0 puts an element on the flare's own point and 1 on the centre of the view,
        // which is why element 0 is looked for at pixel 48 and element 1 at pixel 32.
        element.m_Position = (float)i;
        element.m_Size = 20.0f;
        element.m_Color = colours[i];
        // With a white texture, no light colour and no fog, the pixel is the element's own colour:
        // yellow for the first, cyan for the second.
        element.m_UseLightColor = false;
        element.m_Zoom = false;
    }

    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    RenderIntoNewTarget(camera, kProjectorGLSize);
    AddComponentUnchecked(camera.GetGameObject(), ClassTraits_FlareLayer::kClassID, nullptr, nullptr);

    // Up and to the right of the view's centre, 10 ahead: a quarter of the half view across and up.
    const float offset = 10.0f * 0.57735027f * 0.5f;
    Orvel::GameObject& sun = NewGameObject("Sun");
    // At depth 10 the half view is 5.7735, and the offset of 2.8868 is half of that: 32 + 32 * 0.5
    // = 48 on both axes.
    sun.GetComponentTransform().SetPosition(Vector3f(offset, offset, 10.0f));
    LensFlare* lens = static_cast<LensFlare*>(AddComponentUnchecked(sun, ClassTraits_LensFlare::kClassID, nullptr, nullptr));
    // Only one frame is rendered before the pixels are read, so the fade has to reach full
    // brightness within it.
    lens->SetFadeSpeed(1000.0f);
    lens->SetFlare(flare);

    RenderFrame();
    ExpectNear({255, 255, 0}, TargetPixel(48, 48), 8, "the flare's point");
    ExpectNear({0, 255, 255}, TargetPixel(32, 32), 8, "the centre of the view");
    // (16, 16) is (48, 48) reflected through the centre. Positions 0 and 1 put neither element
    // there.
    ExpectNear({0, 0, 0}, TargetPixel(16, 16), 8, "the mirrored side");

    lens->SetEnabled(false);
    RenderFrame();
    ExpectNear({0, 0, 0}, TargetPixel(48, 48), 8, "a disabled lens flare");
    ExpectNear({0, 0, 0}, TargetPixel(32, 32), 8, "a disabled lens flare");
}
} // namespace
