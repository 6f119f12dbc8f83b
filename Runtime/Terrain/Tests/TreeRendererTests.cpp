// The tree renderer's upkeep: per-tree renderers of mesh trees and LOD-group
// trees, their scene nodes, light probes, LOD groups, insertion, reloads and
// single-tree updates.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/ForwardLinearAllocator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tests/TreeTestSupport.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeIntermediateRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace
{
// Creates TreeRenderers over hand-filled tree databases and checks the scene nodes, bounds, LOD
// groups, billboard meshes and shader values they keep. Each fixture adds to the one it derives
// from: this one makes databases and cameras, TerrainTreesTest puts a Terrain and its manager on
// top, TreeRenderPassTest controls the graphics capabilities, and FarTreesTest places cameras and
// reads billboard meshes. A typical test changes the database first and then notifies the renderer
// or renders, because the renderer holds its own nodes and has to be told. Graphics capabilities,
// the colour space query and the terrain manager are global, so the fixtures that change them put
// them back.
class TreeRendererTest : public TreeDatabaseTest
{
protected:
    /// A database of one mesh-tree prototype and the given instances, prototypes refreshed.
    TreeDatabase& MeshTrees(const std::vector<TreeInstance>& instances)
    {
        TreeDatabase& trees = NewTrees();
        trees.m_TreePrototypes[0].prefab =
            PPtr<Orvel::GameObject>(&NewMeshObject("Oak", m_Box, {NewMaterial(m_TreeShader)}));
        // Builds the runtime prototypes, which a TreeRenderer needs when it is constructed:
        // without a usable one it keeps no database.
        trees.RefreshPrototypes();
        // Assigned directly, so the trees aren't placed on the surface as AddTree would do, and a
        // test's y and scale values arrive unchanged.
        trees.m_Instances = instances;
        return trees;
    }
    /// A database of one LOD-group prototype of two mesh LODs (light probes on), and the instances.
    TreeDatabase& LODTrees(const std::vector<TreeInstance>& instances)
    {
        Orvel::GameObject& near = NewMeshObject("Near", m_Box, {NewMaterial(m_PlainShader)});
        Orvel::GameObject& far = NewMeshObject("Far", m_Box, {NewMaterial(m_PlainShader)});
        // Usage 1 is the value the probe test expects to find again while no probe range is set.
        near.QueryComponent<MeshRenderer>()->SetLightProbeUsage(1);
        far.QueryComponent<MeshRenderer>()->SetLightProbeUsage(1);
        TreeDatabase& trees = NewTrees();
        // Near appears in both LODs and Far in the second only. A tree thus has two distinct
        // renderers, whose LOD masks are 1 + 2 = 3 and 2.
        trees.m_TreePrototypes[0].prefab = PPtr<Orvel::GameObject>(&NewLODPrefab("Birch", {{&near}, {&far, &near}}));
        trees.RefreshPrototypes();
        trees.m_Instances = instances;
        return trees;
    }
    Camera& NewViewer()
    {
        // Every call makes a new camera, so two calls within one test give two different viewers.
        Orvel::GameObject& go = NewGameObjectWith({ClassTraits_Camera::kClassID});
        return *go.QueryComponent<Camera>();
    }
    static TreeIntermediateRenderer& At(const dynamic_array<SceneNode>& nodes, size_t i)
    {
        // The cast holds for the mesh tree and LOD tree nodes, whose renderers are tree renderers.
        // It isn't meant for nodes from elsewhere.
        return *static_cast<TreeIntermediateRenderer*>(nodes[i].renderer);
    }

    void SetUp() override
    {
        TreeDatabaseTest::SetUp();
        // The shader must be registered before a TreeRenderer is made, since the billboard
        // material is created from the shader found under this name.
        m_BillboardShader = AddShader("Hidden/TerrainEngine/BillboardTree", "_MainTex (\"T\", 2D) = \"white\" {}");
    }

    const LightManager::Lights m_NoLights{};
    // Kept so that a test can compare the billboard material's shader with it, or take the shader
    // out of the script mapper.
    Shader* m_BillboardShader = nullptr;
};

// Neither prototype has a prefab, so both are unusable although the database lists two trees. The
// renderer then has no database, and reloading and rendering must cope with that and leave all
// containers empty.
TEST_F(TreeRendererTest, ATerrainWithoutUsablePrototypesKeepsNoDatabaseAndDrawsNothing)
{
    TreeDatabase& trees = NewTrees(2);
    trees.RefreshPrototypes();
    trees.m_Instances = {Instance(0.5f, 0, 0.5f, 0), Instance(0.2f, 0, 0.2f, 1)};
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    EXPECT_EQ(nullptr, renderer.GetDatabase());
    EXPECT_EQ(nullptr, renderer.GetBillboardMaterial());
    renderer.ReloadTrees();
    renderer.Render(NewViewer(), m_NoLights, 5000, 50, 5, 50, 0);
    EXPECT_TRUE(renderer.GetMeshTreeNodes().empty());
    EXPECT_TRUE(renderer.GetLODTreeNodes().empty());
    EXPECT_EQ(nullptr, renderer.GetTreeBinaryTree());
}

TEST_F(TreeRendererTest, EachMeshTreeGetsARendererAtItsWorldPositionAndScaledBounds)
{
    TreeInstance big = Instance(0.5f, 0.2f, 0.25f, 0);
    big.widthScale = 2.0f;
    big.heightScale = 3.0f;
    TreeDatabase& trees = MeshTrees({Instance(0.1f, 0, 0.1f, 0), big});
    TreeRenderer renderer(trees, Vector3f(10, 0, -20));
    // The index list runs parallel to the database's instances and gives the position of a tree's
    // first scene node.
    ASSERT_EQ(trees.GetInstances().size(), renderer.GetInstanceRendererIndex().size());
    ASSERT_EQ(2u, renderer.GetMeshTreeNodes().size());
    EXPECT_EQ(1, renderer.GetInstanceRendererIndex()[1]);
    EXPECT_NE(nullptr, renderer.GetTreeBinaryTree());
    EXPECT_NE(nullptr, renderer.GetBillboardMaterial());

    TreeIntermediateRenderer& second = At(renderer.GetMeshTreeNodes(), 1);
    EXPECT_EQ(TreeIntermediateRenderer::kLegacy, second.kind);
    EXPECT_EQ(1, second.instanceIndex);
    ASSERT_NE(nullptr, second.mesh);
    // Terrain 100 x 50 x 100 at (10, 0, -20); prototype box centre (0, 2, 0), extent (1, 2, 0.5).
    EXPECT_EQ(Vector3f(60, 10, 5), renderer.GetTreePosition(big));
    // The tree stands at (0.5 * 100 + 10, 0.2 * 50, 0.25 * 100 - 20) = (60, 10, 5). The scales 2
    // and 3 raise the box centre by 2 * 3 = 6, to y = 16, and stretch the extent to (1 * 2, 2 * 3,
    // 0.5 * 2) = (2, 6, 1).
    const AABB& world = renderer.GetMeshTreeBounds()[1];
    EXPECT_EQ(Vector3f(60, 16, 5), world.GetCenter());
    EXPECT_EQ(Vector3f(2, 6, 1), world.GetExtent());
    EXPECT_EQ(1, second.GetMaterialCount());
    // The renderer uses the prototype's own material copy and makes none per tree. The prototype
    // must therefore keep its materials for as long as the renderer draws with them.
    EXPECT_EQ(trees.GetPrototypes()[0].materials[0]->GetInstanceID(), second.GetMaterial(0).GetInstanceID());
    EXPECT_TRUE(second.AllowsBatching());
}

// Makes the same kind of renderer twice, with the shader registered and then without it. Each has
// its own log recorder, so the silent first half can't hide a message of the second.
TEST_F(TreeRendererTest, TheBillboardMaterialUsesTheTerrainBillboardShaderElseReportsItMissing)
{
    {
        LogRecorder log;
        TreeRenderer renderer(MeshTrees({Instance(0.1f, 0, 0.1f, 0)}), Vector3f(0, 0, 0));
        ASSERT_NE(nullptr, renderer.GetBillboardMaterial());
        EXPECT_EQ(m_BillboardShader, renderer.GetBillboardMaterial()->GetShader());
        EXPECT_TRUE(log.entries().empty());
    }
    // Removes the shader from the list that name lookups use. The Shader object itself isn't
    // destroyed by the test.
    GetScriptMapper().GetShaders().Remove(m_BillboardShader->GetInstanceID());
    LogRecorder log;
    TreeRenderer renderer(MeshTrees({Instance(0.1f, 0, 0.1f, 0)}), Vector3f(0, 0, 0));
    EXPECT_EQ(1, Count(log, "Unable to find shaders used for the terrain engine. Please include "
                            "Nature/Terrain/Diffuse shader in Graphics settings."));
}

// Gives five trees different scales and expects the same verdict from both kinds of renderer. An
// invalid tree keeps its node and is only marked, so the positions of the trees after it don't
// shift.
TEST_F(TreeRendererTest, TreesOfZeroOrNonFiniteScaleGetDisabledSceneNodes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        // Zero, NaN and infinity each disable a tree, and one bad component is enough.
        float width, height;
        bool disabled;
    } cases[] = {{1, 1, false}, {0, 1, true}, {1, 0, true}, {nan, 1, true}, {1, inf, true}};
    std::vector<TreeInstance> instances;
    for (const Case& c : cases)
    {
        TreeInstance tree = Instance(0.5f, 0, 0.5f, 0);
        tree.widthScale = c.width;
        tree.heightScale = c.height;
        instances.push_back(tree);
    }
    TreeRenderer meshRenderer(MeshTrees(instances), Vector3f(0, 0, 0));
    TreeRenderer lodRenderer(LODTrees(instances), Vector3f(0, 0, 0));
    for (size_t i = 0; i < instances.size(); ++i)
    {
        EXPECT_EQ(cases[i].disabled ? 1 : 0, meshRenderer.GetMeshTreeNodes()[i].pendingRemoval) << i;
        // Mesh trees have one node each, so i can be used directly there. LOD trees have two
        // nodes, so tree i starts at the index listed for it: 0, 2, 4 and so on.
        const int first = lodRenderer.GetInstanceRendererIndex()[i];
        EXPECT_EQ(cases[i].disabled ? 1 : 0, lodRenderer.GetLODTreeNodes()[(size_t)first].pendingRemoval) << i;
    }
}

