// "Sprites": four 32 x 32 textures drawn in code (red, green, blue, and a white
// disc of radius 15 on transparent pixels) packed into one readable atlas,
// four sprites of its rectangles at 32 pixels per unit with centred pivots
// (the disc's mesh traced from its alpha, the others quads), all drawn with
// one material of the scene's own sprite shader (texture times vertex colour,
// alpha blended) under an orthographic camera of size 3 at z = -10.
// "Red", "Green" and "Blue" overlap by half their width at x = -0.5, 0 and 0.5
// with sorting orders 2, 0 and 1; "Disc" at (2, 1.5) is tinted orange and
// mirrored along x; "Crowd" holds 400 small red sprites in a grid around
// y = -2, which the renderer batches. Behind them all stands a 2D game's
// backdrop, written after them and in their plane, its sorting orders below
// theirs: "Landscape" (order -3), the painted sky and distant hills, 8 x 4
// units centred on (0, 1); and "Ground", a row of turf tiles (order -1) whose
// blades' tips reach y = -0.5, where the red, green and blue sprites stand,
// over two rows of soil tiles (order -2) down past the frame's bottom. The
// probe (Scripts/Sprites/SpriteProbe.cs) reads the orders back and later
// raises "Green" above the others; check_sprites.py projects the same layout.

#include <string>
#include <vector>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Graphics/Tests/SpriteFixtureShader.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"
#include "Tests/SampleGame/Scenes/SpritesScene.h"

namespace
{
const int kSpriteSize = 32;
const float kSpritePixelsPerUnit = 32.0f;

/// A 32 x 32 texture of one colour, or a white disc of radius 15 on transparent pixels.
Texture2D* MakeSpriteSource(const ColorRGBA32& colour, bool disc)
{
    Texture2D* texture = static_cast<Texture2D*>(SampleData::Make(ClassTraits_Texture2D::kClassID));
    texture->InitTexture(kSpriteSize, kSpriteSize, kTexFormatRGBA32, 0);
    std::vector<ColorRGBA32> pixels;
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x)
        {
            const float dx = x + 0.5f - kSpriteSize * 0.5f, dy = y + 0.5f - kSpriteSize * 0.5f;
            const bool inside = !disc || dx * dx + dy * dy <= 15.0f * 15.0f;
            pixels.push_back(inside ? colour : ColorRGBA32(0, 0, 0, 0));
        }
    texture->SetPixels32(0, pixels.data(), (int)pixels.size());
    return texture;
}

SpriteRenderer& AddSprite(SampleData::SceneWriter& scene, Orvel::GameObject& go, Sprite* sprite,
                          Orvel::Material* material)
{
    SpriteRenderer& renderer = static_cast<SpriteRenderer&>(scene.AddComponent(go, ClassTraits_SpriteRenderer::kClassID));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvel::Material>(material), 0);
    renderer.m_Sprite = PPtr<Sprite>(sprite);
    return renderer;
}

// The backdrop's sorting orders, below every other sprite's: the landscape
// under the ground (whose blades show it between them), the soil and the
// turf apart so that each draws as one batch.
const int16_t kLandscapeOrder = -3;
const int16_t kSoilOrder = -2;
const int16_t kTurfOrder = -1;
// Its tiles are a unit square; the frame spans x from -4 to 4 and y from -3 to 3.
const int kGroundTiles = 8;
const float kTurfCentre = -1.0f;

/// The painted sky and hills over the whole frame above the ground, and the
/// ground: turf tiles whose blades end at y = -0.5 over soil tiles.
void AddBackdrop(SampleData::SceneWriter& scene, Orvel::Material* material)
{
    Orvel::GameObject& landscape = scene.AddGameObject("Landscape", Vector3f(0.0f, 1.0f, 0.0f));
    AddSprite(scene, landscape, SampleLook::SpriteOf(scene, "Landscape", SampleLook::Landscape(scene), 8.0f), material)
        .SetSortingOrder(kLandscapeOrder);

    Sprite* turf = SampleLook::SpriteOf(scene, "Turf", SampleLook::Turf(scene), 1.0f);
    Sprite* soil = SampleLook::SpriteOf(scene, "Soil", SampleLook::Texture(scene, SampleLook::kSoil), 1.0f);
    Orvel::GameObject& ground = scene.AddGameObject("Ground");
    for (int i = 0; i < kGroundTiles; ++i)
    {
        const float x = -0.5f * (float)kGroundTiles + 0.5f + (float)i;
        const std::string name = "Turf " + std::to_string(i);
        Orvel::GameObject& tile = scene.AddGameObject(name.c_str(), Vector3f(x, kTurfCentre, 0.0f), &ground);
        AddSprite(scene, tile, turf, material).SetSortingOrder(kTurfOrder);
    }
    for (int row = 1; row <= 2; ++row)
        for (int i = 0; i < kGroundTiles; ++i)
        {
            const float x = -0.5f * (float)kGroundTiles + 0.5f + (float)i;
            const std::string name = "Soil " + std::to_string((row - 1) * kGroundTiles + i);
            Orvel::GameObject& tile =
                scene.AddGameObject(name.c_str(), Vector3f(x, kTurfCentre - (float)row, 0.0f), &ground);
            AddSprite(scene, tile, soil, material).SetSortingOrder(kSoilOrder);
        }
}
} // namespace

