// Tree prototypes made from prefabs (mesh trees and LOD-group trees), and the
// edits of a terrain's tree instances.

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Trees/BillboardRenderer.h"

#include "Runtime/Terrain/Tests/TreeTestSupport.h"

// Builds small prefabs and terrains in memory, passes them through TreeDatabase and its Prototype,
// and compares the resulting state and log with expected values. The first tests call
// Prototype::Set directly and look at kind, measured size, material copies, bounds and instance
// matrices. The later ones fill m_TreePrototypes and m_Instances by hand, then call the
// refreshing, validating, adding and removing methods, which keep instances and prototypes
// consistent. Where a GameObject is registered as a user of the terrain asset, TerrainMessages
// collects what it is told.
TEST_F(TreeDatabaseTest, AMeshTreeIsMeasuredAndGetsMaterialCopiesForDrawingAndImposters)
{
    Orvel::Material* bark = NewMaterial(m_TreeShader);
    bark->SetColor(MaterialTests::Prop("_Color"), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    // The value reappears as halfOverCutoff: 0.5 / 0.25 = 2, expected below on the prototype and
    // again on the imposter material.
    bark->SetFloat(MaterialTests::Prop("_Cutoff"), 0.25f);
    Orvel::GameObject& prefab = NewMeshObject("Oak", m_Box, {bark});
    TreeDatabase::Prototype prototype;
    LogRecorder log;
    prototype.Set(PPtr<Orvel::GameObject>(&prefab), 0.7f, false);
    EXPECT_TRUE(log.entries().empty());
    ASSERT_EQ(TreeDatabase::Prototype::kMeshTree, prototype.kind);
    EXPECT_EQ(4.0f, prototype.treeHeight);
    EXPECT_EQ(4.0f, prototype.treeVisibleHeight);
    EXPECT_FLOAT_EQ(1.9f, prototype.treeWidth);
    // The aspect ratio is width over height: 1.9 / 4 = 0.475.
    EXPECT_FLOAT_EQ(0.475f, prototype.treeAspectRatio);
    EXPECT_EQ(0.7f, prototype.bendFactor);
    EXPECT_EQ(prefab.QueryComponent<MeshFilter>()->GetSharedMesh().GetInstanceID(), prototype.mesh);
    ASSERT_EQ(1u, prototype.materials.size());
    EXPECT_EQ(2.0f, prototype.halfOverCutoff[0]);
    // Colours may pass through linear space and back: equal within rounding.
    EXPECT_NEAR(0.5f, prototype.materialColors[0].r, 1e-5f);
    EXPECT_NEAR(0.25f, prototype.materialColors[0].g, 1e-5f);
    EXPECT_NEAR(1.0f, prototype.materialColors[0].b, 1e-5f);
    ASSERT_NE(nullptr, prototype.materials[0]);
    // The prototype draws with a copy, so changing that copy leaves the prefab's own bark material
    // alone.
    EXPECT_NE(bark, prototype.materials[0]);
    EXPECT_EQ(61, prototype.materials[0]->GetHideFlags());
    EXPECT_EQ(m_TreeShader, prototype.materials[0]->GetShader());
    ASSERT_NE(nullptr, prototype.imposterMaterials[0]);
    EXPECT_EQ(m_Imposter, prototype.imposterMaterials[0]->GetShader());
    EXPECT_EQ(2.0f, prototype.imposterMaterials[0]->GetFloat(MaterialTests::Prop("_HalfOverCutoff")));

    // A new material replaces both copies; an index outside the arrays changes nothing.
    const int oldCopy = prototype.materials[0]->GetInstanceID();
    EXPECT_TRUE(prototype.SetMaterial(0, NewMaterial(m_TreeShader)));
    // The ID was kept instead of the pointer because the replaced copy is destroyed. A lookup that
    // yields null shows that the copy was released and not merely forgotten.
    EXPECT_EQ(nullptr, Object::IDToPointer(oldCopy));
    EXPECT_EQ(1.0f, prototype.halfOverCutoff[0] * 0.5f / 0.5f) << "the shader's default cutoff of 0.5";
    // With one material, index 0 is the only valid one. Both 1, just past the end, and -1 still
    // return true, so the result doesn't tell whether a material was replaced.
    EXPECT_TRUE(prototype.SetMaterial(1, bark));
    EXPECT_TRUE(prototype.SetMaterial(-1, bark));
    EXPECT_EQ(1u, prototype.materials.size());
    prototype.MainThreadCleanup();
    // Cleanup nulls the slots but doesn't shrink the arrays, which is why index 0 can still be
    // read here.
    EXPECT_EQ(nullptr, prototype.materials[0]);
    EXPECT_EQ(nullptr, prototype.imposterMaterials[0]);
}

// Two materials share the plain shader and one uses the tree shader. Exactly two warnings
// therefore mean that the count goes by material, not by shader or by prefab, and that the tree
// shader stays silent.
TEST_F(TreeDatabaseTest, AShaderWithoutBillboardShaderWarnsOncePerMaterialAndStillMakesAMeshTree)
{
    Orvel::GameObject& prefab =
        NewMeshObject("Pine", m_Box, {NewMaterial(m_PlainShader), NewMaterial(m_TreeShader), NewMaterial(m_PlainShader)});
    TreeDatabase::Prototype prototype;
    LogRecorder log;
    prototype.Set(PPtr<Orvel::GameObject>(&prefab), 1.0f, false);
    EXPECT_EQ(TreeDatabase::Prototype::kMeshTree, prototype.kind);
    EXPECT_EQ(2, Count(log, Named(kSoftOcclusionWarning, "Pine")));
    ASSERT_FALSE(log.entries().empty());
    // The entry carries the prefab's ID, not the material's, so the message leads to the tree that
    // needs attention.
    EXPECT_EQ(prefab.GetInstanceID(), log.entries()[0].instanceID);
    EXPECT_EQ(m_PlainShader, prototype.imposterMaterials[0]->GetShader()) << "the copy stays as it was";
    prototype.MainThreadCleanup();
}

// Runs a table of prefabs through Prototype::Set and expects one warning from each. The checks
// carry the case's name because they all share one loop body.
TEST_F(TreeDatabaseTest, RefusedPrefabsWarnAndStayUnusable)
{
    Orvel::Material* bark = NewMaterial(m_TreeShader);
    struct Case
    {
        const char* what;
        // A factory rather than a finished prefab, so that an object is built only when its own
        // case runs, before the log recorder starts.
        std::function<Orvel::GameObject&()> make;
        const char* warning;
    };
    const Case cases[] = {
        {"no material", [&]() -> Orvel::GameObject& { return NewMeshObject("Tree", m_Box, {}); },
         "The tree %s couldn't be instanced because it has no material."},
        {"a missing material", [&]() -> Orvel::GameObject& { return NewMeshObject("Tree", m_Box, {bark, nullptr}); },
         "The tree %s couldn't be instanced because one of the materials is missing."},
        {"no mesh", [&]() -> Orvel::GameObject& { return NewMeshObject("Tree", m_Box, {bark}, false); },
         "The tree %s couldn't be instanced because the prefab contains no valid mesh renderer."},
        {"a billboard before the last LOD",
         [&]() -> Orvel::GameObject& {
             // The billboard sits in LOD 0 and the mesh in LOD 1, the reverse of the accepted
             // order.
             return NewLODPrefab("Tree", {{&NewBillboardObject("B")}, {&NewMeshObject("M", m_Box, {bark})}});
         },
         "The tree %s couldn't be instanced because billboard can only appear as the last LOD."},
        {"an empty renderer slot",
         [&]() -> Orvel::GameObject& { return NewLODPrefab("Tree", {{&NewMeshObject("M", m_Box, {bark}), nullptr}}); },
         "The tree %s couldn't be instanced because one of its LODs contains renderer of type other than "
         "MeshRenderer and BillboardRenderer."},
        {"a LOD mesh renderer without material",
         [&]() -> Orvel::GameObject& { return NewLODPrefab("Tree", {{&NewMeshObject("M", m_Box, {})}}); },
         "The tree %s couldn't be instanced because it has no material."},
        {"renderers with neither mesh nor billboard asset",
         [&]() -> Orvel::GameObject& {
             return NewLODPrefab("Tree", {{&NewMeshObject("M", m_Box, {bark}, false)}, {&NewBillboardObject("B")}});
         },
         "The tree %s couldn't be instanced because bounds could not be determined."},
        {"a LOD group without LODs", [&]() -> Orvel::GameObject& { return NewLODPrefab("Tree", {}); },
         "The tree %s couldn't be instanced because bounds could not be determined."},
    };
    for (const Case& c : cases)
    {
        Orvel::GameObject& prefab = c.make();
        TreeDatabase::Prototype prototype;
        // Starts from a usable kind, so that kUnusable afterwards must have been written by Set
        // and can't be a leftover initial value.
        prototype.kind = TreeDatabase::Prototype::kLODGroupTree;
        LogRecorder log;
        prototype.Set(PPtr<Orvel::GameObject>(&prefab), 1.0f, false);
        EXPECT_EQ(TreeDatabase::Prototype::kUnusable, prototype.kind) << c.what;
        ASSERT_EQ(1u, log.entries().size()) << c.what;
        EXPECT_EQ(Named(c.warning, "Tree"), log.entries()[0].text) << c.what;
        // Tests the warning bit alone, since the mode may carry other bits as well.
        EXPECT_EQ(kLogModeWarning, log.entries()[0].mode & kLogModeWarning) << c.what;
        EXPECT_EQ(prefab.GetInstanceID(), log.entries()[0].instanceID) << c.what;
        prototype.MainThreadCleanup();
    }
}

// Places two meshes apart in world space and checks that the bounds are their union seen from the
// LOD group, that the billboard is found, and that the representation and the instance matrix
// follow the tree's kind.
TEST_F(TreeDatabaseTest, ALODGroupTreeTakesTheBoundsOfItsMeshesInTheGroupsSpaceAndItsLastBillboard)
{
    Orvel::Material* bark = NewMaterial(m_TreeShader);
    Orvel::GameObject& near = NewMeshObject("Near", AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)), {bark});
    Orvel::GameObject& far = NewMeshObject("Far", AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)), {bark});
    far.GetComponentTransform().SetPosition(Vector3f(10, 0, 0)); // world space; the group sits at 8
    Orvel::GameObject& billboard = NewBillboardObject("Billboard");
    Orvel::GameObject& prefab = NewLODPrefab("Birch", {{&near}, {&far, &billboard}});
    prefab.GetComponentTransform().SetPosition(Vector3f(8, 0, 0));
    near.GetComponentTransform().SetPosition(Vector3f(8, 0, 0));
    TreeDatabase::Prototype prototype;
    LogRecorder log;
    prototype.Set(PPtr<Orvel::GameObject>(&prefab), 1.0f, false);
    EXPECT_TRUE(log.entries().empty());
    ASSERT_EQ(TreeDatabase::Prototype::kLODGroupTree, prototype.kind);
    EXPECT_EQ(prefab.QueryComponent<LODGroup>()->GetInstanceID(), prototype.lodGroup);
    EXPECT_EQ(billboard.QueryComponent<BillboardRenderer>()->GetInstanceID(), prototype.billboardRenderer);
    // In the group's space Near stays at x = 0 and Far lies at 10 - 8 = 2. Their boxes span x from
    // -1 to 1 and from 1 to 3, so the union runs from -1 to 3: centre 1, extent 2. In y and z the
    // two boxes coincide.
    EXPECT_EQ(Vector3f(1, 1, 0), prototype.bounds.GetCenter());
    EXPECT_EQ(Vector3f(2, 1, 1), prototype.bounds.GetExtent());
    EXPECT_TRUE(prototype.materials.empty());

    // With a billboard in the last LOD, the tree is represented by the LOD before it.
    dynamic_array<std::pair<const Mesh*, Matrix4x4f> > meshes;
    prototype.GetRepresentation(meshes);
    ASSERT_EQ(1u, meshes.size());
    EXPECT_EQ((Mesh*)near.QueryComponent<MeshFilter>()->GetSharedMesh(), meshes[0].first);
    // The translation is Near's world position, 8, and not its offset of 0 from the group.
    EXPECT_EQ(8.0f, meshes[0].second.Get(0, 3));

    // Mesh trees never turn with the instance; LOD-group trees do.
    TreeInstance instance = Instance(0, 0, 0, 0);
    instance.rotation = 3.14159265f / 2.0f;
    instance.widthScale = 2.0f;
    instance.heightScale = 3.0f;
    Matrix4x4f m;
    prototype.GetTreeInstanceMatrix(m, Vector3f(5, 6, 7), instance);
    // A quarter turn moves the width scale off the diagonal: 2 * cos 90 = 0 at (0, 0) and -2 * sin
    // 90 = -2 at (2, 0). The height scale of 3 is untouched, since the turn is about y.
    EXPECT_NEAR(0.0f, m.Get(0, 0), 1e-6f);
    EXPECT_NEAR(-2.0f, m.Get(2, 0), 1e-6f);
    EXPECT_NEAR(3.0f, m.Get(1, 1), 1e-6f);
    EXPECT_EQ(5.0f, m.Get(0, 3));
    // Only the kind changes, so the same instance now shows the unrotated matrix, with the width
    // scale of 2 on both x and z.
    prototype.kind = TreeDatabase::Prototype::kMeshTree;
    prototype.GetTreeInstanceMatrix(m, Vector3f(5, 6, 7), instance);
    EXPECT_EQ(2.0f, m.Get(0, 0));
    EXPECT_EQ(0.0f, m.Get(2, 0));
    EXPECT_EQ(2.0f, m.Get(2, 2));
    EXPECT_EQ(7.0f, m.Get(2, 3));
}

