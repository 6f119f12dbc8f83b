// The splat maps: alphamap bookkeeping, reading and writing weights, and the
// base map and specular-metallic map blended from the layers.
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Runs SplatDatabase on small assets and compares the bytes of its alphamaps and blended maps with
// values worked out by hand. Layers are textures of one colour and weights are uniform, so a whole
// base map reduces to one sum that any texel can show. The active colour space comes from a
// replaceable query, which the fixture points at this variable. Weights enter either through
// SetAlphamaps or by writing the alphamap texels directly, in which case the test calls
// RecalculateBasemap before it reads the result. Stored values that no setter would accept are
// written into the database's own fields.
ColorSpace gSplatTestSpace = kGammaColorSpace;

// The query is a plain function pointer and can carry no state, so the space it reports has to sit
// in a variable outside the fixture. Returning true tells the caller that the space was filled in.
bool SplatTestColorSpace(ColorSpace& space)
{
    space = gSplatTestSpace;
    return true;
}

void SetTestColorSpace(ColorSpace space)
{
    gSplatTestSpace = space;
}

// Holds the helpers that build assets, layers and weights. The colour space starts as gamma in
// every test, so a test that switches to linear does not affect the next one.
class SplatDatabaseTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        m_Query = GetActiveColorSpaceQuery();
        SetActiveColorSpaceQuery(&SplatTestColorSpace);
        SetTestColorSpace(kGammaColorSpace);
    }
    void TearDown() override
    {
        // The base class cleans up while the test query is still installed; the previous query
        // returns only after that.
        TerrainTest::TearDown();
        SetActiveColorSpaceQuery(m_Query);
    }

    /// An asset of 1000 x 1000 with small maps.
    TerrainData& NewAsset(int alphamapResolution = 16, int baseMapResolution = 16)
    {
        TerrainData& data = NewTerrainData();
        data.GetHeightmap().SetResolution(33);
        data.GetHeightmap().SetSize(Vector3f(1000, 50, 1000));
        data.GetSplatDatabase().Init(alphamapResolution, baseMapResolution);
        return data;
    }

    /// A 16 x 16 texture of one colour.
    Texture2D* NewLayerTexture(const ColorRGBA32& colour, TextureFormat format = kTexFormatRGBA32,
                               TextureColorSpace space = kTexColorSpaceLinear)
    {
        Texture2D* texture = NewObject<Texture2D>(Texture2D::GetClassIDStatic());
        texture->Reset();
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(texture->InitTexture(16, 16, format, Texture2D::kMipmapMask, 1));
        std::vector<ColorRGBA32> texels(256, colour);
        // The texels are passed as RGBA whatever the format. For kTexFormatRGB24 the alpha has
        // nowhere to be stored, which the smoothness test relies on.
        texture->SetPixels32(0, texels.data(), 256);
        texture->UpdateImageData();
        // The colour space stored here, together with the active one, decides whether the database
        // blends bytes or linear values.
        texture->SetStoredColorSpaceNoDirtyNoApply(space);
        return texture;
    }

    static SplatPrototype Layer(Texture2D* texture, float smoothness = 0.0f)
    {
        SplatPrototype prototype;
        prototype.texture = PPtr<Texture2D>(texture);
        // Ten repeats across the 1000 wide terrain. As the textures have a single colour, the
        // tiling does not affect the blended result.
        prototype.tileSize = Vector2f(100, 100);
        prototype.smoothness = smoothness;
        return prototype;
    }

    /// Gives every texel of alphamap index the weights (r, g, b, a).
    static void SetWeights(SplatDatabase& splats, int index, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        // Writes the texels behind the database's back, so callers follow up with
        // RecalculateBasemap. ASSERT leaves just this helper, not the calling test.
        Texture2D* map = splats.GetAlphaTexture(index);
        ASSERT_NE(nullptr, map);
        ImageReference image;
        ASSERT_TRUE(map->GetWriteImageReference(&image, 0, 0));
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
            {
                uint8_t* texel = image.GetRowPtr(y) + x * 4;
                // The alphamap bytes are ordered a, r, g, b, so the weight of a map's first layer
                // is in byte 1 and that of its fourth in byte 0.
                texel[0] = a;
                texel[1] = r;
                texel[2] = g;
                texel[3] = b;
            }
        map->UpdateImageData();
    }

    /// Texel (x, y) of mip 0 of a runtime texture.
    static ColorRGBA32 Texel(Texture2D* texture, int x, int y)
    {
        std::vector<ColorRGBA32> texels((size_t)texture->GetDataWidth() * texture->GetDataHeight());
        EXPECT_TRUE(texture->GetPixels32(0, texels.data(), (int)texels.size()));
        // Texels are stored row by row, so (5, 9) in a map 16 wide is element 9 * 16 + 5 = 149.
        return texels[(size_t)y * texture->GetDataWidth() + x];
    }

    ActiveColorSpaceQuery m_Query = nullptr;
};

