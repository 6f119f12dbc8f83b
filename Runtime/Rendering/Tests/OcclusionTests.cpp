// Occlusion culling through our occlusion kit: the scene settings' tome, the
// renderer scene's static prefix, portals, and the camera's culling with it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Umbra/Tests/TomeWriter.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/OcclusionArea.h"
#include "Runtime/Rendering/OcclusionPortal.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/SceneSettings.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/UmbraModule.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/Tests/ObjectsInNamedFiles.h"

namespace
{
// ForeignBytesAreRefused expects this text alone; for settings read from a named file it is the
// first part of the message, with the file's name after it.
const char* const kDeprecated =
    "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.";

/// An object of the test tome: a box of half-size 0.5 around a point.
Umbra::TestTome::Object TomeObject(int userID, const Vector3f& at)
{
    // Example: the point (2, 0, 10) gives the box (1.5, -0.5, 9.5) to (2.5, 0.5, 10.5), which fits
    // inside the gate box (1, -1, 9) to (3, 1, 11) that several tests use.
    return { userID, { at.x - 0.5f, at.y - 0.5f, at.z - 0.5f }, { at.x + 0.5f, at.y + 0.5f, at.z + 0.5f }, 0 };
}

// Fixture with an empty renderer scene, a started occlusion module and fresh SceneSettings
// registered as the manager. A test creates its renderers and portals first, hands their instance
// IDs to SetTome together with a tome, and then compares what Visible returns with a Sorted list.
class OcclusionTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        Orvel::GetRendererScene().ResetForTests();
        InitializeUmbraModule();
        m_Settings = NewObject<SceneSettings>(ClassTraits_SceneSettings::kClassID);
        SetManagerPtrInContext(ManagerContext::kSceneSettings, m_Settings);
    }
    void TearDown() override
    {
        // The failure switch belongs to the kit and not to the fixture, so it would carry over
        // into the next test if it stayed on.
        Umbra::setQueryFailureForTests(false);
        // The scene lets go of its occlusion data while the settings and the module still exist;
        // the module itself is shut down last, after the base fixture.
        Orvel::GetRendererScene().CleanupUmbra();
        Orvel::GetRendererScene().ResetForTests();
        SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
        CameraTest::TearDown();
        CleanupUmbraModule();
    }

    /// A mesh renderer (no mesh: its bounds are the point at its position) in the scene.
    Renderer& NewRenderer(const Vector3f& at)
    {
        Orvel::GameObject& go = NewGameObject("Rendered");
        go.GetComponentTransform().SetPosition(at);
        Renderer* renderer = static_cast<Renderer*>(
            AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
        // Adding the component is not relied on to put the renderer in the scene. This update runs
        // before the return, so that callers can use the scene handle and build a tome over the
        // renderer at once.
        Renderer::UpdateAllRenderersInternal(false);
        EXPECT_TRUE(renderer->IsInScene());
        return *renderer;
    }

    // The portal is tied to a gate only once SetTome lists its instance ID and a gate of the tome
    // carries the matching user ID; until then its open state has no gate to act on.
    OcclusionPortal& NewPortal(bool open)
    {
        Orvel::GameObject& go = NewGameObject("Portal");
        OcclusionPortal* portal = static_cast<OcclusionPortal*>(
            AddComponentUnchecked(go, ClassTraits_OcclusionPortal::kClassID, nullptr, nullptr));
        portal->SetIsOpen(open);
        return *portal;
    }

    /// Gives the settings the tome and the tables, then rebuilds the static prefix.
    void SetTome(const Umbra::TestTome& tome, const std::vector<int>& renderers, const std::vector<int>& portals = {})
    {
        // A position in these tables is what the tome's user IDs refer to. Renderers take the IDs
        // from 0 and portals continue after them: with two renderers, portal 0 has user ID 2. The
        // references are made from bare instance IDs, so a test may list one that belongs to no
        // object, such as 987654.
        dynamic_array<PPtr<Renderer> > objects(kMemTempAlloc);
        for (int id : renderers)
        {
            PPtr<Renderer> reference;
            reference.SetInstanceID(id);
            objects.push_back(reference);
        }
        dynamic_array<PPtr<OcclusionPortal> > gates(kMemTempAlloc);
        for (int id : portals)
        {
            PPtr<OcclusionPortal> reference;
            reference.SetInstanceID(id);
            gates.push_back(reference);
        }
        // These bytes live until the end of this call, while the settings' tome is used and
        // written out afterwards.
        const std::vector<uint8_t> bytes = Umbra::WriteTestTome(tome);
        m_Settings->SetUmbraTome(objects, gates, bytes.data(), bytes.size());
        // Has to follow SetUmbraTome, because the static prefix is built from the tome and tables
        // that the settings hold at this moment.
        Orvel::GetRendererScene().InitializeUmbra();
    }

    /// The renderers a cull of camera leaves visible, sorted.
    std::vector<BaseRenderer*> Visible(Camera& camera, bool occlusion, bool* usedOcclusion = nullptr)
    {
        CullResults results;
        // The two masks differ in the bit of value 2, which is therefore the one that asks for
        // occlusion culling.
        CameraCullingParameters parameters(camera, occlusion ? 6u : 4u);
        camera.CustomCull(parameters, results);
        // The cull may still be running on jobs when CustomCull returns, so neither the flag nor
        // the nodes are read before this fence.
        SyncFenceCullResults(results);
        // Reports whether occlusion was really used, which is not the same as having been asked
        // for: a failed query leaves it false although the caller passed true.
        if (usedOcclusion != nullptr)
            *usedOcclusion = results.output.useUmbraOcclusion;
        std::vector<BaseRenderer*> renderers;
        for (const VisibleNode& node : results.nodes)
            renderers.push_back(node.renderer);
        // Ordering by address makes the result independent of node order and of how jobs split the
        // work. Duplicates are kept, so a renderer gathered twice makes a comparison fail.
        std::sort(renderers.begin(), renderers.end());
        return renderers;
    }

    // Brings an expected list into the same address order as Visible, so that comparing the two
    // vectors compares their contents.
    static std::vector<BaseRenderer*> Sorted(std::vector<BaseRenderer*> renderers)
    {
        std::sort(renderers.begin(), renderers.end());
        return renderers;
    }

    SceneSettings* m_Settings = nullptr;
};
}