// Each case refreshes a new database that holds one scaled prefab. Ignoring the scale asks for an
// upgrade only where it makes a real difference: a scale of 2 does, while 1.000001 counts as 1.
TEST_F(TreeDatabaseTest, ThePrefabScaleIsAppliedLastUnlessIgnoredWhichAsksForAnUpgrade)
{
    Orvel::Material* bark = NewMaterial(m_TreeShader);
    const struct
    {
        float scale;
        bool ignore;
        Vector3f expected;
        bool upgrade;
    } cases[] = {
        {2.0f, false, Vector3f(2, 2, 2), false},
        {2.0f, true, Vector3f(1, 1, 1), true},
        {1.000001f, true, Vector3f(1, 1, 1), false},
    };
    for (const auto& c : cases)
    {
        Orvel::GameObject& prefab = NewMeshObject("Scaled", m_Box, {bark});
        prefab.GetComponentTransform().SetLocalScale(Vector3f(c.scale, c.scale, c.scale));
        TreeDatabase& trees = NewTrees();
        trees.m_TreePrototypes[0].prefab = PPtr<Orvel::GameObject>(&prefab);
        trees.m_IgnorePrototypeScale = c.ignore;
        trees.RefreshPrototypes();
        ASSERT_EQ(1u, trees.m_Prototypes.size());
        EXPECT_EQ(c.expected, trees.m_Prototypes[0].scale) << c.scale << c.ignore;
        // The bounds are scaled along with the prototype: the box centre at y = 2 moves to 4 for a
        // scale of 2 and stays at 2 when the scale is ignored.
        EXPECT_EQ(Scale(Vector3f(0, 2, 0), c.expected), trees.m_Prototypes[0].bounds.GetCenter());
        EXPECT_EQ(c.upgrade, trees.NeedUpgradeScaledPrototypes()) << c.scale << c.ignore;
    }
}

