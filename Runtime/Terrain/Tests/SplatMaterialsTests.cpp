// The ground materials of a terrain: shader choice, passes per alphamap and
// the per-layer properties they bind.
#include <memory>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Builds SplatMaterials for small terrains and reads the bound properties back from the resulting
// materials. Shaders are generated from text and registered by name in the script mapper, so the
// set a test registers decides which shader is chosen or which fallback applies. The flow is to
// add shaders, make an asset with some layers, call Build, then change the asset or template and
// call UpdateMaterials to see what follows. The materials refer to the shaders, so they have to go
// first at the end.
bool SplatMaterialsColorSpace(ColorSpace& space)
{
    space = kGammaColorSpace;
    return true;
}

/// Every property a splat pass may read.
std::string SplatPassProperties()
{
    // The defaults are white, bump or 1 for the layer slots, whereas an unused slot is expected to
    // read null or 0. A slot that SplatMaterials failed to clear would therefore show its default
    // and be noticed.
    std::string p = "_MainTex (\"B\", 2D) = \"white\" {} _Control (\"C\", 2D) = \"white\" {} "
                    "_SpecColor (\"SC\", Color) = (1, 1, 1, 1) _Shininess (\"Sh\", Float) = 0 ";
    for (int j = 0; j < 4; ++j)
    {
        const std::string d = std::to_string(j);
        p += "_Splat" + d + " (\"S\", 2D) = \"white\" {} _Normal" + d + " (\"N\", 2D) = \"bump\" {} _Specular" + d +
             " (\"P\", Color) = (1, 1, 1, 1) _Metallic" + d + " (\"M\", Float) = 1 _Smoothness" + d +
             " (\"G\", Float) = 1 ";
    }
    return p;
}

// Owns the shaders and the current SplatMaterials, and pins the colour space to gamma so that
// colours read back from a material equal those passed in.
class SplatMaterialsTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // The shader system, the mapper and the program factory all have to be in place before a
        // test's first AddShader, which parses text and registers the result.
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        m_Factory.Install();
        m_Query = GetActiveColorSpaceQuery();
        SetActiveColorSpaceQuery(&SplatMaterialsColorSpace);
    }
    void TearDown() override
    {
        // Order matters: the materials go while their shaders still exist, and the shaders leave
        // the mapper before they are destroyed, so it keeps no entry for a dead object. The cached
        // passes are reset last, when no test shader is left to refill them.
        m_Materials.reset();
        for (auto& shader : m_Shaders)
            GetScriptMapper().GetShaders().Remove(shader->get()->GetInstanceID());
        m_Shaders.clear();
        Orvel::Material::ResetAllMaterialsCachedPasses();
        SetActiveColorSpaceQuery(m_Query);
        TerrainTest::TearDown();
    }

    Shader* AddShader(const std::string& name, const std::string& properties, const std::string& extra = "")
    {
        // The fixture keeps ownership; the returned pointer is valid until TearDown clears the
        // list.
        m_Shaders.emplace_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetShaderIsBaked(false);
        std::string text = MaterialTests::PlainShaderText(name, properties);
        // Puts the extra text in front of the last closing brace, so it ends up inside the shader
        // block.
        text.insert(text.rfind('}'), extra);
        shader->SetScript(OrvelStr(text.c_str()));
        // Shader choice goes by name, so a shader has to be in the mapper before Build is called.
        GetScriptMapper().AddShader(*shader);
        return shader;
    }
    /// The three legacy diffuse shaders and "Diffuse".
    void AddDiffuseShaders()
    {
        AddShader("Nature/Terrain/Diffuse", SplatPassProperties());
        AddShader("Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", SplatPassProperties());
        AddShader("Diffuse", "_MainTex (\"B\", 2D) = \"white\" {} _SpecColor (\"SC\", Color) = (1, 1, 1, 1)");
    }

    // Width and length differ by default, so swapped axes would give a wrong tiling.
    TerrainData& NewAsset(int layers, const Vector3f& size = Vector3f(800, 600, 400))
    {
        TerrainData& data = NewTerrainData();
        data.GetHeightmap().SetResolution(33);
        data.GetHeightmap().SetSize(size);
        data.GetSplatDatabase().Init(16, 16);
        // Every layer gets its own texture, so the tests can tell by pointer which layer landed in
        // which slot. RGB24 has no alpha, which leaves smoothness to the layer's own value.
        std::vector<SplatPrototype> prototypes((size_t)layers);
        for (int i = 0; i < layers; ++i)
            prototypes[(size_t)i].texture = PPtr<Texture2D>(NewLayerTexture(kTexFormatRGB24));
        data.GetSplatDatabase().SetSplatPrototypes(prototypes);
        return data;
    }
    Texture2D* NewLayerTexture(TextureFormat format)
    {
        Texture2D* texture = NewObject<Texture2D>(Texture2D::GetClassIDStatic());
        texture->Reset();
        // The texels are never filled in, because these tests look at which texture is bound and
        // at its format, not at its contents.
        EXPECT_TRUE(texture->InitTexture(4, 4, format, 0, 1));
        return texture;
    }
    // Replaces the previous SplatMaterials, so a reference from an earlier Build must not be used
    // afterwards. The specular colour has blue 51, which reads back as 51 / 255 = 0.2, and the
    // shininess is 0.5.
    SplatMaterials& Build(TerrainData* data, int materialType = 1, Orvel::Material* templateMaterial = nullptr)
    {
        m_Materials.reset(new SplatMaterials(PPtr<TerrainData>(data), PPtr<Orvel::Material>(templateMaterial),
                                             GetDefaultShaderNames(materialType), ColorRGBA32(255, 0, 51, 255), 0.5f));
        return *m_Materials;
    }

    std::unique_ptr<SplatMaterials> m_Materials;