TEST_F(OcclusionTest, TheTomeOrdersTheStaticPrefixWithAPlaceholderForAMissingRenderer)
{
    Renderer& a = NewRenderer(Vector3f(0, 0, 10));
    Renderer& b = NewRenderer(Vector3f(1, 0, 10));
    Renderer& c = NewRenderer(Vector3f(2, 0, 10));
    Renderer& dynamicOne = NewRenderer(Vector3f(3, 0, 10));
    Umbra::TestTome tome;
    // Objects 0..3 carry user IDs 3, 0, 1, 2: object 2 names the missing renderer.
    tome.objects = { TomeObject(3, Vector3f(2, 0, 10)), TomeObject(0, Vector3f(0, 0, 10)),
                     TomeObject(1, Vector3f(9, 9, 9)), TomeObject(2, Vector3f(1, 0, 10)) };
    // The object's place in the tome decides the node, and its user ID picks the table entry.
    // Object 0 has ID 3, so node 0 is c; object 1 has ID 0, so node 1 is a; object 2 has ID 1, the
    // unknown 987654, so node 2 stays empty; object 3 has ID 2, so node 3 is b.
    SetTome(tome, { a.GetInstanceID(), 987654, b.GetInstanceID(), c.GetInstanceID() });

    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    EXPECT_EQ(4u, scene.GetStaticObjectCount());
    EXPECT_EQ(&c, scene.GetRendererNode(0).renderer);
    EXPECT_EQ(&a, scene.GetRendererNode(1).renderer);
    EXPECT_EQ(nullptr, scene.GetRendererNode(2).renderer) << "the placeholder of the missing renderer";
    EXPECT_EQ(&b, scene.GetRendererNode(3).renderer);
    // The prefix takes nodes 0 to 3, placeholder included, so the renderer that the tome does not
    // name comes directly after it.
    EXPECT_EQ(4, dynamicOne.GetSceneHandle());

    scene.CleanupUmbra();
    EXPECT_EQ(0u, scene.GetStaticObjectCount());
    // Five nodes, four static and one dynamic, less the placeholder.
    ASSERT_EQ(4u, scene.GetNodeCount()) << "the placeholder is gone";
    // Nodes may have moved when the placeholder went, so they are looked up through the renderers'
    // current handles. An index of -1 means that the node no longer refers to an object of the
    // tome.
    for (Renderer* r : { &a, &b, &c, &dynamicOne })
        EXPECT_EQ(-1, scene.GetRendererNode(r->GetSceneHandle()).umbraObjectIndex);
}