TEST_F(TreeDatabaseTest, RefreshingRebuildsEveryPrototypeAndReportsMissingPrefabs)
{
    Orvel::GameObject& prefab = NewMeshObject("Oak", m_Box, {NewMaterial(m_TreeShader)});
    // Slot 0 gets a prefab, slot 1 keeps none and slot 2 gets an ID that belongs to no object. The
    // last two must end the same way, with the same message.
    TreeDatabase& trees = NewTrees(3);
    trees.m_TreePrototypes[0].prefab = PPtr<Orvel::GameObject>(&prefab);
    trees.m_TreePrototypes[0].bendFactor = 0.25f;
    trees.m_TreePrototypes[2].prefab.SetInstanceID(987654);
    LogRecorder log;
    trees.RefreshPrototypes();
    // Unusable prototypes keep their slots. Dropping them would shift the later ones, and the
    // indices stored in the tree instances would point to the wrong prototype.
    ASSERT_EQ(3u, trees.m_Prototypes.size());
    EXPECT_EQ(TreeDatabase::Prototype::kMeshTree, trees.m_Prototypes[0].kind);
    EXPECT_EQ(0.25f, trees.m_Prototypes[0].bendFactor);
    EXPECT_EQ(TreeDatabase::Prototype::kUnusable, trees.m_Prototypes[1].kind);
    EXPECT_EQ(TreeDatabase::Prototype::kUnusable, trees.m_Prototypes[2].kind);
    EXPECT_EQ(2, Count(log, "A tree couldn't be loaded because the prefab is missing."));

    // A second refresh gives the old material copies back.
    const int copy = trees.m_Prototypes[0].materials[0]->GetInstanceID();
    trees.RefreshPrototypes();
    // The copies belong to the prototypes, so a rebuild must destroy them, or each refresh would
    // leave another set behind.
    EXPECT_EQ(nullptr, Object::IDToPointer(copy));
    EXPECT_NE(nullptr, trees.m_Prototypes[0].materials[0]);
}