// Two trees with two mesh renderers each give four nodes, and the second tree starts at node 2.
// The prefab has no billboard and no wind asset, so every node is a LOD mesh and the list of wind
// records stays empty.
TEST_F(TreeRendererTest, ALODTreeWithoutBillboardUsesEveryLODAsMeshAndMakesNoWindRecordWithoutAWindAsset)
{
    TreeInstance tree = Instance(0.5f, 0, 0.5f, 0);
    tree.widthScale = 2.0f;
    tree.heightScale = 0.5f;
    TreeDatabase& trees = LODTrees({tree, Instance(0.25f, 0, 0.25f, 0)});
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    // One renderer per distinct mesh renderer: "Near" (LODs 0 and 1) and "Far" (LOD 1).
    ASSERT_EQ(4u, renderer.GetLODTreeNodes().size());
    EXPECT_EQ(0, renderer.GetInstanceRendererIndex()[0]);
    EXPECT_EQ(2, renderer.GetInstanceRendererIndex()[1]);
    const dynamic_array<SceneNode>& nodes = renderer.GetLODTreeNodes();
    // Bit n of the mask stands for LOD n: 3 is LODs 0 and 1 for Near, 2 is LOD 1 alone for Far.
    EXPECT_EQ(3u, nodes[0].lodIndexMask);
    EXPECT_EQ(2u, nodes[1].lodIndexMask);
    EXPECT_EQ((uint16_t)renderer.GetLODGroupManager().GetManagerID(), nodes[0].lodGroupManagerIndex);
    // Nodes 0 and 2 belong to different trees. Each tree has a LOD group of its own, so that it
    // can switch LODs by its own distance.
    EXPECT_NE(nodes[0].lodGroupIndex, nodes[2].lodGroupIndex);
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(TreeIntermediateRenderer::kLODMesh, At(nodes, i).kind);
    EXPECT_TRUE(renderer.GetLODTreeData().empty());
    const LODTreeInstanceRenderer& first = static_cast<const LODTreeInstanceRenderer&>(At(nodes, 0));
    // The index -1 means that there is no wind record. ComputeWindProperties is called with it
    // further down and has to answer with null properties instead of reading the empty list.
    EXPECT_EQ(-1, first.windDataIndex);
    EXPECT_TRUE(first.windDisabled);
    EXPECT_FALSE(first.AllowsBatching());
    EXPECT_EQ(nullptr, renderer.ComputeWindProperties(first.windDataIndex, false).properties);
}

TEST_F(TreeRendererTest, ProbeIndicesFollowTheTerrainsRangeOnlyWhenItChanges)
{
    TreeDatabase& trees = LODTrees({Instance(0.1f, 0, 0.1f, 0), Instance(0.3f, 0, 0.3f, 0), Instance(0.6f, 0, 0.6f, 0)});
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    const dynamic_array<SceneNode>& nodes = renderer.GetLODTreeNodes();
    // Before any range: blended probes.
    EXPECT_EQ(1, nodes[0].renderer->GetLightProbeUsage());
    EXPECT_EQ(-1, nodes[0].renderer->GetLightProbeIndex());

    // The range starts at probe 10 and covers two trees: tree 0 gets probe 10 and tree 1 gets 11,
    // both with usage 2. Tree 2 lies outside it and keeps blended probes with index -1.
    renderer.UpdateProbeIndex(10, 2);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // The probe goes by tree and not by node, so the two nodes of one tree share an index.
        const int instance = At(nodes, i).instanceIndex;
        EXPECT_EQ(instance < 2 ? 2 : 1, nodes[i].renderer->GetLightProbeUsage()) << i;
        EXPECT_EQ(instance < 2 ? 10 + instance : -1, nodes[i].renderer->GetLightProbeIndex()) << i;
    }
    // The same range again leaves what was set by hand.
    nodes[0].renderer->SetLightProbeIndex(99);
    renderer.UpdateProbeIndex(10, 2);
    // The value 99 can survive only if an unchanged range skips the loop over the nodes.
    EXPECT_EQ(99, nodes[0].renderer->GetLightProbeIndex());
    // A start of -1 with no trees ends the range and puts the nodes back to blended probes.
    renderer.UpdateProbeIndex(-1, 0);
    EXPECT_EQ(1, nodes[0].renderer->GetLightProbeUsage());
    EXPECT_EQ(-1, nodes[0].renderer->GetLightProbeIndex());
}

// Follows a removal from the database to the renderer. The call just marks the renderers dirty,
// and the rebuild happens once at the next render, so several removals in a row don't each pay for
// one.
TEST_F(TreeRendererTest, RemovedTreesRebuildTheRenderersAtTheNextRenderNotAtTheCall)
{
    TreeDatabase& trees = MeshTrees({Instance(0.2f, 0, 0.2f, 0), Instance(0.8f, 0, 0.8f, 0), Instance(0.5f, 0, 0.5f, 0)});
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    // The database comes first, because the renderer's rebuild reads the instances that are left.
    ASSERT_EQ(1, trees.RemoveTrees(Vector2f(0.8f, 0.8f), 0.01f, -1));
    renderer.RemoveTrees(Vector3f(0.8f, 0.8f, 0), 0.01f, -1);
    EXPECT_TRUE(renderer.AreRenderersDirty());
    // Until the render the nodes are stale: three of them for two remaining instances.
    EXPECT_EQ(3u, renderer.GetMeshTreeNodes().size());
    renderer.Render(NewViewer(), m_NoLights, 5000, 50, 5, 50, 0);
    EXPECT_FALSE(renderer.AreRenderersDirty());
    ASSERT_EQ(2u, renderer.GetMeshTreeNodes().size());
    // The former tree 2 has moved up to position 1, and its renderer must carry the new instance
    // index.
    EXPECT_EQ(1, At(renderer.GetMeshTreeNodes(), 1).instanceIndex);
    // Every renderer's memory came from one block, reused after the rebuild.
    EXPECT_EQ(1u, renderer.GetRendererAllocator().GetBlockCount());
}

// Covers both outcomes of an injection: a full leaf, where the partition is built anew, and a
// LOD-group tree, which needs two nodes and a LOD group.
TEST_F(TreeRendererTest, InjectedTreesGetRenderersAndAFullLeafRebuildsThePartition)
{
    // 1000 trees on one spot: one leaf that refuses the next tree.
    std::vector<TreeInstance> instances(1000, Instance(0.5f, 0, 0.5f, 0));
    TreeDatabase& trees = MeshTrees(instances);
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    // Kept only to compare addresses later. After the injection it must not be dereferenced, as
    // the tree it points to has been replaced.
    const TreeBinaryTree* before = renderer.GetTreeBinaryTree();
    ASSERT_NE(nullptr, before);
    ASSERT_TRUE(before->IsLeaf());

    trees.m_Instances.push_back(Instance(0.5f, 0, 0.5f, 0));
    // The instance has to be in the database already, at the end of the list: its renderer is
    // expected to carry the last index, 1000.
    renderer.InjectTree(trees.m_Instances.back());
    EXPECT_NE(before, renderer.GetTreeBinaryTree());
    ASSERT_EQ(1001u, renderer.GetInstanceRendererIndex().size());
    EXPECT_EQ(1000, renderer.GetInstanceRendererIndex()[1000]);
    EXPECT_EQ(1000, At(renderer.GetMeshTreeNodes(), 1000).instanceIndex);

    // A LOD-group tree injected into a LOD-group terrain.
    TreeDatabase& lod = LODTrees({Instance(0.1f, 0, 0.1f, 0)});
    TreeRenderer lodRenderer(lod, Vector3f(0, 0, 0));
    const size_t groups = lodRenderer.GetLODGroupManager().GetEntryCount();
    lod.m_Instances.push_back(Instance(0.9f, 0, 0.9f, 0));
    lodRenderer.InjectTree(lod.m_Instances.back());
    // The first tree uses nodes 0 and 1, so the injected one begins at 2.
    EXPECT_EQ(2, lodRenderer.GetInstanceRendererIndex()[1]);
    EXPECT_EQ(4u, lodRenderer.GetLODTreeNodes().size());
    // One tree adds one LOD group, although it adds two nodes.
    EXPECT_EQ(groups + 1, lodRenderer.GetLODGroupManager().GetEntryCount());
}