// The kit lists a static object whatever became of its renderer: a placeholder
// and a removal the scene deferred are never visible nodes.
TEST_F(OcclusionTest, ObjectsTheKitSeesWithoutALiveRendererAreNotGathered)
{
    // Runs the whole scenario once without workers and once with four, as the gathering has to
    // skip dead entries in both cases.
    for (int workers : { 0, 4 })
    {
        SCOPED_TRACE(workers);
        ScopedJobQueue queue(workers);
        Camera& camera = NewCamera();
        Renderer& kept = NewRenderer(Vector3f(-2, 0, 10));
        Renderer& removed = NewRenderer(Vector3f(2, 0, 10));
        Umbra::TestTome tome;
        tome.objects = { TomeObject(0, Vector3f(-2, 0, 10)), TomeObject(1, Vector3f(0, 0, 10)),
                         TomeObject(2, Vector3f(2, 0, 10)) };
        SetTome(tome, { kept.GetInstanceID(), 987654, removed.GetInstanceID() });
        Orvel::RendererScene& scene = Orvel::GetRendererScene();
        ASSERT_EQ(nullptr, scene.GetRendererNode(1).renderer) << "the placeholder of the missing renderer";

        // While adding and removing is prevented, the scene only notes the removal. The node is
        // still in the static prefix and the kit still reports its object, which is the state this
        // test needs during the culls.
        scene.SetPreventAddRemoveRenderer(true);
        removed.RemoveFromScene();
        bool usedOcclusion = false;
        EXPECT_EQ(Sorted({ &kept }), Visible(camera, true, &usedOcclusion));
        EXPECT_TRUE(usedOcclusion);
        // The regular tests walk the same static prefix and have to skip the placeholder and the
        // removed renderer as well.
        EXPECT_EQ(Sorted({ &kept }), Visible(camera, false));
        // The ban is lifted before the render is ended and the prefix taken down. The reset then
        // matters for the second round, whose expected list holds just the renderer created in
        // that round.
        scene.SetPreventAddRemoveRenderer(false);
        scene.EndCameraRender();
        scene.CleanupUmbra();
        scene.ResetForTests();
    }
}

TEST_F(OcclusionTest, AClosedGateHidesWhatLiesInsideItsBoxUntilThePortalOpens)
{
    ScopedJobQueue queue(0);
    Camera& camera = NewCamera();
    Renderer& left = NewRenderer(Vector3f(-2, 0, 10));
    Renderer& right = NewRenderer(Vector3f(2, 0, 10));
    OcclusionPortal& portal = NewPortal(false);
    OcclusionPortal& unreferenced = NewPortal(false);
    Umbra::TestTome tome;
    tome.objects = { TomeObject(0, Vector3f(-2, 0, 10)), TomeObject(1, Vector3f(2, 0, 10)) };
    // The gate's user ID follows the two object IDs: portal 0. Its box hides the right object.
    tome.gates = { { 2, { 1, -1, 9 }, { 3, 1, 11 } } };
    SetTome(tome, { left.GetInstanceID(), right.GetInstanceID() },
            { portal.GetInstanceID(), unreferenced.GetInstanceID() });
    // Two renderers use up IDs 0 and 1, so gate ID 2 means portal 0. The second portal would need
    // a gate with ID 3, and without one its index is -1.
    EXPECT_EQ(0, portal.GetPortalIndex());
    EXPECT_EQ(-1, unreferenced.GetPortalIndex()) << "no gate names the second portal";

    bool usedOcclusion = false;
    EXPECT_EQ(Sorted({ &left }), Visible(camera, true, &usedOcclusion));
    EXPECT_TRUE(usedOcclusion);
    EXPECT_EQ(Sorted({ &left, &right }), Visible(camera, false)) << "without occlusion the gate hides nothing";

    // Opening takes effect at the next cull; the tome is not set again and InitializeUmbra is not
    // repeated.
    portal.SetIsOpen(true);
    EXPECT_EQ(Sorted({ &left, &right }), Visible(camera, true));
    unreferenced.SetIsOpen(true);
    portal.SetIsOpen(false);
    EXPECT_EQ(Sorted({ &left }), Visible(camera, true)) << "the unreferenced portal reaches no gate";

    // A portal on an inactive game object lets sight through whatever m_Open says.
    portal.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    EXPECT_EQ(Sorted({ &left, &right }), Visible(camera, true));
    // The closed state is stored, as GetIsOpen shows, but the gate stays open as long as the game
    // object is inactive.
    portal.SetIsOpen(false);
    EXPECT_FALSE(portal.GetIsOpen());
    EXPECT_EQ(Sorted({ &left, &right }), Visible(camera, true));
}