TEST_F(TreeDatabaseTest, ValidationClampsPositionsAndRemovesInstancesOfMissingPrototypesReportingEachOnce)
{
    TreeDatabase& trees = NewTrees(2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With two prototypes only the indices 0 and 1 are valid. The instances with 7, -3, 7 and 2
    // go, which leaves the first and the third in their old order.
    trees.m_Instances = {Instance(1.2f, -0.1f, 0.5f, 0), Instance(0.5f, 0.5f, 0.5f, 7), Instance(nan, 0.5f, 0.2f, 1),
                         Instance(0.1f, 0.1f, 0.1f, -3), Instance(0.2f, 0.2f, 0.2f, 7), Instance(0.3f, 0.3f, 0.3f, 2)};
    LogRecorder log;
    trees.ValidateTrees();
    ASSERT_EQ(2u, trees.m_Instances.size());
    EXPECT_EQ(Vector3f(1, 0, 0.5f), trees.m_Instances[0].position);
    EXPECT_EQ(Vector3f(0, 0.5f, 0.2f), trees.m_Instances[1].position) << "a NaN component counts as 0";
    EXPECT_EQ(1, trees.m_Instances[1].index);
    // Index 7 occurs twice but is reported once, and 2 comes before 7 although it was met later.
    // The instance with -3 is removed without an entry of its own.
    ASSERT_EQ(2u, log.entries().size());
    EXPECT_EQ("Tree removed: invalid prototype 2", log.entries()[0].text);
    EXPECT_EQ("Tree removed: invalid prototype 7", log.entries()[1].text);
    EXPECT_EQ(kLogModeError, log.entries()[0].mode & kLogModeError);
}

TEST_F(TreeDatabaseTest, AddingPutsTheTreeOnTheSurfaceAndRefusesInvalidPrototypes)
{
    TreeDatabase& trees = NewTrees(2);
    // A level surface at 0.4 of the terrain's height (20 of 50).
    std::vector<float> heights(33 * 33, 0.4f);
    // The surface must be in place before a tree is added, because AddTree replaces the given y of
    // 0.9 by the height found under the tree.
    m_LastAsset->GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), false);
    Orvel::GameObject& user = NewGameObject("User");
    m_LastAsset->AddUser(&user);
    // Drops whatever the setup has sent, so that the counts below belong to the tree edits alone.
    TerrainMessages().clear();
    LogRecorder log;
    // Index 2 is the first one past the two prototypes. A refused tree must change neither the
    // list nor tell the users.
    EXPECT_FALSE(trees.AddTree(Instance(0.5f, 0.9f, 0.5f, 2)));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Cannot add tree instance: invalid prototype index 2", log.entries()[0].text);
    EXPECT_TRUE(trees.m_Instances.empty());
    EXPECT_TRUE(TerrainMessages().empty());
    EXPECT_TRUE(trees.AddTree(Instance(0.5f, 0.9f, 0.5f, 1)));
    ASSERT_EQ(1u, trees.m_Instances.size());
    EXPECT_NEAR(0.4f, trees.m_Instances[0].position.y, 1e-4f) << "the interpolated height over the size's height";
    ASSERT_EQ(1u, TerrainMessages().size());
    EXPECT_EQ((int)TerrainData::kChangedTreeInstances, TerrainMessages()[0].second);

    // Every instance back on the surface; an instance of a missing prototype goes.
    trees.m_Instances.push_back(Instance(0.25f, 0.0f, 0.75f, 0));
    // Pushing into m_Instances directly bypasses the check in AddTree; that is how an instance
    // with index 9 can get in at all.
    trees.m_Instances.push_back(Instance(0.25f, 0.0f, 0.75f, 9));
    trees.m_Instances[0].position.y = 1.0f;
    trees.RecalculateTreePositions();
    ASSERT_EQ(2u, trees.m_Instances.size());
    for (const TreeInstance& instance : trees.m_Instances)
        EXPECT_NEAR(0.4f, instance.position.y, 1e-4f);
    // One message came from AddTree and one from the recalculation, however many trees it moved.
    EXPECT_EQ(2u, TerrainMessages().size());

    // Setting one instance tells the users of that tree alone, without validation.
    TreeInstance outside = Instance(1.5f, 0.0f, 0.5f, 1);
    trees.SetTree(1, outside);
    // The x of 1.5 is stored as given, whereas ValidateTrees would clamp it to 1.
    EXPECT_EQ(1.5f, trees.m_Instances[1].position.x);
    ASSERT_EQ(3u, TerrainMessages().size());
    EXPECT_EQ((int)TerrainData::kChangedTreeInstances, TerrainMessages()[2].second);
}