// Renders with new layers, passed as the last argument of Render, and checks that the renderers
// keep their addresses. The layer is written into them in place, without a reload.
TEST_F(TreeRendererTest, ALayerChangeReachesEveryTreeRendererWithoutRecreatingThem)
{
    TreeRenderer lodRenderer(LODTrees({Instance(0.1f, 0, 0.1f, 0)}), Vector3f(0, 0, 0));
    TreeRenderer meshRenderer(MeshTrees({Instance(0.1f, 0, 0.1f, 0)}), Vector3f(0, 0, 0));
    const BaseRenderer* lodBefore = lodRenderer.GetLODTreeNodes()[0].renderer;
    Camera& camera = NewViewer();
    lodRenderer.Render(camera, m_NoLights, 5000, 50, 5, 50, 5);
    meshRenderer.Render(camera, m_NoLights, 5000, 50, 5, 50, 7);
    EXPECT_EQ(lodBefore, lodRenderer.GetLODTreeNodes()[0].renderer);
    // The layer is held by the node and by the renderer, and the mask is derived from it: layer 5
    // gives 1 << 5 = 32. Culling and drawing would disagree if one of them lagged behind.
    for (const SceneNode& node : lodRenderer.GetLODTreeNodes())
    {
        EXPECT_EQ(5u, node.layer);
        EXPECT_EQ(5, node.renderer->GetLayer());
        EXPECT_EQ(1u << 5, static_cast<TreeIntermediateRenderer*>(node.renderer)->GetLayerMask());
    }
    EXPECT_EQ(7, meshRenderer.GetMeshTreeNodes()[0].renderer->GetLayer());
}

// Calls Update with false for a tree that is fading and with true for one that isn't. Going back
// to true must restore both shadow settings, so the fading state may not overwrite the original
// ones for good.
TEST_F(TreeRendererTest, ACrossFadingMeshTreeNeitherCastsNorReceivesShadows)
{
    TreeRenderer renderer(MeshTrees({Instance(0.1f, 0, 0.1f, 0)}), Vector3f(0, 0, 0));
    LegacyTreeInstanceRenderer& tree =
        static_cast<LegacyTreeInstanceRenderer&>(At(renderer.GetMeshTreeNodes(), 0));
    EXPECT_EQ(kShadowCastingOn, tree.GetShadowCastingMode());
    EXPECT_TRUE(tree.GetReceiveShadows());
    tree.Update(false);
    EXPECT_EQ(kShadowCastingOff, tree.GetShadowCastingMode());
    EXPECT_FALSE(tree.GetReceiveShadows());
    tree.Update(true);
    EXPECT_EQ(kShadowCastingOn, tree.GetShadowCastingMode());
    EXPECT_TRUE(tree.GetReceiveShadows());
}

TEST_F(TreeRendererTest, AnUpdatedTreeMovesItsBoundsAndLODGroupAndFollowsItsScale)
{
    TreeDatabase& meshTrees = MeshTrees({Instance(0.5f, 0, 0.5f, 0)});
    TreeRenderer meshRenderer(meshTrees, Vector3f(0, 0, 0));
    meshTrees.m_Instances[0].heightScale = 2.0f;
    meshRenderer.TreeUpdated(0);
    // The box centre at y = 2 is scaled by 2 to 4, while x and z remain at 0.5 * 100 = 50.
    EXPECT_EQ(Vector3f(50, 4, 50), meshRenderer.GetMeshTreeBounds()[0].GetCenter());
    meshTrees.m_Instances[0].widthScale = 0.0f;
    meshRenderer.TreeUpdated(0);
    // A width of 0 disables the tree through an update just as it does on creation.
    EXPECT_EQ(1, meshRenderer.GetMeshTreeNodes()[0].pendingRemoval);

    TreeDatabase& lodTrees = LODTrees({Instance(0.5f, 0, 0.5f, 0), Instance(0.1f, 0, 0.1f, 0)});
    TreeRenderer lodRenderer(lodTrees, Vector3f(0, 0, 0));
    lodTrees.m_Instances[0].heightScale = 2.0f;
    // The box centre lies on the tree's vertical axis, so this turn doesn't move the expected
    // centre of the bounds.
    lodTrees.m_Instances[0].rotation = 1.0f;
    lodRenderer.TreeUpdated(0);
    // Only the first tree's two renderers moved; the mesh bounds of the LOD renderers stay.
    EXPECT_EQ(Vector3f(50, 4, 50), lodRenderer.GetLODTreeBounds()[0].GetCenter());
    EXPECT_EQ(Vector3f(10, 2, 10), lodRenderer.GetLODTreeBounds()[2].GetCenter());
    lodTrees.m_Instances[0].widthScale = 0.0f;
    // Both nodes of tree 0 must be marked. Node 2 is the first node of the other tree and shows
    // that the update stops at the right place.
    lodRenderer.TreeUpdated(0);
    EXPECT_EQ(1, lodRenderer.GetLODTreeNodes()[0].pendingRemoval);
    EXPECT_EQ(1, lodRenderer.GetLODTreeNodes()[1].pendingRemoval);
    EXPECT_EQ(0, lodRenderer.GetLODTreeNodes()[2].pendingRemoval);
}

TEST_F(TreeRendererTest, CollectionHandsChosenMeshTreesAndEveryLODNodeToCulling)
{
    TreeDatabase& trees = MeshTrees({Instance(0.1f, 0, 0.1f, 0), Instance(0.9f, 0, 0.9f, 0)});
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    // Chooses tree 1 by hand, which is normally the work of Render. Tree 0 is left out, so
    // collecting all mesh trees would show up in the count.
    renderer.GetMeshTrees().push_back(1);
    dynamic_array<SceneNode, 8> nodes(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    // One entry is already there to show that the collection appends to both arrays and doesn't
    // replace them: 1 + 1 = 2. Nodes and bounds must stay the same length, because they are
    // matched by index.
    nodes.push_back(SceneNode());
    bounds.push_back(AABB());
    renderer.CollectTreeRenderers(nodes, bounds);
    ASSERT_EQ(2u, nodes.size());
    ASSERT_EQ(2u, bounds.size());
    EXPECT_EQ(renderer.GetMeshTreeNodes()[1].renderer, nodes[1].renderer);

    TreeRenderer lodRenderer(LODTrees({Instance(0.1f, 0, 0.1f, 0)}), Vector3f(0, 0, 0));
    nodes.clear();
    bounds.clear();
    lodRenderer.CollectTreeRenderers(nodes, bounds);
    ASSERT_EQ(2u, nodes.size());
    // One flag per node. Node 1 alone is passed as visible, so its flag is set and that of node 0
    // stays false.
    dynamic_array<bool> done(kMemTempAlloc);
    done.resize_initialized(nodes.size(), false);
    int visible[] = {1};
    lodRenderer.WillRenderTrees(IndexList(visible, 1, 1), nodes.data(), done);
    EXPECT_FALSE(done[0]);
    EXPECT_TRUE(done[1]);
    // Without a wind asset there is nothing to hand to the shader, so no custom properties are
    // attached.
    EXPECT_EQ(nullptr, nodes[1].renderer->GetCustomProperties());
}
}

namespace
{
/// A terrain component on a tree asset, with the terrain module as the manager.
class TerrainTreesTest : public TreeRendererTest
{
protected:
    void SetUp() override
    {
        TreeRendererTest::SetUp();
        // The current manager is saved before the module is initialised, because the module
        // installs its own.
        m_Previous = GetITerrainManager();
        InitializeModule_Terrain();
    }
    void TearDown() override
    {
        // The base teardown runs while the terrain module is still there. The previous manager is
        // put back last, so that the module's cleanup can't undo it.
        TreeRendererTest::TearDown();
        CleanupModule_Terrain();
        SetITerrainManager(m_Previous);
    }
    Terrain& NewTerrain(TreeDatabase& trees)
    {
        Orvel::GameObject& go = NewGameObjectWith({Terrain::GetClassIDStatic()});
        // The cast relies on the Terrain being the second component of the new object.
        Terrain& terrain = *static_cast<Terrain*>(go.GetComponentPtrAtIndex(1));
        terrain.SetTerrainData(PPtr<TerrainData>(&trees.GetTerrainData()));
        return terrain;
    }

private:
    ITerrainManager* m_Previous = nullptr;
};

// Uses the layer as a marker to tell a new renderer from a kept one. It then adds an invalid tree
// and tries two removals, checking each time whether the renderer was touched.
TEST_F(TerrainTreesTest, AddingATreeRebuildsAnEmptyTerrainsTreeRenderersAndOtherwiseInjectsIt)
{
    TreeDatabase& trees = MeshTrees({});
    Terrain& terrain = NewTerrain(trees);
    Camera& camera = NewViewer();
    Terrain::Renderers* entry = terrain.GetRenderer(&camera, true);
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->trees);
    // The layer of a render marks the renderer: a new one starts at -1.
    entry->trees->RenderLODTrees(camera, 5);