// The tome has neither gates nor occluders, so a cull with occlusion must give exactly the
// renderers that the regular tests give, even with the work spread over four workers and four
// clusters.
TEST_F(OcclusionTest, ATomeThatHidesNothingCullsLikeTheRegularTestsOnManyJobs)
{
    ScopedJobQueue queue(4);
    Camera& camera = NewCamera();
    Umbra::TestTome tome;
    std::vector<int> ids;
    for (int i = 0; i < 40; ++i)
    {
        // Some in front of the camera, some behind it, some far to the side.
        const Vector3f at((float)(i % 7) - 3.0f, (i % 5 == 0) ? 40.0f : 0.0f, (i % 3 == 0) ? -10.0f : 10.0f + i);
        Renderer& renderer = NewRenderer(at);
        ids.push_back(renderer.GetInstanceID());
        // User ID i matches the renderer's place in ids because both lists grow by one entry per
        // pass.
        tome.objects.push_back(TomeObject(i, at));
        tome.objects.back().cluster = i % 4;
    }
    // Must cover the cluster numbers given out above, 0 to 3 from i % 4.
    tome.clusterCount = 4;
    for (int i = 0; i < 5; ++i)
        NewRenderer(Vector3f((float)i, 0, 20)); // dynamic: tested against the occlusion buffer
    SetTome(tome, ids);

    bool usedOcclusion = false;
    const std::vector<BaseRenderer*> occluded = Visible(camera, true, &usedOcclusion);
    EXPECT_TRUE(usedOcclusion);
    const std::vector<BaseRenderer*> regular = Visible(camera, false);
    EXPECT_EQ(regular, occluded);
    // The bounds rule out an agreement reached by culling everything or nothing. Of the 40 static
    // positions 14 lie behind the camera and 5 more are 40 units up, which leaves 21 ahead,
    // besides the five dynamic ones; 45 would mean that nothing was culled.
    EXPECT_GT(regular.size(), 10u);
    EXPECT_LT(regular.size(), 45u);
}

TEST_F(OcclusionTest, AFailedQueryCullsTheStaticListByTheRegularTests)
{
    ScopedJobQueue queue(0);
    Camera& camera = NewCamera();
    Renderer& shown = NewRenderer(Vector3f(-2, 0, 10));
    Renderer& hidden = NewRenderer(Vector3f(2, 0, 10));
    Renderer& behind = NewRenderer(Vector3f(0, 0, -10));
    Umbra::TestTome tome;
    tome.objects = { TomeObject(0, Vector3f(-2, 0, 10)), TomeObject(1, Vector3f(2, 0, 10)),
                     TomeObject(2, Vector3f(0, 0, -10)) };
    // Three renderers take IDs 0 to 2, so ID 3 is portal 0, which is created closed below.
    tome.gates = { { 3, { 1, -1, 9 }, { 3, 1, 11 } } };
    const OcclusionPortal& portal = NewPortal(false);
    SetTome(tome, { shown.GetInstanceID(), hidden.GetInstanceID(), behind.GetInstanceID() },
            { portal.GetInstanceID() });
    // With a working query the gate hides one renderer and the view test drops the one at z = -10.
    // This is the baseline for the failure that follows.
    EXPECT_EQ(Sorted({ &shown }), Visible(camera, true));

    Umbra::setQueryFailureForTests(true);
    // Starts as true so that the check for false proves that the cull reported it.
    bool usedOcclusion = true;
    // Without a query result the gate has no say and the renderer in its box comes back, while the
    // one behind the camera is still rejected by the regular tests.
    EXPECT_EQ(Sorted({ &shown, &hidden }), Visible(camera, true, &usedOcclusion));
    EXPECT_FALSE(usedOcclusion);
}

