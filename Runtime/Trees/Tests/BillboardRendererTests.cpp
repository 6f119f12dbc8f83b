/*
 * Checks a billboard renderer by what it reports (bounds, world matrix, material count, link to
 * its asset) and by the vertices it hands to the recording device. Drawing goes through Render for
 * a lone renderer or through DrawBatch for a list. The recorded draws pile up within a test, so
 * later checks count on top of earlier ones. The link between an asset and its users is followed
 * through setting, resizing and deletion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderRecords/RendererTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Trees/BillboardRenderer.h"
#include "Runtime/Trees/Tests/BillboardTestSupport.h"

using namespace billboardtests;

namespace
{
class BillboardRendererTest : public BillboardTest
{
protected:
    static Transform& TransformOf(BillboardRenderer& renderer) { return renderer.GetGameObject().GetComponentTransform(); }
};
}

TEST_F(BillboardRendererTest, WithoutAnAssetNothingIsDrawnOrBatched)
{
    BillboardRenderer& renderer = NewRenderer(nullptr);
    EXPECT_EQ(kRendererBillboard, renderer.GetRendererType());
    EXPECT_FALSE(renderer.AllowsBatching());
    EXPECT_EQ(0, renderer.GetMaterialCount());
    AABB local;
    renderer.GetLocalAABB(local);
    EXPECT_EQ(Vector3f(0, 0, 0), local.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), local.GetExtent());
    renderer.Render(0, BillboardChannels());
    EXPECT_TRUE(device.vbo->draws.empty());
}

TEST_F(BillboardRendererTest, WorldMatrixKeepsPositionAndScaleButOnlyTheVerticalTurn)
{
    BillboardAsset& asset = NewQuadAsset();
    BillboardRenderer& renderer = NewRenderer(&asset, Vector3f(1, 2, 3));
    Transform& transform = TransformOf(renderer);
    // Three different factors show which axis feeds what: x = 2 becomes the width scale, y = 3 the
    // height scale, and z = 5 must not appear in the matrix.
    transform.SetLocalScale(Vector3f(2, 3, 5));
    struct Case
    {
        Vector3f euler;
        // Expected turn about y in radians, counted upwards from 0: -90 degrees comes back as 270,
        // which is 4.712389. Tilts about x or z give 0.
        float rotation;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 0), 0.0f},
        {Vector3f(30, 0, 0), 0.0f},
        {Vector3f(0, 0, 45), 0.0f},
        {Vector3f(0, -90, 0), 4.712389f},
    };
    for (const Case& c : cases)
    {
        transform.SetLocalEulerAngles(c.euler, math::kOrderZXY);
        const Matrix4x4f& world = renderer.GetTransformInfo().worldMatrix;
        // The 3 x 3 part must stay diagonal (2, 3, 2) even in the turned case, because the turn is
        // reported by GetRotation and not built into the matrix. Depth repeats the width scale.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(row != column ? 0.0f : (row == 1 ? 3.0f : 2.0f), world.Get(row, column), 1e-5f)
                    << c.euler.x << " " << c.euler.y << " " << c.euler.z;
        EXPECT_EQ(Vector3f(1, 2, 3), world.GetPosition());
        EXPECT_NEAR(c.rotation, renderer.GetRotation(), 1e-5f);
        EXPECT_FLOAT_EQ(2.0f, renderer.GetWidthScale());
        EXPECT_FLOAT_EQ(3.0f, renderer.GetHeightScale());
    }
    AABB world;
    renderer.GetWorldAABB(world);
    EXPECT_NEAR(2.0f + 3.0f, world.GetCenter().y, 1e-5f); // (bottom + height / 2) × 3 above y = 2
    // Half of width 1 times scale 2. Depth gets the same, since the box has to hold the quad
    // whichever way it turns.
    EXPECT_NEAR(1.0f, world.GetExtent().x, 1e-5f);
    EXPECT_NEAR(1.0f, world.GetExtent().z, 1e-5f);
}

TEST_F(BillboardRendererTest, AssetLinksFollowSettingAndDeletion)
{
    BillboardAsset& asset = NewQuadAsset();
    Orvel::Material* material = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    asset.SetMaterial(PPtr<Orvel::Material>(material));
    BillboardRenderer& first = NewRenderer(&asset);
    BillboardRenderer& second = NewRenderer(&asset);
    EXPECT_TRUE(first.IsLinked());
    EXPECT_TRUE(first.AllowsBatching());
    EXPECT_EQ(1, first.GetMaterialCount());
    AABB bounds;
    // Reading both boxes now has them computed with width 1, so the reads after SetWidth prove
    // that the old values were dropped.
    first.GetLocalAABB(bounds);
    second.GetLocalAABB(bounds);

    first.SetBillboard(PPtr<BillboardAsset>(&asset)); // the same again: nothing
    // The node before the root is the tail of the list. The renderers were linked as first, then
    // second, so linking the first again would put it at the tail.
    EXPECT_EQ(&second.GetBillboardNodeForTests(), asset.GetObjectUsers().root().GetPrev()) << "no relinking";

    asset.SetWidth(3.0f); // every user recomputes its bounds
    first.GetLocalAABB(bounds);
    // Half of the new width 3. The second renderer is checked on z, which takes the same half
    // width.
    EXPECT_FLOAT_EQ(1.5f, bounds.GetExtent().x);
    second.GetLocalAABB(bounds);
    EXPECT_FLOAT_EQ(1.5f, bounds.GetExtent().z);

    DestroySingleObject(&asset);
    // The users must let go of the pointer when the asset dies, or the Render below would read a
    // destroyed object.
    EXPECT_EQ(nullptr, first.GetCachedBillboard());
    EXPECT_FALSE(first.IsLinked());
    EXPECT_FALSE(second.IsLinked());
    EXPECT_EQ(1, first.GetMaterialCount()) << "the cached material stays";
    EXPECT_FALSE(first.AllowsBatching());
    first.Render(0, BillboardChannels());
    EXPECT_TRUE(device.vbo->draws.empty());
}

TEST_F(BillboardRendererTest, BatchesDropNonPositiveScalesThatSingleDrawsKeepAndCarryTheWindTime)
{
    BillboardAsset& asset = NewQuadAsset();
    BillboardRenderer& upright = NewRenderer(&asset, Vector3f(1, 0, 0));
    BillboardRenderer& mirrored = NewRenderer(&asset, Vector3f(2, 0, 0));
    TransformOf(mirrored).SetLocalScale(Vector3f(-1, 1, 1));
    upright.SetWindTime(0.5f);
    mirrored.SetWindTime(0.25f);

    DrawBatch({&upright, &mirrored}, true);
    ASSERT_EQ(1u, device.vbo->draws.size());
    const BillboardChunkVBO::Chunk& batch = device.vbo->draws[0].chunk;
    ASSERT_EQ(4u * 9u, batch.vertices.size()) << "the mirrored one is dropped";
    // Batched vertices hold world positions, so the first float is the upright one's x of 1, not
    // the mirrored one's 2.
    EXPECT_EQ(1.0f, batch.vertices[0]);
    EXPECT_EQ(0.5f, batch.vertices[8]);

    DrawBatch({&upright, &mirrored}, false);
    // The one batch from before plus a draw for each of the two renderers.
    ASSERT_EQ(3u, device.vbo->draws.size());
    for (size_t d = 1; d < 3; ++d)
    {
        const std::vector<float>& vertices = device.vbo->draws[d].chunk.vertices;
        ASSERT_EQ(4u * 9u, vertices.size());
        EXPECT_EQ(0.0f, vertices[0]) << "single draws place through the object matrix";
        // The width scale in the vertex stays 1 even for the mirrored renderer, as the object
        // matrix already carries its -1.
        EXPECT_EQ(1.0f, vertices[5]);
        EXPECT_EQ(d == 1 ? 0.5f : 0.25f, vertices[8]);
    }
    upright.Render(0, BillboardChannels());
    EXPECT_EQ(0.5f, device.vbo->draws.back().chunk.vertices[8]);
}