    terrain.AddTreeInstance(Instance(0.5f, 0, 0.5f, 0));
    // Read again from the terrain, since the pointer held by the entry before the call may belong
    // to the replaced renderer.
    TreeRenderer* first = terrain.GetRenderers()[0].trees;
    EXPECT_EQ(-1, first->GetLayer());
    EXPECT_EQ(1u, first->GetMeshTreeNodes().size());

    first->RenderLODTrees(camera, 3);
    terrain.AddTreeInstance(Instance(0.25f, 0, 0.25f, 0));
    EXPECT_EQ(first, terrain.GetRenderers()[0].trees);
    // The address alone could be reused by a new object. The layer of 3 set above proves that this
    // is the same renderer, which has taken the second tree by injection.
    EXPECT_EQ(3, first->GetLayer());
    EXPECT_EQ(2u, first->GetMeshTreeNodes().size());
    EXPECT_FALSE(first->AreRenderersDirty());

    // An invalid prototype adds nothing.
    terrain.AddTreeInstance(Instance(0.25f, 0, 0.25f, 3));
    // Index 3 has no prototype, so the database refuses the tree, and the terrain must not inject
    // it either.
    EXPECT_EQ(2u, first->GetInstanceRendererIndex().size());

    // Removal reaches the renderer only when a tree went.
    terrain.RemoveTrees(Vector2f(0.9f, 0.9f), 0.01f, -1);
    EXPECT_FALSE(first->AreRenderersDirty());
    // This spot holds the second tree. The call before it found none and left the renderer alone;
    // this one marks it dirty.
    terrain.RemoveTrees(Vector2f(0.25f, 0.25f), 0.01f, -1);
    EXPECT_TRUE(first->AreRenderersDirty());
    EXPECT_EQ(1u, trees.GetInstances().size());
}

// A terrain keeps one tree renderer per camera. A notification that reached only one of them would
// leave the other camera with old trees, so both are checked after an update of one tree and after
// a change of all instances.
TEST_F(TerrainTreesTest, TreeChangesReachEveryCamerasTreeRenderer)
{
    TreeDatabase& trees = MeshTrees({Instance(0.5f, 0, 0.5f, 0)});
    Terrain& terrain = NewTerrain(trees);
    Camera& one = NewViewer();
    Camera& two = NewViewer();
    TreeRenderer* a = terrain.GetRenderer(&one, true)->trees;
    TreeRenderer* b = terrain.GetRenderer(&two, true)->trees;
    ASSERT_NE(a, b);
    trees.m_Instances[0].widthScale = 0.0f;
    terrain.OnTreeUpdated(0);
    EXPECT_EQ(1, a->GetMeshTreeNodes()[0].pendingRemoval);
    EXPECT_EQ(1, b->GetMeshTreeNodes()[0].pendingRemoval);
    terrain.OnTerrainChanged(TerrainData::kChangedTreeInstances);
    // The terrain's renderers are examined after the flush, once the pending change has been
    // passed on.
    terrain.FlushDirty();
    EXPECT_TRUE(a->AreRenderersDirty());
    EXPECT_TRUE(b->AreRenderersDirty());
}

TEST_F(TerrainTreesTest, CullingRendersTheTreesOfTerrainsThatDrawTreesOutsideAnyProbeRange)
{
    Object* previousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    // Culling runs here with a time manager in the context. The former one is put back at the end,
    // as the context is shared with other tests.
    SetManagerPtrInContext(ManagerContext::kTimeManager, NewObject<Object>(TimeManager::GetClassIDStatic()));
    CullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    struct Case
    {
        float distance;
        // The expected layer tells whether trees were rendered: -1 is that of a renderer that has
        // never rendered, and 0 is that of the terrain's object.
        int layer;
    } cases[] = {{0.001f, -1}, {5000.0f, 0}};
    for (const Case& c : cases)
    {
        TreeDatabase& trees = LODTrees({Instance(0.5f, 0, 0.5f, 0)});
        Terrain& terrain = NewTerrain(trees);
        terrain.m_TreeDistance = c.distance;
        Camera& camera = NewViewer();
        GetITerrainManager()->CullAllTerrains(&camera, parameters);
        // With false no renderer is created, so the entry found here must have been made by the
        // culling itself, even for the tiny tree distance.
        Terrain::Renderers* entry = terrain.GetRenderer(&camera, false);
        ASSERT_NE(nullptr, entry);
        ASSERT_NE(nullptr, entry->trees);
        EXPECT_EQ(c.layer, entry->trees->GetLayer()) << c.distance;
        // Light probes were never baked: blended probes.
        EXPECT_EQ(-1, entry->trees->GetLODTreeNodes()[0].renderer->GetLightProbeIndex());
        // Disabled so that the culling of the next case isn't joined by this terrain.
        terrain.SetEnabled(false);
    }
    SetManagerPtrInContext(ManagerContext::kTimeManager, previousTime);
}

// Asks the manager twice with one terrain, first with a large tree distance and then with one too
// small to draw trees. In the second case neither nodes nor the LOD group manager may be
// delivered.
TEST_F(TerrainTreesTest, TheManagerCollectsTreesAndLODGroupsOnlyOfTerrainsThatDrawTrees)
{
    TreeDatabase& trees = LODTrees({Instance(0.5f, 0, 0.5f, 0)});
    Terrain& terrain = NewTerrain(trees);
    Camera& camera = NewViewer();
    TreeRenderer* renderer = terrain.GetRenderer(&camera, true)->trees;
    TerrainManager& manager = *static_cast<TerrainManager*>(GetITerrainManager());
    const int id = renderer->GetLODGroupManager().GetManagerID();
    ASSERT_GE(id, 0);
    // The managers are stored by ID, so the array needs ID + 1 slots. The check for a non-negative
    // ID has to come before the cast to an unsigned size.
    std::vector<LODGroupManager*> managers((size_t)id + 1, nullptr);

    struct Case
    {
        float distance;
        bool draws;
    } cases[] = {{5000.0f, true}, {0.001f, false}};
    for (const Case& c : cases)
    {
        terrain.m_TreeDistance = c.distance;
        dynamic_array<SceneNode, 8> nodes(kMemTempAlloc);
        dynamic_array<AABB> bounds(kMemTempAlloc);
        manager.CollectTreeRenderers(&camera, nodes, bounds);
        EXPECT_EQ(c.draws ? 2u : 0u, nodes.size()) << c.distance;
        // Emptied for each case, since the pointer stored by the first would otherwise look like a
        // result of the second.
        managers.assign(managers.size(), nullptr);
        manager.CollectLODGroupManagers(&camera, managers.data(), managers.size());
        EXPECT_EQ(c.draws ? &renderer->GetLODGroupManager() : nullptr, managers[(size_t)id]) << c.distance;
    }
}
}

