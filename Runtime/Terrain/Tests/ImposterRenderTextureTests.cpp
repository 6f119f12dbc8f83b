// The imposter atlas of mesh trees: its width and rectangles, its texture and
// camera, when it is redrawn and the billboard shading values.

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Drives ImposterRenderTexture from hand-filled tree prototypes and reads back what it computed:
// the atlas width, the rectangles, the camera and the angles of the last redraw. The graphics caps
// are shared state that the constructor's outcome depends on, so a test settles them before it
// makes an atlas. The prototypes live in a TreeDatabase owned by a TerrainData, and the atlas is
// built from that database. A viewer camera with a chosen rotation is then passed to
// UpdateImposters, which decides whether to redraw.
class ImposterTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // Copies the whole caps struct, because the tests write to the shared one. TearDown puts
        // the copy back, which also undoes a change made inside a test body.
        m_Caps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_Caps;
        TerrainTest::TearDown();
    }

    /// A database of mesh-tree prototypes of these aspect ratios.
    TreeDatabase& NewTrees(const std::vector<float>& aspects)
    {
        // The database belongs to the new TerrainData, so the returned reference is good for as
        // long as that asset lives.
        TreeDatabase& trees = NewTerrainData().GetTreeDatabase();
        trees.m_Prototypes.resize(aspects.size());
        for (size_t i = 0; i < aspects.size(); ++i)
        {
            // Fills the prototype fields directly, so no mesh or prefab is needed to get an aspect
            // ratio. A test that wants something drawn must add the mesh and materials itself.
            trees.m_Prototypes[i].kind = TreeDatabase::Prototype::kMeshTree;
            trees.m_Prototypes[i].treeAspectRatio = aspects[i];
        }
        return trees;
    }
    static std::vector<TreeDatabase::Prototype> Prototypes(size_t count, float aspect)
    {
        std::vector<TreeDatabase::Prototype> prototypes(count);
        for (TreeDatabase::Prototype& p : prototypes)
            p.treeAspectRatio = aspect;
        return prototypes;
    }
    // Makes a new game object with a camera on every call, so two calls give two independent
    // viewers. The rotation is the part the imposter angles are read from.
    Camera& NewViewer(const Quaternionf& rotation)
    {
        Orvel::GameObject& go = NewGameObjectWith({ClassTraits_Camera::kClassID});
        go.GetComponentTransform().SetRotation(rotation);
        return *go.QueryComponent<Camera>();
    }
    static Quaternionf Euler(float pitch, float yaw, float roll)
    {
        // Degrees to radians: the tests state angles in degrees, while EulerToQuaternion and
        // GetAngleY work in radians.
        const float k = 3.14159265f / 180.0f;
        return EulerToQuaternion(Vector3f(pitch * k, yaw * k, roll * k), math::kOrderZXY);
    }

private:
    GraphicsCaps m_Caps;
};
}

TEST_F(ImposterTest, TheAtlasIsThePowerOfTwoNearestToTheSharesTiesToTheLargerAndAtMost2048)
{
    // A prototype's share is 256 texels times its aspect, capped at 1, plus one texel. Three
    // square trees need 3 * 257 = 771, which is 259 above 512 but 253 below 1024, so 1024 wins. An
    // aspect of 0.74609375 is 191/256, so two such trees need 2 * 192 = 384, the exact midpoint
    // that tests the tie.
    const struct
    {
        size_t count;
        float aspect;
        int width;
    } cases[] = {
        {3, 1.0f, 1024},          // 771
        {2, 0.74609375f, 512},    // exactly 384: between 256 and 512
        {40, 1.0f, 2048},         // the cap
        {10, 1.0f, 2048},         // 2570: 2048 is nearer than 4096
        {1, 0.5f, 128},           // 129
        {1, 2.0f, 256},           // an aspect above 1 counts as 1: 257
        {0, 1.0f, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.width, ImposterRenderTexture::CalculateTextureWidth(Prototypes(c.count, c.aspect)))
            << c.count << " of " << c.aspect;
}

TEST_F(ImposterTest, EveryPrototypeGetsAFullHeightRectangleWithOneTexelGutters)
{
    TreeDatabase& trees = NewTrees({1.0f, 0.5f, 2.0f});
    ImposterRenderTexture atlas(trees);
    ASSERT_TRUE(atlas.IsSupported());
    ASSERT_NE(nullptr, atlas.GetTexture());
    EXPECT_EQ(512, atlas.GetTexture()->GetWidth()); // 257 + 129 + 257 = 643: 512 is nearer than 1024
    EXPECT_EQ(256, atlas.GetTexture()->GetHeight());
    EXPECT_STREQ("Tree Imposter Texture", atlas.GetTexture()->GetName());
    EXPECT_EQ(61, atlas.GetTexture()->GetHideFlags());
    const std::vector<Rectf>& areas = atlas.GetAreas();
    ASSERT_EQ(3u, areas.size());
    // The divisor counts the extra texel of all three prototypes, while the shares below leave it
    // out. The shares therefore add up to 640/643, and the last rectangle ends short of the right
    // edge.
    const float total = 643.0f;
    const float shares[] = {256.0f / total, 128.0f / total, 256.0f / total};
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // The left edge is moved in by one texel, and the width loses two, one for either side.
        // For the second prototype x is 1/512 + 256/643, about 0.400, and the width is 128/643 -
        // 2/512, about 0.195.
        EXPECT_FLOAT_EQ(1.0f / 512.0f + sum, areas[i].x) << i;
        EXPECT_EQ(0.0f, areas[i].y);
        EXPECT_FLOAT_EQ(shares[i] - 2.0f / 512.0f, areas[i].width) << i;
        EXPECT_EQ(1.0f, areas[i].height);
        sum += shares[i];
    }

    Camera* camera = atlas.GetCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_STREQ("Imposter Camera", camera->GetGameObject().GetName());
    EXPECT_EQ(2, camera->GetClearFlags());
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_TRUE(camera->GetOrthographic());
}

