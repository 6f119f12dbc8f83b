/*
 * Tests how renderers enter and leave the renderer scene, how their handles follow the moving
 * nodes and when visibility events are sent, and then the renderer's sorting key, serialized form,
 * LOD fields, material slots, occlusion order and dirty bounds. The fixture resets the shared
 * scene and registers a listener class whose handlers count events in file-level maps. Scene tests
 * mostly create renderers, run UpdateAllRenderersInternal to bring them into the scene, and then
 * play frames. A frame is one NotifyInvisible followed by any number of Cull calls, and the order
 * matters because NotifyInvisible ages what the culls marked.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>

#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/SceneSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"

namespace
{
/// A component class whose visibility handlers count the events per game object.
constexpr int kVisibilityListenerClass = 41;
std::map<Orvel::GameObject*, int> gBecameVisible;
std::map<Orvel::GameObject*, int> gBecameInvisible;
/// Renderers that the invisibility handler disables (as a script removing renderers would).
std::vector<Renderer*> gDisableOnInvisible;
/// The game objects told of their invisibility, in the order they were told.
std::vector<Orvel::GameObject*> gInvisibleOrder;

// The receiver is the listener component, not the renderer, so events are counted under the game
// object both share.
void HearVisible(void* receiver, int, MessageData&)
{
    ++gBecameVisible[static_cast<Orvel::Component*>(receiver)->GetGameObjectPtr()];
}

void HearInvisible(void* receiver, int, MessageData&)
{
    ++gBecameInvisible[static_cast<Orvel::Component*>(receiver)->GetGameObjectPtr()];
    gInvisibleOrder.push_back(static_cast<Orvel::Component*>(receiver)->GetGameObjectPtr());
    // This runs while NotifyInvisible is still at work, so disabling renderers here changes the
    // scene during its walk.
    for (Renderer* renderer : gDisableOnInvisible)
        renderer->SetEnabled(false);
    // Emptied after use, so that a second invisibility event does not disable the same renderers
    // again.
    gDisableOnInvisible.clear();
}

class RendererSceneTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gBecameVisible.clear();
        gBecameInvisible.clear();
        gDisableOnInvisible.clear();
        gInvisibleOrder.clear();
        // The handlers go in while the message tables are rebuilt; TearDown rebuilds them with
        // nullptr, so the listener does not stay registered for other tests.
        RebuildMessageTables([]() {
            Orvel::GameObject::RegisterMessageHandler(kVisibilityListenerClass, kBecameVisible, &HearVisible, 0);
            Orvel::GameObject::RegisterMessageHandler(kVisibilityListenerClass, kBecameInvisible, &HearInvisible, 0);
        });
        // The scene is shared by the tests, and many of them rely on handles that start at 0, so
        // nodes left by an earlier test would shift their numbers.
        Orvel::GetRendererScene().ResetForTests();
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        Orvel::GetRendererScene().ResetForTests();
        RebuildMessageTables(nullptr);
    }

    /// A mesh renderer on an active game object that hears its visibility events.
    Renderer& NewRenderer()
    {
        Orvel::GameObject& go = NewGameObject("Rendered");
        // The listener sits on the same game object as the renderer; without it the counting maps
        // would stay empty.
        AddComponentUnchecked(go, kVisibilityListenerClass, nullptr, nullptr);
        Renderer* renderer = static_cast<Renderer*>(
            AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
        EXPECT_NE(nullptr, renderer);
        return *renderer;
    }
    /// A renderer already in the scene.
    Renderer& NewRendererInScene()
    {
        // Runs an update pass for each renderer, so successive calls on a fresh scene give the
        // handles 0, 1, 2 and so on in order of creation.
        Renderer& renderer = NewRenderer();
        Renderer::UpdateAllRenderersInternal(false);
        EXPECT_TRUE(renderer.IsInScene());
        return renderer;
    }

    /// Marks the dynamic handles visible for one cull.
    static void Cull(std::vector<int> dynamicIndices)
    {
        // The indices are scene handles, put in the dynamic list alone. The vector parameter is
        // held by value, so its storage lasts until the scene has handled the output.
        IndexList lists[kVisibleListCount];
        lists[kDynamicRenderers] = IndexList(dynamicIndices.data(), (int)dynamicIndices.size(),
                                             (int)dynamicIndices.size());
        Orvel::GetRendererScene().SceneAfterCullingOutputReady(lists, nullptr);
    }

    // Looking up with operator[] adds a zero entry for a game object that was never told, so a
    // missing event reads as 0.
    static int Visible(Renderer& renderer) { return gBecameVisible[renderer.GetGameObjectPtr()]; }
    static int Invisible(Renderer& renderer) { return gBecameInvisible[renderer.GetGameObjectPtr()]; }
};
}

TEST_F(RendererSceneTest, HandlesFollowNodesThroughRandomAddsAndRemoves)
{
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    std::vector<Renderer*> renderers;
    for (int i = 0; i < 24; ++i)
        renderers.push_back(&NewRenderer());
    Renderer::UpdateAllRenderersInternal(false);

    // The fixed seed repeats the same sequence on each run, so the step number in a failure
    // message is enough to find it again.
    std::mt19937 random(1234);
    for (int step = 0; step < 400; ++step)
    {
        Renderer& renderer = *renderers[random() % renderers.size()];
        renderer.SetEnabled(!renderer.GetEnabled());
        // The update pass runs in about one step of three. Enabled renderers therefore pile up
        // between passes, and one may be disabled again while it still waits.
        if (random() % 3 == 0)
            Renderer::UpdateAllRenderersInternal(false);

        // Each renderer in the scene must have a handle below the node count and a node that
        // points back to it, so no two can share a handle. With equal counts as well, the nodes
        // hold no gaps and no leftovers.
        size_t inScene = 0;
        for (Renderer* r : renderers)
        {
            if (!r->IsInScene())
                continue;
            ++inScene;
            ASSERT_LT((size_t)r->GetSceneHandle(), scene.GetNodeCount());
            ASSERT_EQ(static_cast<BaseRenderer*>(r), scene.GetRendererNode(r->GetSceneHandle()).renderer)
                << "step " << step;
        }
        ASSERT_EQ(inScene, scene.GetNodeCount()) << "step " << step;
    }
}

TEST_F(RendererSceneTest, RendererReachesTheSceneOnlyAtTheNextPass)
{
    Renderer& renderer = NewRenderer();
    // An enabled renderer first waits in the update list; the pass below moves it into the scene
    // and takes it off the list.
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_TRUE(renderer.IsInUpdateList());
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_TRUE(renderer.IsInScene());
    EXPECT_FALSE(renderer.IsInUpdateList());

    // Disabling removes at once; enabling again waits for the next pass.
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    renderer.SetEnabled(true);
    EXPECT_FALSE(renderer.IsInScene());
    Renderer::UpdateAllRenderersInternal(true);
    EXPECT_TRUE(renderer.IsInScene());
}

TEST_F(RendererSceneTest, VisibilityEventsOncePerAppearance)
{
    Renderer& a = NewRendererInScene();
    Renderer& b = NewRendererInScene();
    Orvel::RendererScene& scene = Orvel::GetRendererScene();

    // Frame 1: two cameras see a.
    scene.NotifyInvisible();
    Cull({ a.GetSceneHandle() });
    // The second cull of a frame stands for another camera and must not raise the count, since the
    // first one has already told the listener.
    Cull({ a.GetSceneHandle() });
    EXPECT_EQ(1, Visible(a));
    EXPECT_TRUE(a.IsVisibleInScene());
    // Frame 2: seen again, no event.
    scene.NotifyInvisible();
    Cull({ a.GetSceneHandle() });
    EXPECT_EQ(1, Visible(a));
    // Frame 3: not seen; the invisibility is told at the start of frame 4.
    scene.NotifyInvisible();
    // One missed frame takes two calls to show. The first still finds the mark of frame 2 and only
    // ages it; the second finds no newer mark and sends the event.
    EXPECT_EQ(0, Invisible(a));
    scene.NotifyInvisible();
    EXPECT_EQ(1, Invisible(a));
    EXPECT_FALSE(a.IsVisibleInScene());
    EXPECT_EQ(0, Visible(b));
}

TEST_F(RendererSceneTest, InvisibilityIsToldInSceneOrderAndEveryByteAgesOverAWholeScene)
{
    // More renderers than a few machine words hold, with visible ones at the
    // first and last byte of a word, inside one and in the tail.
    const int count = 21;
    std::vector<Renderer*> renderers;
    for (int i = 0; i < count; ++i)
        renderers.push_back(&NewRendererInScene());
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    ASSERT_EQ((size_t)count, scene.GetNodeCount());
    // With eight-byte words, 0 and 7 are the ends of the first word, 8 and 15 the ends of the
    // second, 13 lies inside it, and 20 falls in the tail of five bytes, 16 to 20.
    const std::vector<int> seen = { 0, 7, 8, 13, 15, 20 };

    scene.NotifyInvisible();
    Cull(seen);
    for (int i = 0; i < count; ++i)
    {
        const bool visible = std::find(seen.begin(), seen.end(), i) != seen.end();
        EXPECT_EQ(visible ? 1 : 0, Visible(*renderers[i])) << i;
        // A node seen for the first time reads 5, which is bits 0 and 2. The next NotifyInvisible
        // turns that into 2, and a further one without a cull between them into 0.
        EXPECT_EQ(visible ? 5 : 0, scene.GetVisibilityBits(i)) << i;
    }
    // Frame 2: only 13 seen again; every byte moves its this-frame bit to the previous frame's.
    scene.NotifyInvisible();
    // Nothing is told yet, because all six nodes were still marked as seen in the frame that has
    // just ended.
    EXPECT_TRUE(gInvisibleOrder.empty());
    for (int i = 0; i < count; ++i)
    {
        const bool visible = std::find(seen.begin(), seen.end(), i) != seen.end();
        EXPECT_EQ(visible ? 2 : 0, scene.GetVisibilityBits(i)) << i;
    }
    Cull({ 13 });
    // Frame 3: the others are told, in scene order, once each.
    scene.NotifyInvisible();
    std::vector<Orvel::GameObject*> expected;
    // These are the seen indices without 13, whose second cull renewed its mark. The comparison
    // also fixes the order, which is by node index.
    for (int i : { 0, 7, 8, 15, 20 })
        expected.push_back(renderers[i]->GetGameObjectPtr());
    EXPECT_EQ(expected, gInvisibleOrder);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(i == 13 ? 2 : 0, scene.GetVisibilityBits(i)) << i;
    // The first call tells 13, whose byte was 2, and clears it. The second must find nothing more
    // to tell, so 13 appears once at the end of the list.
    scene.NotifyInvisible();
    scene.NotifyInvisible();
    expected.push_back(renderers[13]->GetGameObjectPtr());
    EXPECT_EQ(expected, gInvisibleOrder);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(0, scene.GetVisibilityBits(i)) << i;
}

TEST_F(RendererSceneTest, RemovingFromTheMiddleMovesTheLastNodeWithItsVisibility)
{
    Renderer& a = NewRendererInScene();
    Renderer& b = NewRendererInScene();
    Renderer& c = NewRendererInScene();
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    scene.NotifyInvisible();
    Cull({ c.GetSceneHandle() });
    ASSERT_EQ(1, Visible(c));

    // Handles are a 0, b 1 and c 2. Removing a moves c from 2 to 0, while b keeps 1, so the nodes
    // stay packed.
    a.SetEnabled(false);
    EXPECT_EQ(0, c.GetSceneHandle()) << "the last node moved into the freed slot";
    EXPECT_EQ(1, b.GetSceneHandle());
    EXPECT_EQ(2u, scene.GetNodeCount());
    scene.NotifyInvisible();
    // Had c taken over the empty byte of a at index 0, this cull would count as a first appearance
    // and raise the count to 2.
    Cull({ c.GetSceneHandle() });
    EXPECT_EQ(1, Visible(c)) << "its visibility byte moved with it";
}

TEST_F(RendererSceneTest, StaticNodeLeavesAHoleThatIsNeverVisible)
{
    Renderer& dynamicRenderer = NewRendererInScene();
    Renderer& staticRenderer = NewRenderer();
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    SceneNode node;
    node.renderer = &staticRenderer;
    // The static node ends up at index 0 and the dynamic one moves from 0 to 1. Both handles are
    // then set by hand to match the new places.
    scene.AppendNodeForTests(node, AABB(), true);
    staticRenderer.NotifySceneHandleChange(0);
    dynamicRenderer.NotifySceneHandleChange(1);
    ASSERT_EQ(1u, scene.GetStaticObjectCount());

    // Unlike a dynamic node, a removed static node is not filled by the last one: its renderer
    // becomes null and the other indices stay valid.
    EXPECT_EQ(&staticRenderer, static_cast<Renderer*>(scene.RemoveRenderer(0)));
    EXPECT_EQ(2u, scene.GetNodeCount()) << "nothing moves";
    EXPECT_EQ(nullptr, scene.GetRendererNode(0).renderer);
    int hole = 0;
    IndexList lists[kVisibleListCount];
    // Culling may still report the hole, so the scene has to pass over a node with a null renderer
    // without sending an event.
    lists[kStaticRenderers] = IndexList(&hole, 1, 1);
    scene.SceneAfterCullingOutputReady(lists, nullptr);
    EXPECT_EQ(0, Visible(staticRenderer));
    // The node was removed through the scene directly, so the test itself gives the renderer the
    // handle -1, leaving it with no claim on index 0.
    staticRenderer.NotifySceneHandleChange(-1);
}

TEST_F(RendererSceneTest, ChangesDuringCullingAreRefusedOrDeferred)
{
    Renderer& a = NewRendererInScene();
    Renderer& b = NewRendererInScene();
    Renderer& c = NewRendererInScene();
    Renderer& late = NewRenderer();
    Orvel::RendererScene& scene = Orvel::GetRendererScene();

    // While this is set, adding is refused with -1 and the update pass leaves late outside.
    // Removals are accepted but held back, so node indices stay fixed during culling.
    scene.SetPreventAddRemoveRenderer(true);
    EXPECT_EQ(-1, scene.AddRenderer(&late)) << "as during OnWillRenderObject";
    Renderer::UpdateAllRenderersInternal(false);
    EXPECT_FALSE(late.IsInScene());
    a.SetEnabled(false);
    c.SetEnabled(false);
    EXPECT_EQ(3u, scene.GetNodeCount()) << "removals wait";
    scene.SetPreventAddRemoveRenderer(false);
    // The held removals are carried out here, after the block has been lifted. The renderer late
    // is still outside, as no update pass has run since.
    scene.EndCameraRender();
    EXPECT_EQ(1u, scene.GetNodeCount());
    // With a and c gone from indices 0 and 2, b drops from 1 to 0 and is the sole node left.
    EXPECT_EQ(0, b.GetSceneHandle());
    EXPECT_EQ(&b, static_cast<Renderer*>(scene.GetRendererNode(0).renderer));
}

TEST_F(RendererSceneTest, RemovalsFromOnBecameInvisibleNeverOutrunTheWalk)
{
    std::vector<Renderer*> renderers;
    for (int i = 0; i < 5; ++i)
        renderers.push_back(&NewRendererInScene());
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    scene.NotifyInvisible();
    // Only renderers[0] is seen, so one event is due. The next NotifyInvisible ages its mark and
    // the one after that sends it.
    Cull({ renderers[0]->GetSceneHandle() });
    scene.NotifyInvisible();
    // Filled just before the call that sends the event. If each gap is filled by the last node,
    // the order goes from 0 1 2 3 4 to 4 1 2 3, then 4 3 2, then 4 2, and ends as 2 alone.
    gDisableOnInvisible = { renderers[0], renderers[1], renderers[3], renderers[4] };
    scene.NotifyInvisible(); // renderers[0] becomes invisible; its handler removes four renderers
    EXPECT_EQ(1, Invisible(*renderers[0]));
    // The scene shrinks from five nodes to one while the walk is at index 0, so a walk that kept
    // the old count would run past the end.
    EXPECT_EQ(1u, scene.GetNodeCount());
    EXPECT_EQ(0, renderers[2]->GetSceneHandle());
}

TEST_F(RendererSceneTest, BadHandlesAndPlaceholdersAtTheEnd)
{
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    LogRecorder log;
    // The scene is empty, so 0 is as invalid as -1. Each call returns null and logs one message.
    EXPECT_EQ(nullptr, scene.RemoveRenderer(0));
    EXPECT_EQ(nullptr, scene.RemoveRenderer(-1));
    EXPECT_EQ((std::vector<std::string>{ "Invalid SceneHandle", "Invalid SceneHandle" }), log.texts());

    Renderer& a = NewRendererInScene();
    NewRendererInScene();
    // A null renderer makes a placeholder node, which takes the next free index, 2 after the two
    // real renderers.
    const int placeholder = scene.AddRendererInternal(nullptr, 0, AABB());
    EXPECT_EQ(2, placeholder);
    // The placeholder is the last node and moves into slot 0. It has no renderer to be told of a
    // new handle, so the move must cope with null.
    scene.RemoveRenderer(a.GetSceneHandle());
    a.NotifySceneHandleChange(-1);
    EXPECT_EQ(nullptr, scene.GetRendererNode(0).renderer) << "no dangling renderer in the freed slot";
    EXPECT_EQ(2u, scene.GetNodeCount());
}

namespace
{
/// Names the fields a move of the transform reads and writes, for the layout test below.
struct RendererMoveFields : Renderer
{
    // The member pointer is formed through the derived struct's name, as C++ requires for reaching
    // a protected base member. The struct serves only for this access; its functions take a plain
    // Renderer.
    static const char* TransformDirty(const Renderer& r) { return Address(r, &RendererMoveFields::m_TransformDirty); }
    static const char* SceneHandle(const Renderer& r) { return Address(r, &RendererMoveFields::m_SceneHandle); }
    static const char* IgnoreTransform(const Renderer& r)
    {
        return Address(r, &RendererMoveFields::m_LocalBoundsIgnoreTransform);
    }
    static const char* MayBeStale(const Renderer& r) { return Address(r, &RendererMoveFields::m_LocalBoundsMayBeStale); }

private:
    // Owner is deduced as the class that declares the field, which may be a base of Renderer, so
    // the reference is cast to that class before the member pointer is applied.
    template<class Owner, class Field>
    static const char* Address(const Renderer& r, Field Owner::*field)
    {
        return reinterpret_cast<const char*>(&(static_cast<const Owner&>(r).*field));
    }
};
}

// Over thousands of moved renderers each in memory of its own, what a move's
// handler reads and writes (the transform-dirty flag, the scene handle, the
// local-bounds flags) is one 16-byte block of the renderer, so one cache line.
TEST_F(RendererSceneTest, AMoveTouchesOneSixteenByteBlockOfTheRenderer)
{
    Renderer& renderer = NewRendererInScene();
    // Dividing an address by 16 numbers the blocks of memory. This matches the blocks of the
    // object only if the object itself starts on a 16-byte boundary.
    ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(&renderer) % 16);
    const uintptr_t block = reinterpret_cast<uintptr_t>(RendererMoveFields::TransformDirty(renderer)) / 16;
    EXPECT_EQ(block, reinterpret_cast<uintptr_t>(RendererMoveFields::SceneHandle(renderer)) / 16);
    // Adding 3 reaches the last byte of the four-byte handle, which could otherwise begin in this
    // block and end in the next.
    EXPECT_EQ(block, (reinterpret_cast<uintptr_t>(RendererMoveFields::SceneHandle(renderer)) + 3) / 16);
    EXPECT_EQ(block, reinterpret_cast<uintptr_t>(RendererMoveFields::IgnoreTransform(renderer)) / 16);
    EXPECT_EQ(block, reinterpret_cast<uintptr_t>(RendererMoveFields::MayBeStale(renderer)) / 16);
}

TEST(RendererSortingKeyTest, KeysOrderLayerThenOrder)
{
    struct Case
    {
        int16_t layer, order;
        uint32_t key;
    };
    // Layer and order are each shifted up by 0x8000, with the layer in the high half and the order
    // in the low half. For layer 2 and order -1 that gives 0x8002 and 0x7FFF, so comparing keys as
    // unsigned numbers sorts by layer first and then by order, negatives included.
    const Case cases[] = { { 2, -1, 0x80027FFFu }, { -2, 32767, 0x7FFEFFFFu }, { 0, -32768, 0x80000000u },
                           { 3, 0, 0x80038000u }, { 0, 0, 0x80008000u }, { -1, -32768, 0x7FFF0000u } };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, Renderer::CalculateSortingKey(c.layer, c.order)) << c.layer << " " << c.order;
}

TEST_F(RendererSceneTest, LightmapIndicesSubsetsAndSorting)
{
    Renderer& renderer = NewRenderer();
    struct Case
    {
        int index;
        int readBack;
        bool error;
    };
    // 65534 is the highest usable index. 65535 is 0xFFFF, the 16-bit form of -1, and reads back as
    // -1 without a message, while -3 and 65540 also read back as -1 but log an error.
    const Case cases[] = { { 65534, 65534, false }, { -1, -1, false }, { -3, -1, true }, { 65540, -1, true },
                           { 65535, -1, false }, { 7, 7, false } };
    // The dynamic index is set once and checked after each case, to show that setting the other
    // index leaves it alone.
    renderer.SetLightmapIndexInt(12, kDynamicLightmap);
    for (const Case& c : cases)
    {
        LogRecorder log;
        renderer.SetLightmapIndexInt(c.index);
        EXPECT_EQ(c.readBack, renderer.GetLightmapIndexInt()) << c.index;
        EXPECT_EQ(c.error ? std::vector<std::string>{ "Lightmap index must be less than 65535" }
                          : std::vector<std::string>(),
                  log.texts())
            << c.index;
        EXPECT_EQ(12, renderer.GetLightmapIndexInt(kDynamicLightmap));
    }

    renderer.SetMaterialCount(3);
    renderer.SetSubsetIndex(5, 2);
    // With three materials there are three entries, each equal to its own position; the call with
    // 5 adds no slot beyond the third.
    ASSERT_EQ(3u, renderer.GetSubsetIndexCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i, renderer.GetSubsetIndex(i));

    LogRecorder log;
    renderer.SetSortingOrder(-1);
    // Layer 0 gives 0x8000 and order -1 gives 0x7FFF. The unknown layer id below is refused with a
    // message, so both the id and this key must stay as they are.
    EXPECT_EQ(0x80007FFFu, renderer.m_SortingKey);
    renderer.SetSortingLayerID(123456);
    EXPECT_EQ((std::vector<std::string>{ "Invalid layer id. Please use the unique id of the layer (which is not the "
                                         "same as its index in the list)." }),
              log.texts());
    EXPECT_EQ(0, renderer.GetSortingLayerID());
    EXPECT_EQ(0x80007FFFu, renderer.m_SortingKey);
}


TEST_F(RendererSceneTest, TransferLayoutAndTheLightProbeByte)
{
    Renderer& source = NewRenderer();
    source.m_CastShadows = 2;
    source.m_ReceiveShadows = 0;
    source.SetLightmapIndexInt(7);
    source.SetLightmapST(Vector4f(2, 3, 4, 5));
    source.m_ReflectionProbeUsage = 3;
    source.SetSortingOrder(-4);
    source.m_UseLightProbes = -1;
    // Writing is not free of side effects: the -1 set above is turned into 0 in the object as well
    // as in the bytes.
    std::vector<uint8_t> bytes = WriteObject(source);
    EXPECT_EQ(0, source.m_UseLightProbes) << "normalised in memory too";

    // m_GameObject (12 bytes), m_Enabled + align, the shadow bytes + align, the lightmap fields,
    // one material slot (a new renderer has one), no subset indices, a reference, then the light-probe byte.
    ASSERT_GT(bytes.size(), 104u);
    EXPECT_EQ(1, bytes[12]);
    EXPECT_EQ(2, bytes[16]);
    EXPECT_EQ(0, bytes[17]);
    // The index is stored as two bytes, low byte first, so 7 is read as 7 plus 0 shifted by 8.
    EXPECT_EQ(7, bytes[20] | (bytes[21] << 8));
    source.m_UseLightProbes = 1;
    const std::vector<uint8_t> withProbes = WriteObject(source);
    ASSERT_EQ(bytes.size(), withProbes.size());
    // The two writes differ in a single field, so comparing them byte by byte finds its offset in
    // the data. A new field ahead of it would move the 88.
    std::vector<size_t> differing;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != withProbes[i])
            differing.push_back(i);
    EXPECT_EQ((std::vector<size_t>{ 88 }), differing) << "only the light-probe byte differs";
    EXPECT_EQ(0, bytes[88]) << "in-memory -1 is written as 0";
    EXPECT_EQ(1, withProbes[88]);

    // Reading does not normalise as writing does for -1: a stored 3 must come back as 3.
    bytes[88] = 3;
    Renderer& read = NewRenderer();
    ReadObject<false>(bytes, read);
    EXPECT_EQ(3, read.m_UseLightProbes) << "the byte is kept as read";
    EXPECT_EQ(7, read.GetLightmapIndexInt());
    EXPECT_EQ(Vector4f(2, 3, 4, 5), read.GetLightmapST());
    EXPECT_EQ(3, read.m_ReflectionProbeUsage);
    EXPECT_EQ(-4, read.GetSortingOrder());

    const TypeTree tree = GenerateTypeTree(source);
    // The checks in the loop run only for nodes with matching names, so without these flags a
    // renamed field would let the test pass unchecked.
    bool sawIndex = false, sawVector = false;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        // The two alignment bits are masked out, so the comparison covers the remaining flags
        // alone.
        const uint32_t flags = node.GetNode().m_MetaFlag & ~(uint32_t)(kAlignBytesFlag | kChildAlignsFlag);
        if (std::string(node.Name()) == "m_LightmapIndex")
        {
            sawIndex = true;
            EXPECT_EQ(0x800001u, flags);
        }
        if (std::string(node.Name()) == "m_LightmapTilingOffset")
        {
            sawVector = true;
            EXPECT_STREQ("Vector4f", node.Type());
            EXPECT_EQ(0xA00001u, flags);
        }
    }
    EXPECT_TRUE(sawIndex);
    EXPECT_TRUE(sawVector);
}

TEST_F(RendererSceneTest, LODGroupFieldsOfTheSceneNodeAndTheCachedRendererList)
{
    Renderer& renderer = NewRendererInScene();
    Renderer& other = NewRendererInScene();
    Orvel::GameObject& go = NewGameObject("Group");
    LODGroup& group =
        *static_cast<LODGroup*>(AddComponentUnchecked(go, ClassTraits_LODGroup::kClassID, nullptr, nullptr));
    std::vector<LODGroup::LOD> lods(3);
    // Bit i of the mask stands for LOD i. The first renderer is in LODs 0 and 2, giving 1 + 4 = 5;
    // the other is in 1 and 2, giving 2 + 4 = 6.
    const std::vector<std::vector<Renderer*> > named = { { &renderer }, { &other }, { &other, &renderer } };
    for (size_t i = 0; i < 3; ++i)
        for (Renderer* r : named[i])
            lods[i].renderers.push_back(LODGroup::LODRenderer{ PPtr<Renderer>(r) });
    group.SetLODArray(lods);
    group.UpdateEnabledState(true);
    ASSERT_GE(group.GetLODGroupManagerIndex(), 1);
    const SceneNode& node = Orvel::GetRendererScene().GetRendererNode(renderer.GetSceneHandle());
    EXPECT_EQ(0, node.lodGroupManagerIndex);
    EXPECT_EQ(group.GetLODGroupManagerIndex(), node.lodGroupIndex);
    EXPECT_EQ(5u, node.lodIndexMask) << "LODs 0 and 2 name it";
    EXPECT_EQ(6u, Orvel::GetRendererScene().GetRendererNode(other.GetSceneHandle()).lodIndexMask);

    DestroyObjectHighLevel(&renderer);
    // The other renderer is named by two LODs, yet one entry remains, so the cached list holds it
    // once.
    ASSERT_EQ(1u, group.GetCachedRenderers().size()) << "a destroyed renderer leaves the group's list";
    EXPECT_EQ(&other, group.GetCachedRenderers()[0]);
    group.ClearCachedRenderers();
    EXPECT_EQ(nullptr, other.GetLODGroup());
    // The node is looked up again through the handle, because removing a renderer can move the
    // nodes of others.
    EXPECT_EQ(0u, Orvel::GetRendererScene().GetRendererNode(other.GetSceneHandle()).lodIndexMask)
        << "without a group: not under LOD control";
}

namespace
{
/// The bytes StreamedBinaryWrite<true> (the other byte order) gives for renderer (objects
/// have no redirect for that writer: the player only reads such data).
std::vector<uint8_t> WriteObjectSwapped(Renderer& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<true> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    object.Transfer(transfer);
    // The writer works through a cache, so writing has to be completed before the bytes are copied
    // out.
    transfer.GetCachedWriter().CompleteWriting();
    return ToVector(bytes);
}

// Materials are compared by count alone, and the sorting layer is not compared. Callers set a
// SCOPED_TRACE first, so that a failure shows which kind of read it came from.
void ExpectSameRendererFields(Renderer& expected, Renderer& actual)
{
    EXPECT_EQ(expected.m_CastShadows, actual.m_CastShadows);
    EXPECT_EQ(expected.m_ReceiveShadows, actual.m_ReceiveShadows);
    EXPECT_EQ(expected.GetLightmapIndexInt(), actual.GetLightmapIndexInt());
    EXPECT_EQ(expected.GetLightmapIndexInt(kDynamicLightmap), actual.GetLightmapIndexInt(kDynamicLightmap));
    EXPECT_EQ(expected.GetLightmapST(), actual.GetLightmapST());
    EXPECT_EQ(expected.m_ReflectionProbeUsage, actual.m_ReflectionProbeUsage);
    EXPECT_EQ(expected.m_UseLightProbes, actual.m_UseLightProbes);
    EXPECT_EQ(expected.GetSortingOrder(), actual.GetSortingOrder());
    EXPECT_EQ(expected.GetMaterialCount(), actual.GetMaterialCount());
}
} // namespace

TEST_F(RendererSceneTest, ByteSwappedAndStoredTreeReadsKeepTheFields)
{
    Renderer& source = NewRenderer();
    source.m_CastShadows = 3;
    source.m_ReceiveShadows = 0;
    source.SetLightmapIndexInt(9);
    source.SetLightmapIndexInt(4, kDynamicLightmap);
    source.SetLightmapST(Vector4f(0.5f, 0.25f, 1, 2));
    source.m_ReflectionProbeUsage = 2;
    source.SetMaterialCount(2);
    source.SetSortingOrder(-4);

    Renderer& swapped = NewRenderer();
    const std::vector<uint8_t> swappedBytes = WriteObjectSwapped(source);
    ASSERT_FALSE(swappedBytes.empty());
    // The returned size equals the whole input, so the read ended exactly where the data does.
    EXPECT_EQ(swappedBytes.size(), ReadObject<true>(swappedBytes, swapped));
    {
        SCOPED_TRACE("byte-swapped");
        ExpectSameRendererFields(source, swapped);
    }
    // If the swapped writer used the native order, the round trip above could still succeed and
    // would prove nothing.
    EXPECT_NE(WriteObject(source), swappedBytes) << "the other byte order really differs";

    const TypeTree tree = GenerateTypeTree(source);
    const std::vector<uint8_t> bytes = WriteObject(source);
    Renderer& safe = NewRenderer();
    EXPECT_EQ(bytes.size(), ReadObjectSafe(tree, bytes, safe));
    {
        SCOPED_TRACE("stored tree");
        ExpectSameRendererFields(source, safe);
    }

    // Data stored before sorting layers existed: the field is absent (renamed here, so the
    // bytes keep their layout), the layer stays 0 and the key is computed from the order.
    TypeTree older = GenerateTypeTree(source);
    bool renamed = false;
    for (size_t i = 0; i < older.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&older, i);
        if (std::string(node.Name()) == "m_SortingLayerID")
        {
            older.AssignNameString(node, "m_SomethingElse");
            renamed = true;
        }
    }
    // Without a renamed node the read below would find the field as usual, and the case of absent
    // data would not be tested.
    ASSERT_TRUE(renamed);
    Renderer& old = NewRenderer();
    // Cleared so that the expected key has to be computed while loading: layer 0 gives 0x8000 and
    // order -4 gives 0x7FFC.
    old.m_SortingKey = 0;
    ReadObjectSafe(older, bytes, old);
    old.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(0, old.GetSortingLayerID());
    EXPECT_EQ(-4, old.GetSortingOrder());
    EXPECT_EQ(0x80007FFCu, old.m_SortingKey);
}

TEST_F(RendererSceneTest, InstantiatedMaterialGrowsTheSlotsOnce)
{
    Renderer& renderer = NewRenderer();
    Orvel::Material* shared = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    renderer.SetMaterial(PPtr<Orvel::Material>(shared), 0);
    ASSERT_EQ(1, renderer.GetMaterialCount());
    // Asking for slot 2 of a renderer with one material grows the array to three. Slot 0 keeps the
    // shared material and slot 1 holds an empty reference.
    Orvel::Material* instance = renderer.GetAndAssignInstantiatedMaterial(2, false);
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(3, renderer.GetMaterialCount());
    EXPECT_EQ(shared, (Orvel::Material*)renderer.GetMaterial(0));
    EXPECT_EQ(0, renderer.GetMaterial(1).GetInstanceID()) << "the slot between stays empty";
    EXPECT_EQ(instance, (Orvel::Material*)renderer.GetMaterial(2));
    EXPECT_EQ(instance, renderer.GetAndAssignInstantiatedMaterial(2, false)) << "the instance is reused";
    DestroyObjectHighLevel(instance);
}

namespace
{
/// An occlusion module whose tome has a fixed object count; user ID i is object i.
class FakeUmbra : public IUmbra
{
public:
    // The addresses of the fake's own members serve as opaque handles, so the test can check by
    // identity that the scene passes back what it was given.
    const void* LoadUmbraTome(const uint8_t*, size_t, int) override { return &tome; }
    int GetUmbraObjectCount(const void*) const override { return objectCount; }
    void* SetupPortals(const void*) override { return &gateState; }
    // Records each state handed back, so the test can see that the gate state is deleted exactly
    // once.
    void DeleteGateState(void* state) override { deleted.push_back(state); }
    int tome = 0;
    int objectCount = 0;
    int gateState = 0;
    std::vector<void*> deleted;
};
} // namespace

TEST_F(RendererSceneTest, UmbraObjectsReorderTheNodesAndLeavePlaceholdersForMissingRenderers)
{
    Renderer& r0 = NewRendererInScene();
    Renderer& r1 = NewRendererInScene();
    Renderer& r2 = NewRendererInScene();
    FakeUmbra umbra;
    umbra.objectCount = 3;
    SetIUmbra(&umbra);
    SceneSettings* settings = NewObject<SceneSettings>(ClassTraits_SceneSettings::kClassID);
    SetManagerPtrInContext(ManagerContext::kSceneSettings, settings);
    // Occlusion objects 0, 1, 2: r2, a renderer that no longer exists, r0.
    dynamic_array<PPtr<Renderer> > objects(kMemTempAlloc);
    // The position in this list is the object index. The middle id belongs to no renderer, and r1
    // is left out on purpose, so both kinds of mismatch occur.
    for (int id : { r2.GetInstanceID(), 987654, r0.GetInstanceID() })
    {
        PPtr<Renderer> reference;
        reference.SetInstanceID(id);
        objects.push_back(reference);
    }
    // The fake ignores the tome's data, so a single byte is enough.
    const uint8_t bytes[1] = { 0 };
    settings->SetUmbraTome(objects, dynamic_array<PPtr<OcclusionPortal> >(kMemTempAlloc), bytes, 1);

    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    scene.InitializeUmbra();
    EXPECT_EQ(&umbra.tome, scene.GetUmbraTome());
    // Three occlusion objects plus r1, which has none, make four nodes, although there are three
    // renderers.
    ASSERT_EQ(4u, scene.GetNodeCount());
    EXPECT_EQ(0, r2.GetSceneHandle()) << "object 0 moved to node 0";
    EXPECT_EQ(nullptr, scene.GetRendererNode(1).renderer) << "object 1 is a placeholder";
    EXPECT_EQ(2, r0.GetSceneHandle());
    EXPECT_EQ(3, r1.GetSceneHandle()) << "a renderer without an object goes after them";
    // For the nodes that stand for occlusion objects the node index equals the object index,
    // placeholder included, so culling results can be used as node indices.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i, scene.GetRendererNode(i).umbraObjectIndex) << i;
    EXPECT_EQ(-1, scene.GetRendererNode(3).umbraObjectIndex);

    scene.CleanupPVSAndRequestRebuild();
    EXPECT_TRUE(scene.IsStaticPVSRebuildRequested());
    EXPECT_EQ((std::vector<void*>{ &umbra.gateState }), umbra.deleted);
    ASSERT_EQ(3u, scene.GetNodeCount()) << "the placeholder is gone";
    // The order after the cleanup is not fixed here; what must hold is that handle and node still
    // agree and that the link to an occlusion object is gone.
    for (Renderer* r : { &r0, &r1, &r2 })
    {
        ASSERT_GE(r->GetSceneHandle(), 0);
        EXPECT_EQ(r, scene.GetRendererNode(r->GetSceneHandle()).renderer);
        EXPECT_EQ(-1, scene.GetRendererNode(r->GetSceneHandle()).umbraObjectIndex);
    }
    SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
    // The fake lives on this function's stack, so the global pointer to it has to be cleared
    // before the function returns.
    SetIUmbra(nullptr);
}

// Every renderer marked dirty joins the scene's dirty list once, whatever
// the order and however often it is marked, as the list grows from empty;
// a recalculation empties the list and lets each be marked again.
TEST_F(RendererSceneTest, EachDirtiedRendererIsListedOnceAsTheListGrows)
{
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    std::vector<Renderer*> renderers;
    for (int i = 0; i < 70; ++i)
        renderers.push_back(&NewRenderer());
    Renderer::UpdateAllRenderersInternal(false);
    // Clears whatever adding the renderers may have marked, so that the sizes counted below start
    // from 0.
    scene.RecalculateDirtyBounds();
    ASSERT_EQ(0u, scene.GetDirtyListSizeForTests());

    // The seed is fixed, but std::shuffle may order the elements differently from one standard
    // library to another; the checks hold for any order.
    std::mt19937 random(7);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<Renderer*> order = renderers;
        std::shuffle(order.begin(), order.end(), random);
        // The rounds mark 70, 50 and 30 renderers. The later ones leave some out, which shows that
        // no mark survives from the round before.
        const size_t marked = order.size() - (size_t)(round * 20);
        for (size_t i = 0; i < marked; ++i)
        {
            scene.SetDirtyAABB(order[i]->GetSceneHandle());
            scene.SetDirtyAABB(order[i]->GetSceneHandle());
            // The second mark of the same renderer must add nothing, so after i + 1 renderers the
            // list has i + 1 entries rather than twice as many.
            EXPECT_EQ(i + 1, scene.GetDirtyListSizeForTests());
        }
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(i < marked ? 1 : 0, (int)scene.GetRendererNode(order[i]->GetSceneHandle()).dirtyBounds) << i;
        // Both the list and the flag on each node must be reset; a flag left set would keep its
        // renderer off the list in the next round.
        scene.RecalculateDirtyBounds();
        EXPECT_EQ(0u, scene.GetDirtyListSizeForTests());
        for (Renderer* renderer : renderers)
            EXPECT_EQ(0, (int)scene.GetRendererNode(renderer->GetSceneHandle()).dirtyBounds);
    }
}
