// Patch meshes: instance counts from coverage, density and the dither table,
// the vertex budget, reproducible placement and the billboard bounds.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Terrain/Tests/DetailTestSupport.h"

namespace
{
// Builds meshes for single detail patches and checks them against counts, positions and colours
// worked out by hand. The tests paint coverage into an asset, then ask BuildMesh for one patch,
// one render mode and one density; a null answer means there was nothing to draw.
// ComputeVertexAndTriangleCount must agree with the mesh built from the same arguments, including
// where the vertex budget cuts the instances. Placement has to be reproducible, so meshes are also
// compared byte for byte through Bytes.
class DetailPatchMeshTest : public DetailTest
{
protected:
    /// An 8 x 8-cell patch grid of 4 x 4 patches with one quad prototype of the mode.
    DetailDatabase& QuadAsset(int mode = kDetailRenderWaving)
    {
        // 32 cells at 8 per patch make a 4 x 4 grid; on the 100-unit terrain that Build passes, a
        // patch is 25 units wide.
        TerrainData& data = NewDetailAsset(32, 8);
        DetailDatabase& details = data.GetDetailDatabase();
        details.SetDetailPrototypes({ TexturePrototype(NewDetailTexture(ColorRGBA32(200, 200, 200, 255)), mode) });
        return details;
    }

    Mesh* Build(DetailDatabase& details, int px, int py, DetailRenderMode mode, float density)
    {
        return Keep(details.BuildMesh(px, py, Vector3f(100.0f, 10.0f, 100.0f), mode, density));
    }

    /// Every channel of every vertex, then the indices, as bytes.
    static std::vector<uint8_t> Bytes(Mesh& mesh)
    {
        const VertexData& vertexData = mesh.GetVertexData();
        const size_t count = vertexData.GetVertexCount();
        std::vector<uint8_t> bytes;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            // A channel the mesh lacks adds no bytes, so two meshes with different channels differ
            // in length too.
            if (!vertexData.HasChannel((ShaderChannel)channel))
                continue;
            const ChannelInfo& info = vertexData.GetChannel(channel);
            const size_t size = info.dimension * GetChannelFormatSize(info.format);
            const uint8_t* data = vertexData.GetChannelPointer(channel);
            // Steps by the stride but copies the element's own size, so other channels interleaved
            // between vertices are not taken in twice.
            for (size_t v = 0; v < count; ++v, data += vertexData.GetChannelStride(channel))
                bytes.insert(bytes.end(), data, data + size);
        }
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        mesh.GetTriangles(triangles);
        const uint8_t* indices = reinterpret_cast<const uint8_t*>(triangles.data());
        bytes.insert(bytes.end(), indices, indices + triangles.size() * 4);
        return bytes;
    }
};

TEST_F(DetailPatchMeshTest, DensityPicksTheCellsWhoseDitherEntryIsHighEnough)
{
    struct Case
    {
        float density;
        int minimumEntry;
        int cells;
    };
    // With a coverage of 1 the density decides how high a cell's entry must be. The entries run
    // from 1 to 64, so those from 17 up are 64 - 17 + 1 = 48 cells, from 33 up 32, and from 49 up
    // 16.
    const Case cases[] = { { 1.0f, 1, 64 }, { 0.75f, 17, 48 }, { 0.5f, 33, 32 }, { 0.25f, 49, 16 } };
    DetailDatabase& details = QuadAsset();
    PaintPatch(details, 1, 2, 0, 1);
    for (const Case& c : cases)
    {
        Mesh* mesh = Build(details, 1, 2, kDetailRenderWaving, c.density);
        ASSERT_NE(nullptr, mesh) << c.density;
        // A multiset, so two instances in one cell are not mistaken for one. The cells are counted
        // over the whole grid: patch (1, 2) begins at (8, 16).
        std::multiset<std::pair<int, int> > expected;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (DitherEntry(x, y) >= c.minimumEntry)
                    expected.insert(std::make_pair(8 + x, 16 + y));
        // Checks the expected cells against the table first, so that a wrong dither entry shows
        // here and not as a wrong mesh.
        ASSERT_EQ((size_t)c.cells, expected.size());
        EXPECT_EQ(expected, InstanceCells(*mesh, 4, 32)) << c.density;
        EXPECT_EQ((size_t)c.cells * 6, mesh->GetTotalIndexCount());
    }
}