TEST_F(SplatDatabaseTest, WithoutLayersTheBaseMapIsWhite)
{
    TerrainData& data = NewAsset();
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetSplatPrototypes({});
    EXPECT_EQ(0, splats.GetAlphaTextureCount());
    // No rebuild is requested here: asking for the map is enough to have it made, and the dirty
    // flag is clear at the end.
    Texture2D* base = splats.GetBasemap();
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(61, base->GetHideFlags());
    EXPECT_EQ(16, base->GetDataWidth());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255).GetUInt32(), Texel(base, 3, 7).GetUInt32());
    Texture2D* specular = splats.GetSpecularMetallicMap();
    ASSERT_NE(nullptr, specular);
    EXPECT_EQ(4, specular->GetDataWidth());
    // All four channels are zero, alpha included, since there is no layer to supply a specular
    // colour or metallic value.
    EXPECT_EQ(0u, Texel(specular, 1, 1).GetUInt32());
    EXPECT_FALSE(splats.IsBasemapDirty());
}

TEST_F(SplatDatabaseTest, LayersGetAlphamapsFourAtATime)
{
    TerrainData& data = NewAsset();
    SplatDatabase& splats = data.GetSplatDatabase();
    Texture2D* white = NewLayerTexture(ColorRGBA32(255, 255, 255, 255));
    splats.SetSplatPrototypes({ Layer(white) });
    ASSERT_EQ(1, splats.GetAlphaTextureCount());
    EXPECT_STREQ("SplatAlpha 0", splats.GetAlphaTexture(0)->GetName());
    dynamic_array<uint8_t> weights(kMemTempAlloc);
    splats.GetAlphamaps(weights, true);
    // One byte per texel and layer: 16 * 16 * 1 = 256. The first layer starts with full weight, so
    // new terrain shows it everywhere.
    ASSERT_EQ(256u, weights.size());
    EXPECT_EQ(255, weights[0]);
    // An index past the last alphamap gives null, so a caller may probe without checking the count
    // first.
    EXPECT_EQ(nullptr, splats.GetAlphaTexture(5));

    // A fifth layer no longer fits in the four channels of the first map, so a second map is
    // added.
    splats.SetSplatPrototypes(std::vector<SplatPrototype>(5, Layer(white)));
    ASSERT_EQ(2, splats.GetAlphaTextureCount());
    EXPECT_STREQ("SplatAlpha 1", splats.GetAlphaTexture(1)->GetName());
    // The weights are ordered by row, then column, then layer, so layer l of texel x in this
    // single row is at x * 5 + l. Index 9 is layer 4 of the second texel.
    std::vector<float> map(2 * 1 * 5, 0.0f);
    map[4] = 1.0f; // layer 4 of texel 0
    map[5 + 4] = 0.5f;
    splats.SetAlphamaps(3, 2, 2, 1, map.data());
    EXPECT_TRUE(splats.IsBasemapDirty());
    // Filled with -1, which is no valid weight, so an element that GetAlphamaps skips stands out.
    std::vector<float> back(2 * 5, -1.0f);
    splats.GetAlphamaps(3, 2, 2, 1, back.data());
    EXPECT_FLOAT_EQ(1.0f, back[4]);
    // Weights are kept as bytes, so 0.5 cannot be stored exactly and may come back up to one step
    // of 1/255 away.
    EXPECT_NEAR(0.5f, back[9], 1.0f / 255);
    EXPECT_EQ(0.0f, back[0]);
    // Layer 4 is the red channel of the second map. The other three channels have no layer yet and
    // must stay zero, or a layer added later would appear with stray weight.
    const ColorRGBAf second = splats.GetAlphaTexture(1)->GetPixel(0, 3, 2);
    EXPECT_EQ(0.0f, second.g);
    EXPECT_EQ(0.0f, second.b);
    EXPECT_EQ(0.0f, second.a);

    // Going back to one layer also drops the alphamap that is no longer used.
    splats.SetSplatPrototypes({ Layer(white) });
    EXPECT_EQ(1, splats.GetAlphaTextureCount());
}