TEST_F(OcclusionTest, ForeignBytesAreRefusedWithTheWarningAndTheSceneHasNoTome)
{
    NewRenderer(Vector3f(0, 0, 10));
    const std::vector<uint8_t> foreign(300, 0xAB);
    // Created before the bytes are handed over, because the warning is expected from SetUmbraTome
    // itself and not from a later cull.
    LogRecorder log;
    m_Settings->SetUmbraTome(dynamic_array<PPtr<Renderer> >(kMemTempAlloc),
                             dynamic_array<PPtr<OcclusionPortal> >(kMemTempAlloc), foreign.data(), foreign.size());
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ(kDeprecated, log.entries()[0].text);
    EXPECT_EQ(512, log.entries()[0].mode);
    EXPECT_EQ(nullptr, m_Settings->GetUmbraTome());
    // Follows from the missing tome: with refused data there is nothing to write, whereas the next
    // test expects true once a tome has been accepted.
    EXPECT_FALSE(m_Settings->ShouldWriteForBuild());
    Orvel::GetRendererScene().InitializeUmbra();
    // The renderer in the scene stays an ordinary dynamic one, since no tome means no static
    // prefix.
    EXPECT_EQ(0u, Orvel::GetRendererScene().GetStaticObjectCount());
}

TEST_F(OcclusionTest, SceneSettingsWriteTheTomesBytesAndReadThemBackIntoAnEqualTome)
{
    Umbra::TestTome tome;
    tome.objects = { TomeObject(0, Vector3f(1, 2, 3)), TomeObject(1, Vector3f(4, 5, 6)) };
    tome.gates = { { 2, { 0, 0, 0 }, { 1, 1, 1 } } };
    tome.clusterCount = 2;
    const std::vector<uint8_t> tomeBytes = Umbra::WriteTestTome(tome);
    // 11 and 12 need not belong to live renderers here; they are just references whose IDs have to
    // survive the round trip.
    SetTome(tome, { 11, 12 });
    ASSERT_NE(nullptr, m_Settings->GetUmbraTome());
    EXPECT_TRUE(m_Settings->ShouldWriteForBuild());

    // Stored little-endian: m_PVSData (count and the tome's bytes as they are),
    // align, then both reference arrays.
    const std::vector<uint8_t> written = WriteObject(*m_Settings);
    std::vector<uint8_t> expected(4);
    const uint32_t count = (uint32_t)tomeBytes.size();
    std::memcpy(expected.data(), &count, 4);
    expected.insert(expected.end(), tomeBytes.begin(), tomeBytes.end());
    // The parts in order: the byte count, the tome, the count of the renderer array, two
    // references of 12 bytes (a 4-byte and an 8-byte field), and the count of the empty portal
    // array. The sum has no term for padding, so it holds for a tome whose length already meets
    // the alignment.
    ASSERT_EQ(4 + tomeBytes.size() + 4 + 2 * 12 + 4, written.size());
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), written.begin()));

    // The same data big-endian: the 4- and 8-byte fields swapped, the tome's bytes not.
    std::vector<uint8_t> big = written;
    auto swapAt = [&](size_t at, size_t width) { std::reverse(big.begin() + at, big.begin() + at + width); };
    // Walks the layout field by field: swap the byte count, step over the untouched tome, swap the
    // renderer count, then both fields of the two references, and last the portal count.
    size_t at = 0;
    swapAt(at, 4);
    at += 4 + tomeBytes.size();
    swapAt(at, 4);
    at += 4;
    for (int i = 0; i < 2; ++i, at += 12)
    {
        swapAt(at, 4);
        swapAt(at + 4, 8);
    }
    swapAt(at, 4);

    // Pass 0 reads the little-endian bytes, pass 1 the swapped ones. Both must consume the full
    // length and end with the same tome and references.
    for (int swap = 0; swap < 2; ++swap)
    {
        SceneSettings* copy = NewObject<SceneSettings>(ClassTraits_SceneSettings::kClassID);
        const size_t read = swap != 0 ? ReadObject<true>(big, *copy) : ReadObject(written, *copy);
        EXPECT_EQ(written.size(), read) << "swap " << swap;
        ASSERT_NE(nullptr, copy->GetUmbraTome()) << "swap " << swap;
        EXPECT_EQ(0, std::memcmp(copy->GetUmbraTome(), tomeBytes.data(), tomeBytes.size())) << "swap " << swap;
        ASSERT_EQ(2u, copy->GetPVSObjectsArray().size());
        EXPECT_EQ(12, copy->GetPVSObjectsArray()[1].GetInstanceID()) << "swap " << swap;
    }
}

