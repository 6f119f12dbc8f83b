/*
 * Checks BillboardAsset through its setters, its shared data block and its stored form. The block
 * is reference-counted: a test plays the drawing job by calling AddRef, changes the asset, and
 * checks that the held block stays as it was while the asset moves to a new one. The serialization
 * tests compare written bytes with a buffer built by hand, read them back, and feed in version 1
 * data through its own type tree. Each AddRef is paired with a Release in the same test, since the
 * asset gives back just its own reference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/RootTypeTree.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Trees/BillboardAsset.h"

namespace
{
class BillboardAssetTest : public GameObjectTest
{
protected:
    BillboardAsset& NewAsset() { return *NewObject<BillboardAsset>(ClassTraits_BillboardAsset::kClassID); }

    /// The asset of the sample scene: one image, a quad of two triangles.
    BillboardAsset& NewQuadAsset()
    {
        BillboardAsset& asset = NewAsset();
        asset.SetName("Board");
        asset.SetWidth(1.0f);
        // The bottom is not set here, so it keeps the 0 of a new asset; tests that need another
        // value set it themselves.
        asset.SetHeight(2.0f);
        dynamic_array<Vector4f> images;
        images.push_back(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
        asset.SetImages(images);
        dynamic_array<Vector2f> vertices;
        for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
            vertices.push_back(v);
        asset.SetVertices(vertices);
        dynamic_array<uint16_t> indices;
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(i);
        asset.SetIndices(indices);
        return asset;
    }
};

/// A billboard as data of version 1 stores it: the per-image rotation flags after the rectangles.
struct VersionOneBillboard
{
    std::string name = "Old";
    float width = 1.0f, bottom = 0.0f, height = 2.0f;
    dynamic_array<Vector4f> imageTexCoords;
    dynamic_array<uint8_t> rotated;
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    PPtr<Orvel::Material> material;

    // The order of these calls is the stored layout, and the names are what the reader matches
    // fields by. Reordering or renaming them would describe some other data than version 1.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Puts version 1 into the generated type tree. The current asset writes version 2, and
        // this number is how the reader can tell that rotation flags are present.
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "width");
        transfer.Transfer(bottom, "bottom");
        transfer.Transfer(height, "height");
        transfer.Transfer(imageTexCoords, "imageTexCoords");
        transfer.Transfer(rotated, "rotated");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        // Indices take two bytes each, so an odd count ends off a four-byte boundary; the material
        // reference has to start on one.
        transfer.Align();
        transfer.Transfer(material, "material");
    }
};

// Appends the value's bytes as they lie in memory, so T must be plain data without padding or
// pointers. Integer callers name T explicitly, because a bare literal would take its width from
// int.
template<class T>
void AppendPlain(dynamic_array<uint8_t>& bytes, const T& value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}
}

TEST_F(BillboardAssetTest, NewAssetIsEmptyWithAnEmptyBoxAtTheOrigin)
{
    BillboardAsset& asset = NewAsset();
    EXPECT_EQ(0.0f, asset.GetWidth());
    EXPECT_EQ(0.0f, asset.GetHeight());
    EXPECT_EQ(0.0f, asset.GetBottom());
    EXPECT_EQ(0, asset.GetImageCount());
    EXPECT_EQ(0, asset.GetVertexCount());
    EXPECT_EQ(0, asset.GetIndexCount());
    EXPECT_EQ(0, asset.GetMaterial().GetInstanceID());
    // A new asset already owns a data block, and the single reference is its own.
    EXPECT_EQ(1, asset.GetSharedData()->GetRefCount());
    EXPECT_FALSE(asset.GetSharedData()->IsDrawable());
    const AABB bounds = asset.GetBounds();
    EXPECT_EQ(Vector3f(0, 0, 0), bounds.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), bounds.GetExtent());
}

TEST_F(BillboardAssetTest, BoundsStandOnTheBottomAndAreAsDeepAsWide)
{
    BillboardAsset& asset = NewAsset();
    asset.SetWidth(2.0f);
    asset.SetHeight(4.0f);
    asset.SetBottom(1.0f);
    // The centre lies half the height above the bottom: 1 + 4 / 2 = 3. The half sizes are 2 / 2 =
    // 1 for both x and z, and 4 / 2 = 2 for y.
    EXPECT_EQ(Vector3f(0, 3, 0), asset.GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(1, 2, 1), asset.GetBounds().GetExtent());
}

TEST_F(BillboardAssetTest, SettersCopyDataThatOthersHoldAndLeaveEqualValuesAlone)
{
    BillboardAsset& asset = NewQuadAsset();
    const SharedBillboardData* held = asset.GetSharedData();
    held->AddRef(); // as a batch job does

    asset.SetWidth(1.0f); // equal: no copy
    EXPECT_EQ(held, asset.GetSharedData());

    // A different value while the test holds a reference forces a private copy: the asset lets go
    // of the old block, leaving the test as its sole holder, and starts the new one with a single
    // reference.
    asset.SetWidth(1.5f);
    ASSERT_NE(held, asset.GetSharedData());
    EXPECT_EQ(1.0f, held->width) << "the holder keeps drawing the old width";
    EXPECT_EQ(1.5f, asset.GetWidth());
    EXPECT_EQ(1, asset.GetSharedData()->GetRefCount());
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(4, asset.GetVertexCount()) << "the copy is deep";
    EXPECT_TRUE(asset.GetSharedData()->IsDrawable());

    // Each change and each reading transfer makes private what is held.
    struct Change
    {
        const char* what;
        void (*apply)(BillboardAsset&);
    };
    // The entries run in order on the same asset, so each sees what the earlier ones left.
    // Vertices must still be there for "own vertices", which is why the reset comes later. That
    // entry also shows that SetVertices detaches even when the content is equal, unlike SetWidth
    // above.
    const Change changes[] = {
        {"height", [](BillboardAsset& a) { a.SetHeight(7.0f); }},
        {"bottom", [](BillboardAsset& a) { a.SetBottom(0.5f); }},
        {"images", [](BillboardAsset& a) { a.SetImages(dynamic_array<Vector4f>()); }},
        {"own vertices", [](BillboardAsset& a) { a.SetVertices(a.GetVertices()); }},
        {"indices", [](BillboardAsset& a) { a.SetIndices(dynamic_array<uint16_t>()); }},
        {"reset", [](BillboardAsset& a) { a.Reset(); }},
        {"read", [](BillboardAsset& a) {
             // Writes the asset and reads the same bytes back into it. The values do not change,
             // yet the read has to detach first, as it fills the block in place.
             dynamic_array<uint8_t> bytes;
             WriteObjectToVector(a, &bytes);
             ReadObjectFromVector(&a, bytes);
         }},
    };
    for (const Change& change : changes)
    {
        const SharedBillboardData* before = asset.GetSharedData();
        const size_t vertexCount = before->vertices.size();
        // Makes the block shared for this round. Holding it also keeps its memory from being
        // reused, so a different pointer afterwards really means a different block.
        before->AddRef();
        change.apply(asset);
        EXPECT_NE(before, asset.GetSharedData()) << change.what;
        EXPECT_EQ(vertexCount, before->vertices.size()) << change.what;
        before->Release();
    }
    // The final "read" entry stored and reloaded the already reset asset, so the arrays are still
    // empty here.
    EXPECT_EQ(0, asset.GetVertexCount()) << "reset empties the arrays";
    held->Release();
}

TEST_F(BillboardAssetTest, WritingAndRemappingLeaveHeldDataShared)
{
    BillboardAsset& asset = NewQuadAsset();
    const SharedBillboardData* held = asset.GetSharedData();
    held->AddRef();
    dynamic_array<uint8_t> bytes;
    // Writing runs through the asset's transfer code just as reading does, but it changes nothing
    // and so must not cost a copy of a block that a job holds.
    WriteObjectToVector(asset, &bytes);
    EXPECT_EQ(held, asset.GetSharedData());
    held->Release();
}

TEST_F(BillboardAssetTest, StreamedFormMatchesAHandBuiltBuffer)
{
    BillboardAsset& asset = NewQuadAsset();
    asset.SetBottom(0.25f);
    // Three indices take six bytes, which makes the array need padding; the quad's six would fill
    // twelve and leave the alignment untested.
    dynamic_array<uint16_t> odd;
    for (uint16_t i : {0, 1, 2})
        odd.push_back(i);
    asset.SetIndices(odd);

    dynamic_array<uint8_t> expected;
    // A string is stored as its length, its characters and zeros up to a multiple of four: 5, then
    // "Board" and three zeros. The explicit 8 below is needed because a plain literal would end at
    // the first zero.
    AppendPlain<int32_t>(expected, 5);
    for (char c : std::string("Board\0\0\0", 8))
        expected.push_back((uint8_t)c);
    AppendPlain(expected, 1.0f);  // width
    AppendPlain(expected, 0.25f); // bottom before height
    AppendPlain(expected, 2.0f);  // height
    AppendPlain<int32_t>(expected, 1);
    AppendPlain(expected, Vector4f(0, 0, 1, 1));
    AppendPlain<int32_t>(expected, 4);
    for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
        AppendPlain(expected, v);
    AppendPlain<int32_t>(expected, 3);
    // The count before this says 3; the fourth value is no index but the two zero bytes of
    // padding.
    for (uint16_t i : {0, 1, 2, 0}) // padded to four bytes
        AppendPlain(expected, i);
    AppendPlain<int32_t>(expected, 0); // material file ID
    AppendPlain<int64_t>(expected, 0); // and path ID

    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(asset, &bytes);
    // Must stop the test on a mismatch, since memcmp reads bytes.size() bytes from both buffers.
    // By hand the sum is 12 + 12 + 20 + 36 + 12 + 12 = 104 bytes for name, sizes, images,
    // vertices, indices and material.
    ASSERT_EQ(expected.size(), bytes.size());
    EXPECT_EQ(0, std::memcmp(expected.data(), bytes.data(), bytes.size()));

    BillboardAsset& read = NewAsset();
    ReadObjectFromVector(&read, bytes);
    EXPECT_EQ(0.25f, read.GetBottom());
    EXPECT_EQ(2.0f, read.GetHeight());
    EXPECT_EQ(3, read.GetIndexCount());
    EXPECT_TRUE(read.GetSharedData()->IsDrawable());

    TypeTree tree;
    GenerateTypeTree(asset, &tree);
    EXPECT_STREQ("BillboardAsset", tree.Root().Type());
    // Version 2 is the layout without rotation flags. A change of the stored fields needs a new
    // number here, or older data could not be told apart.
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
}

TEST_F(BillboardAssetTest, VersionOneRotationFlagsNegateTheirRectangles)
{
    struct Case
    {
        std::vector<uint8_t> rotated;
        int images;
        std::vector<bool> negated;
    };
    // Flags are matched to rectangles by position. A set flag negates the third and fourth
    // components: in the first case image 1 goes from (1, 0.5, 0.25, 0.75) to (1, 0.5, -0.25,
    // -0.75).
    const Case cases[] = {
        {{0, 1}, 2, {false, true}},
        {{1}, 3, {true, false, false}},      // shorter than the images: the rest as read
        {{0, 1, 1, 1}, 2, {false, true}},    // longer: the extra bytes are ignored
        {{}, 1, {false}},
    };
    for (const Case& c : cases)
    {
        VersionOneBillboard old;
        for (int i = 0; i < c.images; ++i)
            old.imageTexCoords.push_back(Vector4f((float)i, 0.5f, 0.25f, 0.75f));
        for (uint8_t r : c.rotated)
            old.rotated.push_back(r);
        old.vertices.push_back(Vector2f(0, 0));
        old.indices.push_back(0);
        // The tree describes the old layout under the asset's type name, so the reader treats
        // these bytes as a BillboardAsset of version 1.
        const TypeTree tree = GenerateRootTypeTree(old, "BillboardAsset");
        dynamic_array<uint8_t> bytes = WriteStreamed(old);

        BillboardAsset& asset = NewAsset();
        MemoryCacheReader source(bytes);
        // SafeBinaryRead walks the stored type tree instead of assuming the current layout. Init
        // has to come first, because it hands out the cached reader that InitRead then points at
        // the bytes.
        SafeBinaryRead transfer;
        CachedReader& reader =
            transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
        reader.InitRead(source, 0, bytes.size());
        TransferObjectRoot(asset, transfer);
        reader.End();

        ASSERT_EQ(c.images, asset.GetImageCount());
        for (int i = 0; i < c.images; ++i)
        {
            const float sign = c.negated[i] ? -1.0f : 1.0f;
            EXPECT_EQ(Vector4f((float)i, 0.5f, 0.25f * sign, 0.75f * sign), asset.GetImages()[i]) << i;
        }
        EXPECT_EQ(1, asset.GetVertexCount());
        // One vertex and one index 0 are enough: drawability does not ask for whole triangles. It
        // also has to be worked out after a read, not just in the setters.
        EXPECT_TRUE(asset.GetSharedData()->IsDrawable());
    }
}

TEST_F(BillboardAssetTest, IndicesPastTheVerticesMakeTheDataUndrawable)
{
    struct Case
    {
        int vertices;
        std::vector<uint16_t> indices;
        bool drawable;
    };
    // Drawable means at least one index, and every index below the vertex count. With four
    // vertices the highest valid index is 3, so 4 fails; three times index 0 on a single vertex
    // passes although the triangle has no area.
    const Case cases[] = {
        {4, {0, 1, 2, 0, 2, 3}, true},
        {4, {0, 1, 4}, false},
        {0, {}, false},
        {3, {}, false},
        {0, {0}, false},
        {1, {0, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        BillboardAsset& asset = NewAsset();
        // The positions do not matter here, just their number.
        asset.SetVertices(dynamic_array<Vector2f>((size_t)c.vertices, Vector2f(0, 0)));
        dynamic_array<uint16_t> indices;
        for (uint16_t i : c.indices)
            indices.push_back(i);
        asset.SetIndices(indices);
        EXPECT_EQ(c.drawable, asset.GetSharedData()->IsDrawable()) << c.vertices << " " << c.indices.size();

        // The stored form gives the same answer once read back.
        dynamic_array<uint8_t> bytes;
        WriteObjectToVector(asset, &bytes);
        BillboardAsset& read = NewAsset();
        ReadObjectFromVector(&read, bytes);
        EXPECT_EQ(c.drawable, read.GetSharedData()->IsDrawable());
    }
}

TEST_F(BillboardAssetTest, CleanupUnlinksEveryUserAndReleasesOnlyItsReference)
{
    BillboardAsset& asset = NewQuadAsset();
    Orvel::GameObject& first = NewGameObject("First", false);
    Orvel::GameObject& second = NewGameObject("Second", false);
    // The nodes live on the stack and link the two objects into the asset's user list; cleanup has
    // to take them out so that no list entry outlives them.
    ListNode<Object> firstNode(&first), secondNode(&second);
    asset.AddObjectUser(firstNode);
    asset.AddObjectUser(secondNode);
    const SharedBillboardData* held = asset.GetSharedData();
    held->AddRef();
    // Cleanup drops the asset's reference and clears its pointer. The block survives through the
    // test's reference, with its four vertices, until the Release below.
    asset.MainThreadCleanup();
    EXPECT_FALSE(firstNode.IsInList());
    EXPECT_FALSE(secondNode.IsInList());
    EXPECT_TRUE(asset.GetObjectUsers().empty());
    EXPECT_EQ(nullptr, asset.GetSharedData());
    EXPECT_EQ(1, held->GetRefCount()) << "the holder's reference lives on";
    EXPECT_EQ(4u, held->vertices.size());
    held->Release();
}
