// The detail renderer: the materials and their shader fallbacks, the patch
// range around the camera, culling, the cache and its collection, the
// per-mode shader values, the lightmaps of the drawn renderers, and how the
// terrain component and manager drive it.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tests/DetailTestSupport.h"

namespace
{
// Indexed by DetailRenderMode: 0 is billboard, 1 vertex-lit, 2 waving. The material test reads the
// array with the mode as the index, so the order of the names must match the enum.
const char* const kDetailShaders[3] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
    "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass",
};
// Compared with the whole recorded log, so a change to a single character of the renderer's
// message fails the material test.
const char kMissingShaders[] = "Unable to find shaders used for the terrain engine. Please include "
                               "Nature/Terrain/Diffuse shader in Graphics settings.";

// Gives each test shaders it can register or leave out, painted assets, cameras with a set view
// direction and renderers that are cleaned up at the end. No shader is registered by default: a
// test that needs the real detail shaders calls AddDetailShaders before NewRenderer, since the
// materials already exist once the constructor returns.
class DetailRendererTest : public DetailTestOn<CameraTest>
{
protected:
    void SetUp() override
    {
        DetailTestOn<CameraTest>::SetUp();
        // The shader system and the script mapper have to be there before AddShader sets a script
        // and registers the shader.
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        m_Factory.Install();
        // The play state is global, so it is saved here and put back in TearDown. Tests start with
        // the world stopped, which keeps the wind time at 0 unless a test turns playing on.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(false);
    }
    void TearDown() override
    {
        // The renderers go first, while the shaders behind their materials still exist. The
        // deleter runs Cleanup on each one before freeing it.
        m_Renderers.clear();
        GetRenderManager().RemoveAllIntermediateRenderers();
        SetIsWorldPlaying(m_WasPlaying);
        // Unregisters the shaders while they are still alive, because their instance ids are read
        // here. Only then may m_ShaderObjects destroy them; in the other order these raw pointers
        // would dangle and the mapper would keep ids of dead shaders for the next test.
        for (Shader* shader : m_Shaders)
            GetScriptMapper().GetShaders().Remove(shader->GetInstanceID());
        m_ShaderObjects.clear();
        DetailTestOn<CameraTest>::TearDown();
    }

    // Builds a minimal shader whose script carries the given name and registers it, so that a
    // renderer made afterwards can find it by that name. The fixture owns the shader; the returned
    // pointer is valid until TearDown.
    Shader* AddShader(const std::string& name)
    {
        m_ShaderObjects.emplace_back(new ShaderTests::ShaderObject());
        Shader* shader = m_ShaderObjects.back()->get();
        shader->SetScript(OrvelStr(MaterialTests::PlainShaderText(name, "_MainTex (\"Base\", 2D) = \"white\" {}").c_str()));
        GetScriptMapper().AddShader(*shader);
        m_Shaders.push_back(shader);
        return shader;
    }
    void AddDetailShaders()
    {
        for (const char* name : kDetailShaders)
            AddShader(name);
    }

    /// A 100 x 100 asset of 10 x 10 patches of 8 cells with one waving grass
    /// prototype painted everywhere.
    TerrainData& PaintedAsset(int patches = 10)
    {
        // With the default 10 patches this is 80 x 80 cells on 100 units, so a patch is 10 units
        // wide and a cell 1.25. The expected patch numbers in the tests rest on these sizes.
        TerrainData& data = NewDetailAsset(patches * 8, 8);
        DetailDatabase& details = data.GetDetailDatabase();
        details.SetDetailPrototypes({ TexturePrototype(NewDetailTexture(ColorRGBA32(200, 200, 40, 255))) });
        // One density value per cell, 80 * 80 = 6400 for the default grid. The multiplication is
        // done in size_t from the first factor on.
        std::vector<int> everywhere((size_t)patches * 8 * patches * 8, 1);
        details.SetLayer(0, 0, patches * 8, patches * 8, 0, everywhere.data());
        return data;
    }

    // The vector stores pointers, so the returned reference stays valid when later calls make the
    // vector grow. The renderer lives until TearDown, also when a test has already called Cleanup
    // on it, so Cleanup runs twice there and has to allow that.
    DetailRenderer& NewRenderer(TerrainData& data, const Vector3f& position = Vector3f(0, 0, 0))
    {
        m_Renderers.emplace_back(new DetailRenderer(PPtr<TerrainData>(&data), position), [](DetailRenderer* r) {
            r->Cleanup();
            delete r;
        });
        return *m_Renderers.back();
    }