namespace
{
/// Mesh trees in a row along x from a camera at the terrain's corner looking along +z.
class TreeRenderPassTest : public TreeRendererTest
{
protected:
    void SetUp() override
    {
        TreeRendererTest::SetUp();
        // Saved because the capabilities are a global object that the tests write to.
        m_Caps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        TreeRendererTest::TearDown();
        GetGraphicsCaps() = m_Caps;
    }
    void SupportImposters()
    {
        // Imposters need both render textures and the format at index 0.
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
    }
    /// Trees at these world distances (terrain 100 wide at the origin).
    TreeDatabase& Row(const std::vector<float>& distances)
    {
        std::vector<TreeInstance> instances;
        for (float d : distances)
        {
            // Dividing by the terrain's width of 100 turns a distance into a normalised x: 52.5
            // becomes 0.525.
            TreeInstance tree = Instance(d / 100.0f, 0, 0, 0);
            tree.color = ColorRGBA32(200, 200, 200, 255);
            tree.lightmapColor = ColorRGBA32(127, 127, 127, 255);
            instances.push_back(tree);
        }
        return MeshTrees(instances);
    }
    static float Float(const ShaderPropertySheet& sheet, const char* name)
    {
        // A property that isn't in the sheet gives -1, which the tests never expect, so a missing
        // value can't pass for a real one.
        const int offset = sheet.FindPropertyOffset(Lumora::FastPropertyName(name).index, ShaderPropertySheet::kFloat);
        return offset >= 0 ? *sheet.GetFloatAt(offset) : -1.0f;
    }
    static Vector4f Vector(const ShaderPropertySheet& sheet, const char* name)
    {
        const int offset = sheet.FindPropertyOffset(Lumora::FastPropertyName(name).index, ShaderPropertySheet::kVector);
        return offset >= 0 ? *sheet.GetVectorAt(offset) : Vector4f(-1, -1, -1, -1);
    }
    GraphicsCaps m_Caps;
};

// Compares the chosen trees with a table of distances. The row runs along x while the camera looks
// along +z, so the trees are chosen by their distance and not by whether they are in view.
TEST_F(TreeRenderPassTest, NearMeshTreesAreChosenByDistanceAndSquashedInTheCrossFadeBand)
{
    struct Case
    {
        bool imposters;
        float treeDistance, billboardDistance, crossFade;
        std::vector<unsigned long> meshes;
    } cases[] = {
        // Billboards begin at 50 and the band ends at 55: 52.5 is a mesh, 55 is not.
        {true, 5000, 50, 5, {0, 1, 2}},
        // A negative cross-fade acts as 0.
        {true, 5000, 50, -1, {0, 1}},
        // Without render textures: meshes up to the billboard distance only.
        {false, 5000, 50, 5, {0, 1}},
    };
    for (const Case& c : cases)
    {
        // The capabilities are set in both directions, because an earlier case may have switched
        // imposters on.
        if (c.imposters)
            SupportImposters();
        else
            GetGraphicsCaps() = m_Caps;
        TreeDatabase& trees = Row({10, 49, 52.5f, 55, 80});
        TreeRenderer renderer(trees, Vector3f(0, 0, 0));
        renderer.Render(NewViewer(), m_NoLights, c.treeDistance, c.billboardDistance, c.crossFade, 50, 0);
        const dynamic_array<unsigned long>& chosen = renderer.GetMeshTrees();
        EXPECT_EQ(c.meshes, std::vector<unsigned long>(chosen.begin(), chosen.end()))
            << c.imposters << " " << c.crossFade;
    }
}

// Renders one tree before the cross-fade band and one in the middle of it, then reads back the
// per-tree values handed to the shader.
TEST_F(TreeRenderPassTest, MeshTreesGetTheirFadeTintScaleAndShadowsPerRender)
{
    SupportImposters();
    TreeDatabase& trees = Row({10, 52.5f});
    trees.m_Instances[1].widthScale = 2.0f;
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    renderer.Render(NewViewer(), m_NoLights, 5000, 50, 5, 50, 3);
    ASSERT_EQ(2u, renderer.GetMeshTrees().size());

    LegacyTreeInstanceRenderer& near = static_cast<LegacyTreeInstanceRenderer&>(At(renderer.GetMeshTreeNodes(), 0));
    LegacyTreeInstanceRenderer& fading = static_cast<LegacyTreeInstanceRenderer&>(At(renderer.GetMeshTreeNodes(), 1));
    ASSERT_NE(nullptr, near.GetCustomProperties());
    ASSERT_NE(nullptr, fading.GetCustomProperties());
    // The near tree is at its full shape, 1. The other is halfway through the band from 50 to 55,
    // (55 - 52.5) / 5 = 0.5, and must be squashed.
    EXPECT_FLOAT_EQ(1.0f, Float(*near.GetCustomProperties(), "_SquashAmount"));
    // At 52.5 the fade is 0.5.
    EXPECT_NEAR(0.52f, Float(*fading.GetCustomProperties(), "_SquashAmount"), 1e-5f);
    EXPECT_EQ(kShadowCastingOn, near.GetShadowCastingMode());
    EXPECT_EQ(kShadowCastingOff, fading.GetShadowCastingMode());
    EXPECT_FALSE(fading.GetReceiveShadows());

    const Vector4f color = Vector(*near.GetCustomProperties(), "_TreeInstanceColor");
    // 200 times 127 over 255 is 99.6. The expected value is the whole byte 100, over 255, and the
    // tolerance is too small to accept the unrounded product. The alpha of 255 stays full.
    EXPECT_NEAR(100.0f / 255.0f, color.x, 1e-6f);
    EXPECT_NEAR(255.0f / 255.0f, color.w, 1e-6f);
    // The width scale applies to x and z, the height scale to y.
    EXPECT_EQ(Vector4f(2, 1, 2, 1), Vector(*fading.GetCustomProperties(), "_TreeInstanceScale"));
    // Without wind zones there is no wind.
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Vector(*near.GetCustomProperties(), "_Wind"));
    EXPECT_EQ(3u, renderer.GetMeshTreeNodes()[1].layer);
}
}

namespace
{
/// Trees in front of a camera at the middle of the terrain's near edge looking along +z.
class FarTreesTest : public TreeRenderPassTest
{
protected:
    void SetUp() override
    {
        TreeRenderPassTest::SetUp();
        // Saved here because the colour space tests install queries of their own.
        m_Query = GetActiveColorSpaceQuery();
        // Comes after the base setup, which has by then saved the unchanged capabilities for the
        // teardown to restore.
        SupportImposters();
    }
    void TearDown() override
    {
        SetActiveColorSpaceQuery(m_Query);
        TreeRenderPassTest::TearDown();
    }
    /// Trees at these normalised (x, z) positions.
    TreeDatabase& Grove(const std::vector<Vector2f>& places)
    {
        std::vector<TreeInstance> instances;
        for (const Vector2f& place : places)
        {
            // The second component of a place is the tree's z; its y is always 0.
            TreeInstance tree = Instance(place.x, 0, place.y, 0);
            tree.color = ColorRGBA32(200, 200, 200, 255);
            tree.lightmapColor = ColorRGBA32(127, 127, 127, 255);
            instances.push_back(tree);
        }
        return MeshTrees(instances);
    }
    Camera& Viewer(const Vector3f& position, float yawDegrees)
    {
        Camera& camera = NewViewer();
        Transform& transform = camera.GetGameObject().GetComponentTransform();
        transform.SetPosition(position);
        // The yaw turns the camera about y: 0 looks along +z, 90 along +x and 180 back along -z.
        transform.SetLocalEulerAngles(Vector3f(0, yawDegrees, 0), math::kOrderZXY);
        return camera;
    }
    /// Which tree each quad of the mesh's index list draws, in drawing order.
    static std::vector<unsigned> QuadOrder(const Mesh& mesh)
    {
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        mesh.GetIndices(indices, 0);
        std::vector<unsigned> order;
        // Six indices make one quad of two triangles. The condition leaves out an incomplete group
        // at the end and holds for an empty list, where subtracting from the size would wrap.
        for (size_t i = 0; i + 5 < indices.size(); i += 6)
        {
            const uint32_t b = indices[i];
            EXPECT_EQ((std::vector<uint32_t>{b, b + 1, b + 2, b + 2, b + 1, b + 3}),
                      std::vector<uint32_t>(indices.begin() + i, indices.begin() + i + 6));
            // A quad owns four vertices in a row, so its first index over 4 is its number: 12
            // gives quad 3.
            order.push_back(b / 4);
        }
        return order;
    }
    static std::vector<Vector3f> Positions(const Mesh& mesh)
    {
        // Sized beforehand, because the extraction writes through a plain pointer and can't grow
        // the vector.
        std::vector<Vector3f> out(mesh.GetVertexData().GetVertexCount());
        mesh.ExtractVertexArray(out.data());
        return out;
    }