TEST_F(ImposterTest, SoManyPrototypesThatNoTexelIsLeftGiveEmptyRectanglesNotNegativeOnes)
{
    // The total is 2000 * 257 = 514000, so a share is 256/514000, about 0.0005 of the width. The
    // two gutter texels take 2/2048, about 0.001, so the plain subtraction would go below zero and
    // has to stop there.
    ImposterRenderTexture atlas(NewTrees(std::vector<float>(2000, 1.0f)));
    ASSERT_EQ(2000u, atlas.GetAreas().size());
    EXPECT_EQ(2048, atlas.GetTexture()->GetWidth());
    // ASSERT ends the test at the first bad rectangle, so a failure does not print 2000 messages.
    for (const Rectf& area : atlas.GetAreas())
        ASSERT_EQ(0.0f, area.width);
}

TEST_F(ImposterTest, WithoutRenderTexturesThereIsNoCameraAndNoTexture)
{
    // Has to come before the constructor, since support is already settled when IsSupported is
    // asked right after it.
    GetGraphicsCaps().hasRenderToTexture = false;
    ImposterRenderTexture atlas(NewTrees({1.0f}));
    EXPECT_FALSE(atlas.IsSupported());
    EXPECT_EQ(nullptr, atlas.GetCamera());
    EXPECT_EQ(nullptr, atlas.GetTexture());
    // An update must be harmless without a camera or texture. The angle is still infinite
    // afterwards, which shows that no redraw was recorded.
    atlas.UpdateImposters(NewViewer(Euler(10, 20, 0)));
    EXPECT_TRUE(std::isinf(atlas.GetAngleY()));
}

TEST_F(ImposterTest, OnlyATurnInPitchOrYawOfAtLeastATenthOfADegreeRedrawsTheAtlas)
{
    ImposterRenderTexture atlas(NewTrees({1.0f}));
    Camera& viewer = NewViewer(Euler(10, 20, 0));
    atlas.UpdateImposters(viewer);
    // The stored yaw marks the last redraw. The checks for no redraw compare with it exactly,
    // because a skipped update leaves the value untouched bit for bit.
    const float yaw = atlas.GetAngleY();
    EXPECT_NEAR(20.0f * 3.14159265f / 180.0f, yaw, 1e-5f);
    ASSERT_TRUE(atlas.GetTexture()->IsCreated()) << "made on the device by the first refresh";

    viewer.GetGameObject().GetComponentTransform().SetRotation(Euler(10, 20, 35));
    atlas.UpdateImposters(viewer);
    EXPECT_EQ(yaw, atlas.GetAngleY()) << "a roll does not redraw";
    viewer.GetGameObject().GetComponentTransform().SetRotation(Euler(10, 20.05f, 0));
    atlas.UpdateImposters(viewer);
    EXPECT_EQ(yaw, atlas.GetAngleY()) << "0.05 degrees do not redraw";
    viewer.GetGameObject().GetComponentTransform().SetRotation(Euler(10, 20.2f, 0));
    atlas.UpdateImposters(viewer);
    EXPECT_NEAR(20.2f * 3.14159265f / 180.0f, atlas.GetAngleY(), 1e-5f) << "0.2 degrees redraw";
    // Row 1, column 0 holds the y part of the camera's right axis, which is zero as long as the
    // camera has no roll.
    const Matrix4x4f& m = atlas.GetCameraMatrix();
    EXPECT_NEAR(0.0f, m.Get(1, 0), 1e-5f) << "the imposter camera never rolls: its right axis stays level";
}