    /// A camera at position looking along forward.
    Camera& CameraAt(const Vector3f& position, const Vector3f& forward = Vector3f(0, 0, 1))
    {
        Camera& camera = NewCamera(position);
        Transform& transform = camera.GetGameObject().GetComponentTransform();
        // Replaces only the rotation; the position stays the one given to NewCamera.
        transform.SetRotation(LookRotationForDetails(forward));
        return camera;
    }
    // Handles just the directions the tests need. Straight down is a turn of 90 degrees about x,
    // hence the sine and cosine of 45 degrees. For other directions y is ignored: (0, 0, 1) gives
    // yaw 0 and the identity, (1, 0, 0) gives 90 degrees and (0, 0.707, 0, 0.707).
    static Quaternionf LookRotationForDetails(const Vector3f& forward)
    {
        // Yaw only, or straight down.
        if (forward.y < -0.99f)
            return Quaternionf(std::sin(0.25f * (float)M_PI), 0.0f, 0.0f, std::cos(0.25f * (float)M_PI));
        const float yaw = std::atan2(forward.x, forward.z);
        return Quaternionf(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
    }

    // Collects the keys of all entries of one mode, whether or not they have a mesh or are
    // visible. The set can be compared directly with the result of Block.
    static std::set<unsigned> Keys(const DetailRenderer& renderer, DetailRenderMode mode)
    {
        std::set<unsigned> keys;
        for (const DetailRenderer::PatchCache::value_type& entry : renderer.GetPatchCache(mode))
            keys.insert(entry.first);
        return keys;
    }
    // Builds the keys of a rectangle of patches with both ends included. The key is patches * z +
    // x, the numbering the cache uses: Block(1, 7, 3, 9) holds 7 * 7 = 49 keys from 31 to 97.
    static std::set<unsigned> Block(int minX, int maxX, int minZ, int maxZ, int patches = 10)
    {
        std::set<unsigned> keys;
        for (int z = minZ; z <= maxZ; ++z)
            for (int x = minX; x <= maxX; ++x)
                keys.insert((unsigned)(patches * z + x));
        return keys;
    }
    // Lists the renderers queued on the camera in scene node order. The cast is unchecked, so a
    // test may only use this while nothing but mesh renderers is queued; the culling test turns
    // the heightmap off.
    static std::vector<MeshIntermediateRenderer*> Drawn(Camera& camera)
    {
        std::vector<MeshIntermediateRenderer*> drawn;
        IntermediateRenderers& list = camera.GetIntermediateRenderers();
        for (size_t i = 0; i < list.GetSceneNodeCount(); ++i)
            drawn.push_back(static_cast<MeshIntermediateRenderer*>(list.GetSceneNodes()[i].renderer));
        return drawn;
    }
    // Reads a vector from the custom properties of a drawn renderer. The EXPECT macros do not stop
    // the test, so a missing sheet or property is recorded as a failure and yields -99 in every
    // component, which keeps the code from reading through a bad offset and matches no expected
    // value.
    static Vector4f VectorOf(const BaseRenderer& renderer, const char* name)
    {
        const ShaderPropertySheet* sheet = renderer.GetCustomProperties();
        EXPECT_NE(nullptr, sheet);
        const int offset = sheet != nullptr ? sheet->FindPropertyOffset(MaterialTests::Prop(name), ShaderPropertySheet::kVector) : -1;
        EXPECT_GE(offset, 0) << name;
        return offset >= 0 ? *sheet->GetVectorAt(offset) : Vector4f(-99, -99, -99, -99);
    }

    ShaderTests::ProgramFactory m_Factory;
    // Owns the shaders; m_Shaders holds plain pointers to the same objects for unregistering them.
    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_ShaderObjects;
    std::vector<Shader*> m_Shaders;
    // The function pointer type in the unique_ptr lets the lambda from NewRenderer act as the
    // deleter.
    std::vector<std::unique_ptr<DetailRenderer, void (*)(DetailRenderer*)> > m_Renderers;
    bool m_WasPlaying = false;
};

TEST_F(DetailRendererTest, MaterialsUseTheDetailShadersOrDiffuseWithOneError)
{
    // With Diffuse as the only registered shader, all three detail shaders are missing and every
    // mode has to fall back.
    AddShader("Diffuse");
    TerrainData& data = PaintedAsset();
    {
        LogRecorder log;
        DetailRenderer& renderer = NewRenderer(data);
        // Three shaders are missing but the log must hold exactly one entry: the error is reported
        // once per renderer, not once per mode.
        EXPECT_EQ(std::vector<std::string>{ kMissingShaders }, log.texts());
        for (int mode = 0; mode < 3; ++mode)
        {
            Orvel::Material* material = renderer.GetMaterial((DetailRenderMode)mode);
            ASSERT_NE(nullptr, material);
            EXPECT_STREQ("Diffuse", material->GetShader()->GetName()) << mode;
            EXPECT_EQ(61, material->GetHideFlags());
            EXPECT_FLOAT_EQ(0.375f, material->GetFloat(MaterialTests::Prop("_Cutoff")));
        }
        // The fallback has to be usable for drawing, not just present. The painted prototype is a
        // waving one, so each drawn renderer must use the waving material.
        Camera& camera = CameraAt(Vector3f(50, 1, 10));
        renderer.Render(&camera, 30.0f, 0, 1.0f, true);
        EXPECT_FALSE(Drawn(camera).empty());
        for (MeshIntermediateRenderer* drawn : Drawn(camera))
            EXPECT_EQ(renderer.GetMaterial(kDetailRenderWaving)->GetInstanceID(), drawn->GetMaterial(0).GetInstanceID());
    }
    // A second renderer on the same asset picks up the shaders registered in the meantime and logs
    // nothing. The first one is still alive, which shows that the lookup belongs to the renderer
    // and is not shared.
    AddDetailShaders();
    LogRecorder log;
    DetailRenderer& renderer = NewRenderer(data);
    EXPECT_TRUE(log.entries().empty());
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_STREQ(kDetailShaders[mode], renderer.GetMaterial((DetailRenderMode)mode)->GetShader()->GetName());
}

TEST_F(DetailRendererTest, ThePatchRangeSpansTheViewDistanceAroundTheCameraClampedToTheGrid)
{
    struct Case
    {
        Vector3f camera;
        int minX, maxX, minZ, maxZ;
    };
    // Size 100, 10 patches, distance 20: centre floor(c / 10 + 0.5), half span ceil(2) + 1 = 3.
    const Case cases[] = {
        { Vector3f(35, 0, 62), 1, 7, 3, 9 },
        { Vector3f(50, 0, 50), 2, 8, 2, 8 },
        { Vector3f(-4, 0, 2), 0, 3, 0, 3 },
        { Vector3f(-60, 0, 300), 0, 0, 9, 9 },
    };
    // Worked for the first row: x gives floor(3.5 + 0.5) = 4 and 1..7, z gives floor(6.2 + 0.5) =
    // 6 and 3..9. In the last row x is centred on -6, so -9..-3 clamps to 0..0, and z is centred
    // on 30, so 27..33 clamps to 9..9. A camera far outside therefore still gets the nearest edge
    // patch and not an empty range.
    for (const Case& c : cases)
    {
        const DetailRenderer::PatchRange range =
            DetailRenderer::ComputePatchRange(c.camera, 10, Vector3f(100, 10, 100), 20.0f);
        EXPECT_EQ(c.minX, range.minX) << c.camera.x;
        EXPECT_EQ(c.maxX, range.maxX) << c.camera.x;
        EXPECT_EQ(c.minZ, range.minZ) << c.camera.z;
        EXPECT_EQ(c.maxZ, range.maxZ) << c.camera.z;
    }
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    // The terrain is moved away from the origin. The camera at (1035, 1, -438) is at (35, 1, 62)
    // relative to it, so the first row's range must come out again; a range computed from world
    // positions would clamp to a corner.
    DetailRenderer& renderer = NewRenderer(data, Vector3f(1000, 0, -500));
    Camera& camera = CameraAt(Vector3f(1035, 1, -438));
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    EXPECT_EQ(Block(1, 7, 3, 9), Keys(renderer, kDetailRenderWaving));
    // The other modes hold entries too, without meshes.
    EXPECT_EQ(Block(1, 7, 3, 9), Keys(renderer, kDetailRenderVertexLit));
    // An entry without a mesh is still marked as built. This tells a patch with nothing to draw in
    // this mode from one that has not been processed yet.
    for (const DetailRenderer::PatchCache::value_type& entry : renderer.GetPatchCache(kDetailRenderVertexLit))
        EXPECT_TRUE(entry.second.built && entry.second.meshEmpty && !entry.second.visible);
}

TEST_F(DetailRendererTest, CullingKeepsPatchesNearTheCameraInsideTheFrustum)
{
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    DetailRenderer& renderer = NewRenderer(data, Vector3f(0, 0, 0));
    // Inside patch (5, 5)'s bounds, looking along +z.
    Camera& camera = CameraAt(Vector3f(55, 0.5f, 55));
    // The range for 55 at distance 12 is centred on floor(5.5 + 0.5) = 6 with half span ceil(1.2)
    // + 1 = 3, thus 3..9 on both axes. All four patches checked below lie in it.
    renderer.Render(&camera, 12.0f, 0, 1.0f, true);
    const DetailRenderer::PatchCache& cache = renderer.GetPatchCache(kDetailRenderWaving);
    // The call to at() throws for a missing key, so a false result means the patch has an entry
    // that was culled, not that it was out of range.
    auto visible = [&](int x, int z) { return cache.at((unsigned)(10 * z + x)).visible; };
    EXPECT_TRUE(visible(5, 5));
    EXPECT_TRUE(visible(5, 6));
    // Behind the camera, within reach: the frustum rejects it.
    EXPECT_FALSE(visible(5, 3));
    // In range but farther than the view distance from the camera.
    EXPECT_FALSE(visible(5, 8));
    // Each visible entry must have queued exactly one renderer. Only the waving mode has meshes
    // here, so counting that cache is enough.
    size_t shown = 0;
    for (const DetailRenderer::PatchCache::value_type& entry : cache)
        shown += entry.second.visible ? 1 : 0;
    EXPECT_EQ(shown, Drawn(camera).size());
    for (MeshIntermediateRenderer* drawn : Drawn(camera))
    {
        // Each patch mesh is drawn through its first submesh. Details receive shadows but do not
        // cast them.
        EXPECT_EQ(0, drawn->GetSubMeshIndex());
        EXPECT_EQ(kShadowCastingOff, drawn->GetShadowCastingMode());
        EXPECT_TRUE(drawn->GetReceiveShadows());
    }
}

TEST_F(DetailRendererTest, CollectingDropsWhatTheLastRenderDidNotGrabAndItsMeshes)
{
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    DetailRenderer& renderer = NewRenderer(data);
    Camera& camera = CameraAt(Vector3f(15, 1, 15));
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    // For 15 the centre is floor(1.5 + 0.5) = 2, so -1..5 clamps to 0..5.
    EXPECT_EQ(Block(0, 5, 0, 5), Keys(renderer, kDetailRenderWaving));
    // Instance ids are kept instead of pointers because most of these meshes are destroyed by the
    // next render. Looking up an id gives null for a dead object, while a stale pointer could not
    // be tested.
    std::vector<int> firstMeshes;
    for (const DetailRenderer::PatchCache::value_type& entry : renderer.GetPatchCache(kDetailRenderWaving))
        firstMeshes.push_back(entry.second.mesh->GetInstanceID());

    camera.GetGameObject().GetComponentTransform().SetPosition(Vector3f(75, 1, 75));
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    // For 75 the centre is 8 and 5..11 clamps to 5..9. The two blocks share only patch (5, 5).
    EXPECT_EQ(Block(5, 9, 5, 9), Keys(renderer, kDetailRenderWaving));
    const unsigned kept = 5 * 10 + 5;
    const int keptMesh = renderer.GetPatchCache(kDetailRenderWaving).at(kept).mesh->GetInstanceID();
    // Checks both directions: the mesh of the shared patch has to survive with its id unchanged,
    // and the meshes of the other 35 patches have to be gone, not merely dropped from the cache.
    for (int id : firstMeshes)
        EXPECT_EQ(id == keptMesh, Object::IDToPointer(id) != nullptr) << id;
}

TEST_F(DetailRendererTest, WithoutCollectingOneRenderBuildsEveryNonEmptyPatch)
{
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    DetailDatabase& details = data.GetDetailDatabase();
    // Density 0 empties patch (9, 0), whose key is 10 * 0 + 9 = 9. That key is taken out of the
    // expected set below, because a patch with nothing painted gets no entry.
    PaintPatch(details, 9, 0, 0, 0);
    DetailRenderer& renderer = NewRenderer(data);
    Camera& camera = CameraAt(Vector3f(5, 1, 5));
    // The last argument turns collecting off. The range for 5 at distance 10 is only 0..3, yet
    // every painted patch of the grid gets its mesh in this one call.
    renderer.Render(&camera, 10.0f, 0, 1.0f, false);
    std::set<unsigned> all = Block(0, 9, 0, 9);
    all.erase(9);
    EXPECT_EQ(all, Keys(renderer, kDetailRenderWaving));
    for (const DetailRenderer::PatchCache::value_type& entry : renderer.GetPatchCache(kDetailRenderWaving))
    {
        EXPECT_NE(nullptr, entry.second.mesh);
        // Patches beyond 3 on either axis lie outside the range, so they are built but must not be
        // shown.
        if (entry.second.patchX > 3 || entry.second.patchZ > 3)
        {
            EXPECT_FALSE(entry.second.visible) << entry.first;
        }
    }
    // Moving away keeps every mesh.
    camera.GetGameObject().GetComponentTransform().SetPosition(Vector3f(95, 1, 95));
    // The range is now 8..9 on both axes. With collecting on, the patches around the first
    // position would be dropped.
    renderer.Render(&camera, 10.0f, 0, 1.0f, false);
    EXPECT_EQ(all, Keys(renderer, kDetailRenderWaving));
}

TEST_F(DetailRendererTest, PaintingRebuildsExactlyTheChangedPatches)
{
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    DetailDatabase& details = data.GetDetailDatabase();
    DetailRenderer& renderer = NewRenderer(data);
    Camera& camera = CameraAt(Vector3f(50, 1, 50));
    // Distance 200 gives a half span of 21 patches, so the whole grid is cached and every patch
    // can be compared later.
    renderer.Render(&camera, 200.0f, 0, 1.0f, true);
    std::map<unsigned, Mesh*> before;
    for (const DetailRenderer::PatchCache::value_type& entry : renderer.GetPatchCache(kDetailRenderWaving))
        before[entry.first] = entry.second.mesh;

    std::vector<int> cells(4, 3);
    // Cell 22 / 8 = 2 and cell 30 / 8 = 3, so the 2 x 2 block changes patch (2, 3) with key 32.
    details.SetLayer(22, 30, 2, 2, 0, cells.data());
    // Patch (2, 3) is dirty only during the notification: mark what it saw.
    details.m_Patches[3 * 10 + 2].dirty = true;
    // Patch (7, 7) is marked without any change to its cells. It has to be dropped as well, since
    // the flag alone decides.
    details.m_Patches[7 * 10 + 7].dirty = true;
    // The reload reads the dirty flags, so it must run before they are reset. It only drops the
    // entries; the new meshes are made by the next render.
    renderer.ReloadDirtyDetails();
    details.ResetDirtyDetails();
    std::set<unsigned> expectedMissing = { 32, 77 };
    std::set<unsigned> missing;
    for (const std::pair<const unsigned, Mesh*>& entry : before)
        if (renderer.GetPatchCache(kDetailRenderWaving).count(entry.first) == 0)
            missing.insert(entry.first);
    EXPECT_EQ(expectedMissing, missing);
    renderer.Render(&camera, 200.0f, 0, 1.0f, true);
    // The two dropped patches are only checked for having a mesh, because a new mesh may land at
    // the old address. All others must still hold the very same object.
    for (const DetailRenderer::PatchCache::value_type& entry : renderer.GetPatchCache(kDetailRenderWaving))
    {
        if (expectedMissing.count(entry.first) != 0)
        {
            EXPECT_NE(nullptr, entry.second.mesh);
        }
        else
        {
            EXPECT_EQ(before[entry.first], entry.second.mesh) << entry.first;
        }
    }
}

TEST_F(DetailRendererTest, ShaderValuesFollowTheModeTheCameraAndTheWavingSettings)
{
    AddDetailShaders();
    TerrainData& data = NewDetailAsset(80, 8);
    DetailDatabase& details = data.GetDetailDatabase();
    MeshPrototypeParts rock;
    // Prototype 0 is the vertex-lit mesh and prototype 1 the waving grass. Painting both layers in
    // one patch makes two modes draw there in the same render.
    details.SetDetailPrototypes({ MeshPrototype(rock, kDetailRenderVertexLit),
                                  TexturePrototype(NewDetailTexture(ColorRGBA32(200, 200, 40, 255))) });
    details.m_WavingGrassAmount = 0.25f;
    details.m_WavingGrassSpeed = 0.5f;
    details.m_WavingGrassTint = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.0f);
    PaintPatch(details, 5, 6, 0, 2);
    PaintPatch(details, 5, 6, 1, 2);
    // The terrain is shifted by 10 along x so that world and terrain-relative values differ in the
    // checks below.
    DetailRenderer& renderer = NewRenderer(data, Vector3f(10, 0, 0));
    Camera& camera = CameraAt(Vector3f(65, 1, 50));
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    const std::vector<MeshIntermediateRenderer*> drawn = Drawn(camera);
    ASSERT_EQ(2u, drawn.size());
    // Vertex-lit first (mode 1), then waving (mode 2).
    const Vector4f vertexLit = VectorOf(*drawn[0], "_WaveAndDistance");
    const Vector4f waving = VectorOf(*drawn[1], "_WaveAndDistance");
    // The first component is the wind time, 0 while the world is stopped, and the last is the
    // squared view distance, 20 * 20 = 400. The third is 0 for the vertex-lit mode and non-zero
    // only for the waving one.
    EXPECT_EQ(Vector4f(0.0f, 0.2f, 0.0f, 400.0f), vertexLit);
    EXPECT_EQ(Vector4f(0.0f, 0.2f, 1.5f, 400.0f), waving);
    // The position is relative to the terrain: 65 - 10 = 55. The last component is the inverse of
    // the squared view distance.
    EXPECT_EQ(Vector4f(55, 1, 50, 1.0f / 400.0f), VectorOf(*drawn[1], "_CameraPosition"));
    EXPECT_EQ(Vector4f(0, 1, 0, 0), VectorOf(*drawn[1], "_CameraUp"));
    const Vector4f right = VectorOf(*drawn[1], "_CameraRight");
    // The camera looks along z, so its right vector lies on the x axis. Only the size is compared;
    // the sign is left open.
    EXPECT_NEAR(1.0f, std::fabs(right.x), 1e-5f);
    EXPECT_NEAR(0.0f, right.y, 1e-5f);
    EXPECT_NEAR(0.0f, right.z, 1e-5f);
    const ShaderPropertySheet* sheet = drawn[1]->GetCustomProperties();
    // The offset is negative when the property is absent, so it has to be asserted before the
    // value is read through it.
    const int distance = sheet->FindPropertyOffset(MaterialTests::Prop("_maxDistanceSqr"), ShaderPropertySheet::kFloat);
    ASSERT_GE(distance, 0);
    EXPECT_FLOAT_EQ(400.0f, *sheet->GetFloatAt(distance));
    // Only the presence of the tint is checked, not its value.
    EXPECT_GE(sheet->FindPropertyOffset(MaterialTests::Prop("_WavingTint"), ShaderPropertySheet::kVector), 0);
    // The mesh sits at the terrain position.
    EXPECT_EQ(Vector3f(10, 0, 0), drawn[1]->GetTransformInfo().worldMatrix.GetPosition());
    EXPECT_EQ(details.GetAtlasTexture(),
              renderer.GetMaterial(kDetailRenderWaving)->GetTexture(MaterialTests::Prop("_MainTex")));
}