    ActiveColorSpaceQuery m_Query = nullptr;
};

// Looks at the same four trees from three sides. The leaf is sorted for the cell the camera is in
// and not by exact distances, so its mesh can be kept while the camera stays in that cell.
TEST_F(FarTreesTest, AFarLeafIsOneCachedBatchMeshDrawnFarthestFirstForTheCamerasCell)
{
    // Four trees, 70 to 90 ahead, in one leaf; billboards begin at 10, the band ends at 15.
    const std::vector<Vector2f> places = {Vector2f(0.5f, 0.7f), Vector2f(0.5f, 0.8f), Vector2f(0.35f, 0.9f),
                                          Vector2f(0.6f, 0.9f)};
    struct Case
    {
        Vector3f camera;
        float yaw;
        int cell;
        // For the last camera the order follows x + z: the sums are 1.2, 1.3, 1.25 and 1.5 for
        // trees 0 to 3, and the smallest is the farthest, giving 0, 2, 1, 3. Equal keys stay in
        // index order, as with trees 2 and 3 at z = 0.9 in the first case.
        std::vector<unsigned> order;
    } cases[] = {
        // In front of the leaf and within its x range: drawn by decreasing z.
        {Vector3f(50, 0, 0), 0, 7, {2, 3, 1, 0}},
        // Left of it and within its z range, looking along +x: drawn by decreasing x.
        {Vector3f(-100, 0, 80), 90, 3, {3, 0, 1, 2}},
        // Beyond it on the right in x and z, looking back: drawn by increasing x and z.
        {Vector3f(200, 0, 200), -135, 2, {0, 2, 1, 3}},
    };
    for (const Case& c : cases)
    {
        TreeDatabase& trees = Grove(places);
        TreeRenderer renderer(trees, Vector3f(0, 0, 0));
        Camera& camera = Viewer(c.camera, c.yaw);
        renderer.Render(camera, m_NoLights, 5000, 10, 5, 50, 0);
        ASSERT_EQ(1u, renderer.GetBatches().size()) << c.cell;
        TreeBinaryTree& leaf = *renderer.GetBatches()[0];
        ASSERT_NE(nullptr, leaf.mesh);
        EXPECT_STREQ("tree billboard", leaf.mesh->GetName());
        // Four trees with four vertices each.
        EXPECT_EQ(16u, leaf.mesh->GetVertexData().GetVertexCount());
        EXPECT_EQ(c.cell, leaf.sortDirection);
        // The cell the mesh was built for must equal the leaf's current one, or the quads would be
        // drawn in the order of another direction.
        EXPECT_EQ(c.cell, leaf.meshSortDirection);
        EXPECT_EQ(c.order, QuadOrder(*leaf.mesh)) << c.cell;
        EXPECT_TRUE(renderer.GetMeshTrees().empty());
        // The whole leaf lies beyond the end of the band at 15, so no tree is left for the shared
        // mesh of near leaves.
        EXPECT_EQ(nullptr, renderer.GetCloseBillboardMesh());

        // The next render reuses the mesh.
        Mesh* cached = leaf.mesh;
        renderer.Render(camera, m_NoLights, 5000, 10, 5, 50, 0);
        ASSERT_EQ(1u, renderer.GetBatches().size());
        EXPECT_EQ(cached, renderer.GetBatches()[0]->mesh);
    }
}

// Renders with one TreeRenderer from changing places. A leaf that isn't batched gives its mesh up,
// and the next time it qualifies both vertices and indices must be made again.
TEST_F(FarTreesTest, ABatchMeshLostWhenItsLeafLeavesTheViewOrComesNearIsRebuiltWithItsIndices)
{
    TreeDatabase& trees = Grove({Vector2f(0.5f, 0.7f), Vector2f(0.5f, 0.8f)});
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    Camera& camera = Viewer(Vector3f(50, 0, 0), 0);
    renderer.Render(camera, m_NoLights, 5000, 10, 5, 50, 0);
    ASSERT_EQ(1u, renderer.GetBatches().size());
    // Held across the renders below, which never rebuild the partition. After a reload this
    // pointer would no longer be valid.
    TreeBinaryTree* leaf = renderer.GetBatches()[0];

    struct Step
    {
        Vector3f position;
        float yaw;
        bool batch;
    } steps[] = {
        {Vector3f(50, 0, 0), 180, false}, // looking away
        {Vector3f(50, 0, 0), 0, true},
        {Vector3f(50, 0, 65), 0, false}, // inside the cross-fade end
        {Vector3f(50, 0, 0), 0, true},
    };
    for (const Step& step : steps)
    {
        // A new camera is made for every step, so whatever survives from step to step is kept by
        // the renderer and its leaf.
        renderer.Render(Viewer(step.position, step.yaw), m_NoLights, 5000, 10, 5, 50, 0);
        EXPECT_EQ(step.batch ? 1u : 0u, renderer.GetBatches().size()) << step.position.z << " " << step.yaw;
        // State and mesh have to change together: 1 with a mesh, 0 without one.
        EXPECT_EQ(step.batch ? 1 : 0, leaf->meshState);
        EXPECT_EQ(step.batch, leaf->mesh != nullptr);
        if (step.batch)
        {
            // The tree at 80 is drawn before the one at 70. This also fails if only the vertices
            // were restored.
            EXPECT_EQ((std::vector<unsigned>{1, 0}), QuadOrder(*leaf->mesh));
        }
    }
}

// Covers a leaf that is partly within the cross-fade distance and so can't be one batch. Its far
// trees go into a single mesh shared by all such leaves, and the test computes that mesh's
// corners, atlas coordinates and bounds by hand.
TEST_F(FarTreesTest, TreesOfAStraddlingLeafBeyondTheFadeEndShareOneBackToFrontBillboardMesh)
{
    // 5 ahead: a mesh; 20 and 30: billboards of the leaf that also holds the mesh tree; 40 off to the side: culled.
    TreeDatabase& trees = Grove({Vector2f(0.5f, 0.05f), Vector2f(0.5f, 0.2f), Vector2f(0.5f, 0.3f),
                                 Vector2f(0.98f, 0.02f)});
    trees.m_Instances[2].widthScale = 2.0f;
    trees.m_Instances[2].heightScale = 0.5f;
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    Camera& camera = Viewer(Vector3f(50, 0, 0), 0);
    renderer.Render(camera, m_NoLights, 5000, 10, 5, 50, 0);

    EXPECT_EQ((std::vector<unsigned long>{0}),
              std::vector<unsigned long>(renderer.GetMeshTrees().begin(), renderer.GetMeshTrees().end()));
    EXPECT_TRUE(renderer.GetBatches().empty());
    Mesh* mesh = renderer.GetCloseBillboardMesh();
    ASSERT_NE(nullptr, mesh);
    // Here the vertices themselves are written from back to front, so the quads are numbered 0, 1.
    // The first four vertices belong to tree 2 at 30 and the next four to tree 1 at 20.
    EXPECT_EQ((std::vector<unsigned>{0, 1}), QuadOrder(*mesh));
    const std::vector<Vector3f> positions = Positions(*mesh);
    ASSERT_EQ(8u, positions.size());
    // All four vertices sit at the tree's base. The corners are opened up in the shader from the
    // second texture coordinate.
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(renderer.GetTreePosition(trees.m_Instances[2]), positions[(size_t)v]);
        EXPECT_EQ(renderer.GetTreePosition(trees.m_Instances[1]), positions[(size_t)(4 + v)]);
    }

    // The corners and atlas coordinates of the far tree (scaled 2 wide, 0.5 high).
    const TreeDatabase::Prototype& prototype = trees.GetPrototypes()[0];
    const float W = prototype.treeWidth, H = prototype.treeHeight, T = prototype.treeVisibleHeight;
    const float S = std::max(W, H), pad = (S - H) / 2;
    // With W = 1.9, H = 4 and T = 4, S is 4 and pad is 0. That gives w = 1.9 and h = 4, while
    // bottom is 0 and top is 4 * 0.5 = 2. Note that h follows the width scale of 2 and not the
    // height scale.
    const float w = 2 * W / 2, h = 2 * S / 2, bottom = (T - H - pad) * 0.5f, top = (T + pad) * 0.5f;
    std::vector<float> uv0(16), uv1(16);
    mesh->ExtractUvArray(0, uv0.data(), 2);
    mesh->ExtractUvArray(1, uv1.data(), 2);
    const Rectf& area = renderer.GetImposterTexture()->GetAreas()[0];
    const float l = area.x, r = area.x + area.width;
    // x is the tree's strip of the atlas. The billboard shader of the fixtures reads just the sign
    // of y: positive is the top of the image, the rest its bottom.
    EXPECT_EQ((std::vector<float>{l, -h, r, -h, l, h, r, h}), std::vector<float>(uv0.begin(), uv0.begin() + 8));
    // Offsets along the billboard camera's right and up vectors, in world units.
    EXPECT_EQ((std::vector<float>{-w, bottom, w, bottom, -w, top, w, top}),
              std::vector<float>(uv1.begin(), uv1.begin() + 8));

    // Bounds: both trees' boxes.
    const AABB bounds = mesh->GetLocalAABB();
    // The half heights are 2 and 1. The near tree spans y from 2 - 2 = 0 to 2 + 2 = 4 and the far
    // one from 1 - 1 = 0 to 1 + 1 = 2, so the mesh spans 0 to 4.
    const float nearHalfHeight = H / 2, farHalfHeight = H / 2 * 0.5f;
    const float minY = std::min((T - H / 2) - nearHalfHeight, (T - H / 2) * 0.5f - farHalfHeight);
    const float maxY = std::max((T - H / 2) + nearHalfHeight, (T - H / 2) * 0.5f + farHalfHeight);
    EXPECT_NEAR(50 - w, bounds.CalculateMin().x, 1e-4f);
    EXPECT_NEAR(50 + w, bounds.CalculateMax().x, 1e-4f);
    // A billboard turns with the camera, so its box is as deep as it is wide: 20 - 0.95 = 19.05
    // here and 30 + 1.9 = 31.9 at the far side.
    EXPECT_NEAR(20 - W / 2, bounds.CalculateMin().z, 1e-4f);
    EXPECT_NEAR(30 + w, bounds.CalculateMax().z, 1e-4f);
    EXPECT_NEAR(minY, bounds.CalculateMin().y, 1e-4f);
    EXPECT_NEAR(maxY, bounds.CalculateMax().y, 1e-4f);