TEST_F(SplatDatabaseTest, ByteAndFloatBlends)
{
    // One blend: the layer colours with their weights, the active space, the space the textures
    // are stored in, and the resulting texel. The linear path needs both a linear active space and
    // sRGB textures; the other combinations here use bytes.
    struct Case
    {
        std::vector<ColorRGBA32> colours;
        std::vector<uint8_t> weights;
        ColorSpace space;
        TextureColorSpace textureSpace;
        ColorRGBA32 expected;
    };
    const ColorRGBA32 white(255, 255, 255, 255);
    const std::vector<Case> cases = {
        // (200 * 100 >> 8) + (100 * 155 >> 8) = 78 + 60.
        { { ColorRGBA32(200, 200, 200, 255), ColorRGBA32(100, 100, 100, 255) }, { 100, 155 }, kGammaColorSpace,
          kTexColorSpaceSRGB, ColorRGBA32(138, 138, 138, 253) },
        // sqrt(100/255 * (200/255)^2 + 155/255 * (100/255)^2) * 255.
        { { ColorRGBA32(200, 200, 200, 255), ColorRGBA32(100, 100, 100, 255) }, { 100, 155 }, kLinearColorSpace,
          kTexColorSpaceSRGB, ColorRGBA32(147, 147, 147, 255) },
        // Linear textures blend in bytes whatever the active space.
        { { ColorRGBA32(200, 200, 200, 255), ColorRGBA32(100, 100, 100, 255) }, { 100, 155 }, kLinearColorSpace,
          kTexColorSpaceLinear, ColorRGBA32(138, 138, 138, 253) },
        // Sums above 255 carry into the next channel.
        { { white, white }, { 255, 255 }, kGammaColorSpace, kTexColorSpaceLinear, ColorRGBA32(252, 253, 253, 253) },
        { { white }, { 128 }, kGammaColorSpace, kTexColorSpaceLinear, ColorRGBA32(127, 127, 127, 127) },
        { { white }, { 128 }, kLinearColorSpace, kTexColorSpaceSRGB, ColorRGBA32(180, 180, 180, 180) },
        { { ColorRGBA32(100, 100, 100, 100) }, { 255 }, kGammaColorSpace, kTexColorSpaceLinear,
          ColorRGBA32(99, 99, 99, 99) },
    };
    // The byte path computes colour * weight >> 8, so full weight still loses a little: 100 * 255
    // >> 8 = 99. Two white layers at 255 give 254 + 254 = 508 per channel; red keeps 252 and
    // passes 1 on, so green becomes 509 - 256 = 253. On the linear path white at 128 gives
    // sqrt(128/255) * 255 = 180.7, cut to 180, and alpha is treated like the colours.
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SetTestColorSpace(c.space);
        TerrainData& data = NewAsset();
        SplatDatabase& splats = data.GetSplatDatabase();
        std::vector<SplatPrototype> layers;
        for (const ColorRGBA32& colour : c.colours)
            layers.push_back(Layer(NewLayerTexture(colour, kTexFormatRGBA32, c.textureSpace)));
        splats.SetSplatPrototypes(layers);
        std::vector<uint8_t> w = c.weights;
        // Cases list just the layers they use. The unused channels need explicit zeros, because
        // SetWeights writes all four.
        w.resize(4, 0);
        SetWeights(splats, 0, w[0], w[1], w[2], w[3]);
        splats.RecalculateBasemap(false);
        Texture2D* base = splats.GetBasemap();
        ASSERT_NE(nullptr, base) << i;
        // Compares the four channels as one packed integer, so a wrong alpha fails as well as a
        // wrong colour.
        EXPECT_EQ(c.expected.GetUInt32(), Texel(base, 5, 9).GetUInt32())
            << i << ": " << (int)Texel(base, 5, 9).r << " " << (int)Texel(base, 5, 9).a;
    }
}

