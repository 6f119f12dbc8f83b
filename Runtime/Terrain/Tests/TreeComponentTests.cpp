// The tree component: its stored form and the wind it gives its renderer,
// from the wind zones or, with a wind asset, from the SpeedTree wind manager.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Trees/SpeedTreeWindAsset.h"
#include "Runtime/Trees/Tests/WindTestSupport.h"

using namespace windtests;

namespace
{
// The tests make trees with a mesh renderer, send the will-render message by hand and read the
// wind back from the renderer's property sheet. The time manager installed here supplies the frame
// time that a tree records when it computes wind from an asset. The SpeedTree wind manager has a
// separate clock, so a test that needs asset wind makes its zones first, steps that manager, and
// only then renders.
class TreeComponentTest : public WindZoneTest
{
protected:
    void SetUp() override
    {
        WindZoneTest::SetUp();
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = NewObject<TimeManager>(TimeManager::GetClassIDStatic());
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        // A time other than the initial -1 of a tree's last wind update, so the two can be told
        // apart.
        m_Time->SetTime(3.0);
    }
    void TearDown() override
    {
        // Done before the base teardown, so that the context no longer points to this test's own
        // manager while the base cleans up.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        WindZoneTest::TearDown();
    }

    /// A material whose "_WindQuality" is quality (none when negative).
    Orvel::Material* NewBark(float quality)
    {
        Orvel::Material* material = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
        // A negative quality leaves the property out altogether, which is a different case from a
        // quality of 0.
        if (quality >= 0.0f)
            material->SetFloat(Tree::GetWindQualityPropertyName(), quality);
        return material;
    }

    /// A game object with a mesh renderer (of the material, when given) and a tree.
    Tree& NewTree(Orvel::Material* material, SpeedTreeWindAsset* asset = nullptr, const char* name = "Tree")
    {
        Orvel::GameObject& go = NewGameObject(name);
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(
            AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
        // Without a material the renderer's material count is left alone, so the tree finds no
        // first material.
        if (material != nullptr)
        {
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(PPtr<Orvel::Material>(material), 0);
        }
        Tree& tree = *static_cast<Tree*>(AddComponentUnchecked(go, ClassTraits_Tree::kClassID, nullptr, nullptr));
        tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(asset));
        return tree;
    }

    SpeedTreeWindAsset& NewWindAsset()
    {
        SpeedTreeWindAsset& asset = *NewObject<SpeedTreeWindAsset>(ClassTraits_SpeedTreeWindAsset::kClassID);
        asset.AwakeFromLoad(kDefaultAwakeFromLoad);
        return asset;
    }

    /// Steps the wind manager to a time of its own, so that it sums the zones made since.
    static void StepWindManager()
    {
        // The static outlives a single test, as the wind manager does. The first call passes 1001
        // and the next 1002, so no time is used twice in a run.
        static float time = 1000.0f;
        time += 1.0f;
        SpeedTreeWindManager::GetInstance().Update(time);
    }

    static MeshRenderer& RendererOf(Tree& tree) { return *tree.GetGameObject().QueryComponent<MeshRenderer>(); }
    static const ShaderPropertySheet* PropertiesOf(Tree& tree) { return RendererOf(tree).GetCustomProperties(); }
    // A missing sheet and an empty one both count as no properties, since clearing may leave
    // either.
    static bool HasNoProperties(Tree& tree)
    {
        const ShaderPropertySheet* sheet = PropertiesOf(tree);
        return sheet == nullptr || sheet->GetPropertyCount() == 0;
    }
    static Vector4f VectorOf(Tree& tree, int name)
    {
        const ShaderPropertySheet* sheet = PropertiesOf(tree);
        // A missing sheet gives -1, the same as a property that is not found. The expectation does
        // not stop the test, so the fallback vector below keeps the sheet from being read in that
        // case.
        const int offset = sheet != nullptr ? sheet->FindPropertyOffset(name, ShaderPropertySheet::kVector) : -1;
        EXPECT_GE(offset, 0);
        return offset >= 0 ? *sheet->GetVectorAt(offset) : Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    }
    static void WillRender(Tree& tree)
    {
        MessageData data;
        // The message goes to the game object and not straight to the tree, so the tree's handler
        // registration is covered too.
        tree.GetGameObject().SendMessageAny(kOnWillRenderObject, data);
    }