TEST_F(DetailPatchMeshTest, NoCoverageOrAnotherModeGivesNoMesh)
{
    DetailDatabase& details = QuadAsset();
    for (float density : { 0.0f, 0.5f, 1.0f })
        EXPECT_EQ(nullptr, Build(details, 0, 0, kDetailRenderWaving, density)) << density;
    PaintPatch(details, 0, 0, 0, 3);
    // The patch has coverage, but its one prototype is a waving one, so the other two modes find
    // nothing to draw.
    EXPECT_EQ(nullptr, Build(details, 0, 0, kDetailRenderVertexLit, 1.0f));
    EXPECT_EQ(nullptr, Build(details, 0, 0, kDetailRenderBillboard, 1.0f));
    // Starting at -1 shows that the counts are written even when they are zero.
    int vertices = -1, indices = -1;
    details.ComputeVertexAndTriangleCount(details.GetPatch(0, 0), kDetailRenderWaving, 0.0f, &vertices, &indices);
    // Density 0 leaves the dither offset, below 1.
    EXPECT_EQ(0, vertices);
    EXPECT_EQ(0, indices);
}

TEST_F(DetailPatchMeshTest, ABuiltMeshIsHiddenAndARebuildIsBitIdentical)
{
    DetailDatabase& details = QuadAsset();
    std::vector<int> coverage(64);
    // Coverage from 0 to 4 at density 0.8 gives fractions such as 1.6, so the dither and the
    // random placement both take part in the comparison.
    for (int i = 0; i < 64; ++i)
        coverage[i] = i % 5;
    details.SetLayer(8, 8, 8, 8, 0, coverage.data());
    Mesh* first = Build(details, 1, 1, kDetailRenderWaving, 0.8f);
    Mesh* second = Build(details, 1, 1, kDetailRenderWaving, 0.8f);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(61, first->GetHideFlags());
    EXPECT_NE(0, first->GetInstanceID());
    // The second build must not continue the random draws of the first; a generator shared between
    // builds would move the instances.
    EXPECT_EQ(Bytes(*first), Bytes(*second));
    EXPECT_EQ(first->GetLocalAABB(), second->GetLocalAABB());
    // Every instance stands on the flat ground inside its patch, scaled by the
    // prototype's sizes (1..2).
    std::vector<Vector3f> positions(first->GetVertexData().GetVertexCount());
    first->ExtractVertexArray(positions.data());
    for (const Vector3f& p : positions)
    {
        // Patch column 1 spans 25 to 50. An instance's root lies within it, while a quad up to 2
        // wide can reach 1 beyond on either side.
        EXPECT_GE(p.x, 25.0f - 1.0f);
        EXPECT_LE(p.x, 50.0f + 1.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 2.0f + 1e-4f);
    }
}

TEST_F(DetailPatchMeshTest, APatchOverTheVertexBudgetIsClampedWithTheWarning)
{
    TerrainData& data = NewDetailAsset(32, 8);
    DetailDatabase& details = data.GetDetailDatabase();
    MeshPrototypeParts eight;
    // 64 cells x 200 x 8 vertices would be 102400. The budget of 65000 leaves 65000 / 8 = 8125
    // whole instances, and at 18 indices each that is 146250.
    eight.vertexCount = 8;
    details.SetDetailPrototypes({ MeshPrototype(eight, kDetailRenderWaving) });
    PaintPatch(details, 0, 0, 0, 200);
    LogRecorder log;
    int vertices = 0, indices = 0;
    details.ComputeVertexAndTriangleCount(details.GetPatch(0, 0), kDetailRenderWaving, 1.0f, &vertices, &indices);
    EXPECT_EQ(65000, vertices);
    EXPECT_EQ(8125 * 18, indices);
    // Counted before Build runs, so the single warning comes from the count itself.
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("The combined number of detail object vertices in one single patch is exceeding the limit (65k). Try "
              "decreasing detail density or detail resolution per patch.",
              log.entries()[0].text);
    EXPECT_EQ(kLogModeWarning, log.entries()[0].mode);
    Mesh* mesh = Build(details, 0, 0, kDetailRenderWaving, 1.0f);
    ASSERT_NE(nullptr, mesh);
    // The built mesh stops at the same limit as the count; otherwise the two would disagree on the
    // size of the mesh.
    EXPECT_EQ(65000u, mesh->GetVertexData().GetVertexCount());
    EXPECT_EQ((size_t)8125 * 18, mesh->GetTotalIndexCount());
}

