/*
 * Covers how GI code reads materials: a texture with its scale and offset, the material behind a
 * terrain, the meta pass index and the hashes of properties. The tests make shaders, textures and
 * materials through the MaterialTest helpers and compare what comes out. The terrain test also
 * replaces the global terrain manager with a fake for part of its run.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/InputHashes.h"
#include "Runtime/GI/SortedHashArray.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

using namespace MaterialTests;

namespace
{
class GITextureSTTest : public MaterialTest
{
protected:
    // The cast is unchecked, so classID has to name Texture2D or a class derived from it; the
    // tests pass Texture2D and Cubemap.
    Texture2D* MakeTexture(int classID) { return static_cast<Texture2D*>(Produce(classID)); }
};

// Fake manager that knows one terrain and compares addresses without reading through them, so the
// test can pass pointers to plain storage.
class SplatBaseTerrains : public ITerrainManager
{
public:
    Orvel::Material* TryGetSplatBaseMaterial(Terrain* terrain) override { return terrain == withMaterial ? material : nullptr; }
    Terrain* withMaterial = nullptr;
    Orvel::Material* material = nullptr;
};
} // namespace

TEST_F(GITextureSTTest, TextureAndItsScaleAndOffsetFromAMaterial)
{
    Orvel::Material* material = MakeMaterial(MakeShader(LitShaderText()));
    Texture2D* flat = MakeTexture(Texture2D::GetClassIDStatic());
    Texture2D* cube = MakeTexture(Cubemap::GetClassIDStatic());
    const int mainTex = Prop("_MainTex");
    material->SetTextureScaleAndOffset(mainTex, Vector2f(2.0f, 3.0f), Vector2f(0.25f, 0.5f));

    // The cubemap case shows that an unsuitable texture is dropped while the scale (2, 3) and
    // offset (0.25, 0.5) are still read. A missing property falls back to scale 1 and offset 0.
    const struct
    {
        const char* name;
        Texture2D* property;
        bool known;
        Texture2D* texture;
    } cases[] = { { "a 2D texture", flat, true, flat }, { "a cubemap", cube, true, nullptr }, { "no property", flat, false, nullptr } };
    for (const auto& c : cases)
    {
        material->SetTexture(mainTex, c.property);
        const TextureST st = c.known ? TextureST(*material, "_MainTex") : TextureST(*material, Lumora::FastPropertyName("_NotThere"));
        EXPECT_EQ(c.texture, st.texture) << c.name;
        EXPECT_EQ(c.known ? 2.0f : 1.0f, st.scale.x) << c.name;
        EXPECT_EQ(c.known ? 3.0f : 1.0f, st.scale.y) << c.name;
        EXPECT_EQ(c.known ? 0.25f : 0.0f, st.offset.x) << c.name;
        EXPECT_EQ(c.known ? 0.5f : 0.0f, st.offset.y) << c.name;
    }
    const TextureST plain;
    EXPECT_EQ(nullptr, plain.texture);
    EXPECT_EQ(1.0f, plain.scale.y);
    const TextureST wrapped(flat);
    EXPECT_EQ(flat, wrapped.texture);
    EXPECT_EQ(0.0f, wrapped.offset.x);
}

TEST_F(GITextureSTTest, TerrainMaterialIsItsSplatBase)
{
    ITerrainManager* saved = GetITerrainManager();
    Orvel::Material* material = MakeMaterial(MakeShader(LitShaderText()));
    SplatBaseTerrains terrains;
    // Sixteen bytes give two distinct addresses, at 0 and at 8, that serve as a terrain with a
    // splat base and one without.
    static char terrainStorage[16];
    terrains.withMaterial = reinterpret_cast<Terrain*>(terrainStorage);
    terrains.material = material;
    dynamic_array<Orvel::Material*> materials;
    // Has to run before SetITerrainManager, because it checks the answer with no manager in place.
    EXPECT_EQ(0, gi::GetMaterials(terrains.withMaterial, materials)) << "no terrain manager";
    SetITerrainManager(&terrains);
    EXPECT_EQ(1, gi::GetMaterials(terrains.withMaterial, materials));
    // The return value is the number added by this call, not the array's size: two calls return 1
    // each and leave two entries.
    EXPECT_EQ(1, gi::GetMaterials(terrains.withMaterial, materials));
    ASSERT_EQ(2u, materials.size()) << "appended";
    EXPECT_EQ(material, materials[1]);
    EXPECT_EQ(0, gi::GetMaterials(reinterpret_cast<Terrain*>(terrainStorage + 8), materials)) << "no splat base";
    EXPECT_EQ(0, gi::GetMaterials((Terrain*)nullptr, materials));
    EXPECT_EQ(2u, materials.size());
    SetITerrainManager(saved);
}

TEST_F(GITextureSTTest, MetaPassIsTheLastOfTheActiveSubShader)
{
    // Passes are numbered from 0: plain, Meta, Meta, ShadowCaster. The expected 2 is the second
    // Meta pass, so neither the first match nor the last pass of all will do.
    const std::string metaShader = "Shader \"Test/Meta\" {\nSubShader {\n"
                                   "Pass {" + Programs() + "}\n"
                                   "Pass { Tags { \"LightMode\"=\"Meta\" }" + Programs() + "}\n"
                                   "Pass { Tags { \"LightMode\"=\"Meta\" }" + Programs() + "}\n"
                                   "Pass { Tags { \"LightMode\"=\"ShadowCaster\" }" + Programs() + "}\n"
                                   "}\n}\n";
    const struct
    {
        const char* name;
        std::string shader;
        int index;
    } cases[] = { { "two meta passes", metaShader, 2 }, { "none", LitShaderText("Test/NoMeta"), -1 } };
    for (const auto& c : cases)
    {
        Orvel::Material* material = MakeMaterial(MakeShader(c.shader));
        EXPECT_EQ(c.index, GetMetaShaderPassIndex(*material)) << c.name;
        Lumora::Pass* pass = nullptr;
        // Starts at a value no case expects, so a call that leaves index alone fails, also when
        // there is no meta pass.
        int index = 7;
        GetMetaShaderPass(*material, pass, index);
        EXPECT_EQ(c.index, index) << c.name;
        EXPECT_EQ(c.index >= 0, pass != nullptr) << c.name;
    }
    Orvel::Material* bare = ProduceMaterial();
    EXPECT_EQ(-1, GetMetaShaderPassIndex(*bare)) << "no shader";
}

TEST_F(GITextureSTTest, MaterialHashesFollowThePropertiesNotTheTextures)
{
    Shader* shader = MakeShader(LitShaderText());
    Orvel::Material* a = MakeMaterial(shader);
    Orvel::Material* b = MakeMaterial(shader);
    a->SetFloat(Prop("_Gloss"), 0.25f);
    a->SetColor(Prop("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
    b->SetColor(Prop("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
    b->SetFloat(Prop("_Gloss"), 0.25f);
    const Hash128 first = gi::ComputeAllPropsHash(a);
    EXPECT_TRUE(Hash128Equal(first, gi::ComputeAllPropsHash(b))) << "set in another order";
    a->SetTexture(Prop("_MainTex"), static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic())));
    EXPECT_TRUE(Hash128Equal(first, gi::ComputeAllPropsHash(a))) << "only the texture changed";
    a->SetFloat(Prop("_Gloss"), 0.5f);
    EXPECT_FALSE(Hash128Equal(first, gi::ComputeAllPropsHash(a)));
    // Gloss goes back to 0.25 so that the flags are the only difference left that can change the
    // hash; the texture was shown above not to count.
    a->SetFloat(Prop("_Gloss"), 0.25f);
    a->SetGlobalIlluminationFlags(2);
    EXPECT_FALSE(Hash128Equal(first, gi::ComputeAllPropsHash(a))) << "the GI flags count";
    EXPECT_TRUE(Hash128Equal(Hash128(), gi::ComputeAllPropsHash(nullptr)));
    EXPECT_TRUE(Hash128Equal(Hash128(), gi::ComputeMetaPassHash(b))) << "no meta pass";
}