TEST_F(SplatDatabaseTest, SmoothnessFillsTheAlphaOfTexturesWithoutOne)
{
    for (bool requires : { true, false })
    {
        TerrainData& data = NewAsset();
        SplatDatabase& splats = data.GetSplatDatabase();
        // Has to be set before the base map is built, as it decides what goes into the map's
        // alpha.
        splats.SetMaterialRequiresSmoothness(requires);
        splats.SetSplatPrototypes({ Layer(NewLayerTexture(ColorRGBA32(100, 100, 100, 255), kTexFormatRGB24), 0.25f) });
        SetWeights(splats, 0, 255, 0, 0, 0);
        splats.RecalculateBasemap(false);
        const ColorRGBA32 texel = Texel(splats.GetBasemap(), 0, 0);
        EXPECT_EQ(99, texel.r);
        // With smoothness required, 0.25 * 255 is cut to 63 and then 63 * 255 >> 8 = 62. Otherwise
        // the missing alpha counts as 255, which gives 254.
        EXPECT_EQ(requires ? 62 : 254, texel.a) << requires;
    }
}

TEST_F(SplatDatabaseTest, ResolutionsAreClampedAndMissingTexturesBlendWhite)
{
    TerrainData& data = NewAsset();
    SplatDatabase& splats = data.GetSplatDatabase();
    // Both resolutions are held between 16 and 2048: 5000 drops to the upper limit, and the base
    // map's 3 rises to the lower one.
    splats.SetAlphamapResolution(5000);
    EXPECT_EQ(2048, splats.GetAlphamapResolution());
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(3);
    EXPECT_EQ(16, splats.GetBaseMapResolution());
    EXPECT_EQ(4, splats.GetSpecularMetallicMap()->GetDataWidth());

    // Recording starts after the resolution changes, so the first entry belongs to the missing
    // texture.
    LogRecorder log;
    SplatPrototype missing;
    splats.SetSplatPrototypes({ missing });
    // White at full weight goes through the byte blend and comes out as 255 * 255 >> 8 = 254,
    // unlike the pure 255 of a terrain with no layers at all.
    EXPECT_EQ(ColorRGBA32(254, 254, 254, 254).GetUInt32(), Texel(splats.GetBasemap(), 2, 2).GetUInt32());
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ("TerrainData is missing splat texture 0.", log.entries()[0].text);
    EXPECT_EQ(data.GetInstanceID(), log.entries()[0].instanceID);
}

TEST_F(SplatDatabaseTest, AnAlphamapOfAnotherSizeCorrectsTheResolutionOnce)
{
    TerrainData& data = NewAsset(16, 16);
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetSplatPrototypes({ Layer(NewLayerTexture(ColorRGBA32(255, 255, 255, 255))) });
    // Changes the setting to 32 while the existing alphamap stays 16 x 16, which creates the
    // mismatch.
    splats.Init(32, 16);
    LogRecorder log;
    dynamic_array<uint8_t> weights(kMemTempAlloc);
    splats.GetAlphamaps(weights, true);
    // The texture wins over the setting, so the painted weights are kept rather than resampled.
    EXPECT_EQ(16, splats.GetAlphamapResolution());
    EXPECT_EQ(256u, weights.size());
    // After the correction the sizes agree, so a second read adds no further message.
    splats.GetAlphamaps(weights, true);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("splatdatabase alphamap 0 texture size doesn't match alphamap resolution setting: please resave the "
              "terrain asset.",
              log.entries()[0].text);
}