TEST_F(DetailRendererTest, BillboardPatchesAreNeitherBuiltNorDrawnWithoutASupportedShader)
{
    for (bool supported : { true, false })
    {
        // Programs of every type report that they cannot run: the shaders made now are unsupported.
        for (int type = 0; type < 64; ++type)
            m_Factory.answers[type] = supported ? ShaderTests::ProgramFactory::kCreate
                                                : ShaderTests::ProgramFactory::kUnsupported;
        // The shaders must be made after the factory answers are set, because support is settled
        // by the programs created for them.
        AddDetailShaders();
        TerrainData& data = NewDetailAsset(80, 8);
        DetailDatabase& details = data.GetDetailDatabase();
        Texture2D* texture = NewDetailTexture(ColorRGBA32(200, 200, 40, 255));
        // Both prototypes use the same texture; the second one takes the default mode, which the
        // cache check below shows to be waving.
        details.SetDetailPrototypes({ TexturePrototype(texture, kDetailRenderBillboard), TexturePrototype(texture) });
        PaintPatch(details, 5, 5, 0, 2);
        PaintPatch(details, 5, 5, 1, 2);
        DetailRenderer& renderer = NewRenderer(data);
        // Makes sure the setup really produced the wanted kind of shader before anything is
        // concluded from the cache sizes.
        ASSERT_EQ(supported, renderer.GetMaterial(kDetailRenderBillboard)->GetShader()->IsSupported());
        Camera& camera = CameraAt(Vector3f(55, 1, 50));
        LogRecorder log;
        renderer.Render(&camera, 20.0f, 0, 1.0f, true);
        // An unsupported billboard shader is skipped silently. The waving mode has to keep working
        // in the same frame.
        EXPECT_TRUE(log.entries().empty());
        EXPECT_EQ(supported ? 1u : 0u, renderer.GetPatchCache(kDetailRenderBillboard).size());
        // The range covers 7 x 7 patches, but only (5, 5) is painted, so a single entry is
        // expected.
        EXPECT_EQ(1u, renderer.GetPatchCache(kDetailRenderWaving).size());
        GetRenderManager().RemoveAllIntermediateRenderers();
        // Unregisters this round's shaders so that the next round's lookup by name finds the newly
        // made ones.
        for (Shader* shader : m_Shaders)
            GetScriptMapper().GetShaders().Remove(shader->GetInstanceID());
    }
}

