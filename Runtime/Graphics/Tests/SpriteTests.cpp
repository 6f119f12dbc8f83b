/*
 * Checks sprites from construction to storage: how a pixel rectangle becomes a quad or a traced
 * mesh, how geometry is replaced and shared, and how a stored image is read back. NewQuad runs
 * Initialize on a new sprite, while NewEmptySprite leaves it bare so that a stream can fill it.
 * Positions and indices come first; texture coordinates follow later, through AwakeFromLoad or
 * CalculateUVsIfNeeded, once a texture is there, and a dirty flag records that they are due.
 * Geometry sits in a reference-counted block that copies of the render data share until one of
 * them is written, so several tests watch both the counts and the old contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/SpriteTransfer.h"
#include "Runtime/Graphics/Tests/GraphicsTestSupport.h"
#include "Runtime/Graphics/Tests/SpriteStreamWriter.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Textures/Texture.h"

namespace
{
const Vector4f kNoBorder(0, 0, 0, 0);

// Builds the sprites and textures for the tests below. Sprites made without a texture still get
// their mesh, which keeps the geometry tests free of pixel data.
class SpriteTest : public GraphicsObjectTest
{
protected:
    // No Initialize call here: the reading tests need a sprite whose geometry can come from the
    // stream alone.
    Sprite* NewEmptySprite() { return static_cast<Sprite*>(Produce(ClassTraits_Sprite::kClassID)); }

    // Extrusion, border and the polygon flag are fixed at 0, none and false. With
    // kSpriteMeshTypeTight the result need not be a quad, since a large enough readable rectangle
    // is traced.
    Sprite* NewQuad(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float ppu,
                    SpriteMeshType type = kSpriteMeshTypeFullRect)
    {
        Sprite* sprite = NewEmptySprite();
        sprite->Initialize(texture, rect, pivot, ppu, 0, type, kNoBorder, false);
        return sprite;
    }

    /// An RGBA texture, transparent but for an opaque square from (x0, y0) to (x1, y1).
    Texture2D* NewSquareTexture(int width, int height, int x0, int y0, int x1, int y1)
    {
        Texture2D* texture = NewFilledTexture(width, height, kTexFormatRGBA32);
        ImageReference pixels;
        EXPECT_TRUE(texture->GetWriteImageReference(&pixels, 0, 0));
        // The end coordinates are exclusive: 8 to 24 makes 16 opaque pixels a side, the last at
        // 23.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                reinterpret_cast<ColorRGBA32*>(pixels.GetRowPtr(y))[x] = ColorRGBA32(255, 255, 255, 255);
        return texture;
    }

    // The reference points into the current shared block. Writing geometry can move the sprite to
    // another block, so fetch it again after OverrideGeometry or a read.
    static const SharedSpriteRenderData& Geometry(Sprite& sprite) { return sprite.GetRenderData().GetSharedData(); }
};

// Compares with a tolerance because positions come from dividing pixels by the pixels per unit,
// and values such as 0.32 have no exact float.
void ExpectVector(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void ExpectVector(const Vector4f& expected, const Vector4f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}
}

TEST_F(SpriteTest, QuadSpriteHasItsPivotAtTheOriginAndItsRectangleAsBounds)
{
    Sprite* sprite = NewQuad(nullptr, Rectf(10, 20, 64, 32), Vector2f(0.5f, 0.5f), 100.0f);
    // m_Offset is the pivot's distance from the rectangle's centre in pixels, so a centred pivot
    // gives zero.
    EXPECT_EQ(Vector2f(0, 0), sprite->m_Offset);
    const SharedSpriteRenderData& geometry = Geometry(*sprite);
    ASSERT_EQ(4u, geometry.vertices.size());
    // Vertices run top-left, top-right, bottom-left, bottom-right. Half of 64 pixels at 100 per
    // unit is 0.32, half of 32 is 0.16. Later tests rely on this order when they pick vertices 0
    // and 3.
    ExpectVector(Vector3f(-0.32f, 0.16f, 0), geometry.vertices[0].pos);
    ExpectVector(Vector3f(0.32f, 0.16f, 0), geometry.vertices[1].pos);
    ExpectVector(Vector3f(-0.32f, -0.16f, 0), geometry.vertices[2].pos);
    ExpectVector(Vector3f(0.32f, -0.16f, 0), geometry.vertices[3].pos);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}),
              std::vector<uint16_t>(geometry.indices.begin(), geometry.indices.end()));
    // Scale and origin per axis, from sprite units back to texture pixels: the pivot lies at 10 +
    // 32 = 42 and 20 + 16 = 36, so the left edge gives -0.32 * 100 + 42 = 10.
    ExpectVector(Vector4f(100, 42, 100, 36), sprite->GetRenderData().uvTransform);
    const AABB bounds = sprite->GetBounds();
    ExpectVector(Vector3f(0, 0, 0), bounds.m_Center);
    // The mesh is flat, yet the bounds keep a depth extent of 0.1.
    ExpectVector(Vector3f(0.32f, 0.16f, 0.1f), bounds.m_Extent);
    EXPECT_EQ(Rectf(10, 20, 64, 32), sprite->GetRenderData().textureRect);
    EXPECT_FALSE(sprite->CanAccessFromScript()) << "a full-rectangle sprite";
    ExpectVector(Vector4f(0, 0, 1, 1), sprite->GetOuterUVs()); // without a texture
    ExpectVector(Vector4f(0, 0, 1, 1), sprite->GetInnerUVs());

    Sprite* corner = NewQuad(nullptr, Rectf(10, 20, 64, 32), Vector2f(0, 0), 100.0f);
    // (0 - 0.5) * 64 = -32 and (0 - 0.5) * 32 = -16.
    EXPECT_EQ(Vector2f(-32, -16), corner->m_Offset);
    EXPECT_EQ(Vector2f(0, 0), corner->GetPivot());
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const SpriteVertex& v : Geometry(*corner).vertices)
    {
        minX = std::min(minX, v.pos.x), maxX = std::max(maxX, v.pos.x);
        minY = std::min(minY, v.pos.y), maxY = std::max(maxY, v.pos.y);
    }
    EXPECT_NEAR(0.0f, minX, 1e-6f);
    EXPECT_NEAR(0.64f, maxX, 1e-6f);
    EXPECT_NEAR(0.0f, minY, 1e-6f);
    EXPECT_NEAR(0.32f, maxY, 1e-6f);
    // With the pivot in the corner the mesh spans 0 to 0.64 and 0 to 0.32, so the bounds' centre
    // moves to the middle of that span.
    ExpectVector(Vector3f(0.32f, 0.16f, 0), corner->GetBounds().m_Center);
}

TEST_F(SpriteTest, TightRequestsTraceOnlyLargeReadableRectangles)
{
    // Under 32 by 32: a quad, yet scripts may replace its geometry.
    Texture2D* small = NewSquareTexture(32, 32, 0, 0, 32, 32);
    Sprite* quad = NewQuad(small, Rectf(0, 0, 20, 20), Vector2f(0.5f, 0.5f), 1.0f, kSpriteMeshTypeTight);
    EXPECT_EQ(4u, Geometry(*quad).vertices.size());
    EXPECT_TRUE(quad->CanAccessFromScript());
    // Bit 6 records the tight request even though the geometry fell back to a quad. Comparing the
    // whole word also shows that no other setting is on.
    EXPECT_EQ(1u << 6, quad->GetRenderData().settingsRaw);

    // 32 by 32 on a readable texture: traced, the packed rectangle trimmed to the outline.
    Texture2D* readable = NewSquareTexture(64, 64, 8, 8, 24, 24);
    Sprite* traced = NewQuad(readable, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 1.0f, kSpriteMeshTypeTight);
    const SharedSpriteRenderData& mesh = Geometry(*traced);
    ASSERT_GE(mesh.vertices.size(), 3u);
    ASSERT_EQ(0u, mesh.indices.size() % 3);
    for (uint16_t index : mesh.indices)
        EXPECT_LT(index, mesh.vertices.size());
    EXPECT_TRUE(traced->CanAccessFromScript());
    const Rectf& packed = traced->GetRenderData().textureRect;
    EXPECT_GT(packed.x, 0.0f);
    EXPECT_LT(packed.width, 32.0f);
    // Padding is what trimming took from the left, bottom, right and top, in that order. The
    // sprite's rectangle starts at 0, so the packed x and y are themselves the left and bottom
    // padding.
    const Vector4f padding = traced->GetPadding();
    EXPECT_EQ(packed.x, padding.x);
    EXPECT_EQ(packed.y, padding.y);
    EXPECT_NEAR(32.0f - (packed.x + packed.width), padding.z, 1e-5f);
    EXPECT_NEAR(32.0f - (packed.y + packed.height), padding.w, 1e-5f);
    // The outline hugs the square (8..24, a pixel or two more once outlined).
    EXPECT_GE(padding.x, 5.0f);
    EXPECT_LE(padding.x, 8.0f);
    for (const SpriteVertex& v : mesh.vertices)
    {
        // At one pixel per unit around the centre (16, 16), the square 8..24 becomes -8..8; the
        // limit of 11 leaves three pixels for the outline.
        EXPECT_LE(std::fabs(v.pos.x), 11.0f);
        EXPECT_LE(std::fabs(v.pos.y), 11.0f);
    }

    // Unreadable: the error, and the mesh stays empty.
    Texture2D* unreadable = NewSquareTexture(64, 64, 8, 8, 24, 24);
    // The second argument gives up the readable pixels, so this must follow the pixel writes in
    // NewSquareTexture.
    unreadable->Apply(false, true);
    // Captures both Initialize calls below, so the single error expected at the end is the total
    // for the quad and the polygon together.
    LogCapture log;
    Sprite* empty = NewQuad(unreadable, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 1.0f, kSpriteMeshTypeTight);
    EXPECT_EQ(4u, Geometry(*empty).vertices.size()) << "not readable: a quad";
    Sprite* polygon = NewEmptySprite();
    // Called directly because NewQuad passes false for the polygon flag. With true there is no
    // fallback to a quad.
    polygon->Initialize(unreadable, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 1.0f, 0, kSpriteMeshTypeTight,
                        kNoBorder, true);
    EXPECT_TRUE(Geometry(*polygon).vertices.empty());
    EXPECT_EQ(1, log.Count("Sprite outline generation failed - could not read texture pixel data."));
}

TEST_F(SpriteTest, OverrideGeometryChecksInOrderAndKeepsTheOldMeshOnFailure)
{
    Sprite* sprite = NewQuad(nullptr, Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), 1.0f, kSpriteMeshTypeTight);
    // One more than the vertex limit, so that the refused count of 65536 still has real memory
    // behind it.
    std::vector<Vector2f> many(65536, Vector2f(1, 1));
    // Cases take a prefix of this list. With three vertices the last index, 3, points past the
    // end.
    const uint16_t triangle[6] = {0, 1, 2, 0, 2, 3};
    struct Case
    {
        size_t vertexCount;
        size_t indexCount;
        Vector2f corner;
        bool passes;
        const char* message;
    };
    // Corners are pixels from the rectangle's corner, with the edges included: (64, 32) passes and
    // 64.5 does not. A mesh with no indices is accepted too.
    const Case cases[] = {
        {65535, 0, Vector2f(1, 1), true, nullptr},
        {65536, 0, Vector2f(1, 1), false, "A sprite mesh may not have more than 65535 vertices."},
        {4, 0, Vector2f(1, 1), true, nullptr},
        {4, 3, Vector2f(1, 1), true, nullptr},
        {4, 6, Vector2f(1, 1), true, nullptr},
        {4, 4, Vector2f(1, 1), false, "must be a multiple of 3."},
        {3, 6, Vector2f(1, 1), false, "IndexCount: 6, VertexCount: 3."},
        {4, 6, Vector2f(64, 32), true, nullptr},
        {4, 6, Vector2f(64.5f, 32), false, "outside of the Sprite rectangle: (64.000000, 32.000000)."},
        {4, 6, Vector2f(-0.5f, 1), false, "outside of the Sprite rectangle"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vertexCount << " vertices, " << c.indexCount << " indices");
        // Restores the quad before each case; otherwise the mesh accepted in an earlier case would
        // be the one found after a failure.
        sprite->Initialize(nullptr, Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), 1.0f, 0, kSpriteMeshTypeTight,
                           kNoBorder, false);
        // The smallest vertex count is 3, so element 2 is part of the mesh in all cases.
        many[2] = c.corner;
        // Starts after Initialize, so it holds just what OverrideGeometry reports.
        LogCapture log;
        EXPECT_EQ(c.passes, sprite->OverrideGeometry(many.data(), c.vertexCount, triangle, c.indexCount));
        const SharedSpriteRenderData& geometry = Geometry(*sprite);
        if (c.passes)
        {
            EXPECT_EQ(c.vertexCount, geometry.vertices.size());
            EXPECT_EQ(c.indexCount, geometry.indices.size());
            // Pixels from the corner to sprite units around the centre pivot.
            ExpectVector(Vector3f(c.corner.x - 32, c.corner.y - 16, 0), geometry.vertices[2].pos);
            EXPECT_TRUE(log.Messages().empty());
        }
        else
        {
            EXPECT_EQ(4u, geometry.vertices.size()) << "the quad stays";
            EXPECT_EQ(1, log.Count(c.message));
        }
    }
}

TEST_F(SpriteTest, CopiedRenderDataSharesGeometryUntilWritten)
{
    Sprite* sprite = NewQuad(nullptr, Rectf(0, 0, 8, 8), Vector2f(0, 0), 1.0f);
    SpriteRenderData copy = sprite->GetRenderData();
    EXPECT_EQ(copy.m_SharedRenderData, sprite->GetRenderData().m_SharedRenderData);
    // One reference belongs to the sprite and one to the copy.
    EXPECT_EQ(2, copy.m_SharedRenderData->GetRefCount());
    const SpriteVertex one[1] = {{Vector3f(5, 5, 0), Vector2f()}};
    // The block is shared here, so the write must first give the copy a block of its own; the
    // sprite keeps its four vertices.
    copy.SetVertices(one, 1);
    EXPECT_NE(copy.m_SharedRenderData, sprite->GetRenderData().m_SharedRenderData);
    EXPECT_EQ(4u, Geometry(*sprite).vertices.size());
    EXPECT_EQ(1u, copy.GetSharedData().vertices.size());

    // A holder of the old geometry keeps it while the sprite changes.
    SharedSpriteRenderData* held = sprite->GetRenderData().AcquireSharedData();
    const Vector2f pixels[3] = {Vector2f(0, 0), Vector2f(8, 0), Vector2f(0, 8)};
    const uint16_t indices[3] = {0, 1, 2};
    // This is a full-rectangle sprite, for which CanAccessFromScript is false, yet
    // OverrideGeometry itself does not refuse it.
    ASSERT_TRUE(sprite->OverrideGeometry(pixels, 3, indices, 3));
    EXPECT_EQ(4u, held->vertices.size());
    EXPECT_EQ(6u, held->indices.size());
    // The copy left this block at SetVertices and the sprite at OverrideGeometry, so the test's
    // own reference is the last one. The pointer must not be used after the Release below.
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(3u, Geometry(*sprite).vertices.size());
    held->Release();

    SpriteRenderData assigned;
    assigned = copy;
    EXPECT_EQ(2, copy.m_SharedRenderData->GetRefCount());
}

TEST_F(SpriteTest, PackingRotationsMirrorOrSwapTheTextureCoordinates)
{
    // A 32 x 16 quad at (16, 8) of a 128 x 64 texture: pixel x = pos.x + 32, y = pos.y + 16.
    Texture2D* texture = NewFilledTexture(128, 64, kTexFormatRGBA32);
    Sprite* sprite = NewQuad(texture, Rectf(16, 8, 32, 16), Vector2f(0.5f, 0.5f), 1.0f);
    SpriteRenderData& rd = sprite->GetRenderData();
    // The top-left corner, (-16, 8) in sprite units, and the bottom-right, (16, -8).
    struct Case
    {
        uint32_t rotation;
        Vector2f topLeft;
        Vector2f bottomRight;
    };
    const Case cases[] = {
        {0, Vector2f(16 / 128.0f, 24 / 64.0f), Vector2f(48 / 128.0f, 8 / 64.0f)},
        // Mirrored within the packed span 16..48: u = 64 / 128 - u.
        {1, Vector2f(48 / 128.0f, 24 / 64.0f), Vector2f(16 / 128.0f, 8 / 64.0f)},
        // Mirrored within 8..24: v = 32 / 64 - v.
        {2, Vector2f(16 / 128.0f, 8 / 64.0f), Vector2f(48 / 128.0f, 24 / 64.0f)},
        {3, Vector2f(48 / 128.0f, 8 / 64.0f), Vector2f(16 / 128.0f, 24 / 64.0f)},
        // x and y trade places: u = (pos.y + 32) / 128, v = (pos.x + 16) / 64.
        {4, Vector2f(40 / 128.0f, 0 / 64.0f), Vector2f(24 / 128.0f, 32 / 64.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        // The rotation starts at bit 2 of the settings, so rotation 3 is stored as 12. The
        // assignment clears the other settings.
        rd.settingsRaw = c.rotation << 2;
        // The previous round cleared the flag, and without it the unforced call below would keep
        // the old coordinates.
        rd.SetDirty();
        rd.CalculateUVsIfNeeded(false, sprite->GetSourcePivot(), sprite->m_Rect);
        EXPECT_FALSE(rd.AreUVsDirty());
        const SharedSpriteRenderData& geometry = rd.GetSharedData();
        EXPECT_NEAR(c.topLeft.x, geometry.vertices[0].uv.x, 1e-6f);
        EXPECT_NEAR(c.topLeft.y, geometry.vertices[0].uv.y, 1e-6f);
        EXPECT_NEAR(c.bottomRight.x, geometry.vertices[3].uv.x, 1e-6f);
        EXPECT_NEAR(c.bottomRight.y, geometry.vertices[3].uv.y, 1e-6f);
    }
    // An unknown rotation leaves the coordinates as they were.
    const Vector2f before = rd.GetSharedData().vertices[0].uv;
    rd.settingsRaw = 9u << 2;
    // Passing true forces the calculation, so the coordinates stay because of the rotation value
    // and not because the flag is clear.
    rd.CalculateUVsIfNeeded(true, sprite->GetSourcePivot(), sprite->m_Rect);
    EXPECT_EQ(before, rd.GetSharedData().vertices[0].uv);

    // Left, bottom, right, top of the texture rectangle. The rotation in settingsRaw and the
    // vertices' coordinates do not show in the result.
    ExpectVector(Vector4f(16 / 128.0f, 8 / 64.0f, 48 / 128.0f, 24 / 64.0f), sprite->GetOuterUVs());
    sprite->m_Border = Vector4f(2, 3, 4, 5);
    // The border is left, bottom, right, top in pixels: 16 + 2 = 18, 8 + 3 = 11, 48 - 4 = 44, 24 -
    // 5 = 19. It takes effect without SetDirty.
    ExpectVector(Vector4f(18 / 128.0f, 11 / 64.0f, 44 / 128.0f, 19 / 64.0f), sprite->GetInnerUVs());

    // Without a texture nothing is computed and the flag stays.
    Sprite* bare = NewQuad(nullptr, Rectf(0, 0, 4, 4), Vector2f(0, 0), 1.0f);
    bare->GetRenderData().CalculateUVsIfNeeded(false, bare->GetSourcePivot(), bare->m_Rect);
    EXPECT_TRUE(bare->GetRenderData().AreUVsDirty());
}

TEST_F(SpriteTest, StreamedImageIsTheDocumentedLayout)
{
    Sprite* sprite = NewQuad(nullptr, Rectf(10, 20, 64, 32), Vector2f(0.5f, 0.5f), 100.0f);
    // The name is part of the stream and must equal StoredSprite's default for the bytes to match.
    sprite->SetName("Fixture");
    EXPECT_EQ(WriteStoredSprite(QuadStoredSprite()), WriteObject(*sprite));

    // Read back into a fresh sprite: the mesh comes with it, the UVs wait for AwakeFromLoad.
    StoredSprite stored = QuadStoredSprite();
    stored.border[0] = 3;
    stored.extrude = 2;
    stored.settingsRaw = 5;
    Sprite* read = NewEmptySprite();
    const std::vector<uint8_t> bytes = WriteStoredSprite(stored);
    // ReadObject returns the bytes consumed; equality shows that the reader neither stops short
    // nor runs past the end.
    EXPECT_EQ(bytes.size(), ReadObject(bytes, *read));
    EXPECT_EQ(Rectf(10, 20, 64, 32), read->m_Rect);
    EXPECT_EQ(3.0f, read->m_Border.x);
    EXPECT_EQ(2u, read->m_Extrude);
    EXPECT_EQ(5u, read->GetRenderData().settingsRaw);
    ASSERT_EQ(4u, Geometry(*read).vertices.size());
    ExpectVector(Vector3f(0.32f, -0.16f, 0), Geometry(*read).vertices[3].pos);
    EXPECT_TRUE(read->GetRenderData().AreUVsDirty());
    EXPECT_TRUE(read->HasValidGeometry());
}

TEST_F(SpriteTest, TypeTreeReaderTakesTheCoordinatesOfOldVertices)
{
    OldStoredSprite old;
    old.rd.vertices = {{Vector3f(1, 2, 0), Vector2f(0.25f, 0.5f)}, {Vector3f(3, 4, 0), Vector2f(0.75f, 1)},
                       {Vector3f(5, 6, 0), Vector2f(1, 0)}};
    old.rd.indices = {0, 1, 2};
    // The tree and the bytes come from the same structure, so the reader can match the old fields
    // to the sprite's own, including the uv that current vertices do not store.
    const TypeTree tree = GenerateStoredTypeTree(old, "Sprite");
    const std::vector<uint8_t> bytes = WriteStruct(old);
    Sprite* sprite = NewEmptySprite();
    ReadObjectSafe(tree, bytes, *sprite);
    const SharedSpriteRenderData& geometry = Geometry(*sprite);
    ASSERT_EQ(3u, geometry.vertices.size());
    ExpectVector(Vector3f(3, 4, 0), geometry.vertices[1].pos);
    EXPECT_EQ(Vector2f(0.75f, 1), geometry.vertices[1].uv);
    EXPECT_EQ(3u, geometry.indices.size());

    // The current layout reads positions only.
    Sprite* current = NewQuad(nullptr, Rectf(0, 0, 8, 8), Vector2f(0, 0), 1.0f);
    Sprite* again = NewEmptySprite();
    ReadObjectSafe(GenerateTypeTree(*current), WriteObject(*current), *again);
    EXPECT_EQ(4u, Geometry(*again).vertices.size());
    // There is no texture to compute coordinates from, so they stay zero.
    EXPECT_EQ(Vector2f(0, 0), Geometry(*again).vertices[1].uv);
}

TEST_F(SpriteTest, ReadingNeverWritesGeometryThatOthersHold)
{
    Sprite* sprite = NewQuad(nullptr, Rectf(0, 0, 8, 8), Vector2f(0, 0), 1.0f);
    // The extra reference makes the block shared, which forces the read to put its mesh elsewhere.
    SharedSpriteRenderData* held = sprite->GetRenderData().AcquireSharedData();
    StoredSprite stored = QuadStoredSprite();
    // Nine floats are three vertices; the indices are cut to match, so the new mesh differs in
    // size from the held quad.
    stored.positions.resize(9);
    stored.indices = {0, 1, 2};
    ReadObject(WriteStoredSprite(stored), *sprite);
    EXPECT_EQ(4u, held->vertices.size());
    EXPECT_EQ(3u, Geometry(*sprite).vertices.size());
    held->Release();
}

TEST_F(SpriteTest, StoredMeshesThatReadPastTheirVerticesAreNotDrawable)
{
    struct Case
    {
        const char* what;
        size_t vertexCount;
        std::vector<uint16_t> indices;
        bool valid;
    };
    // An empty mesh counts as valid and gives no message. Three vertices allow indices 0 to 2, so
    // 3 is out of range.
    const Case cases[] = {
        {"a quad", 4, {0, 1, 2, 2, 1, 3}, true},
        {"no mesh", 0, {}, true},
        {"an index past the vertices", 3, {0, 1, 3}, false},
        {"indices not in threes", 4, {0, 1, 2, 3}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredSprite stored = QuadStoredSprite();
        stored.name = "Broken";
        // All vertices lie at the origin, even in the valid quad: the check concerns counts and
        // indices, not shape.
        stored.positions.assign(c.vertexCount * 3, 0.0f);
        stored.indices = c.indices;
        Sprite* sprite = NewEmptySprite();
        ReadObject(WriteStoredSprite(stored), *sprite);
        EXPECT_EQ(c.valid, sprite->HasValidGeometry());
        // Validity is known right after the read, but the message belongs to AwakeFromLoad, so
        // capturing starts here.
        LogCapture log;
        sprite->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(c.valid ? 0 : 1, log.Count("Sprite 'Broken' has invalid geometry and will not be drawn."));
    }
}

TEST_F(SpriteTest, TextureReloadsMarkEverySpriteForNewCoordinates)
{
    Texture2D* texture = NewFilledTexture(16, 16, kTexFormatRGBA32);
    Sprite* a = NewQuad(texture, Rectf(0, 0, 8, 8), Vector2f(0, 0), 1.0f);
    Sprite* b = NewQuad(texture, Rectf(8, 8, 8, 8), Vector2f(0, 0), 1.0f);
    // Computes the coordinates and clears the flag, which needs the texture; the reload below then
    // has something to change.
    a->AwakeFromLoad(kDefaultAwakeFromLoad);
    b->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_FALSE(a->GetRenderData().AreUVsDirty());
    ASSERT_FALSE(b->GetRenderData().AreUVsDirty());
    // Marks the sprites and leaves the calculation for later, so the flags are still set when
    // checked.
    Sprite::ReloadAll();
    EXPECT_TRUE(a->GetRenderData().AreUVsDirty());
    EXPECT_TRUE(b->GetRenderData().AreUVsDirty());

    // Clears the flag again, so that the last check can pass only through Texture::ReloadAll.
    a->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_FALSE(a->GetRenderData().AreUVsDirty());
    // The texture code reaches the sprites through the hook that the sprite
    // renderer's class start-up installs (run again here; it runs once at start-up).
    SpriteRenderer::InitializeClass();
    Texture::ReloadAll(false, false, false);
    EXPECT_TRUE(a->GetRenderData().AreUVsDirty());
}