TEST_F(DetailPatchMeshTest, BillboardsStandAtTheirRootsWithCornerTangentsAndGrownBounds)
{
    TerrainData& data = NewDetailAsset(32, 8);
    DetailDatabase& details = data.GetDetailDatabase();
    DetailPrototype billboard = TexturePrototype(NewDetailTexture(ColorRGBA32(1, 2, 3, 255)), kDetailRenderBillboard);
    // Equal minimum and maximum sizes take the random size out, so the tangents and bounds below
    // have exact values.
    billboard.minWidth = billboard.maxWidth = 2.0f;
    billboard.minHeight = billboard.maxHeight = 1.0f;
    details.SetDetailPrototypes({ billboard });
    const int one = 1;
    details.SetLayer(0, 0, 1, 1, 0, &one);
    Mesh* mesh = Build(details, 0, 0, kDetailRenderBillboard, 1.0f);
    ASSERT_NE(nullptr, mesh);
    ASSERT_EQ(4u, mesh->GetVertexData().GetVertexCount());
    std::vector<Vector3f> positions(4);
    std::vector<Vector4f> tangents(4);
    mesh->ExtractVertexArray(positions.data());
    mesh->ExtractTangentArray(tangents.data());
    // The four vertices share the root position; their spread lies in the tangents as x offset and
    // height.
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(positions[0], positions[j]);
    // Half of the width 2 gives -1 and 1, the height gives 0 and 1, in the quad's corner order.
    EXPECT_EQ(Vector4f(-1, 0, 0, 0), tangents[0]);
    EXPECT_EQ(Vector4f(-1, 1, 0, 0), tangents[1]);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), tangents[2]);
    EXPECT_EQ(Vector4f(1, 0, 0, 0), tangents[3]);
    const AABB& bounds = mesh->GetLocalAABB();
    const Vector3f root = positions[0];
    // A box around the stored positions alone would be a single point. It has to grow by half the
    // width, 1, along both x and z.
    EXPECT_LE(bounds.CalculateMin().x, root.x - 1.0f);
    EXPECT_GE(bounds.CalculateMax().x, root.x + 1.0f);
    EXPECT_LE(bounds.CalculateMin().z, root.z - 1.0f);
    EXPECT_GE(bounds.CalculateMax().z, root.z + 1.0f);
    // The height is added upwards from the root, not to both sides.
    EXPECT_FLOAT_EQ(0.0f, bounds.CalculateMin().y);
    EXPECT_FLOAT_EQ(1.0f, bounds.CalculateMax().y);
}

TEST_F(DetailPatchMeshTest, CountsMatchTheBuiltMeshForEveryModeAndSkippedPrototypesGiveNothing)
{
    TerrainData& data = NewDetailAsset(32, 8);
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D* texture = NewDetailTexture(ColorRGBA32(1, 2, 3, 255));
    MeshPrototypeParts rock;
    rock.vertexCount = 6;
    MeshPrototypeParts fiveCorners;
    fiveCorners.vertexCount = 5;
    details.SetDetailPrototypes({
        TexturePrototype(texture, kDetailRenderWaving),
        TexturePrototype(texture, kDetailRenderBillboard),
        MeshPrototype(rock, kDetailRenderVertexLit),
        MeshPrototype(rock, kDetailRenderWaving),
        // Drawn by no mode: a vertex-lit quad has no normals, a billboard more than four corners.
        TexturePrototype(texture, kDetailRenderVertexLit),
        MeshPrototype(fiveCorners, kDetailRenderBillboard),
        TexturePrototype(texture, 7),
    });
    for (int p = 0; p < 7; ++p)
    {
        std::vector<int> coverage(64);
        // The values stay between 0 and 6 and are spread differently from layer to layer, so some
        // cells of the patch are bare and others hold several instances.
        for (int i = 0; i < 64; ++i)
            coverage[i] = (i * (p + 3)) % 7;
        details.SetLayer(8, 0, 8, 8, p, coverage.data());
    }
    for (int mode = 0; mode < 3; ++mode)
    {
        for (float density : { 0.3f, 1.0f })
        {
            int vertices = 0, indices = 0;
            details.ComputeVertexAndTriangleCount(details.GetPatch(1, 0), (DetailRenderMode)mode, density, &vertices,
                                                  &indices);
            Mesh* mesh = Build(details, 1, 0, (DetailRenderMode)mode, density);
            ASSERT_NE(nullptr, mesh) << mode;
            EXPECT_EQ((size_t)vertices, mesh->GetVertexData().GetVertexCount()) << mode << " " << density;
            EXPECT_EQ((size_t)indices, mesh->GetTotalIndexCount()) << mode << " " << density;
            // The corner offsets of billboards need the tangent channel; the other two modes must
            // not carry it.
            EXPECT_EQ(mode == kDetailRenderBillboard, mesh->GetVertexData().HasChannel(kShaderChannelTangent));
        }
    }
    // Only the skipped prototypes in a patch: no mesh in any mode.
    for (int p = 4; p < 7; ++p)
        PaintPatch(details, 2, 2, p, 9);
    // These layers have a coverage of 9, so a null mesh comes from the prototypes being skipped
    // and not from an empty patch.
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(nullptr, Build(details, 2, 2, (DetailRenderMode)mode, 1.0f)) << mode;
}