TEST_F(DetailRendererTest, WindTimeMovesOnlyWhileTheWorldPlaysAndFramesAlwaysCount)
{
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    DetailRenderer& renderer = NewRenderer(data);
    Camera& camera = CameraAt(Vector3f(50, 1, 50));
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    EXPECT_EQ(0.0f, renderer.GetWindTime());
    EXPECT_EQ(2, renderer.GetFrameIndex());
    // Playing: delta time × strength (0.5) × 0.05 a frame.
    Object* previous = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    TimeManager* time = NewObject<TimeManager>(TimeManager::GetClassIDStatic());
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->SetDeltaTimeHack(0.2f);
    SetIsWorldPlaying(true);
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    SetIsWorldPlaying(false);
    SetManagerPtrInContext(ManagerContext::kTimeManager, previous);
    // Two frames of 0.2 * 0.5 * 0.05 = 0.005 each give 0.01. The two frames rendered while stopped
    // add nothing.
    EXPECT_FLOAT_EQ(2 * 0.2f * 0.5f * 0.05f, renderer.GetWindTime());
    const std::vector<MeshIntermediateRenderer*> drawn = Drawn(camera);
    ASSERT_FALSE(drawn.empty());
    // The last queued renderer comes from the latest render, so it must carry the current wind
    // time; earlier ones were given smaller values.
    EXPECT_FLOAT_EQ(renderer.GetWindTime(), VectorOf(*drawn.back(), "_WaveAndDistance").x);
    // Without patches only the counters move.
    TerrainData& empty = NewDetailAsset(0, 8);
    DetailRenderer& idle = NewRenderer(empty);
    // An asset with no cells has no patches at all. Render must get through it and still count the
    // frame.
    idle.Render(&camera, 20.0f, 0, 1.0f, true);
    EXPECT_EQ(1, idle.GetFrameIndex());
}