// Shrinks the list from two prototypes to one. The instance with index 1 loses its prototype and
// is dropped with an error, and m_Prototypes is rebuilt without a separate call to
// RefreshPrototypes.
TEST_F(TreeDatabaseTest, ReplacingThePrototypesDropsTheirOrphanedInstancesAndRefreshes)
{
    Orvel::GameObject& prefab = NewMeshObject("Oak", m_Box, {NewMaterial(m_TreeShader)});
    TreeDatabase& trees = NewTrees(2);
    trees.m_Instances = {Instance(0.1f, 0, 0.1f, 0), Instance(0.2f, 0, 0.2f, 1)};
    std::vector<TreePrototype> one(1);
    one[0].prefab = PPtr<Orvel::GameObject>(&prefab);
    LogRecorder log;
    trees.SetTreePrototypes(one);
    ASSERT_EQ(1u, trees.m_Instances.size());
    EXPECT_EQ(0, trees.m_Instances[0].index);
    ASSERT_EQ(1u, trees.m_Prototypes.size());
    EXPECT_EQ(TreeDatabase::Prototype::kMeshTree, trees.m_Prototypes[0].kind);
    EXPECT_EQ(1, Count(log, "Tree removed: invalid prototype 1"));
}

// Works through one list of four trees, so the later calls depend on what the earlier ones left.
// The positions are normalised x and z, and -1 as the prototype matches any tree.
TEST_F(TreeDatabaseTest, RemovingInARadiusKeepsOrderAndCountsOnlyWhatWentAway)
{
    TreeDatabase& trees = NewTrees(2);
    Orvel::GameObject& user = NewGameObject("User");
    m_LastAsset->AddUser(&user);
    trees.m_Instances = {Instance(0.5f, 0, 0.5f, 0), Instance(0.5f, 0, 0.5f, 1), Instance(0.75f, 0, 0.5f, 0),
                         Instance(0.9f, 0, 0.9f, 0)};
    EXPECT_EQ(0, trees.RemoveTrees(Vector2f(0.2f, 0.2f), 0.1f, -1)) << "nothing within reach";
    EXPECT_EQ(4u, trees.m_Instances.size());
    EXPECT_TRUE(TerrainMessages().empty()) << "nothing removed, nobody told";
    // Two trees stand on this very spot. The prototype filter takes the one with index 1 and
    // leaves the one with index 0, which stays first in the list.
    EXPECT_EQ(1, trees.RemoveTrees(Vector2f(0.5f, 0.5f), 0.0f, 1)) << "radius 0: exact matches of the prototype";
    ASSERT_EQ(1u, TerrainMessages().size());
    EXPECT_EQ(std::make_pair(user.GetInstanceID(), (int)TerrainData::kChangedTreeInstances), TerrainMessages()[0]);
    ASSERT_EQ(3u, trees.m_Instances.size());
    EXPECT_EQ(0, trees.m_Instances[0].index);
    // The tree at 0.75 is exactly 0.25 away, and these values have no rounding error in binary, so
    // the test really hits the limit. The tree at (0.9, 0.9) is about 0.57 away and stays.
    EXPECT_EQ(2, trees.RemoveTrees(Vector2f(0.5f, 0.5f), 0.25f, -1)) << "exactly at the radius is removed";
    ASSERT_EQ(1u, trees.m_Instances.size());
    EXPECT_EQ(0.9f, trees.m_Instances[0].position.x);

    LogRecorder log;
    // This call only logs its message: both prototypes are still there afterwards.
    trees.RemoveTreePrototype(0);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("only implemented in editor", log.entries()[0].text);
    EXPECT_EQ(2u, trees.m_TreePrototypes.size());
}