    Object* m_PreviousTime = nullptr;
    TimeManager* m_Time = nullptr;
};
}

TEST_F(TreeComponentTest, ANewTreeHasNoWindAssetAndAsksForTheWillRenderMessage)
{
    Tree& tree = NewTree(nullptr);
    EXPECT_EQ(0, tree.GetSpeedTreeWindAsset().GetInstanceID());
    // -1 stands for no update so far, and the local wind is still null: a tree gets its wind state
    // only once it computes wind from an asset.
    EXPECT_EQ(-1.0f, tree.GetLastWindUpdateTime());
    EXPECT_EQ(nullptr, tree.GetLocalWind());
    EXPECT_EQ(0.0f, tree.GetWindTimes().m_TickStamp);
    EXPECT_EQ(Orvel::kSupportsOnWillRenderObject, tree.CalculateSupportedMessages());
    EXPECT_EQ(0, tree.GetTreeData().GetInstanceID());
}

TEST_F(TreeComponentTest, TheStoredFormIsTheComponentThenTheWindAssetReferenceWhichRemappingVisits)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    Tree& tree = NewTree(nullptr, &asset);
    int version = 0;
    const std::string text = DescribeObject(tree, &version);
    EXPECT_EQ(1, version);
    for (const char* part : {"Base Type:Tree", "m_GameObject Type:PPtr<GameObject>",
                             "m_SpeedTreeWindAsset Type:PPtr<SpeedTreeWindAsset>", "m_FileID Type:int",
                             "m_PathID Type:SInt64"})
        EXPECT_NE(std::string::npos, text.find(part)) << part << "\n" << text;
    // The order of the fields is part of the stored form, so it is checked apart from their
    // presence.
    EXPECT_LT(text.find("m_GameObject"), text.find("m_SpeedTreeWindAsset"));

    RecordingRemapFunctor remap;
    // Maps the asset's ID to 4242. The tree's reference can only take that value if remapping
    // visits the field.
    remap.remap.push_back(std::make_pair(asset.GetInstanceID(), 4242));
    RemapObject(tree, remap, true);
    EXPECT_EQ(4242, tree.GetSpeedTreeWindAsset().GetInstanceID());
    // Points the reference back at a real object, as 4242 names nothing made in this test.
    tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(&asset));
}

TEST_F(TreeComponentTest, WithoutAssetOrZonesTheWindVectorIsZero)
{
    Tree& tree = NewTree(NewBark(1.0f));
    WillRender(tree);
    // The lookup also expects the property to be there: without wind the vector is written as
    // zero, not left out.
    EXPECT_EQ(Vector4f(0, 0, 0, 0), VectorOf(tree, Tree::GetWindPropertyName()));
    EXPECT_TRUE(RendererOf(tree).AllowsBatching()) << "the zones' wind does not count as enabled";

    // A wind asset reference that resolves to nothing counts as none.
    Tree& dangling = NewTree(NewBark(1.0f));
    PPtr<SpeedTreeWindAsset> gone;
    // An ID that no object of this test has, so the reference is set but cannot be resolved.
    gone.SetInstanceID(987654);
    dangling.SetSpeedTreeWindAsset(gone);
    WillRender(dangling);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), VectorOf(dangling, Tree::GetWindPropertyName()));
    // Only wind from an asset records its time, so -1 shows that the tree fell back to the zones.
    EXPECT_EQ(-1.0f, dangling.GetLastWindUpdateTime());
}