TEST_F(DetailPatchMeshTest, ACellSeedsTheSameDrawsWhateverTheOtherLayersHold)
{
    std::vector<std::vector<uint8_t> > built;
    // Two terrains that differ in layer 0 alone; their waving meshes of patch (3, 1) are compared
    // after the loop.
    for (int variant = 0; variant < 2; ++variant)
    {
        TerrainData& data = NewDetailAsset(32, 8);
        DetailDatabase& details = data.GetDetailDatabase();
        Texture2D* texture = NewDetailTexture(ColorRGBA32(1, 2, 3, 255));
        MeshPrototypeParts rock;
        details.SetDetailPrototypes({ MeshPrototype(rock, kDetailRenderVertexLit), TexturePrototype(texture) });
        // Layer 0 (vertex-lit) differs between the two terrains, layer 1 does not.
        PaintPatch(details, 3, 1, 0, variant == 0 ? 1 : 6);
        PaintPatch(details, 3, 1, 1, 2);
        // Layer 0 isn't drawn in this mode. Draws made for its instances, 1 or 6 a cell, must not
        // shift those of layer 1.
        Mesh* mesh = Build(details, 3, 1, kDetailRenderWaving, 1.0f);
        ASSERT_NE(nullptr, mesh);
        built.push_back(Bytes(*mesh));
        // The seed follows the transposed patch index: (3, 1) and (1, 3) differ.
        PaintPatch(details, 1, 3, 0, variant == 0 ? 1 : 6);
        PaintPatch(details, 1, 3, 1, 2);
        Mesh* other = Build(details, 1, 3, kDetailRenderWaving, 1.0f);
        std::vector<Vector2f> a(mesh->GetVertexData().GetVertexCount()), b(other->GetVertexData().GetVertexCount());
        // Reads the second uv set as two floats per vertex.
        mesh->ExtractUvArray(1, reinterpret_cast<float*>(a.data()), 2);
        other->ExtractUvArray(1, reinterpret_cast<float*>(b.data()), 2);
        ASSERT_EQ(a.size(), b.size());
        // Same offsets inside their cells would mean a seed without the patch.
        EXPECT_NE(a[0].x * 32 - (int)(a[0].x * 32), b[0].x * 32 - (int)(b[0].x * 32));
    }
    EXPECT_TRUE(built[0] == built[1]);
}

TEST_F(DetailPatchMeshTest, InstanceColoursMixHealthyAndDryAndTintThePrototypeColours)
{
    TerrainData& data = NewDetailAsset(32, 8);
    DetailDatabase& details = data.GetDetailDatabase();
    DetailPrototype grass = TexturePrototype(NewDetailTexture(ColorRGBA32(1, 2, 3, 255)));
    // With both colours the same, any mix of healthy and dry gives this one, so the expected bytes
    // don't depend on the mix.
    grass.healthyColor = grass.dryColor = ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    grass.minWidth = grass.maxWidth = 1.0f;
    grass.minHeight = grass.maxHeight = 3.0f;
    details.SetDetailPrototypes({ grass });
    const int one = 1;
    details.SetLayer(5, 5, 1, 1, 0, &one);
    Mesh* mesh = Build(details, 0, 0, kDetailRenderWaving, 1.0f);
    ASSERT_NE(nullptr, mesh);
    std::vector<ColorRGBA32> colours(4);
    mesh->ExtractColorArray(colours.data());
    // (b × (a + 1)) >> 8 of the quad's grey-and-transparent bottom and white top
    // with (255, 128, 0, 255).
    EXPECT_EQ(ColorRGBA32(160, 80, 0, 0), colours[0]);
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255), colours[1]);
    std::vector<Vector3f> positions(4), normals(4);
    mesh->ExtractVertexArray(positions.data());
    mesh->ExtractNormalArray(normals.data());
    EXPECT_NEAR(3.0f, positions[1].y - positions[0].y, 1e-4f);
    // The width is measured as a distance between the bottom corners, so it holds however the quad
    // is turned about the vertical.
    EXPECT_NEAR(1.0f, Magnitude(positions[3] - positions[0]), 1e-4f);
    // The quad prototype stores no normals, yet the mesh has them, and on this flat ground they
    // point straight up.
    for (const Vector3f& normal : normals)
        EXPECT_NEAR(1.0f, normal.y, 1e-4f);
}
} // namespace