private:
    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_Shaders;
    ShaderTests::ProgramFactory m_Factory;
    ActiveColorSpaceQuery m_Query = nullptr;
};

int PropertyOf(const char* name)
{
    return MaterialTests::Prop(name);
}
}

TEST_F(SplatMaterialsTest, PassesBindFourLayersEach)
{
    AddDiffuseShaders();
    // Six layers fill the first pass and leave the second half empty, which covers both bound and
    // unused slots.
    TerrainData& data = NewAsset(6);
    SplatMaterials& materials = Build(&data);
    dynamic_array<Orvel::Material*> passes(kMemTempAlloc);
    materials.GetMaterials(passes);
    ASSERT_EQ(2u, passes.size());
    Orvel::Material& second = *passes[1];
    const std::vector<SplatPrototype>& layers = data.GetSplatDatabase().GetSplatPrototypes();
    // Slot j of pass p takes layer p * 4 + j, so layer 4 is slot 0 of the second pass.
    EXPECT_EQ((Texture*)(Texture2D*)layers[4].texture, second.GetTexture(PropertyOf("_Splat0")));
    EXPECT_EQ((Texture*)(Texture2D*)layers[5].texture, second.GetTexture(PropertyOf("_Splat1")));
    // Null rather than some earlier texture: a material kept across updates would otherwise go on
    // drawing a removed layer.
    for (const char* cleared : {"_Splat2", "_Splat3", "_Normal2", "_Normal3"})
        EXPECT_EQ(nullptr, second.GetTexture(PropertyOf(cleared))) << cleared;
    for (const char* black : {"_Specular2", "_Specular3"})
        EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), second.GetColor(PropertyOf(black))) << black;
    for (const char* zero : {"_Metallic2", "_Metallic3"})
        EXPECT_EQ(0.0f, second.GetFloat(PropertyOf(zero))) << zero;
    // The second pass adds to what the first has drawn, so its render queue is one higher and it
    // comes later.
    EXPECT_EQ(passes[0]->GetCustomRenderQueue() + 1, second.GetCustomRenderQueue());
    // The control texture must come from the same group of four as the layers, or the weights
    // would be applied to the wrong textures.
    EXPECT_EQ((Texture*)data.GetSplatDatabase().GetAlphaTexture(1), second.GetTexture(PropertyOf("_Control")));
    // Legacy settings reach every material, the base-map one too.
    for (Orvel::Material* m : {passes[0], passes[1], materials.GetSplatBaseMaterial()})
        EXPECT_NEAR(0.2f, m->GetColor(PropertyOf("_SpecColor")).b, 1e-6f);
    EXPECT_EQ(0.5f, second.GetFloat(PropertyOf("_Shininess")));
}