TEST_F(TreeComponentTest, TheZonesWindIsTurnedIntoTheTreesLocalSpaceKeepingItsTurbulence)
{
    WindZone& gale = NewZone(WindZone::Directional, Vector3f(0, 0, 0)); // blowing along +z
    gale.SetWindMain(0.8f);
    gale.SetWindTurbulence(0.25f);
    // Without a pulse the strength does not vary with time, and the expected vector is exactly the
    // main wind of 0.8.
    gale.SetWindPulseMagnitude(0.0f);
    Tree& tree = NewTree(NewBark(1.0f));
    // The tree turned by 90 degrees about y: world +z is its local -x.
    const float half = 3.14159265f / 4.0f;
    // A quaternion takes half the angle, hence pi / 4 for 90 degrees. The turn takes local +z to
    // world +x and local -x to world +z, so a wind of 0.8 along world +z reads as -0.8 on the
    // local x axis.
    tree.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
    WillRender(tree);
    const Vector4f wind = VectorOf(tree, Tree::GetWindPropertyName());
    EXPECT_NEAR(-0.8f, wind.x, 1e-5f);
    EXPECT_NEAR(0.0f, wind.y, 1e-5f);
    EXPECT_NEAR(0.0f, wind.z, 1e-5f);
    // The turbulence travels in w and must stay out of the rotation, which applies to x, y and z
    // only.
    EXPECT_NEAR(0.25f, wind.w, 1e-6f);
}

TEST_F(TreeComponentTest, AFirstMaterialWithoutWindQualityLeavesNoPropertiesAndNoWind)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    // A zone exists, so the missing wind in the cases below comes from the material and not from
    // calm air.
    NewZone(WindZone::Directional, Vector3f(0, 0, 0));
    const struct
    {
        const char* what;
        float quality; // negative: the property is missing
        bool material;
    } cases[] = {
        {"no material", 1.0f, false},
        {"no _WindQuality", -1.0f, true},
        {"_WindQuality 0", 0.0f, true},
    };
    for (const auto& c : cases)
    {
        Tree& tree = NewTree(c.material ? NewBark(c.quality) : nullptr, &asset);
        // A leftover value in the sheet: finding it empty afterwards shows that the refusal clears
        // old properties and does not merely add none.
        RendererOf(tree).GetCustomPropertiesRememberToUpdateHash().SetFloat(Tree::GetWindQualityPropertyName(), 5.0f);
        EXPECT_FALSE(tree.ComputeSpeedTreeWindProperties(asset)) << c.what;
        EXPECT_TRUE(HasNoProperties(tree)) << c.what;
        EXPECT_EQ(-1.0f, tree.GetLastWindUpdateTime()) << c.what;
        // The direct call above covers the computation. This goes through the message as well, and
        // the renderer must still allow batching.
        WillRender(tree);
        EXPECT_TRUE(RendererOf(tree).AllowsBatching()) << c.what;
    }
}

TEST_F(TreeComponentTest, AnAssetWindFillsTheFullSetOncePerFrameAndMarksTheMeshRendererWindy)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    NewZone(WindZone::Directional, Vector3f(0, 0, 0)).SetWindMain(0.8f);
    // The step has to follow the zone, or the manager's wind would not include it.
    StepWindManager();
    Tree& tree = NewTree(NewBark(1.0f), &asset);
    WillRender(tree);
    ASSERT_NE(nullptr, PropertiesOf(tree));
    EXPECT_EQ((int)SpeedTreeWindManager::kWindPropertyCount, PropertiesOf(tree)->GetPropertyCount());
    EXPECT_FALSE(RendererOf(tree).AllowsBatching()) << "a tree swaying in its shader is not batched";
    EXPECT_EQ(3.0f, tree.GetLastWindUpdateTime());

    // A second render in the same frame leaves the computed sheet alone.
    const uint32_t hash = PropertiesOf(tree)->GetHash();
    // Plants a marker in the second float of the first property. It survives a render only if the
    // sheet is not filled again. The hash was read before this write.
    reinterpret_cast<float*>(RendererOf(tree).GetCustomPropertiesRememberToUpdateHash().GetValues().data())[1] = 42.0f;
    WillRender(tree);
    EXPECT_EQ(42.0f, PropertiesOf(tree)->GetFloatAt(0)[1]);
    // The tree recorded 3.0, so a time of 3.5 counts as a new frame and the marker must be
    // overwritten.
    m_Time->SetTime(3.5);
    WillRender(tree);
    EXPECT_NE(42.0f, PropertiesOf(tree)->GetFloatAt(0)[1]);
    // The wind manager was not stepped in between, so the refilled sheet has the same contents as
    // before the marker.
    EXPECT_EQ(hash == PropertiesOf(tree)->GetHash(), true) << "same wind, same values";
    EXPECT_EQ(3.5f, tree.GetLastWindUpdateTime());
}

