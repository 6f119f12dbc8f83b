// "Flares": a projector, a lens flare and a halo.
//
// A camera at (0, 3, -8) looks at the origin over a white unlit ground of side
// 10 and draws flares (it has a flare layer); the background is black. A
// projector 4 above the origin looks straight down (orthographic, half size 2,
// near 0.1, far 10) and multiplies the ground by its texture, a red disc of
// radius 24 texels on black (64 x 64, clamped), across the 4 x 4 square it
// covers: a red disc of radius 1.5 on a black square, white ground around. A
// lens flare "Sun" at (3, 2, 10) shows a flare of two elements on a white
// disc texture: a yellow one at the sun's point and a cyan one at the centre
// of the view. A halo (orange, size 0.6) glows at (-3, 2, 0), against the
// black background beyond the ground (an additive glow over the white ground
// would not show). The probe script on the camera (Scripts/Flares/FlareProbe.cs)
// renders the camera on the first frames (in batch mode only renders advance
// the flares' visibility), logs the values it reads, has the first picture
// taken, then switches the lens flare off before the scene's own picture.
// check_flares.py holds the same numbers.

#include <cmath>
#include <vector>

#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/Halo.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Tests/FlareShaders.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const Vector3f kFlaresCameraPlace(0.0f, 3.0f, -8.0f);
const float kFlaresGroundSize = 10.0f;
const Vector3f kProjectorPlace(0.0f, 4.0f, 0.0f);
const int kProjectorTextureSize = 64;
const float kProjectorDiscRadius = 24.0f;
const Vector3f kSunPlace(3.0f, 2.0f, 10.0f);
const Vector3f kHaloPlace(-3.0f, 2.0f, 0.0f);

/// A size x size texture: colour inside the disc of radius about the centre, outside.
Texture2D* MakeDiscTexture(const char* name, int size, float radius, const ColorRGBA32& inside,
                           const ColorRGBA32& outside)
{
    Texture2D* texture = static_cast<Texture2D*>(SampleData::Make(ClassTraits_Texture2D::kClassID));
    texture->SetName(name);
    texture->InitTexture(size, size, kTexFormatRGBA32, 0);
    std::vector<ColorRGBA32> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = x + 0.5f - size * 0.5f, dy = y + 0.5f - size * 0.5f;
            pixels.push_back(dx * dx + dy * dy <= radius * radius ? inside : outside);
        }
    texture->SetPixels32(0, pixels.data(), (int)pixels.size());
    texture->SetWrapMode(1);
    return texture;
}

Quaternionf TurnAboutX(float radians)
{
    return Quaternionf(std::sin(radians * 0.5f), 0.0f, 0.0f, std::cos(radians * 0.5f));
}
} // namespace

void WriteFlaresScene(SampleData::SceneWriter& scene)
{
    // Down toward the origin: a turn about x by atan(3 / 8).
    Camera& camera = scene.AddCamera("Flares Camera", kFlaresCameraPlace, TurnAboutX(std::atan2(3.0f, 8.0f)),
                                     ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    scene.AddComponent(camera.GetGameObject(), ClassTraits_FlareLayer::kClassID);
    scene.AddScript(camera.GetGameObject(), "FlareProbe");

    RenderSettings& settings = *static_cast<RenderSettings*>(SampleData::Make(ClassTraits_RenderSettings::kClassID));
    scene.AddLevelManager(settings);

    Orvel::GameObject& ground = scene.AddGameObject("Ground");
    scene.AddMeshRenderer(ground, scene.Ground(kFlaresGroundSize),
                          scene.AddMaterial("Ground", scene.UnlitShader(), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)));

    Texture2D* cookie = MakeDiscTexture("Projector Disc", kProjectorTextureSize, kProjectorDiscRadius,
                                        ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 0, 255));
    scene.AddAsset(*cookie);
    Shader* projected = scene.AddOwnShader("Flares/Projected", FlareShaders::ProjectedText(), FlareShaders::kProjectedGLSL);
    Orvel::Material* projectorMaterial =
        scene.AddMaterial("Projected Disc", projected, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    projectorMaterial->SetTexture(Lumora::FastPropertyName("_ShadowTex").index, cookie);
    // Looking straight down: a quarter turn about x takes +z to -y.
    Orvel::GameObject& projectorObject = scene.AddGameObject("Projector", kProjectorPlace);
    projectorObject.QueryComponentTransform()->SetRotation(TurnAboutX(3.14159265f * 0.5f));
    Projector& projector =
        static_cast<Projector&>(scene.AddComponent(projectorObject, ClassTraits_Projector::kClassID));
    projector.m_Orthographic = true;
    projector.m_OrthographicSize = 2.0f;
    projector.m_NearClipPlane = 0.1f;
    projector.m_FarClipPlane = 10.0f;
    projector.m_Material = PPtr<Orvel::Material>(projectorMaterial);

    // The flare: a white disc (premultiplied: white where opaque) in layout 2, the whole texture per element.
    Texture2D* disc = MakeDiscTexture("Flare Disc", 64, 30.0f, ColorRGBA32(255, 255, 255, 255), ColorRGBA32(0, 0, 0, 0));
    scene.AddAsset(*disc);
    Flare* flare = static_cast<Flare*>(SampleData::Make(ClassTraits_Flare::kClassID));
    flare->SetName("Sun Flare");
    flare->m_FlareTexture = PPtr<Texture>(disc);
    flare->m_TextureLayout = 2;
    flare->m_UseFog = false;
    flare->m_Elements.resize(2);
    const struct
    {
        float position, size;
        ColorRGBAf color;
    } elements[2] = {{0.0f, 8.0f, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f)}, {1.0f, 4.0f, ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f)}};
    for (int i = 0; i < 2; ++i)
    {
        Flare::FlareElement& element = flare->m_Elements[(size_t)i];
        element.m_ImageIndex = 0;
        element.m_Position = elements[i].position;
        element.m_Size = elements[i].size;
        element.m_Color = elements[i].color;
        element.m_UseLightColor = false;
        element.m_Zoom = false;
        element.m_Rotate = false;
        element.m_Fade = true;
    }
    scene.AddAsset(*flare);
    Orvel::GameObject& sun = scene.AddGameObject("Sun", kSunPlace);
    LensFlare& lens = static_cast<LensFlare&>(scene.AddComponent(sun, ClassTraits_LensFlare::kClassID));
    lens.SetFlare(flare);
    // One update reaches full visibility whatever the frame time.
    lens.SetFadeSpeed(1000.0f);

    Orvel::GameObject& glow = scene.AddGameObject("Glow", kHaloPlace);
    Halo& halo = static_cast<Halo&>(scene.AddComponent(glow, ClassTraits_Halo::kClassID));
    halo.m_Size = 0.6f;
    halo.m_Color = ColorRGBA32(255, 128, 0, 255);
}