TEST_F(SplatMaterialsTest, PassCountFollowsTheAlphamaps)
{
    AddDiffuseShaders();
    // The count is layers / 4 rounded up, so 5 layers need 2 passes. No layers still give one
    // pass, so the ground is drawn, and 40 layers stop at 8 passes, which is 32 layers.
    const struct
    {
        int layers;
        size_t passes;
    } cases[] = {{0, 1}, {1, 1}, {4, 1}, {5, 2}, {12, 3}, {40, 8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layers);
        SplatMaterials& materials = Build(&NewAsset(c.layers));
        dynamic_array<Orvel::Material*> passes(kMemTempAlloc);
        materials.GetMaterials(passes);
        EXPECT_EQ(c.passes, passes.size());
    }
    TerrainData& data = NewAsset(12);
    SplatMaterials& materials = Build(&data);
    // Goes from 12 layers to 3, so the passes drop from three to one. The prototypes are empty
    // because just their number matters here.
    data.GetSplatDatabase().SetSplatPrototypes(std::vector<SplatPrototype>(3));
    materials.UpdateMaterials();
    EXPECT_NE(nullptr, materials.GetPassMaterial(0));
    // Passes past the new count must read as null, so that they are not drawn with alphamaps that
    // are gone.
    EXPECT_EQ(nullptr, materials.GetPassMaterial(1));
    EXPECT_EQ(nullptr, materials.GetPassMaterial(2));
}

TEST_F(SplatMaterialsTest, LayerTilingSmoothnessAndNormalMaps)
{
    AddDiffuseShaders();
    TerrainData& data = NewAsset(6);
    // Works on a copy, since changes to the layers take effect through SetSplatPrototypes.
    std::vector<SplatPrototype> layers = data.GetSplatDatabase().GetSplatPrototypes();
    layers[0].tileSize = Vector2f(50, 25);
    layers[0].tileOffset = Vector2f(10, 5);
    // RGBA32 brings an alpha channel, while layer 2 keeps its RGB24 texture. Both have a
    // smoothness of 0.3, so any difference in the result comes from the format.
    layers[0].texture = PPtr<Texture2D>(NewLayerTexture(kTexFormatRGBA32));
    layers[0].smoothness = 0.3f;
    layers[2].smoothness = 0.3f;
    layers[1].normalMap = PPtr<Texture2D>(NewLayerTexture(kTexFormatRGBA32));
    layers[2].normalMap = PPtr<Texture2D>(NewLayerTexture(kTexFormatRGBA32));
    data.GetSplatDatabase().SetSplatPrototypes(layers);
    SplatMaterials& materials = Build(&data);
    Orvel::Material& first = *materials.GetPassMaterial(0);
    const Vector4f st = first.GetTextureScaleAndOffset(PropertyOf("_Splat0"));
    // Tiling is terrain size over tile size: 800 / 50 = 16 and 400 / 25 = 16. The offset is in
    // tiles: 10 / 50 and 5 / 25 are both 0.2. The terrain's height of 600 plays no part.
    EXPECT_FLOAT_EQ(16.0f, st.x);
    EXPECT_FLOAT_EQ(16.0f, st.y);
    EXPECT_FLOAT_EQ(0.2f, st.z);
    EXPECT_FLOAT_EQ(0.2f, st.w);
    // With an alpha texture the smoothness is read per texel, so the factor is 1 and the layer's
    // 0.3 is ignored.
    EXPECT_EQ(1.0f, first.GetFloat(PropertyOf("_Smoothness0"))); // alpha texture
    EXPECT_FLOAT_EQ(0.3f, first.GetFloat(PropertyOf("_Smoothness2")));
    // The keyword is set per pass: layers 1 and 2 have normal maps and belong to the first pass,
    // while layers 4 and 5 have none.
    EXPECT_TRUE(first.IsKeywordEnabled("_TERRAIN_NORMAL_MAP"));
    EXPECT_FALSE(materials.GetPassMaterial(1)->IsKeywordEnabled("_TERRAIN_NORMAL_MAP"));
}

TEST_F(SplatMaterialsTest, MissingShadersFallBackToDiffuseWithOneError)
{
    AddShader("Diffuse", "_MainTex (\"B\", 2D) = \"white\" {}");
    LogRecorder log;
    SplatMaterials& materials = Build(&NewAsset(4), 0);
    int errors = 0;
    // Counts just the message about missing shaders, so unrelated log entries do not disturb the
    // result.
    for (const auto& entry : log.entries())
        errors += entry.text == "Unable to find shaders used for the terrain engine. Please include "
                                "Nature/Terrain/Diffuse shader in Graphics settings."
                      ? 1
                      : 0;
    EXPECT_EQ(1, errors);
    Shader* diffuse = GetScriptMapper().FindShader("Diffuse");
    // All three roles fall back to the same shader, so the terrain can still be drawn, without its
    // splat layers being blended.
    EXPECT_EQ(diffuse, materials.GetFirstPassShader());
    EXPECT_EQ(diffuse, materials.GetAddPassShader());
    EXPECT_EQ(diffuse, materials.GetBaseMapShader());
}