// Stored occlusion data that the kit refuses, read from a scene's file: the
// warning names the file, so that the user knows which copy to replace or
// rebake, and the scene culls without a tome.
TEST_F(OcclusionTest, StoredOcclusionDataTheKitRefusesNamesTheFileWithTheWarning)
{
    Umbra::TestTome tome;
    for (int i = 0; i < 6; ++i)
        tome.objects.push_back(TomeObject(i, Vector3f((float)i, 2, 3)));
    tome.clusterCount = 1;
    SetTome(tome, { 11, 12, 13, 14, 15, 16 });
    const std::vector<uint8_t> written = WriteObject(*m_Settings);
    const size_t tomeSize = Umbra::WriteTestTome(tome).size();
    // Keeps both damaged ranges inside the tome. With 100 bytes, for example, the tome would fill
    // offsets 4 to 103 and the middle case would flip offsets 22 to 85, leaving the byte count and
    // the reference arrays intact.
    ASSERT_GT(tomeSize, 64u);
    struct Case
    {
        const char* what;
        size_t first;  // the first flipped byte (xor 0xFF), 64 in all
    };
    // The count of m_PVSData comes first: the tome's bytes start at 4.
    const Case cases[] = { { "the tome's first bytes", 4 }, { "the middle of the tome", 4 + tomeSize / 2 - 32 } };
    ObjectsInNamedFiles files;
    int64_t localID = 1;
    for (const Case& c : cases)
    {
        std::vector<uint8_t> damaged = written;
        for (size_t i = c.first; i < c.first + 64; ++i)
            damaged[i] ^= 0xFF;
        // The object gets an instance ID that belongs to "level9", which is how the warning can
        // name a file. Raising localID gives the second case an ID of its own.
        SceneSettings* read = static_cast<SceneSettings*>(Object::Produce(
            ClassTraits_SceneSettings::kClassID, files.InstanceIDIn("level9", localID++), kMemBaseObject,
            kCreateObjectDefault));
        // A new recorder for this case, so that exactly one entry is expected each time.
        LogRecorder log;
        // Refusing the tome does not cut the read short: the full length is consumed, reference
        // arrays included.
        EXPECT_EQ(written.size(), ReadObject(damaged, *read)) << c.what;
        ASSERT_EQ(1u, log.entries().size()) << c.what;
        EXPECT_EQ(std::string(kDeprecated) + " The occlusion data could not be loaded (file \"level9\").",
                  log.entries()[0].text)
            << c.what;
        EXPECT_EQ(512, log.entries()[0].mode) << c.what;
        EXPECT_EQ(nullptr, read->GetUmbraTome()) << c.what;
        DestroySingleObject(read);
    }
}

TEST_F(OcclusionTest, AnInvalidPortalIndexIsReportedAndChangesNothing)
{
    ScopedJobQueue queue(0);
    Camera& camera = NewCamera();
    Renderer& right = NewRenderer(Vector3f(2, 0, 10));
    OcclusionPortal& portal = NewPortal(false);
    Umbra::TestTome tome;
    tome.objects = { TomeObject(0, Vector3f(2, 0, 10)) };
    tome.gates = { { 1, { 1, -1, 9 }, { 3, 1, 11 } } };
    SetTome(tome, { right.GetInstanceID() }, { portal.GetInstanceID() });
    LogRecorder log;
    // The tables hold a single portal, so 0 is the one valid index and 1 is just past the end.
    Orvel::GetRendererScene().SetOcclusionPortalEnabled(1, true);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Invalid portal index", log.entries()[0].text);
    EXPECT_EQ(1, log.entries()[0].mode);
    // The only renderer sits in the gate's box, so an empty result proves that the rejected call
    // did not open gate 0.
    EXPECT_TRUE(Visible(camera, true).empty()) << "gate 0 stays closed";
}