    // The billboard material's values of this render.
    const ShaderPropertySheet& sheet = renderer.GetBillboardProperties();
    EXPECT_EQ(Vector4f(5000, 0, 0, 0), Vector(sheet, "_TreeBillboardDistances"));
    float a = 0, b = 0;
    // The two numbers travel in the unused w components, the first with the camera position and
    // the second with the up vector.
    renderer.GetImposterTexture()->GetBillboardParams(a, b);
    EXPECT_EQ(Vector4f(50, 0, 0, a), Vector(sheet, "_TreeBillboardCameraPos"));
    // The axes come from the camera of the imposter texture, so that the quads face the way the
    // images were taken.
    const Vector3f right = renderer.GetImposterTexture()->GetCameraMatrix().GetColumn3(0);
    EXPECT_EQ(Vector4f(right.x, right.y, right.z, 0), Vector(sheet, "_TreeBillboardCameraRight"));
    EXPECT_FLOAT_EQ(b, Vector(sheet, "_TreeBillboardCameraUp").w);
}

bool ReportLinearColorSpace(ColorSpace& space)
{
    space = kLinearColorSpace;
    return true;
}

bool ReportGammaColorSpace(ColorSpace& space)
{
    space = kGammaColorSpace;
    return true;
}

// Renders the same tree under changing colour spaces with one renderer. A batch mesh is normally
// kept from render to render, so a colour space change has to force new vertex colours, and going
// back to gamma must do it again.
TEST_F(FarTreesTest, BillboardColoursAreTheInstanceTimesLightmapColourAndFollowTheColourSpace)
{
    TreeDatabase& trees = Grove({Vector2f(0.5f, 0.7f)});
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    Camera& camera = Viewer(Vector3f(50, 0, 0), 0);
    // 200 / 255 * 127 / 255 is about 0.391, which as a gamma byte is 99.6 rounded to 100. In
    // linear space the product is converted first and rounded afterwards.
    const float product = (200.0f / 255.0f) * (127.0f / 255.0f);
    struct Case
    {
        ActiveColorSpaceQuery query;
        uint8_t rgb;
    } cases[] = {
        {ReportGammaColorSpace, (uint8_t)std::floor(product * 255.0f + 0.5f)},
        {ReportLinearColorSpace, (uint8_t)std::floor(GammaToLinearSpace(product) * 255.0f + 0.5f)},
        {ReportGammaColorSpace, (uint8_t)std::floor(product * 255.0f + 0.5f)},
    };
    for (const Case& c : cases)
    {
        SetActiveColorSpaceQuery(c.query);
        renderer.Render(camera, m_NoLights, 5000, 10, 5, 50, 0);
        ASSERT_EQ(1u, renderer.GetBatches().size());
        std::vector<ColorRGBA32> colors(4);
        // Four vertices for the one tree, all with the same colour and a full alpha.
        renderer.GetBatches()[0]->mesh->ExtractColorArray(colors.data());
        for (const ColorRGBA32& color : colors)
        {
            EXPECT_EQ(c.rgb, color.r);
            EXPECT_EQ(c.rgb, color.g);
            EXPECT_EQ(c.rgb, color.b);
            EXPECT_EQ(255, color.a);
        }
    }
}

// Recomputes each vertex of a 40-tree mesh on its own and compares it with what
// GenerateBillboardMesh wrote. The reused mesh starts with normals, three-component coordinates
// and swizzled colours, so anything left over from its former layout is noticed.
TEST_F(FarTreesTest, BillboardMeshVerticesBoundsAndFormatsAreTheSameInAFreshAndAReusedMesh)
{
    // Trees of varied tints, lightmap colours and scales, filled in reverse
    // order into a new mesh and into one that held other channels in other
    // formats with its colours swizzled, under both colour byte orders.
    std::vector<Vector2f> places;
    for (int i = 0; i < 40; ++i)
        places.push_back(Vector2f(0.3f + 0.01f * (float)i, 0.2f + 0.005f * (float)i));
    TreeDatabase& trees = Grove(places);
    for (int i = 0; i < 40; ++i)
    {
        TreeInstance& tree = trees.m_Instances[(size_t)i];
        // The casts wrap on purpose, which spreads the tints: for i = 7, 7 * 37 = 259 becomes 3.
        tree.color = ColorRGBA32((uint8_t)(i * 37), (uint8_t)(255 - i * 5), (uint8_t)(i * 11), (uint8_t)(128 + i));
        tree.lightmapColor = ColorRGBA32((uint8_t)(255 - i * 3), (uint8_t)(127 + i), (uint8_t)(i * 29), 255);
        tree.widthScale = 0.5f + 0.05f * (float)i;
        tree.heightScale = 1.5f - 0.02f * (float)i;
    }
    SetActiveColorSpaceQuery(ReportGammaColorSpace);
    // A terrain away from the origin shows whether its position is added to the vertices and the
    // bounds.
    TreeRenderer renderer(trees, Vector3f(3, 1, 2));
    renderer.Render(Viewer(Vector3f(50, 0, 0), 0), m_NoLights, 5000, 10, 5, 50, 0);
    dynamic_array<unsigned long> order(kMemTempAlloc);
    // Counts from 39 down to 0. The test comes before the decrement takes effect in the body, so
    // the unsigned index never wraps there.
    for (unsigned long i = 40; i-- > 0;)
        order.push_back(i);

    const TreeDatabase::Prototype& prototype = trees.GetPrototypes()[0];
    const float W = prototype.treeWidth, H = prototype.treeHeight, T = prototype.treeVisibleHeight;
    const float S = std::max(W, H), pad = (S - H) * 0.5f;
    const Rectf& area = renderer.GetImposterTexture()->GetAreas()[0];
    // Multiplies in floats, clamps and rounds to the nearest byte: 200 and 127 give 99.6 and so
    // 100.
    auto channel = [](uint8_t c, uint8_t l) {
        const float v = std::min(std::max((c / 255.0f) * (l / 255.0f), 0.0f), 1.0f);
        return (uint8_t)std::floor(v * 255.0f + 0.5f);
    };
    for (bool swizzle : {false, true})
    {
        SCOPED_TRACE(swizzle);
        auto newMesh = [&]() {
            Mesh* mesh = NewObject<Mesh>(Mesh::GetClassIDStatic());
            mesh->Reset();
            mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            return mesh;
        };
        Mesh* fresh = newMesh();
        Mesh* reused = newMesh();
        {
            std::vector<Vector3f> points(10, Vector3f(1, 2, 3));
            std::vector<ColorRGBA32> tints(10, ColorRGBA32(1, 2, 3, 4));
            std::vector<float> uvw(30, 0.25f);
            // Switched on while the reused mesh is filled, so that it holds swizzled colours
            // whichever byte order the case then asks for.
            GetGraphicsCaps().needsToSwizzleVertexColors = true;
            reused->SetVertices(points.data(), points.size());
            reused->SetNormals(points.data(), points.size());
            reused->SetColors(tints.data(), tints.size());
            // Ten points with three components each, where the billboard mesh needs two.
            reused->SetUv(0, uvw.data(), 3, 10);
        }
        GetGraphicsCaps().needsToSwizzleVertexColors = swizzle;
        for (Mesh* mesh : {fresh, reused})
        {
            SCOPED_TRACE(mesh == fresh ? "fresh" : "reused");
            renderer.GenerateBillboardMesh(*mesh, order, true);
            const VertexData& data = mesh->GetVertexData();
            ASSERT_EQ(160u, data.GetVertexCount());
            // The whole mask is compared, so the normals of the reused mesh would show as an extra
            // bit.
            const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                      (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
            EXPECT_EQ(channels, data.GetChannelMask());
            EXPECT_EQ(kChannelFormatColor, data.GetChannel(kShaderChannelColor).format);
            EXPECT_EQ(2, data.GetChannel(kShaderChannelTexCoord0).dimension);
            std::vector<Vector3f> positions(160);
            std::vector<float> uv0(320), uv1(320);
            mesh->ExtractVertexArray(positions.data());
            mesh->ExtractUvArray(0, uv0.data(), 2);
            mesh->ExtractUvArray(1, uv1.data(), 2);
            // Read straight from the vertex data, with its stride, because the order of the stored
            // bytes is what is being tested.
            const uint8_t* colourBytes = data.GetChannelPointer(kShaderChannelColor);
            const unsigned colourStride = data.GetChannelStride(kShaderChannelColor);
            MinMaxAABB bounds;
            for (size_t k = 0; k < 40; ++k)
            {
                // Quad k draws tree order[k], so quad 0 is tree 39.
                const TreeInstance& tree = trees.m_Instances[(size_t)order[k]];
                const Vector3f p = renderer.GetTreePosition(tree);
                // For tree 39 the scales are 0.72 high and 2.45 wide, with a prototype scale of 1:
                // w = 2.45 * 1.9 / 2 = 2.3275, h = 2.45 * 4 / 2 = 4.9, bottom = 0 and top = 4 *
                // 0.72 = 2.88.
                const float hs = tree.heightScale * prototype.scale.y;
                const float w = tree.widthScale * prototype.scale.x * W * 0.5f;
                const float h = tree.widthScale * prototype.scale.x * S * 0.5f;
                const float bottom = (T - H - pad) * hs, top = (T + pad) * hs;
                const float l = area.x, r = area.x + area.width;
                const float atlas[8] = {l, -h, r, -h, l, h, r, h};
                const float corners[8] = {-w, bottom, w, bottom, -w, top, w, top};
                // Swizzling swaps red and blue and leaves green and alpha in place.
                uint8_t rgba[4] = {channel(tree.color.r, tree.lightmapColor.r), channel(tree.color.g, tree.lightmapColor.g),
                                   channel(tree.color.b, tree.lightmapColor.b), channel(tree.color.a, tree.lightmapColor.a)};
                if (swizzle)
                    std::swap(rgba[0], rgba[2]);
                for (size_t v = 0; v < 4; ++v)
                {
                    const size_t index = k * 4 + v;
                    // Positions and coordinates are compared exactly. Arithmetic that is merely
                    // equivalent may round differently and fail here.
                    EXPECT_EQ(p, positions[index]);
                    EXPECT_EQ(0, std::memcmp(rgba, colourBytes + index * colourStride, 4)) << index;
                    EXPECT_EQ(atlas[v * 2], uv0[index * 2]);
                    EXPECT_EQ(atlas[v * 2 + 1], uv0[index * 2 + 1]);
                    EXPECT_EQ(corners[v * 2], uv1[index * 2]);
                    EXPECT_EQ(corners[v * 2 + 1], uv1[index * 2 + 1]);
                }
                const AABB box(Vector3f(p.x, p.y + (T - H * 0.5f) * hs, p.z), Vector3f(w, H * 0.5f * hs, w));
                // The first box starts the bounds, so that no initial value can widen them. For
                // later boxes, adding the two opposite corners takes in the whole box.
                if (k == 0)
                    bounds = MinMaxAABB(box);
                else
                {
                    bounds.Encapsulate(box.CalculateMin());
                    bounds.Encapsulate(box.CalculateMax());
                }
            }
            EXPECT_EQ(AABB(bounds).GetCenter(), mesh->GetLocalAABB().GetCenter());
            EXPECT_EQ(AABB(bounds).GetExtent(), mesh->GetLocalAABB().GetExtent());
            const std::vector<unsigned> quads = QuadOrder(*mesh);
            // The vertices follow the given order already, so the index list simply counts up
            // through the 40 quads.
            ASSERT_EQ(40u, quads.size());
            for (unsigned k = 0; k < 40; ++k)
                EXPECT_EQ(k, quads[k]);
        }
    }
}

// Checks which conditions switch billboards off, and that the number of mesh trees follows. The
// batch of the far leaf and the shared mesh of the near one must appear and vanish together.
TEST_F(FarTreesTest, NoBillboardIsDrawnWithoutRenderTexturesOrWhenBillboardsBeginAtTheTreeDistance)
{
    struct Case
    {
        bool imposters;
        float treeDistance, billboardDistance;
        // In the first two cases only the tree at 5 is near enough. In the third the start of the
        // billboards drops from 100 to the tree distance of 60, so the trees at 5, 25 and 40 are
        // meshes and the one at 90 isn't drawn.
        size_t meshes;
    } cases[] = {
        {true, 5000, 10, 1},
        {false, 5000, 10, 1}, // meshes up to the billboard distance, nothing beyond
        {true, 60, 100, 3},  // billboards start at the tree distance
    };
    for (const Case& c : cases)
    {
        if (c.imposters)
            SupportImposters();
        else
            GetGraphicsCaps() = m_Caps;
        // A near leaf holding trees at 5, 25 and 40, and a far one at 90.
        TreeDatabase& trees =
            Grove({Vector2f(0.5f, 0.05f), Vector2f(0.5f, 0.25f), Vector2f(0.5f, 0.4f), Vector2f(0.5f, 0.9f)});
        TreeRenderer renderer(trees, Vector3f(0, 0, 0));
        // Reloading with 3 splits the four trees into the two leaves described above.
        renderer.ReloadTrees(3);
        Camera& camera = Viewer(Vector3f(50, 0, 0), 0);
        renderer.Render(camera, m_NoLights, c.treeDistance, c.billboardDistance, 5, 50, 0);
        const bool billboards = c.imposters && c.billboardDistance < c.treeDistance;
        EXPECT_EQ(billboards ? 1u : 0u, renderer.GetBatches().size()) << c.imposters << " " << c.billboardDistance;
        EXPECT_EQ(billboards, renderer.GetCloseBillboardMesh() != nullptr);
        EXPECT_EQ(c.meshes, renderer.GetMeshTrees().size());
    }
}
}

