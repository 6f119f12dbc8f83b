/*
 * Renders small objects through RenderAlbedo and RenderEmissive and reads the texels back as
 * numbers. Each test makes meta-shader materials and quads through the fixture, lists them as
 * AlbedoRendererObject entries with their placements, and checks which texels were filled and with
 * what. With postprocessing an 8 x 8 target comes back as 4 x 4 after one dilation and one
 * halving; without it the target comes back at 8 x 8. The terrain test swaps in its own
 * ITerrainManager to supply the mesh and material, and the last test runs without the fixture and
 * so without a device.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/GI/Tests/GILlvmpipeTest.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Terrain/Terrain.h"

// The meta-pass render of albedo and emission targets on the GL core device
// over Mesa's software rasteriser. The fixture's meta pass places a unit quad
// by the object's realtime-lightmap scale and offset and writes _Color for the
// albedo target and _EmissionColor for the emission target.

namespace
{
// The fragment stage writes alpha 1 wherever the quad lands, so alpha in the result tells drawn
// texels from empty ones, even where the drawn colour is black.
const char* const kMetaGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\nuniform vec4 orvel_DynamicLightmapST;\n"
    "void main() { gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xy * orvel_DynamicLightmapST.xy + "
    "orvel_DynamicLightmapST.zw, 0.0, 1.0); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _EmissionColor;\nuniform vec4 orvel_MetaFragmentControl;\n"
    "out vec4 color;\nvoid main() { color = orvel_MetaFragmentControl.x > 0.5 ? vec4(_Color.rgb, 1.0) : "
    "vec4(_EmissionColor.rgb, 1.0); }\n#endif\n";

class AlbedoRenderLlvmpipeTest : public GILlvmpipeTest
{
protected:
    /// A material of the meta shader with its albedo, emission and GI flags.
    Orvel::Material* MetaMaterial(const ColorRGBAf& albedo, const ColorRGBAf& emission, uint32_t flags)
    {
        // Made on the first call and then shared by the materials of one test. GoogleTest builds a
        // new fixture object for each test, so the pointer does not carry over to the next. The
        // shader has a ForwardBase pass ahead of the Meta pass, so the Meta pass is not simply the
        // first one.
        if (m_Shader == nullptr)
            m_Shader = GLSLShader("Shader \"Test/GIMeta\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) "
                                  "_EmissionColor (\"Emission\", Color) = (0, 0, 0, 0) _MainTex (\"Texture\", 2D) = \"white\" {} }\nSubShader {\n"
                                  "Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
                                  "Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
                                  "Pass { Tags { \"LightMode\"=\"Meta\" } Cull Off ZTest Always ZWrite Off "
                                  "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
                                  "}\n}\n",
                                  kMetaGLSL);
        return GIMaterial(m_Shader, albedo, emission, flags);
    }

    /// A mesh renderer showing the unit quad with the material, or with no slots: its instance ID.
    int QuadObject(Orvel::Material* material) { return QuadRenderer(material).GetInstanceID(); }

private:
    Shader* m_Shader = nullptr;
};

/// Terrains with a splat base material and a GI proxy mesh; the splat base
/// texture's placement is noted whenever the proxy mesh is asked for.
class AlbedoTerrains : public ITerrainManager
{
public:
    // Null for any terrain but withBase, which is how a terrain without a splat base is played.
    Orvel::Material* TryGetSplatBaseMaterial(Terrain* terrain) override { return terrain == withBase ? base : nullptr; }
    int GetSplatBaseMaterialTextureName() const override { return Lumora::FastPropertyName("_MainTex").index; }
    Mesh* GetEnlightenProxyMesh(Terrain* terrain) override
    {
        // Noted before the terrain is compared, so a request for any terrain adds an entry. The
        // size of placements is therefore the number of times a proxy mesh was asked for, and each
        // entry shows the material's state at that moment.
        if (base != nullptr)
            placements.push_back(base->GetTextureScaleAndOffset(GetSplatBaseMaterialTextureName()));
        return terrain == withBase ? proxy : nullptr;
    }
    Terrain* withBase = nullptr;
    Orvel::Material* base = nullptr;
    Mesh* proxy = nullptr;
    std::vector<Vector4f> placements;
};

/// The object covers the lower-left quarter of the target.
AlbedoRendererObject LowerLeftQuarter(int instanceID)
{
    // The first vector is the lightmap placement, half size at the origin; the second is the chunk
    // placement, here the whole texture. On an 8 x 8 target the unit quad then covers texels 0 to
    // 3 in both directions.
    return AlbedoRendererObject{ instanceID, Vector4f(0.5f, 0.5f, 0.0f, 0.0f), Vector4f(1.0f, 1.0f, 0.0f, 0.0f) };
}

std::string Texel(const ColorRGBA32& t)
{
    return std::to_string(t.r) + " " + std::to_string(t.g) + " " + std::to_string(t.b) + " " + std::to_string(t.a);
}
} // namespace

TEST_F(AlbedoRenderLlvmpipeTest, AlbedoIsDrawnAtTheLightmapPlacementDilatedAndDownsampled)
{
    AlbedoRendererObjects objects;
    objects.push_back(LowerLeftQuarter(QuadObject(MetaMaterial(ColorRGBAf(0.8f, 0.4f, 0.2f, 1), ColorRGBAf(0, 0, 0, 0), 0))));
    ColorRGBA32 out[16];
    // One dilation and one halving: the 8 x 8 target becomes 4 x 4, which is why out holds 16
    // texels. A larger target or fewer halvings needs a larger array.
    ASSERT_TRUE(RenderAlbedo(8, 8, objects, out, 1, 1, kGIRenderAlbedo, true, nullptr));
    EXPECT_FALSE(m_Device->IsInsideFrame()) << "the frame it began is ended";
    // Texels (0..1, 0..1) lie inside the quad; the column and row at 2 take half
    // a dilated ring; 3 stays empty.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            const ColorRGBA32& t = out[y * 4 + x];
            // 0.8 * 255 = 204, 0.4 * 255 = 102 and 0.2 * 255 = 51, with 2 steps of tolerance.
            EXPECT_NEAR(204, t.r, 2) << x << "," << y << ": " << Texel(t);
            EXPECT_NEAR(102, t.g, 2) << x << "," << y << ": " << Texel(t);
            EXPECT_NEAR(51, t.b, 2) << x << "," << y << ": " << Texel(t);
            EXPECT_EQ(255, t.a) << x << "," << y;
        }
    // Output column 2 averages target columns 4 and 5. The quad ends at column 3 and one dilation
    // fills column 4 only, so alpha is a mix of 255 and 0 and lies strictly between them.
    EXPECT_GT(out[0 * 4 + 2].a, 0) << "the dilated ring reaches the next texel: " << Texel(out[2]);
    EXPECT_LT(out[0 * 4 + 2].a, 255) << Texel(out[2]);
    for (int i = 0; i < 4; ++i)
    {
        // Output column and row 3 come from target texels 6 and 7, out of reach of a single
        // dilation.
        EXPECT_EQ("0 0 0 0", Texel(out[i * 4 + 3])) << "column 3, row " << i;
        EXPECT_EQ("0 0 0 0", Texel(out[3 * 4 + i])) << "row 3, column " << i;
    }
}

TEST_F(AlbedoRenderLlvmpipeTest, EmissionIsDrawnOnlyForTheRenderTypesTheMaterialFlagsAllow)
{
    struct Case
    {
        uint32_t flags;
        GIRenderType type;
        bool drawn;
    };
    // A material is drawn when its flags share a bit with the requested type, 1 for realtime and 2
    // for baked, unless bit 4 is set. Flags 2 thus fail against realtime alone but pass against
    // both types together, and flags 0 never match.
    const Case cases[] = {
        { 1, kGIRenderRealtimeEmissive, true },
        { 2, kGIRenderRealtimeEmissive, false },
        { 2, (GIRenderType)(kGIRenderRealtimeEmissive | kGIRenderBakedEmissive), true },
        { 1 | 4, kGIRenderRealtimeEmissive, false }, // emission marked black
        { 0, (GIRenderType)(kGIRenderRealtimeEmissive | kGIRenderBakedEmissive), false },
    };
    for (const Case& c : cases)
    {
        AlbedoRendererObjects objects;
        // The grey albedo differs from the green emission, so drawing with the wrong meta output
        // would give equal channels instead of green alone.
        objects.push_back(LowerLeftQuarter(QuadObject(MetaMaterial(ColorRGBAf(0.5f, 0.5f, 0.5f, 1), ColorRGBAf(0, 0.6f, 0, 1), c.flags))));
        ColorRGBA32 out[16];
        ASSERT_TRUE(RenderEmissive(8, 8, objects, out, 1, 1, c.type, true, nullptr));
        // 0.6 * 255 = 153. A material that is left out still lets the call succeed and leaves the
        // target at zero.
        const std::string expected = c.drawn ? "0 153 0 255" : "0 0 0 0";
        EXPECT_EQ(expected, Texel(out[0])) << "flags " << c.flags << " type " << c.type;
    }
}

TEST_F(AlbedoRenderLlvmpipeTest, RenderersWithoutMaterialSlotsLeaveTheTargetEmpty)
{
    AlbedoRendererObjects objects;
    objects.push_back(LowerLeftQuarter(QuadObject(nullptr)));
    objects.push_back(LowerLeftQuarter(0)); // no object of that ID
    ColorRGBA32 out[4 * 4];
    // Entries that cannot be drawn are passed over; they do not make the render fail.
    ASSERT_TRUE(RenderAlbedo(8, 8, objects, out, 1, 1, kGIRenderAlbedo, true, nullptr));
    for (const ColorRGBA32& t : out)
        EXPECT_EQ("0 0 0 0", Texel(t));
}

TEST_F(AlbedoRenderLlvmpipeTest, WithoutPostprocessingTheTargetIsCopiedAtItsOwnSize)
{
    AlbedoRendererObjects objects;
    objects.push_back(LowerLeftQuarter(QuadObject(MetaMaterial(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 0, 0), 0))));
    ColorRGBA32 out[8 * 8];
    // With postprocessing off the dilation and halving counts of 1 have no effect, so out must
    // hold all 64 texels.
    ASSERT_TRUE(RenderAlbedo(8, 8, objects, out, 1, 1, kGIRenderAlbedo, false, nullptr));
    EXPECT_EQ("255 0 0 255", Texel(out[0]));
    // Column 3 of row 3 is the quad's last texel and column 4 the first one outside it, so this
    // pair pins down the edge.
    EXPECT_EQ("255 0 0 255", Texel(out[3 * 8 + 3]));
    EXPECT_EQ("0 0 0 0", Texel(out[3 * 8 + 4])) << "no dilation";
    EXPECT_EQ("0 0 0 0", Texel(out[7 * 8 + 7]));
}

TEST_F(AlbedoRenderLlvmpipeTest, ATerrainDrawsItsProxyMeshWithItsSplatBaseOnTheChunk)
{
    AlbedoTerrains terrains;
    Terrain* terrain = NewObject<Terrain>(ClassTraits_Terrain::kClassID);
    Terrain* bare = NewObject<Terrain>(ClassTraits_Terrain::kClassID);
    terrains.withBase = terrain;
    terrains.base = MetaMaterial(ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 0, 0), 0);
    terrains.proxy = UnitQuad();
    ITerrainManager* saved = GetITerrainManager();
    SetITerrainManager(&terrains);

    AlbedoRendererObjects objects;
    const Vector4f chunk(0.5f, 1.0f, 0.5f, 0.0f);
    objects.push_back(AlbedoRendererObject{ terrain->GetInstanceID(), Vector4f(0.5f, 0.5f, 0.0f, 0.0f), chunk });
    // Placed in the upper right quarter, away from the first terrain, so anything drawn for it
    // would show at output texel (3, 3).
    objects.push_back(AlbedoRendererObject{ bare->GetInstanceID(), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), chunk }); // no splat base
    ColorRGBA32 out[16];
    const bool rendered = RenderAlbedo(8, 8, objects, out, 1, 1, kGIRenderAlbedo, true, nullptr);
    // Put back before the first ASSERT: a failing ASSERT returns from the test, and the global
    // would be left pointing at the local terrains object.
    SetITerrainManager(saved);
    ASSERT_TRUE(rendered);

    EXPECT_EQ("0 255 0 255", Texel(out[0])) << "the proxy mesh at the terrain's placement";
    EXPECT_EQ("0 0 0 0", Texel(out[3 * 4 + 3])) << "a terrain without a splat base draws nothing";
    // The bare terrain adds no entry, so its proxy mesh is not even asked for once its splat base
    // turns out to be null.
    ASSERT_EQ(2u, terrains.placements.size()) << "solid, then wireframe";
    for (const Vector4f& placement : terrains.placements)
        EXPECT_EQ(chunk, placement) << "the splat base texture on the chunk while drawn";
    // The material is shared by the terrain's chunks, so a chunk placement left on it would carry
    // over into later draws.
    EXPECT_EQ(Vector4f(1, 1, 0, 0), terrains.base->GetTextureScaleAndOffset(terrains.GetSplatBaseMaterialTextureName()))
        << "and on the whole texture afterwards";
}

// A plain TEST, since the fixture would create a device. The object list is empty, so the failure
// comes from the missing device alone.
TEST(AlbedoRenderWithoutDevice, AlbedoNeedsAGraphicsDevice)
{
    ASSERT_FALSE(IsGfxDevice());
    LogCapture log;
    AlbedoRendererObjects objects;
    ColorRGBA32 out[4];
    EXPECT_FALSE(RenderAlbedo(4, 4, objects, out, 1, 1, kGIRenderAlbedo, true, nullptr));
    EXPECT_EQ(1, log.Count("Error: Global Illumination requires a graphics device to render albedo."));
}