TEST_F(SplatDatabaseTest, AChangedColourSpaceRecomputesAndConsistencyRepairsTheList)
{
    TerrainData& data = NewAsset();
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetSplatPrototypes({ Layer(NewLayerTexture(ColorRGBA32(255, 255, 255, 255), kTexFormatRGBA32,
                                                      kTexColorSpaceSRGB)) });
    SetWeights(splats, 0, 128, 0, 0, 0);
    splats.RecalculateBasemap(false);
    EXPECT_EQ(127, Texel(splats.GetBasemap(), 0, 0).r);
    SetTestColorSpace(kLinearColorSpace);
    // Nothing asked for a rebuild between the two reads. GetBasemap itself notices that the active
    // space differs from the one the map was blended in.
    EXPECT_EQ(180, Texel(splats.GetBasemap(), 0, 0).r);

    // Empties the list directly to imitate an asset whose alphamaps are lost while its layer
    // remains.
    splats.m_AlphaTextures.clear();
    splats.CheckConsistency();
    ASSERT_EQ(1, splats.GetAlphaTextureCount());
    EXPECT_TRUE(splats.IsBasemapDirty());
    dynamic_array<uint8_t> weights(kMemTempAlloc);
    splats.GetAlphamaps(weights, true);
    // The replacement map starts with full weight for the first layer; the 128 painted earlier
    // went with the old map.
    EXPECT_EQ(255, weights[0]);
}
} // namespace

namespace
{
TEST_F(SplatDatabaseTest, StoredSizesPastTheirLimitsAreRepairedBeforeAnythingIsMade)
{
    // A few stored bytes may say 2^20 texels a side and any number of layers:
    // the load would make alphamaps, weights and a base map of terabytes.
    TerrainData& data = NewAsset(1 << 20, -7);
    // The name is set before loading because the expected messages quote it. They also quote
    // 1048576 and -7, which shows that Init stores its arguments unclamped.
    data.SetName("Hostile");
    SplatDatabase& splats = data.GetSplatDatabase();
    // Bypasses SetSplatPrototypes, so the excess layers are still there when the load begins.
    splats.m_Splats.assign(40, Layer(nullptr));
    LogRecorder log;
    // Loading has two steps, and the threaded one runs first. The results are checked after both,
    // so the test does not depend on which of them makes the repair.
    data.AwakeFromLoadThreaded();
    data.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(512, splats.GetAlphamapResolution());
    EXPECT_EQ(512, splats.GetBaseMapResolution());
    EXPECT_EQ(SplatDatabase::kMaxSplatLayers, splats.GetDepth());
    // 32 remaining layers at four per map make 8 alphamaps.
    EXPECT_EQ(8, splats.GetAlphaTextureCount());
    ASSERT_NE(nullptr, splats.GetAlphaTexture(7));
    EXPECT_EQ(512, splats.GetAlphaTexture(7)->GetDataWidth());
    ASSERT_NE(nullptr, splats.GetBasemap());
    EXPECT_EQ(512, splats.GetBasemap()->GetDataWidth());
    const std::vector<std::string> expected = {
        "The terrain asset 'Hostile' stores an alphamap resolution of 1048576, outside 16 to 2048: 512 is used.",
        "The terrain asset 'Hostile' stores a base map resolution of -7, outside 16 to 2048: 512 is used.",
        "The terrain asset 'Hostile' stores 40 splat layers, more than the 32 it can draw: the layers past the 32nd "
        "are dropped.",
    };
    const std::vector<std::string> texts = log.texts();
    // Exactly one of each: a repair must not be reported again by the second loading step.
    for (const std::string& line : expected)
        EXPECT_EQ(1, std::count(texts.begin(), texts.end(), line)) << line;
    for (const LogRecorder::Entry& entry : log.entries())
    {
        // Entries that do not name the asset are passed over; those that do must carry its
        // instance ID, so the message can be traced to the asset.
        if (entry.text.find("Hostile") != std::string::npos)
        {
            EXPECT_EQ(data.GetInstanceID(), entry.instanceID);
        }
    }
    // Within the limits nothing more is said.
    EXPECT_FALSE(splats.RepairStoredSizes());
}
} // namespace