TEST_F(DetailRendererTest, LightmapsReachTheDrawnRenderersWithNoneAsMinusOne)
{
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    DetailRenderer& renderer = NewRenderer(data);
    // Only the static index is set. The dynamic one keeps its default, while its scale and offset
    // are set on purpose.
    renderer.SetLightmapIndex(3, kStaticLightmap);
    renderer.SetLightmapST(Vector4f(0.5f, 0.5f, 0.25f, 0.0f), kStaticLightmap);
    renderer.SetLightmapST(Vector4f(2, 2, 0, 1), kDynamicLightmap);
    Camera& camera = CameraAt(Vector3f(50, 1, 50));
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    const std::vector<MeshIntermediateRenderer*> drawn = Drawn(camera);
    ASSERT_FALSE(drawn.empty());
    for (MeshIntermediateRenderer* each : drawn)
    {
        EXPECT_EQ(3, each->GetLightmapIndexInt(kStaticLightmap));
        // No lightmap has to arrive as -1, yet the dynamic scale and offset are passed on even
        // without an index.
        EXPECT_EQ(-1, each->GetLightmapIndexInt(kDynamicLightmap));
        EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.25f, 0.0f), each->GetLightmapST(kStaticLightmap));
        EXPECT_EQ(Vector4f(2, 2, 0, 1), each->GetLightmapST(kDynamicLightmap));
    }
}