TEST_F(OcclusionTest, AreaExtentsFollowTheLossyScale)
{
    Orvel::GameObject& go = NewGameObject("Area");
    go.GetComponentTransform().SetLocalScale(Vector3f(1, -1, 0.5f));
    go.GetComponentTransform().SetPosition(Vector3f(1, 2, 3));
    OcclusionArea* area =
        static_cast<OcclusionArea*>(AddComponentUnchecked(go, ClassTraits_OcclusionArea::kClassID, nullptr, nullptr));
    area->m_Size = Vector3f(2, 4, 6);
    area->m_Center = Vector3f(2, 2, 2);
    // Half the size times the absolute scale: (1, 2, 3) with (1, -1, 0.5) gives (1, 2, 1.5). The
    // mirrored y axis must not make an extent negative.
    const Vector3f extents = area->GetGlobalExtents();
    EXPECT_FLOAT_EQ(1.0f, extents.x);
    EXPECT_FLOAT_EQ(2.0f, extents.y);
    EXPECT_FLOAT_EQ(1.5f, extents.z);
    // For the centre the sign of the scale does count: position plus scaled centre is 1 + 2, 2 - 2
    // and 3 + 1.
    const Vector3f centre = area->GetGlobalCenter();
    EXPECT_FLOAT_EQ(3.0f, centre.x);
    EXPECT_FLOAT_EQ(0.0f, centre.y);
    EXPECT_FLOAT_EQ(4.0f, centre.z);
    area->Reset();
    EXPECT_EQ(Vector3f(1, 1, 1), area->m_Size);
    EXPECT_TRUE(area->m_IsViewVolume);
}

namespace
{
/// A wall (x -2..2, y 0..3, z 4.9..5.1) seen by a camera at (0, 1.5, 0) that
/// looks along +z: the occlusion a query of its tome leaves in a visibility.
struct WallInSight
{
    WallInSight()
    {
        Umbra::TestTome wall;
        // The same box is entered twice, as an object of the tome and as the occluder that hides
        // what lies behind it.
        wall.objects = { { 0, { -2, 0, 4.9f }, { 2, 3, 5.1f }, 0 } };
        wall.occluders = { { { -2, 0, 4.9f }, { 2, 3, 5.1f } } };
        const std::vector<uint8_t> bytes = Umbra::WriteTestTome(wall);
        tome = Umbra::TomeLoader::loadFromBuffer(bytes.data(), bytes.size());
        // Clip space x' = x, y' = y - 1.5, z' = w = z: ahead within 45 degrees.
        const float lookAlongZ[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, -1.5f, 0, 0 };
        Umbra::CameraTransform camera;
        camera.set(lookAlongZ, Umbra::Vector3{ { 0, 1.5f, 0 } });
        buffer.setCamera(camera);
        buffer.setOccluders(tome);
        output.useUmbraOcclusion = true;
        output.umbraVisibility = &visibility;
        parameters.cullingOutput = &output;
        parameters.umbraTome = const_cast<Umbra::Tome*>(tome);
    }
    // The tome is released here and not in the constructor, because the buffer and the parameters
    // refer to it for as long as a test uses them.
    ~WallInSight() { Umbra::TomeLoader::freeTome(tome); }

    // The members point at one another: objects at object, visibility at objects and buffer,
    // output at visibility, parameters at output. The struct therefore has to stay where it was
    // built; a copy would still refer to the members of the first one.
    const Umbra::Tome* tome;
    int object = 0;
    Umbra::IndexList objects{ &object, 1 };
    Umbra::OcclusionBuffer buffer;
    Umbra::Visibility visibility{ &objects, &buffer };
    CullingOutput output;
    SceneCullingParameters parameters;
};
}

