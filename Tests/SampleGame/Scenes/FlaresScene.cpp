// "Flares": a projector, a lens flare and a halo, on a sand plaza at sunset.
//
// A camera at (0, 2.2, -8) looks at (0, 0.6, 0) over a lit sand field and
// draws flares (it has a flare layer), under a gradient sky at sunset; a
// dark hedge (120 long, 3 high, 1.5 deep) runs across the view centred at
// (0, 1.5, 30), its lit side facing the sun, so the camera sees its shaded
// side. The sun "Sun" is the scene's directional light, turned 200 degrees
// about y and 10 down: low and ahead on the right, it lights the plaza at a
// grazing angle and its shadows fall towards the camera. A projector 4 above
// the origin looks straight down (orthographic, half size 2, near 0.1, far
// 10) and multiplies the ground by its texture, a red disc of radius 24
// texels on black (64 x 64, clamped), across the 4 x 4 square it covers: a
// red disc of radius 1.5 on a black pad, the lit sand around. The sun carries
// a directional lens flare "Sun Flare" of two additive glows (a soft spot,
// premultiplied): a warm yellow one where the sun stands in the sky and a
// cyan ghost at the centre of the view. A halo (orange, size 0.6) glows at
// (-3.5, 2, 1) over a torch post, against the hedge's dark side (an additive
// glow over the bright sky would wash out). The probe script on the camera
// (Scripts/Flares/FlareProbe.cs) renders the camera on the first frames (in
// batch mode only renders advance the flares' visibility), logs the values it
// reads, has the first picture taken, then switches the lens flare off before
// the scene's own picture. check_flares.py holds the same numbers.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/Halo.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/Tests/FlareShaders.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const Vector3f kFlaresCameraPlace(0.0f, 2.2f, -8.0f);
const Vector3f kFlaresCameraTarget(0.0f, 0.6f, 0.0f);
// The sun: turned about y, then down.
const float kSunYaw = 200.0f;
const float kSunPitch = 10.0f;
const Vector3f kProjectorPlace(0.0f, 4.0f, 0.0f);
const int kProjectorTextureSize = 64;
const float kProjectorDiscRadius = 24.0f;
const Vector3f kHaloPlace(-3.5f, 2.0f, 1.0f);
const Vector3f kHedgePlace(0.0f, 1.5f, 30.0f);
const Vector3f kHedgeSize(120.0f, 3.0f, 1.5f);
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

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

/// A size x size soft glow, premultiplied: white at the centre falling off
/// smoothly to clear at the rim, its colour falling off with its alpha (a
/// flare element of alpha 0 adds it; clamped, so the quad's edges stay clear).
Texture2D* MakeGlowTexture(const char* name, int size)
{
    Texture2D* texture = static_cast<Texture2D*>(SampleData::Make(ClassTraits_Texture2D::kClassID));
    texture->SetName(name);
    texture->InitTexture(size, size, kTexFormatRGBA32, 0);
    std::vector<ColorRGBA32> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
            const float edge = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            const uint8_t level = (uint8_t)std::lround(edge * edge * (3.0f - 2.0f * edge) * 255.0f);
            pixels.push_back(ColorRGBA32(level, level, level, level));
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
    Camera& camera = scene.AddCamera("Flares Camera", kFlaresCameraPlace,
                                     SampleLook::LookAt(kFlaresCameraPlace, kFlaresCameraTarget), ColorRGBAf());
    camera.SetFar(500.0f);
    scene.AddComponent(camera.GetGameObject(), ClassTraits_FlareLayer::kClassID);
    scene.AddScript(camera.GetGameObject(), "FlareProbe");
    // A sunset: a deep blue overhead over a warm horizon, dim enough that the
    // sun's flare shows against it.
    SampleLook::AddSky(scene, camera,
                       {ColorRGBAf(0.14f, 0.18f, 0.38f, 1.0f), ColorRGBAf(0.75f, 0.5f, 0.38f, 1.0f),
                        ColorRGBAf(0.28f, 0.22f, 0.18f, 1.0f)});
    Light& sunLight = SampleLook::AddSun(scene, "Sun", kSunYaw, kSunPitch);

    // Sand brightened and warmed: the low sun lights it at a grazing angle.
    SampleLook::AddProp(scene, "Ground", SampleLook::Field(scene, 400.0f, 3.0f, 16),
                        SampleLook::Lit(scene, "Sand", SampleLook::Texture(scene, SampleLook::kSand),
                                        ColorRGBAf(1.4f, 1.2f, 0.95f, 1.0f)),
                        Vector3f(0.0f, 0.0f, 150.0f));
    SampleLook::AddProp(scene, "Hedge", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Hedge Leaves", SampleLook::Texture(scene, SampleLook::kLeaves), kWhite,
                                        Vector2f(30.0f, 1.5f)),
                        kHedgePlace, kHedgeSize);
    SampleLook::AddProp(scene, "Torch Post", SampleLook::Column(scene),
                        SampleLook::Lit(scene, "Torch Wood", SampleLook::Texture(scene, SampleLook::kBark), kWhite),
                        Vector3f(kHaloPlace.x, 0.0f, kHaloPlace.z), Vector3f(0.12f, 1.55f, 0.12f));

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

    // The flare: a soft glow in layout 2, the whole texture per element.
    Texture2D* glowTexture = MakeGlowTexture("Flare Glow", 64);
    scene.AddAsset(*glowTexture);
    Flare* flare = static_cast<Flare*>(SampleData::Make(ClassTraits_Flare::kClassID));
    flare->SetName("Sun Flare");
    flare->m_FlareTexture = PPtr<Texture>(glowTexture);
    flare->m_TextureLayout = 2;
    flare->m_UseFog = false;
    flare->m_Elements.resize(2);
    const struct
    {
        float position, size;
        ColorRGBAf color;
    } elements[2] = {{0.0f, 20.0f, ColorRGBAf(1.0f, 0.8f, 0.35f, 0.0f)}, {1.0f, 4.0f, ColorRGBAf(0.0f, 0.45f, 0.5f, 0.0f)}};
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
    // On the sun, directional: the flare stands where the sun shines from.
    LensFlare& lens =
        static_cast<LensFlare&>(scene.AddComponent(sunLight.GetGameObject(), ClassTraits_LensFlare::kClassID));
    lens.SetFlare(flare);
    lens.SetDirectional(true);
    // One update reaches full visibility whatever the frame time.
    lens.SetFadeSpeed(1000.0f);

    Orvel::GameObject& glow = scene.AddGameObject("Glow", kHaloPlace);
    Halo& halo = static_cast<Halo&>(scene.AddComponent(glow, ClassTraits_Halo::kClassID));
    halo.m_Size = 0.6f;
    halo.m_Color = ColorRGBA32(255, 128, 0, 255);
}