void WriteSpritesScene(SampleData::SceneWriter& scene)
{
    Camera& camera =
        scene.AddCamera("Sprites Camera", Vector3f(0.0f, 0.0f, -10.0f), Quaternionf::identity(), ColorRGBAf(0, 0, 0, 1));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.0f);
    scene.AddScript(camera.GetGameObject(), "SpriteProbe");

    // The sources, packed into one atlas that keeps its pixels (the disc is traced from them).
    Texture2D* sources[4] = {MakeSpriteSource(ColorRGBA32(255, 0, 0, 255), false),
                             MakeSpriteSource(ColorRGBA32(0, 255, 0, 255), false),
                             MakeSpriteSource(ColorRGBA32(0, 0, 255, 255), false),
                             MakeSpriteSource(ColorRGBA32(255, 255, 255, 255), true)};
    Texture2D* atlas = static_cast<Texture2D*>(SampleData::Make(ClassTraits_Texture2D::kClassID));
    atlas->SetName("Sprites Atlas");
    RectT<float> rects[4];
    if (!PackTextureAtlas(atlas, 256, 4, sources, rects, 4, 0))
        return;
    // Sampled without filtering: no neighbour bleeds in at a rectangle's edge.
    atlas->SetFilterMode(0);
    atlas->SetIsReadable(true);
    scene.AddAsset(*atlas);

    const char* const names[4] = {"Red", "Green", "Blue", "Disc"};
    Sprite* sprites[4];
    const float atlasWidth = (float)atlas->GetDataWidth(), atlasHeight = (float)atlas->GetDataHeight();
    for (int i = 0; i < 4; ++i)
    {
        sprites[i] = static_cast<Sprite*>(SampleData::Make(ClassTraits_Sprite::kClassID));
        sprites[i]->SetName(names[i]);
        const Rectf pixels(rects[i].x * atlasWidth, rects[i].y * atlasHeight, rects[i].width * atlasWidth,
                           rects[i].height * atlasHeight);
        sprites[i]->Initialize(atlas, pixels, Vector2f(0.5f, 0.5f), kSpritePixelsPerUnit, 0,
                               i == 3 ? kSpriteMeshTypeTight : kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), false);
        scene.AddAsset(*sprites[i]);
    }

    Shader* shader = scene.AddOwnShader("Sprites/Fixture", SpriteFixtures::SpriteFixtureShaderText("Sprites/Fixture"), SpriteFixtures::kSpriteFixtureGLSL);
    Orvel::Material* material = scene.AddMaterial("Sprites", shader, ColorRGBAf(1, 1, 1, 1));

    const struct
    {
        float x;
        int16_t order;
    } row[3] = {{-0.5f, 2}, {0.0f, 0}, {0.5f, 1}};
    for (int i = 0; i < 3; ++i)
    {
        Orvel::GameObject& go = scene.AddGameObject(names[i], Vector3f(row[i].x, 0.0f, 0.0f));
        AddSprite(scene, go, sprites[i], material).SetSortingOrder(row[i].order);
    }
    Orvel::GameObject& disc = scene.AddGameObject("Disc", Vector3f(2.0f, 1.5f, 0.0f));
    SpriteRenderer& discRenderer = AddSprite(scene, disc, sprites[3], material);
    discRenderer.SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    discRenderer.SetFlipX(true);

    // 20 columns 0.2 apart by 20 rows 0.1 apart, centred on (0, -2).
    Orvel::GameObject& crowd = scene.AddGameObject("Crowd");
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i)
        {
            const std::string name = "Crowd " + std::to_string(j * 20 + i);
            Orvel::GameObject& go = scene.AddGameObject(
                name.c_str(), Vector3f(-1.9f + 0.2f * (float)i, -2.95f + 0.1f * (float)j, 0.0f), &crowd);
            go.QueryComponentTransform()->SetLocalScale(Vector3f(0.2f, 0.2f, 1.0f));
            AddSprite(scene, go, sprites[0], material);
        }

    AddBackdrop(scene, material);
}

void AddSpriteDefaultResources(SampleData::DataFile& resources, SampleData::FileWriterPersistentManager& persistent)
{
    const int64_t kShaderPathID = 10753;
    const int64_t kMaterialPathID = 10754;
    Shader* shader = SampleData::MakeShaderWithLegacyTwin(
        "Sprites-Default", SpriteFixtures::SpriteFixtureShaderText("Sprites/Default"), SpriteFixtures::kSpriteFixtureGLSL);
    Orvel::Material* material = SampleData::MakeMaterial(shader, ColorRGBAf(1, 1, 1, 1));
    material->SetName("Sprites-Default");
    for (const std::pair<Object*, int64_t>& entry :
         {std::pair<Object*, int64_t>(shader, kShaderPathID), std::pair<Object*, int64_t>(material, kMaterialPathID)})
    {
        persistent.pathIDs[entry.first->GetInstanceID()] = entry.second;
        persistent.fileIndices[entry.first->GetInstanceID()] = 0;
    }
    SampleData::Add(resources, kMaterialPathID, *material, kFileLocalReferences);
    SampleData::AddShaderWithLegacyTwin(resources, kShaderPathID, *shader, SpriteFixtures::kSpriteFixtureGLSL);
}