TEST_F(SplatMaterialsTest, WithoutAnyShaderNoMaterialIsMade)
{
    LogRecorder log;
    // No shader is registered here, not even the fallback. Construction must still succeed, and
    // callers have to expect null materials.
    SplatMaterials& materials = Build(&NewAsset(4));
    EXPECT_EQ(nullptr, materials.GetPassMaterial(0));
    EXPECT_EQ(nullptr, materials.GetSplatBaseMaterial());
    EXPECT_FALSE(log.entries().empty());
}

TEST_F(SplatMaterialsTest, SpecularTypeUsesItsOwnBaseMapShader)
{
    // Type 2 has a base-map shader of its own, so "Diffuse" is left out and cannot be picked by
    // accident.
    AddShader("Nature/Terrain/Specular", SplatPassProperties());
    AddShader("Hidden/TerrainEngine/Splatmap/Specular-AddPass", SplatPassProperties());
    Shader* base = AddShader("Hidden/TerrainEngine/Splatmap/Specular-Base",
                             "_MainTex (\"B\", 2D) = \"white\" {} _SpecColor (\"SC\", Color) = (1, 1, 1, 1)");
    SplatMaterials& materials = Build(&NewAsset(4), 2);
    EXPECT_EQ(base, materials.GetBaseMapShader());
    ASSERT_NE(nullptr, materials.GetSplatBaseMaterial());
    EXPECT_NEAR(1.0f, materials.GetSplatBaseMaterial()->GetColor(PropertyOf("_SpecColor")).r, 1e-6f);
}

TEST_F(SplatMaterialsTest, TemplateEditsAreCopiedOnceAndANewShaderRebuilds)
{
    AddDiffuseShaders();
    // Both shaders declare _Tint, a property SplatMaterials has no layer value for, so what it
    // holds can come from the template or from the test's own write.
    Shader* custom = AddShader("Custom/Ground", SplatPassProperties() + "_Tint (\"T\", Float) = 0");
    Shader* other = AddShader("Custom/Other", SplatPassProperties() + "_Tint (\"T\", Float) = 0");
    // The test owns this material and destroys it at the end.
    Orvel::Material* templateMaterial = Orvel::Material::CreateMaterial(custom, 0);
    templateMaterial->SetFloat(PropertyOf("_Tint"), 2.0f);
    SplatMaterials& materials = Build(&NewAsset(4), 3, templateMaterial);
    Orvel::Material* pass = materials.GetPassMaterial(0);
    ASSERT_NE(nullptr, pass);
    EXPECT_EQ(custom, pass->GetShader());
    EXPECT_EQ(2.0f, pass->GetFloat(PropertyOf("_Tint")));
    templateMaterial->SetFloat(PropertyOf("_Tint"), 3.0f);
    materials.UpdateMaterials();
    // An edit to the template is copied into the existing material, so pointers to the passes stay
    // valid across such an update.
    EXPECT_EQ(pass, materials.GetPassMaterial(0));
    EXPECT_EQ(3.0f, pass->GetFloat(PropertyOf("_Tint")));
    // Writes to the pass behind the template's back. If UpdateMaterials copied on every call, the
    // 7 would be overwritten with 3.
    pass->SetFloat(PropertyOf("_Tint"), 7.0f);
    materials.UpdateMaterials();
    EXPECT_EQ(7.0f, pass->GetFloat(PropertyOf("_Tint"))); // unchanged template: no copy
    // A different shader cannot be handled by copying values, so the passes are made again. The
    // old pass pointer must not be used from here on, which is why the pass is fetched anew.
    templateMaterial->SetShader(other);
    materials.UpdateMaterials();
    ASSERT_NE(nullptr, materials.GetPassMaterial(0));
    EXPECT_EQ(other, materials.GetPassMaterial(0)->GetShader());
    // Lets go of the materials built from the template before the template itself is destroyed.
    m_Materials.reset();
    DestroySingleObject(templateMaterial);
}