TEST_F(TreeComponentTest, TwoLODsOfOneTreeShareTheWindOfTheFirstMeshRendererWithTheSameAsset)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    SpeedTreeWindAsset& other = NewWindAsset();
    NewZone(WindZone::Directional, Vector3f(0, 0, 0)).SetWindMain(0.8f);
    StepWindManager();
    // This tree comes first in the group but has another asset, so a search that took the first
    // renderer without comparing assets would pick the wrong master.
    Tree& stranger = NewTree(NewBark(1.0f), &other, "Stranger");
    Tree& lod0 = NewTree(NewBark(1.0f), &asset, "LOD0");
    Tree& lod1 = NewTree(NewBark(1.0f), &asset, "LOD1");
    Orvel::GameObject& root = NewGameObject("Root");
    LODGroup& group = *static_cast<LODGroup*>(AddComponentUnchecked(root, ClassTraits_LODGroup::kClassID, nullptr, nullptr));
    std::vector<LODGroup::LOD> lods(2);
    lods[0].renderers.resize_initialized(2);
    lods[0].renderers[0].renderer = PPtr<Renderer>(&RendererOf(stranger));
    lods[0].renderers[1].renderer = PPtr<Renderer>(&RendererOf(lod0));
    lods[1].renderers.resize_initialized(1);
    lods[1].renderers[0].renderer = PPtr<Renderer>(&RendererOf(lod1));
    group.SetLODArray(lods);
    // The link runs both ways: the group lists the renderers, and each renderer names its group.
    for (Tree* tree : {&stranger, &lod0, &lod1})
        RendererOf(*tree).SetLODGroup(&group);

    // The second LOD renders first: it ticks the first LOD's wind and copies it.
    WillRender(lod1);
    EXPECT_EQ(3.0f, lod0.GetLastWindUpdateTime()) << "the master holds the frame's wind";
    // The second LOD keeps no wind state of its own, neither a time nor a local wind. It only
    // receives the copied properties.
    EXPECT_EQ(-1.0f, lod1.GetLastWindUpdateTime());
    EXPECT_EQ(nullptr, lod1.GetLocalWind());
    ASSERT_NE(nullptr, PropertiesOf(lod0));
    ASSERT_NE(nullptr, PropertiesOf(lod1));
    // Equal hashes show that the copy carries the same values as the master's sheet.
    EXPECT_EQ(PropertiesOf(lod0)->GetHash(), PropertiesOf(lod1)->GetHash());
    EXPECT_FALSE(RendererOf(lod1).AllowsBatching());

    // The first LOD in the same frame does not tick again.
    reinterpret_cast<float*>(RendererOf(lod0).GetCustomPropertiesRememberToUpdateHash().GetValues().data())[1] = 42.0f;
    WillRender(lod0);
    // The marker survives because the other LOD's render already recorded time 3.0 on this tree,
    // so its own render finds the frame's wind done.
    EXPECT_EQ(42.0f, PropertiesOf(lod0)->GetFloatAt(0)[1]);
    EXPECT_EQ(-1.0f, stranger.GetLastWindUpdateTime()) << "another asset's tree is nobody's master here";
    // Empties the group while the trees still exist, so that it no longer lists their renderers
    // when the fixture tears down.
    group.SetLODArray(std::vector<LODGroup::LOD>());
}

TEST_F(TreeComponentTest, DestroyingTheTreeClearsItsRenderersWind)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    NewZone(WindZone::Directional, Vector3f(0, 0, 0)).SetWindMain(0.8f);
    StepWindManager();
    Tree& tree = NewTree(NewBark(1.0f), &asset);
    WillRender(tree);
    // Makes sure the wind was on first. Otherwise the checks after the destruction would pass
    // without anything having been cleared.
    ASSERT_FALSE(RendererOf(tree).AllowsBatching());
    MeshRenderer& renderer = RendererOf(tree);
    // Calls only the notice that precedes destruction. The tree object itself still exists, which
    // is why its local wind can be read below.
    tree.WillDestroyComponent();
    EXPECT_TRUE(renderer.GetCustomProperties() == nullptr || renderer.GetCustomProperties()->GetPropertyCount() == 0);
    EXPECT_TRUE(renderer.AllowsBatching());
    EXPECT_EQ(nullptr, tree.GetLocalWind());
}