namespace
{
// Creates five lights and renders with all of them, then with one. The results are read from the
// shared shader properties, where the tree renderer leaves them for the billboard shader.
TEST_F(FarTreesTest, OnlyTheFirstFourDirectionalLightsLightTheTreesAndUnusedSlotsAreBlack)
{
    std::vector<Light*> all;
    for (int i = 0; i < 5; ++i)
    {
        Orvel::GameObject& go = NewGameObjectWith({ClassTraits_Light::kClassID});
        go.GetComponentTransform().SetLocalEulerAngles(Vector3f(0, 90.0f * (float)i, 0), math::kOrderZXY);
        Light& light = *go.QueryComponent<Light>();
        // Each light has a different red, so a light in the wrong slot is noticed.
        light.SetColor(ColorRGBAf(0.1f * (float)(i + 1), 0.5f, 0.25f, 1.0f));
        light.SetIntensity(1.0f);
        // Computes the final colour that is read back from the light data below.
        light.Precalc();
        all.push_back(&light);
    }
    const ShaderPropertySheet& shared = g_SharedPassContext->properties;
    // The order matters: the shared properties still hold four lights from the first pass, so
    // slots 1 to 3 must be actively blackened in the second.
    for (size_t count : {size_t(5), size_t(1)})
    {
        LightManager::Lights lights(all.begin(), all.begin() + (long)count);
        TreeRenderer renderer(Grove({Vector2f(0.5f, 0.7f)}), Vector3f(0, 0, 0));
        renderer.Render(Viewer(Vector3f(50, 0, 0), 0), lights, 5000, 10, 5, 50, 0);
        for (size_t i = 0; i < 4; ++i)
        {
            const std::string slot = std::to_string(i);
            const Vector4f color = Vector(shared, ("_TerrainTreeLightColors" + slot).c_str());
            if (i >= count)
            {
                EXPECT_EQ(Vector4f(0, 0, 0, 0), color) << count << " " << i;
                continue;
            }
            const ColorRGBAf& expected = all[i]->GetLightData().m_LinearFinalColor;
            EXPECT_EQ(Vector4f(expected.r, expected.g, expected.b, expected.a), color) << count << " " << i;
            // The shader gets the direction towards the light, opposite to the way it shines. A
            // light with yaw 0 shines along +z and gives (0, 0, -1); with yaw 90 it gives (-1, 0,
            // 0).
            const Vector3f back =
                -all[i]->GetGameObject().GetComponentTransform().TransformDirection(Vector3f(0, 0, 1));
            const Vector4f direction = Vector(shared, ("_TerrainTreeLightDirections" + slot).c_str());
            EXPECT_NEAR(back.x, direction.x, 1e-5f);
            EXPECT_NEAR(back.z, direction.z, 1e-5f);
            EXPECT_EQ(0.0f, direction.w);
        }
    }
}

TEST_F(FarTreesTest, RenderTextureSupportGainedAfterCreationMakesANewAtlasForTheBillboardMaterial)
{
    // Undoes the imposter support that the fixture's setup switched on, before the renderer and
    // its atlas are made.
    GetGraphicsCaps() = m_Caps;
    GetGraphicsCaps().hasRenderToTexture = false;
    TreeRenderer renderer(Grove({Vector2f(0.5f, 0.7f)}), Vector3f(0, 0, 0));
    // The imposter texture object exists even without support, so it has to be asked, not just
    // checked for null.
    ASSERT_FALSE(renderer.GetImposterTexture()->IsSupported());
    renderer.Render(Viewer(Vector3f(50, 0, 0), 0), m_NoLights, 5000, 10, 5, 50, 0);
    EXPECT_TRUE(renderer.GetBatches().empty());

    SupportImposters();
    // The same renderer has to notice the gained support during a render; nothing is reloaded by
    // hand.
    renderer.Render(Viewer(Vector3f(50, 0, 0), 0), m_NoLights, 5000, 10, 5, 50, 0);
    ASSERT_TRUE(renderer.GetImposterTexture()->IsSupported());
    EXPECT_EQ(1u, renderer.GetBatches().size());
    ASSERT_NE(nullptr, renderer.GetBillboardMaterial());
    // The material was made along with the first atlas. If it weren't pointed to the new one, the
    // billboards would sample the wrong texture.
    EXPECT_EQ((Texture*)renderer.GetImposterTexture()->GetTexture(),
              renderer.GetBillboardMaterial()->GetTexture(Lumora::FastPropertyName("_MainTex").index));
}
}