TEST_F(DetailRendererTest, ReloadsAndCleanupEmptyOrResetTheCaches)
{
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    DetailRenderer& renderer = NewRenderer(data);
    Camera& camera = CameraAt(Vector3f(50, 1, 50));
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    const size_t entries = renderer.GetPatchCache(kDetailRenderWaving).size();
    ASSERT_GT(entries, 0u);
    // A steady frame grabs every entry again: the same nodes, none added, all from the shared pool.
    std::vector<const DetailPatchRender*> nodes;
    // A std::map keeps an entry at the same address until it is erased, so equal address lists
    // mean that the steady frames left the entries in place.
    for (const DetailRenderer::PatchCache::value_type& entry : renderer.GetPatchCache(kDetailRenderWaving))
        nodes.push_back(&entry.second);
    // The pool is chosen by block size, so the size of the map's tree node selects the one the
    // cache allocates from. The node type is internal to libstdc++, which ties this check to that
    // library.
    const size_t bubbles = SharedMemoryPool<sizeof(std::_Rb_tree_node<DetailRenderer::PatchCache::value_type>)>::Get()
                               .GetBubbleCount();
    for (int frame = 0; frame < 3; ++frame)
        renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    std::vector<const DetailPatchRender*> after;
    for (const DetailRenderer::PatchCache::value_type& entry : renderer.GetPatchCache(kDetailRenderWaving))
        after.push_back(&entry.second);
    EXPECT_EQ(nodes, after);
    // At least one bubble shows that the nodes do come from this pool; the unchanged count shows
    // that steady frames do not make it grow.
    EXPECT_GE(bubbles, 1u);
    EXPECT_EQ(bubbles, SharedMemoryPool<sizeof(std::_Rb_tree_node<DetailRenderer::PatchCache::value_type>)>::Get()
                           .GetBubbleCount());

    // The id is read before Cleanup, since the mesh pointer is null in the entry afterwards.
    const int mesh = renderer.GetPatchCache(kDetailRenderWaving).begin()->second.mesh->GetInstanceID();
    renderer.Cleanup();
    EXPECT_EQ(nullptr, renderer.GetMaterial(kDetailRenderWaving));
    EXPECT_EQ(nullptr, Object::IDToPointer(mesh));
    // Cleanup destroys the meshes and materials but keeps the entries, reset to not built.
    // ReloadAllDetails, in contrast, removes the entries themselves.
    EXPECT_EQ(entries, renderer.GetPatchCache(kDetailRenderWaving).size());
    for (const DetailRenderer::PatchCache::value_type& entry : renderer.GetPatchCache(kDetailRenderWaving))
        EXPECT_TRUE(!entry.second.built && entry.second.mesh == nullptr);
    renderer.ReloadAllDetails();
    EXPECT_TRUE(renderer.GetPatchCache(kDetailRenderWaving).empty());
}