// Algorithm of the occlusion module's local-light cull on one block: hidden
// lights go, the visible ones that cast shadows stay first (in their order),
// then those without shadows; what lies outside the block is not touched.
TEST(UmbraModuleLocalLights, TheBlockKeepsItsVisibleLightsShadowCastersFirst)
{
    WallInSight sight;
    const Vector4f spheres[] = {
        Vector4f(0.0f, 1.5f, 7.0f, 0.5f),  // 0: behind the wall
        Vector4f(6.0f, 1.5f, 8.0f, 0.5f),  // 1: past the wall's end
        Vector4f(0.0f, 1.5f, 3.0f, 0.5f),  // 2: before the wall
        Vector4f(-0.5f, 1.0f, 8.0f, 1.0f), // 3: behind the wall
        Vector4f(1.0f, 2.0f, 2.0f, 0.5f),  // 4: before the wall
    };
    // Indexed by light, like spheres: lights 0 and 2 cast shadows. Light 0 is hidden, so in the
    // cases below light 2 is the one shadow caster that can survive and move to the front.
    const int shadows[] = { 1, 0, 1, 0, 0 };
    UmbraModule module;

    struct Case
    {
        const char* what;
        std::vector<int> block;
        bool useOcclusion;
        std::vector<int> kept;
    };
    // In the third case, block 4, 2, 1, 0 loses the hidden light 0, the caster 2 moves to the
    // front, and 4 and 1 follow in the order they had.
    const Case cases[] = {
        { "hidden lights go, shadow casters first", { 0, 1, 2, 3, 4 }, true, { 2, 1, 4 } },
        { "a block of hidden lights is left empty", { 3, 0 }, true, {} },
        { "the order of each kind stays", { 4, 2, 1, 0 }, true, { 2, 4, 1 } },
        { "without occlusion in use the block stays", { 0, 1, 2, 3, 4 }, false, { 0, 1, 2, 3, 4 } },
    };
    for (const Case& c : cases)
    {
        sight.output.useUmbraOcclusion = c.useOcclusion;
        // Two entries before the block and one after it that must stay as they are.
        std::vector<int> storage = { 99, 98 };
        storage.insert(storage.end(), c.block.begin(), c.block.end());
        storage.push_back(97);
        IndexList visible(storage.data(), 0, (int)storage.size());
        LocalLightCullJobData job = {};
        job.cullingParameters = &sight.parameters;
        job.spheres = spheres;
        job.sphereCount = 5;
        job.shadowFlags = shadows;
        job.visible = &visible;
        BlockRange block = {};
        block.startIndex = 2;
        // The size goes in as the number of candidates and comes back as the number kept. For the
        // first case storage is 99, 98, 0, 1, 2, 3, 4, 97; afterwards the size is 3 and the block
        // begins with 2, 1, 4.
        block.rangeSize = c.block.size();
        module.OcclusionCullLocalLights(job, block);
        // Compares just the kept part, using the size that the call left behind; what remains in
        // the block's freed slots is not checked.
        EXPECT_EQ(c.kept, std::vector<int>(storage.begin() + 2, storage.begin() + 2 + (long)block.rangeSize)) << c.what;
        EXPECT_EQ(99, storage[0]) << c.what;
        EXPECT_EQ(98, storage[1]) << c.what;
        EXPECT_EQ(97, storage.back()) << c.what;
    }

    // Without a culling output nothing changes.
    int lights[] = { 0, 3 };
    IndexList visible(lights, 0, 2);
    SceneCullingParameters noOutput;
    LocalLightCullJobData job = {};
    job.cullingParameters = &noOutput;
    job.spheres = spheres;
    job.sphereCount = 5;
    job.shadowFlags = shadows;
    job.visible = &visible;
    BlockRange block = {};
    block.rangeSize = 2;
    module.OcclusionCullLocalLights(job, block);
    EXPECT_EQ(2u, block.rangeSize);
}

// An empty block (every light of it failed the frustum test) at the very end
// of the visible list's storage: the module reads no index and the block stays empty.
TEST(UmbraModuleLocalLights, AnEmptyBlockAtTheEndOfTheListStaysEmptyAndIsNotRead)
{
    WallInSight sight;
    // A light in front of the wall, which occlusion would keep, so an unchanged empty block cannot
    // be put down to the light being hidden.
    const Vector4f spheres[] = { Vector4f(0.0f, 1.5f, 3.0f, 0.5f) };
    const int shadows[] = { 1 };
    std::vector<int> storage(1, 0); // exactly the list's capacity: one past it is outside the allocation
    IndexList visible(storage.data(), 0, 1);
    LocalLightCullJobData job = {};
    job.cullingParameters = &sight.parameters;
    job.spheres = spheres;
    job.sphereCount = 1;
    job.shadowFlags = shadows;
    job.visible = &visible;
    BlockRange block = {};
    // Start 1 equals the length of storage, so there is no entry at this position to read.
    block.startIndex = 1;
    block.rangeSize = 0;
    UmbraModule module;
    module.OcclusionCullLocalLights(job, block);
    EXPECT_EQ(0u, block.rangeSize);
    // The entry before the block belongs to someone else and must keep its value.
    EXPECT_EQ(0, storage[0]);
}