TEST_F(ImposterTest, BillboardValuesFollowThePitch)
{
    ImposterRenderTexture atlas(NewTrees({1.0f}));
    // The first value is 1 - cos(pitch): 65 degrees gives 1 - 0.4226 = 0.5774. The second runs
    // from 0.1 when level to 1 when vertical, with 0.5 at 65 degrees. Looking straight up and
    // straight down give the same pair, so the sign of the pitch does not matter there.
    const struct
    {
        float pitch;
        float a, b;
    } cases[] = {
        {0.0f, 0.0f, 0.1f},
        {90.0f, 1.0f, 1.0f},
        {65.0f, 1.0f - std::cos(65.0f * 3.14159265f / 180.0f), 0.5f},
        {-90.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        // One atlas serves all cases. Neighbouring pitches differ by at least 25 degrees, far
        // above the redraw threshold, so no case reads the values of the one before.
        atlas.UpdateImposters(NewViewer(Euler(c.pitch, 0, 0)));
        // No expected value is negative, so an output that was not written fails the comparison.
        float a = -1.0f, b = -1.0f;
        atlas.GetBillboardParams(a, b);
        // Straight up or down the pitch read back from the rotation is within a few hundredths of a degree.
        EXPECT_NEAR(c.a, a, 1e-3f) << c.pitch;
        EXPECT_NEAR(c.b, b, 1e-3f) << c.pitch;
    }
}

TEST_F(ImposterTest, EachPrototypeIsFramedFromBehindItsCentreAndTheViewersCameraIsRestored)
{
    TreeDatabase& trees = NewTrees({0.475f});
    TreeDatabase::Prototype& prototype = trees.m_Prototypes[0];
    prototype.treeHeight = 4.0f;
    prototype.treeVisibleHeight = 4.0f;
    prototype.treeWidth = 1.9f;
    prototype.mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID)->GetInstanceID();
    // The prototype needs an imposter material to be framed at all; the end of the test clears the
    // list to show the opposite.
    prototype.imposterMaterials.push_back(NewObject<Orvel::Material>(ClassTraits_Material::kClassID));
    ImposterRenderTexture atlas(trees);
    Camera& viewer = NewViewer(Euler(0, 0, 0));
    // Makes the viewer current so that the test can tell whether the update puts it back after
    // using its own camera.
    GetRenderManager().SetCurrentCamera(&viewer);
    atlas.UpdateImposters(viewer);

    Camera& camera = *atlas.GetCamera();
    const Vector3f position = camera.GetGameObject().GetComponentTransform().GetPosition();
    EXPECT_NEAR(0.0f, position.x, 1e-4f);
    EXPECT_NEAR(2.0f, position.y, 1e-4f) << "at the middle of the tree's height";
    // The distance is twice the sum of height and width: 2 * (4 + 1.9) = 11.8. The viewer is
    // unrotated and looks along +z, so the camera ends up at negative z.
    EXPECT_NEAR(-2.0f * (4.0f + 1.9f), position.z, 1e-4f) << "backed off along the view axis";
    EXPECT_EQ(4, camera.GetClearFlags()) << "the atlas was cleared once before the prototypes";
    // Half the visible height of 4. With the aspect of 1.9 / 4 = 0.475, the view just encloses the
    // tree.
    EXPECT_FLOAT_EQ(2.0f, camera.GetOrthographicSize());
    EXPECT_FLOAT_EQ(0.475f, camera.GetAspect());
    EXPECT_EQ(&viewer, GetRenderManager().GetCurrentCameraPtr());
    // Clears the current camera so that the render manager does not keep pointing at this test's
    // viewer.
    GetRenderManager().SetCurrentCamera(nullptr);

    // A prototype without imposter materials leaves the camera where the last one put it.
    prototype.imposterMaterials.clear();
    // A position that framing this tree would not produce, so any move by the next call shows up.
    camera.GetGameObject().GetComponentTransform().SetPosition(Vector3f(7, 7, 7));
    atlas.UpdateImposter(atlas.GetAreas()[0], prototype);
    EXPECT_EQ(Vector3f(7, 7, 7), camera.GetGameObject().GetComponentTransform().GetPosition());
}