// The terrain component and the manager drive the detail renderer of each camera.
class DetailWiringTest : public DetailRendererTest
{
protected:
    // Makes a game object with a terrain component and gives it the asset. The terrain is read at
    // component index 1, so one other component is expected ahead of it.
    Terrain& NewTerrainOn(TerrainData& data)
    {
        Orvel::GameObject& go = NewGameObjectWith({ Terrain::GetClassIDStatic() });
        Terrain& terrain = *static_cast<Terrain*>(go.GetComponentPtrAtIndex(1));
        terrain.SetTerrainData(PPtr<TerrainData>(&data));
        return terrain;
    }
    // Takes a snapshot of the waving meshes by key. The pointers are meant for comparing only,
    // because a later reload may destroy the meshes.
    static std::map<unsigned, Mesh*> Meshes(const DetailRenderer& renderer)
    {
        std::map<unsigned, Mesh*> meshes;
        for (const DetailRenderer::PatchCache::value_type& entry : renderer.GetPatchCache(kDetailRenderWaving))
            meshes[entry.first] = entry.second.mesh;
        return meshes;
    }
};

TEST_F(DetailWiringTest, PaintingThroughTheAssetDropsOnlyTheDirtyPatchOfEveryCamera)
{
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    Terrain& terrain = NewTerrainOn(data);
    Camera& first = CameraAt(Vector3f(50, 1, 50));
    Camera& second = CameraAt(Vector3f(30, 1, 20));
    DetailRenderer* renderers[2] = { terrain.GetRenderer(&first, true)->details,
                                     terrain.GetRenderer(&second, true)->details };
    // Each camera must have its own detail renderer. If both shared one, the checks per camera
    // would prove nothing.
    ASSERT_TRUE(renderers[0] != nullptr && renderers[1] != nullptr && renderers[0] != renderers[1]);
    renderers[0]->Render(&first, 200.0f, 0, 1.0f, true);
    renderers[1]->Render(&second, 200.0f, 0, 1.0f, true);
    const std::map<unsigned, Mesh*> before[2] = { Meshes(*renderers[0]), Meshes(*renderers[1]) };
    ASSERT_EQ(1u, before[0].count(32));
    ASSERT_EQ(1u, before[1].count(32));

    // Cells 22..23 x 30..31 lie in patch (2, 3) only.
    std::vector<int> cells(4, 3);
    // Unlike the test on the bare renderer, nothing here calls ReloadDirtyDetails. The change to
    // the asset has to reach the terrain and, through it, the renderer of every camera.
    data.GetDetailDatabase().SetLayer(22, 30, 2, 2, 0, cells.data());
    Camera* cameras[2] = { &first, &second };
    for (int i = 0; i < 2; ++i)
    {
        const std::map<unsigned, Mesh*> after = Meshes(*renderers[i]);
        // Exactly one entry is gone before any new render: key 3 * 10 + 2 = 32.
        EXPECT_EQ(before[i].size() - 1, after.size()) << i;
        EXPECT_EQ(0u, after.count(32)) << i;
        renderers[i]->Render(cameras[i], 200.0f, 0, 1.0f, true);
        for (const std::pair<const unsigned, Mesh*>& entry : Meshes(*renderers[i]))
        {
            if (entry.first == 32)
            {
                EXPECT_NE(nullptr, entry.second);
            }
            else
            {
                EXPECT_EQ(before[i].at(entry.first), entry.second) << i << " " << entry.first;
            }
        }
    }
}

TEST_F(DetailWiringTest, OnlyADensityChangeReloadsEveryDetail)
{
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    Terrain& terrain = NewTerrainOn(data);
    Camera& camera = CameraAt(Vector3f(50, 1, 50));
    DetailRenderer& renderer = *terrain.GetRenderer(&camera, true)->details;
    struct Step
    {
        float density;
        float stored;
        bool reloads;
    };
    // The density is limited to 0..1, and the stored value decides about the reload. Setting 3
    // changes 0.5 to 1 and reloads; the 1 that follows equals what is stored and does not.
    const Step steps[] = { { 0.5f, 0.5f, true }, { 0.5f, 0.5f, false }, { 3.0f, 1.0f, true }, { 1.0f, 1.0f, false },
                           { -2.0f, 0.0f, true } };
    for (const Step& step : steps)
    {
        // Fills the cache again before each step, so an empty cache afterwards can only come from
        // the setter.
        renderer.Render(&camera, 30.0f, 0, 1.0f, true);
        ASSERT_FALSE(renderer.GetPatchCache(kDetailRenderWaving).empty());
        terrain.SetDetailObjectDensity(step.density);
        EXPECT_FLOAT_EQ(step.stored, terrain.GetDetailObjectDensity()) << step.density;
        EXPECT_EQ(step.reloads, renderer.GetPatchCache(kDetailRenderWaving).empty()) << step.density;
    }
}

TEST_F(DetailWiringTest, TerrainLightmapsReachTheDrawnDetailRenderers)
{
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    Terrain& terrain = NewTerrainOn(data);
    // Set before the renderer exists, so the first step tests what a new renderer takes over from
    // the terrain. The later steps test that changes reach a renderer that is already there.
    terrain.SetLightmapIndex(5, kStaticLightmap);
    terrain.SetLightmapST(Vector4f(0.5f, 0.5f, 0.25f, 0.0f), kStaticLightmap);
    Camera& camera = CameraAt(Vector3f(50, 1, 50));
    DetailRenderer& renderer = *terrain.GetRenderer(&camera, true)->details;
    struct Step
    {
        int staticIndex;
        int dynamicIndex;
        Vector4f staticST;
    };
    // The first row is what the renderer was built with.
    const Step steps[] = { { 5, -1, Vector4f(0.5f, 0.5f, 0.25f, 0.0f) },
                           { 3, 7, Vector4f(2, 2, 0, 1) },
                           { -1, -1, Vector4f(1, 1, 0, 0) } };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        const Step& step = steps[i];
        if (i > 0)
        {
            terrain.SetLightmapIndex(step.staticIndex, kStaticLightmap);
            terrain.SetLightmapIndex(step.dynamicIndex, kDynamicLightmap);
            terrain.SetLightmapST(step.staticST, kStaticLightmap);
        }
        // Without this, renderers queued in earlier steps would still be listed with their old
        // lightmap values and fail the loop below.
        camera.GetIntermediateRenderers().Clear(0);
        renderer.Render(&camera, 20.0f, 0, 1.0f, true);
        const std::vector<MeshIntermediateRenderer*> drawn = Drawn(camera);
        ASSERT_FALSE(drawn.empty());
        for (MeshIntermediateRenderer* each : drawn)
        {
            EXPECT_EQ(step.staticIndex, each->GetLightmapIndexInt(kStaticLightmap)) << i;
            EXPECT_EQ(step.dynamicIndex, each->GetLightmapIndexInt(kDynamicLightmap)) << i;
            EXPECT_EQ(step.staticST, each->GetLightmapST(kStaticLightmap)) << i;
        }
    }
}

TEST_F(DetailWiringTest, CullingDrawsDetailsOnlyWhenTheTerrainAsksForThem)
{
    AddDetailShaders();
    TerrainData& data = PaintedAsset();
    struct Case
    {
        const char* name;
        int editorFlags;
        bool foliage;
        float distance;
        bool rendered;
    };
    // The rows at 0.01 and 0.001 enclose the distance threshold: 0.001 itself no longer renders.
    // The other rows switch off one condition at a time.
    const Case cases[] = {
        { "default", Terrain::kRenderAll, true, 80.0f, true },
        { "details only", Terrain::kRenderDetails, true, 80.0f, true },
        { "just above the threshold", Terrain::kRenderAll, true, 0.01f, true },
        { "at the threshold", Terrain::kRenderAll, true, 0.001f, false },
        { "no foliage", Terrain::kRenderAll, false, 80.0f, false },
        { "no detail flag", Terrain::kRenderHeightmap | Terrain::kRenderTrees, true, 80.0f, false },
    };
    TerrainManager manager;
    CullingParameters parameters;
    // All mask bits are set, so no layer is left out by the mask.
    parameters.cullingMask = 0xFFFFFFFFu;
    for (const Case& c : cases)
    {
        Terrain& terrain = NewTerrainOn(data);
        // Turned off so that whatever the camera lists afterwards comes from the details.
        terrain.m_DrawHeightmap = false;
        terrain.m_EditorRenderFlags = c.editorFlags;
        terrain.m_DrawTreesAndFoliage = c.foliage;
        terrain.m_DetailObjectDistance = c.distance;
        Camera& camera = CameraAt(Vector3f(50, 1, 50));
        manager.AddTerrain(&terrain);
        manager.CullAllTerrains(&camera, parameters);
        // Each case takes its terrain out again, so the next CullAllTerrains call handles only the
        // terrain of its own case.
        manager.RemoveTerrain(&terrain);
        ASSERT_EQ(1u, terrain.GetRenderers().size()) << c.name;
        const DetailRenderer* details = terrain.GetRenderers()[0].details;
        ASSERT_NE(nullptr, details) << c.name;
        // The detail renderer is created for the camera in every case, so its existence says
        // nothing. The frame index rises with each Render call and tells whether culling really
        // asked for the details.
        EXPECT_EQ(c.rendered ? 1 : 0, details->GetFrameIndex()) << c.name;
        // Without a render nothing is drawn; at 80 units the grass around the camera is.
        if (!c.rendered || c.distance > 1.0f)
        {
            // The row at 0.01 is left out here: it must render, but whether grass lies within so
            // short a distance is not asserted.
            EXPECT_EQ(c.rendered, !Drawn(camera).empty()) << c.name;
        }
        terrain.Flush();
        camera.GetIntermediateRenderers().Clear(0);
    }
}
} // namespace
